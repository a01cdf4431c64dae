// The player's windows: the main window "Tiltway", the child render window
// "Tiltway Render", the accelerator table and the window procedure.
#include "GamePlayer.h"

#include "NuCursor.h"
#include "NuDisplaySettings.h"
#include "NuRect.h"
#include "NuWindow.h"
#include "NuWindowMessages.h"
#include "NuWindowPlacement.h"
#include "OXRenderContext.h"
#include "PlayerLogger.h"
#include "PlayerResources.h"

namespace {

constexpr const char* MainWindowClass = "Tiltway";
constexpr const char* RenderWindowClass = "Tiltway Render";
// The double-click style is what makes the system send NU_WM_LBUTTONDBLCLK, which WindowProc
// handles; the two redraw styles repaint the whole window when its size changes.
constexpr uint32_t ClassStyles = NU_CS_HREDRAW | NU_CS_VREDRAW | NU_CS_DBLCLKS;
constexpr int MinimumTrackWidth = 640;
constexpr int MinimumTrackHeight = 480;

// Accelerator table 128: Alt and '/' for the About box, Alt and 'C' for the
// configuration dialog.
const NuAccelerator acceleratorTable128[] = {
    {U'/', 1, PlayerResource::AboutCommand},
    {U'C', 1, PlayerResource::ConfigurationCommand},
};

// A window that would lie wholly off the screen is centred; one that would
// lie partly off it is moved the least distance into the work area.
int PlaceOnScreen(int position, int size, int screenSize, int areaStart, int areaSize)
{
    // With a screen and work area 1920 wide and a size of 800, position 1920 or -800 is wholly off
    // and becomes 560.
    if (position <= -size || position >= screenSize)
        return areaStart + (areaSize - size) / 2;
    // In the same example 1500 would end at 2300, so it moves back to 1120, and -100 becomes 0.
    // For a window larger than the area this step may go below the start, and the last line then
    // brings it back, so the start edge stays in view.
    if (position + size > areaStart + areaSize)
        position = areaStart + areaSize - size;
    return position < areaStart ? areaStart : position;
}

} // namespace

// Registers the classes, then creates the main window, the optional render window and the
// accelerators. Trouble with the main window or the accelerators ends the start; trouble with the
// render window only turns child rendering off.
bool GamePlayer::InitWindows(void* moduleInstance)
{
    if (!moduleInstance)
        return false;
    if (!NuRegisterWindowClass(MainWindowClass, ClassStyles, &GamePlayer::StaticWindowProc)) {
        PlayerLog().Error("Failed to register main window class!");
        return false;
    }
    m_WindowClassRegistered = true;
    PlayerLog().Debug("Main window class registered.");
    // Clearing the setting on failure also keeps the later block from creating a window of an
    // unregistered class.
    if (settings.ChildWindowRendering) {
        if (NuRegisterWindowClass(RenderWindowClass, ClassStyles, &GamePlayer::StaticWindowProc)) {
            m_RenderClassRegistered = true;
            PlayerLog().Debug("Render window class registered.");
        } else {
            PlayerLog().Error("Failed to register render window class!");
            settings.ChildWindowRendering = false;
        }
    }

    uint32_t style = NU_WS_POPUP;
    if (!settings.FullScreen && !settings.Borderless)
        style |= NU_WS_CAPTION;
    OXRECT rect{0, 0, settings.Width, settings.Height};
    // The settings hold the size of the drawing area, so the frame is added around it. The left
    // and top edges can turn negative, hence the subtraction: edges of -3 and 803 give a width of
    // 806.
    NuAdjustWindowRect(&rect, style, 0);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    int screenWidth = 0;
    int screenHeight = 0;
    NuGetScreenSize(&screenWidth, &screenHeight);
    const OXRECT area = WorkArea();
    // These tests repeat the centring condition of PlaceOnScreen for each axis and must change
    // together with it. The flags hold until a move arrives after initialisation.
    m_CentredX = settings.X <= -width || settings.X >= screenWidth;
    m_CentredY = settings.Y <= -height || settings.Y >= screenHeight;
    const int x = PlaceOnScreen(settings.X, width, screenWidth, area.left, area.right - area.left);
    const int y = PlaceOnScreen(settings.Y, height, screenHeight, area.top, area.bottom - area.top);

    // Passing this lets StaticWindowProc find the player. Messages sent during creation arrive
    // before mainWindow is assigned, so handlers must allow for it being null.
    mainWindow = NuCreateWindowEx(0, MainWindowClass, "Tiltway", style, x, y, width, height, nullptr, this);
    if (!mainWindow) {
        PlayerLog().Error("Failed to create main window!");
        DestroyWindows();
        return false;
    }
    PlayerLog().Debug("Main window created.");

    if (settings.ChildWindowRendering) {
        renderWindow = NuCreateWindowEx(NU_WS_EX_TOPMOST, RenderWindowClass, "Tiltway Render",
                                        NU_WS_CHILD | NU_WS_VISIBLE, 0, 0, settings.Width, settings.Height,
                                        mainWindow, this);
        if (renderWindow) {
            PlayerLog().Debug("Render window created.");
        } else {
            PlayerLog().Error("Failed to create render window!");
            NuUnregisterWindowClass(RenderWindowClass);
            m_RenderClassRegistered = false;
            settings.ChildWindowRendering = false;
        }
    }

    accelerators = NuCreateAcceleratorTable(acceleratorTable128,
                                            static_cast<int>(sizeof(acceleratorTable128) / sizeof(acceleratorTable128[0])));
    if (!accelerators) {
        PlayerLog().Error("Failed to load the accelerator table!");
        DestroyWindows();
        return false;
    }
    // Keeps the place worked out rather than the one asked for, so a window pulled back from 1500
    // to 1120 is stored as 1120.
    settings.X = x;
    settings.Y = y;
    return true;
}

// Also cleans up after a partly finished InitWindows: each handle is tested and then cleared, so a
// second call does no harm. The render window goes before its parent, and classes are unregistered
// last because a class with open windows cannot be removed.
void GamePlayer::DestroyWindows()
{
    if (settings.FullScreen)
        NuRestoreDisplaySettings();
    if (accelerators)
        NuDestroyAcceleratorTable(accelerators);
    accelerators = nullptr;
    if (renderWindow)
        NuDestroyWindow(renderWindow);
    renderWindow = nullptr;
    if (mainWindow)
        NuDestroyWindow(mainWindow);
    mainWindow = nullptr;
    if (!instance)
        return;
    // The flag is cleared only when unregistering succeeds, so a later call tries again.
    if (m_RenderClassRegistered && NuUnregisterWindowClass(RenderWindowClass))
        m_RenderClassRegistered = false;
    if (m_WindowClassRegistered && NuUnregisterWindowClass(MainWindowClass))
        m_WindowClassRegistered = false;
}

intptr_t GamePlayer::StaticWindowProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // The creation message carries the pointer given to NuCreateWindowEx, which is stored with the
    // window for all later messages. Anything arriving earlier finds no player and gets the
    // default handling. The player must therefore outlive its windows.
    if (message == NU_WM_NCCREATE && lParam) {
        const NuWindowCreation* creation = reinterpret_cast<const NuWindowCreation*>(lParam);
        NuSetWindowUserData(window, reinterpret_cast<intptr_t>(creation->CreateParameter));
    }
    GamePlayer* player = reinterpret_cast<GamePlayer*>(NuGetWindowUserData(window));
    if (!player)
        return NuDefWindowProc(window, message, wParam, lParam);
    return player->WindowProc(window, message, wParam, lParam);
}

// A case that returns has dealt with the message itself; one that breaks goes on to the default
// procedure as well.
intptr_t GamePlayer::WindowProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case NU_WM_DESTROY:
        // The handle names nothing once the window is gone.
        if (window == mainWindow)
            mainWindow = nullptr;
        if (window == renderWindow)
            renderWindow = nullptr;
        // Frees the pointer, which ClipCursorToWindow may have confined to the window. This case
        // serves both windows, so the end of either one posts the quit message.
        NuClipCursor(nullptr);
        NuPostQuitMessage(0);
        return 0;
    case NU_WM_MOVE: {
        // Placed once it shows: a later size keeps the place.
        if (state != NotInitialized)
            m_CentredX = m_CentredY = false;
        OXRECT outer{};
        // The place is recorded only in windowed mode. Moves before initialisation is complete
        // change settings but leave savedSettings alone.
        if (!settings.FullScreen && mainWindow && NuGetWindowRect(mainWindow, &outer)) {
            settings.X = outer.left;
            settings.Y = outer.top;
            if (state != NotInitialized) {
                savedSettings.X = outer.left;
                savedSettings.Y = outer.top;
            }
        }
        break;
    }
    case NU_WM_SIZE:
        ClipCursorToWindow();
        break;
    case NU_WM_PAINT:
        // Breaking on to the default procedure matters here, since it marks the area as painted;
        // otherwise paint messages would keep coming.
        if (renderContext && !settings.FullScreen)
            renderContext->Render(0);
        break;
    case NU_WM_CLOSE:
        // Destroying the window brings on NU_WM_DESTROY, which ends the message loop. Returning 0
        // keeps the default procedure from destroying it again.
        if (mainWindow)
            NuDestroyWindow(mainWindow);
        return 0;
    case NU_WM_ACTIVATEAPP:
        if (state != NotInitialized)
            OnActivateApplication(wParam == 1);
        break;
    case NU_WM_SETCURSOR:
        if (state == SwitchingDisplay)
            NuSetCursor(NUCURSOR_NORMAL);
        break;
    case NU_WM_GETMINMAXINFO:
        if (NuWindowSizeLimits* limits = reinterpret_cast<NuWindowSizeLimits*>(lParam)) {
            limits->MinimumTrackWidth = MinimumTrackWidth;
            limits->MinimumTrackHeight = MinimumTrackHeight;
        }
        break;
    case NU_WM_SYSKEYDOWN:
        return OnSystemKey(wParam);
    case NU_WM_COMMAND:
        // The command is in the low 16 bits; the high ones tell its source. An accelerator sends 1
        // there, so 0x00010064 gives command 0x64.
        OnCommand(static_cast<int>(wParam & 0xFFFF));
        return 0;
    case NU_WM_LBUTTONDOWN:
        OnMouseClick(0);
        break;
    // The system sends a plain button press first, so a double click reaches OnMouseClick with 0
    // and then with 1.
    case NU_WM_LBUTTONDBLCLK:
        OnMouseClick(1);
        break;
    default: {
        intptr_t result = 0;
        // The result counts only when the call returns true; otherwise the message goes to the
        // default procedure.
        if (OnPlayerMessage(message, wParam, lParam, result))
            return result;
        break;
    }
    }
    return NuDefWindowProc(window, message, wParam, lParam);
}
