/*
 * Converts between Direct3D surface memory and a packed A8R8G8B8 image, and resizes that image.
 * Decoding and encoding each choose between two paths: compressed formats go to the DXT codec, the
 * others are described to the engine's blitter. Keying and resampling then deal with a single
 * pixel layout, so a new Direct3D format concerns the conversions alone. Image rows have no
 * padding: pixel (x, y) lies at y * Width + x.
 */
#include "NuD3DXImage.h"

#include "NuBlitEngine.h"
#include "NuD3D9Formats.h"
#include "NuD3DX9.h"
#include "NuDXTCodec.h"
#include "NuImageDescEx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A format not listed gives UNKNOWN_PF, which makes decoding and encoding fail. Decoding also
// needs the format to be known to NuD3D9FindFormat.
NU_PIXELFORMAT PixelFormatOf(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_R8G8B8:
        return _24_RGB888;
    case D3DFMT_A8R8G8B8:
        return _32_ARGB8888;
    case D3DFMT_X8R8G8B8:
        return _32_RGB888;
    case D3DFMT_R5G6B5:
        return _16_RGB565;
    case D3DFMT_X1R5G5B5:
        return _16_RGB555;
    case D3DFMT_A1R5G5B5:
        return _16_ARGB1555;
    case D3DFMT_A4R4G4B4:
        return _16_ARGB4444;
    case D3DFMT_R3G3B2:
        return _8_RGB332;
    case D3DFMT_A8B8G8R8:
        return _32_ABGR8888;
    case D3DFMT_X8B8G8R8:
        return _32_BGR888;
    default:
        return UNKNOWN_PF;
    }
}

// Wraps the caller's pixels without copying them, so the memory must stay valid until the blit is
// done.
NuImageDescEx Describe(NU_PIXELFORMAT format, UINT width, UINT height, UINT pitch, void* pixels)
{
    NuImageDescEx desc;
    NuPixelFormat2ImageDesc(format, desc);
    desc.Width = static_cast<int32_t>(width);
    desc.Height = static_cast<int32_t>(height);
    desc.BytesPerLine = static_cast<int32_t>(pitch);
    desc.Image = static_cast<uint8_t*>(pixels);
    return desc;
}

// Averages the four 8-bit channels separately, alpha included. Adding count / 2 rounds to the
// nearest value: 1 and 2 give (3 + 1) / 2 = 2. The count must not be 0.
uint32_t Average(const uint32_t* samples, UINT count)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sum = 0;
        for (UINT index = 0; index < count; ++index)
            sum += (samples[index] >> shift) & 0xFF;
        result |= ((sum + count / 2) / count) << shift;
    }
    return result;
}

// Whole-number coordinates fall on pixel centres, and positions outside are clamped to the edge.
// The image must not be empty, or Width - 1 would wrap.
uint32_t Bilinear(const NuD3DXImage& image, float x, float y)
{
    x = std::clamp(x, 0.0f, static_cast<float>(image.Width - 1));
    y = std::clamp(y, 0.0f, static_cast<float>(image.Height - 1));
    const UINT x0 = static_cast<UINT>(x);
    const UINT y0 = static_cast<UINT>(y);
    // In the last column the right neighbour is the pixel itself, so nothing is read past the
    // edge; the next line does the same for rows.
    const UINT x1 = std::min(x0 + 1, image.Width - 1);
    const UINT y1 = std::min(y0 + 1, image.Height - 1);
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    const uint32_t corners[4] = {image.Pixels[y0 * image.Width + x0], image.Pixels[y0 * image.Width + x1],
                                 image.Pixels[y1 * image.Width + x0], image.Pixels[y1 * image.Width + x1]};
    // The weights add up to 1, which keeps each channel within 255. With fx = 0.25 and fy = 0.5
    // they are 0.375, 0.125, 0.375 and 0.125.
    const float weights[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        float sum = 0.0f;
        for (int corner = 0; corner < 4; ++corner)
            sum += weights[corner] * static_cast<float>((corners[corner] >> shift) & 0xFF);
        result |= static_cast<uint32_t>(std::lround(sum)) << shift;
    }
    return result;
}

} // namespace

bool NuD3DXDecode(D3DFORMAT format, const void* memory, UINT pitch, const RECT& rect, NuD3DXImage& image)
{
    if (!memory || rect.left < 0 || rect.top < 0 || rect.right <= rect.left || rect.bottom <= rect.top)
        return false;
    const UINT width = static_cast<UINT>(rect.right - rect.left);
    const UINT height = static_cast<UINT>(rect.bottom - rect.top);
    image.Width = width;
    image.Height = height;
    // The image is resized before the format is known to be convertible, so its content counts
    // only when the result is true.
    image.Pixels.assign(static_cast<size_t>(width) * height, 0);
    const auto* bytes = static_cast<const uint8_t*>(memory);
    if (NuD3D9IsCompressed(format)) {
        // Compressed data can be entered only at a 4x4 block, so the rectangle must start on one.
        // Its size is free, as the codec drops pixels beyond it.
        if (rect.left % 4 || rect.top % 4)
            return false;
        // Here pitch is the length of a row of blocks, so a top of 8 skips two pitches. The row
        // length of the pixels to the left serves as the offset within that row.
        const uint8_t* first = bytes + static_cast<size_t>(rect.top / 4) * pitch + NuD3D9RowPitch(format, static_cast<UINT>(rect.left));
        NuDecodeDXT(format, first, pitch, width, height, image.Pixels.data(), width * 4);
        return true;
    }
    const NU_PIXELFORMAT pixelFormat = PixelFormatOf(format);
    const NuD3D9FormatInfo* info = NuD3D9FindFormat(format);
    if (pixelFormat == UNKNOWN_PF || !info)
        return false;
    const uint8_t* first = bytes + static_cast<size_t>(rect.top) * pitch + static_cast<size_t>(rect.left) * info->BytesPerPixel;
    // The description has one pointer type for both directions, hence the cast; this one is only
    // the blit's source.
    const NuImageDescEx source = Describe(pixelFormat, width, height, pitch, const_cast<uint8_t*>(first));
    const NuImageDescEx destination = Describe(_32_ARGB8888, width, height, width * 4, image.Pixels.data());
    NuDoBlit(source, destination);
    // The unused bits of such a format may hold anything. Full alpha makes the pixels opaque and
    // lets them match an opaque colour key.
    if (!info->HasAlpha)
        for (uint32_t& pixel : image.Pixels)
            pixel |= 0xFF000000u;
    return true;
}

bool NuD3DXEncode(D3DFORMAT format, const NuD3DXImage& image, void* memory, UINT pitch)
{
    if (!memory || image.Width == 0 || image.Height == 0)
        return false;
    if (NuD3D9IsCompressed(format)) {
        // Whole blocks are written even for partial ones: a 5x5 image fills 2x2 blocks, and the
        // memory must have room for them.
        NuEncodeDXT(format, image.Pixels.data(), image.Width * 4, image.Width, image.Height, static_cast<uint8_t*>(memory),
                    pitch);
        return true;
    }
    const NU_PIXELFORMAT pixelFormat = PixelFormatOf(format);
    if (pixelFormat == UNKNOWN_PF)
        return false;
    const NuImageDescEx source = Describe(_32_ARGB8888, image.Width, image.Height, image.Width * 4,
                                          const_cast<uint32_t*>(image.Pixels.data()));
    const NuImageDescEx destination = Describe(pixelFormat, image.Width, image.Height, pitch, memory);
    NuDoBlit(source, destination);
    return true;
}

void NuD3DXApplyColorKey(NuD3DXImage& image, D3DCOLOR colorKey)
{
    if (colorKey == 0)
        return;
    // All 32 bits must match, so the key 0xFFFF00FF leaves a half-transparent pixel of the same
    // colour alone.
    for (uint32_t& pixel : image.Pixels)
        if (pixel == colorKey)
            pixel = 0;
}

NuD3DXImage NuD3DXResample(const NuD3DXImage& image, UINT width, UINT height, DWORD filter)
{
    if (width == image.Width && height == image.Height)
        return image;
    NuD3DXImage result;
    result.Width = width;
    result.Height = height;
    result.Pixels.assign(static_cast<size_t>(width) * height, 0);
    if (image.Width == 0 || image.Height == 0)
        return result;
    // D3DX_DEFAULT becomes 0xFF here, which is neither NONE nor POINT and so selects averaging or
    // interpolation.
    const DWORD kind = filter & 0xFF;
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x) {
            uint32_t& out = result.Pixels[static_cast<size_t>(y) * width + x];
            if (kind == D3DX_FILTER_NONE) {
                if (x < image.Width && y < image.Height)
                    out = image.Pixels[static_cast<size_t>(y) * image.Width + x];
                continue;
            }
            // Source area of this pixel.
            const float x0 = static_cast<float>(x) * static_cast<float>(image.Width) / static_cast<float>(width);
            const float y0 = static_cast<float>(y) * static_cast<float>(image.Height) / static_cast<float>(height);
            // The area ends where the next pixel's begins: going from 4 columns to 2, pixel 1
            // spans 2 to 4.
            const float x1 = static_cast<float>(x + 1) * static_cast<float>(image.Width) / static_cast<float>(width);
            const float y1 = static_cast<float>(y + 1) * static_cast<float>(image.Height) / static_cast<float>(height);
            if (kind == D3DX_FILTER_POINT) {
                out = image.Pixels[static_cast<size_t>(std::min<UINT>(static_cast<UINT>(y0), image.Height - 1)) * image.Width +
                                   std::min<UINT>(static_cast<UINT>(x0), image.Width - 1)];
            } else if (width >= image.Width && height >= image.Height) {
                // Takes the middle of the area, less 0.5 because Bilinear counts from pixel
                // centres. Growing from 2 columns to 4, pixel 1 spans 0.5 to 1 and samples at
                // 0.25.
                out = Bilinear(image, (x0 + x1) * 0.5f - 0.5f, (y0 + y1) * 0.5f - 0.5f);
            } else {
                std::vector<uint32_t> samples;
                const UINT firstX = static_cast<UINT>(x0);
                const UINT firstY = static_cast<UINT>(y0);
                // A source pixel that is partly covered counts in full: from 5 columns to 2, pixel
                // 0 spans 0 to 2.5 and averages columns 0 to 2. The outer max keeps at least one
                // sample, so Average never divides by 0.
                const UINT endX = std::max(firstX + 1, std::min(image.Width, static_cast<UINT>(std::ceil(x1))));
                const UINT endY = std::max(firstY + 1, std::min(image.Height, static_cast<UINT>(std::ceil(y1))));
                for (UINT sy = firstY; sy < endY; ++sy)
                    for (UINT sx = firstX; sx < endX; ++sx)
                        samples.push_back(image.Pixels[static_cast<size_t>(sy) * image.Width + sx]);
                out = Average(samples.data(), static_cast<UINT>(samples.size()));
            }
        }
    return result;
}

NuD3DXImage NuD3DXHalve(const NuD3DXImage& image)
{
    // A side stops at 1, so 4x1 becomes 2x1. Odd sides round down.
    return NuD3DXResample(image, std::max(1u, image.Width / 2), std::max(1u, image.Height / 2), D3DX_FILTER_BOX);
}
