#pragma once
// What the input tests feed the input layer with: SDL events pushed as the
// message layer's pump would bring them, the pump itself, a clock the test
// drives, and SDL's virtual joysticks.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "OxInputClock.h"

namespace inputtest {

inline uint32_t& FakeNow()
{
    static uint32_t now = 1000;
    return now;
}

inline uint32_t FakeTickCount() { return FakeNow(); }

// The layer's clock, driven by the test for as long as this lives.
class FakeClock
{
public:
    explicit FakeClock(uint32_t start = 1000)
    {
        FakeNow() = start;
        OxPlatform::SetTickCountSource(FakeTickCount);
    }
    ~FakeClock() { OxPlatform::SetTickCountSource(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void Set(uint32_t now) { FakeNow() = now; }
    void Advance(uint32_t milliseconds) { FakeNow() += milliseconds; }
    uint32_t Now() const { return FakeNow(); }
};

// SDL's events and joysticks for the test's lifetime (SDL counts its users).
class SdlInput
{
public:
    SdlInput()
    {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK);
    }
    ~SdlInput() { SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK); }
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;
};

inline void PushKey(SDL_Scancode scancode, bool down, bool repeat = false)
{
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
}

inline void PushMotion(int xrel, int yrel)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = xrel;
    event.motion.yrel = yrel;
    SDL_PushEvent(&event);
}

inline void PushWheel(int notches, bool flipped = false)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = notches;
    event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&event);
}

inline void PushButton(Uint8 button, bool down)
{
    SDL_Event event = {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

// Joystick changes and hot-plugging arrive with the pump; the queue is then
// emptied, as the message loop would.
inline void Pump()
{
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// A virtual game controller, attached at construction and detached with it.
class VirtualJoystick
{
public:
    VirtualJoystick(int axes, int buttons, int hats) : m_Axes(axes), m_Buttons(buttons), m_Hats(hats) { Attach(); }
    ~VirtualJoystick() { Detach(); }
    VirtualJoystick(const VirtualJoystick&) = delete;
    VirtualJoystick& operator=(const VirtualJoystick&) = delete;

    // Plugged in again it has the same description, so the same SDL GUID.
    void Attach()
    {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, m_Axes, m_Buttons, m_Hats);
        m_Joystick = index < 0 ? nullptr : SDL_JoystickOpen(index);
        Pump();
    }

    void Detach()
    {
        if (!m_Joystick)
            return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(m_Joystick);
        SDL_JoystickClose(m_Joystick);
        m_Joystick = nullptr;
        for (int index = 0; index < SDL_NumJoysticks(); ++index)
            if (SDL_JoystickGetDeviceInstanceID(index) == id)
                SDL_JoystickDetachVirtual(index);
        Pump();
    }

    bool IsAttached() const { return m_Joystick != nullptr; }

    // A value in -1..1, onto SDL's -32768..32767 with the ends on the ends.
    void SetAxis(int axis, double value)
    {
        const long raw = std::clamp(std::lround(value * 32767.5 - 0.5), -32768L, 32767L);
        SDL_JoystickSetVirtualAxis(m_Joystick, axis, static_cast<Sint16>(raw));
    }
    void SetButton(int button, bool down) { SDL_JoystickSetVirtualButton(m_Joystick, button, down ? 1 : 0); }
    void SetHat(int hat, Uint8 position) { SDL_JoystickSetVirtualHat(m_Joystick, hat, position); }

private:
    int m_Axes;
    int m_Buttons;
    int m_Hats;
    SDL_Joystick* m_Joystick = nullptr;
};

} // namespace inputtest
