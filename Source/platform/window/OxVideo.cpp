#include "OxVideo.h"

#include <SDL.h>

#include <cmath>
#include <mutex>

namespace OxPlatform {

namespace {
std::mutex videoMutex;
bool videoStarted = false;
} // namespace

bool EnsureVideo()
{
    std::lock_guard<std::mutex> lock(videoMutex);
    if (!videoStarted)
        videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    return videoStarted;
}

bool IsVideoRunning()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

int ScreenVerticalDpi()
{
    const int unknownDpi = 96;
    float diagonal = 0.0f;
    float horizontal = 0.0f;
    float vertical = 0.0f;
    if (!IsVideoRunning())
        return unknownDpi;
    if (SDL_GetDisplayDPI(0, &diagonal, &horizontal, &vertical) != 0)
        return unknownDpi;
    // Drivers that guess from a monitor's reported millimetres give nonsense
    // for projectors and virtual screens.
    if (!(vertical >= 48.0f && vertical <= 480.0f))
        return unknownDpi;
    return static_cast<int>(std::lround(vertical));
}

} // namespace OxPlatform
