/*
 * Renders a reference picture with OpenGL's fixed function into an offscreen framebuffer and
 * returns it in the layout used for the device's pictures. Begin prepares a frame, Draw and the
 * test's own gl calls fill it, and Read fetches it. Those calls act on whichever context is
 * current, so they belong between Begin and Read with no device calls among them.
 */
#include "GLReference.h"

// Has to precede the GL headers, since glext.h declares the framebuffer functions only when it is
// set.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

// A surfaceless context has no default framebuffer, so colour and depth-stencil go to
// renderbuffers. The compatibility profile is needed for glBegin and the matrix stacks.
GLReference::GLReference(int width, int height) : m_Width(width), m_Height(height)
{
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    m_Display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    eglInitialize(m_Display, nullptr, nullptr);
    eglBindAPI(EGL_OPENGL_API);
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    m_Context = eglCreateContext(m_Display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    MakeCurrent();
    glGenFramebuffers(1, &m_Framebuffer);
    glGenRenderbuffers(2, m_Renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Renderbuffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_Renderbuffers[1]);
}

GLReference::~GLReference()
{
    // The deletions act on the current context, which may be another one by now.
    MakeCurrent();
    glDeleteFramebuffers(1, &m_Framebuffer);
    glDeleteRenderbuffers(2, m_Renderbuffers);
    eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_Display, m_Context);
}

void GLReference::MakeCurrent()
{
    eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context);
}

// Does not reset blending, culling, stencil state or write masks. Since glClear obeys the masks, a
// test restores them before the next Begin.
void GLReference::Begin(const D3DMATRIX& projection, uint32_t clearColor)
{
    MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glFrontFace(GL_CW);
    glViewport(0, 0, m_Width, m_Height);
    glClearColor(static_cast<float>((clearColor >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((clearColor >> 8) & 0xFF) / 255.0f, static_cast<float>(clearColor & 0xFF) / 255.0f,
                 static_cast<float>(clearColor >> 24) / 255.0f);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The device's shift to Direct3D's pixel centres, applied after the projection.
    D3DMATRIX shift = IdentityMatrix();
    // Clip space is 2 wide, so at width 32 this moves the image 0.0310 * 16 = 0.496 pixels right,
    // and the next line as far down. Placed in the w row, the shift survives the perspective
    // division.
    shift.m[3][0] = 0.9921875f / static_cast<float>(m_Width);
    shift.m[3][1] = -0.9921875f / static_cast<float>(m_Height);
    const D3DMATRIX shifted = MultiplyMatrices(projection, shift);
    glMatrixMode(GL_PROJECTION);
    // Row vectors stored by rows lie in memory as OpenGL's column vectors stored by columns, so no
    // transpose is needed.
    glLoadMatrixf(&shifted.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

D3D9Picture GLReference::Read()
{
    MakeCurrent();
    D3D9Picture picture;
    picture.Width = m_Width;
    picture.Height = m_Height;
    picture.Pixels.resize(static_cast<size_t>(m_Width) * m_Height);
    // With the upper-left origin set in Begin, row 0 is already the top row. BGRA bytes read as
    // 0xAARRGGBB on a little-endian machine.
    glReadPixels(0, 0, m_Width, m_Height, GL_BGRA, GL_UNSIGNED_BYTE, picture.Pixels.data());
    return picture;
}

void GLReference::Draw(D3DPRIMITIVETYPE type, const ColorVertex* vertices, size_t count)
{
    // Indexed by D3DPRIMITIVETYPE, which starts at 1, so entry 0 is only a filler.
    static constexpr GLenum modes[] = {GL_POINTS, GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP,
                                       GL_TRIANGLE_FAN};
    glBegin(modes[type]);
    for (size_t index = 0; index < count; ++index) {
        const ColorVertex& vertex = vertices[index];
        // The colour comes before the position because glVertex3f emits the vertex with the colour
        // current at that moment.
        glColor4ub(static_cast<GLubyte>(vertex.diffuse >> 16), static_cast<GLubyte>(vertex.diffuse >> 8),
                   static_cast<GLubyte>(vertex.diffuse), static_cast<GLubyte>(vertex.diffuse >> 24));
        glVertex3f(vertex.x, vertex.y, vertex.z);
    }
    glEnd();
}
