/*
 * Splits each buffer into a Direct3D interface and a shared storage base. The vertex and index
 * classes forward locking, reference counting and device queries to NuGLBufferStorage, and add
 * only their resource type and description. All state of a lock lives in the base, from the first
 * LockRange to the last UnlockRange.
 */
#pragma once
// Vertex and index buffers of the OpenGL back end: a copy in system memory
// that locks hand out, uploaded on unlock. DISCARD orphans the OpenGL
// storage before the upload and NOOVERWRITE writes without waiting for
// earlier draws, so appending to a dynamic buffer never stalls.
#include "NuD3D9Interfaces.h"
#include "NuGL.h"
#include "NuGLObject.h"

#include <vector>

class NuGLBufferStorage : public NuGLObject
{
public:
    NuGLBufferStorage(NuGLDevice* device, UINT size, DWORD usage, D3DPOOL pool);
    ~NuGLBufferStorage() override;

    // Creates the OpenGL buffer from the shadow; false without a usable context or on an OpenGL
    // error.
    bool Allocate();
    GLuint Name() const { return m_Name; }
    UINT Size() const { return static_cast<UINT>(m_Shadow.size()); }
    DWORD Usage() const { return m_Usage; }
    D3DPOOL Pool() const { return m_Pool; }
    const uint8_t* Contents() const { return m_Shadow.data(); }

    HRESULT LockRange(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT UnlockRange();
    void Orphan() override;

protected:
    HRESULT GetOwningDevice(IDirect3DDevice9** device);

private:
    // Sized once in the constructor. Locks hand out pointers into it, so it must not be resized
    // while one is held.
    std::vector<uint8_t> m_Shadow;
    DWORD m_Usage;
    D3DPOOL m_Pool;
    // 0 while no OpenGL buffer exists, before Allocate and after Orphan.
    GLuint m_Name = 0;
    UINT m_LockCount = 0;
    // Byte range to upload, end exclusive; equal ends mean there is nothing to upload.
    UINT m_DirtyBegin = 0;
    UINT m_DirtyEnd = 0;
    // Combined over nested writing locks: m_Discard holds if one of them asks for it,
    // m_NoOverwrite only if all do.
    bool m_Discard = false;
    bool m_NoOverwrite = true;
};

class NuGLVertexBuffer final : public IDirect3DVertexBuffer9, public NuGLBufferStorage
{
public:
    NuGLVertexBuffer(NuGLDevice* device, UINT size, DWORD usage, DWORD fvf, D3DPOOL pool)
        : NuGLBufferStorage(device, size, usage, pool), m_FVF(fvf)
    {
    }

    ULONG AddRef() override { return AddReference(); }
    ULONG Release() override { return ReleaseReference(); }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return GetOwningDevice(device); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override
    {
        return LockRange(offset, size, data, flags);
    }
    HRESULT Unlock() override { return UnlockRange(); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

private:
    // Only stored and reported by GetDesc; it is not checked against the buffer's size.
    DWORD m_FVF;
};

class NuGLIndexBuffer final : public IDirect3DIndexBuffer9, public NuGLBufferStorage
{
public:
    NuGLIndexBuffer(NuGLDevice* device, UINT size, DWORD usage, D3DPOOL pool)
        : NuGLBufferStorage(device, size, usage, pool)
    {
    }

    ULONG AddRef() override { return AddReference(); }
    ULONG Release() override { return ReleaseReference(); }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return GetOwningDevice(device); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override
    {
        return LockRange(offset, size, data, flags);
    }
    HRESULT Unlock() override { return UnlockRange(); }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
};
