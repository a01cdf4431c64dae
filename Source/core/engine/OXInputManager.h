#pragma once
// The engine's input manager: keyboard, mouse and joysticks as the player,
// the building blocks and the parameter operations read them. Found by its
// GUID through the context; a manager plug-in implements it. The operations
// keep their slot order.
//
// Keys are DirectInput key codes (the scan code, 0x80 added for the extended
// keys) from 0 to 255. A key or button state has bit 0 set while it is down
// and bit 1 set when it was released during the current frame. Stamps are
// milliseconds of the system tick count.
#include <cstdint>

#include "Nu2DVector.h"
#include "NuVector.h"
#include "OXBaseManager.h"

constexpr OXGUID INPUT_MANAGER_GUID(0xF787C904, 0);
// The "Keyboard Key" parameter type, an "Integer" holding a key code, which
// the input manager's plug-in registers.
constexpr OXGUID OXTYPE_KEYBOARDKEY(0xFA6E1BDD, 0x62D2ABD7);

class OXInputManager : public OXBaseManager
{
public:
    OXInputManager(OXContext* context, const char* name) : OXBaseManager(context, INPUT_MANAGER_GUID, name) {}

    virtual void EnableKeyRepeat(int enable) = 0;
    virtual int IsKeyRepeatEnabled() = 0;
    // 1 while the key is down, with its stamp written when asked.
    virtual int IsKeyDown(unsigned int key, int* stamp = nullptr) = 0;
    virtual int IsKeyUp(unsigned int key) = 0;
    // 1 in the frame the key was released; the stamp then holds how long it was held.
    virtual int IsKeyReleased(unsigned int key, int* stamp = nullptr) = 0;
    // The name into a buffer of 32 bytes; its length + 1.
    virtual int GetKeyName(unsigned int key, char* name) = 0;
    // The first key whose name is the text (ignoring case); 256 for none.
    virtual unsigned int GetKeyFromName(const char* name) = 0;
    // The 256 key states.
    virtual unsigned char* GetKeyboardState() = 0;
    virtual int IsKeyboardAttached() = 0;
    // The keyboard events of this frame: real ones first, then the repeats.
    virtual int GetKeyBufferCount() = 0;
    // 1 for a press, 2 for a release, 0 for an index outside the buffer.
    virtual int GetKeyFromBuffer(int index, int* key, int* stamp = nullptr) = 0;
    // Buttons 0 to 3: left, right, middle, the first extra one.
    virtual int IsMouseButtonDown(int button) = 0;
    // 1 only in the frame in which the button went down.
    virtual int IsMouseClicked(int button) = 0;
    virtual int IsMouseButtonReleased(int button) = 0;
    virtual void GetMouseButtonsState(unsigned char states[4]) = 0;
    // The screen position, or with absolute 0 the position in the player
    // render context's window (the screen position without one).
    virtual void GetMousePosition(Nu2DVector* position, int absolute = 1) = 0;
    // x, y and wheel motion of the last poll.
    virtual void GetMouseRelativePosition(NuVector* motion) = 0;
    virtual int IsMouseAttached() = 0;
    virtual int IsJoystickAttached(int index) = 0;
    // Axes in -1 to 1.
    virtual void GetJoystickPosition(int index, NuVector* position) = 0;
    virtual void GetJoystickRotation(int index, NuVector* rotation) = 0;
    virtual void GetJoystickSliders(int index, Nu2DVector* sliders) = 0;
    // Radians clockwise from up; -1 when centred.
    virtual void GetJoystickPointOfViewAngle(int index, float* angle) = 0;
    virtual uint32_t GetJoystickButtonsState(int index) = 0;
    virtual int IsJoystickButtonDown(int index, int button) = 0;
    // While paused the manager ignores input.
    virtual void Pause(int pause) = 0;
    virtual void ShowCursor(int show) = 0;
    virtual int GetCursorVisibility() = 0;
    // NUCURSOR_POINTER kinds: 1 arrow, 2 wait, 3 move.
    virtual int GetSystemCursor() = 0;
    virtual void SetSystemCursor(int kind) = 0;
};
