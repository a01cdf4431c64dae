/*
 * Answers input queries straight from public fields, so whatever a test writes is what the next
 * query returns, with no polling or frame step between. The key states and the key buffer are
 * independent: marking a key as down adds no buffered event, and the reverse. The mouse is fixed
 * as attached, unpressed and at its default position. Joystick readings come from one set of
 * fields, whichever index is asked for.
 */
#pragma once
// An input manager whose keys, key buffer and joystick the test sets
// directly, registered under the input manager's GUID in place of the
// plug-in: joysticks cannot be plugged in headless.
#include <cstring>
#include <utility>
#include <vector>

#include "Nu2DVector.h"
#include "NuVector.h"
#include "OXContext.h"
#include "OXInputManager.h"

namespace toolboxtest {

class FakeInputManager : public OXInputManager
{
public:
    // Registration happens here, so creating the object is enough to put it in service; the
    // context must not be null.
    explicit FakeInputManager(OXContext* context) : OXInputManager(context, "Fake Input Manager")
    {
        context->RegisterNewManager(this);
    }

    // Test state.
    unsigned char Keys[256] = {};
    // Key codes with 1 for a press, 2 for a release.
    std::vector<std::pair<int, int>> Buffer;
    bool JoystickAttached = true;
    NuVector Position;
    NuVector Rotation;
    Nu2DVector Sliders;
    float PointOfView = -1.0f;
    uint32_t Buttons = 0;
    int Repeat = 0;

    void EnableKeyRepeat(int enable) override { Repeat = enable; }
    int IsKeyRepeatEnabled() override { return Repeat; }
    // A key is down when the high bit of its byte is set; 0x01 alone counts as up. The range check
    // keeps the read inside Keys, so code 256, which GetKeyFromName returns, is up.
    int IsKeyDown(unsigned int key, int* = nullptr) override { return key < 256 && (Keys[key] & 0x80) ? 1 : 0; }
    int IsKeyUp(unsigned int key) override { return IsKeyDown(key) ? 0 : 1; }
    int IsKeyReleased(unsigned int, int* = nullptr) override { return 0; }
    // Writes just the terminator, so the buffer needs room for one character.
    int GetKeyName(unsigned int, char* name) override
    {
        name[0] = 0;
        return 1;
    }
    unsigned int GetKeyFromName(const char*) override { return 256; }
    unsigned char* GetKeyboardState() override { return Keys; }
    int IsKeyboardAttached() override { return 1; }
    int GetKeyBufferCount() override { return static_cast<int>(Buffer.size()); }
    // An index out of range returns 0 and leaves the key unwritten. Reading removes nothing, so
    // the test must clear Buffer itself between frames.
    int GetKeyFromBuffer(int index, int* key, int* = nullptr) override
    {
        if (index < 0 || index >= static_cast<int>(Buffer.size()))
            return 0;
        *key = Buffer[static_cast<size_t>(index)].first;
        return Buffer[static_cast<size_t>(index)].second;
    }
    int IsMouseButtonDown(int) override { return 0; }
    int IsMouseClicked(int) override { return 0; }
    int IsMouseButtonReleased(int) override { return 0; }
    void GetMouseButtonsState(unsigned char states[4]) override { std::memset(states, 0, 4); }
    void GetMousePosition(Nu2DVector* position, int = 1) override { *position = Nu2DVector(); }
    void GetMouseRelativePosition(NuVector* motion) override { *motion = NuVector(); }
    int IsMouseAttached() override { return 1; }
    // Index 0 is the sole joystick; the readings below do not check this and answer even when it
    // is detached.
    int IsJoystickAttached(int index) override { return index == 0 && JoystickAttached ? 1 : 0; }
    void GetJoystickPosition(int, NuVector* position) override { *position = Position; }
    void GetJoystickRotation(int, NuVector* rotation) override { *rotation = Rotation; }
    void GetJoystickSliders(int, Nu2DVector* sliders) override { *sliders = Sliders; }
    void GetJoystickPointOfViewAngle(int, float* angle) override { *angle = PointOfView; }
    uint32_t GetJoystickButtonsState(int) override { return Buttons; }
    // One bit for each button: Buttons = 5 means 0 and 2 are down. The button must be from 0 to 31
    // for the shift to be valid.
    int IsJoystickButtonDown(int, int button) override { return (Buttons >> button) & 1; }
    void Pause(int) override {}
    void ShowCursor(int) override {}
    int GetCursorVisibility() override { return 1; }
    int GetSystemCursor() override { return 1; }
    void SetSystemCursor(int) override {}
};

} // namespace toolboxtest
