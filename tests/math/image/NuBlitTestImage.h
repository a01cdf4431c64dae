/*
 * Builds a description and a matching pixel buffer together, then reads and writes single pixels
 * through the stride in that description. Desc.Image points into Pixels, so both copy operations
 * set it again, and resizing Pixels from outside would leave it stale.
 */
#pragma once
// A small owned image for the blitter tests: pixels in a vector, described
// by a NuImageDescEx of a given format, with optional padding after each row.
#include "NuImageDescEx.h"

#include <cstdint>
#include <cstring>
#include <vector>

struct NuBlitTestImage
{
    std::vector<uint8_t> Pixels;
    NuImageDescEx Desc;

    NuBlitTestImage(NU_PIXELFORMAT format, int width, int height, int padding = 0, uint8_t fill = 0xCD)
    {
        NuPixelFormat2ImageDesc(format, Desc);
        Init(width, height, padding, fill);
    }

    NuBlitTestImage(int bitsPerPixel, int width, int height, int padding = 0, uint8_t fill = 0xCD)
    {
        Desc.BitsPerPixel = bitsPerPixel;
        Init(width, height, padding, fill);
    }

    // A copy describes its own pixels.
    NuBlitTestImage(const NuBlitTestImage& other) : Pixels(other.Pixels), Desc(other.Desc)
    {
        Desc.Image = Pixels.data();
    }
    NuBlitTestImage& operator=(const NuBlitTestImage& other)
    {
        Pixels = other.Pixels;
        Desc = other.Desc;
        Desc.Image = Pixels.data();
        return *this;
    }

    int BytesPerPixel() const { return Desc.BitsPerPixel / 8; }

    uint32_t Get(int x, int y = 0) const
    {
        uint32_t value = 0;
        // Copies only the bytes of the pixel into a zeroed value, so the upper bytes stay 0. On a
        // little-endian processor 24-bit 0x112233 is stored as 33 22 11.
        std::memcpy(&value, Pixels.data() + y * Desc.BytesPerLine + x * BytesPerPixel(), BytesPerPixel());
        return value;
    }

    void Set(int x, int y, uint32_t value)
    {
        std::memcpy(Pixels.data() + y * Desc.BytesPerLine + x * BytesPerPixel(), &value, BytesPerPixel());
    }

private:
    void Init(int width, int height, int padding, uint8_t fill)
    {
        Desc.Width = width;
        Desc.Height = height;
        Desc.BytesPerLine = width * (Desc.BitsPerPixel / 8) + padding;
        // The extra byte keeps the vector non-empty, so Desc.Image is not null even at height 0; a
        // negative height counts as 0.
        Pixels.assign(static_cast<size_t>(Desc.BytesPerLine) * static_cast<size_t>(height > 0 ? height : 0) + 1, fill);
        Desc.Image = Pixels.data();
    }
};
