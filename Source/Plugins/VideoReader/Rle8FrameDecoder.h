#pragma once
// RLE8 frames: runs, literal runs, deltas and line ends over the previous
// frame, indices through the palette (grey without one).
#include <vector>

#include "DeltaFrameDecoder.h"

class Rle8FrameDecoder : public DeltaFrameDecoder
{
public:
    Rle8FrameDecoder(bool topDown, const std::vector<uint32_t>& palette);

protected:
    bool Accepts(int width, int height, int64_t stride) const override;
    bool Draw(const uint8_t* data, int64_t size, int width, int height, uint8_t* output, int64_t stride) override;

private:
    uint32_t Colour(uint8_t index) const;

    bool m_TopDown;
    std::vector<uint32_t> m_Palette;
};
