/*
 * Keeps the tree of live windows and answers questions about their place, parentage and lifetime.
 * A handle is the address of a Window owned by the LiveWindows table; a call given a handle
 * resolves it with Find under windowsMutex and works on the node. Geometry comes from SDL for a
 * node with a native window and from stored fields for a region. Destruction goes through
 * DestroyTree, which tells the observer, empties the subtree and drops the table entry.
 */
#include "OxWindow.h"

#include "OxDisplaySettings.h"
#include "OxVideo.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace OxPlatform {

namespace {

// One node of the window tree. LiveWindows owns the nodes, so parent and children are plain
// pointers that must be changed together.
struct Window {
    SDL_Window* native = nullptr; // null for a child region
    Window* parent = nullptr;
    std::vector<Window*> children; // the last one is on top
    // A child's outer rectangle in its parent's client coordinates (or in
    // screen coordinates while it has no parent).
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Must stay recursive: DestroyTree runs the observer with the lock held, and an observer that
// calls back into these functions locks again on the same thread.
std::recursive_mutex windowsMutex;
void (*destroyObserver)(void* window) = nullptr;
std::vector<std::unique_ptr<Window>>& LiveWindows()
{
    static std::vector<std::unique_ptr<Window>> windows; // in creation order
    return windows;
}

// Compares addresses only, so a pointer that names no live window gives null instead of being
// read. The caller must hold windowsMutex for as long as it uses the result.
Window* Find(void* handle)
{
    if (!handle)
        return nullptr;
    for (const std::unique_ptr<Window>& window : LiveWindows())
        if (window.get() == handle)
            return window.get();
    return nullptr;
}

struct Borders {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

// Needs a native window. When SDL cannot report the borders they count as zero, and the outer and
// client rectangles are then equal.
Borders BordersOf(const Window& window)
{
    Borders borders;
    if (SDL_GetWindowBordersSize(window.native, &borders.top, &borders.left, &borders.bottom, &borders.right) != 0)
        return Borders();
    return borders;
}

// Adds up positions until it meets an ancestor with a native window, whose SDL position is already
// its client origin. A region at (10, 20) inside a region at (5, 5) of a window at (100, 200)
// gives (115, 225). Without a parent the sum starts from (0, 0).
void ClientOriginOnScreen(const Window& window, int& x, int& y)
{
    if (window.native) {
        SDL_GetWindowPosition(window.native, &x, &y);
        return;
    }
    int parentX = 0;
    int parentY = 0;
    if (window.parent)
        ClientOriginOnScreen(*window.parent, parentX, parentY);
    x = parentX + window.x;
    y = parentY + window.y;
}

void ClientSize(const Window& window, int& width, int& height)
{
    if (window.native) {
        SDL_GetWindowSize(window.native, &width, &height);
        return;
    }
    width = window.width;
    height = window.height;
}

WindowRectangle ScreenRectangle(const Window& window)
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    ClientOriginOnScreen(window, x, y);
    ClientSize(window, width, height);
    WindowRectangle rectangle{x, y, x + width, y + height};
    if (window.native) {
        // A client area at (108, 80) of 400 by 300, with borders of 30 on top and 8 on the other
        // sides, gives a rectangle from (100, 50) to (516, 388).
        const Borders borders = BordersOf(window);
        rectangle.left -= borders.left;
        rectangle.top -= borders.top;
        rectangle.right += borders.right;
        rectangle.bottom += borders.bottom;
    }
    return rectangle;
}

// Right and bottom edges lie outside, so adjoining rectangles share no point and an empty one
// contains none.
bool Contains(const WindowRectangle& rectangle, int x, int y)
{
    return x >= rectangle.left && x < rectangle.right && y >= rectangle.top && y < rectangle.bottom;
}

bool IsShown(const Window& window)
{
    return !window.native || (SDL_GetWindowFlags(window.native) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

void Unlink(Window& window)
{
    if (!window.parent)
        return;
    std::vector<Window*>& siblings = window.parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &window), siblings.end());
    window.parent = nullptr;
}

// The observer runs first, while the window is still linked and its handle still resolves. The
// recursive call unlinks the child, which shortens the list and ends the loop. Erasing the table
// entry frees the node, so it must come last and the pointer is dead afterwards.
void DestroyTree(Window* window)
{
    if (destroyObserver)
        destroyObserver(window);
    while (!window->children.empty())
        DestroyTree(window->children.back());
    Unlink(*window);
    if (window->native)
        SDL_DestroyWindow(window->native);
    std::vector<std::unique_ptr<Window>>& windows = LiveWindows();
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [window](const std::unique_ptr<Window>& live) { return live.get() == window; }),
                  windows.end());
}

// Children are tried from the top down and the first hit is final. A child is reached only through
// a parent that contains the point, so parts of it outside the parent are not hit.
Window* DeepestAt(Window* window, int x, int y)
{
    for (auto child = window->children.rbegin(); child != window->children.rend(); ++child) {
        // Owned top-level windows are found on their own, not through their owner.
        if ((*child)->native || !Contains(ScreenRectangle(**child), x, y))
            continue;
        return DeepestAt(*child, x, y);
    }
    return window;
}

// The lock ends with the call, so the answer can be outdated at once; MoveWindow therefore looks
// the handle up again.
bool HasNativeWindow(void* handle)
{
    std::lock_guard<std::recursive_mutex> lock(windowsMutex);
    const Window* window = Find(handle);
    return window && window->native;
}

// Adds the client origin on screen to (x, y), or takes it away.
bool MoveByClientOrigin(void* handle, int& x, int& y, bool toScreen)
{
    std::lock_guard<std::recursive_mutex> lock(windowsMutex);
    const Window* window = Find(handle);
    if (!window)
        return false;
    int originX = 0;
    int originY = 0;
    ClientOriginOnScreen(*window, originX, originY);
    if (toScreen) {
        x += originX;
        y += originY;
    } else {
        x -= originX;
        y -= originY;
    }
    return true;
}

} // namespace

void* CreateTopLevelWindow(const char* utf8Title, int x, int y, int clientWidth, int clientHeight)
{
    return CreateTopLevelWindow(utf8Title, x, y, clientWidth, clientHeight, TopLevelStyle());
}

void* CreateTopLevelWindow(const char* utf8Title, int x, int y, int clientWidth, int clientHeight,
                           const TopLevelStyle& style)
{
    if (!EnsureVideo())
        return nullptr;
    Uint32 flags = 0;
    if (!style.visible)
        flags |= SDL_WINDOW_HIDDEN;
    if (!style.framed)
        flags |= SDL_WINDOW_BORDERLESS;
    if (style.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    // OpenGL-capable where the driver can give it, so that a device can draw
    // into it. The OpenGL library is loaded once and kept: SDL would load and
    // unload the driver with every window.
    static const bool openGLLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)openGLLoaded;
    SDL_Window* native = nullptr;
    // The second pass, without the OpenGL flag, creates a window only when the first gave none.
    for (const Uint32 extra : {static_cast<Uint32>(SDL_WINDOW_OPENGL), Uint32{0}})
        if (!native)
            native = SDL_CreateWindow(utf8Title ? utf8Title : "", x, y, std::max(1, clientWidth),
                                      std::max(1, clientHeight), flags | extra);
    if (!native)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(windowsMutex);
    auto window = std::make_unique<Window>();
    window->native = native;
    LiveWindows().push_back(std::move(window));
    return LiveWindows().back().get();
}

void* CreateChildWindow(void* parent, int x, int y, int width, int height)
{
    std::lock_guard<std::recursive_mutex> lock(windowsMutex);
    Window* parentWindow = Find(parent);
    if (!parentWindow)
        return nullptr;
    auto window = std::make_unique<Window>();
    window->parent = parentWindow;
    window->x = x;
    window->y = y;
    window->width = std::max(0, width);
    window->height = std::max(0, height);
    parentWindow->children.push_back(window.get());
    LiveWindows().push_back(std::move(window));
    return LiveWindows().back().get();
}

bool DestroyWindow(void* handle)
{
    std::lock_guard<std::recursive_mutex> lock(windowsMutex);
    Window* window = Find(handle);
    if (!window)
        return false;
    DestroyTree(window);
    return true;
}

void SetWindowDestroyObserver(void (*observer)(void* window))
{
    std::lock_guard<std::recursive_mutex> lock(windowsMutex);
    destroyObserver = observer;
}

bool IsWindow(void* handle)
{
    std::lock_guard<std::recursive_mutex> lock(windowsMutex);
    return Find(handle) != nullptr;
}

bool GetClientRectangle(void* handle, WindowRectangle& rectangle)
{
    std::lock_guard<std::recursive_mutex> lock(windowsMutex);
    const Window* window = Find(handle);
    if (!window)
        return false;
    int width = 0;
    int height = 0;
    ClientSize(*window, width, height);
    rectangle = WindowRectangle{0, 0, width, height};
    return true;
}

bool GetWindowRectangle(void* handle, WindowRectangle& rectangle)
{
    std::lock_guard<std::recursive_mutex> lock(windowsMutex);
    const Window* window = Find(handle);
    if (!window)
        return false;
    rectangle = ScreenRectangle(*window);
    return true;
}

bool ClientToScreen(void* handle, int& x, int& y)
{
    return MoveByClientOrigin(handle, x, y, true);
}

bool ScreenToClient(void* handle, int& x, int& y)
{
    return MoveByClientOrigin(handle, x, y, false);
}

bool MoveWindow(void* handle, int x, int y, int width, int height, bool repaint)
{
    (void)repaint; // SDL repaints on its own; regions are drawn by their owner.
    // Asked outside the table's lock: the display settings lock first.
    if (HasNativeWindow(handle) &&
        KeepRectangleWhileFullscreen(handle, WindowRectangle{x, y, x + std::max(0, width), y + std::max(0, height)}))
        return true;
    std::lock_guard<std::recursive_mutex> lock(windowsMutex);
    Window* window = Find(handle);
    if (!window)
        return false;
    width = std::max(0, width);
    height = std::max(0, height);
    // Children of a region need no update, as their positions are relative to it.
    if (!window->native) {
        window->x = x;
        window->y = y;
        window->width = width;
        window->height = height;
        return true;
    }
    // SDL places and sizes the client area, so the borders come off the outer rectangle: with
    // borders of 30 on top and 8 elsewhere, (100, 50) with 416 by 338 becomes (108, 80) with 400
    // by 300.
    const Borders borders = BordersOf(*window);
    SDL_SetWindowPosition(window->native, x + borders.left, y + borders.top);
    SDL_SetWindowSize(window->native, std::max(1, width - borders.left - borders.right),
                      std::max(1, height - borders.top - borders.bottom));
    return true;
}

void* GetParent(void* handle)
{
    std::lock_guard<std::recursive_mutex> lock(windowsMutex);
    const Window* window = Find(handle);
    return window ? window->parent : nullptr;
}

// Returns the previous parent, which can be null on success too; succeeded tells the cases apart.
// A region keeps its x and y, so they now count from the new parent, or from the screen when there
// is none.
void* SetParent(void* child, void* newParent, bool& succeeded)
{
    succeeded = false;
    std::lock_guard<std::recursive_mutex> lock(windowsMutex);
    Window* window = Find(child);
    if (!window)
        return nullptr;
    Window* parentWindow = nullptr;
    if (newParent) {
        parentWindow = Find(newParent);
        if (!parentWindow)
            return nullptr;
        // Starts at the new parent itself, so it catches the window as well as its descendants. A
        // loop in the tree would leave upward walks such as ClientOriginOnScreen without an end.
        for (const Window* ancestor = parentWindow; ancestor; ancestor = ancestor->parent)
            if (ancestor == window)
                return nullptr;
    }
    // Must be read before Unlink, which clears it. Giving the same parent again moves the window
    // to the top of its siblings.
    Window* previous = window->parent;
    Unlink(*window);
    window->parent = parentWindow;
    if (parentWindow)
        parentWindow->children.push_back(window);
    succeeded = true;
    return previous;
}

void* WindowFromPoint(int x, int y)
{
    std::lock_guard<std::recursive_mutex> lock(windowsMutex);
    const std::vector<std::unique_ptr<Window>>& windows = LiveWindows();
    // SDL tells no stacking order: the window with the keyboard focus counts
    // as the top one, then the most recently created.
    SDL_Window* focused = SDL_GetKeyboardFocus();
    std::vector<Window*> candidates;
    for (auto window = windows.rbegin(); window != windows.rend(); ++window)
        if ((*window)->native && IsShown(**window))
            candidates.push_back(window->get());
    // The focused window moves to the front and the others stay newest first: for A, B, C in
    // creation order with A focused, the result is A, C, B. Without a focus nothing moves, as a
    // candidate's native window is not null.
    std::stable_partition(candidates.begin(), candidates.end(),
                          [focused](const Window* window) { return window->native == focused; });
    for (Window* window : candidates)
        if (Contains(ScreenRectangle(*window), x, y))
            return DeepestAt(window, x, y);
    return nullptr;
}

// Climbs from a region to the nearest ancestor with an SDL window; null when the chain ends
// without one, as for a region with no parent.
void* NativeWindowOf(void* handle)
{
    std::lock_guard<std::recursive_mutex> lock(windowsMutex);
    const Window* window = Find(handle);
    while (window && !window->native)
        window = window->parent;
    return window ? window->native : nullptr;
}

} // namespace OxPlatform
