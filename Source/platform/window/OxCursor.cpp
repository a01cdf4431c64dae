/*
 * Holds the cursor's display counter and a cache of system cursors under one mutex, and touches
 * SDL only while video is running.
 */
#include "OxCursor.h"

#include "OxVideo.h"

#include <SDL.h>

#include <mutex>

namespace OxPlatform {

namespace {
std::mutex cursorMutex;
int displayCounter = 0;
// System cursors are shared and live as long as the process, as on Windows.
SDL_Cursor* systemCursors[3] = {};
} // namespace

int ChangeCursorCounter(bool show)
{
    std::lock_guard<std::mutex> lock(cursorMutex);
    displayCounter += show ? 1 : -1;
    // The counter moves even without video. From 0, a hide gives -1 and the cursor disappears; the
    // next show gives 0 and it returns.
    if (IsVideoRunning())
        SDL_ShowCursor(displayCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return displayCounter;
}

bool SetSystemCursor(SystemCursor cursor)
{
    // Must keep the order of SystemCursor, whose value indexes both this array and the cache.
    static const SDL_SystemCursor systemIds[3] = {SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_WAIT,
                                                  SDL_SYSTEM_CURSOR_SIZEALL};
    const int index = static_cast<int>(cursor);
    std::lock_guard<std::mutex> lock(cursorMutex);
    if (!IsVideoRunning())
        return false;
    // A failed creation leaves the slot null, so the next call tries again.
    if (!systemCursors[index])
        systemCursors[index] = SDL_CreateSystemCursor(systemIds[index]);
    if (!systemCursors[index])
        return false;
    if (SDL_GetCursor() != systemCursors[index])
        SDL_SetCursor(systemCursors[index]);
    return true;
}

} // namespace OxPlatform
