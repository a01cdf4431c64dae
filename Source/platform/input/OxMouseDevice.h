#pragma once
// The system mouse: SDL's motion summed between reads of the state (or
// summed for good in the absolute axis mode), the wheel in steps of 120, and
// the left, right, middle and first extra buttons as buttons 0 to 3.
#include "OxInputDevice.h"

#include <cstdint>

namespace OxPlatform {

class MouseDevice : public InputDevice
{
public:
    explicit MouseDevice(IDirectInput8A* owner);

protected:
    void OnEvent(const SDL_Event& event) override;
    void OnAcquired() override;
    void FillState(void* data) override;
    void FillCapabilities(DIDEVCAPS& capabilities) override;
    HRESULT GetKindProperty(DIPROPERTYID property, DIPROPHEADER* header) override;
    HRESULT SetKindProperty(DIPROPERTYID property, const DIPROPHEADER* header) override;

private:
    void Move(DWORD offset, LONG& axis, LONG delta);
    void Press(const SDL_MouseButtonEvent& button, bool down);

    DWORD m_AxisMode = DIPROPAXISMODE_REL;
    LONG m_X = 0;
    LONG m_Y = 0;
    LONG m_Z = 0;
    uint8_t m_Buttons[4] = {};
};

} // namespace OxPlatform
