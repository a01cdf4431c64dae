/*
 * Walks the picture in 4 x 4 blocks, left to right from the bottom row of blocks up, reading
 * 16-bit codes that skip, fill or pattern each block. The base class has already put the previous
 * frame in the output, so a skipped block needs no work.
 */
#include "Msvideo1FrameDecoder.h"

namespace {

// Repeating the top bits at the bottom makes 5 bits span the full range: 31 gives 248 | 7 = 255,
// and 16 gives 128 | 4 = 132.
uint32_t Widen555(uint32_t colour)
{
    auto widen = [](uint32_t value) { return (value << 3) | (value >> 2); };
    return 0xFF000000u | widen((colour >> 10) & 0x1F) << 16 | widen((colour >> 5) & 0x1F) << 8 | widen(colour & 0x1F);
}

// Row r of a block; block rows count upwards.
uint32_t* BlockRow(uint8_t* block, int64_t stride, int row) { return reinterpret_cast<uint32_t*>(block + row * stride); }

} // namespace

bool Msvideo1FrameDecoder::Accepts(int width, int height, int64_t stride) const
{
    // Blocks are whole, so both sides must divide by 4; the stride must too, as rows are written
    // as 32-bit pixels.
    return width % 4 == 0 && height % 4 == 0 && stride % 4 == 0;
}

bool Msvideo1FrameDecoder::Draw(const uint8_t* data, int64_t size, int width, int height, uint8_t* output,
                                int64_t stride)
{
    const int64_t blocksWide = width / 4;
    const int64_t blocks = blocksWide * (height / 4);
    int64_t position = 0;
    int64_t skip = 0;
    auto next = [&](uint32_t& value) {
        if (size - position < 2)
            return false;
        value = data[position] | data[position + 1] << 8;
        position += 2;
        return true;
    };
    for (int64_t block = 0; block < blocks; ++block) {
        if (skip > 0) {
            --skip;
            continue;
        }
        uint32_t code = 0;
        if (!next(code))
            return false;
        // Zero ends the frame only at the last block; earlier it is a two-colour pattern with no
        // bits set.
        if (code == 0 && block == blocks - 1)
            return true;
        uint8_t* origin = output + (block / blocksWide) * 4 * stride + (block % blocksWide) * 16;
        // Tested before the fill case, since skip codes also have the top bit set. The count
        // includes this block: 0x8403 skips it and two more.
        if ((code & 0xFC00) == 0x8400) {
            if (code == 0x8400 || block + static_cast<int64_t>(code - 0x8401) >= blocks)
                return false;
            skip = code - 0x8401;
            continue;
        }
        if (code & 0x8000) {
            const uint32_t colour = Widen555(code);
            for (int row = 0; row < 4; ++row) {
                uint32_t* pixels = BlockRow(origin, stride, row);
                pixels[0] = pixels[1] = pixels[2] = pixels[3] = colour;
            }
            continue;
        }
        uint32_t colours[8] = {};
        if (!next(colours[0]) || !next(colours[1]))
            return false;
        const bool eightColours = (colours[0] & 0x8000) != 0;
        for (int extra = 2; eightColours && extra < 8; ++extra)
            if (!next(colours[extra]))
                return false;
        uint32_t widened[8];
        for (int colour = 0; colour < (eightColours ? 8 : 2); ++colour)
            widened[colour] = Widen555(colours[colour]);
        for (int row = 0; row < 4; ++row) {
            uint32_t* pixels = BlockRow(origin, stride, row);
            for (int column = 0; column < 4; ++column) {
                // With eight colours each 2 x 2 quarter has its own pair: row 3, column 2 takes
                // pair 3, and bit 14 picks colour 6 when set, 7 when clear.
                const int pair = eightColours ? (row < 2 ? 0 : 2) + (column < 2 ? 0 : 1) : 0;
                const bool first = (code >> (4 * row + column)) & 1;
                pixels[column] = widened[2 * pair + (first ? 0 : 1)];
            }
        }
    }
    return true;
}
