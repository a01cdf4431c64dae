/*
 * Feeds small hand-made or generated frames to the video frame decoders and compares the 32-bit
 * pixels they write with values worked out in the tests. One test first checks which decoder a
 * stream's compression and bit count select; the others build a decoder directly and pass it data
 * through Decode into a Frame. Broken input must make decoding return false. The RLE and MS Video
 * 1 tests reuse one decoder or frame across calls, so the order of their steps matters. The MJPEG
 * tests take their pictures from ImageMagick's convert command, which has to be installed.
 */
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdlib>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AviStream.h"
#include "NuSIMDBackend.h"
#include "NuSIMDFeatures.h"
#include "FrameDecoderChoice.h"
#include "Msvideo1FrameDecoder.h"
#include "MjpegFrameDecoder.h"
#include "PackedYuv422FrameDecoder.h"
#include "RawFrameDecoder.h"
#include "Rle8FrameDecoder.h"

namespace {

// An output frame of width x height pixels, bottom row first.
struct Frame
{
    // The fill value marks pixels that no decoder has written, so a test can tell an untouched
    // output from a decoded one.
    Frame(int width, int height) : Width(width), Height(height), Pixels(static_cast<size_t>(width) * height, 0xDEADBEEF) {}
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(Pixels.data()); }
    int64_t Stride() const { return 4 * static_cast<int64_t>(Width); }
    // The row y counts up from the bottom: in a frame 4 wide, At(1, 1) is Pixels[5]. The position
    // is not checked against the size.
    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
    int Width;
    int Height;
    std::vector<uint32_t> Pixels;
};

bool Decode(IFrameDecoder& decoder, const std::vector<uint8_t>& data, Frame& frame)
{
    return decoder.DecodeFrame(data.data(), static_cast<int64_t>(data.size()), frame.Width, frame.Height, frame.Bytes(),
                               frame.Stride());
}

// Short mask lists are filled up with zeros, so three colour masks leave AlphaMask at 0, which the
// raw tests expect to decode as opaque.
AviStream RawStream(uint32_t bits, std::vector<uint32_t> masks = {}, std::vector<uint32_t> palette = {})
{
    AviStream stream;
    stream.BitCount = bits;
    masks.resize(4, 0);
    stream.RedMask = masks[0];
    stream.GreenMask = masks[1];
    stream.BlueMask = masks[2];
    stream.AlphaMask = masks[3];
    stream.Palette = std::move(palette);
    return stream;
}

TEST(FrameDecoderTest, ChoosesTheDecoderByCompressionAndBitCount)
{
    struct Case
    {
        const char* Code;
        uint32_t Bits;
        const char* Expected;
    };
    const Case cases[] = {
        { "\0\0\0\0", 24, "raw" }, { "\3\0\0\0", 16, "raw" }, { "\0\0\0\0", 4, "none" },
        { "\1\0\0\0", 8, "rle8" }, { "\1\0\0\0", 4, "none" },  { "YUY2", 16, "yuv" },
        { "UYVY", 0, "yuv" },      { "MJPG", 24, "mjpeg" },   { "mjpg", 24, "mjpeg" },
        { "CRAM", 16, "msvideo1" }, { "WHAM", 16, "msvideo1" }, { "msvc", 16, "msvideo1" },
        { "MSVC", 16, "msvideo1" }, { "CRAM", 8, "none" },   { "DIB ", 24, "none" },
        { "H264", 24, "none" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Code, 4) + " " + std::to_string(c.Bits));
        AviStream stream = RawStream(c.Bits);
        // The code is copied as four raw bytes, not as a C string, because the numeric codes
        // contain null bytes. The name for SCOPED_TRACE gives its length for the same reason.
        std::memcpy(&stream.Compression, c.Code, 4);
        const std::unique_ptr<IFrameDecoder> decoder = CreateFrameDecoder(stream);
        std::string kind = "none";
        // A null decoder fails each of these casts, so kind stays "none" for streams that should
        // be refused.
        if (dynamic_cast<RawFrameDecoder*>(decoder.get()))
            kind = "raw";
        else if (dynamic_cast<Rle8FrameDecoder*>(decoder.get()))
            kind = "rle8";
        else if (dynamic_cast<PackedYuv422FrameDecoder*>(decoder.get()))
            kind = "yuv";
        else if (dynamic_cast<MjpegFrameDecoder*>(decoder.get()))
            kind = "mjpeg";
        else if (dynamic_cast<Msvideo1FrameDecoder*>(decoder.get()))
            kind = "msvideo1";
        EXPECT_EQ(kind, c.Expected);
        if (decoder) {
            // These two formats can leave pixels out of a frame, which then keep their earlier
            // content; the other decoders must report that they do not need it.
            EXPECT_EQ(decoder->UsesPreviousFrame(), kind == "rle8" || kind == "msvideo1");
        }
    }
}

TEST(FrameDecoderTest, RawFramesFollowTheirMasksAndPalette)
{
    struct Case
    {
        const char* Name;
        AviStream Stream;
        std::vector<uint8_t> Pixel; // one pixel, its row padded to 4 bytes
        uint32_t Expected;
    };
    // Pixels are read as little-endian numbers. In the 5-6-5 case 0x0020 holds green 1, and 1 x
    // 255 / 63 gives 4, hence 0xFF000400. In the 10-bit case blue is 0x3FF, whose top 8 bits are
    // 0xFF.
    const Case cases[] = {
        { "32-bit bit-fields without alpha mask", RawStream(32, { 0xFF0000, 0xFF00, 0xFF }), { 1, 2, 3, 4 }, 0xFF030201 },
        { "32-bit alpha mask", RawStream(32, { 0xFF0000, 0xFF00, 0xFF, 0xFF000000 }), { 1, 2, 3, 4 }, 0x04030201 },
        // Six bits of green widen as v x 255 / 63.
        { "5-6-5", RawStream(16, { 0xF800, 0x07E0, 0x001F }), { 0x20, 0x00, 0, 0 }, 0xFF000400 },
        { "10-bit channel keeps its top 8 bits", RawStream(32, { 0x3FF00000, 0xFFC00, 0x3FF }), { 0xFF, 0x03, 0, 0 },
          0xFF0000FF },
        { "8 bits without palette are grey", RawStream(8), { 7, 0, 0, 0 }, 0xFF070707 },
        { "8 bits through the palette", RawStream(8, {}, { 1, 0xFF123456 }), { 1, 0, 0, 0 }, 0xFF123456 },
        { "an index past the palette is grey", RawStream(8, {}, { 1 }), { 9, 0, 0, 0 }, 0xFF090909 },
        { "24 bits", RawStream(24), { 1, 2, 3, 0 }, 0xFF030201 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RawFrameDecoder decoder(c.Stream);
        Frame frame(1, 1);
        ASSERT_TRUE(Decode(decoder, c.Pixel, frame));
        EXPECT_EQ(frame.At(0, 0), c.Expected);
    }

    // Bottom-up rows land as stored; top-down rows are turned over.
    AviStream stream = RawStream(24);
    // Each row is one 3-byte pixel and one padding byte, because rows are padded to 4 bytes.
    const std::vector<uint8_t> rows = { 1, 1, 1, 0, 2, 2, 2, 0 };
    Frame frame(1, 2);
    RawFrameDecoder bottomUp(stream);
    ASSERT_TRUE(Decode(bottomUp, rows, frame));
    EXPECT_EQ(frame.At(0, 0), 0xFF010101u);
    stream.TopDown = true;
    RawFrameDecoder topDown(stream);
    ASSERT_TRUE(Decode(topDown, rows, frame));
    EXPECT_EQ(frame.At(0, 0), 0xFF020202u);

    // Two rows need 8 bytes, so 7 are refused. The next calls break one argument each: a stride of
    // 3 is too small for a 4-byte pixel, and the data pointer may not be null.
    EXPECT_FALSE(Decode(topDown, std::vector<uint8_t>(7), frame));
    EXPECT_FALSE(topDown.DecodeFrame(rows.data(), 8, 1, 2, frame.Bytes(), 3));
    EXPECT_FALSE(topDown.DecodeFrame(nullptr, 8, 1, 2, frame.Bytes(), 4));
}

TEST(FrameDecoderTest, Rle8FramesDrawOverThePreviousFrame)
{
    const std::vector<uint32_t> palette = { 0xFF000000, 0xFFFF0000, 0xFF00FF00 };
    Rle8FrameDecoder decoder(false, palette);
    Frame frame(4, 2);
    // A run, an absolute run of 3 with padding, an end of line, a delta to
    // (1, 1) and a run there.
    ASSERT_TRUE(Decode(decoder, { 1, 1, 0, 3, 2, 2, 1, 0, 0, 0, 0, 2, 1, 0, 1, 2, 0, 1 }, frame));
    // The trace: 1,1 draws one pixel of colour 1; 0,3 copies colours 2, 2, 1 and skips a padding
    // byte, which fills row 0; 0,0 moves to row 1; 0,2,1,0 steps one pixel right; 1,2 draws colour
    // 2 at (1, 1); 0,1 ends the picture.
    EXPECT_EQ(frame.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(frame.At(1, 0), 0xFF00FF00u);
    EXPECT_EQ(frame.At(2, 0), 0xFF00FF00u);
    EXPECT_EQ(frame.At(3, 0), 0xFFFF0000u);
    EXPECT_EQ(frame.At(0, 1), 0u); // black from the reset, alpha 0
    EXPECT_EQ(frame.At(1, 1), 0xFF00FF00u);

    // A frame that is only the end of the picture repeats the previous one.
    const std::vector<uint32_t> previous = frame.Pixels;
    // Overwriting the output first shows that the decoder restores the picture from what it kept
    // itself, not from what the caller's buffer still holds.
    std::fill(frame.Pixels.begin(), frame.Pixels.end(), 0x12345678);
    ASSERT_TRUE(Decode(decoder, { 0, 1 }, frame));
    EXPECT_EQ(frame.Pixels, previous);

    struct Case
    {
        const char* Name;
        std::vector<uint8_t> Data;
        bool Expected;
    };
    // The picture is 4 x 2, so a run of 5 and a delta of two rows up both leave it. Running out of
    // data between codes is accepted, and so is a run after the line has moved past the last row.
    const Case cases[] = {
        { "a run past the width", { 5, 1 }, false },
        { "a delta out of the picture", { 0, 2, 0, 2 }, false },
        { "a delta cut short", { 0, 2, 1 }, false },
        { "an absolute run cut short", { 0, 4, 1, 1 }, false },
        { "a missing padding byte", { 0, 3, 1, 1, 1 }, false },
        { "a single byte left over", { 1, 1, 7 }, false },
        { "out of data after a pair", { 1, 1 }, true },
        { "end of line past the top", { 0, 0, 0, 0, 1, 1 }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Decode(decoder, c.Data, frame), c.Expected);
    }

    // A top-down stream starts at the top row.
    Rle8FrameDecoder topDown(true, palette);
    // The single pixel lands at y = 1, the upper of the two rows, as Frame stores the bottom row
    // first.
    ASSERT_TRUE(Decode(topDown, { 1, 2 }, frame));
    EXPECT_EQ(frame.At(0, 1), 0xFF00FF00u);
}

TEST(FrameDecoderTest, MsVideo1BlocksFillSkipAndSplit)
{
    Msvideo1FrameDecoder decoder;
    Frame frame(8, 4);
    // Block 0: one colour (red 5-5-5); block 1: two colours, bit set = A.
    const uint16_t red = 0x8000 | 0x7C00;
    // Codes are 16-bit, low byte first. 0xFC00 has its top bit set and fills block 0 with red
    // 0x7C00. Block 1 has the flags 0x0001 and the colours A = 0x03E0, green, and B = 0x001F,
    // blue, so only its first pixel is green.
    const std::vector<uint8_t> first = { static_cast<uint8_t>(red), static_cast<uint8_t>(red >> 8),
                                         0x01, 0x00, 0xE0, 0x03, 0x1F, 0x00 };
    ASSERT_TRUE(Decode(decoder, first, frame));
    EXPECT_EQ(frame.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(frame.At(3, 3), 0xFFFF0000u);
    EXPECT_EQ(frame.At(4, 0), 0xFF00FF00u); // bit 0: the first pixel of the bottom row
    EXPECT_EQ(frame.At(5, 0), 0xFF0000FFu);

    // Skip both blocks: the frame stays as it was.
    const std::vector<uint32_t> previous = frame.Pixels;
    // The code 0x8402 skips 0x8402 - 0x8400 = 2 blocks, which is the whole 8 x 4 frame.
    ASSERT_TRUE(Decode(decoder, { 0x02, 0x84 }, frame));
    EXPECT_EQ(frame.Pixels, previous);

    // Eight colours (colour A's top bit): four pairs, one per quarter; set
    // bits take the first of a pair, the clear bit 15 the second.
    std::vector<uint8_t> eight = { 0xFF, 0x7F };
    // Colours go in low byte first. The top bit of the first one, 0x8001, selects the eight-colour
    // form; its lower 15 bits are still the colour, here blue 1.
    for (const uint16_t colour : { 0x8001, 0, 0x0002, 0, 0x0003, 0, 0x0004, 0 }) {
        eight.push_back(static_cast<uint8_t>(colour));
        eight.push_back(static_cast<uint8_t>(colour >> 8));
    }
    eight.insert(eight.end(), { 0, 0 }); // the last block: frame complete
    ASSERT_TRUE(Decode(decoder, eight, frame));
    // A 5-bit value widens by repeating its top bits below: 1 becomes 8, and 4 becomes 4 << 3 | 4
    // >> 2 = 33, or 0x21. The pixels checked lie in the lower left, lower right, upper left and
    // upper right quarters, in the order of the pairs.
    EXPECT_EQ(frame.At(0, 0), 0xFF000008u);
    EXPECT_EQ(frame.At(3, 1), 0xFF000010u);
    EXPECT_EQ(frame.At(0, 2), 0xFF000018u);
    EXPECT_EQ(frame.At(2, 3), 0xFF000021u);
    EXPECT_EQ(frame.At(3, 3), 0xFF000000u);
    // The data ended before block 1, so it still has the green pixel of the first frame.
    EXPECT_EQ(frame.At(4, 0), previous[4]);

    struct Case
    {
        const char* Name;
        std::vector<uint8_t> Data;
    };
    // Two blocks must be accounted for exactly: 0x8400 skips none, 0x8403 skips three, and 0x8000
    // paints block 0 black but leaves nothing for block 1.
    const Case cases[] = {
        { "skip code 0x8400", { 0x00, 0x84 } },
        { "a skip past the last block", { 0x03, 0x84 } },
        { "colours cut off", { 0x01, 0x00, 0xE0 } },
        { "data ends before the blocks", { 0x00, 0x80 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_FALSE(Decode(decoder, c.Data, frame));
    }
    // The same data decodes at 8 x 4; a width of 6 is refused because it does not divide into
    // 4-pixel blocks.
    Frame odd(6, 4);
    EXPECT_FALSE(Decode(decoder, first, odd));
}

TEST(FrameDecoderTest, PackedYuvUsesTheStudioRange)
{
    PackedYuv422FrameDecoder yuy2(true, PackedYuv422FrameDecoder::Yuy2);
    PackedYuv422FrameDecoder uyvy(true, PackedYuv422FrameDecoder::Uyvy);
    Frame frame(2, 1);
    // YUY2 stores a pair of pixels as Y, U, Y, V and UYVY as U, Y, V, Y. Luma 235 is white and 16
    // is black, with U and V neutral at 128.
    ASSERT_TRUE(Decode(yuy2, { 235, 128, 16, 128 }, frame));
    EXPECT_EQ(frame.At(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(frame.At(1, 0), 0xFF000000u);
    ASSERT_TRUE(Decode(uyvy, { 128, 235, 128, 16 }, frame));
    EXPECT_EQ(frame.At(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(frame.At(1, 0), 0xFF000000u);
    // Pure red of BT.601: Y 81, U 90, V 240.
    ASSERT_TRUE(Decode(yuy2, { 81, 90, 81, 240 }, frame));
    EXPECT_EQ(frame.At(0, 0), 0xFFFF0000u);

    // The 14 bytes are enough for 7 pixels, so it is the odd width that is refused: two pixels
    // share one U and V.
    Frame oddWidth(7, 1);
    EXPECT_FALSE(Decode(yuy2, std::vector<uint8_t>(14), oddWidth));
    EXPECT_FALSE(Decode(yuy2, { 1, 2, 3 }, frame));
}

// Every (Y, U, V) in both byte orders, on each back end: the conversion as
// the studio-range formula gives it. Rows of 131 pixel pairs leave a tail
// past the vector blocks.
TEST(FrameDecoderTest, PackedYuvGivesTheFormulasBytesForEveryValue)
{
    const auto clamp = [](int value) { return static_cast<uint32_t>(value < 0 ? 0 : value > 255 ? 255 : value); };
    // The constants combine the offsets of Y (16) and of U and V (128) with 128 for rounding: 516
    // x 128 + 298 x 16 - 128 = 70688. For Y 81, U 90, V 240, red is (24138 + 98160 - 56992) >> 8 =
    // 255, while green and blue come out as 0 after clamping.
    const auto expected = [&](int y, int u, int v) {
        const int luma = 298 * y;
        return clamp((luma + 516 * u - 70688) >> 8) | clamp((luma - 100 * u - 208 * v + 34784) >> 8) << 8 |
               clamp((luma + 409 * v - 56992) >> 8) << 16 | 0xFF000000u;
    };
    // A row has 262 pixels, enough for the 256 luma values; the last six wrap round to 0 to 5,
    // which is why the check uses x & 255. Each frame holds one U, with V as the row number.
    constexpr int Pairs = 131;
    Frame frame(2 * Pairs, 256);
    std::vector<uint8_t> data(4 * Pairs * 256);
    for (const int backend : { NU_SIMD_BACKEND_NONE, NU_SIMD_BACKEND_AVX2 }) {
        // When the machine cannot run a back end, the chooser answers with another one and the
        // pass is skipped.
        if (NuChooseSIMDBackend(backend, NuGetSIMDFeatures()) != backend)
            continue;
        NuSetSIMDOverride(backend);
        for (const auto order : { PackedYuv422FrameDecoder::Yuy2, PackedYuv422FrameDecoder::Uyvy }) {
            PackedYuv422FrameDecoder decoder(false, order);
            // Luma sits at bytes 0 and 2 in YUY2 and at 1 and 3 in UYVY. U and V take the
            // remaining places, at 1 - luma and 3 - luma.
            const int luma = order == PackedYuv422FrameDecoder::Yuy2 ? 0 : 1;
            for (int u = 0; u < 256; ++u) {
                for (int v = 0; v < 256; ++v)
                    for (int pair = 0; pair < Pairs; ++pair) {
                        uint8_t* bytes = &data[static_cast<size_t>(4 * (v * Pairs + pair))];
                        bytes[luma] = static_cast<uint8_t>(2 * pair);
                        bytes[luma + 2] = static_cast<uint8_t>(2 * pair + 1);
                        bytes[1 - luma] = static_cast<uint8_t>(u);
                        bytes[3 - luma] = static_cast<uint8_t>(v);
                    }
                ASSERT_TRUE(Decode(decoder, data, frame));
                for (int v = 0; v < 256; ++v)
                    for (int x = 0; x < 2 * Pairs; ++x)
                        if (frame.At(x, v) != expected(x & 255, u, v)) {
                            // FAIL leaves the test at once, so the override is lifted first;
                            // otherwise later tests would run on the forced back end.
                            NuSetSIMDOverride(NU_SIMD_BACKEND_AUTO);
                            FAIL() << NuGetSIMDBackendName(backend) << ", order " << order << ": x " << x << ", U "
                                   << u << ", V " << v;
                        }
            }
        }
    }
    NuSetSIMDOverride(NU_SIMD_BACKEND_AUTO);
}

// A JPEG file of ImageMagick's, its size and picture given (a colour, or
// "plasma" for a seeded plasma fractal); the standard Huffman tables.
std::vector<uint8_t> JpegOf(int width, int height, const char* colour, const char* options = "")
{
    const std::string picture = std::string(colour) == "plasma" ? "-seed 7 plasma:" : std::string("xc:") + colour;
    // Turning off optimised coding keeps the standard Huffman tables in the file. Without that, a
    // copy with its tables removed could not decode to the same picture.
    const std::string command = "convert -size " + std::to_string(width) + "x" + std::to_string(height) + " " +
                                picture + " " + options +
                                " -quality 95 -define jpeg:optimize-coding=false jpg:- 2>/dev/null";
    // If the command fails, its error text is discarded and the result stays empty, so callers
    // check for that to report a missing ImageMagick.
    std::vector<uint8_t> bytes;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        uint8_t block[4096];
        for (size_t read; (read = std::fread(block, 1, sizeof(block), pipe)) > 0;)
            bytes.insert(bytes.end(), block, block + read);
        ::pclose(pipe);
    }
    return bytes;
}

// A frame whose own header claims another size than the stream's is refused
// and leaves the output as it was; one of the stream's size decodes.
TEST(FrameDecoderTest, MjpegFramesMustHaveTheStreamsSize)
{
    MjpegFrameDecoder decoder;
    Frame frame(320, 240);
    const std::vector<uint8_t> larger = JpegOf(640, 480, "red");
    const std::vector<uint8_t> fitting = JpegOf(320, 240, "blue");
    ASSERT_FALSE(larger.empty()) << "ImageMagick made no JPEG";
    EXPECT_FALSE(Decode(decoder, larger, frame));
    EXPECT_EQ(frame.At(0, 0), 0xDEADBEEFu);
    EXPECT_EQ(frame.At(319, 239), 0xDEADBEEFu);
    ASSERT_TRUE(Decode(decoder, fitting, frame));
    // JPEG is lossy, so the low four bits of each colour channel are ignored, while alpha must be
    // exactly 0xFF.
    EXPECT_EQ(frame.At(0, 0) & 0xFFF0F0F0u, 0xFF0000F0u);
    EXPECT_EQ(frame.At(319, 239) & 0xFFF0F0F0u, 0xFF0000F0u);

    // Only the start and end markers are present, so there is no frame header to give a size.
    EXPECT_FALSE(Decode(decoder, { 0xFF, 0xD8, 0xFF, 0xD9 }, frame));
    EXPECT_FALSE(decoder.DecodeFrame(nullptr, 4, 320, 240, frame.Bytes(), frame.Stride()));
}

// The same JPEG without its Huffman table segments.
std::vector<uint8_t> WithoutHuffmanTables(const std::vector<uint8_t>& jpeg)
{
    std::vector<uint8_t> kept(jpeg.begin(), jpeg.begin() + 2);
    size_t at = 2;
    // The walk stops at the scan marker 0xDA, because the compressed data after its header is not
    // divided into segments with lengths.
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
        // The stored length is big-endian and counts its own two bytes but not the marker, hence
        // the extra 2: the bytes 0x01, 0xA2 give 2 + 418 = 420.
        const size_t length = 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
        if (jpeg[at + 1] != 0xC4)
            kept.insert(kept.end(), jpeg.begin() + static_cast<long>(at), jpeg.begin() + static_cast<long>(at + length));
        at += length;
    }
    kept.insert(kept.end(), jpeg.begin() + static_cast<long>(at), jpeg.end());
    return kept;
}

// Against stb_image's decoder, which the reader used before, on pictures of
// detail in 4:2:0, 4:2:2, 4:4:4 and grey, sizes off the block grid: the two
// round their transforms and upsampling differently: by a few steps, and in
// 4:2:2, where they spread the halved chroma across a row differently, by
// more at sharp chroma changes, with the mean difference small in all.
// Frames that leave out their Huffman tables decode as with them.
TEST(FrameDecoderTest, MjpegFramesDecodeAsTheEarlierDecoderAndWithoutTables)
{
    struct Case
    {
        const char* Name;
        const char* Options;
        int Largest; // difference of a channel
    };
    const Case cases[] = {
        { "4:2:0", "-sampling-factor 2x2", 6 },
        { "4:2:2", "-sampling-factor 2x1", 24 },
        { "4:4:4", "-sampling-factor 1x1", 6 },
        { "grey", "-colorspace Gray", 6 },
    };
    constexpr int Width = 90;
    constexpr int Height = 62;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> jpeg = JpegOf(Width, Height, "plasma", c.Options);
        ASSERT_FALSE(jpeg.empty()) << "ImageMagick made no JPEG";
        int width = 0, height = 0, components = 0;
        // Three channels are requested even for the grey picture, so the comparison below can
        // treat the cases alike.
        stbi_uc* earlier = stbi_load_from_memory(jpeg.data(), static_cast<int>(jpeg.size()), &width, &height,
                                                 &components, 3);
        ASSERT_NE(earlier, nullptr);
        MjpegFrameDecoder decoder;
        Frame frame(Width, Height);
        ASSERT_TRUE(Decode(decoder, jpeg, frame));
        int largest = 0;
        double total = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                // stb_image puts the top row first and Frame the bottom row, so y = 0 is compared
                // with row 61.
                const stbi_uc* rgb = earlier + 3 * ((Height - 1 - y) * Width + x);
                const uint32_t pixel = frame.At(x, y);
                ASSERT_EQ(pixel >> 24, 0xFFu);
                for (int channel = 0; channel < 3; ++channel) {
                    // Channel 0 is red, at shift 16 in the pixel, and channel 2 is blue, at shift
                    // 0, matching the R, G, B byte order of stb_image.
                    const int difference = std::abs(static_cast<int>(pixel >> (16 - 8 * channel) & 0xFF) - rgb[channel]);
                    largest = std::max(largest, difference);
                    total += difference;
                }
            }
        stbi_image_free(earlier);
        EXPECT_LE(largest, c.Largest);
        EXPECT_LE(total / (3.0 * Width * Height), 0.75);

        const std::vector<uint8_t> bare = WithoutHuffmanTables(jpeg);
        // If no table had been removed, the equality check below would prove nothing.
        ASSERT_LT(bare.size(), jpeg.size());
        Frame again(Width, Height);
        ASSERT_TRUE(Decode(decoder, bare, again));
        EXPECT_EQ(again.Pixels, frame.Pixels);
    }
}

// The header walk that bounds what the decoder is given.
TEST(FrameDecoderTest, JpegPictureSizeComesFromTheFirstFrameHeader)
{
    // After the marker come the length 11, the precision 8, the height 62, the width 90 and one
    // component's three bytes.
    const std::vector<uint8_t> frameHeader = { 0xFF, 0xC0, 0, 11, 8, 0, 62, 0, 90, 1, 1, 0x11, 0 };
    const auto jpeg = [&](std::vector<uint8_t> before, std::vector<uint8_t> header) {
        std::vector<uint8_t> bytes = { 0xFF, 0xD8 };
        bytes.insert(bytes.end(), before.begin(), before.end());
        bytes.insert(bytes.end(), header.begin(), header.end());
        return bytes;
    };
    std::vector<uint8_t> heightLater = frameHeader;
    // Bytes 5 and 6 are the height. JPEG allows it to be 0 here and given by a marker after the
    // first scan, but the reader must then report no size.
    heightLater[5] = heightLater[6] = 0;
    std::vector<uint8_t> cutShort = frameHeader;
    // Eight bytes end in the middle of the width, after its high byte.
    cutShort.resize(8);
    struct Case
    {
        const char* Name;
        std::vector<uint8_t> Bytes;
        bool Found;
    };
    // In the second case the segment's length 4 covers itself and two data bytes; the two 0xFF
    // that follow are fill before the real marker. In the sixth a length of 40 reaches far beyond
    // the data.
    const Case cases[] = {
        { "frame header first", jpeg({}, frameHeader), true },
        { "after an application segment and fill bytes", jpeg({ 0xFF, 0xE0, 0, 4, 1, 2, 0xFF, 0xFF }, frameHeader), true },
        { "progressive", jpeg({}, { 0xFF, 0xC2, 0, 11, 8, 0, 62, 0, 90, 1, 1, 0x11, 0 }), true },
        { "a scan before any frame header", jpeg({ 0xFF, 0xDA, 0, 2 }, frameHeader), false },
        { "the height left to a later marker", jpeg({}, heightLater), false },
        { "a segment past the end", jpeg({ 0xFF, 0xE0, 0, 40 }, {}), false },
        { "the frame header cut short", jpeg({}, cutShort), false },
        { "no start of image", std::vector<uint8_t>(frameHeader), false },
        { "a byte that starts no marker", jpeg({ 0x00 }, frameHeader), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        int width = 0, height = 0;
        EXPECT_EQ(ReadJpegPictureSize(c.Bytes.data(), static_cast<int64_t>(c.Bytes.size()), width, height), c.Found);
        // The size is compared only when a header should be found; for refused input the test
        // expects nothing of width and height.
        if (c.Found) {
            EXPECT_EQ(width, 90);
            EXPECT_EQ(height, 62);
        }
    }
}

} // namespace
