#pragma once
// A surface of the OpenGL back end: a level (and face) of a texture, a
// colour or depth-stencil buffer, or a plain surface in system memory.
// Pixels cross this class in the Direct3D layout, top row first.
#include "NuD3D9Interfaces.h"
#include "NuGL.h"
#include "NuGLObject.h"

#include <vector>

class NuGLTextureStorage;

class NuGLSurface final : public IDirect3DSurface9, public NuGLObject
{
public:
    enum class Kind { Level, Color, Depth, Plain };

    // A level of a texture; its references are the texture's.
    NuGLSurface(NuGLTextureStorage& container, UINT face, UINT level);
    NuGLSurface(NuGLDevice* device, Kind kind, D3DFORMAT format, UINT width, UINT height, D3DPOOL pool,
                UINT samples, bool ownedByDevice);
    ~NuGLSurface() override;

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    Kind GetKind() const { return m_Kind; }
    D3DFORMAT Format() const { return m_Format; }
    UINT Width() const { return m_Width; }
    UINT Height() const { return m_Height; }
    UINT Samples() const { return m_Samples; }
    D3DPOOL Pool() const { return m_Pool; }
    bool IsRenderTarget() const;
    bool HasStencil() const { return m_Format == D3DFMT_D24S8; }
    NuGLDevice* OwningDevice() const;

    // Creates the OpenGL storage of a colour or depth surface; false when it cannot.
    bool Allocate();
    void Attach(GLuint framebuffer, GLenum attachment) const;
    // Attaches single-sampled pixels to the framebuffer's first colour (or
    // depth) attachment, resolving multisampled storage first.
    bool AttachResolved(GLuint framebuffer);
    // Bindings reference a texture level and a surface an application
    // created; the device's own surfaces are not counted.
    bool CountsBindings() const { return m_Kind == Kind::Level || !OwnedByDevice(); }
    void MarkContainerRendered();
    // Pixels of a rectangle, in the Direct3D layout, rows of the given pitch.
    bool ReadPixels(const RECT& rect, uint8_t* destination, UINT pitch);
    bool WritePixels(const RECT& rect, const uint8_t* source, UINT pitch);
    uint8_t* PlainPixels() { return m_Pixels.data(); }
    UINT PlainPitch() const;

    void Orphan() override;

private:
    bool ReadDepth(const RECT& rect, uint8_t* destination, UINT pitch);
    void DeleteNames();
    bool ValidLockRect(const RECT& rect) const;

    Kind m_Kind;
    NuGLTextureStorage* m_Container = nullptr;
    UINT m_Face = 0;
    UINT m_Level = 0;
    D3DFORMAT m_Format;
    UINT m_Width;
    UINT m_Height;
    D3DPOOL m_Pool;
    UINT m_Samples;
    GLuint m_Texture = 0;      // single-sampled colour
    GLuint m_Renderbuffer = 0; // multisampled colour, depth-stencil
    GLuint m_Resolved = 0;     // single-sampled copy of multisampled depth
    std::vector<uint8_t> m_Pixels; // plain surfaces; the copy a depth lock reads into
    bool m_Locked = false;
};
