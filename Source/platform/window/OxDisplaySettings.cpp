/*
 * Keeps one requested mode for the primary display and a list of the windows that are full screen,
 * each with the rectangle to return to. SetWindowFullscreen finds the top-level window and calls
 * Enter, which shows and records it, or Leave, which drops the record and moves it back.
 * ChangeDisplayMode stores a mode and shows the recorded windows on that display again; with none
 * there, the mode is only remembered until a window enters. The public functions take the settings
 * mutex, and the helpers rely on it being held.
 */
#include "OxDisplaySettings.h"

#include "OxWindow.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

namespace OxPlatform {

namespace {

// A request without a display names the primary one, as on Windows.
constexpr int PrimaryDisplay = 0;

struct FullscreenWindow {
    Uint32 nativeId = 0; // SDL never gives a window id twice
    void* window = nullptr;
    // The rectangle that Leave restores; KeepRectangleWhileFullscreen can replace it in the
    // meantime.
    WindowRectangle windowed{};
};

// Recursive: leaving full screen moves the window, and the move asks here.
// Taken before the window table's lock, never after it.
std::recursive_mutex settingsMutex;
// Empty means that the desktop's own mode is used.
std::optional<DisplayMode> requestedMode;
std::vector<FullscreenWindow> fullscreenWindows;

SDL_Window* NativeOf(void* window)
{
    return static_cast<SDL_Window*>(NativeWindowOf(window));
}

// The window that owns the SDL window a region of ours shows in.
void* TopLevelOf(void* window)
{
    // Climbs only while the parent shares the same SDL window, so an owner with an SDL window of
    // its own is not reached.
    void* topLevel = window;
    for (void* parent = GetParent(topLevel); parent && NativeWindowOf(parent) == NativeWindowOf(topLevel);
         parent = GetParent(topLevel))
        topLevel = parent;
    return topLevel;
}

// Each lookup first drops the entries whose SDL window is gone; a null argument does only that.
// The pointer returned leads into the vector and is good only until the list next changes.
FullscreenWindow* FindEntry(SDL_Window* native)
{
    fullscreenWindows.erase(std::remove_if(fullscreenWindows.begin(), fullscreenWindows.end(),
                                           [](const FullscreenWindow& entry) {
                                               return SDL_GetWindowFromID(entry.nativeId) == nullptr;
                                           }),
                            fullscreenWindows.end());
    if (!native)
        return nullptr;
    const Uint32 id = SDL_GetWindowID(native);
    for (FullscreenWindow& entry : fullscreenWindows)
        if (entry.nativeId == id)
            return &entry;
    return nullptr;
}

// Makes the window show its display in the mode the display shows now. It
// is placed over the display's bounds first: without a window manager the
// full-screen state asks nobody, and the placement is what covers it.
bool Show(const FullscreenWindow& entry)
{
    SDL_Window* native = SDL_GetWindowFromID(entry.nativeId);
    if (!native)
        return false;
    const int display = DisplayOfWindow(entry.window);
    WindowRectangle bounds{};
    if (!GetDisplayBounds(display, bounds))
        return false;
    SDL_SetWindowPosition(native, bounds.left, bounds.top);
    SDL_SetWindowSize(native, bounds.right - bounds.left, bounds.bottom - bounds.top);
    // Headless drivers have no mode to switch, so place and size are the whole change.
    if (IsHeadlessVideo())
        return true;
    // The owner of a full-screen window leaves full screen itself when the
    // process loses the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The wanted mode starts as the desktop's, which keeps its pixel format, and takes only size
    // and rate from the request. If a step fails, control falls through to the desktop-sized full
    // screen below.
    if (requestedMode && display == PrimaryDisplay) {
        SDL_DisplayMode wanted{};
        SDL_DisplayMode closest{};
        if (SDL_GetDesktopDisplayMode(display, &wanted) == 0) {
            wanted.w = requestedMode->width;
            wanted.h = requestedMode->height;
            wanted.refresh_rate = requestedMode->refreshRate;
            if (SDL_GetClosestDisplayMode(display, &wanted, &closest) && SDL_SetWindowDisplayMode(native, &closest) == 0 &&
                SDL_SetWindowFullscreen(native, SDL_WINDOW_FULLSCREEN) == 0)
                return true;
        }
    }
    return SDL_SetWindowFullscreen(native, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

void ShowAgainOnPrimaryDisplay()
{
    // Prunes closed windows, so the loop meets only live ones.
    FindEntry(nullptr);
    for (const FullscreenWindow& entry : fullscreenWindows)
        if (DisplayOfWindow(entry.window) == PrimaryDisplay)
            Show(entry);
}

bool Enter(void* window)
{
    SDL_Window* native = NativeOf(window);
    if (!native)
        return false;
    // Already full screen, so it is only shown again. Reading the rectangle anew would save the
    // full-screen bounds as the place to return to.
    if (FullscreenWindow* entry = FindEntry(native))
        return Show(*entry);
    FullscreenWindow entry;
    entry.nativeId = SDL_GetWindowID(native);
    entry.window = window;
    // Has to come before Show, which moves and resizes the window.
    if (!GetWindowRectangle(window, entry.windowed))
        return false;
    if (!Show(entry))
        return false;
    fullscreenWindows.push_back(entry);
    return true;
}

bool Leave(void* window)
{
    SDL_Window* native = NativeOf(window);
    FullscreenWindow* entry = FindEntry(native);
    // A window that is not full screen has nothing to undo: that is success if it has an SDL
    // window and failure otherwise.
    if (!entry)
        return native != nullptr;
    // Copied because the erase ends the entry. The entry must be gone before MoveWindow, whose
    // call back into this code would otherwise find the window still full screen.
    const WindowRectangle windowed = entry->windowed;
    fullscreenWindows.erase(fullscreenWindows.begin() + (entry - fullscreenWindows.data()));
    if (!IsHeadlessVideo() && SDL_SetWindowFullscreen(native, 0) != 0)
        return false;
    return MoveWindow(window, windowed.left, windowed.top, windowed.right - windowed.left,
                      windowed.bottom - windowed.top, true);
}

} // namespace

int ChangeDisplayMode(const DisplayMode* mode)
{
    std::lock_guard<std::recursive_mutex> lock(settingsMutex);
    if (!mode) {
        requestedMode.reset();
        ShowAgainOnPrimaryDisplay();
        return DisplayChangeSuccessful;
    }
    // Only the size has to match; the caller's refresh rate is not consulted and the highest
    // offered one wins. If 1280x720 is offered at 60 and 144 Hz, 144 is taken.
    std::optional<DisplayMode> offered;
    for (const DisplayMode& candidate : ListDisplayModes(PrimaryDisplay))
        if (candidate.width == mode->width && candidate.height == mode->height &&
            (!offered || candidate.refreshRate > offered->refreshRate))
            offered = candidate;
    DisplayMode desktop;
    if (!offered || !GetDesktopDisplayMode(PrimaryDisplay, desktop))
        return DisplayChangeBadMode;
    // Show keeps the desktop's pixel format, so the stored mode carries the desktop's depth.
    offered->bitsPerPixel = desktop.bitsPerPixel;
    requestedMode = offered;
    // The mode is stored first because Show reads it, both directly and through GetDisplayBounds.
    ShowAgainOnPrimaryDisplay();
    return DisplayChangeSuccessful;
}

bool GetRequestedDisplayMode(int display, DisplayMode& mode)
{
    std::lock_guard<std::recursive_mutex> lock(settingsMutex);
    if (display != PrimaryDisplay || !requestedMode)
        return false;
    mode = *requestedMode;
    return true;
}

bool SetWindowFullscreen(void* window, bool fullscreen)
{
    std::lock_guard<std::recursive_mutex> lock(settingsMutex);
    void* topLevel = TopLevelOf(window);
    return fullscreen ? Enter(topLevel) : Leave(topLevel);
}

bool IsWindowFullscreen(void* window)
{
    std::lock_guard<std::recursive_mutex> lock(settingsMutex);
    SDL_Window* native = NativeOf(window);
    return native && FindEntry(native) != nullptr;
}

// True tells the caller that the window is full screen and the rectangle has been put aside for
// Leave; false means nothing was stored.
bool KeepRectangleWhileFullscreen(void* window, const WindowRectangle& outer)
{
    std::lock_guard<std::recursive_mutex> lock(settingsMutex);
    FullscreenWindow* entry = FindEntry(NativeOf(window));
    if (!entry)
        return false;
    entry->windowed = outer;
    return true;
}

} // namespace OxPlatform
