/*
 * Forwards window, coordinate, message box and cursor calls to the platform layer. On the way in,
 * titles and box texts go from Windows-1252 to UTF-8 and integer flags become bool; on the way
 * out, results return in the engine's own point and rectangle types.
 */
#include "NuWindow.h"

#include "NuCodePage1252.h"
#include "OxCursor.h"
#include "OxMessageBox.h"
#include "OxWindow.h"

void* NuCreateWindow(const char* title, int x, int y, int clientWidth, int clientHeight)
{
    return OxPlatform::CreateTopLevelWindow(NuCodePage1252ToUTF8(title).c_str(), x, y, clientWidth, clientHeight);
}

void* NuCreateChildWindow(void* parent, int x, int y, int width, int height)
{
    return OxPlatform::CreateChildWindow(parent, x, y, width, height);
}

int NuDestroyWindow(void* window) { return OxPlatform::DestroyWindow(window) ? 1 : 0; }

int NuClientToScreen(void* window, OXPOINT* point)
{
    if (!point)
        return 0;
    // The layer works on copies, so the caller's point keeps its old values when the conversion
    // fails.
    int x = point->x;
    int y = point->y;
    if (!OxPlatform::ClientToScreen(window, x, y))
        return 0;
    point->x = x;
    point->y = y;
    return 1;
}

int NuScreenToClient(void* window, OXPOINT* point)
{
    if (!point)
        return 0;
    int x = point->x;
    int y = point->y;
    if (!OxPlatform::ScreenToClient(window, x, y))
        return 0;
    point->x = x;
    point->y = y;
    return 1;
}

namespace {
// Fills rect only when the layer found the window, so a failed query leaves the caller's rectangle
// as it was. The callers have already ruled out a null rect.
int CopyRectangle(bool found, const OxPlatform::WindowRectangle& rectangle, OXRECT* rect)
{
    if (!found)
        return 0;
    rect->left = rectangle.left;
    rect->top = rectangle.top;
    rect->right = rectangle.right;
    rect->bottom = rectangle.bottom;
    return 1;
}
} // namespace

int NuGetClientRect(void* window, OXRECT* rect)
{
    if (!rect)
        return 0;
    OxPlatform::WindowRectangle rectangle{};
    // The query runs as an argument, and rectangle is passed by reference, so CopyRectangle reads
    // the values the query has just written.
    return CopyRectangle(OxPlatform::GetClientRectangle(window, rectangle), rectangle, rect);
}

int NuGetWindowRect(void* window, OXRECT* rect)
{
    if (!rect)
        return 0;
    OxPlatform::WindowRectangle rectangle{};
    return CopyRectangle(OxPlatform::GetWindowRectangle(window, rectangle), rectangle, rect);
}

int NuMoveWindow(void* window, int x, int y, int width, int height, int repaint)
{
    return OxPlatform::MoveWindow(window, x, y, width, height, repaint != 0) ? 1 : 0;
}

void* NuGetParent(void* window) { return OxPlatform::GetParent(window); }

void* NuSetParent(void* child, void* newParent)
{
    bool succeeded = false;
    return OxPlatform::SetParent(child, newParent, succeeded);
}

void* NuWindowFromPoint(OXPOINT point) { return OxPlatform::WindowFromPoint(point.x, point.y); }

int NuMessageBox(void* window, const char* text, const char* caption, unsigned type)
{
    // The converted strings are temporaries that live until the call returns, so their pointers
    // hold for as long as the box needs them. A null caption is passed on as null, not converted.
    return OxPlatform::ShowMessageBox(window, NuCodePage1252ToUTF8(text).c_str(),
                                      caption ? NuCodePage1252ToUTF8(caption).c_str() : nullptr, type);
}

int NuShowCursor(int show) { return OxPlatform::ChangeCursorCounter(show != 0); }
