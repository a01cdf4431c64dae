/*
 * Converts a row of pixels from one layout to another, driven by the NuBlitInfo record the caller
 * fills. Known format pairs run a fixed formula through ConvertPixels, other pairs are moved
 * channel by channel in ConvertByMasks, and 8-bit indices are looked up in a 256-entry table built
 * from the palette. The kernels keep no state between rows except two per-thread 16-bit palette
 * tables, reused while the operation stamp and the rest of their key stay the same. Rows, width,
 * masks and stamp must therefore be set before a kernel is called.
 */
#include "NuBlitConvertKernels.h"

#include <cstring>

namespace {

// Pixels are read and written through memcpy: rows need no alignment, and a
// kernel may run in place (each pixel is read before it is written).
uint32_t LoadPixel(const uint8_t* pixel, int bytes)
{
    // The narrow cases build the value with byte 0 lowest, which agrees with the 4-byte copy on a
    // little-endian machine. Bytes 0x34, 0x12 give 0x1234, and the bits above the pixel are 0.
    switch (bytes) {
    case 1:
        return pixel[0];
    case 2:
        return static_cast<uint32_t>(pixel[0] | pixel[1] << 8);
    case 3:
        return static_cast<uint32_t>(pixel[0] | pixel[1] << 8 | pixel[2] << 16);
    default: {
        uint32_t value;
        std::memcpy(&value, pixel, 4);
        return value;
    }
    }
}

void StorePixel(uint8_t* pixel, int bytes, uint32_t value)
{
    // Bits above the pixel size are dropped. The 3-byte case writes exactly three bytes, so the
    // last pixel of a row does not spill into the byte after it.
    switch (bytes) {
    case 1:
        pixel[0] = static_cast<uint8_t>(value);
        break;
    case 2:
        pixel[0] = static_cast<uint8_t>(value);
        pixel[1] = static_cast<uint8_t>(value >> 8);
        break;
    case 3:
        pixel[0] = static_cast<uint8_t>(value);
        pixel[1] = static_cast<uint8_t>(value >> 8);
        pixel[2] = static_cast<uint8_t>(value >> 16);
        break;
    default:
        std::memcpy(pixel, &value, 4);
        break;
    }
}

void Store16(uint8_t* pixel, uint32_t value)
{
    // Narrowing first makes the copy take the low 16 bits of the value, not whichever two bytes of
    // it come first in memory.
    const uint16_t narrow = static_cast<uint16_t>(value);
    std::memcpy(pixel, &narrow, 2);
}

void Store32(uint8_t* pixel, uint32_t value) { std::memcpy(pixel, &value, 4); }

// Shifting a 32-bit value by 32 is undefined, so a full-width field is handled apart. 5 bits give
// 0x1F.
uint32_t FieldMask(int bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

// The format-pair kernels: a fixed per-pixel formula over a range of a row.
template <int SourceBytes, int DestinationBytes, uint32_t (*Convert)(uint32_t)>
void ConvertPixels(const NuBlitInfo& info, int first)
{
    // A first at or beyond Width does nothing. Pixels are handled upwards, so running in place
    // needs a destination pixel no wider than the source pixel: going from 2 to 4 bytes, storing
    // pixel 0 would cover pixel 1 before it is read.
    const uint8_t* source = info.SourceRow;
    uint8_t* destination = info.DestinationRow;
    for (int x = first; x < info.Width; ++x) {
        const uint32_t value = LoadPixel(source + x * SourceBytes, SourceBytes);
        StorePixel(destination + x * DestinationBytes, DestinationBytes, Convert(value));
    }
}

// The top bits are repeated at the bottom so that full intensity stays full: 31 gives 248 | 7 =
// 255 and 16 gives 128 | 4 = 132.
uint32_t Expand5(uint32_t c) { return c << 3 | c >> 2; }

// The same replication for 6 bits: 63 gives 252 | 3 = 255 and 32 gives 128 | 2 = 130.
uint32_t Expand6(uint32_t c) { return c << 2 | c >> 4; }

uint32_t ToRGB888(uint32_t v) { return v & 0x00FFFFFF; }

// Each channel loses its low bits without rounding. 0xFF8040C0 has red 0x80 >> 3 = 16, green 0x40
// >> 2 = 16 and blue 0xC0 >> 3 = 24, which pack to 0x8218.
uint32_t ToRGB565(uint32_t v) { return ((v >> 19) & 0x1F) << 11 | ((v >> 10) & 0x3F) << 5 | ((v >> 3) & 0x1F); }

uint32_t ToRGB555(uint32_t v) { return ((v >> 19) & 0x1F) << 10 | ((v >> 11) & 0x1F) << 5 | ((v >> 3) & 0x1F); }

// Alpha is reduced to its top bit, so 0x80 and above become 1 and 0x7F becomes 0.
uint32_t ToARGB1555(uint32_t v) { return ToRGB555(v) | ((v >> 31) << 15); }

uint32_t ToARGB4444(uint32_t v)
{
    // The high nibble of each byte is kept: 0x8F4020C0 becomes 0x842C.
    return (v >> 28) << 12 | ((v >> 20) & 0xF) << 8 | ((v >> 12) & 0xF) << 4 | ((v >> 4) & 0xF);
}

// 0x11223344 becomes 0x11443322. A second pass restores the pixel, so one kernel serves both
// directions.
uint32_t SwapBytes0And2(uint32_t v) { return (v & 0xFF00FF00) | (v & 0xFF) << 16 | ((v >> 16) & 0xFF); }

// The top byte wraps round to the bottom: 0x11223344 becomes 0x22334411, and RotateRight8 undoes
// it.
uint32_t RotateLeft8(uint32_t v) { return v << 8 | v >> 24; }

uint32_t RotateRight8(uint32_t v) { return v >> 8 | v << 24; }

// 0x11223344 becomes 0x44332211; like the byte swap it is its own inverse.
uint32_t ReverseBytes(uint32_t v) { return v >> 24 | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | v << 24; }

uint32_t WithFullAlpha(uint32_t v) { return v | 0xFF000000; }

uint32_t FromRGB565(uint32_t v)
{
    return 0xFF000000 | Expand5((v >> 11) & 0x1F) << 16 | Expand6((v >> 5) & 0x3F) << 8 | Expand5(v & 0x1F);
}

uint32_t FromRGB555(uint32_t v)
{
    return 0xFF000000 | Expand5((v >> 10) & 0x1F) << 16 | Expand5((v >> 5) & 0x1F) << 8 | Expand5(v & 0x1F);
}

// FromRGB555 ignores bit 15 and returns an opaque pixel, so its alpha is stripped before bit 15
// decides between 0xFF and 0.
uint32_t FromARGB1555(uint32_t v) { return (FromRGB555(v) & 0x00FFFFFF) | ((v & 0x8000) ? 0xFF000000 : 0); }

uint32_t FromARGB4444(uint32_t v)
{
    // Multiplying a nibble by 17 repeats it in both halves of the byte: 0x8 gives 0x88 and 0xF
    // gives 0xFF.
    return ((v >> 12) & 0xF) * 17 << 24 | ((v >> 8) & 0xF) * 17 << 16 | ((v >> 4) & 0xF) * 17 << 8 | (v & 0xF) * 17;
}

// One channel of a mask-driven conversion, set up once per row.
struct ChannelMove
{
    uint32_t SourceMask;
    int SourceShift;
    int SourceBits;
    int DestinationShift;
    int DestinationBits;

    uint32_t Move(uint32_t pixel) const
    {
        // A missing field returns before its shift is used and adds nothing to the combined pixel.
        if (SourceMask == 0 || DestinationBits == 0)
            return 0;
        const uint32_t value = (pixel & SourceMask) >> SourceShift;
        return NuBlitRescaleChannel(value, SourceBits, DestinationBits) << DestinationShift;
    }
};

template <int SourceBytes, int DestinationBytes>
void ConvertByMasks(const NuBlitInfo& info)
{
    const ChannelMove red{ info.SourceRedMask, info.SourceRedShift, info.SourceRedBits, info.DestinationRedShift,
                           info.DestinationRedBits };
    const ChannelMove green{ info.SourceGreenMask, info.SourceGreenShift, info.SourceGreenBits,
                             info.DestinationGreenShift, info.DestinationGreenBits };
    const ChannelMove blue{ info.SourceBlueMask, info.SourceBlueShift, info.SourceBlueBits, info.DestinationBlueShift,
                            info.DestinationBlueBits };
    const ChannelMove alpha{ info.SourceAlphaMask, info.SourceAlphaShift, info.SourceAlphaBits,
                             info.DestinationAlphaShift, info.DestinationAlphaBits };
    // A source without alpha gives an opaque destination.
    const bool sourceHasAlpha = info.SourceAlphaMask != 0;
    // For a 1-bit alpha field at bit 15 this is 0x8000; a destination without alpha gets 0.
    const uint32_t opaqueAlpha =
        info.DestinationAlphaBits == 0 ? 0 : FieldMask(info.DestinationAlphaBits) << info.DestinationAlphaShift;

    const uint8_t* source = info.SourceRow;
    uint8_t* destination = info.DestinationRow;
    for (int x = 0; x < info.Width; ++x) {
        const uint32_t value = LoadPixel(source + x * SourceBytes, SourceBytes);
        // The moved channels are joined by OR, so the destination fields must not overlap.
        uint32_t result = red.Move(value) | green.Move(value) | blue.Move(value);
        result |= sourceHasAlpha ? alpha.Move(value) : opaqueAlpha;
        StorePixel(destination + x * DestinationBytes, DestinationBytes, result);
    }
}

// Destination pixel of a palette entry, packed by the destination's masks.
uint32_t PackEntry(const NuBlitInfo& info, const uint8_t* entry)
{
    // Palette entries hold blue, green, red and then an optional alpha byte; 3-byte entries count
    // as opaque.
    const uint32_t alpha = info.SourcePaletteEntrySize >= 4 ? entry[3] : 0xFF;
    const auto place = [](uint32_t channel, uint32_t mask, int shift, int bits) -> uint32_t {
        if (bits == 0)
            return 0;
        // The mask keeps a channel inside its own field. With RGB565, red 0xFF becomes 31 << 11 =
        // 0xF800 and green 0x80 becomes 32 << 5 = 0x0400.
        return (NuBlitRescaleChannel(channel, 8, bits) << shift) & mask;
    };
    return place(entry[2], info.DestinationRedMask, info.DestinationRedShift, info.DestinationRedBits) |
           place(entry[1], info.DestinationGreenMask, info.DestinationGreenShift, info.DestinationGreenBits) |
           place(entry[0], info.DestinationBlueMask, info.DestinationBlueShift, info.DestinationBlueBits) |
           place(alpha, info.DestinationAlphaMask, info.DestinationAlphaShift, info.DestinationAlphaBits);
}

int UsedEntries(const NuBlitInfo& info)
{
    // A count outside 1 to 256, such as 0 or 300, is taken as 256. This bounds the writes to the
    // table, but the palette must then really hold 256 entries.
    return info.SourcePaletteEntries >= 1 && info.SourcePaletteEntries <= 256 ? info.SourcePaletteEntries : 256;
}

template <class Pixel>
void BuildPaletteTable(const NuBlitInfo& info, Pixel (&table)[256])
{
    const int used = UsedEntries(info);
    for (int index = 0; index < used; ++index)
        table[index] = static_cast<Pixel>(PackEntry(info, info.SourcePalette + index * info.SourcePaletteEntrySize));
    // The rest is cleared so that any byte is a valid index, and so that a reused cache table
    // keeps no colours of an earlier, longer palette.
    for (int index = used; index < 256; ++index)
        table[index] = 0;
}

// The 16-bit tables are kept per thread and serve the rows of one operation
// (the stamp is part of the key).
struct PaletteCache16
{
    bool Valid = false;
    uint32_t Stamp = 0;
    const uint8_t* Palette = nullptr;
    int32_t EntrySize = 0;
    int32_t Entries = 0;
    uint32_t Masks[4] = {};
    int32_t Shifts[4] = {};
    uint16_t Table[256] = {};

    const uint16_t* Get(const NuBlitInfo& info)
    {
        // Field widths are not in the key because they follow from the masks.
        const uint32_t masks[4] = { info.DestinationRedMask, info.DestinationGreenMask, info.DestinationBlueMask,
                                    info.DestinationAlphaMask };
        const int32_t shifts[4] = { info.DestinationRedShift, info.DestinationGreenShift, info.DestinationBlueShift,
                                    info.DestinationAlphaShift };
        // The palette is compared by address, not by content. A palette edited in place between
        // two operations is noticed through the new stamp alone, so each operation needs its own.
        const bool same = Valid && Stamp == info.OperationStamp && Palette == info.SourcePalette &&
                          EntrySize == info.SourcePaletteEntrySize && Entries == info.SourcePaletteEntries &&
                          std::memcmp(Masks, masks, sizeof masks) == 0 &&
                          std::memcmp(Shifts, shifts, sizeof shifts) == 0;
        if (!same) {
            BuildPaletteTable(info, Table);
            Stamp = info.OperationStamp;
            Palette = info.SourcePalette;
            EntrySize = info.SourcePaletteEntrySize;
            Entries = info.SourcePaletteEntries;
            std::memcpy(Masks, masks, sizeof masks);
            std::memcpy(Shifts, shifts, sizeof shifts);
            Valid = true;
        }
        return Table;
    }
};

// Palette kernels for destinations with and without alpha fill separate tables, so switching
// between them does not force a rebuild. Being thread-local, the tables need no lock.
thread_local PaletteCache16 paletteCache16;
thread_local PaletteCache16 paletteCache16Alpha;

// PackEntry reads bytes 0 to 2 of an entry, so shorter entries cannot be used.
bool PaletteUsable(const NuBlitInfo& info) { return info.SourcePalette != nullptr && info.SourcePaletteEntrySize >= 3; }

} // namespace

uint32_t NuBlitRescaleChannel(uint32_t value, int sourceBits, int destinationBits)
{
    // Also keeps the loop below finite, since a filled count of 0 would never grow by doubling.
    if (sourceBits <= 0 || destinationBits <= 0)
        return 0;
    if (destinationBits < sourceBits)
        return value >> (sourceBits - destinationBits);
    if (destinationBits == sourceBits)
        return value;
    // The value moves to the top of the field and its bits are repeated
    // below it until the field is full: 1 bit of 1 gives 0xFF in 8 bits.
    uint64_t result = static_cast<uint64_t>(value) << (destinationBits - sourceBits);
    // The filled part doubles on each pass. From 5 to 8 bits, 16 starts as 128, the pass at 5 adds
    // 128 >> 5 = 4 for 132, and 10 ends the loop.
    for (int filled = sourceBits; filled < destinationBits; filled *= 2)
        result |= result >> filled;
    return static_cast<uint32_t>(result);
}

// Source size selects the row and destination size the column: 2 bytes to 4 bytes is slot 1 * 4 +
// 3 = 7. The engine copies this array into its own table, so both must keep this order.
const NuBlitFunction NuBlitGenericConverters[NuBlitEngine::TABLE_SIZE] = {
    ConvertByMasks<1, 1>, ConvertByMasks<1, 2>, ConvertByMasks<1, 3>, ConvertByMasks<1, 4>,
    ConvertByMasks<2, 1>, ConvertByMasks<2, 2>, ConvertByMasks<2, 3>, ConvertByMasks<2, 4>,
    ConvertByMasks<3, 1>, ConvertByMasks<3, 2>, ConvertByMasks<3, 3>, ConvertByMasks<3, 4>,
    ConvertByMasks<4, 1>, ConvertByMasks<4, 2>, ConvertByMasks<4, 3>, ConvertByMasks<4, 4>,
};

void NuBlitCopyRow(const NuBlitInfo& info)
{
    // Nothing to do when a row is copied onto itself; memmove copes with rows that partly overlap.
    if (info.SourceRowSize > 0 && info.SourceRow != info.DestinationRow)
        std::memmove(info.DestinationRow, info.SourceRow, static_cast<size_t>(info.SourceRowSize));
}

void NuBlitARGB8888ToRGB888(const NuBlitInfo& info) { ConvertPixels<4, 4, ToRGB888>(info, 0); }

void NuBlitARGB8888ToRGB888Range(const NuBlitInfo& info, int first) { ConvertPixels<4, 4, ToRGB888>(info, first); }

void NuBlitARGB8888ToRGB24(const NuBlitInfo& info) { ConvertPixels<4, 3, ToRGB888>(info, 0); }

void NuBlitARGB8888ToRGB24Range(const NuBlitInfo& info, int first) { ConvertPixels<4, 3, ToRGB888>(info, first); }

void NuBlitARGB8888ToRGB565(const NuBlitInfo& info) { ConvertPixels<4, 2, ToRGB565>(info, 0); }

void NuBlitARGB8888ToRGB565Range(const NuBlitInfo& info, int first) { ConvertPixels<4, 2, ToRGB565>(info, first); }

void NuBlitARGB8888ToRGB555(const NuBlitInfo& info) { ConvertPixels<4, 2, ToRGB555>(info, 0); }

void NuBlitARGB8888ToRGB555Range(const NuBlitInfo& info, int first) { ConvertPixels<4, 2, ToRGB555>(info, first); }

void NuBlitARGB8888ToARGB1555(const NuBlitInfo& info) { ConvertPixels<4, 2, ToARGB1555>(info, 0); }

void NuBlitARGB8888ToARGB1555Range(const NuBlitInfo& info, int first) { ConvertPixels<4, 2, ToARGB1555>(info, first); }

void NuBlitARGB8888ToARGB4444(const NuBlitInfo& info) { ConvertPixels<4, 2, ToARGB4444>(info, 0); }

void NuBlitARGB8888ToARGB4444Range(const NuBlitInfo& info, int first) { ConvertPixels<4, 2, ToARGB4444>(info, first); }

void NuBlitSwapRedBlue32(const NuBlitInfo& info) { ConvertPixels<4, 4, SwapBytes0And2>(info, 0); }

void NuBlitSwapRedBlue32Range(const NuBlitInfo& info, int first) { ConvertPixels<4, 4, SwapBytes0And2>(info, first); }

void NuBlitARGB8888ToRGBA8888(const NuBlitInfo& info) { ConvertPixels<4, 4, RotateLeft8>(info, 0); }

void NuBlitARGB8888ToRGBA8888Range(const NuBlitInfo& info, int first) { ConvertPixels<4, 4, RotateLeft8>(info, first); }

void NuBlitRGBA8888ToARGB8888(const NuBlitInfo& info) { ConvertPixels<4, 4, RotateRight8>(info, 0); }

void NuBlitRGBA8888ToARGB8888Range(const NuBlitInfo& info, int first)
{
    ConvertPixels<4, 4, RotateRight8>(info, first);
}

void NuBlitReverseBytes32(const NuBlitInfo& info) { ConvertPixels<4, 4, ReverseBytes>(info, 0); }

void NuBlitReverseBytes32Range(const NuBlitInfo& info, int first) { ConvertPixels<4, 4, ReverseBytes>(info, first); }

// OR alone is enough, because whatever the unused top byte held ends up as 0xFF.
void NuBlitRGB888ToARGB8888(const NuBlitInfo& info) { ConvertPixels<4, 4, WithFullAlpha>(info, 0); }

void NuBlitRGB888ToARGB8888Range(const NuBlitInfo& info, int first) { ConvertPixels<4, 4, WithFullAlpha>(info, first); }

void NuBlitRGB24ToARGB8888(const NuBlitInfo& info) { ConvertPixels<3, 4, WithFullAlpha>(info, 0); }

void NuBlitRGB24ToARGB8888Range(const NuBlitInfo& info, int first) { ConvertPixels<3, 4, WithFullAlpha>(info, first); }

void NuBlitRGB565ToARGB8888(const NuBlitInfo& info) { ConvertPixels<2, 4, FromRGB565>(info, 0); }

void NuBlitRGB565ToARGB8888Range(const NuBlitInfo& info, int first) { ConvertPixels<2, 4, FromRGB565>(info, first); }

void NuBlitRGB555ToARGB8888(const NuBlitInfo& info) { ConvertPixels<2, 4, FromRGB555>(info, 0); }

void NuBlitRGB555ToARGB8888Range(const NuBlitInfo& info, int first) { ConvertPixels<2, 4, FromRGB555>(info, first); }

void NuBlitARGB1555ToARGB8888(const NuBlitInfo& info) { ConvertPixels<2, 4, FromARGB1555>(info, 0); }

void NuBlitARGB1555ToARGB8888Range(const NuBlitInfo& info, int first)
{
    ConvertPixels<2, 4, FromARGB1555>(info, first);
}

void NuBlitARGB4444ToARGB8888(const NuBlitInfo& info) { ConvertPixels<2, 4, FromARGB4444>(info, 0); }

void NuBlitARGB4444ToARGB8888Range(const NuBlitInfo& info, int first)
{
    ConvertPixels<2, 4, FromARGB4444>(info, first);
}

// Indices are copied unchanged and not matched against the destination palette. The palette only
// has to be present; its entry size is not checked.
void NuBlitPaletteToIndex(const NuBlitInfo& info)
{
    if (!info.SourcePalette || info.Width <= 0)
        return;
    std::memmove(info.DestinationRow, info.SourceRow, static_cast<size_t>(info.Width));
}

void NuBlitPaletteTo16(const NuBlitInfo& info)
{
    if (!PaletteUsable(info))
        return;
    // The first row of an operation builds the table and later rows on the same thread reuse it.
    const uint16_t* table = paletteCache16.Get(info);
    for (int x = 0; x < info.Width; ++x)
        Store16(info.DestinationRow + 2 * x, table[info.SourceRow[x]]);
}

void NuBlitPaletteTo16Alpha(const NuBlitInfo& info)
{
    if (!PaletteUsable(info))
        return;
    const uint16_t* table = paletteCache16Alpha.Get(info);
    for (int x = 0; x < info.Width; ++x)
        Store16(info.DestinationRow + 2 * x, table[info.SourceRow[x]]);
}

void NuBlitPaletteTo24(const NuBlitInfo& info)
{
    if (!PaletteUsable(info))
        return;
    // Unlike the 16-bit tables this one is rebuilt on each call, so for each row.
    uint32_t table[256];
    BuildPaletteTable(info, table);
    for (int x = 0; x < info.Width; ++x)
        StorePixel(info.DestinationRow + 3 * x, 3, table[info.SourceRow[x]]);
}

// Makes no check of its own: the palette must be non-null with entries of at least 3 bytes, as
// PaletteUsable demands elsewhere.
void NuBlitBuildPaletteTable32(const NuBlitInfo& info, uint32_t (&table)[256]) { BuildPaletteTable(info, table); }

void NuBlitPaletteTo32(const NuBlitInfo& info)
{
    if (!PaletteUsable(info))
        return;
    // The table is built whole before the first pixel is written, whatever the row width.
    uint32_t table[256];
    BuildPaletteTable(info, table);
    for (int x = 0; x < info.Width; ++x)
        Store32(info.DestinationRow + 4 * x, table[info.SourceRow[x]]);
}
