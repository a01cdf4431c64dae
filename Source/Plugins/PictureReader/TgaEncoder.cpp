/*
 * Builds a complete TGA file in memory: an 18-byte header, then the pixels, either copied raw or
 * packed into run-length packets. TgaEncode turns away pictures whose sides the header cannot
 * hold, then passes a PixelStream to EncodeRunLength or copies from it directly. PixelStream
 * numbers the pixels in file order, which lets the packer treat the picture as one sequence whose
 * packets may cross row ends.
 */
#include "TgaEncoder.h"

#include <cstring>

namespace {

// The header has 16 bits for each side.
constexpr int64_t MaximumSide = 0xFFFF;
// A packet's low seven bits hold its pixel count less one, so 128 is the most it can carry.
constexpr int64_t MaximumPacket = 128;
constexpr int ShortestRun = 3;

// The picture's pixels in file order (its last row first), each as the bytes
// that are written.
class PixelStream
{
public:
    PixelStream(const PictureView& picture, int bytesPerPixel)
        : m_Picture(picture), m_BytesPerPixel(bytesPerPixel), m_Count(picture.Width * picture.Height)
    {
    }
    int64_t Count() const { return m_Count; }
    const uint8_t* At(int64_t index) const
    {
        // With width 3 and height 2, index 4 gives row 2 - 1 - 1 = 0 and column 1.
        const int64_t row = m_Picture.Height - 1 - index / m_Picture.Width;
        return m_Picture.Row(row) + 4 * (index % m_Picture.Width);
    }
    // Only the written bytes are compared, so at 24 bits pixels that differ in their fourth byte
    // alone still form a run.
    bool Same(int64_t a, int64_t b) const { return std::memcmp(At(a), At(b), static_cast<size_t>(m_BytesPerPixel)) == 0; }
    int64_t RunAt(int64_t start, int64_t limit) const
    {
        int64_t run = 1;
        while (start + run < m_Count && run < limit && Same(start, start + run))
            ++run;
        return run;
    }
    void Append(int64_t index, std::vector<uint8_t>& out) const
    {
        out.insert(out.end(), At(index), At(index) + m_BytesPerPixel);
    }

private:
    // Held by reference: the view must outlive the stream.
    const PictureView& m_Picture;
    int m_BytesPerPixel;
    int64_t m_Count;
};

void EncodeRunLength(const PixelStream& pixels, std::vector<uint8_t>& out)
{
    int64_t index = 0;
    while (index < pixels.Count()) {
        const int64_t run = pixels.RunAt(index, MaximumPacket);
        if (run >= ShortestRun) {
            // The high bit marks a run, so five equal pixels give 0x84 followed by one pixel.
            out.push_back(static_cast<uint8_t>((run - 1) | 0x80));
            pixels.Append(index, out);
            index += run;
            continue;
        }
        // The pixel at index starts no run of three, so it is literal; the packet ends before the
        // first pixel that does. A A B B B becomes 0x01 A A, then 0x82 B.
        int64_t count = 1;
        while (count < MaximumPacket && index + count < pixels.Count() &&
               pixels.RunAt(index + count, ShortestRun) < ShortestRun)
            ++count;
        out.push_back(static_cast<uint8_t>(count - 1));
        for (int64_t pixel = 0; pixel < count; ++pixel)
            pixels.Append(index + pixel, out);
        index += count;
    }
}

} // namespace

std::vector<uint8_t> TgaEncode(const PictureView& picture, int bitDepth, bool runLength)
{
    if (picture.IsEmpty() || picture.Width > MaximumSide || picture.Height > MaximumSide)
        return {};
    const int depth = bitDepth == 32 ? 32 : 24;
    const uint8_t header[18] = {
        0, 0, static_cast<uint8_t>(runLength ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0,
        static_cast<uint8_t>(picture.Width), static_cast<uint8_t>(picture.Width >> 8),
        static_cast<uint8_t>(picture.Height), static_cast<uint8_t>(picture.Height >> 8),
        static_cast<uint8_t>(depth),
        // Eight alpha bits for 32-bit pixels; rows bottom-up.
        static_cast<uint8_t>(depth == 32 ? 8 : 0),
    };
    std::vector<uint8_t> file(header, header + sizeof(header));
    const PixelStream pixels(picture, depth / 8);
    if (runLength) {
        EncodeRunLength(pixels, file);
        return file;
    }
    file.reserve(file.size() + static_cast<size_t>(pixels.Count() * (depth / 8)));
    for (int64_t index = 0; index < pixels.Count(); ++index)
        pixels.Append(index, file);
    return file;
}
