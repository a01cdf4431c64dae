#pragma once
// The input manager over the DirectInput-shaped input layer: one keyboard,
// one mouse and up to sixteen joysticks. Each frame PreProcess reads the
// buffered keyboard and mouse events and makes the key repeats, PostProcess
// retires what was released, and joysticks are polled lazily, at most once a
// frame, when a query first asks for one. Injection and the state setters
// stand beside the device: what they set holds until the next PreProcess.
#include <cstdint>

#include "Nu2DVector.h"
#include "NuVector.h"
#include "OXInputManager.h"
#include "OxDirectInput.h"

constexpr const char* DINPUT_MANAGER_NAME = "DirectX Input Manager";
constexpr int DINPUT_MAX_JOYSTICKS = 16;
constexpr int DINPUT_EVENT_BUFFER_SIZE = 256;

struct DInputMouse {
    OxPlatform::IDirectInputDevice8A* Device = nullptr;
    Nu2DVector Position; // screen pixels
    int32_t RelativeX = 0;
    int32_t RelativeY = 0;
    int32_t RelativeWheel = 0;
    unsigned char Buttons[4] = {};
    // The button states at the start of the last poll, for clicks.
    unsigned char PreviousButtons[4] = {};
    OxPlatform::DIDEVICEOBJECTDATA Events[DINPUT_EVENT_BUFFER_SIZE] = {};
    int EventCount = 0;
};

// Axis numbers of the range operations and the present flags.
enum DINPUT_AXIS {
    DINPUT_AXIS_X = 0,
    DINPUT_AXIS_Y = 1,
    DINPUT_AXIS_Z = 2,
    DINPUT_AXIS_RX = 3,
    DINPUT_AXIS_RY = 4,
    DINPUT_AXIS_RZ = 5,
    DINPUT_AXIS_SLIDER0 = 6,
    DINPUT_AXIS_SLIDER1 = 7,
    DINPUT_AXIS_COUNT = 8
};

struct DInputJoystickRange {
    int32_t Minimum = -1000;
    int32_t Maximum = 1000;
};

struct DInputJoystick {
    OxPlatform::IDirectInputDevice8A* Device = nullptr;
    OxPlatform::GUID InstanceGuid = {};
    char ProductName[260] = {};
    bool AxisPresent[DINPUT_AXIS_COUNT] = {};
    float DeadZone = 0.01f;
    float Gain = 1.0f;
    int ButtonCount = 32;
    bool Polled = false;
    NuVector Position;
    NuVector Rotation;
    Nu2DVector Sliders;
    int32_t PointOfView = -1; // hundredths of a degree, -1 centred
    uint32_t Buttons = 0;
    DInputJoystickRange Ranges[DINPUT_AXIS_COUNT];
};

class DInputManager : public OXInputManager
{
public:
    explicit DInputManager(OXContext* context);
    ~DInputManager() override;

    OXERROR PreProcess() override;
    OXERROR PostProcess() override;
    OXERROR OnOXInit() override;
    OXERROR OnOXEnd() override;
    OXERROR OnOXReset() override;
    OXERROR OnOXPause() override;
    OXERROR OnOXPlay() override;
    uint32_t GetValidFunctionsMask() override;

    void EnableKeyRepeat(int enable) override;
    int IsKeyRepeatEnabled() override;
    int IsKeyDown(unsigned int key, int* stamp = nullptr) override;
    int IsKeyUp(unsigned int key) override;
    int IsKeyReleased(unsigned int key, int* stamp = nullptr) override;
    int GetKeyName(unsigned int key, char* name) override;
    unsigned int GetKeyFromName(const char* name) override;
    unsigned char* GetKeyboardState() override;
    int IsKeyboardAttached() override;
    int GetKeyBufferCount() override;
    int GetKeyFromBuffer(int index, int* key, int* stamp = nullptr) override;
    int IsMouseButtonDown(int button) override;
    int IsMouseClicked(int button) override;
    int IsMouseButtonReleased(int button) override;
    void GetMouseButtonsState(unsigned char states[4]) override;
    void GetMousePosition(Nu2DVector* position, int absolute = 1) override;
    void GetMouseRelativePosition(NuVector* motion) override;
    int IsMouseAttached() override;
    int IsJoystickAttached(int index) override;
    void GetJoystickPosition(int index, NuVector* position) override;
    void GetJoystickRotation(int index, NuVector* rotation) override;
    void GetJoystickSliders(int index, Nu2DVector* sliders) override;
    void GetJoystickPointOfViewAngle(int index, float* angle) override;
    uint32_t GetJoystickButtonsState(int index) override;
    int IsJoystickButtonDown(int index, int button) override;
    void Pause(int pause) override;
    void ShowCursor(int show) override;
    int GetCursorVisibility() override;
    int GetSystemCursor() override;
    void SetSystemCursor(int kind) override;

    // Joystick configuration. A bad index is below 0 or not below the count.
    virtual int GetJoystickCount();
    virtual OxPlatform::IDirectInputDevice8A* GetJoystickDevice(int index);
    virtual int GetMaxJoysticks();
    // Refused once the joystick table exists, which the constructor makes.
    virtual void SetMaxJoysticks(int max);
    virtual const char* GetJoystickName(int index);
    // Button count x 65536, one bit per present axis (X 0x1 to slider 1
    // 0x80), 0x100 with a point of view.
    virtual int GetJoystickCapabilities(int index, int* capabilities);
    virtual float GetJoystickDeadzone(int index);
    virtual void SetJoystickDeadzone(int index, float radius);
    virtual float GetJoystickGain(int index);
    virtual void SetJoystickGain(int index, float gain);
    virtual int GetJoystickAxisRange(int index, int axis, int* minimum, int* maximum);
    // The range the axis is normalised with; the device is not told.
    virtual int SetJoystickAxisRange(int index, int axis, int minimum, int maximum);
    virtual int ResetJoystickAxisRanges(int index);

    // Key repeat timing in milliseconds.
    virtual int GetKeyRepeatDelay();
    virtual void SetKeyRepeatDelay(int milliseconds);
    virtual int GetKeyRepeatInterval();
    virtual void SetKeyRepeatInterval(int milliseconds);

    virtual int GetMouseWheelDelta();
    virtual int GetMouseWheelPosition();

    // Synthetic input. Key and button injections follow the frame's life;
    // the joystick ones mark the joystick as polled for this frame.
    virtual void InjectKeyDown(unsigned int key);
    virtual void InjectKeyUp(unsigned int key);
    virtual void InjectKeys(const unsigned int* keys, int count, int down);
    virtual void InjectMouseButtonDown(int button);
    virtual void InjectMouseButtonUp(int button);
    // Also moves the system cursor there.
    virtual void SetMousePosition(const Nu2DVector* position);
    virtual void InjectMouseWheel(int delta);
    virtual void SetMouseWheelPosition(int position);
    virtual void InjectJoystickButtonDown(int index, unsigned int button);
    virtual void InjectJoystickButtonUp(int index, unsigned int button);
    virtual void SetJoystickPosition(int index, const NuVector* position);
    virtual void SetJoystickRotation(int index, const NuVector* rotation);
    virtual void SetJoystickSliders(int index, const Nu2DVector* sliders);
    // Radians; a negative angle centres.
    virtual void SetJoystickPointOfViewAngle(int index, float angle);

    // Whole states.
    virtual void SetKeyboardState(const unsigned char states[256], const int* stamps);
    // The system cursor is not moved.
    virtual void SetMouseState(const Nu2DVector* position, const unsigned char* buttons, const NuVector* motion);
    // The point of view raw, in hundredths of a degree.
    virtual void SetJoystickState(int index, const NuVector* position, const NuVector* rotation,
                                  const Nu2DVector* sliders, int buttons, int pointOfView);
    virtual void ClearKeyboardState();
    virtual void ClearMouseState();
    // A bad index clears every joystick.
    virtual void ClearJoystickState(int index);
    virtual void ClearAllInput();

protected:
    // Devices.
    void StartDevices(void* window);
    void ReleaseDevices();
    static OxPlatform::BOOL EnumerateJoystick(const OxPlatform::DIDEVICEINSTANCEA* instance, void* manager);
    void AddJoystick(const OxPlatform::DIDEVICEINSTANCEA& instance);
    void StartKeyboard(void* window);
    void StartMouse(void* window);
    void StartJoystick(DInputJoystick& joystick, void* window);
    void DiscoverAxes(DInputJoystick& joystick);
    static OxPlatform::BOOL DiscoverAxis(const OxPlatform::DIDEVICEOBJECTINSTANCEA* object, void* joystick);
    void SetBackgroundLevel(OxPlatform::IDirectInputDevice8A* device, void* window);

    // Per-frame work.
    void ReadKeyboard();
    void TakeKeyboardEvents();
    void RepeatKeys();
    void PollMouse(bool paused);
    void PollJoystick(DInputJoystick& joystick);
    void DrainKeyboard();
    void ClearInput();
    void ClearMouseRecord();
    void ShowCursorLoop();
    void HideCursorLoop();

    bool IsValidJoystick(int index) const { return index >= 0 && index < m_JoystickCount; }
    // The joystick of the index, polled for this frame; null for a bad index.
    DInputJoystick* PolledJoystick(int index);
    static void ClearJoystickRecord(DInputJoystick& joystick);

    OxPlatform::IDirectInput8A* m_DirectInput = nullptr;
    OxPlatform::IDirectInputDevice8A* m_Keyboard = nullptr;
    DInputMouse m_Mouse;
    int32_t m_WheelPosition = 0;

    int m_MaxJoysticks = 4;
    int m_JoystickCount = 0;
    DInputJoystick* m_Joysticks = nullptr;

    unsigned char m_KeyStates[256] = {};
    int32_t m_KeyStamps[256] = {};
    // The press time of each key, kept beside the stamp, whose sign a
    // repeating key borrows: a release is always stamped with the time held.
    int32_t m_KeyPressTimes[256] = {};
    OxPlatform::DIDEVICEOBJECTDATA m_KeyboardEvents[DINPUT_EVENT_BUFFER_SIZE] = {};
    int m_KeyboardEventCount = 0;

    bool m_Paused = false;
    bool m_ClearedWhilePaused = false;
    bool m_KeyRepeat = false;
    int m_RepeatDelay = 500;
    int m_RepeatInterval = 29;
    int m_CursorVisible = 1;
    int m_SystemCursor = 1;
};
