/*
 * Handles the input manager's lifetime, engine events, pausing and the mouse cursor. The
 * constructor reads the repeat timing, starts the devices and then registers the manager with the
 * context; OnOXEnd releases the devices, and OnOXInit starts them again when there is no keyboard.
 * The requested visibility is kept in m_CursorVisible apart from the system's counter, so
 * OnOXPause can show a hidden cursor and OnOXPlay can hide it again.
 */
#include "DInputManager.h"

#include "NuCursor.h"
#include "NuDebugOutput.h"
#include "NuWindow.h"
#include "OXContext.h"
#include "OxSystemParameters.h"

#include <algorithm>
#include <iterator>

namespace {

int RepeatDelayFromSettings()
{
    unsigned delay = 0;
    OxPlatform::SystemParametersInfoA(OxPlatform::SPI_GETKEYBOARDDELAY, 0, &delay, 0);
    // The setting runs from 0 to 3, which gives 250 to 1000 milliseconds. If the query fails,
    // delay stays 0 and the result is 250.
    return static_cast<int>((delay + 1) * 250);
}

int RepeatIntervalFromSettings()
{
    unsigned speed = 0;
    OxPlatform::SystemParametersInfoA(OxPlatform::SPI_GETKEYBOARDSPEED, 0, &speed, 0);
    // A setting of 0 gives 400 milliseconds, and 31 gives 1000 / 33.5, cut to 29.
    return static_cast<int>(1000.0 / (speed + 2.5));
}

} // namespace

DInputManager::DInputManager(OXContext* context) : OXInputManager(context, DINPUT_MANAGER_NAME)
{
    m_RepeatDelay = RepeatDelayFromSettings();
    m_RepeatInterval = RepeatIntervalFromSettings();
    StartDevices(context ? context->GetMainWindow() : nullptr);
    m_CursorVisible = 1;
    m_SystemCursor = NUCURSOR_NORMAL;
    NuSetCursor(NUCURSOR_NORMAL);
    if (context)
        context->RegisterNewManager(this);
}

DInputManager::~DInputManager()
{
    ReleaseDevices();
    delete[] m_Joysticks;
    m_Joysticks = nullptr;
    m_JoystickCount = 0;
}

uint32_t DInputManager::GetValidFunctionsMask()
{
    return OXMANAGER_FUNC_PreProcess | OXMANAGER_FUNC_PostProcess | OXMANAGER_FUNC_OnOXInit |
           OXMANAGER_FUNC_OnOXEnd | OXMANAGER_FUNC_OnOXPlay | OXMANAGER_FUNC_OnOXPause | OXMANAGER_FUNC_OnOXReset;
}

OXERROR DInputManager::OnOXInit()
{
    if (!m_Keyboard)
        StartDevices(m_Context->GetMainWindow());
    return OX_OK;
}

OXERROR DInputManager::OnOXEnd()
{
    ReleaseDevices();
    return OX_OK;
}

// From here on every device reads in the background, the mouse too.
OXERROR DInputManager::OnOXPlay()
{
    void* window = m_Context->GetMainWindow();
    SetBackgroundLevel(m_Keyboard, window);
    SetBackgroundLevel(m_Mouse.Device, window);
    for (int index = 0; index < m_JoystickCount; ++index)
        SetBackgroundLevel(m_Joysticks[index].Device, window);
    PollMouse(m_Paused);
    std::fill(std::begin(m_KeyStates), std::end(m_KeyStates), 0);
    DrainKeyboard();
    if (!m_CursorVisible)
        HideCursorLoop();
    return OX_OK;
}

// A paused engine gives the user a cursor back.
OXERROR DInputManager::OnOXPause()
{
    if (!m_CursorVisible)
        ShowCursorLoop();
    return OX_OK;
}

OXERROR DInputManager::OnOXReset()
{
    m_CursorVisible = 1;
    ClearInput();
    return OX_OK;
}

void DInputManager::Pause(int pause)
{
    if (!m_Paused && pause) {
        NuOutputDebugString("InputManager Paused");
        ClearInput();
        m_ClearedWhilePaused = true;
    } else if (m_Paused) {
        NuOutputDebugString("InputManager Un-Paused");
    }
    m_Paused = pause != 0;
}

// The display counter is the system's, shared with whoever else counts on
// it: showing brings it to 0 or keeps it above, hiding to -1 or below.
void DInputManager::ShowCursorLoop()
{
    // The counter is learned by changing it, so the first call steps up and looks at the result.
    // From 2 it goes to 3 and is stepped back to 2; from -3 it goes to -2 and the loop climbs to
    // 0.
    int counter = NuShowCursor(1);
    if (counter > 0)
        counter = NuShowCursor(0);
    while (counter < 0)
        counter = NuShowCursor(1);
}

void DInputManager::HideCursorLoop()
{
    // The same probe downwards: from -3 it goes to -4 and back to -3, from 1 it goes to 0 and the
    // loop ends at -1.
    int counter = NuShowCursor(0);
    if (counter < -1)
        counter = NuShowCursor(1);
    while (counter >= 0)
        counter = NuShowCursor(0);
}

void DInputManager::ShowCursor(int show)
{
    m_CursorVisible = show != 0;
    if (show)
        ShowCursorLoop();
    else
        HideCursorLoop();
}

int DInputManager::GetCursorVisibility()
{
    return m_CursorVisible;
}

int DInputManager::GetSystemCursor()
{
    return m_SystemCursor;
}

void DInputManager::SetSystemCursor(int kind)
{
    m_SystemCursor = kind;
    // A kind outside this range is still remembered and returned by GetSystemCursor, but no new
    // pointer is set.
    if (kind >= NUCURSOR_NORMAL && kind <= NUCURSOR_MOVE)
        NuSetCursor(static_cast<NUCURSOR_POINTER>(kind));
}
