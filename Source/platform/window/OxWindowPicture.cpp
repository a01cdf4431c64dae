/*
 * Wraps the caller's pixels in a temporary SDL surface, copies it over a blackened window surface
 * and presents the result.
 */
#include "OxWindowPicture.h"

#include "OxWindow.h"

#include <SDL.h>

#include <cstdint>

namespace OxPlatform {

bool DrawWindowPicture(void* window, int x, int y, const uint8_t* pixels, int width, int height)
{
    SDL_Window* native = static_cast<SDL_Window*>(NativeWindowOf(window));
    // The row pitch below is width * 4 in an int, so a width above 536870911 would overflow it.
    if (!native || !pixels || width <= 0 || height <= 0 || width > INT32_MAX / 4)
        return false;
    SDL_Surface* surface = SDL_GetWindowSurface(native);
    if (!surface)
        return false;
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(pixels), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_XRGB8888);
    if (!picture)
        return false;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_Rect place{x, y, width, height};
    const bool drawn = SDL_BlitSurface(picture, nullptr, surface, &place) == 0 && SDL_UpdateWindowSurface(native) == 0;
    // The surface only borrowed the pixels, which remain the caller's.
    SDL_FreeSurface(picture);
    return drawn;
}

} // namespace OxPlatform
