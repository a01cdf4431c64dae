// The one place of the movie reader that knows the JPEG library.
#include "MjpegFrameDecoder.h"

#include <stb/stb_image.h>

#include <cstdint>
#include <memory>

namespace {

constexpr int64_t MaximumPacketBytes = 0x7FFFFFFF;

struct StbFree
{
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

} // namespace

bool MjpegFrameDecoder::DecodeFrame(const uint8_t* data, int64_t size, int width, int height, uint8_t* output,
                                    int64_t stride)
{
    if (!data || !output || width <= 0 || height <= 0 || size <= 0 || stride < 4 * static_cast<int64_t>(width) ||
        size > MaximumPacketBytes)
        return false;
    int decodedWidth = 0;
    int decodedHeight = 0;
    int components = 0;
    // The picture's own header is read first: a packet claiming another
    // size is refused before the decoder allocates for what it claims.
    if (!stbi_info_from_memory(data, static_cast<int>(size), &decodedWidth, &decodedHeight, &components) ||
        decodedWidth != width || decodedHeight != height)
        return false;
    const std::unique_ptr<stbi_uc, StbFree> pixels(
        stbi_load_from_memory(data, static_cast<int>(size), &decodedWidth, &decodedHeight, &components, 3));
    if (!pixels || decodedWidth != width || decodedHeight != height)
        return false;
    for (int row = 0; row < height; ++row) {
        const stbi_uc* in = pixels.get() + static_cast<int64_t>(height - 1 - row) * width * 3;
        auto* out = reinterpret_cast<uint32_t*>(output + row * stride);
        for (int x = 0; x < width; ++x, in += 3)
            out[x] = in[2] | in[1] << 8 | in[0] << 16 | 0xFF000000u;
    }
    return true;
}
