/*
 * Creates an OpenGL texture for a Direct3D one and moves pixels between it and the per-level
 * system copies. Allocate makes the GL storage; after that Lock and Unlock, or ReadPixels and
 * WritePixels, work on a level's copy, and Upload and Download carry it to and from OpenGL. The
 * Stale flag ties the two sides together: MarkRendered sets it after drawing, and the next access
 * that needs the old pixels downloads them first. Orphan gives up the GL name while the object
 * itself lives on.
 */
#include "NuGLTexture.h"

#include "NuD3D9Formats.h"
#include "NuGLDevice.h"
#include "NuGLFormats.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Makes no OpenGL calls; the name comes from Allocate. The level count is taken as given, so a
// zero is not expanded into a full mip chain here.
NuGLTextureStorage::NuGLTextureStorage(NuGLDevice* device, bool cube, UINT width, UINT height, UINT levels,
                                       DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : NuGLObject(device, pool == D3DPOOL_DEFAULT), m_Cube(cube), m_Width(width), m_Height(height),
      m_LevelCount(levels), m_Usage(usage), m_Format(format), m_Pool(pool)
{
    const UINT faces = cube ? 6 : 1;
    // One slot per face and level; the pixel memory itself waits for the first Copy call.
    m_Copies.resize(static_cast<size_t>(faces) * levels);
    m_Surfaces.resize(static_cast<size_t>(faces) * levels);
    // A render target's pixels are made by drawing: its copies start out of date.
    for (LevelCopy& copy : m_Copies)
        copy.Stale = IsRenderTarget();
}

NuGLTextureStorage::~NuGLTextureStorage()
{
    // After Orphan the name is zero, so nothing is deleted twice.
    if (m_Device && m_Name) {
        m_Device->MakeCurrent();
        // OpenGL may hand a deleted name out again, so the device is told before the name goes.
        m_Device->ForgetTextureName(m_Name);
        glDeleteTextures(1, &m_Name);
    }
}

void NuGLTextureStorage::Orphan()
{
    if (m_Device && m_Name) {
        m_Device->MakeCurrent();
        m_Device->ForgetTextureName(m_Name);
        glDeleteTextures(1, &m_Name);
    }
    // Clearing the name keeps the destructor from deleting it again.
    m_Name = 0;
    NuGLObject::Orphan();
}

// Call once per object: a second call would overwrite m_Name and lose the first texture. On
// failure a name already created stays in m_Name, and the destructor or Orphan deletes it.
bool NuGLTextureStorage::Allocate()
{
    const NuGLFormat* format = NuGLFindFormat(m_Format);
    if (!format || !m_Device || !m_Device->MakeCurrent())
        return false;
    // Takes out an error left by earlier calls, so that the check at the end does not blame this
    // texture for it.
    glGetError();
    glCreateTextures(Target(), 1, &m_Name);
    // A render target without alpha keeps the sized storage: blending must
    // read its destination alpha as 1.
    const bool hasAlpha = NuD3D9FindFormat(m_Format)->HasAlpha;
    // Matching storage is used when alpha is real, or when the texture is only sampled and the
    // swizzle below can force alpha to 1. The swizzle acts on sampling, not on blending, so it
    // cannot help a render target.
    if (format->MatchingBaseFormat && (hasAlpha || !IsRenderTarget())) {
        AllocateMatchingLevels(*format);
        if (!hasAlpha)
            glTextureParameteri(m_Name, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    } else {
        // For a cube map this one call allocates all six faces.
        glTextureStorage2D(m_Name, static_cast<GLsizei>(m_LevelCount), format->InternalFormat,
                           static_cast<GLsizei>(m_Width), static_cast<GLsizei>(m_Height));
    }
    if (format->AlphaOne)
        glTextureParameteri(m_Name, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    // Two-channel bump maps read (U, V, 1, 1).
    if (m_Format == D3DFMT_V8U8)
        glTextureParameteri(m_Name, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    return glGetError() == GL_NO_ERROR;
}

void NuGLTextureStorage::AllocateMatchingLevels(const NuGLFormat& format)
{
    // Levels are given one by one (immutable storage needs a sized format),
    // through a binding that is put back afterwards.
    GLint previous = 0;
    glGetIntegerv(m_Cube ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(Target(), m_Name);
    for (UINT level = 0; level < m_LevelCount; ++level)
        for (UINT face = 0; face < (m_Cube ? 6u : 1u); ++face)
            glTexImage2D(m_Cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D, static_cast<GLint>(level),
                         static_cast<GLint>(format.MatchingBaseFormat), static_cast<GLsizei>(LevelWidth(level)),
                         static_cast<GLsizei>(LevelHeight(level)), 0, format.ClientFormat, format.ClientType, nullptr);
    glBindTexture(Target(), static_cast<GLuint>(previous));
    // The default maximum level is 1000, and a chain that stops early would count as incomplete
    // under mipmap filtering. With 3 levels the limit becomes 2.
    glTextureParameteri(m_Name, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(m_LevelCount - 1));
}

UINT NuGLTextureStorage::LevelWidth(UINT level) const
{
    // Each level halves the size but never falls below 1: for a 256 by 64 texture, level 7 is 2
    // wide, and its height of 64 >> 7 = 0 becomes 1.
    return std::max(1u, m_Width >> level);
}

UINT NuGLTextureStorage::LevelHeight(UINT level) const
{
    return std::max(1u, m_Height >> level);
}

HRESULT NuGLTextureStorage::LevelDesc(UINT level, D3DSURFACE_DESC* desc) const
{
    if (!desc || level >= m_LevelCount)
        return D3DERR_INVALIDCALL;
    *desc = D3DSURFACE_DESC{m_Format, D3DRTYPE_SURFACE, m_Usage, m_Pool, D3DMULTISAMPLE_NONE, 0, LevelWidth(level),
                            LevelHeight(level)};
    return D3D_OK;
}

// Returns null for a face or level out of range. The pixels are allocated, zeroed, on first use
// and not resized afterwards, so a pointer given out by Lock stays valid until the texture is
// destroyed.
NuGLTextureStorage::LevelCopy* NuGLTextureStorage::Copy(UINT face, UINT level)
{
    if (face >= (m_Cube ? 6u : 1u) || level >= m_LevelCount)
        return nullptr;
    // Levels of one face lie together: in a cube with 4 levels, face 2 level 1 is entry 2 * 4 + 1
    // = 9.
    LevelCopy& copy = m_Copies[static_cast<size_t>(face) * m_LevelCount + level];
    if (copy.Pixels.empty())
        copy.Pixels.assign(static_cast<size_t>(NuD3D9RowPitch(m_Format, LevelWidth(level))) *
                               NuD3D9RowCount(m_Format, LevelHeight(level)),
                           0);
    return &copy;
}

bool NuGLTextureStorage::CanLock() const
{
    // The default pool keeps its pixels where the processor cannot reach,
    // except for dynamic textures and render targets.
    return m_Pool != D3DPOOL_DEFAULT || (m_Usage & (D3DUSAGE_DYNAMIC | D3DUSAGE_RENDERTARGET));
}

// Hands out a pointer into the level's copy. A level takes one lock at a time, and a second fails
// until Unlock; other levels and faces are independent.
HRESULT NuGLTextureStorage::Lock(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    LevelCopy* copy = Copy(face, level);
    if (!locked || !copy || !m_Device || !CanLock() || copy->Locked)
        return D3DERR_INVALIDCALL;
    const UINT width = LevelWidth(level);
    const UINT height = LevelHeight(level);
    const RECT area = rect ? *rect : RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    // Compressed pixels can only be addressed by 4 by 4 blocks, so left and top must be multiples
    // of 4. Right and bottom need not be, since small levels end inside a block.
    const LONG block = NuD3D9IsCompressed(m_Format) ? 4 : 1;
    if (area.left < 0 || area.top < 0 || area.left >= area.right || area.top >= area.bottom ||
        static_cast<UINT>(area.right) > width || static_cast<UINT>(area.bottom) > height || area.left % block ||
        area.top % block)
        return D3DERR_INVALIDCALL;
    // A discarding caller gives up the old pixels, which saves the readback from OpenGL.
    if (copy->Stale && !(flags & D3DLOCK_DISCARD))
        Download(face, level);
    const UINT pitch = NuD3D9RowPitch(m_Format, width);
    locked->Pitch = static_cast<INT>(pitch);
    // For a compressed level a top of 8 is block row 2, so the pointer starts two pitches into the
    // copy.
    locked->pBits = copy->Pixels.data() + static_cast<size_t>(area.top / block) * pitch +
                    NuD3D9RowPitch(m_Format, static_cast<UINT>(area.left));
    copy->Locked = true;
    copy->ReadOnly = (flags & D3DLOCK_READONLY) != 0;
    // Only the rows are remembered, because Upload sends them at full width.
    copy->FirstRow = static_cast<UINT>(area.top);
    copy->EndRow = static_cast<UINT>(area.bottom);
    return D3D_OK;
}

// Fails if the level is not locked. A read-only lock changed nothing and skips the upload; without
// a device the lock still ends normally.
HRESULT NuGLTextureStorage::Unlock(UINT face, UINT level)
{
    LevelCopy* copy = Copy(face, level);
    if (!copy || !copy->Locked)
        return D3DERR_INVALIDCALL;
    copy->Locked = false;
    if (!copy->ReadOnly && m_Device)
        Upload(face, level, copy->FirstRow, copy->EndRow);
    return D3D_OK;
}

// Sends rows firstRow up to, but not including, endRow, over the whole width of the level. Callers
// check m_Device first.
void NuGLTextureStorage::Upload(UINT face, UINT level, UINT firstRow, UINT endRow)
{
    const NuGLFormat* format = NuGLFindFormat(m_Format);
    LevelCopy* copy = Copy(face, level);
    if (!format || !copy || !m_Device->MakeCurrent())
        return;
    const GLint width = static_cast<GLint>(LevelWidth(level));
    const UINT height = LevelHeight(level);
    const UINT pitch = NuD3D9RowPitch(m_Format, LevelWidth(level));
    const GLint z = static_cast<GLint>(face);
    if (NuD3D9IsCompressed(m_Format)) {
        // Whole rows of blocks, which lie one after the other in the copy.
        const UINT firstBlockRow = firstRow / 4;
        // Rounds outward to whole blocks. Rows 4 to 10 of a level 10 high give block rows 1 to 3,
        // y = 4, min(10, 12) - 4 = 6 rows and two pitches of data. OpenGL accepts a height that is
        // not a multiple of 4 only where it reaches the level's edge.
        const UINT endBlockRow = (endRow + 3) / 4;
        const GLint y = static_cast<GLint>(firstBlockRow * 4);
        const GLint rows = static_cast<GLint>(std::min(height, endBlockRow * 4)) - y;
        const GLsizei size = static_cast<GLsizei>((endBlockRow - firstBlockRow) * pitch);
        const uint8_t* data = copy->Pixels.data() + static_cast<size_t>(firstBlockRow) * pitch;
        // The direct state access calls address a cube face as a layer, so z carries the face
        // index.
        if (m_Cube)
            glCompressedTextureSubImage3D(m_Name, static_cast<GLint>(level), 0, y, z, width, rows, 1,
                                          format->InternalFormat, size, data);
        else
            glCompressedTextureSubImage2D(m_Name, static_cast<GLint>(level), 0, y, width, rows, format->InternalFormat,
                                          size, data);
        return;
    }
    const GLint y = static_cast<GLint>(firstRow);
    const GLint rows = static_cast<GLint>(endRow - firstRow);
    const uint8_t* data = copy->Pixels.data() + static_cast<size_t>(firstRow) * pitch;
    // Declared outside the branch because data may point into it until the upload call below.
    std::vector<float> converted;
    if (format->ConvertedToFloat) {
        // Four floats per pixel, rows packed without padding.
        converted.resize(static_cast<size_t>(width) * static_cast<size_t>(rows) * 4);
        for (GLint row = 0; row < rows; ++row)
            NuGLConvertRowToFloat(m_Format, data + static_cast<size_t>(row) * pitch,
                                  converted.data() + static_cast<size_t>(row) * static_cast<size_t>(width) * 4,
                                  static_cast<UINT>(width));
        data = reinterpret_cast<const uint8_t*>(converted.data());
    }
    if (m_Cube)
        glTextureSubImage3D(m_Name, static_cast<GLint>(level), 0, y, z, width, rows, 1, format->ClientFormat,
                            format->ClientType, data);
    else
        glTextureSubImage2D(m_Name, static_cast<GLint>(level), 0, y, width, rows, format->ClientFormat, format->ClientType,
                            data);
}

// Refreshes the whole level, whatever part the caller wants. Callers have already checked the
// face, the level and m_Device.
void NuGLTextureStorage::Download(UINT face, UINT level)
{
    const NuGLFormat* format = NuGLFindFormat(m_Format);
    LevelCopy* copy = Copy(face, level);
    copy->Stale = false;
    // Formats without a client format, and those converted to float on upload, are not read back;
    // their copy keeps the bytes it has.
    if (!format || !format->ClientFormat || format->ConvertedToFloat || !m_Device->MakeCurrent())
        return;
    const GLsizei width = static_cast<GLsizei>(LevelWidth(level));
    const GLsizei height = static_cast<GLsizei>(LevelHeight(level));
    // The z offset picks the cube face and is 0 for a plain texture. The buffer size lets OpenGL
    // refuse a read that would run past the copy.
    glGetTextureSubImage(m_Name, static_cast<GLint>(level), 0, 0, static_cast<GLint>(face), width, height, 1,
                         format->ClientFormat, format->ClientType, static_cast<GLsizei>(copy->Pixels.size()),
                         copy->Pixels.data());
}

void NuGLTextureStorage::MarkRendered()
{
    // Marks every face and level, not just the one drawn into; each is downloaded again only when
    // next needed.
    for (LevelCopy& copy : m_Copies)
        copy.Stale = true;
}

// The rectangle is in pixels and is not checked here: it must lie inside the level and, for
// compressed formats, start on a block boundary. Unlike WritePixels, this also works while the
// level is locked.
bool NuGLTextureStorage::ReadPixels(UINT face, UINT level, const RECT& rect, uint8_t* destination, UINT pitch)
{
    LevelCopy* copy = Copy(face, level);
    if (!copy || !m_Device)
        return false;
    if (copy->Stale)
        Download(face, level);
    const UINT levelPitch = NuD3D9RowPitch(m_Format, LevelWidth(level));
    const UINT rows = NuD3D9RowCount(m_Format, static_cast<UINT>(rect.bottom - rect.top));
    const UINT firstRow = NuD3D9RowCount(m_Format, static_cast<UINT>(rect.top));
    const UINT bytes = NuD3D9RowPitch(m_Format, static_cast<UINT>(rect.right - rect.left));
    for (UINT row = 0; row < rows; ++row)
        std::memcpy(destination + static_cast<size_t>(row) * pitch,
                    copy->Pixels.data() + static_cast<size_t>(firstRow + row) * levelPitch +
                        NuD3D9RowPitch(m_Format, static_cast<UINT>(rect.left)),
                    bytes);
    return true;
}

bool NuGLTextureStorage::WritePixels(UINT face, UINT level, const RECT& rect, const uint8_t* source, UINT pitch)
{
    LevelCopy* copy = Copy(face, level);
    // A locked copy is in the hands of the application, so writing into it is refused.
    if (!copy || !m_Device || copy->Locked)
        return false;
    // Needed even though the rectangle is overwritten: Upload sends full rows, and old bytes
    // beside the rectangle would replace what was drawn there.
    if (copy->Stale)
        Download(face, level);
    const UINT levelPitch = NuD3D9RowPitch(m_Format, LevelWidth(level));
    const UINT rows = NuD3D9RowCount(m_Format, static_cast<UINT>(rect.bottom - rect.top));
    const UINT firstRow = NuD3D9RowCount(m_Format, static_cast<UINT>(rect.top));
    const UINT bytes = NuD3D9RowPitch(m_Format, static_cast<UINT>(rect.right - rect.left));
    for (UINT row = 0; row < rows; ++row)
        std::memcpy(copy->Pixels.data() + static_cast<size_t>(firstRow + row) * levelPitch +
                        NuD3D9RowPitch(m_Format, static_cast<UINT>(rect.left)),
                    source + static_cast<size_t>(row) * pitch, bytes);
    Upload(face, level, static_cast<UINT>(rect.top), static_cast<UINT>(rect.bottom));
    return true;
}

// Creates the surface on first request and returns the same one from then on. The texture owns it,
// and the plain pointer carries no reference.
NuGLSurface* NuGLTextureStorage::Surface(UINT face, UINT level)
{
    if (face >= (m_Cube ? 6u : 1u) || level >= m_LevelCount)
        return nullptr;
    std::unique_ptr<NuGLSurface>& surface = m_Surfaces[static_cast<size_t>(face) * m_LevelCount + level];
    if (!surface)
        surface = std::make_unique<NuGLSurface>(*this, face, level);
    return surface.get();
}

HRESULT NuGLTextureStorage::GetSurface(UINT face, UINT level, IDirect3DSurface9** surface)
{
    NuGLSurface* found = surface ? Surface(face, level) : nullptr;
    if (!found)
        return D3DERR_INVALIDCALL;
    // The caller receives a counted reference and must release it.
    found->AddRef();
    *surface = found;
    return D3D_OK;
}

HRESULT NuGLTextureStorage::GetOwningDevice(IDirect3DDevice9** device)
{
    if (!device || !m_Device)
        return D3DERR_INVALIDCALL;
    m_Device->AddRef();
    *device = m_Device;
    return D3D_OK;
}
