/*
 * Compares SDL's keyboard focus window with the native window behind a handle; while video is down
 * the answer is false.
 */
#include "OxWindowFocus.h"

#include "OxVideo.h"
#include "OxWindow.h"

#include <SDL.h>

namespace OxPlatform {

bool HasKeyboardFocus(void* window)
{
    if (!IsVideoRunning())
        return false;
    void* native = NativeWindowOf(window);
    return native && SDL_GetKeyboardFocus() == static_cast<SDL_Window*>(native);
}

} // namespace OxPlatform
