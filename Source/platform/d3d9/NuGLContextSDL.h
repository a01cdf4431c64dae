#pragma once
// A context on an SDL window created with SDL_WINDOW_OPENGL.
#include "NuGLContext.h"

class NuGLContextSDL : public NuGLContext
{
public:
    // Null when the window cannot carry an OpenGL 4.5 compatibility context.
    static std::unique_ptr<NuGLContextSDL> Create(void* sdlWindow);
    ~NuGLContextSDL() override;

    bool MakeCurrent() override;
    void Swap() override;
    void* Window() const override { return m_Window; }
    void DrawableSize(int& width, int& height) const override;

private:
    NuGLContextSDL(void* window, void* context) : m_Window(window), m_Context(context) {}

    void* m_Window;
    void* m_Context;
};
