#include "OxInputHub.h"

#include "OxInputDevice.h"

#include <algorithm>

namespace OxPlatform {

InputHub& InputHub::Instance()
{
    static InputHub hub;
    return hub;
}

// The watch is added and removed under a lock of its own: SDL holds its
// watch lock while a watch runs, and the watch takes the devices' lock.
bool InputHub::AttachDirectInput()
{
    std::lock_guard<std::mutex> lock(m_LifetimeMutex);
    if (m_DirectInputCount == 0) {
        if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
            return false;
        // Joysticks are read at the background level: SDL would otherwise
        // drop their changes while none of our windows has the focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        m_JoysticksStarted = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        SDL_AddEventWatch(Watch, this);
    }
    ++m_DirectInputCount;
    return true;
}

void InputHub::DetachDirectInput()
{
    std::lock_guard<std::mutex> lock(m_LifetimeMutex);
    if (m_DirectInputCount == 0 || --m_DirectInputCount != 0)
        return;
    SDL_DelEventWatch(Watch, this);
    if (m_JoysticksStarted)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    m_JoysticksStarted = false;
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

void InputHub::AddDevice(InputDevice* device)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Devices.push_back(device);
}

void InputHub::RemoveDevice(InputDevice* device)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Devices.erase(std::remove(m_Devices.begin(), m_Devices.end(), device), m_Devices.end());
}

void InputHub::BeginCursorWarp(int x, int y)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Warping = true;
    if (m_WarpTargets.size() == MaximumWarpTargets)
        m_WarpTargets.erase(m_WarpTargets.begin());
    m_WarpTargets.push_back(WarpTarget{x, y});
}

void InputHub::EndCursorWarp()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Warping = false;
}

bool InputHub::IsWarpMotion(const SDL_MouseMotionEvent& motion)
{
    if (m_Warping)
        return true;
    if (m_WarpTargets.empty())
        return false;
    // Drivers that warp through the window system report each warp later, as
    // an ordinary motion onto its target, measured from the target before.
    SDL_Window* window = SDL_GetWindowFromID(motion.windowID);
    if (!window)
        return false;
    int windowX = 0;
    int windowY = 0;
    SDL_GetWindowPosition(window, &windowX, &windowY);
    for (auto target = m_WarpTargets.begin(); target != m_WarpTargets.end(); ++target) {
        if (target->x == windowX + motion.x && target->y == windowY + motion.y) {
            m_WarpTargets.erase(m_WarpTargets.begin(), target + 1);
            return true;
        }
    }
    return false;
}

int InputHub::Watch(void* userData, SDL_Event* event)
{
    switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        break;
    case SDL_WINDOWEVENT:
        if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            break;
        return 0;
    default:
        // Joystick events come in under SDL's joystick lock; the devices read
        // joysticks from their state instead and never take our lock here.
        return 0;
    }
    static_cast<InputHub*>(userData)->Dispatch(*event);
    return 0;
}

void InputHub::Dispatch(const SDL_Event& event)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    for (InputDevice* device : m_Devices)
        device->HandleEvent(event);
}

} // namespace OxPlatform
