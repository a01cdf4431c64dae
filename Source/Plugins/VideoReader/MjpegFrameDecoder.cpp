// The one place of the movie reader that knows the JPEG library.
#include "MjpegFrameDecoder.h"

#include <turbojpeg.h>

#include <cstdint>
#include <limits>

namespace {

constexpr int64_t MaximumPacketBytes = 0x7FFFFFFF;

// Start-of-frame markers: every 0xC0-0xCF but the table and arithmetic
// conditioning markers (0xC4, 0xC8, 0xCC).
bool IsFrameHeader(uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

int BigEndian16(const uint8_t* bytes) { return bytes[0] << 8 | bytes[1]; }

} // namespace

bool ReadJpegPictureSize(const uint8_t* data, int64_t size, int& width, int& height)
{
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    int64_t at = 2;
    while (at + 1 < size) {
        if (data[at] != 0xFF)
            return false;
        const uint8_t marker = data[at + 1];
        at += 2;
        if (marker == 0xFF) { // fill byte
            --at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) // no length
            continue;
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA || at + 2 > size)
            return false;
        const int length = BigEndian16(data + at);
        if (length < 2 || at + length > size)
            return false;
        if (IsFrameHeader(marker)) {
            if (length < 8)
                return false;
            height = BigEndian16(data + at + 3);
            width = BigEndian16(data + at + 5);
            return width > 0 && height > 0;
        }
        at += length;
    }
    return false;
}

MjpegFrameDecoder::~MjpegFrameDecoder()
{
    if (m_Decompressor)
        tjDestroy(static_cast<tjhandle>(m_Decompressor));
}

bool MjpegFrameDecoder::DecodeFrame(const uint8_t* data, int64_t size, int width, int height, uint8_t* output,
                                    int64_t stride)
{
    if (!data || !output || width <= 0 || height <= 0 || size <= 0 || stride < 4 * static_cast<int64_t>(width) ||
        stride > std::numeric_limits<int>::max() || size > MaximumPacketBytes)
        return false;
    // The picture's own header is read first: a packet claiming another
    // size is refused before the decoder allocates for what it claims.
    int pictureWidth = 0;
    int pictureHeight = 0;
    if (!ReadJpegPictureSize(data, size, pictureWidth, pictureHeight) || pictureWidth != width ||
        pictureHeight != height)
        return false;
    if (!m_Decompressor)
        m_Decompressor = tjInitDecompress();
    const auto decompressor = static_cast<tjhandle>(m_Decompressor);
    if (!decompressor)
        return false;
    // The library's own header must agree too: the walk above stops at the
    // first frame header, the library at the last one before the scan.
    int headerWidth = 0;
    int headerHeight = 0;
    int subsampling = 0;
    int colourspace = 0;
    if (tjDecompressHeader3(decompressor, data, static_cast<unsigned long>(size), &headerWidth, &headerHeight,
                            &subsampling, &colourspace) != 0 ||
        headerWidth != width || headerHeight != height)
        return false;
    // Bottom row first, as the frame is kept; the library writes alpha 0xFF.
    // After a warning (a corrupt stretch, data cut short) the picture is
    // whole, grey where data was missing, and is shown.
    if (tjDecompress2(decompressor, data, static_cast<unsigned long>(size), output, width, static_cast<int>(stride),
                      height, TJPF_BGRA, TJFLAG_BOTTOMUP) != 0)
        return tjGetErrorCode(decompressor) == TJERR_WARNING;
    return true;
}
