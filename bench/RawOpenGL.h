#pragma once
// The raw OpenGL peer of the Direct3D benchmarks: a surfaceless context of
// its own, an offscreen target, a stream of mesh vertices and a program
// made from two shader texts. Each is made and freed with the context current.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <utility>

namespace RawOpenGL {

struct RawContext {
    EGLDisplay Display = EGL_NO_DISPLAY;
    EGLContext Context = EGL_NO_CONTEXT;
    RawContext()
    {
        auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        Display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        eglInitialize(Display, nullptr, nullptr);
        eglBindAPI(EGL_OPENGL_API);
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
        Context = eglCreateContext(Display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    }
    ~RawContext()
    {
        eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(Display, Context);
    }
    void MakeCurrent() { eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, Context); }
};

inline GLuint Compile(const char* vertex, const char* fragment)
{
    GLuint program = glCreateProgram();
    for (auto [type, text] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    return program;
}

// A colour and depth-stencil target of size by size pixels, bound for drawing.
struct RawTarget {
    GLuint Framebuffer = 0, Color = 0, Depth = 0;

    void Create(int size)
    {
        glGenFramebuffers(1, &Framebuffer);
        glGenRenderbuffers(1, &Color);
        glGenRenderbuffers(1, &Depth);
        glBindRenderbuffer(GL_RENDERBUFFER, Color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size, size);
        glBindRenderbuffer(GL_RENDERBUFFER, Depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size, size);
        glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, Color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, Depth);
        glViewport(0, 0, size, size);
    }
    void Destroy()
    {
        glDeleteRenderbuffers(1, &Color);
        glDeleteRenderbuffers(1, &Depth);
        glDeleteFramebuffers(1, &Framebuffer);
    }
};

// A stream buffer of bytes for vertices of a position, a normal and one
// set of coordinates (32 bytes), bound with its attributes 0, 1 and 4.
struct RawMeshStream {
    static constexpr GLsizei Stride = 32;
    GLuint Buffer = 0, Vao = 0;

    void Create(GLsizeiptr bytes)
    {
        glGenVertexArrays(1, &Vao);
        glBindVertexArray(Vao);
        glGenBuffers(1, &Buffer);
        glBindBuffer(GL_ARRAY_BUFFER, Buffer);
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, Stride, nullptr);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<void*>(12));
        glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, Stride, reinterpret_cast<void*>(24));
        for (GLuint location : {0u, 1u, 4u})
            glEnableVertexAttribArray(location);
    }
    void Destroy()
    {
        glDeleteBuffers(1, &Buffer);
        glDeleteVertexArrays(1, &Vao);
    }
};

} // namespace RawOpenGL
