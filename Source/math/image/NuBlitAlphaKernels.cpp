/*
 * Changes rows of pixels one pixel at a time with integer arithmetic: it sets or copies alpha,
 * fills, multiplies colours by alpha and back, inverts, grays and blends. The Range forms start at
 * a given pixel and stop before the end, so a vector kernel can do its full blocks and leave the
 * rest of the row to them; both must therefore round alike. The forms that take only a NuBlitInfo
 * cover the whole row. Pixels are read and written with memcpy, so rows need no alignment. The
 * only state kept between calls is a table per thread for 16-bit alpha copies.
 */
#include "NuBlitAlphaKernels.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

uint32_t Load32(const uint8_t* row, int x)
{
    uint32_t value;
    std::memcpy(&value, row + 4 * x, 4);
    return value;
}

void Store32(uint8_t* row, int x, uint32_t value) { std::memcpy(row + 4 * x, &value, 4); }

uint16_t Load16(const uint8_t* row, int x)
{
    uint16_t value;
    std::memcpy(&value, row + 2 * x, 2);
    return value;
}

void Store16(uint8_t* row, int x, uint16_t value) { std::memcpy(row + 2 * x, &value, 2); }

// An alpha byte reduced to an m-bit field at shift (its top bits kept).
uint32_t PlaceAlpha(uint32_t alpha, int bits, int shift, uint32_t mask)
{
    // A field narrower than eight bits keeps the top bits of alpha. With 4 bits at shift 12, 0xAB
    // becomes 0xA and then 0xA000; with one bit, 128 gives 1 and 127 gives 0.
    if (bits < 8)
        alpha >>= 8 - bits;
    return (alpha << shift) & mask;
}

// Kept per thread; unlike the palette caches the key holds no stamp, so
// the table survives from one operation to the next.
struct CopyAlphaCache16
{
    bool Valid = false;
    int32_t Shift = 0;
    uint32_t Mask = 0;
    uint16_t Table[256] = {};

    const uint16_t* Get(int32_t shift, uint32_t mask)
    {
        // The table is rebuilt only when shift or mask differs from the last call. The returned
        // pointer refers to this object, so a later Get with another key changes what it points
        // to.
        if (!Valid || Shift != shift || Mask != mask) {
            const int bits = std::popcount(mask);
            for (int alpha = 0; alpha < 256; ++alpha)
                Table[alpha] = mask == 0 ? 0 : static_cast<uint16_t>(PlaceAlpha(alpha, bits, shift, mask));
            Shift = shift;
            Mask = mask;
            Valid = true;
        }
        return Table;
    }
};

// One table per thread means that two threads copying alpha into different formats cannot
// overwrite each other's entries, and no lock is needed.
thread_local CopyAlphaCache16 copyAlphaCache16;

// The divisions round down and alpha itself is kept. 0x80FF4000 becomes 0x80802000: 255 x 128 /
// 255 = 128 and 64 x 128 / 255 = 32.
uint32_t Premultiplied(uint32_t p)
{
    const uint32_t a = p >> 24;
    const uint32_t r = ((p >> 16) & 0xFF) * a / 255;
    const uint32_t g = ((p >> 8) & 0xFF) * a / 255;
    const uint32_t b = (p & 0xFF) * a / 255;
    return a << 24 | r << 16 | g << 8 | b;
}

uint32_t Unpremultiplied(uint32_t p)
{
    const uint32_t a = p >> 24;
    // Zero alpha must leave before the division below; the result is zero whatever the colour
    // bytes held.
    if (a == 0)
        return 0;
    if (a == 255)
        return p;
    // A colour larger than its alpha would pass 255 and spill into the next byte, so it is
    // clamped: 120 with alpha 100 gives 306, stored as 255. Rounding down twice loses a little:
    // 200 at alpha 128 is premultiplied to 100 and comes back as 199.
    const auto channel = [a](uint32_t c) { return std::min<uint32_t>(255, c * 255 / a); };
    return a << 24 | channel((p >> 16) & 0xFF) << 16 | channel((p >> 8) & 0xFF) << 8 | channel(p & 0xFF);
}

} // namespace

void NuBlitSetAlpha8(const NuBlitInfo& info)
{
    const uint32_t placed = info.PlacedAlphaValue & info.DestinationAlphaMask;
    for (int x = 0; x < info.Width; ++x)
        info.DestinationRow[x] =
            static_cast<uint8_t>((info.DestinationRow[x] & info.InverseDestinationAlphaMask) | placed);
}

void NuBlitSetAlpha16(const NuBlitInfo& info)
{
    const uint32_t placed = info.PlacedAlphaValue & info.DestinationAlphaMask;
    for (int x = 0; x < info.Width; ++x) {
        const uint32_t pixel = Load16(info.DestinationRow, x);
        Store16(info.DestinationRow, x, static_cast<uint16_t>((pixel & info.InverseDestinationAlphaMask) | placed));
    }
}

void NuBlitSetAlpha32(const NuBlitInfo& info)
{
    NuBlitSetAlpha32Range(info.DestinationRow, 0, info.Width, info.PlacedAlphaValue & info.DestinationAlphaMask,
                          info.InverseDestinationAlphaMask);
}

// The placed value must already be masked to the alpha field, because it is ORed in as it is. If
// first is not below end, nothing is written.
void NuBlitSetAlpha32Range(uint8_t* row, int first, int end, uint32_t placedValue, uint32_t inverseMask)
{
    for (int x = first; x < end; ++x)
        Store32(row, x, (Load32(row, x) & inverseMask) | placedValue);
}

void NuBlitCopyAlpha8(const NuBlitInfo& info)
{
    const int bits = std::popcount(info.DestinationAlphaMask);
    for (int x = 0; x < info.Width; ++x) {
        const uint32_t alpha =
            PlaceAlpha(info.SourceRow[x], bits, info.DestinationAlphaShift, info.DestinationAlphaMask);
        info.DestinationRow[x] =
            static_cast<uint8_t>((info.DestinationRow[x] & info.InverseDestinationAlphaMask) | alpha);
    }
}

void NuBlitCopyAlpha16(const NuBlitInfo& info)
{
    // The table already holds each possible alpha byte reduced and moved into place, so the loop
    // needs one lookup per pixel.
    const uint16_t* table = copyAlphaCache16.Get(info.DestinationAlphaShift, info.DestinationAlphaMask);
    for (int x = 0; x < info.Width; ++x) {
        const uint32_t pixel = Load16(info.DestinationRow, x);
        Store16(info.DestinationRow, x,
                static_cast<uint16_t>((pixel & info.InverseDestinationAlphaMask) | table[info.SourceRow[x]]));
    }
}

void NuBlitCopyAlpha32(const NuBlitInfo& info)
{
    NuBlitCopyAlpha32Range(info.SourceRow, info.DestinationRow, 0, info.Width, info.DestinationAlphaShift,
                           info.DestinationAlphaMask, info.InverseDestinationAlphaMask);
}

void NuBlitCopyAlpha32Range(const uint8_t* alphaValues, uint8_t* row, int first, int end, int shift, uint32_t mask,
                            uint32_t inverseMask)
{
    // The alpha fields of 32-bit pixels are 8 bits wide: the byte goes in whole.
    for (int x = first; x < end; ++x)
        Store32(row, x, (Load32(row, x) & inverseMask) | ((static_cast<uint32_t>(alphaValues[x]) << shift) & mask));
}

void NuBlitFill32Range(uint8_t* row, int first, int end, uint32_t value)
{
    for (int x = first; x < end; ++x)
        Store32(row, x, value);
}

void NuBlitFill16Range(uint8_t* row, int first, int end, uint16_t value)
{
    for (int x = first; x < end; ++x)
        Store16(row, x, value);
}

void NuBlitPremultiply(const NuBlitInfo& info) { NuBlitPremultiplyRange(info, 0); }

// Each pixel is read before it is written and has the same size in both rows, so source and
// destination may be the same row.
void NuBlitPremultiplyRange(const NuBlitInfo& info, int first)
{
    for (int x = first; x < info.Width; ++x)
        Store32(info.DestinationRow, x, Premultiplied(Load32(info.SourceRow, x)));
}

void NuBlitUnpremultiply(const NuBlitInfo& info) { NuBlitUnpremultiplyRange(info, 0); }

void NuBlitUnpremultiplyRange(const NuBlitInfo& info, int first)
{
    for (int x = first; x < info.Width; ++x)
        Store32(info.DestinationRow, x, Unpremultiplied(Load32(info.SourceRow, x)));
}

void NuBlitClearAlphaRange(uint8_t* row, int first, int end)
{
    for (int x = first; x < end; ++x)
        Store32(row, x, Load32(row, x) & 0x00FFFFFF);
}

void NuBlitSetFullAlphaRange(uint8_t* row, int first, int end)
{
    for (int x = first; x < end; ++x)
        Store32(row, x, Load32(row, x) | 0xFF000000);
}

void NuBlitInvertRange(uint8_t* row, int first, int end)
{
    for (int x = first; x < end; ++x)
        Store32(row, x, Load32(row, x) ^ 0x00FFFFFF);
}

void NuBlitGrayscaleRange(const uint8_t* source, uint8_t* destination, int first, int end)
{
    for (int x = first; x < end; ++x) {
        const uint32_t p = Load32(source, x);
        const uint32_t y = (77 * ((p >> 16) & 0xFF) + 150 * ((p >> 8) & 0xFF) + 29 * (p & 0xFF)) >> 8;
        // Multiplying by 0x010101 copies y into the three colour bytes, so 76 becomes 0x4C4C4C.
        // The weights sum to 256, so y stays within a byte and nothing carries into alpha.
        Store32(destination, x, (p & 0xFF000000) | y * 0x010101);
    }
}

void NuBlitMultiplyBlendRange(const uint8_t* source, uint8_t* destination, int first, int end)
{
    for (int x = first; x < end; ++x) {
        const uint32_t s = Load32(source, x);
        const uint32_t d = Load32(destination, x);
        uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t product = ((s >> shift) & 0xFF) * ((d >> shift) & 0xFF);
            // Adding 127 rounds to the nearest value: 128 x 128 gives 16511 / 255 = 64. The
            // largest product gives 255, so no byte spills into the next, and a factor of 255
            // leaves the other one unchanged.
            result |= ((product + 127) / 255) << shift;
        }
        Store32(destination, x, result);
    }
}
