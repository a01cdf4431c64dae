/*
 * Checks the AVI reader in two ways: against the frames ffmpeg decodes from movies it has just
 * encoded, and against small RLE8 movies built byte by byte, whose pixels can be worked out by
 * hand. The fixture writes a movie into its test folder, opens it with its reader and reads frames
 * back through a pointer the reader fills in. Pixels are compared bottom row first, so ffmpeg's
 * top-down output is flipped beforehand. The RLE8 frames build on one another, so a skipped
 * decoding step shows up as a wrong pixel count.
 */
#include <gtest/gtest.h>

#include "AviFixture.h"
#include "OXPluginManager.h"
#include "PictureTestFiles.h"
#include "VideoReader.h"

namespace {

using namespace PictureTest;
using AviTest::AviFixture;
using AviTest::Index;

// Width and height must agree with the size spelled out in the ffmpeg command of the decoding
// test, because ReferenceFrames cuts the raw stream by them.
constexpr int MovieWidth = 320;
constexpr int MovieHeight = 240;
// The decoding test reads up to frame 11, so fewer than 12 frames would index past the reference
// list.
constexpr int MovieFrames = 12;

// ffmpeg's frames of a movie, each flipped to our bottom-up order, as BGRA.
std::vector<std::vector<uint8_t>> ReferenceFrames(const fs::path& movie, int width, int height)
{
    const std::vector<uint8_t> all =
        Capture("ffmpeg -v error -i " + Quoted(movie) + " -f rawvideo -pix_fmt bgra -");
    // Raw BGRA has no headers or row padding, so a frame is exactly 320 x 240 x 4 = 307200 bytes
    // for the movies used here.
    const size_t frameBytes = static_cast<size_t>(width) * height * 4;
    std::vector<std::vector<uint8_t>> frames;
    // A trailing piece shorter than a frame is dropped, and empty output gives an empty list,
    // which the caller catches by checking the count.
    for (size_t start = 0; start + frameBytes <= all.size(); start += frameBytes) {
        std::vector<uint8_t> frame(frameBytes);
        // Row 0 of the copy takes the last row of ffmpeg's picture, row 239 of 240.
        for (int row = 0; row < height; ++row)
            std::memcpy(frame.data() + static_cast<size_t>(row) * width * 4,
                        all.data() + start + static_cast<size_t>(height - 1 - row) * width * 4, width * 4);
        frames.push_back(std::move(frame));
    }
    return frames;
}

int CountedFrames(const fs::path& movie)
{
    const std::vector<uint8_t> text = Capture("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                              "stream=nb_read_frames -of csv=p=0 " + Quoted(movie));
    // atoi stops at the first character after the number and gives 0 when there is no number at
    // all.
    return std::atoi(std::string(text.begin(), text.end()).c_str());
}

// The largest difference of any channel between two frames, and the mean.
struct FrameDifference
{
    int Largest = 0;
    double Mean = 0;
};

// Walks the bytes in step, alpha included. Ours must hold at least theirs.size() bytes without
// padding between rows, and theirs must not be empty because the mean divides by its size.
FrameDifference Difference(const uint8_t* ours, const std::vector<uint8_t>& theirs)
{
    FrameDifference difference;
    double sum = 0;
    for (size_t index = 0; index < theirs.size(); ++index) {
        const int channel = std::abs(int(ours[index]) - int(theirs[index]));
        difference.Largest = std::max(difference.Largest, channel);
        sum += channel;
    }
    difference.Mean = sum / static_cast<double>(theirs.size());
    return difference;
}

// GoogleTest builds a new fixture for each test, so a reader is never shared between tests. The
// cases looped over inside one test do share it, so each open there follows the open of the case
// before.
class VideoReaderTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Folder = TestFolder(); }

    fs::path Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const fs::path path = m_Folder / name;
        WriteBytes(path, bytes);
        return path;
    }
    // Colour of the frame's pixel (x, y), y counted from the bottom row.
    uint32_t At(OXMovieProperties* frame, int x, int y)
    {
        uint32_t pixel = 0;
        // Rows are stored from the bottom up, so y needs no flipping. The bytes B, G, R, A read as
        // one little-endian number give 0xAARRGGBB.
        std::memcpy(&pixel, static_cast<uint8_t*>(frame->m_Data) + y * frame->m_Format.BytesPerLine + 4 * x, 4);
        return pixel;
    }

    fs::path m_Folder;
    VideoReader m_Reader;
};

TEST_F(VideoReaderTest, DecodesWhatFfmpegDecodes)
{
    struct Case
    {
        const char* Name;
        const char* Options;
        int Tolerance;
        // Zero means no separate limit; the mean is then held to Tolerance.
        double MeanTolerance = 0;
    };
    const Case cases[] = {
        { "bgr24", "-c:v rawvideo -pix_fmt bgr24", 0 },
        { "bgra", "-c:v rawvideo -pix_fmt bgra", 0 },
        // ffmpeg widens 5 bits by replicating the top bits, we by v x 255 / 31.
        { "rgb555", "-c:v rawvideo -pix_fmt rgb555le", 1 },
        { "pal8", "-c:v rawvideo -pix_fmt pal8", 0 },
        { "msvideo1", "-c:v msvideo1", 0 },
        // The inverse transforms and the chroma upsampling differ, most at
        // the test picture's sharp colour edges.
        { "mjpeg", "-c:v mjpeg -pix_fmt yuvj420p -q:v 2", 255, 3.0 },
        // ffmpeg's conversion rounds in other steps.
        { "yuy2", "-c:v rawvideo -pix_fmt yuyv422", 3 },
        { "uyvy", "-c:v rawvideo -pix_fmt uyvy422", 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path movie = m_Folder / (std::string(c.Name) + ".avi");
        ASSERT_TRUE(RunTool("ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -frames:v " +
                            std::to_string(MovieFrames) + " " + c.Options + " " + Quoted(movie)));
        ASSERT_EQ(m_Reader.OpenFile(movie.c_str()), 0);
        EXPECT_EQ(m_Reader.GetFrameCount(), CountedFrames(movie));
        // At 25 frames a second a frame lasts 40 ms, so 12 frames give 480.
        EXPECT_EQ(m_Reader.GetMovieLength(), MovieFrames * 40);
        const std::vector<std::vector<uint8_t>> frames = ReferenceFrames(movie, MovieWidth, MovieHeight);
        // Must stop the test when the count is off, since the loop below indexes this list
        // directly.
        ASSERT_EQ(frames.size(), static_cast<size_t>(MovieFrames));
        // Forwards, then back to the start (delta decoders restart there).
        for (const int frame : { 0, 1, 2, 5, 11, 3 }) {
            // The order covers a first read, single steps, jumps of 3 and 6 frames, and a step
            // back from 11 to 3.
            SCOPED_TRACE(frame);
            OXMovieProperties* decoded = nullptr;
            ASSERT_EQ(m_Reader.ReadFrame(frame, &decoded), 0);
            ASSERT_EQ(decoded->m_Format.Width, MovieWidth);
            ASSERT_EQ(decoded->m_Format.Height, MovieHeight);
            EXPECT_EQ(decoded->m_Format.BytesPerLine, 4 * MovieWidth);
            EXPECT_EQ(decoded->m_Format.Image, nullptr);
            const FrameDifference difference = Difference(static_cast<uint8_t*>(decoded->m_Data), frames[frame]);
            // For mjpeg a limit of 255 cannot fail, so only its mean limit of 3.0 decides.
            EXPECT_LE(difference.Largest, c.Tolerance);
            EXPECT_LE(difference.Mean, c.MeanTolerance > 0 ? c.MeanTolerance : c.Tolerance);
        }
    }
}

// Frame k of the RLE8 movie draws only pixel k of the bottom row in palette
// colour k + 1 over the frame before it.
std::vector<std::vector<uint8_t>> AccumulatingFrames(int count)
{
    std::vector<std::vector<uint8_t>> frames;
    for (int frame = 0; frame < count; ++frame) {
        // Frame 3 becomes 0 2 3 0, 1 4, 0 1: move three pixels right, draw a run of one pixel in
        // colour 4, end the picture. Frame 0 needs no move and starts with its run.
        std::vector<uint8_t> data;
        if (frame > 0)
            data = { 0, 2, static_cast<uint8_t>(frame), 0 };
        data.insert(data.end(), { 1, static_cast<uint8_t>(frame + 1), 0, 1 });
        frames.push_back(data);
    }
    return frames;
}

// Rows are 16 pixels wide, so frames 16 and later would draw outside the picture. Tests that read
// frames must stay below that; the length test goes up to 25 frames but reads none.
AviFixture Rle8Movie(int frames)
{
    AviFixture fixture;
    // The explicit length keeps the three zero bytes, which a plain string literal would lose at
    // the first zero.
    fixture.Compression = std::string("\x01\0\0\0", 4);
    fixture.Width = 16;
    fixture.Height = 2;
    // Red rises and blue falls with the index, so each entry is distinct: colour 11 is 0x0B00F4.
    for (uint32_t colour = 0; colour < 256; ++colour)
        fixture.Palette.push_back(colour << 16 | (255 - colour));
    fixture.Frames = AccumulatingFrames(frames);
    return fixture;
}

TEST_F(VideoReaderTest, StepsDeltaFramesFromTheLastOrFromTheStart)
{
    const fs::path movie = Write("rle8.avi", Rle8Movie(12).Build());
    ASSERT_EQ(m_Reader.OpenFile(movie.c_str()), 0);
    // Counts the bottom row's pixels with a nonzero alpha. Untouched pixels keep alpha 0, so the
    // count for frame k is k + 1 if all the frames before it were applied.
    auto drawn = [&](OXMovieProperties* frame) {
        int count = 0;
        for (int x = 0; x < 16; ++x)
            count += (At(frame, x, 0) >> 24) != 0 ? 1 : 0;
        return count;
    };
    OXMovieProperties* frame = nullptr;
    ASSERT_EQ(m_Reader.ReadFrame(3, &frame), 0);
    EXPECT_EQ(drawn(frame), 4);
    ASSERT_EQ(m_Reader.ReadFrame(10, &frame), 0);
    EXPECT_EQ(drawn(frame), 11);
    // Pixel 10 was drawn by frame 10 in colour 11: red 0x0B, blue 255 - 11 = 0xF4, opaque.
    EXPECT_EQ(At(frame, 10, 0), 0xFF0B00F4u);
    // Back to frame 2: decoding starts again from black at frame 0.
    ASSERT_EQ(m_Reader.ReadFrame(2, &frame), 0);
    EXPECT_EQ(drawn(frame), 3);
    ASSERT_EQ(m_Reader.ReadFrame(2, &frame), 0);
    EXPECT_EQ(drawn(frame), 3);

    // A frame that fails forgets the last one; the next read restarts.
    AviFixture broken = Rle8Movie(6);
    broken.Frames[4] = { 40, 1 }; // a run past the width
    const fs::path brokenMovie = Write("broken.avi", broken.Build());
    ASSERT_EQ(m_Reader.OpenFile(brokenMovie.c_str()), 0);
    // Frame 5 is sound itself, but reaching it means decoding frame 4 first, and that one fails.
    // The caller's pointer is cleared as well.
    EXPECT_EQ(m_Reader.ReadFrame(5, &frame), 2);
    EXPECT_EQ(frame, nullptr);
    ASSERT_EQ(m_Reader.ReadFrame(3, &frame), 0);
    EXPECT_EQ(drawn(frame), 4);
}

TEST_F(VideoReaderTest, BuildsFrameTablesFromEitherIndex)
{
    struct Case
    {
        const char* Name;
        Index Kind;
        bool AlsoLegacy;
        int LegacyFrames;
        int Expected;
    };
    const Case cases[] = {
        { "idx1 from movi", Index::LegacyFromMovie, false, -1, 5 },
        { "idx1 from the start", Index::LegacyFromStart, false, -1, 5 },
        { "OpenDML super index", Index::SuperIndex, false, -1, 5 },
        { "OpenDML index in indx", Index::DirectIndex, false, -1, 5 },
        // The OpenDML table wins over an idx1 that lists fewer frames.
        { "OpenDML beside idx1", Index::SuperIndex, true, 2, 5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Five frames per case, so the super index case with an idx1 of 2 entries tells by its
        // count which table was used.
        AviFixture fixture = Rle8Movie(5);
        fixture.Kind = c.Kind;
        fixture.AlsoLegacy = c.AlsoLegacy;
        fixture.LegacyFrames = c.LegacyFrames;
        // Each case overwrites the file the reader opened last, so the reader must not hold it in
        // a way that blocks writing.
        const fs::path movie = Write("index.avi", fixture.Build());
        ASSERT_EQ(m_Reader.OpenFile(movie.c_str()), 0);
        EXPECT_EQ(m_Reader.GetFrameCount(), c.Expected);
        OXMovieProperties* frame = nullptr;
        // Reading the last frame also proves the offsets in the table: pixel 4 has colour 5, red
        // 0x05 and blue 0xFA, only if the right chunk was decoded.
        ASSERT_EQ(m_Reader.ReadFrame(4, &frame), 0);
        EXPECT_EQ(At(frame, 4, 0), 0xFF0500FAu);
    }
}

TEST_F(VideoReaderTest, ReportsLengthFromTheStreamRate)
{
    struct Case
    {
        uint32_t Rate;
        uint32_t Scale;
        int Frames;
        int Expected;
    };
    // The length is frames x 1000 x scale / rate in milliseconds, cut to a whole number: 3 x 1000
    // x 1001 / 30000 = 100.1 gives 100. A zero rate or scale gives 0.
    const Case cases[] = {
        { 25, 1, 25, 1000 }, { 30000, 1001, 3, 100 }, { 25, 0, 25, 0 }, { 0, 1, 25, 0 },
        // Past the int's range the length stays at its largest value.
        { 1, 0xFFFFFFFF, 2, INT32_MAX },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Rate) + "/" + std::to_string(c.Scale));
        AviFixture fixture = Rle8Movie(c.Frames);
        fixture.Rate = c.Rate;
        fixture.Scale = c.Scale;
        ASSERT_EQ(m_Reader.OpenFile(Write("rate.avi", fixture.Build()).c_str()), 0);
        EXPECT_EQ(m_Reader.GetMovieLength(), c.Expected);
    }
}

TEST_F(VideoReaderTest, RefusesMoviesItCannotUse)
{
    struct Case
    {
        const char* Name;
        std::vector<uint8_t> File;
    };
    // Applies one change to an otherwise valid movie before building it, so a refusal can be put
    // down to that change.
    auto with = [](auto change) {
        AviFixture fixture = Rle8Movie(3);
        change(fixture);
        return fixture.Build();
    };
    std::vector<uint8_t> notAvi = with([](AviFixture&) {});
    // Bytes 8 to 11 of a RIFF file hold the form type, after the tag and the size.
    std::memcpy(notAvi.data() + 8, "WAVE", 4);
    std::vector<uint8_t> truncated = with([](AviFixture&) {});
    // The size in the RIFF header stays as it was and now reaches 10 bytes past the end.
    truncated.erase(truncated.end() - 10, truncated.end());
    // Relies on idx1 being the last chunk, with 16 bytes for each of the 3 frames; an entry's
    // offset field starts at its byte 8.
    std::vector<uint8_t> badIdx1 = with([](AviFixture&) {});
    // Every idx1 entry points past the file.
    for (size_t entry = badIdx1.size() - 3 * 16; entry < badIdx1.size(); entry += 16)
        std::memcpy(badIdx1.data() + entry + 8, "\xF0\xFF\xFF\x0F", 4);
    const Case cases[] = {
        { "not an AVI", notAvi },
        { "a RIFF longer than the file", truncated },
        { "no frame in the table", badIdx1 },
        { "no index", with([](AviFixture& f) { f.Kind = Index::None; }) },
        { "a DIB handler and no compression",
          with([](AviFixture& f) { f.Compression = std::string(4, '\0'); f.Handler = "DIB "; }) },
        { "an unknown compression", with([](AviFixture& f) { f.Compression = "XVID"; }) },
        { "RLE8 of 16 bits", with([](AviFixture& f) { f.BitCount = 16; }) },
        { "16385 pixels wide", with([](AviFixture& f) { f.Width = 16385; }) },
        { "no width", with([](AviFixture& f) { f.Width = -4; }) },
        { "a frame above 256 MiB", with([](AviFixture& f) { f.Width = 16384; f.Height = 16384; }) },
        { "65 streams announced", with([](AviFixture& f) { f.StreamCount = 65; }) },
        { "2 streams announced, 1 read", with([](AviFixture& f) { f.StreamCount = 2; }) },
        { "a first frame that fails", with([](AviFixture& f) { f.Frames[0] = { 0, 2, 200, 0 }; }) },
        { "11 bytes", std::vector<uint8_t>(notAvi.begin(), notAvi.begin() + 11) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A movie is refused on opening, even when the fault lies in its first frame's data, and
        // the reader is then left with no frames to read.
        ASSERT_EQ(m_Reader.OpenFile(Write("refused.avi", c.File).c_str()), 3);
        EXPECT_EQ(m_Reader.GetFrameCount(), 0);
        OXMovieProperties* frame = nullptr;
        EXPECT_EQ(m_Reader.ReadFrame(0, &frame), 1);
    }
    EXPECT_EQ(m_Reader.OpenFile((m_Folder / "none.avi").c_str()), 3);
    EXPECT_EQ(m_Reader.OpenFile(nullptr), 2);
    EXPECT_EQ(m_Reader.OpenFile(""), 2);
    // Opening from memory or asynchronously answers -7, unlike the 2 for a null path and the 3 for
    // a file that cannot be used.
    EXPECT_EQ(m_Reader.OpenMemory(nullptr, 0), -7);
    EXPECT_EQ(m_Reader.OpenAsync("x.avi"), -7);

    // The same reader still opens a good movie after all those refusals. With 3 frames, 0 to 2 are
    // valid, so 3 and -1 are the nearest misses.
    ASSERT_EQ(m_Reader.OpenFile(Write("good.avi", Rle8Movie(3).Build()).c_str()), 0);
    OXMovieProperties* frame = nullptr;
    EXPECT_EQ(m_Reader.ReadFrame(0, nullptr), 1);
    EXPECT_EQ(m_Reader.ReadFrame(3, &frame), 1);
    EXPECT_EQ(m_Reader.ReadFrame(-1, &frame), 1);
}

TEST(VideoReaderPluginTest, DescribesItself)
{
    VideoReader reader;
    const OXPluginInfo* info = reader.GetInfo();
    EXPECT_TRUE(info->Guid == OXGUID(0x67541BFE, 0x75E510C0));
    EXPECT_STREQ(info->Extension.m_Data, "Avi");
    EXPECT_STREQ(info->Description.CStr(), "AVI Movie Reader");
    EXPECT_STREQ(info->Author.CStr(), "Lumivore");
    EXPECT_STREQ(info->Summary.CStr(), "AVI Reader");
    EXPECT_EQ(info->Version, 1u);
    EXPECT_EQ(info->Type, OX_PLUGIN_MOVIEREADER);
    EXPECT_EQ(reader.GetReaderFlags(), 1);
    EXPECT_EQ(reader.GetOptionCount(), 0);
    EXPECT_EQ(reader.GetOptionText(0), nullptr);
    // Both counts must be 0 before any movie has been opened.
    EXPECT_EQ(reader.GetFrameCount(), 0);
    EXPECT_EQ(reader.GetMovieLength(), 0);
}

} // namespace
