#pragma once
// One compressed video frame in, one 32-bit frame out: bottom row first,
// each pixel blue, green, red, alpha.
#include <cstdint>

class IFrameDecoder
{
public:
    virtual ~IFrameDecoder() = default;
    // False when the frame cannot be decoded; stride is the output's row
    // pitch in bytes, at least 4 x width.
    virtual bool DecodeFrame(const uint8_t* data, int64_t size, int width, int height, uint8_t* output,
                             int64_t stride) = 0;
    // Forgets the previous frame.
    virtual void Reset() = 0;
    // True when frames build on the previous one.
    virtual bool UsesPreviousFrame() const = 0;
};
