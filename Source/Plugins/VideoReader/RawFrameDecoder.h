#pragma once
// Uncompressed DIB frames of 8 (palette or grey), 16, 24 and 32 bits, with
// channel masks for 16 and 32 bits.
#include <vector>

#include "IFrameDecoder.h"

struct AviStream;

class RawFrameDecoder : public IFrameDecoder
{
public:
    // Bit count, row order, masks and palette of the stream.
    explicit RawFrameDecoder(const AviStream& stream);

    bool DecodeFrame(const uint8_t* data, int64_t size, int width, int height, uint8_t* output,
                     int64_t stride) override;
    void Reset() override {}
    bool UsesPreviousFrame() const override { return false; }

private:
    // One channel from a mask: fewer than 8 bits widen to 0..255, more are
    // cut to their top 8.
    struct Channel
    {
        explicit Channel(uint32_t mask);
        uint32_t Value(uint32_t pixel) const;
        uint32_t Mask;
        int Shift;
        int Bits;
    };

    void DecodeRow(const uint8_t* row, int width, uint32_t* out) const;

    int m_BitCount;
    bool m_TopDown;
    Channel m_Red;
    Channel m_Green;
    Channel m_Blue;
    Channel m_Alpha;
    bool m_PlainThirtyTwo; // masks of 0x00RRGGBB without alpha
    std::vector<uint32_t> m_Palette;
    std::vector<uint32_t> m_SixteenBitColours;
};
