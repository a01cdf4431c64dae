#include "NuD3DXImageFile.h"

#include <stb/stb_image.h>

#include <cstring>

namespace {

constexpr int largestSide = 16384;

D3DXIMAGE_FILEFORMAT FileFormatOf(const uint8_t* bytes, size_t size)
{
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return D3DXIFF_BMP;
    if (size >= 4 && std::memcmp(bytes, "\x89PNG", 4) == 0)
        return D3DXIFF_PNG;
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8)
        return D3DXIFF_JPG;
    if (size >= 2 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '6'))
        return D3DXIFF_PPM;
    if (size >= 2 && bytes[0] == '#' && bytes[1] == '?')
        return D3DXIFF_HDR;
    return D3DXIFF_TGA;
}

// The most pixels one byte of a file can become, at the densest encoding of
// its format: PNG rows of one bit a pixel after deflate's largest expansion
// (1032 to 1); JPEG blocks of 64 grey pixels whose DC code takes one bit;
// GIF codes of 12 bits for up to 4096 pixels; run-length packets of two
// bytes for 128 pixels (TGA, PSD), of eight bytes for 127 (HDR, a run per
// channel) or of four bytes for 65535 (PIC); BMP rows of one bit a pixel
// (stb_image reads no run-length BMP); a byte a pixel in PNM.
uint64_t MostPixelsPerByte(D3DXIMAGE_FILEFORMAT format, const uint8_t* bytes, size_t size)
{
    const auto starts = [&](const char* magic) {
        const size_t length = std::strlen(magic);
        return size >= length && std::memcmp(bytes, magic, length) == 0;
    };
    switch (format) {
    case D3DXIFF_PNG:
        return 8 * 1032;
    case D3DXIFF_JPG:
        return 8 * 64;
    case D3DXIFF_BMP:
        return 8;
    case D3DXIFF_PPM:
        return 1;
    case D3DXIFF_HDR:
        return 127 / 8 + 1;
    default:
        break;
    }
    if (starts("GIF8"))
        return 4096 * 8 / 12 + 1;
    if (starts("\x53\x80\xF6\x34"))
        return 65535 / 4 + 1;
    return 128 / 2;
}

} // namespace

bool NuD3DXDecodeImageFile(const uint8_t* bytes, size_t size, NuD3DXImageFile& file)
{
    if (!bytes || size == 0 || size > static_cast<size_t>(INT32_MAX))
        return false;
    const int length = static_cast<int>(size);
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(bytes, length, &width, &height, &channels) || width <= 0 || height <= 0 ||
        width > largestSide || height > largestSide)
        return false;
    // stb_image reads the bytes a file lacks as zeros: a header alone could
    // claim a picture of gigabytes, allocated before anything is decoded.
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (pixels > static_cast<uint64_t>(size) * MostPixelsPerByte(FileFormatOf(bytes, size), bytes, size))
        return false;
    stbi_uc* rgba = stbi_load_from_memory(bytes, length, &width, &height, &channels, 4);
    if (!rgba)
        return false;
    NuD3DXImageFile decoded;
    decoded.Image.Width = static_cast<UINT>(width);
    decoded.Image.Height = static_cast<UINT>(height);
    decoded.Image.Pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (size_t index = 0; index < decoded.Image.Pixels.size(); ++index) {
        const stbi_uc* pixel = rgba + index * 4;
        decoded.Image.Pixels[index] = static_cast<uint32_t>(pixel[3]) << 24 | static_cast<uint32_t>(pixel[0]) << 16 |
                                      static_cast<uint32_t>(pixel[1]) << 8 | pixel[2];
    }
    stbi_image_free(rgba);
    decoded.HasAlpha = channels == 2 || channels == 4;
    decoded.Info = D3DXIMAGE_INFO{static_cast<UINT>(width),
                                  static_cast<UINT>(height),
                                  1,
                                  1,
                                  decoded.HasAlpha ? D3DFMT_A8R8G8B8 : (channels >= 3 ? D3DFMT_R8G8B8 : D3DFMT_X8R8G8B8),
                                  D3DRTYPE_TEXTURE,
                                  FileFormatOf(bytes, size)};
    file = std::move(decoded);
    return true;
}
