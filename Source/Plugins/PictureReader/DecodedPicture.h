#pragma once
// A picture as the decoders hand it out: 32 bits per pixel, rows from top to
// bottom, each pixel blue, green, red, alpha. The pixels are allocated with
// malloc so that whoever takes them (a reader's FreeMemory, the Player's
// splash) releases them with free.
#include <cstdint>
#include <cstdlib>
#include <memory>

struct PictureBufferFree
{
    void operator()(uint8_t* pixels) const { std::free(pixels); }
};
using PictureBuffer = std::unique_ptr<uint8_t[], PictureBufferFree>;

// The largest 32-bit picture a decoder makes: 4 x width x height stays below
// 0xFFFFFFFF.
constexpr uint64_t PictureMaximumBytes = 0xFFFFFFFEull;

struct DecodedPicture
{
    int32_t Width = 0;
    int32_t Height = 0;
    PictureBuffer Pixels;
    // Whether the file's pixels carry alpha of their own (TGA reports it back
    // as the bit depth of its properties).
    bool HasAlpha = false;
};

// Whether bytes of encoded data can make a picture of that many pixels when
// each group of bytesPerGroup bytes makes at most pixelsPerGroup pixels: a
// header that claims more is refused before anything is allocated.
constexpr bool PixelsFitData(uint64_t pixels, int64_t bytes, uint64_t pixelsPerGroup, uint64_t bytesPerGroup)
{
    const uint64_t groups = bytes > 0 ? (static_cast<uint64_t>(bytes) + bytesPerGroup - 1) / bytesPerGroup : 0;
    return (pixels + pixelsPerGroup - 1) / pixelsPerGroup <= groups;
}

// A buffer of the given size, every byte set to fill; null when it cannot be
// allocated.
PictureBuffer AllocatePictureBuffer(uint64_t bytes, uint8_t fill);
