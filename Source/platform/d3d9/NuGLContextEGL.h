#pragma once
// A surfaceless EGL context; it draws only into framebuffer objects.
#include "NuGLContext.h"

class NuGLContextEGL : public NuGLContext
{
public:
    // Null when EGL offers no surfaceless OpenGL 4.5 context.
    static std::unique_ptr<NuGLContextEGL> Create();
    ~NuGLContextEGL() override;

    bool MakeCurrent() override;
    void Swap() override {}
    void* Window() const override { return nullptr; }
    void DrawableSize(int& width, int& height) const override
    {
        width = 0;
        height = 0;
    }

    // The process's surfaceless display, or null.
    static void* Display();

private:
    explicit NuGLContextEGL(void* context) : m_Context(context) {}

    void* m_Context;
};
