#pragma once
// An OpenGL 4.5 compatibility context of one device: on an OpenGL-capable
// SDL window, or surfaceless through EGL when the device has no window to
// show. Every device call makes its context current first; the check is
// cheap when it already is.
#include <memory>

class NuGLContext
{
public:
    // On the SDL window when it is given and can carry a context, else surfaceless.
    static std::unique_ptr<NuGLContext> Create(void* sdlWindow);
    virtual ~NuGLContext() = default;

    virtual bool MakeCurrent() = 0;
    // Shows the window's back buffer; nothing without a window.
    virtual void Swap() = 0;
    virtual void* Window() const = 0;
    // Pixels of the window's drawable; 0 by 0 without a window.
    virtual void DrawableSize(int& width, int& height) const = 0;

protected:
    // Lets go of a context of the other kind current on this thread, which
    // the GL dispatch would otherwise refuse to replace.
    static void ReleaseForeignContext(const void* own);
};
