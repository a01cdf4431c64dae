/*
 * Converts a screen rectangle to the window-relative one that SDL confines the mouse to, and back.
 * ClipCursor frees the cursor, looks for a top-level window whose client area holds the rectangle,
 * and records that window's id with the relative rectangle. GetCursorClip adds the window's
 * present client origin to the record, so its answer follows a window that has moved.
 */
#include "OxCursorClip.h"

#include "OxWindowRecords.h"

#include <SDL.h>

#include <mutex>

namespace OxPlatform {

namespace {

std::mutex clipMutex;
Uint32 clippedWindowId = 0; // SDL never gives a window id twice
SDL_Rect clippedInClient{}; // moves with its window, as SDL's does

// The client rectangle is shifted by the screen place of its origin. It may already be written
// when the result is false, so it counts only on true.
bool ClientOnScreen(void* window, WindowRectangle& client)
{
    int left = 0;
    int top = 0;
    if (!GetClientRectangle(window, client) || !ClientToScreen(window, left, top))
        return false;
    client.left += left;
    client.right += left;
    client.top += top;
    client.bottom += top;
    return true;
}

// Shared edges and an empty inner rectangle are accepted; an inverted one, with right less than
// left, is not.
bool Holds(const WindowRectangle& outer, const WindowRectangle& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom && inner.left <= inner.right && inner.top <= inner.bottom;
}

// Expects clipMutex to be held. The window is looked up by id because it may have been destroyed;
// then only the record is cleared.
void ReleaseClippedWindow()
{
    if (SDL_Window* native = clippedWindowId ? SDL_GetWindowFromID(clippedWindowId) : nullptr)
        SDL_SetWindowMouseRect(native, nullptr);
    clippedWindowId = 0;
}

} // namespace

bool ClipCursor(const WindowRectangle* rectangle)
{
    std::lock_guard<std::mutex> lock(clipMutex);
    ReleaseClippedWindow();
    if (!rectangle)
        return true;
    for (void* window : TopLevelRecordedWindows()) {
        WindowRectangle client{};
        SDL_Window* native = static_cast<SDL_Window*>(NativeWindowOf(window));
        if (!native || !ClientOnScreen(window, client) || !Holds(client, *rectangle))
            continue;
        // With the client area at (100, 50), a rectangle from (150, 80) to (350, 180) becomes x
        // 50, y 30, width 200, height 100.
        const SDL_Rect relative{rectangle->left - client.left, rectangle->top - client.top,
                                rectangle->right - rectangle->left, rectangle->bottom - rectangle->top};
        if (SDL_SetWindowMouseRect(native, &relative) != 0)
            return false;
        // Recorded only once SDL has accepted the rectangle, so a refusal reads as a free cursor.
        clippedWindowId = SDL_GetWindowID(native);
        clippedInClient = relative;
        return true;
    }
    return false;
}

bool GetCursorClip(WindowRectangle& rectangle)
{
    std::lock_guard<std::mutex> lock(clipMutex);
    void* window = clippedWindowId ? RecordedWindowOfNative(SDL_GetWindowFromID(clippedWindowId)) : nullptr;
    WindowRectangle client{};
    if (!window || !ClientOnScreen(window, client))
        return false;
    rectangle.left = client.left + clippedInClient.x;
    rectangle.top = client.top + clippedInClient.y;
    rectangle.right = rectangle.left + clippedInClient.w;
    rectangle.bottom = rectangle.top + clippedInClient.h;
    return true;
}

} // namespace OxPlatform
