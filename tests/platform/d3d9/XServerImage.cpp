/*
 * Captures a window's pixels from the X server once, at construction, and keeps them for lookups
 * by position. Each request first turns the layer's window into SDL's X11 handles; without them no
 * image is taken. Call WaitUntilShown before constructing, then check Valid before At, which reads
 * the image without a null check.
 */
#include "XServerImage.h"

#include "OxWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace {

bool X11Info(void* window, SDL_SysWMinfo& info)
{
    SDL_Window* native = static_cast<SDL_Window*>(OxPlatform::NativeWindowOf(window));
    // SDL reads the version from the structure to know its layout, so it must be set before the
    // query.
    SDL_VERSION(&info.version);
    return native && SDL_GetWindowWMInfo(native, &info) && info.subsystem == SDL_SYSWM_X11;
}

} // namespace

XServerImage::XServerImage(void* window)
{
    SDL_SysWMinfo info;
    if (!X11Info(window, info))
        return;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(OxPlatform::NativeWindowOf(window)), &width, &height);
    XSync(info.info.x11.display, False);
    m_Image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, static_cast<unsigned>(width),
                        static_cast<unsigned>(height), AllPlanes, ZPixmap);
}

XServerImage::~XServerImage()
{
    if (m_Image)
        XDestroyImage(static_cast<XImage*>(m_Image));
}

uint32_t XServerImage::At(int x, int y) const
{
    return static_cast<uint32_t>(XGetPixel(static_cast<XImage*>(m_Image), x, y)) & 0xFFFFFFu;
}

void XServerImage::WaitUntilShown(void* window)
{
    SDL_SysWMinfo info;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        SDL_PumpEvents();
        XWindowAttributes attributes{};
        if (X11Info(window, info) && XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) &&
            attributes.map_state == IsViewable)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Handles events that arrived after the loop's last pump.
    SDL_PumpEvents();
}
