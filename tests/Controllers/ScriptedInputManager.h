/*
 * Answers the input manager's queries from public fields that the caller fills in, and from fixed
 * values where there is no field. The constructor registers the object with its context, after
 * which a lookup through the context can reach it. The event list and the key state table are
 * independent: adding a press to the list does not mark the key as down, so a caller who wants
 * both must set both. Nothing here clears either of them between frames, so the caller also ends
 * each frame's input.
 */
#pragma once
// An input manager whose keys, key events and joystick the caller sets
// directly, for runs that need no input layer (fuzzing, benchmarks): one
// keyboard and one joystick, no mouse movement.
#include <cstring>
#include <utility>
#include <vector>

#include "OXContext.h"
#include "OXInputManager.h"

class ScriptedInputManager : public OXInputManager
{
public:
    // The context owns it once made.
    explicit ScriptedInputManager(OXContext* context) : OXInputManager(context, "Scripted Input Manager")
    {
        if (context)
            context->RegisterNewManager(this);
    }

    // This frame's events: key and kind (1 press, 2 release).
    std::vector<std::pair<int, int>> Events;
    // Indexed by key code. Bit 0 means down and bit 1 means released in this frame, so 3 reads as
    // both. GetKeyboardState hands out this array itself, not a copy.
    unsigned char KeyStates[256] = {};
    NuVector JoystickPosition;
    uint32_t JoystickButtons = 0;
    // In radians when a hat is pushed; -1 stands for centred.
    float JoystickPov = -1.0f;

    void EnableKeyRepeat(int enable) override { m_Repeat = enable; }
    int IsKeyRepeatEnabled() override { return m_Repeat; }
    int IsKeyDown(unsigned int key, int* stamp = nullptr) override
    {
        if (stamp)
            *stamp = 0;
        // The range test comes first, so the 256 that GetKeyFromName returns for each name reads
        // as a key that is not down, and never indexes past the table.
        return key < 256 && (KeyStates[key] & 1);
    }
    int IsKeyUp(unsigned int key) override { return !IsKeyDown(key); }
    int IsKeyReleased(unsigned int key, int* = nullptr) override { return key < 256 && (KeyStates[key] & 2); }
    int GetKeyName(unsigned int, char* name) override
    {
        if (name)
            name[0] = 0;
        return 1;
    }
    unsigned int GetKeyFromName(const char*) override { return 256; }
    unsigned char* GetKeyboardState() override { return KeyStates; }
    int IsKeyboardAttached() override { return 1; }
    int GetKeyBufferCount() override { return static_cast<int>(Events.size()); }
    // The result is the event's kind, so 0 can only mean a bad index as long as the caller stores
    // just 1 and 2.
    int GetKeyFromBuffer(int index, int* key, int* stamp = nullptr) override
    {
        if (index < 0 || index >= GetKeyBufferCount())
            return 0;
        if (key)
            *key = Events[static_cast<size_t>(index)].first;
        if (stamp)
            *stamp = 0;
        return Events[static_cast<size_t>(index)].second;
    }
    int IsMouseButtonDown(int) override { return 0; }
    int IsMouseClicked(int) override { return 0; }
    int IsMouseButtonReleased(int) override { return 0; }
    void GetMouseButtonsState(unsigned char states[4]) override { std::memset(states, 0, 4); }
    void GetMousePosition(Nu2DVector* position, int = 1) override
    {
        if (position)
            *position = Nu2DVector();
    }
    void GetMouseRelativePosition(NuVector* motion) override
    {
        if (motion)
            *motion = NuVector();
    }
    int IsMouseAttached() override { return 1; }
    int IsJoystickAttached(int index) override { return index == 0; }
    void GetJoystickPosition(int index, NuVector* position) override
    {
        // For another index the caller's vector is left as it was, not zeroed.
        if (index == 0 && position)
            *position = JoystickPosition;
    }
    void GetJoystickRotation(int index, NuVector* rotation) override
    {
        if (index == 0 && rotation)
            *rotation = NuVector();
    }
    void GetJoystickSliders(int index, Nu2DVector* sliders) override
    {
        if (index == 0 && sliders)
            *sliders = Nu2DVector();
    }
    void GetJoystickPointOfViewAngle(int index, float* angle) override
    {
        if (index == 0 && angle)
            *angle = JoystickPov;
    }
    uint32_t GetJoystickButtonsState(int index) override { return index == 0 ? JoystickButtons : 0; }
    int IsJoystickButtonDown(int index, int button) override
    {
        // The bounds on the button keep the shift within the 32 bits of the mask; a shift by a
        // negative count or by 32 is undefined.
        return index == 0 && button >= 0 && button < 32 && ((JoystickButtons >> button) & 1);
    }
    void Pause(int) override {}
    void ShowCursor(int) override {}
    int GetCursorVisibility() override { return 1; }
    int GetSystemCursor() override { return 1; }
    void SetSystemCursor(int) override {}

private:
    int m_Repeat = 0;
};
