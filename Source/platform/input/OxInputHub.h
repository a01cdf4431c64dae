#pragma once
// What the input devices share: the one SDL event watch, which hands every
// keyboard, mouse and focus event to the live devices; the sequence numbers
// of buffered events; the cursor warps that the mouse must not report; and
// the SDL subsystems the DirectInput objects hold.
#include "OxDirectInput.h"

#include <SDL.h>

#include <mutex>
#include <vector>

namespace OxPlatform {

class InputDevice;

class InputHub
{
public:
    static InputHub& Instance();

    // The first DirectInput object starts SDL's events, its joysticks and
    // the watch; the last one stops them. False when SDL's events fail.
    bool AttachDirectInput();
    void DetachDirectInput();

    void AddDevice(InputDevice* device);
    void RemoveDevice(InputDevice* device);

    // Guards the devices' buffers and states against the watch, which runs on
    // the thread that pushes or pumps an event.
    std::recursive_mutex& Mutex() { return m_Mutex; }
    DWORD NextSequence() { return ++m_Sequence; }

    // Around a warp of the cursor: the motion SDL makes during the warp, and
    // the first motion that lands on a target afterwards, are the warps'.
    void BeginCursorWarp(int x, int y);
    void EndCursorWarp();
    bool IsWarpMotion(const SDL_MouseMotionEvent& motion);

private:
    InputHub() = default;
    static int Watch(void* userData, SDL_Event* event);
    void Dispatch(const SDL_Event& event);

    std::mutex m_LifetimeMutex;
    int m_DirectInputCount = 0;
    std::recursive_mutex m_Mutex;
    std::vector<InputDevice*> m_Devices;
    bool m_JoysticksStarted = false;
    DWORD m_Sequence = 0;
    struct WarpTarget {
        int x;
        int y;
    };
    static constexpr size_t MaximumWarpTargets = 16;

    bool m_Warping = false;
    // The targets whose motion has not come yet, oldest first.
    std::vector<WarpTarget> m_WarpTargets;
};

} // namespace OxPlatform
