/*
 * Splits a texture into a shared storage base, which does the OpenGL work and keeps the copies,
 * and two thin final classes that join it to the Direct3D interfaces. The interface methods
 * forward to the base with a face index, which is 0 for a plain texture. An object is built in two
 * steps, the constructor and then Allocate, before its name can be used.
 */
#pragma once
// Textures and cube textures of the OpenGL back end. Each level keeps a
// copy in system memory in the Direct3D layout: a lock hands it out and the
// unlock uploads the rows it covered. Render targets are read back from
// OpenGL before a lock.
#include "NuD3D9Interfaces.h"
#include "NuGL.h"
#include "NuGLObject.h"
#include "NuGLSurface.h"

#include <memory>
#include <vector>

struct NuGLFormat;

// Not a Direct3D interface itself, so code that handles both kinds of texture can hold this type
// and ask Interface for the pointer to give an application.
class NuGLTextureStorage : public NuGLObject
{
public:
    NuGLTextureStorage(NuGLDevice* device, bool cube, UINT width, UINT height, UINT levels, DWORD usage,
                       D3DFORMAT format, D3DPOOL pool);
    ~NuGLTextureStorage() override;

    // Creates the OpenGL texture; false when the format is unknown, the device cannot be made
    // current or OpenGL reports an error.
    bool Allocate();
    virtual IDirect3DBaseTexture9* Interface() = 0;

    // Zero before Allocate and after Orphan.
    GLuint Name() const { return m_Name; }
    GLenum Target() const { return m_Cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D; }
    bool IsCube() const { return m_Cube; }
    D3DFORMAT Format() const { return m_Format; }
    DWORD Usage() const { return m_Usage; }
    D3DPOOL Pool() const { return m_Pool; }
    UINT LevelCount() const { return m_LevelCount; }
    UINT LevelWidth(UINT level) const;
    UINT LevelHeight(UINT level) const;
    bool IsRenderTarget() const { return (m_Usage & D3DUSAGE_RENDERTARGET) != 0; }

    HRESULT LevelDesc(UINT level, D3DSURFACE_DESC* desc) const;
    // A successful Lock needs a matching Unlock on the same face and level, since the upload
    // happens there.
    HRESULT Lock(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT Unlock(UINT face, UINT level);
    HRESULT GetSurface(UINT face, UINT level, IDirect3DSurface9** surface);
    // Borrowed pointer, with no reference added; GetSurface is the counted form.
    NuGLSurface* Surface(UINT face, UINT level);
    // Both take rectangles in pixels and a caller's pitch in bytes, and go through the level's
    // copy.
    bool ReadPixels(UINT face, UINT level, const RECT& rect, uint8_t* destination, UINT pitch);
    bool WritePixels(UINT face, UINT level, const RECT& rect, const uint8_t* source, UINT pitch);
    // The level drawn into since its copy was last read.
    void MarkRendered();
    void Orphan() override;

protected:
    HRESULT GetOwningDevice(IDirect3DDevice9** device);

private:
    struct LevelCopy {
        // Empty until the level is first touched, so textures that are never locked or filled cost
        // no system memory.
        std::vector<uint8_t> Pixels;
        bool Locked = false;
        // Set from the lock flags; tells Unlock to leave OpenGL alone.
        bool ReadOnly = false;
        bool Stale = false; // drawn into since read
        UINT FirstRow = 0;  // rows of the lock, in pixels
        // One past the last locked row.
        UINT EndRow = 0;
    };
    void AllocateMatchingLevels(const NuGLFormat& format);
    // Gives the copy with its pixels allocated, or null when out of range.
    LevelCopy* Copy(UINT face, UINT level);
    void Upload(UINT face, UINT level, UINT firstRow, UINT endRow);
    void Download(UINT face, UINT level);
    bool CanLock() const;

    bool m_Cube;
    UINT m_Width;
    UINT m_Height;
    UINT m_LevelCount;
    DWORD m_Usage;
    D3DFORMAT m_Format;
    D3DPOOL m_Pool;
    GLuint m_Name = 0;
    // Index is face * m_LevelCount + level, the same for m_Surfaces.
    std::vector<LevelCopy> m_Copies; // face-major
    // Null until a level's surface is first asked for.
    std::vector<std::unique_ptr<NuGLSurface>> m_Surfaces;
};

class NuGLTexture final : public IDirect3DTexture9, public NuGLTextureStorage
{
public:
    using NuGLTextureStorage::NuGLTextureStorage;

    // Both bases lead to one count, kept by NuGLObject.
    ULONG AddRef() override { return AddReference(); }
    ULONG Release() override { return ReleaseReference(); }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return GetOwningDevice(device); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return LevelCount(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override { return LevelDesc(level, desc); }
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override { return GetSurface(0, level, surface); }
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override
    {
        return Lock(0, level, locked, rect, flags);
    }
    HRESULT UnlockRect(UINT level) override { return Unlock(0, level); }
    IDirect3DBaseTexture9* Interface() override { return this; }
};

// Direct3D and OpenGL number the faces alike, from positive X to negative Z, so the face passes
// through unchanged.
class NuGLCubeTexture final : public IDirect3DCubeTexture9, public NuGLTextureStorage
{
public:
    using NuGLTextureStorage::NuGLTextureStorage;

    ULONG AddRef() override { return AddReference(); }
    ULONG Release() override { return ReleaseReference(); }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return GetOwningDevice(device); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD GetLevelCount() override { return LevelCount(); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override { return LevelDesc(level, desc); }
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) override
    {
        return GetSurface(face, level, surface);
    }
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                     DWORD flags) override
    {
        return Lock(face, level, locked, rect, flags);
    }
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override { return Unlock(face, level); }
    IDirect3DBaseTexture9* Interface() override { return this; }
};
