/*
 * Picks the kind of context for a device, falling back from SDL to surfaceless EGL, and clears the
 * way when the two kinds alternate on one thread.
 */
#include "NuGLContext.h"

#include "NuGLContextEGL.h"
#include "NuGLContextSDL.h"

#include <EGL/egl.h>
#include <SDL.h>

std::unique_ptr<NuGLContext> NuGLContext::Create(void* sdlWindow)
{
    if (sdlWindow)
        if (std::unique_ptr<NuGLContextSDL> context = NuGLContextSDL::Create(sdlWindow))
            return context;
    return NuGLContextEGL::Create();
}

// A null own matches no context, so whatever is current gets released.
void NuGLContext::ReleaseForeignContext(const void* own)
{
    const EGLContext egl = eglGetCurrentContext();
    if (egl != EGL_NO_CONTEXT && egl != own)
        eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_GLContext sdl = SDL_GL_GetCurrentContext();
        if (sdl && sdl != own)
            SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
    }
}
