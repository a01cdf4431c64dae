#pragma once
// Decoders whose frames draw over the previous one: each decode starts from
// the stored previous frame (black after a reset) and stores its result.
#include <vector>

#include "IFrameDecoder.h"

class DeltaFrameDecoder : public IFrameDecoder
{
public:
    bool DecodeFrame(const uint8_t* data, int64_t size, int width, int height, uint8_t* output,
                     int64_t stride) final;
    void Reset() override;
    bool UsesPreviousFrame() const override { return true; }

protected:
    // Whether the decoder takes frames of this size at all.
    virtual bool Accepts(int width, int height, int64_t stride) const = 0;
    // Draws the frame over the output, which holds the previous frame.
    virtual bool Draw(const uint8_t* data, int64_t size, int width, int height, uint8_t* output, int64_t stride) = 0;

private:
    std::vector<uint8_t> m_Previous;
    int m_Width = 0;
    int m_Height = 0;
};
