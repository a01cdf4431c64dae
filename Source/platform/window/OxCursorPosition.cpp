/*
 * Reads and moves the pointer in screen coordinates, remembering the last place under a mutex. A
 * read tries the driver's global query, then the window under the pointer, then the remembered
 * place. Both live readings and SetCursorPosition refresh that memory, so a position set without
 * video is still what a read returns.
 */
#include "OxCursorPosition.h"

#include "OxVideo.h"
#include "OxWindow.h"

#include <SDL.h>

#include <cstring>
#include <mutex>

namespace OxPlatform {

namespace {

std::mutex positionMutex;
int knownX = 0;
int knownY = 0;

void Remember(int x, int y)
{
    std::lock_guard<std::mutex> lock(positionMutex);
    knownX = x;
    knownY = y;
}

// Only X11 answers SDL's global query with the pointer's real place; the
// other drivers fall back to the focused window's coordinates.
bool DriverKnowsGlobalPosition()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

} // namespace

bool GetCursorPosition(int& x, int& y)
{
    if (IsVideoRunning()) {
        if (DriverKnowsGlobalPosition()) {
            SDL_GetGlobalMouseState(&x, &y);
            Remember(x, y);
            return true;
        }
        if (SDL_Window* focus = SDL_GetMouseFocus()) {
            int windowX = 0;
            int windowY = 0;
            SDL_GetMouseState(&x, &y);
            SDL_GetWindowPosition(focus, &windowX, &windowY);
            // SDL's position is relative to the window: 20 inside a window at 300 is 320 on the
            // screen.
            x += windowX;
            y += windowY;
            Remember(x, y);
            return true;
        }
    }
    // Locked only here, since Remember takes the same non-recursive mutex in the branches above.
    std::lock_guard<std::mutex> lock(positionMutex);
    x = knownX;
    y = knownY;
    return true;
}

bool SetCursorPosition(int x, int y)
{
    Remember(x, y);
    if (!IsVideoRunning())
        return true;
    if (void* window = WindowFromPoint(x, y)) {
        if (SDL_Window* native = static_cast<SDL_Window*>(NativeWindowOf(window))) {
            int windowX = 0;
            int windowY = 0;
            SDL_GetWindowPosition(native, &windowX, &windowY);
            // The warp wants window coordinates, so the origin is taken off: screen x 320 over a
            // window at 300 warps to 20.
            SDL_WarpMouseInWindow(native, x - windowX, y - windowY);
            return true;
        }
    }
    SDL_WarpMouseGlobal(x, y);
    return true;
}

} // namespace OxPlatform
