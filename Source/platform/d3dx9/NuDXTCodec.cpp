/*
 * Packs A8R8G8B8 pixels into DXT blocks and unpacks them again. Both directions walk the picture
 * in 4x4 blocks, with a partial block at the right or bottom edge taking up a whole one. Encoding
 * gathers each block and leaves the compression to stb_dxt, while decoding rebuilds the palettes
 * itself and looks each pixel up in them. Neither direction checks the format or reports failure,
 * so callers must do that first.
 */
#include "NuDXTCodec.h"

#include <stb/stb_dxt.h>

#include <algorithm>
#include <cstring>

namespace {

// Repeats the top bits of each channel in the low ones so that the full range is reached: 31
// becomes 255, where a plain shift would stop at 248.
uint32_t Expand565(uint16_t color)
{
    const uint32_t r = (color >> 11) & 31;
    const uint32_t g = (color >> 5) & 63;
    const uint32_t b = color & 31;
    return ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

// Blends the three colour channels and leaves the top byte 0 for the caller to set. The weights
// must add up to the divisor, or a channel could spill into the next. Division rounds down.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t weightA, uint32_t weightB, uint32_t divisor)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t channel = (((a >> shift) & 0xFF) * weightA + ((b >> shift) & 0xFF) * weightB) / divisor;
        result |= channel << shift;
    }
    return result;
}

// The sixteen colours of a colour block, alpha 0xFF (or 0 for DXT1's
// transparent entry).
void DecodeColorBlock(const uint8_t* block, bool threeColorAllowed, uint32_t (&colors)[16])
{
    uint16_t c0;
    uint16_t c1;
    std::memcpy(&c0, block, 2);
    std::memcpy(&c1, block + 2, 2);
    uint32_t palette[4];
    palette[0] = Expand565(c0) | 0xFF000000u;
    palette[1] = Expand565(c1) | 0xFF000000u;
    // The order of the two end colours selects the mode: c0 > c1 gives four opaque colours,
    // otherwise DXT1 has three and a transparent black. DXT3 and DXT5 use four colours in either
    // order.
    if (c0 > c1 || !threeColorAllowed) {
        palette[2] = Mix(palette[0], palette[1], 2, 1, 3) | 0xFF000000u;
        palette[3] = Mix(palette[0], palette[1], 1, 2, 3) | 0xFF000000u;
    } else {
        palette[2] = Mix(palette[0], palette[1], 1, 1, 2) | 0xFF000000u;
        palette[3] = 0;
    }
    uint32_t indices;
    std::memcpy(&indices, block + 4, 4);
    // Two bits a pixel, lowest first and row by row, so pixel 5 uses bits 10 and 11.
    for (int pixel = 0; pixel < 16; ++pixel)
        colors[pixel] = palette[(indices >> (2 * pixel)) & 3];
}

void DecodeAlphaBlock(const uint8_t* block, uint8_t (&alphas)[16])
{
    const uint32_t a0 = block[0];
    const uint32_t a1 = block[1];
    uint32_t palette[8] = {a0, a1};
    // With a0 above a1, six steps lie between them: 70 and 0 give 60, 50, 40, 30, 20 and 10.
    if (a0 > a1) {
        for (uint32_t i = 1; i < 7; ++i)
            palette[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        // Otherwise there are four steps, 0 and 50 giving 10, 20, 30 and 40, and the last two
        // entries are fixed at 0 and 255.
        for (uint32_t i = 1; i < 5; ++i)
            palette[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    // Sixteen 3-bit indices fill six bytes. They are joined first because an index can cross a
    // byte boundary: pixel 5 uses bits 15 to 17.
    uint64_t bits = 0;
    for (int byte = 0; byte < 6; ++byte)
        bits |= static_cast<uint64_t>(block[2 + byte]) << (8 * byte);
    for (int pixel = 0; pixel < 16; ++pixel)
        alphas[pixel] = static_cast<uint8_t>(palette[(bits >> (3 * pixel)) & 7]);
}

} // namespace

void NuEncodeDXT(D3DFORMAT format, const uint32_t* pixels, UINT pixelPitch, UINT width, UINT height,
                 uint8_t* destination, UINT destinationPitch)
{
    const UINT blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    for (UINT blockY = 0; blockY < (height + 3) / 4; ++blockY)
        for (UINT blockX = 0; blockX < (width + 3) / 4; ++blockX) {
            uint8_t rgba[64];
            for (UINT pixel = 0; pixel < 16; ++pixel) {
                // Past the edge the last column and row are repeated, so padding adds no foreign
                // colours to the block. With a width of 5, the second block reads column 4 four
                // times.
                const UINT x = std::min(width - 1, blockX * 4 + pixel % 4);
                const UINT y = std::min(height - 1, blockY * 4 + pixel / 4);
                const uint32_t argb =
                    *reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) + y * pixelPitch + x * 4);
                // stb_dxt takes the bytes in the order R, G, B, A, whatever the layout of the
                // 32-bit pixel.
                rgba[pixel * 4 + 0] = static_cast<uint8_t>(argb >> 16);
                rgba[pixel * 4 + 1] = static_cast<uint8_t>(argb >> 8);
                rgba[pixel * 4 + 2] = static_cast<uint8_t>(argb);
                rgba[pixel * 4 + 3] = static_cast<uint8_t>(argb >> 24);
            }
            uint8_t* block = destination + blockY * destinationPitch + blockX * blockBytes;
            if (format == D3DFMT_DXT5) {
                // The 1 asks for an alpha block ahead of the colours, 16 bytes in all; with 0 only
                // the 8 colour bytes are written.
                stb_compress_dxt_block(block, rgba, 1, STB_DXT_HIGHQUAL);
            } else if (format == D3DFMT_DXT3) {
                // Explicit alpha: four bits a pixel, then a colour block.
                for (UINT pair = 0; pair < 8; ++pair)
                    block[pair] = static_cast<uint8_t>((rgba[pair * 8 + 3] >> 4) | (rgba[pair * 8 + 7] & 0xF0));
                stb_compress_dxt_block(block + 8, rgba, 0, STB_DXT_HIGHQUAL);
            } else {
                stb_compress_dxt_block(block, rgba, 0, STB_DXT_HIGHQUAL);
            }
        }
}

void NuDecodeDXT(D3DFORMAT format, const uint8_t* blocks, UINT blockPitch, UINT width, UINT height, uint32_t* pixels,
                 UINT pixelPitch)
{
    const UINT blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    for (UINT blockY = 0; blockY < (height + 3) / 4; ++blockY)
        for (UINT blockX = 0; blockX < (width + 3) / 4; ++blockX) {
            const uint8_t* block = blocks + blockY * blockPitch + blockX * blockBytes;
            uint32_t colors[16];
            uint8_t alphas[16];
            if (format == D3DFMT_DXT1) {
                DecodeColorBlock(block, true, colors);
                // DXT1 has no alpha block; its alpha is the 0xFF or 0 carried by the palette
                // entry.
                for (int pixel = 0; pixel < 16; ++pixel)
                    alphas[pixel] = static_cast<uint8_t>(colors[pixel] >> 24);
            } else {
                // The first 8 bytes hold alpha, so the colours start at byte 8.
                DecodeColorBlock(block + 8, false, colors);
                if (format == D3DFMT_DXT3)
                    for (int pixel = 0; pixel < 16; ++pixel) {
                        // Two pixels share a byte, the even one in the low half.
                        const uint8_t nibble = (block[pixel / 2] >> (4 * (pixel % 2))) & 0xF;
                        // Multiplying by 17 spreads four bits over the full range: 15 becomes 255
                        // and 8 becomes 136.
                        alphas[pixel] = static_cast<uint8_t>(nibble * 17);
                    }
                else
                    DecodeAlphaBlock(block, alphas);
            }
            for (UINT pixel = 0; pixel < 16; ++pixel) {
                const UINT x = blockX * 4 + pixel % 4;
                const UINT y = blockY * 4 + pixel / 4;
                // Pixels that only pad a partial block are dropped, as the output has no room for
                // them.
                if (x >= width || y >= height)
                    continue;
                *reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + y * pixelPitch + x * 4) =
                    (colors[pixel] & 0xFFFFFFu) | static_cast<uint32_t>(alphas[pixel]) << 24;
            }
        }
}
