/*
 * Translates between Direct3D and engine pixel formats through one table, read in either direction
 * by linear search. Descriptors take the same path: their image description is first turned into
 * an engine format, then looked up. A format outside the table gives the unknown value of the
 * other side, so callers have to expect it.
 */
#include "OXDX9Formats.h"

#include "OXTextureDesc.h"

namespace {

struct FormatMapping {
    D3DFORMAT Direct3D;
    NU_PIXELFORMAT Engine;
    uint32_t TextureFlags;
};

// Flag sets for texture descriptors. Compressed is ColorAlpha with OXDX9TextureCompressed added:
// 0x1801 | 0x4 = 0x1805, so DXT1 carries the same flags as DXT5.
constexpr uint32_t Color = 0x801;
constexpr uint32_t ColorAlpha = 0x1801;
constexpr uint32_t Compressed = 0x1805;

constexpr FormatMapping Mappings[] = {
    {D3DFMT_R8G8B8, _24_RGB888, Color},       {D3DFMT_A8R8G8B8, _32_ARGB8888, ColorAlpha},
    {D3DFMT_X8R8G8B8, _32_RGB888, Color},     {D3DFMT_R5G6B5, _16_RGB565, Color},
    {D3DFMT_X1R5G5B5, _16_RGB555, Color},     {D3DFMT_A1R5G5B5, _16_ARGB1555, ColorAlpha},
    {D3DFMT_A4R4G4B4, _16_ARGB4444, ColorAlpha}, {D3DFMT_R3G3B2, _8_RGB332, Color},
    {D3DFMT_A8B8G8R8, _32_ABGR8888, ColorAlpha}, {D3DFMT_X8B8G8R8, _32_BGR888, Color},
    {D3DFMT_V8U8, _16_V8U8, Color},           {D3DFMT_L6V5U5, _16_L6V5U5, Color},
    {D3DFMT_X8L8V8U8, _32_X8L8V8U8, Color},   {D3DFMT_V16U16, _32_V16U16, Color},
    {D3DFMT_DXT1, _DXT1, Compressed},         {D3DFMT_DXT2, _DXT2, Compressed},
    {D3DFMT_DXT3, _DXT3, Compressed},         {D3DFMT_DXT4, _DXT4, Compressed},
    {D3DFMT_DXT5, _DXT5, Compressed},
};

const FormatMapping* FindDirect3D(D3DFORMAT format)
{
    for (const FormatMapping& mapping : Mappings)
        if (mapping.Direct3D == format)
            return &mapping;
    return nullptr;
}

} // namespace

NU_PIXELFORMAT D3DFormatToPixelFormat(D3DFORMAT format)
{
    const FormatMapping* mapping = FindDirect3D(format);
    return mapping ? mapping->Engine : UNKNOWN_PF;
}

D3DFORMAT PixelFormatToD3DFormat(NU_PIXELFORMAT format)
{
    for (const FormatMapping& mapping : Mappings)
        if (mapping.Engine == format)
            return mapping.Direct3D;
    return D3DFMT_UNKNOWN;
}

// Only the image description counts; the descriptor's flags are not read.
D3DFORMAT TextureDescToD3DFormat(const OXTextureDesc* desc)
{
    return desc ? PixelFormatToD3DFormat(NuImageDesc2PixelFormat(desc->Format)) : D3DFMT_UNKNOWN;
}

void D3DFormatToTextureDesc(D3DFORMAT format, OXTextureDesc& desc)
{
    const FormatMapping* mapping = FindDirect3D(format);
    // Cleared first so that nothing of an earlier description survives, whether or not the format
    // is found. The mipmap count is reset only for an unknown format and otherwise keeps its
    // value.
    desc.Format = NuImageDescEx();
    if (!mapping) {
        desc.Flags = 0;
        desc.MipMapCount = 0;
        return;
    }
    desc.Flags = mapping->TextureFlags;
    NuPixelFormat2ImageDesc(mapping->Engine, desc.Format);
}

bool IsDXTFormat(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}
