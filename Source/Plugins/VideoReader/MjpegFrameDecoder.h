#pragma once
// Motion-JPEG frames: each packet a whole JPEG picture of the stream's size.
#include "IFrameDecoder.h"

class MjpegFrameDecoder : public IFrameDecoder
{
public:
    MjpegFrameDecoder() = default;
    MjpegFrameDecoder(const MjpegFrameDecoder&) = delete;
    MjpegFrameDecoder& operator=(const MjpegFrameDecoder&) = delete;
    ~MjpegFrameDecoder() override;

    bool DecodeFrame(const uint8_t* data, int64_t size, int width, int height, uint8_t* output,
                     int64_t stride) override;
    void Reset() override {}
    bool UsesPreviousFrame() const override { return false; }

private:
    // The JPEG library's decompressor, made on the first frame and kept.
    void* m_Decompressor = nullptr;
};

// The picture size a JPEG stream's frame header gives, found by walking its
// marker segments up to the first scan; false when there is none, when a
// segment runs past the data or when the height is left to a later marker.
bool ReadJpegPictureSize(const uint8_t* data, int64_t size, int& width, int& height);
