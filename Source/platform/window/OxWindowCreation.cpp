/*
 * Creates, shows and destroys windows that belong to a registered class. Creation looks up the
 * class, makes the top-level window or region and records it; only then does the procedure accept
 * or refuse it and give its size limits. SendWindowMessage finds the procedure through the record,
 * so the record must exist before the first message. Destruction starts with the record side and
 * ends with DestroyWindow.
 */
#include "OxWindowCreation.h"

#include "OxVideo.h"
#include "OxWindow.h"
#include "OxWindowClasses.h"
#include "OxWindowMessages.h"
#include "OxWindowRecords.h"
#include "OxWindowStyles.h"

#include <SDL.h>

namespace OxPlatform {

namespace {

void* CreateNativePart(const char* utf8Title, uint32_t style, int x, int y, int width, int height, void* parent)
{
    if (style & WindowStyle::Child)
        return parent ? CreateChildWindow(parent, x, y, width, height) : nullptr;
    void* window = CreateTopLevelWindow(utf8Title, x, y, width, height, TopLevelStyleOf(style));
    // The result of SetParent is not used: with an unknown parent the window is kept and has no
    // parent.
    if (window && parent) {
        bool owned = false;
        SetParent(window, parent, owned);
    }
    return window;
}

// The minimum tracking size the procedure asks for becomes the window's
// minimum size; a region has none.
void ApplySizeLimits(void* window, WindowProcedure procedure, uint32_t style)
{
    WindowSizeLimits limits;
    procedure(window, WindowMessageNumber::GetMinMaxInfo, 0, reinterpret_cast<intptr_t>(&limits));
    if (style & WindowStyle::Child)
        return;
    // A limit of 0 or less counts as not asked for. When only one is given the other becomes 1, so
    // 640 by 0 sets 640 by 1.
    if (limits.minimumTrackWidth > 0 || limits.minimumTrackHeight > 0)
        if (SDL_Window* native = static_cast<SDL_Window*>(NativeWindowOf(window)))
            SDL_SetWindowMinimumSize(native, limits.minimumTrackWidth > 0 ? limits.minimumTrackWidth : 1,
                                     limits.minimumTrackHeight > 0 ? limits.minimumTrackHeight : 1);
}

} // namespace

void* CreateWindowOfClass(uint32_t extendedStyle, const char* className, const char* utf8Title, uint32_t style,
                          int x, int y, int width, int height, void* parent, void* createParameter)
{
    WindowClassRecord windowClass;
    if (!FindWindowClass(className, windowClass))
        return nullptr;
    // Closing the last window is the window procedure's matter; only the
    // system's own request to quit is one.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    void* window = CreateNativePart(utf8Title, style, x, y, width, height, parent);
    if (!window)
        return nullptr;

    WindowRecord record;
    record.window = window;
    record.className = windowClass.name;
    record.classStyles = windowClass.styles;
    record.procedure = windowClass.procedure;
    record.style = style;
    record.extendedStyle = extendedStyle;
    AddWindowRecord(record);

    WindowCreation creation;
    creation.createParameter = createParameter;
    creation.parent = parent;
    creation.style = style;
    creation.extendedStyle = extendedStyle;
    creation.x = x;
    creation.y = y;
    creation.width = width;
    creation.height = height;
    const intptr_t creationAddress = reinterpret_cast<intptr_t>(&creation);
    // The two messages refuse differently, NonClientCreate with 0 and Create with -1, so the 0
    // that DefaultWindowProcedure answers to Create accepts. A refused NonClientCreate skips
    // Create. The creation data lives on this stack frame, so a procedure must copy what it wants
    // to keep.
    if (windowClass.procedure(window, WindowMessageNumber::NonClientCreate, 0, creationAddress) == 0 ||
        windowClass.procedure(window, WindowMessageNumber::Create, 0, creationAddress) == -1) {
        DestroyWindowOfClass(window);
        return nullptr;
    }
    ApplySizeLimits(window, windowClass.procedure, style);
    return window;
}

bool DestroyWindowOfClass(void* window)
{
    // When this answers false, the window itself is left alone.
    if (!BeginWindowDestruction(window))
        return false;
    return DestroyWindow(window);
}

bool ShowWindowOfClass(void* window, bool show)
{
    WindowRecord record;
    if (!FindWindowRecord(window, record))
        return false;
    // A region has no SDL window of its own; NativeWindowOf would give its ancestor's, and the
    // whole top-level window would be shown or hidden.
    if (record.style & WindowStyle::Child)
        return true;
    SDL_Window* native = static_cast<SDL_Window*>(NativeWindowOf(window));
    if (!native)
        return false;
    if (show)
        SDL_ShowWindow(native);
    else
        SDL_HideWindow(native);
    return true;
}

bool FocusWindow(void* window)
{
    // For a region this is the top-level window around it, which is then raised.
    SDL_Window* native = static_cast<SDL_Window*>(NativeWindowOf(window));
    if (!native)
        return false;
    SDL_RaiseWindow(native);
    return true;
}

bool PrimaryScreenSize(int& width, int& height)
{
    if (!EnsureVideo())
        return false;
    // Display 0 counts as the primary one; width and height stay unchanged on failure.
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return false;
    width = mode.w;
    height = mode.h;
    return true;
}

} // namespace OxPlatform
