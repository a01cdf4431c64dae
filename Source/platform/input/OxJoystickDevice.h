#pragma once
// One game controller through SDL's joystick interface, read from its live
// state: SDL's axes in the order X, Y, Z, Rx, Ry, Rz, slider 0, slider 1,
// each scaled to the range set for it (0 to 65535 until one is), the hats
// as points of view in hundredths of a degree, and at most 32 buttons.
//
// A controller is known by its instance GUID: SDL's joystick GUID with its
// index among the attached controllers of that GUID added to the first
// word, so that a controller unplugged and plugged in again is found again
// while others come and go.
#include "OxInputDevice.h"

namespace OxPlatform {

class JoystickDevice : public InputDevice
{
public:
    static constexpr int MaximumAxes = 8;
    static constexpr int MaximumButtons = 32;
    static constexpr int MaximumPointsOfView = 4;

    // The device of the attached controller with that instance GUID; null
    // when there is none or SDL cannot open it.
    static JoystickDevice* Open(IDirectInput8A* owner, const GUID& instance);

    // The description of the controller at SDL's device index.
    static void Describe(int deviceIndex, DIDEVICEINSTANCEA& description);

protected:
    ~JoystickDevice() override;

    void OnEvent(const SDL_Event& event) override;
    bool IsConnected() override;
    bool Reconnect() override;
    void FillState(void* data) override;
    void FillCapabilities(DIDEVCAPS& capabilities) override;
    HRESULT EnumKindObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, void* reference, DWORD flags) override;
    HRESULT GetKindProperty(DIPROPERTYID property, DIPROPHEADER* header) override;
    HRESULT SetKindProperty(DIPROPERTYID property, const DIPROPHEADER* header) override;

private:
    struct AxisRange {
        LONG minimum = 0;
        LONG maximum = 65535;
    };

    JoystickDevice(IDirectInput8A* owner, const GUID& instance, SDL_Joystick* joystick);
    void TakeJoystick(SDL_Joystick* joystick);
    // The axis a property names; -1 when it names none.
    int AxisOf(const DIPROPHEADER& header) const;

    GUID m_Instance;
    SDL_Joystick* m_Joystick = nullptr;
    bool m_Gamepad = false;
    int m_Axes = 0;
    int m_Buttons = 0;
    int m_PointsOfView = 0;
    AxisRange m_Ranges[MaximumAxes];
};

} // namespace OxPlatform
