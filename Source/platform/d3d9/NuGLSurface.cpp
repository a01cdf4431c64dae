/*
 * Gives texture levels, colour targets, depth buffers and plain memory one interface for locking,
 * copying and attaching to framebuffers. A level forwards its references, locks and pixel copies
 * to its container, while a plain surface works on m_Pixels alone. Colour and depth surfaces get
 * their OpenGL storage from Allocate, which must succeed before they are attached or copied.
 * Multisampled ones are first resolved to single-sampled storage by AttachResolved, and ReadPixels
 * and ReadDepth then read that. These paths share the device's scratch framebuffers 0 and 1, so
 * old attachments are removed before new ones are made.
 */
#include "NuGLSurface.h"

#include "NuD3D9Formats.h"
#include "NuGLDevice.h"
#include "NuGLFormats.h"
#include "NuGLTexture.h"

#include <algorithm>
#include <cstring>

namespace {

// Both the drawing buffer and the resolve copy take their format from here, because OpenGL blits
// depth only between identical formats. Formats not listed, D24S8 among them, get packed depth and
// stencil.
GLenum DepthInternalFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        return GL_DEPTH_COMPONENT16;
    case D3DFMT_D32:
        return GL_DEPTH_COMPONENT32F;
    case D3DFMT_D24X8:
        return GL_DEPTH_COMPONENT24;
    default:
        return GL_DEPTH24_STENCIL8;
    }
}

// The scratch framebuffers are reused for surfaces of other sizes, kinds and sample counts, and a
// leftover attachment could make the next combination incomplete. Detaching the combined
// depth-stencil point clears both the depth and the stencil attachment.
void DetachAll(GLuint framebuffer)
{
    glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, 0, 0);
    glNamedFramebufferRenderbuffer(framebuffer, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
}

} // namespace

// A level passes no device to the base, so it is not registered and m_Device stays null;
// OwningDevice asks the container instead. It also starts unreferenced, since its references are
// counted on the container.
NuGLSurface::NuGLSurface(NuGLTextureStorage& container, UINT face, UINT level)
    : NuGLObject(nullptr, false, true), m_Kind(Kind::Level), m_Container(&container), m_Face(face), m_Level(level),
      m_Format(container.Format()), m_Width(container.LevelWidth(level)), m_Height(container.LevelHeight(level)),
      m_Pool(container.Pool()), m_Samples(0)
{
}

NuGLSurface::NuGLSurface(NuGLDevice* device, Kind kind, D3DFORMAT format, UINT width, UINT height, D3DPOOL pool,
                         UINT samples, bool ownedByDevice)
    : NuGLObject(device, pool == D3DPOOL_DEFAULT, ownedByDevice), m_Kind(kind), m_Format(format), m_Width(width),
      m_Height(height), m_Pool(pool), m_Samples(samples)
{
    // Only plain surfaces get memory here. Sizes are in rows of blocks for compressed formats, so
    // the row count comes from the format and not straight from the height.
    if (kind == Kind::Plain)
        m_Pixels.assign(static_cast<size_t>(PlainPitch()) * NuD3D9RowCount(format, height), 0);
}

NuGLSurface::~NuGLSurface()
{
    DeleteNames();
}

void NuGLSurface::DeleteNames()
{
    // A level's texture name belongs to its container. Without a device there is no context to
    // delete in, which also makes the destructor's call do nothing after Orphan.
    if (m_Kind == Kind::Level || !m_Device)
        return;
    m_Device->MakeCurrent();
    if (m_Texture)
        glDeleteTextures(1, &m_Texture);
    if (m_Renderbuffer)
        glDeleteRenderbuffers(1, &m_Renderbuffer);
    if (m_Resolved)
        glDeleteRenderbuffers(1, &m_Resolved);
    // Zeroed so that a second call does not delete the names again.
    m_Texture = 0;
    m_Renderbuffer = 0;
    m_Resolved = 0;
}

void NuGLSurface::Orphan()
{
    // Must come before the base call, which clears m_Device and would turn DeleteNames into a
    // no-op.
    DeleteNames();
    NuGLObject::Orphan();
}

ULONG NuGLSurface::AddRef()
{
    // Counting on the container means that holding one level keeps the whole texture alive.
    return m_Kind == Kind::Level ? m_Container->AddReference() : AddReference();
}

ULONG NuGLSurface::Release()
{
    return m_Kind == Kind::Level ? m_Container->ReleaseReference() : ReleaseReference();
}

NuGLDevice* NuGLSurface::OwningDevice() const
{
    return m_Kind == Kind::Level ? m_Container->Device() : m_Device;
}

HRESULT NuGLSurface::GetDevice(IDirect3DDevice9** device)
{
    NuGLDevice* owner = OwningDevice();
    if (!device || !owner)
        return D3DERR_INVALIDCALL;
    // The caller receives its own reference and has to release it.
    owner->AddRef();
    *device = owner;
    return D3D_OK;
}

HRESULT NuGLSurface::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    // Stays 0 for plain surfaces. The sample count doubles as the Direct3D multisample type, so 4
    // samples report type 4 and anything below 2 reports none.
    DWORD usage = 0;
    if (m_Kind == Kind::Level)
        usage = m_Container->Usage();
    else if (m_Kind == Kind::Color)
        usage = D3DUSAGE_RENDERTARGET;
    else if (m_Kind == Kind::Depth)
        usage = D3DUSAGE_DEPTHSTENCIL;
    *desc = D3DSURFACE_DESC{m_Format,
                            D3DRTYPE_SURFACE,
                            usage,
                            m_Pool,
                            m_Samples >= 2 ? static_cast<D3DMULTISAMPLE_TYPE>(m_Samples) : D3DMULTISAMPLE_NONE,
                            0,
                            m_Width,
                            m_Height};
    return D3D_OK;
}

bool NuGLSurface::IsRenderTarget() const
{
    return m_Kind == Kind::Color || (m_Kind == Kind::Level && m_Container->IsRenderTarget());
}

void NuGLSurface::MarkContainerRendered()
{
    if (m_Kind == Kind::Level)
        m_Container->MarkRendered();
}

UINT NuGLSurface::PlainPitch() const
{
    return NuD3D9RowPitch(m_Format, m_Width);
}

bool NuGLSurface::ValidLockRect(const RECT& rect) const
{
    // Compressed formats can only be addressed by whole 4x4 blocks, so left and top must be
    // multiples of 4: a lock starting at 4 passes, one starting at 2 fails. Empty rectangles and
    // those reaching past the surface are refused for every format.
    const LONG block = NuD3D9IsCompressed(m_Format) ? 4 : 1;
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           static_cast<UINT>(rect.right) <= m_Width && static_cast<UINT>(rect.bottom) <= m_Height &&
           rect.left % block == 0 && rect.top % block == 0;
}

HRESULT NuGLSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (m_Kind == Kind::Level)
        return m_Container->Lock(m_Face, m_Level, locked, rect, flags);
    const RECT area = rect ? *rect : RECT{0, 0, static_cast<LONG>(m_Width), static_cast<LONG>(m_Height)};
    // A second lock before the unlock is refused, as is any lock after the device has gone.
    if (!locked || m_Locked || !m_Device || !ValidLockRect(area))
        return D3DERR_INVALIDCALL;
    const UINT pitch = PlainPitch();
    if (m_Kind == Kind::Color)
        return D3DERR_INVALIDCALL;
    if (m_Kind == Kind::Depth) {
        // Depth is read back for reading only.
        if (!(flags & D3DLOCK_READONLY) || m_Samples)
            return D3DERR_INVALIDCALL;
        // The whole surface is read even for a small rectangle, so that the address computed below
        // is right for depth and plain surfaces alike.
        m_Pixels.assign(static_cast<size_t>(pitch) * m_Height, 0);
        const RECT whole{0, 0, static_cast<LONG>(m_Width), static_cast<LONG>(m_Height)};
        if (!m_Device->MakeCurrent() || !ReadDepth(whole, m_Pixels.data(), pitch))
            return D3DERR_INVALIDCALL;
    }
    const UINT block = NuD3D9IsCompressed(m_Format) ? 4 : 1;
    locked->Pitch = static_cast<INT>(pitch);
    // Points at the first locked block, not at the start of the buffer. For DXT1 with left 4 and
    // top 8, that is two block rows down and one 8-byte block along.
    locked->pBits = m_Pixels.data() + static_cast<size_t>(area.top / static_cast<LONG>(block)) * pitch +
                    NuD3D9RowPitch(m_Format, static_cast<UINT>(area.left));
    m_Locked = true;
    return D3D_OK;
}

HRESULT NuGLSurface::UnlockRect()
{
    if (m_Kind == Kind::Level)
        return m_Container->Unlock(m_Face, m_Level);
    if (!m_Locked)
        return D3DERR_INVALIDCALL;
    m_Locked = false;
    return D3D_OK;
}

bool NuGLSurface::Allocate()
{
    if (!m_Device || !m_Device->MakeCurrent())
        return false;
    // Discards an error left by earlier calls, so that the check at the end tells about this
    // allocation.
    glGetError();
    if (m_Kind == Kind::Color) {
        const NuGLFormat* format = NuGLFindFormat(m_Format);
        if (!format || !format->ClientFormat)
            return false;
        // The texture is made with or without multisampling. With samples, drawing goes to the
        // renderbuffer below and the texture holds the resolved copy.
        glCreateTextures(GL_TEXTURE_2D, 1, &m_Texture);
        glTextureStorage2D(m_Texture, 1, format->InternalFormat, static_cast<GLsizei>(m_Width),
                           static_cast<GLsizei>(m_Height));
        if (m_Samples) {
            glCreateRenderbuffers(1, &m_Renderbuffer);
            glNamedRenderbufferStorageMultisample(m_Renderbuffer, static_cast<GLsizei>(m_Samples), format->InternalFormat,
                                                  static_cast<GLsizei>(m_Width), static_cast<GLsizei>(m_Height));
        }
    } else if (m_Kind == Kind::Depth) {
        glCreateRenderbuffers(1, &m_Renderbuffer);
        // A sample count of 0 gives ordinary single-sampled storage, so one call serves both
        // cases.
        glNamedRenderbufferStorageMultisample(m_Renderbuffer, static_cast<GLsizei>(m_Samples),
                                              DepthInternalFormat(m_Format), static_cast<GLsizei>(m_Width),
                                              static_cast<GLsizei>(m_Height));
    }
    return glGetError() == GL_NO_ERROR;
}

void NuGLSurface::Attach(GLuint framebuffer, GLenum attachment) const
{
    switch (m_Kind) {
    case Kind::Level:
        // A cube face is chosen as a layer; attaching the cube without one would bind all six
        // faces as a layered target.
        if (m_Container->IsCube())
            glNamedFramebufferTextureLayer(framebuffer, attachment, m_Container->Name(), static_cast<GLint>(m_Level),
                                           static_cast<GLint>(m_Face));
        else
            glNamedFramebufferTexture(framebuffer, attachment, m_Container->Name(), static_cast<GLint>(m_Level));
        break;
    case Kind::Color:
        // Drawing goes to the multisampled renderbuffer. The texture is brought up to date only
        // when AttachResolved blits into it.
        if (m_Samples)
            glNamedFramebufferRenderbuffer(framebuffer, attachment, GL_RENDERBUFFER, m_Renderbuffer);
        else
            glNamedFramebufferTexture(framebuffer, attachment, m_Texture, 0);
        break;
    case Kind::Depth:
        glNamedFramebufferRenderbuffer(framebuffer, attachment, GL_RENDERBUFFER, m_Renderbuffer);
        break;
    case Kind::Plain:
        break;
    }
}

// Leaves the framebuffer holding a single-sampled image of the surface that glReadPixels can read,
// since it cannot read multisampled ones. Returns false for plain surfaces, which have no OpenGL
// storage, and when the framebuffer is incomplete.
bool NuGLSurface::AttachResolved(GLuint framebuffer)
{
    NuGLDevice* device = OwningDevice();
    if (!device || m_Kind == Kind::Plain)
        return false;
    DetachAll(framebuffer);
    const bool depth = m_Kind == Kind::Depth;
    // A format without stencil must use the depth-only point, because attaching it as
    // depth-stencil leaves the framebuffer incomplete.
    const GLenum attachment = depth ? (HasStencil() ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT)
                                    : GL_COLOR_ATTACHMENT0;
    if (!m_Samples) {
        Attach(framebuffer, attachment);
    } else {
        // Takes whichever scratch framebuffer the caller is not using, so that the blit's source
        // and destination differ: 0 when the caller passed 1, otherwise 1.
        const GLuint multisampled = device->ScratchFramebuffer(framebuffer == device->ScratchFramebuffer(1) ? 0 : 1);
        DetachAll(multisampled);
        Attach(multisampled, attachment);
        if (depth) {
            // The depth resolve copy is made on the first read and kept for later ones;
            // DeleteNames frees it.
            if (!m_Resolved) {
                glCreateRenderbuffers(1, &m_Resolved);
                glNamedRenderbufferStorage(m_Resolved, DepthInternalFormat(m_Format), static_cast<GLsizei>(m_Width),
                                           static_cast<GLsizei>(m_Height));
            }
            glNamedFramebufferRenderbuffer(framebuffer, attachment, GL_RENDERBUFFER, m_Resolved);
        } else {
            glNamedFramebufferTexture(framebuffer, attachment, m_Texture, 0);
        }
        const GLbitfield mask = depth ? GL_DEPTH_BUFFER_BIT | (HasStencil() ? GL_STENCIL_BUFFER_BIT : 0) : GL_COLOR_BUFFER_BIT;
        // Blits obey the scissor test, and a leftover rectangle would cut off part of the copy.
        // The nearest filter is the only one OpenGL accepts for depth and stencil.
        glDisable(GL_SCISSOR_TEST);
        glBlitNamedFramebuffer(multisampled, framebuffer, 0, 0, static_cast<GLint>(m_Width), static_cast<GLint>(m_Height),
                               0, 0, static_cast<GLint>(m_Width), static_cast<GLint>(m_Height), mask, GL_NEAREST);
    }
    // The read buffer belongs to the framebuffer and may remain from a use of the other kind. A
    // depth read has no colour attachment, so naming one could fail the completeness check.
    glNamedFramebufferReadBuffer(framebuffer, depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
    return glCheckNamedFramebufferStatus(framebuffer, GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Copies a rectangle into the caller's rows, which are pitch bytes apart. Plain surfaces copy
// memory, levels and depth go to their own readers, and colour targets are resolved and read from
// OpenGL.
bool NuGLSurface::ReadPixels(const RECT& rect, uint8_t* destination, UINT pitch)
{
    const UINT rows = static_cast<UINT>(rect.bottom - rect.top);
    const UINT bytes = NuD3D9RowPitch(m_Format, static_cast<UINT>(rect.right - rect.left));
    switch (m_Kind) {
    case Kind::Plain:
        for (UINT row = 0; row < rows; ++row)
            std::memcpy(destination + static_cast<size_t>(row) * pitch,
                        m_Pixels.data() + static_cast<size_t>(rect.top + row) * PlainPitch() +
                            NuD3D9RowPitch(m_Format, static_cast<UINT>(rect.left)),
                        bytes);
        return true;
    case Kind::Level:
        return m_Container->ReadPixels(m_Face, m_Level, rect, destination, pitch);
    case Kind::Depth:
        return ReadDepth(rect, destination, pitch);
    case Kind::Color:
        break;
    }
    const NuGLFormat* format = NuGLFindFormat(m_Format);
    NuGLDevice* device = OwningDevice();
    if (!format || !device)
        return false;
    const GLuint framebuffer = device->ScratchFramebuffer(0);
    if (!AttachResolved(framebuffer))
        return false;
    // glReadPixels reads the bound read framebuffer, while AttachResolved only edits it by name,
    // so it has to be bound here.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    const UINT pixelBytes = NuD3D9FindFormat(m_Format)->BytesPerPixel;
    // OpenGL counts the row length in pixels and Direct3D in bytes: a pitch of 1024 at 4 bytes a
    // pixel gives 256.
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(pitch / pixelBytes));
    glReadPixels(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, format->ClientFormat,
                 format->ClientType, destination);
    // Pack state is shared by the whole context, so it goes back to 0, meaning tightly following
    // the read width.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return glGetError() == GL_NO_ERROR;
}

// Reads depth in the layout of the Direct3D format, two bytes a pixel for the D16 formats and four
// for the rest. The type given to glReadPixels makes OpenGL convert, so D32, stored as floats,
// comes out as 32-bit integers.
bool NuGLSurface::ReadDepth(const RECT& rect, uint8_t* destination, UINT pitch)
{
    NuGLDevice* device = OwningDevice();
    if (!device)
        return false;
    const GLuint framebuffer = device->ScratchFramebuffer(0);
    if (!AttachResolved(framebuffer))
        return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    const bool sixteenBits = m_Format == D3DFMT_D16 || m_Format == D3DFMT_D16_LOCKABLE;
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(pitch / (sixteenBits ? 2 : 4)));
    const GLsizei width = rect.right - rect.left;
    const GLsizei height = rect.bottom - rect.top;
    if (sixteenBits)
        glReadPixels(rect.left, rect.top, width, height, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, destination);
    else if (m_Format == D3DFMT_D32)
        glReadPixels(rect.left, rect.top, width, height, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, destination);
    else if (m_Format == D3DFMT_D24S8)
        glReadPixels(rect.left, rect.top, width, height, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, destination);
    else {
        // D24X8: depth in bits 31 to 8, the low byte unused.
        glReadPixels(rect.left, rect.top, width, height, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, destination);
        // A depth of 1.0 arrives as FFFFFFFF and is kept as FFFFFF00. The walk goes by pitch,
        // leaving any bytes between the rows alone.
        for (GLsizei row = 0; row < height; ++row) {
            auto* words = reinterpret_cast<uint32_t*>(destination + static_cast<size_t>(row) * pitch);
            for (GLsizei column = 0; column < width; ++column)
                words[column] &= 0xFFFFFF00u;
        }
    }
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return glGetError() == GL_NO_ERROR;
}

bool NuGLSurface::WritePixels(const RECT& rect, const uint8_t* source, UINT pitch)
{
    // Counts rows of blocks for compressed formats, so a DXT rectangle 8 pixels high is copied as
    // 2 rows.
    const UINT rows = NuD3D9RowCount(m_Format, static_cast<UINT>(rect.bottom - rect.top));
    switch (m_Kind) {
    case Kind::Plain:
        for (UINT row = 0; row < rows; ++row)
            std::memcpy(m_Pixels.data() + static_cast<size_t>(NuD3D9RowCount(m_Format, static_cast<UINT>(rect.top)) + row) * PlainPitch() +
                            NuD3D9RowPitch(m_Format, static_cast<UINT>(rect.left)),
                        source + static_cast<size_t>(row) * pitch,
                        NuD3D9RowPitch(m_Format, static_cast<UINT>(rect.right - rect.left)));
        return true;
    case Kind::Level:
        return m_Container->WritePixels(m_Face, m_Level, rect, source, pitch);
    case Kind::Depth:
        // Depth surfaces cannot be written from memory; the caller gets a failure and nothing
        // changes.
        return false;
    case Kind::Color:
        break;
    }
    const NuGLFormat* format = NuGLFindFormat(m_Format);
    NuGLDevice* device = OwningDevice();
    if (!format || !device || !format->ClientFormat)
        return false;
    const UINT pixelBytes = NuD3D9FindFormat(m_Format)->BytesPerPixel;
    // As in ReadPixels, the pitch is turned into pixels and the setting is put back to 0
    // afterwards, so that later uploads are not skewed.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / pixelBytes));
    const GLsizei width = rect.right - rect.left;
    const GLsizei height = rect.bottom - rect.top;
    // Always writes the single-sampled texture, which is the surface itself when there is no
    // multisampling.
    glTextureSubImage2D(m_Texture, 0, rect.left, rect.top, width, height, format->ClientFormat, format->ClientType, source);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (m_Samples) {
        // The single-sampled copy receives the pixels, then every sample.
        const GLuint from = device->ScratchFramebuffer(0);
        // Both scratch framebuffers are needed at once here, one as source and one as destination,
        // so anything attached to them before is lost.
        const GLuint to = device->ScratchFramebuffer(1);
        DetachAll(from);
        DetachAll(to);
        glNamedFramebufferTexture(from, GL_COLOR_ATTACHMENT0, m_Texture, 0);
        glNamedFramebufferRenderbuffer(to, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Renderbuffer);
        glDisable(GL_SCISSOR_TEST);
        // Copies just the written rectangle, so the rest of the multisampled image keeps what was
        // drawn. Without this step the next resolve would overwrite the texture and the new pixels
        // would vanish.
        glBlitNamedFramebuffer(from, to, rect.left, rect.top, rect.right, rect.bottom, rect.left, rect.top, rect.right,
                               rect.bottom, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // Errors are not cleared at the start, so one left by an earlier call also makes this return
    // false.
    return glGetError() == GL_NO_ERROR;
}
