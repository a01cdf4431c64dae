// Switching between the window and fullscreen, and the window's geometry:
// restoring and resizing it, confining the cursor, the monitor it lies on.
#include "GamePlayer.h"

#include "NuDisplaySettings.h"
#include "NuWindow.h"
#include "NuWindowMessages.h"
#include "NuWindowPlacement.h"
#include "OXContext.h"
#include "OXRenderContext.h"
#include "PlayerLogger.h"

namespace {

// The depth asked of the display when the settings name none.
constexpr int DefaultDepth = 32;

} // namespace

// GoFullScreen and StopFullScreen start here and end in Play on each of their paths, failures
// included, so the context is not left paused.
void GamePlayer::PauseForSwitch()
{
    state = SwitchingDisplay;
    if (context)
        context->Pause();
    PlayerLog().Debug("Game is paused.");
}

// A refused mode is only logged, and the switch goes on at the size the monitor has. A depth of 0
// or less is asked for as 32.
void GamePlayer::RequestDisplayMode()
{
    const int depth = settings.BitsPerPixel > 0 ? settings.BitsPerPixel : DefaultDepth;
    const long answer = NuChangeDisplaySettings(settings.Width, settings.Height, depth);
    if (answer != NU_DISP_CHANGE_SUCCESSFUL)
        PlayerLog().Debug("ChangeDisplaySettings failed for %dx%d %dbpp: %ld", settings.Width, settings.Height, depth,
                          answer);
}

// A popup over the whole monitor, in the topmost band.
void GamePlayer::CoverMonitor()
{
    // Measured after RequestDisplayMode, so the window covers the monitor in its new mode.
    const OXRECT monitor = MonitorRectangle(mainWindow);
    const int width = monitor.right - monitor.left;
    const int height = monitor.bottom - monitor.top;
    NuSetWindowStyle(mainWindow, NU_WS_POPUP);
    // The frame-changed flag makes the system apply the style set just before; without it the old
    // frame could stay.
    NuSetWindowPos(mainWindow, NU_HWND_TOPMOST, monitor.left, monitor.top, width, height,
                   NU_SWP_NOOWNERZORDER | NU_SWP_FRAMECHANGED);
    if (settings.ChildWindowRendering && renderWindow)
        NuSetWindowPos(renderWindow, NU_HWND_TOP, 0, 0, width, height, NU_SWP_NOZORDER);
}

// With child rendering on, the render window is given the focus after the main window, so it is
// the one that ends up with it.
void GamePlayer::ShowAndRepaint(bool showRenderWindow)
{
    NuShowWindow(mainWindow, 1);
    NuSetFocus(mainWindow);
    const bool child = settings.ChildWindowRendering && renderWindow;
    if (child) {
        if (showRenderWindow)
            NuShowWindow(renderWindow, 1);
        NuSetFocus(renderWindow);
    }
    NuUpdateWindow(mainWindow);
    if (child)
        NuUpdateWindow(renderWindow);
}

void GamePlayer::GoFullScreen(bool save)
{
    PauseForSwitch();
    NuClipCursor(nullptr);
    settings.FullScreen = true;
    RequestDisplayMode();
    if (mainWindow)
        CoverMonitor();
    if (!renderContext) {
        NuRestoreDisplaySettings();
        RestoreWindow();
        Play();
        return;
    }
    // The size passed on is that of the client area covering the monitor, which can differ from
    // the settings. If 640 x 480 was refused on a 1920 x 1080 monitor, the context goes fullscreen
    // with 1920 x 1080. The settings' size serves only when the area is empty or unknown.
    if (renderContext->IsFullScreen() != 1) {
        int width = settings.Width;
        int height = settings.Height;
        OXRECT client{};
        if (mainWindow && NuGetClientRect(mainWindow, &client) && client.right > client.left &&
            client.bottom > client.top) {
            width = client.right - client.left;
            height = client.bottom - client.top;
        }
        settings.FullScreen = true;
        // On failure the display mode and the window are put back, and savedSettings keeps its old
        // value, since saving comes after this point.
        if (renderContext->GoFullScreen(width, height, settings.BitsPerPixel, settings.Driver, 0) != OX_OK) {
            PlayerLog().Debug("GoFullScreen Failed");
            settings.FullScreen = false;
            NuRestoreDisplaySettings();
            RestoreWindow();
            Play();
            return;
        }
    }
    if (save)
        savedSettings.FullScreen = true;
    ShowAndRepaint(true);
    Play();
}

void GamePlayer::StopFullScreen(bool save)
{
    PauseForSwitch();
    // Read before anything is stopped. It decides whether the window is restored, so a call on a
    // window that was not fullscreen leaves its place and size alone.
    const bool wasFullscreen = settings.FullScreen || (renderContext && renderContext->IsFullScreen() == 1);
    if (renderContext) {
        // If the context refuses to stop, both FullScreen settings keep their values and the
        // window stays as it is.
        if (renderContext->IsFullScreen() == 1 && renderContext->StopFullscreen() != OX_OK) {
            PlayerLog().Debug("StopFullscreen Failed");
        } else {
            settings.FullScreen = false;
            if (save)
                savedSettings.FullScreen = false;
            if (wasFullscreen) {
                NuRestoreDisplaySettings();
                RestoreWindow();
            }
            ShowAndRepaint(false);
        }
    }
    ClipCursorToWindow();
    Play();
}

// The frame is the outer size minus the client size. An outer 816 x 519 around a client 800 x 480
// gives 16 x 39, so settings of 1024 x 768 ask for 1040 x 807. If the window cannot be measured,
// the bare client size is returned.
void GamePlayer::OuterSize(int& width, int& height)
{
    OXRECT outer{};
    OXRECT client{};
    width = settings.Width;
    height = settings.Height;
    // The window manager's frame stays around the client area.
    if (mainWindow && NuGetWindowRect(mainWindow, &outer) && NuGetClientRect(mainWindow, &client)) {
        width += (outer.right - outer.left) - (client.right - client.left);
        height += (outer.bottom - outer.top) - (client.bottom - client.top);
    }
}

void GamePlayer::RestoreWindow()
{
    if (!mainWindow)
        return;
    const uint32_t style = NU_WS_POPUP | (settings.Borderless ? 0u : static_cast<uint32_t>(NU_WS_CAPTION));
    OXRECT rect{0, 0, settings.Width, settings.Height};
    // A first guess of the frame, which OuterSize corrects below once the window has its new
    // style; the second move is made only when the two differ.
    NuAdjustWindowRect(&rect, style, 0);
    NuSetWindowStyle(mainWindow, style);
    // Out of fullscreen first, so that the frame measured is the window's own.
    NuSetWindowPos(mainWindow, NU_HWND_NOTOPMOST, settings.X, settings.Y, rect.right - rect.left,
                   rect.bottom - rect.top, NU_SWP_FRAMECHANGED);
    int width = 0;
    int height = 0;
    OuterSize(width, height);
    if (width != rect.right - rect.left || height != rect.bottom - rect.top)
        NuSetWindowPos(mainWindow, NU_HWND_TOP, settings.X, settings.Y, width, height, NU_SWP_NOZORDER);
    if (settings.ChildWindowRendering && renderWindow)
        NuSetWindowPos(renderWindow, NU_HWND_TOP, 0, 0, settings.Width, settings.Height, NU_SWP_NOZORDER);
}

OXRECT GamePlayer::WorkArea()
{
    OXRECT area{};
    if (NuGetWorkArea(&area) && area.right > area.left && area.bottom > area.top)
        return area;
    int width = 0;
    int height = 0;
    NuGetScreenSize(&width, &height);
    return OXRECT{0, 0, width, height};
}

bool GamePlayer::FitsWorkArea(int width, int height)
{
    const OXRECT area = WorkArea();
    return width > 0 && height > 0 && width <= area.right - area.left && height <= area.bottom - area.top;
}

void GamePlayer::ResizeWindow()
{
    if (!mainWindow)
        return;
    int width = 0;
    int height = 0;
    OuterSize(width, height);
    // A window is placed within the desktop whatever its new size: centred
    // when it was placed centred, otherwise moved only as far as it must.
    OXRECT outer{};
    const OXRECT area = WorkArea();
    if (NuGetWindowRect(mainWindow, &outer)) {
        // On an axis with a work area from 0 to 1920, a centred window of 800 lands at 560. One
        // that is not centred and lies at 1500 would end at 2300 and is moved to 1120, while one
        // at 300 stays. A size of 2000 gives -40 when centred and -80 when moved back, and the
        // last line turns either into 0, so the near edge stays within the area.
        const auto place = [](int position, int size, int start, int end, bool centred) {
            if (centred || position + size > end)
                position = centred ? start + (end - start - size) / 2 : end - size;
            return position < start ? start : position;
        };
        const int x = place(outer.left, width, area.left, area.right, m_CentredX);
        const int y = place(outer.top, height, area.top, area.bottom, m_CentredY);
        NuSetWindowPos(mainWindow, NU_HWND_TOP, x, y, width, height, NU_SWP_NOZORDER);
    } else {
        NuSetWindowPos(mainWindow, NU_HWND_TOP, 0, 0, width, height, NU_SWP_NOMOVE | NU_SWP_NOZORDER);
    }
    if (settings.ChildWindowRendering && renderWindow)
        NuSetWindowPos(renderWindow, NU_HWND_TOP, 0, 0, settings.Width, settings.Height,
                       NU_SWP_NOMOVE | NU_SWP_NOZORDER);
}

bool GamePlayer::ClipCursorToWindow()
{
    // Freeing the cursor is a success too, so false means only that the client area could not be
    // read.
    if (!settings.ClipCursor) {
        NuClipCursor(nullptr);
        return true;
    }
    OXRECT client{};
    if (!mainWindow || !NuGetClientRect(mainWindow, &client)) {
        PlayerLog().Error("Failed to get client rect for cursor clipping");
        return false;
    }
    OXPOINT topLeft{client.left, client.top};
    OXPOINT bottomRight{client.right, client.bottom};
    NuClientToScreen(mainWindow, &topLeft);
    NuClientToScreen(mainWindow, &bottomRight);
    const OXRECT screen{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    NuClipCursor(&screen);
    return true;
}

OXRECT GamePlayer::MonitorRectangle(void* window)
{
    int width = 0;
    int height = 0;
    NuGetScreenSize(&width, &height);
    OXRECT rectangle{0, 0, width, height};
    OXRECT monitor{};
    if (window && NuGetMonitorRect(window, &monitor))
        rectangle = monitor;
    return rectangle;
}
