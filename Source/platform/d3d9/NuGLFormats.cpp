/*
 * Maps a Direct3D format to the OpenGL formats that store and transfer it, and converts the pixels
 * of the one format that has no OpenGL counterpart. Callers look up an entry first; when its
 * ConvertedToFloat is set, the rows go through NuGLConvertRowToFloat before OpenGL sees them.
 */
#include "NuGLFormats.h"

#include <algorithm>

namespace {

// The DXT rows have client format and type 0 because their blocks have no per-pixel layout.
// NuGLSurface tests ClientFormat for 0 to refuse them as colour targets.
constexpr NuGLFormat glFormats[] = {
    {D3DFMT_R8G8B8, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, false, false, 0},
    {D3DFMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, false, GL_RGBA},
    {D3DFMT_X8R8G8B8, GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, false, false, GL_RGBA},
    {D3DFMT_R5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, false, 0},
    {D3DFMT_X1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true, false, 0},
    {D3DFMT_A1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, false, 0},
    {D3DFMT_A4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, false, 0},
    {D3DFMT_R3G3B2, GL_R3_G3_B2, GL_RGB, GL_UNSIGNED_BYTE_3_3_2, false, false, 0},
    {D3DFMT_A8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, false, 0},
    {D3DFMT_X8B8G8R8, GL_RGB8, GL_RGBA, GL_UNSIGNED_BYTE, false, false, GL_RGBA},
    {D3DFMT_A2R10G10B10, GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, false, false, GL_RGBA},
    {D3DFMT_V8U8, GL_RG8_SNORM, GL_RG, GL_BYTE, true, false, 0},
    {D3DFMT_X8L8V8U8, GL_RGBA32F, GL_RGBA, GL_FLOAT, true, true, 0},
    {D3DFMT_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, false, false, 0},
    {D3DFMT_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, false, false, 0},
    {D3DFMT_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, false, false, 0},
};

// Signed bytes as OpenGL's signed normalised values read them.
float SignedByte(uint8_t value)
{
    // The clamp matters for one value: -128 / 127 is about -1.008 and becomes -1, the same as
    // -127.
    return std::max(static_cast<float>(static_cast<int8_t>(value)) / 127.0f, -1.0f);
}

} // namespace

const NuGLFormat* NuGLFindFormat(D3DFORMAT format)
{
    for (const NuGLFormat& entry : glFormats)
        if (entry.Format == format)
            return &entry;
    return nullptr;
}

void NuGLConvertRowToFloat(D3DFORMAT format, const uint8_t* source, float* destination, UINT width)
{
    // Other formats leave the destination untouched. Bytes 7F 80 FF 00 become 1.0, -1.0, 1.0, 1.0;
    // the X byte is ignored and alpha is fixed at 1.
    if (format != D3DFMT_X8L8V8U8)
        return;
    // Bytes U, V (signed), L (unsigned), X.
    for (UINT x = 0; x < width; ++x, source += 4, destination += 4) {
        destination[0] = SignedByte(source[0]);
        destination[1] = SignedByte(source[1]);
        destination[2] = static_cast<float>(source[2]) / 255.0f;
        destination[3] = 1.0f;
    }
}
