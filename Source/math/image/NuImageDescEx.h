#pragma once
// Description of an image that crosses a NuMath interface, and the pixel
// formats the system knows by name.
#include <cstdint>

// Pixels lie in memory low byte first: the masks address the little-endian
// pixel word of BitsPerPixel / 8 bytes.
struct NuImageDescEx
{
    uint32_t Size = sizeof(NuImageDescEx);
    uint32_t Flags = 0; // the format number for formats 19 to 27, 0 otherwise
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BytesPerLine = 0;
    int32_t BitsPerPixel = 0;
    uint32_t RedMask = 0;
    uint32_t GreenMask = 0;
    uint32_t BlueMask = 0;
    uint32_t AlphaMask = 0; // 0: no alpha
    int16_t BytesPerPaletteEntry = 0;
    int16_t PaletteEntries = 0;
    uint8_t* Palette = nullptr; // entries of blue, green, red (and alpha from 4 bytes on)
    uint8_t* Image = nullptr;   // first byte of the first row
};
static_assert(sizeof(NuImageDescEx) == 64, "NuImageDescEx is shared by every deliverable");

// 32-bit ARGB of width × height pixels, without pixels.
inline NuImageDescEx NuArgb32ImageDesc(int width, int height)
{
    NuImageDescEx desc;
    desc.Width = width;
    desc.Height = height;
    desc.BitsPerPixel = 32;
    desc.BytesPerLine = 4 * width;
    desc.AlphaMask = 0xFF000000;
    desc.RedMask = 0x00FF0000;
    desc.GreenMask = 0x0000FF00;
    desc.BlueMask = 0x000000FF;
    return desc;
}

enum NU_PIXELFORMAT : int {
    UNKNOWN_PF = 0,
    _32_ARGB8888 = 1,
    _32_RGB888 = 2,
    _24_RGB888 = 3,
    _16_RGB565 = 4,
    _16_RGB555 = 5,
    _16_ARGB1555 = 6,
    _16_ARGB4444 = 7,
    _8_RGB332 = 8,
    _8_ARGB2222 = 9,
    _32_ABGR8888 = 10,
    _32_RGBA8888 = 11,
    _32_BGRA8888 = 12,
    _32_BGR888 = 13,
    _24_BGR888 = 14,
    _16_BGR565 = 15,
    _16_BGR555 = 16,
    _16_ABGR1555 = 17,
    _16_ABGR4444 = 18,
    _DXT1 = 19,
    _DXT2 = 20,
    _DXT3 = 21,
    _DXT4 = 22,
    _DXT5 = 23,
    _16_V8U8 = 24,
    _32_V16U16 = 25,
    _16_L6V5U5 = 26,
    _32_X8L8V8U8 = 27,
    MAX_PIXEL_FORMATS = 28
};

// One row of the constant format table. For the bump-map formats the red,
// green and blue masks are those of the first, second and third channel.
struct NuPixelFormatInfo
{
    uint16_t BitsPerPixel;
    uint32_t RedMask;
    uint32_t GreenMask;
    uint32_t BlueMask;
    uint32_t AlphaMask;
    const char* Description;
    const char* Identifier;
};

// The table row of a format; values outside 0 to 27 give the row of UNKNOWN_PF.
const NuPixelFormatInfo& NuGetPixelFormatInfo(NU_PIXELFORMAT format);

NU_PIXELFORMAT NuImageDesc2PixelFormat(const NuImageDescEx& desc);
void NuPixelFormat2ImageDesc(NU_PIXELFORMAT format, NuImageDescEx& desc);
const char* NuPixelFormat2String(NU_PIXELFORMAT format);
NU_PIXELFORMAT NuString2PixelFormat(const char* name);

unsigned GetBitCount(unsigned mask);
unsigned GetBitShift(unsigned mask);
void NuGetBitCounts(const NuImageDescEx& desc, unsigned& red, unsigned& green, unsigned& blue, unsigned& alpha);
void NuGetBitShifts(const NuImageDescEx& desc, unsigned& red, unsigned& green, unsigned& blue, unsigned& alpha);
void NuBppToMask(NuImageDescEx& desc);
