#pragma once
// MS Video 1 frames of 16 bits: 4 x 4 blocks of one, two or eight colours,
// or skipped to keep the previous frame.
#include "DeltaFrameDecoder.h"

class Msvideo1FrameDecoder : public DeltaFrameDecoder
{
protected:
    bool Accepts(int width, int height, int64_t stride) const override;
    bool Draw(const uint8_t* data, int64_t size, int width, int height, uint8_t* output, int64_t stride) override;
};
