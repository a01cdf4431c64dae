#pragma once
// Packed 4:2:2 frames, YUY2 (Y0 U Y1 V) or UYVY (U Y0 V Y1), with the
// studio-range conversion.
#include "IFrameDecoder.h"

class PackedYuv422FrameDecoder : public IFrameDecoder
{
public:
    enum ByteOrder
    {
        Yuy2 = 0,
        Uyvy = 1,
    };

    PackedYuv422FrameDecoder(bool topDown, ByteOrder order);

    bool DecodeFrame(const uint8_t* data, int64_t size, int width, int height, uint8_t* output,
                     int64_t stride) override;
    void Reset() override {}
    bool UsesPreviousFrame() const override { return false; }

private:
    bool m_TopDown;
    ByteOrder m_Order;
};
