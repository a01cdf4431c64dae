/*
 * Keeps each buffer twice, as a shadow in system memory and as an OpenGL buffer object. LockRange
 * hands out a pointer into the shadow and records which bytes may change; the last matching
 * UnlockRange uploads that range by one of three routes, chosen from the lock flags. Allocate has
 * to succeed before the first upload, since it creates the object that m_Name refers to.
 */
#include "NuGLBuffer.h"

#include "NuGLDevice.h"

#include <algorithm>
#include <cstring>

namespace {

GLenum UsageHint(DWORD usage)
{
    return (usage & D3DUSAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW;
}

} // namespace

NuGLBufferStorage::NuGLBufferStorage(NuGLDevice* device, UINT size, DWORD usage, D3DPOOL pool)
    : NuGLObject(device, pool == D3DPOOL_DEFAULT), m_Shadow(size, 0), m_Usage(usage), m_Pool(pool)
{
}

NuGLBufferStorage::~NuGLBufferStorage()
{
    if (m_Device && m_Name) {
        m_Device->MakeCurrent();
        glDeleteBuffers(1, &m_Name);
    }
}

// Gives up the OpenGL object ahead of the destructor. Zeroing m_Name keeps the destructor from
// deleting it a second time.
void NuGLBufferStorage::Orphan()
{
    if (m_Device && m_Name) {
        m_Device->MakeCurrent();
        glDeleteBuffers(1, &m_Name);
    }
    m_Name = 0;
    NuGLObject::Orphan();
}

bool NuGLBufferStorage::Allocate()
{
    if (!m_Device || !m_Device->MakeCurrent())
        return false;
    // Clears an earlier error, so that the check below reports on this allocation.
    glGetError();
    glCreateBuffers(1, &m_Name);
    glNamedBufferData(m_Name, static_cast<GLsizeiptr>(m_Shadow.size()), m_Shadow.data(), UsageHint(m_Usage));
    return glGetError() == GL_NO_ERROR;
}

HRESULT NuGLBufferStorage::LockRange(UINT offset, UINT size, void** data, DWORD flags)
{
    const UINT total = Size();
    if (!data || !m_Device || offset > total)
        return D3DERR_INVALIDCALL;
    // Size 0 means the rest of the buffer: offset 60 of 100 bytes locks 40.
    if (size == 0)
        size = total - offset;
    // Compares against the remainder because offset + size could wrap around; offset <= total was
    // established above.
    if (size > total - offset)
        return D3DERR_INVALIDCALL;
    // DISCARD and NOOVERWRITE mean something on dynamic buffers only.
    const bool dynamic = (m_Usage & D3DUSAGE_DYNAMIC) != 0;
    const bool discard = dynamic && (flags & D3DLOCK_DISCARD);
    const bool noOverwrite = dynamic && (flags & D3DLOCK_NOOVERWRITE);
    const bool readOnly = (flags & D3DLOCK_READONLY) != 0;
    // The first lock starts a new range, empty when read-only. Nested writing locks widen it to
    // one span: 0 to 16 and 64 to 80 become 0 to 80, and the gap is uploaded from the shadow too.
    if (m_LockCount == 0) {
        m_DirtyBegin = readOnly ? 0 : offset;
        m_DirtyEnd = readOnly ? 0 : offset + size;
        m_Discard = discard;
        m_NoOverwrite = noOverwrite;
    } else if (!readOnly) {
        if (m_DirtyBegin == m_DirtyEnd) {
            m_DirtyBegin = offset;
            m_DirtyEnd = offset + size;
        } else {
            m_DirtyBegin = std::min(m_DirtyBegin, offset);
            m_DirtyEnd = std::max(m_DirtyEnd, offset + size);
        }
        // One discarding lock is enough for fresh storage, but every lock of the group must
        // promise NOOVERWRITE before synchronization is skipped.
        m_Discard = m_Discard || discard;
        m_NoOverwrite = m_NoOverwrite && noOverwrite;
    }
    ++m_LockCount;
    *data = m_Shadow.data() + offset;
    return D3D_OK;
}

HRESULT NuGLBufferStorage::UnlockRange()
{
    if (m_LockCount == 0)
        return D3DERR_INVALIDCALL;
    // Nested unlocks and read-only locks end here with success and no upload.
    if (--m_LockCount > 0 || m_DirtyBegin == m_DirtyEnd || !m_Device || !m_Device->MakeCurrent())
        return D3D_OK;
    const GLintptr begin = m_DirtyBegin;
    const GLsizeiptr length = m_DirtyEnd - m_DirtyBegin;
    if (m_Discard) {
        // Fresh storage: earlier draws keep the old one and nothing waits.
        glNamedBufferData(m_Name, static_cast<GLsizeiptr>(m_Shadow.size()), nullptr, UsageHint(m_Usage));
        glNamedBufferSubData(m_Name, begin, length, m_Shadow.data() + begin);
    } else if (m_NoOverwrite) {
        // Unsynchronized mapping relies on the caller's promise that pending draws do not read
        // this range. Invalidating it is fine because the copy fills all of it.
        void* mapped = glMapNamedBufferRange(m_Name, begin, length,
                                             GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
        if (mapped) {
            std::memcpy(mapped, m_Shadow.data() + begin, static_cast<size_t>(length));
            glUnmapNamedBuffer(m_Name);
        } else {
            // Without a mapping the upload still happens, through the ordinary path.
            glNamedBufferSubData(m_Name, begin, length, m_Shadow.data() + begin);
        }
    } else {
        glNamedBufferSubData(m_Name, begin, length, m_Shadow.data() + begin);
    }
    m_DirtyBegin = m_DirtyEnd = 0;
    return D3D_OK;
}

HRESULT NuGLBufferStorage::GetOwningDevice(IDirect3DDevice9** device)
{
    if (!device || !m_Device)
        return D3DERR_INVALIDCALL;
    // The caller receives a reference of its own and has to release it.
    m_Device->AddRef();
    *device = m_Device;
    return D3D_OK;
}

HRESULT NuGLVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, Usage(), Pool(), Size(), m_FVF};
    return D3D_OK;
}

HRESULT NuGLIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = D3DINDEXBUFFER_DESC{D3DFMT_INDEX16, D3DRTYPE_INDEXBUFFER, Usage(), Pool(), Size()};
    return D3D_OK;
}
