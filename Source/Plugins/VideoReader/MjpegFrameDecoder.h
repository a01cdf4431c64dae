#pragma once
// Motion-JPEG frames: each packet a whole JPEG picture of the stream's size.
#include "IFrameDecoder.h"

class MjpegFrameDecoder : public IFrameDecoder
{
public:
    bool DecodeFrame(const uint8_t* data, int64_t size, int width, int height, uint8_t* output,
                     int64_t stride) override;
    void Reset() override {}
    bool UsesPreviousFrame() const override { return false; }
};
