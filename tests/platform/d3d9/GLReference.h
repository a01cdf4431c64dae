#pragma once
// OpenGL's own fixed function in a surfaceless context of its own, drawing
// into a framebuffer object with Direct3D's conventions (upper-left origin,
// depth 0 to 1, clockwise front faces, the device's shift to Direct3D's
// pixel centres): the reference the layer's pictures are compared with.
#include "D3D9TestSupport.h"

#include <EGL/egl.h>

class GLReference
{
public:
    GLReference(int width, int height);
    ~GLReference();
    GLReference(const GLReference&) = delete;
    GLReference& operator=(const GLReference&) = delete;

    void MakeCurrent();
    // Clears colour (opaque black unless given), depth (1) and stencil (0)
    // and loads the projection as Direct3D gives it (row vectors, loaded as
    // they lie), after the pixel-centre shift; the model-view matrix is left
    // for the caller. Depth testing is on with LESSEQUAL, as on the device.
    void Begin(const D3DMATRIX& projection, uint32_t clearColor = 0xFF000000);
    D3D9Picture Read();
    // Immediate-mode drawing of what the device draws from the same vertices.
    static void Draw(D3DPRIMITIVETYPE type, const ColorVertex* vertices, size_t count);

private:
    int m_Width;
    int m_Height;
    EGLDisplay m_Display;
    EGLContext m_Context;
    unsigned m_Framebuffer = 0;
    unsigned m_Renderbuffers[2] = {};
};
