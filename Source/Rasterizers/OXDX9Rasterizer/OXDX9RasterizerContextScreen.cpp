// The colour, depth and stencil buffers read into memory, an image written
// into the back buffer, and transparent mode: the parts of the screen that
// were drawn over are restored from a backup instead of cleared.
#include "OXDX9Formats.h"
#include "OXDX9RasterizerContext.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// Moves pixels between Direct3D 9 surfaces and plain memory, and puts back drawn-over parts of the
// back buffer. Reading and writing share one pattern: get the surface, clip the rectangle to it,
// go through a system-memory surface for colour, then release whatever was obtained. Depth and
// stencil are read by locking their surface directly, 16-bit words being widened to grey. In
// transparent mode, dirty rectangles gather in m_DirtyRects or collapse into m_DirtyWholeScreen,
// and RestoreScreenBackup copies those areas from m_ScreenBackup and then clears them.
constexpr int ColorBuffer = 1;
constexpr int DepthBuffer = 2;
constexpr int StencilBuffer = 4;
constexpr int MaximumDirtyRects = 64;

enum class BufferCopy { Refused, Words, Grey16 };

// The result picks how CopyRows treats each pixel: 16-bit depth words are widened to 32-bit grey,
// and other formats are copied byte for byte. Since CopyToMemory describes the output as 32 bits
// per pixel in both cases, a 16-bit format falling into the default would be read at twice its
// width.
BufferCopy DepthCopy(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
    case D3DFMT_D16:
        return BufferCopy::Grey16;
    default:
        return BufferCopy::Words;
    }
}

// Unlike depth, an unlisted format is refused, because it has no stencil bits to give. The word is
// not masked: the depth bits sharing it with the stencil are copied along.
BufferCopy StencilCopy(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D15S1:
        return BufferCopy::Grey16;
    case D3DFMT_D24S8:
    case D3DFMT_D24X4S4:
        return BufferCopy::Words;
    default:
        return BufferCopy::Refused;
    }
}

// The rectangle (the whole surface for none), toward zero as the platform's
// integer rectangles take it, clipped to the surface.
RECT ClipToSurface(const NuRect* rect, const D3DSURFACE_DESC& surface)
{
    // A description left zeroed by a failed GetDesc gives a rectangle that IsEmpty reports as
    // empty, whatever was asked for.
    RECT clipped{0, 0, static_cast<LONG>(surface.Width), static_cast<LONG>(surface.Height)};
    if (rect) {
        // Only the left and top are raised to 0 and only the right and bottom are lowered. On a
        // 640x480 surface, -5.5, 10.9, 700.2, 300 becomes 0, 10, 640, 300, while 700 to 800 across
        // becomes 700 to 640, reversed, which is why IsEmpty tests with >=.
        clipped.left = std::max<LONG>(static_cast<LONG>(rect->left), 0);
        clipped.top = std::max<LONG>(static_cast<LONG>(rect->top), 0);
        clipped.right = std::min<LONG>(static_cast<LONG>(rect->right), static_cast<LONG>(surface.Width));
        clipped.bottom = std::min<LONG>(static_cast<LONG>(rect->bottom), static_cast<LONG>(surface.Height));
    }
    return clipped;
}

bool IsEmpty(const RECT& rect)
{
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

void CopyRows(const D3DLOCKED_RECT& locked, const NuImageDescEx& image, BufferCopy copy)
{
    const auto* source = static_cast<const uint8_t*>(locked.pBits);
    for (int row = 0; row < image.Height; ++row) {
        // The two strides differ: the surface's Pitch may include padding, while the image's rows
        // are BytesPerLine apart.
        const uint8_t* from = source + static_cast<ptrdiff_t>(row) * locked.Pitch;
        uint8_t* to = image.Image + static_cast<ptrdiff_t>(row) * image.BytesPerLine;
        if (copy != BufferCopy::Grey16) {
            std::memcpy(to, from, static_cast<size_t>(image.BytesPerLine));
            continue;
        }
        for (int column = 0; column < image.Width; ++column) {
            uint16_t value;
            std::memcpy(&value, from + 2 * column, sizeof(value));
            // Scales 0..65535 to 0..255 and repeats the byte in blue, green and red: 32768 * 255 /
            // 65535 is 127, giving 0x7F7F7F. The largest product, 65535 * 255, still fits in 32
            // bits. Multiplying before dividing matters, as the integer division would otherwise
            // lose nearly every value.
            const uint32_t grey = static_cast<uint32_t>(value) * 255 / 65535 * 0x010101;
            std::memcpy(to + 4 * column, &grey, sizeof(grey));
        }
    }
}

} // namespace

int OXDX9RasterizerContext::CopyToMemory(NuRect* rect, int bufferKind, NuImageDescEx& image)
{
    if (!m_Device || (bufferKind != ColorBuffer && bufferKind != DepthBuffer && bufferKind != StencilBuffer))
        return 0;
    IDirect3DSurface9* surface = nullptr;
    // Both calls add a reference to the surface they hand out, so every exit after this point has
    // to release it.
    const HRESULT found = bufferKind == ColorBuffer
                              ? m_Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface)
                              : m_Device->GetDepthStencilSurface(&surface);
    if (FAILED(found) || !surface)
        return 0;
    D3DSURFACE_DESC desc{};
    BufferCopy copy = BufferCopy::Words;
    bool described = SUCCEEDED(surface->GetDesc(&desc));
    if (described && bufferKind == ColorBuffer) {
        const NU_PIXELFORMAT format = D3DFormatToPixelFormat(desc.Format);
        described = format != UNKNOWN_PF;
        NuPixelFormat2ImageDesc(format, image);
    } else if (described) {
        copy = bufferKind == DepthBuffer ? DepthCopy(desc.Format) : StencilCopy(desc.Format);
        image.BitsPerPixel = 32;
        image.RedMask = 0xFF0000;
        image.GreenMask = 0xFF00;
        image.BlueMask = 0xFF;
        image.AlphaMask = 0;
        image.Flags = 0;
    }
    const RECT clipped = ClipToSurface(rect, desc);
    if (!described || copy == BufferCopy::Refused || IsEmpty(clipped)) {
        surface->Release();
        return 0;
    }
    image.Width = clipped.right - clipped.left;
    image.Height = clipped.bottom - clipped.top;
    // Rows are packed without padding. A 640x480 depth read gives 640 * 4 = 2560 bytes a line and
    // 1228800 in all, so the caller's buffer must hold that many.
    image.BytesPerLine = image.Width * (image.BitsPerPixel / 8);
    const int bytes = image.BytesPerLine * image.Height;
    // Without pixels the call tells the size: the render engine's dumps
    // ask it first.
    if (image.BytesPerLine == 0 || !image.Image) {
        surface->Release();
        return image.BytesPerLine == 0 ? 0 : bytes;
    }
    // Stays equal to surface unless a system-memory copy takes its place; the comparison near the
    // end uses this to avoid releasing the same surface twice.
    IDirect3DSurface9* locked = surface;
    if (bufferKind == ColorBuffer) {
        IDirect3DSurface9* copyOfColor = nullptr;
        // A back buffer can normally not be locked, so its pixels go through a system-memory
        // surface. GetRenderTargetData requires the same size and format, so the whole buffer is
        // copied and the clipping waits for the lock. If the surface can't be created, the back
        // buffer itself is tried.
        if (SUCCEEDED(m_Device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                            &copyOfColor, nullptr)) &&
            copyOfColor) {
            locked = copyOfColor;
            if (FAILED(m_Device->GetRenderTargetData(surface, copyOfColor))) {
                copyOfColor->Release();
                surface->Release();
                return 0;
            }
        }
    }
    D3DLOCKED_RECT pixels{};
    int written = 0;
    // Locking with the rectangle makes pBits point at its first pixel, so CopyRows counts rows and
    // columns from zero.
    if (SUCCEEDED(locked->LockRect(&pixels, &clipped, D3DLOCK_READONLY))) {
        if (pixels.pBits) {
            CopyRows(pixels, image, copy);
            written = bytes;
        }
        locked->UnlockRect();
    }
    if (locked != surface)
        locked->Release();
    surface->Release();
    return written;
}

int OXDX9RasterizerContext::CopyFromMemory(NuRect* rect, int bufferKind, const NuImageDescEx& image)
{
    if (!m_Device || bufferKind != ColorBuffer || !image.Image || image.Width <= 0 || image.Height <= 0 ||
        image.BytesPerLine <= 0)
        return 0;
    IDirect3DSurface9* backBuffer = nullptr;
    if (FAILED(m_Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) || !backBuffer)
        return 0;
    D3DSURFACE_DESC desc{};
    const bool described = SUCCEEDED(backBuffer->GetDesc(&desc));
    const RECT clipped = ClipToSurface(rect, desc);
    // UpdateSurface does not convert formats, so the image must already have the back buffer's
    // pixel size; a different depth is refused below.
    const int bitsPerPixel = NuGetPixelFormatInfo(D3DFormatToPixelFormat(desc.Format)).BitsPerPixel;
    IDirect3DSurface9* staging = nullptr;
    if (!described || IsEmpty(clipped) || bitsPerPixel == 0 || image.BitsPerPixel != bitsPerPixel ||
        FAILED(m_Device->CreateOffscreenPlainSurface(static_cast<UINT>(image.Width), static_cast<UINT>(image.Height),
                                                     desc.Format, D3DPOOL_SYSTEMMEM, &staging, nullptr)) ||
        !staging) {
        backBuffer->Release();
        return 0;
    }
    int read = 0;
    D3DLOCKED_RECT pixels{};
    if (SUCCEEDED(staging->LockRect(&pixels, nullptr, 0)) && pixels.pBits) {
        // The smaller stride bounds the copy, so neither the source row nor the staging row is
        // overrun.
        const size_t rowBytes = static_cast<size_t>(std::min(image.BytesPerLine, pixels.Pitch));
        for (int row = 0; row < image.Height; ++row)
            std::memcpy(static_cast<uint8_t*>(pixels.pBits) + static_cast<ptrdiff_t>(row) * pixels.Pitch,
                        image.Image + static_cast<ptrdiff_t>(row) * image.BytesPerLine, rowBytes);
        staging->UnlockRect();
        // Nothing is stretched: the smaller extent wins on each axis. A 100x50 image aimed at an
        // 80x60 area copies 80x50 from its top left corner.
        const RECT source{0, 0, std::min<LONG>(image.Width, clipped.right - clipped.left),
                          std::min<LONG>(image.Height, clipped.bottom - clipped.top)};
        const POINT at{clipped.left, clipped.top};
        if (SUCCEEDED(m_Device->UpdateSurface(staging, &source, backBuffer, &at)))
            read = image.BytesPerLine * image.Height;
    }
    staging->Release();
    backBuffer->Release();
    return read;
}

void OXDX9RasterizerContext::SetTransparentMode(int transparent)
{
    if (transparent == m_TransparentMode)
        return;
    m_TransparentMode = transparent;
    // Rectangles gathered so far have no use once the mode is off, and must not be restored when
    // it is switched on again.
    if (!transparent)
        ClearDirtyRects();
}

void OXDX9RasterizerContext::AddDirtyRect(NuRect* rect)
{
    if (!rect) {
        m_DirtyWholeScreen = 1;
        return;
    }
    // Kept as the integer rectangles the restore copies.
    const NuRect whole(static_cast<float>(static_cast<int32_t>(rect->left)),
                       static_cast<float>(static_cast<int32_t>(rect->top)),
                       static_cast<float>(static_cast<int32_t>(rect->right)),
                       static_cast<float>(static_cast<int32_t>(rect->bottom)));
    // Once the whole screen is marked, single rectangles add nothing. Reversed ones, and those
    // that truncate to no width or height, are dropped too: 10.2 to 10.9 becomes 10 to 10.
    if (m_DirtyWholeScreen || whole.left >= whole.right || whole.top >= whole.bottom)
        return;
    m_DirtyRects.PushBack(whole);
    // The 65th rectangle turns the list into a full restore, which bounds both the list and the
    // number of copies per restore.
    if (m_DirtyRects.Size() > MaximumDirtyRects)
        m_DirtyWholeScreen = 1;
}

void OXDX9RasterizerContext::RestoreScreenBackup()
{
    if (!m_TransparentMode || !m_Device)
        return;
    IDirect3DSurface9* backBuffer = nullptr;
    if (FAILED(m_Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) || !backBuffer)
        return;
    D3DSURFACE_DESC desc{};
    bool ready = SUCCEEDED(backBuffer->GetDesc(&desc));
    if (ready && !m_ScreenBackup) {
        // Made when first needed; system-memory surfaces start zero-filled.
        ready = SUCCEEDED(m_Device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                                 D3DPOOL_SYSTEMMEM, &m_ScreenBackup, nullptr)) &&
                m_ScreenBackup;
        // A failed creation leaves the pointer null, so the next call tries again.
        if (!ready)
            m_ScreenBackup = nullptr;
    }
    // The dirty rectangles are kept on this path, so a later call can still restore them.
    if (!ready) {
        backBuffer->Release();
        return;
    }
    // An empty list means the whole screen here, not that there is nothing to do.
    if (m_DirtyWholeScreen || m_DirtyRects.IsEmpty()) {
        m_Device->UpdateSurface(m_ScreenBackup, nullptr, backBuffer, nullptr);
    } else {
        for (const NuRect& dirty : m_DirtyRects) {
            // Rectangles may pass the screen's edges; their visible part is restored.
            const RECT area = ClipToSurface(&dirty, desc);
            if (IsEmpty(area))
                continue;
            const POINT at{area.left, area.top};
            m_Device->UpdateSurface(m_ScreenBackup, &area, backBuffer, &at);
        }
    }
    backBuffer->Release();
    ClearDirtyRects();
}
