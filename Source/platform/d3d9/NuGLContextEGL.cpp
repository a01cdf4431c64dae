/*
 * Creates and switches surfaceless OpenGL contexts on one display shared by the process. Create
 * goes from the display to the context and makes it current once as a test, so a returned context
 * has already worked on the calling thread.
 */
#include "NuGLContextEGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <mutex>

namespace {

EGLDisplay OpenSurfacelessDisplay()
{
    // An extension entry point has to be looked up at run time; null means that this EGL lacks it.
    const auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return EGL_NO_DISPLAY;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        return EGL_NO_DISPLAY;
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(display, &major, &minor))
        return EGL_NO_DISPLAY;
    return display;
}

} // namespace

void* NuGLContextEGL::Display()
{
    // Opened once and kept for the process: EGL displays are shared by every
    // context of the thread, and terminating one would end them all.
    static std::once_flag opened;
    static EGLDisplay display = EGL_NO_DISPLAY;
    std::call_once(opened, [] { display = OpenSurfacelessDisplay(); });
    return display;
}

std::unique_ptr<NuGLContextEGL> NuGLContextEGL::Create()
{
    EGLDisplay display = Display();
    // eglCreateContext creates a context for the API bound on this thread, so OpenGL must be bound
    // first.
    if (display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API))
        return nullptr;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 4,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                 EGL_NONE};
    // No config is needed, as the context never gets an EGL surface.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    // Ownership passes to the object here, so a failed MakeCurrent destroys the context on return.
    std::unique_ptr<NuGLContextEGL> created(new NuGLContextEGL(context));
    if (!created->MakeCurrent())
        return nullptr;
    return created;
}

NuGLContextEGL::~NuGLContextEGL()
{
    EGLDisplay display = Display();
    // EGL postpones destroying a context that is still current, so it is released first. The
    // display stays open for the others.
    if (eglGetCurrentContext() == m_Context)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, m_Context);
}

bool NuGLContextEGL::MakeCurrent()
{
    if (eglGetCurrentContext() == m_Context)
        return true;
    ReleaseForeignContext(m_Context);
    return eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context) == EGL_TRUE;
}
