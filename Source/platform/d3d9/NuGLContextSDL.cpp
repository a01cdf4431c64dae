/*
 * Creates an OpenGL context on an existing SDL window and presents through it. Each switch
 * consults both SDL and EGL, because a surfaceless context can become current without SDL
 * noticing. The window is borrowed: the destructor deletes the context and leaves the window
 * alone.
 */
#include "NuGLContextSDL.h"

#include <EGL/egl.h>
#include <SDL.h>

std::unique_ptr<NuGLContextSDL> NuGLContextSDL::Create(void* sdlWindow)
{
    SDL_Window* window = static_cast<SDL_Window*>(sdlWindow);
    // SDL can only create a context on a window made with the OpenGL flag; otherwise null lets the
    // caller fall back.
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL))
        return nullptr;
    ReleaseForeignContext(nullptr);
    // SDL reads these attributes when it creates the context, so they must be set before that
    // call.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The device draws into framebuffer objects of its own; the window's
    // buffer only receives the presented image.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context)
        return nullptr;
    std::unique_ptr<NuGLContextSDL> created(new NuGLContextSDL(window, context));
    // The swap interval below applies to the current context, so this has to succeed first.
    if (!created->MakeCurrent())
        return nullptr;
    // Presentation never waits for the vertical blank.
    SDL_GL_SetSwapInterval(0);
    return created;
}

NuGLContextSDL::~NuGLContextSDL()
{
    if (SDL_GL_GetCurrentContext() == m_Context)
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_Window), nullptr);
    SDL_GL_DeleteContext(m_Context);
}

bool NuGLContextSDL::MakeCurrent()
{
    const EGLContext egl = eglGetCurrentContext();
    const bool eglAgrees = egl == EGL_NO_CONTEXT || egl == m_Context;
    // The window is compared too, since a context can be current on a different window.
    if (eglAgrees && SDL_GL_GetCurrentContext() == m_Context && SDL_GL_GetCurrentWindow() == m_Window)
        return true;
    ReleaseForeignContext(m_Context);
    return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_Window), m_Context) == 0;
}

// Does not make the context current; the caller does that beforehand.
void NuGLContextSDL::Swap()
{
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_Window));
}

void NuGLContextSDL::DrawableSize(int& width, int& height) const
{
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(m_Window), &width, &height);
}
