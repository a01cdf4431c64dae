/*
 * Keeps the constant table of named pixel formats and finds rows in it by format number or by
 * text. The table is indexed directly by NU_PIXELFORMAT, so its rows must stay in the order of
 * that enumeration. Turning a description into a format, or a format into a description, is passed
 * on to NuBlitEngine. The remaining functions work on channel masks alone: they measure a mask's
 * width and position, or fill in default masks from a bit depth.
 */
#include "NuImageDescEx.h"

#include "NuBlitEngine.h"

#include <bit>

namespace {

// The description names keep their double spaces: saved settings name
// formats by them.
constexpr NuPixelFormatInfo kPixelFormats[MAX_PIXEL_FORMATS] = {
    { 0, 0, 0, 0, 0, "Unknown", "UNKNOWN_PF" },
    { 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, "32 bits ARGB 8888", "_32_ARGB8888" },
    { 32, 0xFF0000, 0xFF00, 0xFF, 0, "32 bits RGB  888", "_32_RGB888" },
    { 24, 0xFF0000, 0xFF00, 0xFF, 0, "24 bits RGB  888", "_24_RGB888" },
    { 16, 0xF800, 0x7E0, 0x1F, 0, "16 bits RGB  565", "_16_RGB565" },
    { 16, 0x7C00, 0x3E0, 0x1F, 0, "16 bits RGB  555", "_16_RGB555" },
    { 16, 0x7C00, 0x3E0, 0x1F, 0x8000, "16 bits ARGB 1555", "_16_ARGB1555" },
    { 16, 0xF00, 0xF0, 0xF, 0xF000, "16 bits ARGB 4444", "_16_ARGB4444" },
    { 8, 0xE0, 0x1C, 0x3, 0, "8 bits RGB  332", "_8_RGB332" },
    { 8, 0x30, 0xC, 0x3, 0xC0, "8 bits ARGB 2222", "_8_ARGB2222" },
    { 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, "32 bits ABGR 8888", "_32_ABGR8888" },
    { 32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF, "32 bits RGBA 8888", "_32_RGBA8888" },
    { 32, 0xFF00, 0xFF0000, 0xFF000000, 0xFF, "32 bits BGRA 8888", "_32_BGRA8888" },
    { 32, 0xFF00, 0xFF0000, 0xFF000000, 0, "32 bits BGR  888", "_32_BGR888" },
    { 24, 0xFF, 0xFF00, 0xFF0000, 0, "24 bits BGR  888", "_24_BGR888" },
    { 16, 0x1F, 0x7E0, 0xF800, 0, "16 bits BGR  565", "_16_BGR565" },
    { 16, 0x1F, 0x3E0, 0x7C00, 0, "16 bits BGR  555", "_16_BGR555" },
    { 16, 0x1F, 0x3E0, 0x7C00, 0x8000, "16 bits ABGR 1555", "_16_ABGR1555" },
    { 16, 0xF, 0xF0, 0xF00, 0xF000, "16 bits ABGR 4444", "_16_ABGR4444" },
    { 4, 0, 0, 0, 0, "Compressed DXT1", "_DXT1" },
    { 8, 0, 0, 0, 0, "Compressed DXT2", "_DXT2" },
    { 8, 0, 0, 0, 0, "Compressed DXT3", "_DXT3" },
    { 8, 0, 0, 0, 0, "Compressed DXT4", "_DXT4" },
    { 8, 0, 0, 0, 0, "Compressed DXT5", "_DXT5" },
    { 16, 0xFF, 0xFF00, 0, 0, "V8U8 BumpMap", "_16_V8U8" },
    { 32, 0xFFFF, 0xFFFF0000, 0, 0, "V16U16 BumpMap", "_32_V16U16" },
    { 16, 0x1F, 0x3E0, 0x7C00, 0, "L6V5U5 BumpMap", "_16_L6V5U5" },
    { 32, 0xFF, 0xFF00, 0xFF0000, 0, "L8V8U8 BumpMap", "_32_X8L8V8U8" },
};

// Names compare without regard to the case of A to Z only, so the result
// does not depend on the user's locale.
bool NamesMatch(const char* text, const char* name)
{
    // Both pointers advance together and the loop ends at the first difference or at a common
    // terminator, so neither string is read past its end. A prefix does not match: "_DXT" against
    // "_DXT1" stops where '\0' meets '1'.
    for (;; ++text, ++name) {
        char a = *text;
        char b = *name;
        if (a >= 'a' && a <= 'z')
            a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = static_cast<char>(b - 'a' + 'A');
        if (a != b)
            return false;
        if (a == '\0')
            return true;
    }
}

} // namespace

const NuPixelFormatInfo& NuGetPixelFormatInfo(NU_PIXELFORMAT format)
{
    // The cast turns negative numbers into large ones, so one comparison covers both ends of the
    // range: -1 becomes 0xFFFFFFFF and selects row 0.
    const unsigned index = static_cast<unsigned>(format);
    return kPixelFormats[index < MAX_PIXEL_FORMATS ? index : 0];
}

NU_PIXELFORMAT NuImageDesc2PixelFormat(const NuImageDescEx& desc) { return NuBlitEngine::GetPixelFormat(desc); }

void NuPixelFormat2ImageDesc(NU_PIXELFORMAT format, NuImageDescEx& desc)
{
    NuBlitEngine::ConvertPixelFormat(format, desc);
}

const char* NuPixelFormat2String(NU_PIXELFORMAT format) { return NuBlitEngine::PixelFormat2String(format); }

// Accepts either the identifier or the description of a row. The result UNKNOWN_PF does not tell a
// failed search from a match with row 0, whose own names are searched too.
NU_PIXELFORMAT NuString2PixelFormat(const char* name)
{
    if (!name || name[0] == '\0')
        return UNKNOWN_PF;
    for (int format = 0; format < MAX_PIXEL_FORMATS; ++format) {
        if (NamesMatch(name, kPixelFormats[format].Identifier) || NamesMatch(name, kPixelFormats[format].Description))
            return static_cast<NU_PIXELFORMAT>(format);
    }
    return UNKNOWN_PF;
}

// The width of a channel in bits: 0xF800 gives 5, and an absent channel gives 0.
unsigned GetBitCount(unsigned mask) { return static_cast<unsigned>(std::popcount(mask)); }

// The position of the lowest set bit: 0x7E0 gives 5. Zero is handled apart because countr_zero
// would return 32, and shifting a 32-bit value by 32 is undefined.
unsigned GetBitShift(unsigned mask) { return mask == 0 ? 0 : static_cast<unsigned>(std::countr_zero(mask)); }

void NuGetBitCounts(const NuImageDescEx& desc, unsigned& red, unsigned& green, unsigned& blue, unsigned& alpha)
{
    red = GetBitCount(desc.RedMask);
    green = GetBitCount(desc.GreenMask);
    blue = GetBitCount(desc.BlueMask);
    alpha = GetBitCount(desc.AlphaMask);
}

// A shift of 0 can mean a channel at bit 0 or a channel that is absent; the counts from
// NuGetBitCounts tell the two apart.
void NuGetBitShifts(const NuImageDescEx& desc, unsigned& red, unsigned& green, unsigned& blue, unsigned& alpha)
{
    red = GetBitShift(desc.RedMask);
    green = GetBitShift(desc.GreenMask);
    blue = GetBitShift(desc.BlueMask);
    alpha = GetBitShift(desc.AlphaMask);
}

// Derives masks from BitsPerPixel alone and changes no other field, so a depth of 15 stays 15. Of
// these depths, 32 is the one that gets an alpha mask.
void NuBppToMask(NuImageDescEx& desc)
{
    const auto setMasks = [&desc](uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
        desc.RedMask = red;
        desc.GreenMask = green;
        desc.BlueMask = blue;
        desc.AlphaMask = alpha;
    };
    // Sixteen bits give 5-5-5, as the engine always did.
    switch (desc.BitsPerPixel) {
    case 8:
        setMasks(0xE0, 0x1C, 0x3, 0);
        break;
    case 15:
    case 16:
        setMasks(0x7C00, 0x3E0, 0x1F, 0);
        break;
    case 24:
        setMasks(0xFF0000, 0xFF00, 0xFF, 0);
        break;
    case 32:
        setMasks(0xFF0000, 0xFF00, 0xFF, 0xFF000000);
        break;
    // Other depths keep the masks they came with, so a caller cannot assume that the masks were
    // set.
    default:
        break;
    }
}
