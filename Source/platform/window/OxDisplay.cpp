/*
 * Answers questions about displays from SDL, with fixed headless values when video cannot be used
 * or a query fails. The functions that take a display number check it against DisplayCount first,
 * and answer false or empty for a bad one. GetDisplayBounds also consults the mode requested
 * through OxDisplaySettings, so its size can differ from SDL's.
 */
#include "OxDisplay.h"

#include "OxDisplaySettings.h"
#include "OxVideo.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace OxPlatform {

namespace {

const int unknownRefreshRate = 60;
// The size also appears in HeadlessModes, so a headless desktop's own mode is among those offered.
const DisplayMode headlessDesktop{1024, 768, 32, unknownRefreshRate};

// Video can start and still have no display; a negative count, SDL's error answer, fails here too.
bool VideoUsable()
{
    return EnsureVideo() && SDL_GetNumVideoDisplays() > 0;
}

// DisplayCount is at least 1, so display 0 passes even without video. That is why callers still
// have to test VideoUsable before they ask SDL.
bool ValidDisplay(int display)
{
    return display >= 0 && display < DisplayCount();
}

DisplayMode FromSDL(const SDL_DisplayMode& native)
{
    DisplayMode mode;
    mode.width = native.w;
    mode.height = native.h;
    // SDL reports 24 for the 32-bit desktop formats that carry no alpha.
    const int bits = static_cast<int>(SDL_BITSPERPIXEL(native.format));
    mode.bitsPerPixel = bits == 24 ? 32 : bits;
    mode.refreshRate = native.refresh_rate > 0 ? native.refresh_rate : unknownRefreshRate;
    return mode;
}

// Written by falling width, then falling height, because ListDisplayModes returns the list without
// sorting it.
std::vector<DisplayMode> HeadlessModes()
{
    static const int sizes[][2] = {{1920, 1080}, {1680, 1050}, {1600, 1200}, {1600, 900}, {1440, 900},
                                   {1280, 1024}, {1280, 960},  {1280, 800},  {1280, 720}, {1024, 768},
                                   {800, 600},   {640, 480}};
    std::vector<DisplayMode> modes;
    for (const auto& size : sizes)
        modes.push_back(DisplayMode{size[0], size[1], 32, unknownRefreshRate});
    return modes;
}

} // namespace

int DisplayCount()
{
    if (!VideoUsable())
        return 1;
    return SDL_GetNumVideoDisplays();
}

bool IsHeadlessVideo()
{
    if (!EnsureVideo())
        return true;
    const char* driver = SDL_GetCurrentVideoDriver();
    return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

bool GetDesktopDisplayMode(int display, DisplayMode& mode)
{
    if (!ValidDisplay(display))
        return false;
    SDL_DisplayMode native{};
    // A valid display always gets a mode: if SDL cannot answer, the headless desktop is given and
    // the call still succeeds.
    if (!VideoUsable() || SDL_GetDesktopDisplayMode(display, &native) != 0) {
        mode = headlessDesktop;
        return true;
    }
    mode = FromSDL(native);
    return true;
}

std::vector<DisplayMode> ListDisplayModes(int display)
{
    std::vector<DisplayMode> modes;
    if (!ValidDisplay(display))
        return modes;
    if (IsHeadlessVideo())
        return HeadlessModes();
    // An error gives a negative count, which skips the loop and leaves the list to the desktop
    // fallback below.
    const int count = SDL_GetNumDisplayModes(display);
    for (int index = 0; index < count; ++index) {
        SDL_DisplayMode native{};
        if (SDL_GetDisplayMode(display, index, &native) != 0)
            continue;
        const DisplayMode mode = FromSDL(native);
        // FromSDL drops the pixel format and turns 24 bits into 32, so SDL modes that differ only
        // there become equal and would be listed twice.
        const bool listed = std::any_of(modes.begin(), modes.end(), [&mode](const DisplayMode& other) {
            return other.width == mode.width && other.height == mode.height &&
                   other.bitsPerPixel == mode.bitsPerPixel && other.refreshRate == mode.refreshRate;
        });
        if (!listed)
            modes.push_back(mode);
    }
    if (modes.empty()) {
        DisplayMode desktop;
        if (GetDesktopDisplayMode(display, desktop))
            modes.push_back(desktop);
    }
    return modes;
}

bool GetDisplayBounds(int display, WindowRectangle& bounds)
{
    if (!ValidDisplay(display))
        return false;
    SDL_Rect native{};
    if (!VideoUsable() || SDL_GetDisplayBounds(display, &native) != 0) {
        bounds = WindowRectangle{0, 0, headlessDesktop.width, headlessDesktop.height};
        return true;
    }
    // SDL gives a size, WindowRectangle holds edges: x 1920 with width 1280 gives a right edge of
    // 3200.
    bounds = WindowRectangle{native.x, native.y, native.x + native.w, native.y + native.h};
    // The display shows a mode asked for once a window is full screen on it.
    DisplayMode requested;
    // Only the extent changes, the top left corner stays. Full-screen windows are sized from this
    // result, so the requested mode has to show here before they are placed.
    if (GetRequestedDisplayMode(display, requested)) {
        bounds.right = bounds.left + requested.width;
        bounds.bottom = bounds.top + requested.height;
    }
    return true;
}

bool GetDisplayWorkArea(int display, WindowRectangle& workArea)
{
    if (!ValidDisplay(display))
        return false;
    SDL_Rect native{};
    // Without usable bounds the whole display counts as work area, including any requested mode.
    if (!VideoUsable() || SDL_GetDisplayUsableBounds(display, &native) != 0)
        return GetDisplayBounds(display, workArea);
    workArea = WindowRectangle{native.x, native.y, native.x + native.w, native.y + native.h};
    return true;
}

std::string DisplayDeviceName(int display)
{
    if (!ValidDisplay(display))
        return std::string();
    return "\\\\.\\DISPLAY" + std::to_string(display + 1);
}

int DisplayOfWindow(void* window)
{
    SDL_Window* native = static_cast<SDL_Window*>(NativeWindowOf(window));
    if (!native)
        return 0;
    const int display = SDL_GetWindowDisplayIndex(native);
    // SDL answers a negative number on failure; 0 keeps the result usable as a display number.
    return display >= 0 ? display : 0;
}

} // namespace OxPlatform
