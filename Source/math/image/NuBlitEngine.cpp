/*
 * Carries out image operations row by row: it identifies the formats of the image descriptors,
 * picks a row kernel from its tables, fills a NuBlitInfo record and calls the kernel for each row.
 * The tables are rebuilt from scratch when the SIMD back end changes, scalar kernels first and the
 * overrides of the instruction sets after them. Blits share one record, m_BlitInfo, and one
 * scratch row, so public operations hold m_Mutex throughout. They call one another while holding
 * it, which needs a recursive mutex. The NuDo functions at the end forward to the single global
 * engine.
 */
#include "NuBlitEngine.h"

#include "NuBlitAlphaKernels.h"
#include "NuBlitConvertKernels.h"
#include "NuBlitResampleKernels.h"
#include "NuKernelSelection.h"
#include "NuMemory.h"
#include "NuSIMDBackend.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <iterator>

// These definitions give the in-class constants storage, which is needed as soon as one is bound
// to a reference or has its address taken.
const int NuBlitEngine::TABLE_SIZE;
const int NuBlitEngine::FORMAT_TABLE_SIZE;
const int NuBlitEngine::ALPHA_TABLE_SIZE;

NuBlitEngine TheBlitter;

namespace {

void SelectBlitterKernels(int effectiveBackend) { TheBlitter.ApplySIMDMode(effectiveBackend); }

// Registered after TheBlitter is built (same translation unit), so a back
// end already applied reaches a constructed engine.
[[maybe_unused]] const bool blitterSelectorRegistered =
    (NuRegisterKernelSelector(NuKernelModule::Blitter, SelectBlitterKernels), true);

// Several back ends share a mode: SSSE3, SSE4.1 and AVX all give 3. A value without a case of its
// own falls back to 1.
int ModeOfBackend(int backend)
{
    switch (backend) {
    case NU_SIMD_BACKEND_SSE2:
        return 2;
    case NU_SIMD_BACKEND_SSSE3:
    case NU_SIMD_BACKEND_SSE4_1:
    case NU_SIMD_BACKEND_AVX:
        return 3;
    case NU_SIMD_BACKEND_AVX2:
        return 6;
    default:
        return 1;
    }
}

// Relies on the DXT formats being consecutive in the enumeration.
bool IsCompressed(int format) { return format >= _DXT1 && format <= _DXT5; }

// The division rounds down, so depths of 32 to 39 bits count as 4 bytes and depths below 8 as 0.
// Callers must reject 0 before using the result minus 1 as an index.
int BytesPerPixel(const NuImageDescEx& desc) { return desc.BitsPerPixel / 8; }

// Besides guarding the row loops, this keeps zero sizes away from the step divisions in
// DoBlitWithResize.
bool HasPixels(const NuImageDescEx& desc) { return desc.Image != nullptr && desc.Width > 0 && desc.Height > 0; }

bool IsPaletted(const NuImageDescEx& desc) { return desc.PaletteEntries > 0 && desc.Palette != nullptr; }

bool SameSize(const NuImageDescEx& a, const NuImageDescEx& b) { return a.Width == b.Width && a.Height == b.Height; }

// The row number is 64 bits wide so that the offset does not overflow: row 40000 at 65536 bytes
// per line lies 2,621,440,000 bytes in, beyond a 32-bit int.
uint8_t* RowOf(const NuImageDescEx& desc, int64_t y)
{
    return desc.Image + static_cast<ptrdiff_t>(y * desc.BytesPerLine);
}

bool Usable32(const NuImageDescEx& desc) { return desc.BitsPerPixel == 32 && HasPixels(desc); }

// Runs a hot-path kernel on each row of a 32-bit image with a fresh record
// (only Width and the rows set), or the engine's own loop where it is empty.
template <class Fallback>
void ForEachRow(const NuImageDescEx& desc, NuBlitFunction kernel, bool setSourceRow, Fallback fallback)
{
    for (int y = 0; y < desc.Height; ++y) {
        uint8_t* row = RowOf(desc, y);
        if (kernel) {
            // A zeroed local record keeps masks, palette and stamp of an earlier blit in
            // m_BlitInfo from reaching the kernel.
            NuBlitInfo info{};
            info.Width = desc.Width;
            info.DestinationRow = row;
            // Kernels that read a source are given the destination row itself and so work in
            // place.
            if (setSourceRow)
                info.SourceRow = row;
            kernel(info);
        } else {
            fallback(row);
        }
    }
}

} // namespace

// No lock is taken, as no other thread can use the engine before it is constructed.
NuBlitEngine::NuBlitEngine() : m_BlitInfo{}, m_Mode(ModeOfBackend(NuGetSIMDEffectiveBackend())), m_OperationStamp(1)
{
    RebuildTablesUnlocked();
}

NuBlitEngine::~NuBlitEngine() = default;

NU_PIXELFORMAT NuBlitEngine::GetPixelFormat(const NuImageDescEx& desc)
{
    // A Flags value in this range decides the format alone, before bit depth or masks are looked
    // at.
    if (desc.Flags >= _DXT1 && desc.Flags <= _32_X8L8V8U8)
        return static_cast<NU_PIXELFORMAT>(desc.Flags);
    // The first entry with the same depth and masks wins, so if two formats were described alike
    // the lower one would be returned.
    for (int format = _32_ARGB8888; format <= _16_ABGR4444; ++format) {
        const NuPixelFormatInfo& info = NuGetPixelFormatInfo(static_cast<NU_PIXELFORMAT>(format));
        if (info.BitsPerPixel == desc.BitsPerPixel && info.RedMask == desc.RedMask &&
            info.GreenMask == desc.GreenMask && info.BlueMask == desc.BlueMask && info.AlphaMask == desc.AlphaMask)
            return static_cast<NU_PIXELFORMAT>(format);
    }
    return UNKNOWN_PF;
}

void NuBlitEngine::ConvertPixelFormat(NU_PIXELFORMAT format, NuImageDescEx& desc)
{
    // An unsupported format leaves the descriptor as it was. Otherwise only depth, masks and Flags
    // change; size, pitch and pixels stay with the caller.
    if (format < _32_ARGB8888 || format > _32_X8L8V8U8)
        return;
    const NuPixelFormatInfo& info = NuGetPixelFormatInfo(format);
    desc.BitsPerPixel = info.BitsPerPixel;
    desc.RedMask = info.RedMask;
    desc.GreenMask = info.GreenMask;
    desc.BlueMask = info.BlueMask;
    desc.AlphaMask = info.AlphaMask;
    // Flags must go back to 0 for formats described by masks, or GetPixelFormat would still return
    // the earlier special format.
    desc.Flags = format >= _DXT1 ? static_cast<uint32_t>(format) : 0;
}

const char* NuBlitEngine::PixelFormat2String(NU_PIXELFORMAT format)
{
    // The unsigned cast turns a negative value into a large one, so a single comparison covers
    // both ends.
    if (static_cast<unsigned>(format) >= MAX_PIXEL_FORMATS)
        return "";
    return NuGetPixelFormatInfo(format).Description;
}

void NuBlitEngine::ApplySIMDMode(int backend)
{
    // The lock makes the switch wait for a running operation, so the tables never change between
    // two rows of one image.
    Lock lock(m_Mutex);
    m_Mode = ModeOfBackend(backend);
    RebuildTablesUnlocked();
}

void NuBlitEngine::RebuildTables()
{
    Lock lock(m_Mutex);
    RebuildTablesUnlocked();
}

void NuBlitEngine::RebuildTablesUnlocked()
{
    // The order matters. Everything is cleared and given its scalar kernel first, so a change to a
    // lower mode leaves no faster kernel behind, and the overrides come last because a reset after
    // them would erase their entries. Callers other than the constructor hold m_Mutex.
    ResetDispatchTables();
    BuildGenericTables();
    BuildX86Table();
    ResetHotPathKernels();
    ApplySSE2Overrides();
    ApplySSSE3Overrides();
    ApplyAVX2Overrides();
}

void NuBlitEngine::ResetDispatchTables()
{
    // The builders below fill only some slots. A null slot means there is no such kernel, and the
    // lookups test for it.
    std::fill(std::begin(m_GenericTable), std::end(m_GenericTable), nullptr);
    for (auto& row : m_FormatTable)
        std::fill(std::begin(row), std::end(row), nullptr);
    std::fill(std::begin(m_SetAlphaTable), std::end(m_SetAlphaTable), nullptr);
    std::fill(std::begin(m_CopyAlphaTable), std::end(m_CopyAlphaTable), nullptr);
    std::fill(std::begin(m_PaletteTable), std::end(m_PaletteTable), nullptr);
}

void NuBlitEngine::BuildGenericTables()
{
    std::copy(std::begin(NuBlitGenericConverters), std::end(NuBlitGenericConverters), m_GenericTable);
    // Slots are indexed by bytes per pixel minus 1. Slot 2 stays null, so without an override
    // alpha operations do nothing on 3-byte pixels.
    m_SetAlphaTable[0] = NuBlitSetAlpha8;
    m_SetAlphaTable[1] = NuBlitSetAlpha16;
    m_SetAlphaTable[3] = NuBlitSetAlpha32;
    m_CopyAlphaTable[0] = NuBlitCopyAlpha8;
    m_CopyAlphaTable[1] = NuBlitCopyAlpha16;
    m_CopyAlphaTable[3] = NuBlitCopyAlpha32;
}

void NuBlitEngine::BuildX86Table()
{
    // The table is indexed by source format, then destination format. Each pair set here has
    // ARGB8888 on one side; a pair such as RGB565 to ARGB4444 finds null and uses a mask-driven
    // converter.
    auto& fromARGB = m_FormatTable[_32_ARGB8888];
    fromARGB[_32_RGB888] = NuBlitARGB8888ToRGB888;
    fromARGB[_24_RGB888] = NuBlitARGB8888ToRGB24;
    fromARGB[_16_RGB565] = NuBlitARGB8888ToRGB565;
    fromARGB[_16_RGB555] = NuBlitARGB8888ToRGB555;
    fromARGB[_16_ARGB1555] = NuBlitARGB8888ToARGB1555;
    fromARGB[_16_ARGB4444] = NuBlitARGB8888ToARGB4444;
    fromARGB[_32_ABGR8888] = NuBlitSwapRedBlue32;
    fromARGB[_32_RGBA8888] = NuBlitARGB8888ToRGBA8888;
    fromARGB[_32_BGRA8888] = NuBlitReverseBytes32;

    m_FormatTable[_32_RGB888][_32_ARGB8888] = NuBlitRGB888ToARGB8888;
    m_FormatTable[_24_RGB888][_32_ARGB8888] = NuBlitRGB24ToARGB8888;
    m_FormatTable[_16_RGB565][_32_ARGB8888] = NuBlitRGB565ToARGB8888;
    m_FormatTable[_16_RGB555][_32_ARGB8888] = NuBlitRGB555ToARGB8888;
    m_FormatTable[_16_ARGB1555][_32_ARGB8888] = NuBlitARGB1555ToARGB8888;
    m_FormatTable[_16_ARGB4444][_32_ARGB8888] = NuBlitARGB4444ToARGB8888;
    // Swapping and reversing bytes undo themselves, so they serve both directions, while RGBA8888
    // needs a separate kernel for each.
    m_FormatTable[_32_ABGR8888][_32_ARGB8888] = NuBlitSwapRedBlue32;
    m_FormatTable[_32_RGBA8888][_32_ARGB8888] = NuBlitRGBA8888ToARGB8888;
    m_FormatTable[_32_BGRA8888][_32_ARGB8888] = NuBlitReverseBytes32;

    // Indexed by destination bytes per pixel minus 1. A 16-bit destination with alpha bypasses
    // slot 1 in GetBlitFunction.
    m_PaletteTable[0] = NuBlitPaletteToIndex;
    m_PaletteTable[1] = NuBlitPaletteTo16;
    m_PaletteTable[2] = NuBlitPaletteTo24;
    m_PaletteTable[3] = NuBlitPaletteTo32;
}

void NuBlitEngine::ResetHotPathKernels()
{
    // Null selects the engine's own loop over a range function. The entries set here have scalar
    // kernels that take a NuBlitInfo and so fit the slot directly.
    m_Fill32 = nullptr;
    m_Fill16 = nullptr;
    m_Premultiply = NuBlitPremultiply;
    m_Unpremultiply = NuBlitUnpremultiply;
    m_SwapRedBlue = NuBlitSwapRedBlue32;
    m_ClearAlpha = nullptr;
    m_SetFullAlpha = nullptr;
    m_Invert = nullptr;
    m_Grayscale = nullptr;
    m_MultiplyBlend = nullptr;
}

NuBlitFunction NuBlitEngine::GetBlitFunction(const NuImageDescEx& source, const NuImageDescEx& destination)
{
    // The choice runs from special to general: palette kernel, plain copy, format-pair kernel,
    // then converter by pixel size. Null means the pair is not supported, and the blits then leave
    // the destination untouched.
    Lock lock(m_Mutex);
    const int sourceFormat = GetPixelFormat(source);
    const int destinationFormat = GetPixelFormat(destination);

    // Palettes are tested before formats because the source pixels are indices; a mask-driven
    // converter would read them as colours.
    if (IsPaletted(source) && source.BitsPerPixel >= 8 && source.BitsPerPixel <= 15 && destination.BitsPerPixel >= 8 &&
        destination.BitsPerPixel <= 39) {
        NuBlitFunction kernel = nullptr;
        // An 8-bit destination takes the indices as they are. Deeper ones need colours, hence the
        // minimum of 3 bytes per palette entry.
        if (destination.BitsPerPixel <= 15)
            kernel = m_PaletteTable[0];
        else if (source.BytesPerPaletteEntry < 3)
            return nullptr;
        else if (destination.BitsPerPixel <= 23 && destination.AlphaMask != 0)
            kernel = NuBlitPaletteTo16Alpha;
        else
            kernel = m_PaletteTable[BytesPerPixel(destination) - 1];
        // An empty slot does not end the search; the format and size rules below are tried next.
        if (kernel)
            return kernel;
    }

    // Two unknown formats also compare equal, but their masks may differ, so they go on to the
    // mask-driven converters instead of being copied.
    if (sourceFormat == destinationFormat) {
        if (sourceFormat != UNKNOWN_PF)
            return NuBlitCopyRow;
    } else if (sourceFormat != UNKNOWN_PF) {
        // A compressed source can only be copied to the same format, which was handled above.
        if (IsCompressed(sourceFormat))
            return nullptr;
        // Both indices must lie among the mask-described formats before the table is read; an
        // unknown destination falls through to the converter by size.
        if (sourceFormat <= _16_ABGR4444 && destinationFormat >= _32_ARGB8888 && destinationFormat <= _16_ABGR4444 &&
            m_FormatTable[sourceFormat][destinationFormat])
            return m_FormatTable[sourceFormat][destinationFormat];
    }
    if (IsCompressed(destinationFormat))
        return nullptr;

    const int sourceBytes = BytesPerPixel(source);
    const int destinationBytes = BytesPerPixel(destination);
    // Depths below 8 bits give 0 bytes and are refused here, before the subtraction would make a
    // negative index. 2 bytes to 4 bytes selects slot 7.
    if (sourceBytes >= 1 && sourceBytes <= 4 && destinationBytes >= 1 && destinationBytes <= 4)
        return m_GenericTable[(sourceBytes - 1) * 4 + (destinationBytes - 1)];
    return nullptr;
}

NuBlitFunction NuBlitEngine::GetSetAlphaFunction(const NuImageDescEx& desc)
{
    Lock lock(m_Mutex);
    const int bytes = BytesPerPixel(desc);
    // Null for an image without alpha, for an odd pixel size and for a size whose slot is empty,
    // so the caller has to test the result.
    if (desc.AlphaMask == 0 || bytes < 1 || bytes > 4)
        return nullptr;
    return m_SetAlphaTable[bytes - 1];
}

NuBlitFunction NuBlitEngine::GetCopyAlphaFunction(const NuImageDescEx& desc)
{
    Lock lock(m_Mutex);
    const int bytes = BytesPerPixel(desc);
    if (desc.AlphaMask == 0 || bytes < 1 || bytes > 4)
        return nullptr;
    return m_CopyAlphaTable[bytes - 1];
}

void NuBlitEngine::SetupBlitInfo(NuBlitInfo& info, const NuImageDescEx& source, const NuImageDescEx& destination)
{
    // The kernels need the shift as the position of a field's lowest bit and the count as its
    // width. A mask of 0x07E0 calls for 5 and 6.
    const auto shift = [](uint32_t mask) { return static_cast<int32_t>(GetBitShift(mask)); };
    const auto bits = [](uint32_t mask) { return static_cast<int32_t>(GetBitCount(mask)); };

    info.SourceBytesPerPixel = BytesPerPixel(source);
    info.DestinationBytesPerPixel = BytesPerPixel(destination);
    // Width and row size follow the source. DoBlitWithResize replaces both, while rows, pitches
    // and the stamp are left to the caller.
    info.Width = source.Width;
    info.SourceRowSize = info.SourceBytesPerPixel * source.Width;

    info.SourceRedMask = source.RedMask;
    info.SourceGreenMask = source.GreenMask;
    info.SourceBlueMask = source.BlueMask;
    info.SourceAlphaMask = source.AlphaMask;
    info.DestinationRedMask = destination.RedMask;
    info.DestinationGreenMask = destination.GreenMask;
    info.DestinationBlueMask = destination.BlueMask;
    info.DestinationAlphaMask = destination.AlphaMask;

    info.SourceRedShift = shift(source.RedMask);
    info.SourceGreenShift = shift(source.GreenMask);
    info.SourceBlueShift = shift(source.BlueMask);
    info.SourceAlphaShift = shift(source.AlphaMask);
    info.DestinationRedShift = shift(destination.RedMask);
    info.DestinationGreenShift = shift(destination.GreenMask);
    info.DestinationBlueShift = shift(destination.BlueMask);
    info.DestinationAlphaShift = shift(destination.AlphaMask);

    info.SourceRedBits = bits(source.RedMask);
    info.SourceGreenBits = bits(source.GreenMask);
    info.SourceBlueBits = bits(source.BlueMask);
    info.SourceAlphaBits = bits(source.AlphaMask);
    info.DestinationRedBits = bits(destination.RedMask);
    info.DestinationGreenBits = bits(destination.GreenMask);
    info.DestinationBlueBits = bits(destination.BlueMask);
    info.DestinationAlphaBits = bits(destination.AlphaMask);

    info.InverseDestinationAlphaMask = ~destination.AlphaMask;
    info.SourcePalette = source.Palette;
    info.SourcePaletteEntries = source.PaletteEntries;
    info.SourcePaletteEntrySize = source.BytesPerPaletteEntry;
}

uint32_t NuBlitEngine::NextOperationStamp()
{
    Lock lock(m_Mutex);
    // When the counter wraps, 0 is skipped, so no operation ever gets the stamp of a zeroed
    // record. The palette caches compare this number to tell one operation from the next.
    if (++m_OperationStamp == 0)
        m_OperationStamp = 1;
    return m_OperationStamp;
}

void NuBlitEngine::DoBlit(const NuImageDescEx& source, const NuImageDescEx& destination)
{
    Lock lock(m_Mutex);
    // Only a 32-bit source may differ in size from the destination, because resizing passes
    // through a row of 32-bit pixels.
    if (source.BitsPerPixel != 32 && !SameSize(source, destination))
        return;
    if (!HasPixels(source) || !HasPixels(destination))
        return;
    // Colours going to a paletted image have to be matched to a palette, which no row kernel does.
    if (destination.PaletteEntries > 0 && source.PaletteEntries == 0) {
        QuantizeImage(source, destination);
        return;
    }
    const NuBlitFunction kernel = GetBlitFunction(source, destination);
    if (!kernel)
        return;

    SetupBlitInfo(m_BlitInfo, source, destination);
    m_BlitInfo.SourcePitch = source.BytesPerLine;
    m_BlitInfo.DestinationPitch = destination.BytesPerLine;
    // One stamp covers all rows, so a 16-bit palette table is built for the first row and reused
    // for the others.
    m_BlitInfo.OperationStamp = NextOperationStamp();

    // The same kernel is used for resizing; it then reads a resampled row instead of the source
    // image.
    if (!SameSize(source, destination)) {
        DoBlitWithResize(source, destination, kernel);
        return;
    }
    for (int y = 0; y < source.Height; ++y) {
        m_BlitInfo.SourceRow = RowOf(source, y);
        m_BlitInfo.DestinationRow = RowOf(destination, y);
        kernel(m_BlitInfo);
    }
}

void NuBlitEngine::DoBlitUpsideDown(const NuImageDescEx& source, const NuImageDescEx& destination)
{
    Lock lock(m_Mutex);
    // Flipping does not resize, so a difference in size ends the call whatever the depth.
    if (!SameSize(source, destination) || !HasPixels(source) || !HasPixels(destination))
        return;

    if (destination.PaletteEntries > 0 && source.PaletteEntries == 0) {
        // Quantize into a buffer laid out as the destination, then flip the
        // indices into place.
        const int64_t bufferSize = static_cast<int64_t>(destination.Height) * destination.BytesPerLine;
        // A pitch that is zero or negative gives no usable buffer size.
        if (bufferSize <= 0)
            return;
        uint8_t* buffer = static_cast<uint8_t*>(mynewarray(static_cast<size_t>(bufferSize)));
        if (!buffer)
            return;
        // The copy keeps size, pitch, format and palette of the destination, and only the pixel
        // pointer is redirected.
        NuImageDescEx bufferDesc = destination;
        bufferDesc.Image = buffer;
        // The buffer has the palette entries of the destination, so the nested call skips this
        // branch and recursion ends after one level. It overwrites m_BlitInfo, which has not been
        // set up yet here.
        if (QuantizeImage(source, bufferDesc))
            DoBlitUpsideDown(bufferDesc, destination);
        mydeletearray(buffer);
        return;
    }

    const NuBlitFunction kernel = GetBlitFunction(source, destination);
    if (!kernel)
        return;
    SetupBlitInfo(m_BlitInfo, source, destination);
    m_BlitInfo.SourcePitch = source.BytesPerLine;
    m_BlitInfo.DestinationPitch = destination.BytesPerLine;
    m_BlitInfo.OperationStamp = NextOperationStamp();
    for (int y = 0; y < destination.Height; ++y) {
        // With 4 rows, destination rows 0, 1, 2, 3 take source rows 3, 2, 1, 0. The images must
        // not share pixels, or rows would be overwritten before they are read.
        m_BlitInfo.SourceRow = RowOf(source, source.Height - 1 - y);
        m_BlitInfo.DestinationRow = RowOf(destination, y);
        kernel(m_BlitInfo);
    }
}

void NuBlitEngine::DoBlitWithResize(const NuImageDescEx& source, const NuImageDescEx& destination,
                                    NuBlitFunction kernel)
{
    Lock lock(m_Mutex);
    // Summed in 64 bits so that two large widths cannot overflow before the limit is checked;
    // Resize takes an int.
    const int64_t scratchPixels = static_cast<int64_t>(source.Width) + destination.Width + 1;
    if (scratchPixels > INT32_MAX)
        return;
    // The scratch row only grows and is kept for later blits.
    if (m_ResizeRow.Size() < scratchPixels)
        m_ResizeRow.Resize(static_cast<int>(scratchPixels));
    // Taken after Resize, which may move the storage. The output starts source.Width pixels in,
    // leaving room for destination.Width + 1 pixels.
    uint32_t* resizedRow = m_ResizeRow.Begin() + source.Width;

    // DoBlit set the record up for the source image; from here the kernel reads the resampled row,
    // so width, size and source row are replaced.
    m_BlitInfo.Width = destination.Width;
    // NuBlitCopyRow goes by this size and not by Width. Left at the source's value, a same-format
    // copy would stop short when enlarging.
    m_BlitInfo.SourceRowSize = destination.Width * 4;
    m_BlitInfo.SourceRow = reinterpret_cast<const uint8_t*>(resizedRow);

    NuBlitResizeInfo resize{};
    // Steps are fixed point with 16 fraction bits, computed in 64 bits: 300 pixels to 200 gives
    // 98304, or 1.5 source pixels per destination pixel.
    resize.HorizontalStep = static_cast<int64_t>(source.Width) * 65536 / destination.Width;
    resize.VerticalStep = static_cast<int64_t>(source.Height) * 65536 / destination.Height;
    resize.SourceWidth = source.Width;
    resize.DestinationWidth = destination.Width;
    resize.SourceHeight = source.Height;
    resize.DestinationHeight = destination.Height;
    // Dividing by 4 is right because DoBlit lets only 32-bit sources get here.
    resize.SourcePitchInPixels = source.BytesPerLine >> 2;
    resize.OutputRow = resizedRow;
    resize.InputRow = source.Image;

    // Equal widths need no horizontal scaling; in that case only the heights differ.
    NuBlitResampleFunction resample = NuBlitResampleCopy;
    if (source.Width < destination.Width)
        resample = NuBlitResampleEnlarge;
    else if (source.Width > destination.Width)
        resample = NuBlitResampleReduce;

    // Nearest source row, rounded down; no vertical interpolation.
    for (int y = 0; y < destination.Height; ++y) {
        // Reducing 100 rows to 40 gives a step of 163840, or 2.5, so row 3 reads source row 491520
        // >> 16 = 7.
        const int64_t sourceRow = std::min<int64_t>((y * resize.VerticalStep) >> 16, source.Height - 1);
        resize.InputRow = RowOf(source, sourceRow);
        resample(resize);
        m_BlitInfo.DestinationRow = RowOf(destination, y);
        kernel(m_BlitInfo);
    }
}

void NuBlitEngine::SetupAlphaInfo(const NuImageDescEx& desc, int bytes)
{
    // Only destination and alpha fields are refreshed. Source masks and palette may still be those
    // of an earlier blit, so an alpha kernel must not depend on them.
    m_BlitInfo.DestinationBytesPerPixel = bytes;
    m_BlitInfo.DestinationAlphaMask = desc.AlphaMask;
    m_BlitInfo.InverseDestinationAlphaMask = ~desc.AlphaMask;
    m_BlitInfo.DestinationAlphaShift = static_cast<int32_t>(GetBitShift(desc.AlphaMask));
    m_BlitInfo.DestinationAlphaBits = static_cast<int32_t>(GetBitCount(desc.AlphaMask));
    m_BlitInfo.Width = desc.Width;
    m_BlitInfo.DestinationPitch = desc.BytesPerLine;
    m_BlitInfo.OperationStamp = NextOperationStamp();
}

void NuBlitEngine::DoAlphaBlit(const NuImageDescEx& desc, uint8_t alphaValue)
{
    Lock lock(m_Mutex);
    const int bytes = BytesPerPixel(desc);
    // A Width of 0 passes, and a Height of 0 or less simply runs no rows.
    if (desc.AlphaMask == 0 || !desc.Image || desc.Width < 0 || bytes < 1 || bytes > 4)
        return;
    const NuBlitFunction kernel = m_SetAlphaTable[bytes - 1];
    if (!kernel)
        return;

    SetupAlphaInfo(desc, bytes);

    // The value keeps its top bits when the field is narrower than a byte.
    const int shift = std::countr_zero(desc.AlphaMask);
    // Counts the run of set bits from the lowest one, so the alpha mask is expected to be one
    // unbroken field.
    const int fieldBits = std::countr_one(desc.AlphaMask >> shift);
    uint32_t value = alphaValue;
    if (fieldBits < 8)
        value >>= 8 - fieldBits;
    // With mask 0x8000 the shift is 15 and the field 1 bit wide: alpha 0x80 becomes 1 and is
    // placed as 0x8000, while 0x7F becomes 0. With 0xF000, alpha 0xAB is placed as 0xA000.
    m_BlitInfo.PlacedAlphaValue = desc.AlphaMask & (value << shift);

    for (int y = 0; y < desc.Height; ++y) {
        m_BlitInfo.DestinationRow = RowOf(desc, y);
        kernel(m_BlitInfo);
    }
}

void NuBlitEngine::DoAlphaBlit(const NuImageDescEx& desc, const uint8_t* alphaValues)
{
    Lock lock(m_Mutex);
    const int bytes = BytesPerPixel(desc);
    // The array must hold Width * Height bytes, 2048 for a 64 by 32 image; its length cannot be
    // checked here.
    if (desc.AlphaMask == 0 || !desc.Image || !alphaValues || desc.Width < 0 || bytes < 1 || bytes > 4)
        return;
    const NuBlitFunction kernel = m_CopyAlphaTable[bytes - 1];
    if (!kernel)
        return;

    SetupAlphaInfo(desc, bytes);

    // One alpha byte per pixel, rows packed without padding.
    const uint8_t* alphaRow = alphaValues;
    // The alpha pointer advances by Width while the image advances by its own pitch, so padding in
    // the image does not shift the values.
    for (int y = 0; y < desc.Height; ++y, alphaRow += desc.Width) {
        m_BlitInfo.SourceRow = alphaRow;
        m_BlitInfo.DestinationRow = RowOf(desc, y);
        kernel(m_BlitInfo);
    }
}

void NuBlitEngine::FillImage(const NuImageDescEx& desc, uint32_t value)
{
    Lock lock(m_Mutex);
    if (!HasPixels(desc))
        return;
    // The value is a raw pixel in the image's own format and is not converted. The depth ranges
    // below correspond to 4, 3, 2 and 1 bytes per pixel.
    const int bits = desc.BitsPerPixel;
    for (int y = 0; y < desc.Height; ++y) {
        uint8_t* row = RowOf(desc, y);
        if (bits >= 32 && bits <= 39) {
            if (m_Fill32)
                m_Fill32(reinterpret_cast<uint32_t*>(row), static_cast<unsigned>(desc.Width), value);
            else
                NuBlitFill32Range(row, 0, desc.Width, value);
        } else if (bits >= 24 && bits <= 31) {
            // Three-byte pixels have no fill kernel and are written low byte first, as the row
            // converters store them.
            for (int x = 0; x < desc.Width; ++x) {
                row[3 * x] = static_cast<uint8_t>(value);
                row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
                row[3 * x + 2] = static_cast<uint8_t>(value >> 16);
            }
        } else if (bits >= 16 && bits <= 23) {
            const uint16_t low = static_cast<uint16_t>(value);
            if (m_Fill16)
                m_Fill16(reinterpret_cast<uint16_t*>(row), static_cast<unsigned>(desc.Width), low);
            else
                NuBlitFill16Range(row, 0, desc.Width, low);
        } else if (bits >= 8 && bits <= 15) {
            std::memset(row, static_cast<uint8_t>(value), static_cast<size_t>(desc.Width));
        } else {
            // Other depths end the call on the first row with nothing written.
            return;
        }
    }
}

void NuBlitEngine::ClearAlpha(const NuImageDescEx& desc)
{
    Lock lock(m_Mutex);
    if (!Usable32(desc))
        return;
    // The alpha mask is not consulted, so this also acts on 32-bit images that declare no alpha.
    ForEachRow(desc, m_ClearAlpha, false, [&](uint8_t* row) { NuBlitClearAlphaRange(row, 0, desc.Width); });
}

void NuBlitEngine::SetFullAlpha(const NuImageDescEx& desc)
{
    Lock lock(m_Mutex);
    if (!Usable32(desc))
        return;
    ForEachRow(desc, m_SetFullAlpha, false, [&](uint8_t* row) { NuBlitSetFullAlphaRange(row, 0, desc.Width); });
}

void NuBlitEngine::InvertColors(const NuImageDescEx& desc)
{
    Lock lock(m_Mutex);
    if (!Usable32(desc))
        return;
    ForEachRow(desc, m_Invert, false, [&](uint8_t* row) { NuBlitInvertRange(row, 0, desc.Width); });
}

void NuBlitEngine::ConvertToGrayscale(const NuImageDescEx& desc)
{
    Lock lock(m_Mutex);
    if (!Usable32(desc))
        return;
    // The source row is set because grayscale kernels read one row and write another; here both
    // are the same.
    ForEachRow(desc, m_Grayscale, true, [&](uint8_t* row) { NuBlitGrayscaleRange(row, row, 0, desc.Width); });
}

void NuBlitEngine::SwapRedBlue(const NuImageDescEx& desc)
{
    Lock lock(m_Mutex);
    if (!Usable32(desc))
        return;
    // There is always a kernel to call, so the fallback is empty and never runs. The descriptor is
    // const, so its red and blue masks still describe the order before the swap.
    ForEachRow(desc, m_SwapRedBlue ? m_SwapRedBlue : NuBlitSwapRedBlue32, true, [](uint8_t*) {});
}

void NuBlitEngine::PremultiplyAlpha(const NuImageDescEx& desc)
{
    Lock lock(m_Mutex);
    // Without an alpha mask the top byte carries no meaning as a factor, so the image is left
    // alone.
    if (!Usable32(desc) || desc.AlphaMask == 0)
        return;
    ForEachRow(desc, m_Premultiply ? m_Premultiply : NuBlitPremultiply, true, [](uint8_t*) {});
}

void NuBlitEngine::UnpremultiplyAlpha(const NuImageDescEx& desc)
{
    Lock lock(m_Mutex);
    if (!Usable32(desc) || desc.AlphaMask == 0)
        return;
    // An empty pointer is replaced by the scalar kernel, which makes the empty fallback
    // unreachable here too.
    ForEachRow(desc, m_Unpremultiply ? m_Unpremultiply : NuBlitUnpremultiply, true, [](uint8_t*) {});
}

void NuBlitEngine::MultiplyBlend(const NuImageDescEx& first, const NuImageDescEx& second)
{
    Lock lock(m_Mutex);
    // The result goes into second and first is only read. Both must be 32-bit and equal in size,
    // as nothing is resized.
    if (!Usable32(first) || !Usable32(second) || !SameSize(first, second))
        return;
    for (int y = 0; y < second.Height; ++y) {
        const uint8_t* sourceRow = RowOf(first, y);
        uint8_t* destinationRow = RowOf(second, y);
        if (m_MultiplyBlend) {
            // ForEachRow handles a single image, so the two-image record is filled here, again
            // from zero.
            NuBlitInfo info{};
            info.Width = second.Width;
            info.SourceRow = sourceRow;
            info.DestinationRow = destinationRow;
            m_MultiplyBlend(info);
        } else {
            NuBlitMultiplyBlendRange(sourceRow, destinationRow, 0, second.Width);
        }
    }
}

void NuDoBlit(const NuImageDescEx& source, const NuImageDescEx& destination) { TheBlitter.DoBlit(source, destination); }

void NuDoBlitUpsideDown(const NuImageDescEx& source, const NuImageDescEx& destination)
{
    TheBlitter.DoBlitUpsideDown(source, destination);
}

// The overloads differ only in uint8_t against pointer. A literal 0 converts equally well to
// either and is ambiguous, so it has to be cast to uint8_t.
void NuDoAlphaBlit(const NuImageDescEx& desc, uint8_t alphaValue) { TheBlitter.DoAlphaBlit(desc, alphaValue); }

void NuDoAlphaBlit(const NuImageDescEx& desc, const uint8_t* alphaValues) { TheBlitter.DoAlphaBlit(desc, alphaValues); }
