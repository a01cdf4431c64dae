/*
 * Holds WaveReader to what sox does: files made by sox are opened, decoded block by block and
 * compared with sox's samples, with the file's own data chunk or with another decoding by the
 * reader. Headers for special cases are patched into such files or built in memory. The calls keep
 * one order: open, then Decode and GetDataBuffer in turn until Decode returns something other than
 * 0, then perhaps Seek and decode again. Many tests open one file after another on the same
 * reader, so opening has to drop whatever the file before it left. The sox command and a Unix
 * shell are needed to run them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "OXPluginManager.h"
#include "SoxFixtures.h"
#include "WaveReader.h"

namespace {

// Decode returns 0 for a block, this value once the data is used up and -1 when nothing is open.
constexpr int EndOfData = -2;

// Decodes from the reader's present position to the end, so after a Seek it gives only the rest.
// Any nonzero result ends the loop, so an error looks like the end of the data and callers have to
// check the size or content. The block count is optional.
std::vector<uint8_t> DecodeAll(WaveReader& reader, int* blocks = nullptr)
{
    std::vector<uint8_t> decoded;
    int count = 0;
    while (reader.Decode() == 0) {
        uint8_t* block = nullptr;
        int size = 0;
        EXPECT_EQ(reader.GetDataBuffer(&block, &size), 0);
        // The bytes are copied at once, so nothing here relies on a block staying valid after the
        // next Decode.
        decoded.insert(decoded.end(), block, block + size);
        ++count;
    }
    if (blocks)
        *blocks = count;
    return decoded;
}

// An odd last byte is dropped: 5 bytes give two samples. The bytes are taken in the machine's
// order, which fits WAV data on a little-endian machine.
std::vector<int16_t> AsSamples(const std::vector<uint8_t>& bytes)
{
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// PCM bytes as sox reduces them to 16 bits without dither: rounded.
std::vector<int16_t> SixteenBitsOf(const std::vector<uint8_t>& bytes, int bits)
{
    const int width = bits / 8;
    std::vector<int16_t> samples;
    for (size_t offset = 0; offset + width <= bytes.size(); offset += width) {
        if (bits == 8) {
            // Samples of 8 bits are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0
            // and 255 becomes 32512.
            samples.push_back(static_cast<int16_t>((bytes[offset] - 128) * 256));
            continue;
        }
        int64_t value = 0;
        std::memcpy(&value, bytes.data() + offset, width);
        // The copy filled only the low bytes, so a negative sample still looks positive. Shifting
        // its sign bit up to bit 63 and back spreads the sign: the 24-bit 0xFFFFFF becomes -1.
        value = (value << (64 - bits)) >> (64 - bits);
        const int shift = bits - 16;
        // Half of the dropped range is added before the shift, which rounds to the nearest: at 24
        // bits 384 is 1.5 steps, and (384 + 128) >> 8 gives 2. At 16 bits nothing is dropped, and
        // the test keeps the shift count from going negative.
        const int64_t rounded = shift > 0 ? (value + (int64_t{1} << (shift - 1))) >> shift : value;
        // Only rounding upward can leave the range: 0x7FFFFF at 24 bits rounds to 32768, which
        // would wrap to -32768 without the cap.
        samples.push_back(static_cast<int16_t>(std::min<int64_t>(rounded, 32767)));
    }
    return samples;
}

// Compares only as far as the shorter list reaches and gives 0 when either is empty, so callers
// must check the lengths themselves.
int LargestDifference(const std::vector<int16_t>& ours, const std::vector<int16_t>& sox)
{
    int largest = 0;
    for (size_t index = 0; index < std::min(ours.size(), sox.size()); ++index)
        largest = std::max(largest, std::abs(ours[index] - sox[index]));
    return largest;
}

// Each test gets a new folder and a new reader. The reader is declared last and so destroyed
// first, before the folder with its files is removed.
class WaveReaderTest : public ::testing::Test
{
protected:
    SoxFolder m_Files;
    WaveReader m_Reader;
};

TEST_F(WaveReaderTest, DecodesEveryListedEncodingAsSoxDecodesIt)
{
    struct Case {
        const char* name;
        const char* options;
        // The encoding itself, even where the header is extensible: s24.wav is expected to report
        // 1, not the extensible tag.
        uint16_t tag;
        int passThrough;
        // Bits of the reader's output, not of the source: each converted encoding comes out as 16.
        uint16_t bits;
        // For PCM and float this is channels times sample bytes, so stereo 32-bit float gives 2 *
        // 4 = 8. The compressed encodings are expected to report 0.
        uint32_t sourceBytesPerFrame;
        int tolerance; // largest step from sox's samples; -1: no frames
    };
    const Case cases[] = {
        {"s16.wav", "-b 16", 1, 1, 16, 4, 0},
        {"u8.wav", "-b 8", 1, 1, 8, 2, 0},
        {"s24.wav", "-b 24", 1, 1, 24, 6, 0},
        {"s32.wav", "-b 32", 1, 1, 32, 8, 0},
        {"s24plain.wav", "-t wavpcm -b 24", 1, 1, 24, 6, 0},
        {"f32.wav", "-e floating-point -b 32", 3, 0, 16, 8, 1},
        {"f64.wav", "-e floating-point -b 64", 3, 0, 16, 16, 1},
        {"alaw.wav", "-e a-law", 6, 0, 16, 0, 0},
        {"ulaw.wav", "-e u-law", 7, 0, 16, 0, 0},
        {"ima.wav", "-e ima-adpcm", 0x11, 0, 16, 0, 1},
        {"ms.wav", "-e ms-adpcm", 2, 0, 16, 0, 1},
        {"gsm.wav", "-e gsm-full-rate -c 1", 0x31, 0, 16, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_Files.Tone(c.name, c.options);
        ASSERT_EQ(m_Reader.OpenFile(path.c_str()), 0);
        EXPECT_EQ(m_Reader.GetSourceFormatTag(), c.tag);
        EXPECT_EQ(m_Reader.IsPassThrough(), c.passThrough);
        EXPECT_EQ(m_Reader.GetSourceBytesPerFrame(), c.sourceBytesPerFrame);
        OXWaveFormat format;
        ASSERT_EQ(m_Reader.GetWaveFormat(&format), 0);
        // The output is described as plain PCM whatever the source's tag is.
        EXPECT_EQ(format.FormatTag, 1);
        EXPECT_EQ(format.SamplesPerSecond, 44100u);
        EXPECT_EQ(format.BitsPerSample, c.bits);
        EXPECT_EQ(format.BlockAlign, format.Channels * c.bits / 8);
        EXPECT_EQ(format.AverageBytesPerSecond, 44100u * format.BlockAlign);
        EXPECT_EQ(format.ExtraSize, 0);
        const std::vector<uint8_t> decoded = DecodeAll(m_Reader);
        // The size is that of the decoded output, not of the data chunk in the file.
        EXPECT_EQ(static_cast<int>(decoded.size()), m_Reader.GetDataSize());
        // A GSM file is expected to open and describe its format, yet to give no data and no
        // duration.
        if (c.tolerance < 0) {
            EXPECT_TRUE(decoded.empty());
            EXPECT_EQ(m_Reader.GetDataSize(), 0);
            EXPECT_EQ(m_Reader.GetDuration(), 0);
            continue;
        }
        const std::vector<int16_t> sox = SoxSamples(path);
        if (c.passThrough) {
            // Data passed through is checked twice: byte for byte against the file, and reduced to
            // 16 bits against sox's samples.
            EXPECT_EQ(decoded, DataChunkBytes(path));
            EXPECT_EQ(SixteenBitsOf(decoded, c.bits), sox);
            continue;
        }
        const std::vector<int16_t> ours = AsSamples(decoded);
        // ADPCM decoders may differ on the padding of the last block.
        EXPECT_GE(ours.size(), sox.size());
        // The reader may give up to 4096 samples more than sox but none fewer. The difference is
        // taken over the common part only, so a tolerance of 0 also asks for equal lengths below.
        EXPECT_LE(ours.size(), sox.size() + 2 * 2048);
        EXPECT_LE(LargestDifference(ours, sox), c.tolerance);
        if (c.tolerance == 0) {
            EXPECT_EQ(ours.size(), sox.size());
        }
    }
}

TEST_F(WaveReaderTest, ExtensibleAndPlainHeadersGiveTheSameBytes)
{
    const std::string extensible = m_Files.Tone("extensible.wav", "-b 24");
    const std::string plain = m_Files.Tone("plain.wav", "-t wavpcm -b 24");
    // The format tag starts at byte 20, after 12 bytes of RIFF header and 8 of chunk header, and
    // 0xFE is the low byte of the extensible tag 0xFFFE. Without this check the test could end up
    // comparing two plain files.
    ASSERT_EQ(ReadFileBytes(extensible)[20], 0xFE) << "sox's default header is extensible";
    ASSERT_EQ(m_Reader.OpenFile(extensible.c_str()), 0);
    const std::vector<uint8_t> fromExtensible = DecodeAll(m_Reader);
    ASSERT_EQ(m_Reader.OpenFile(plain.c_str()), 0);
    EXPECT_EQ(DecodeAll(m_Reader), fromExtensible);
}

TEST_F(WaveReaderTest, OneSecondOfCdSoundPassesThroughInEighthsOfASecond)
{
    const std::string path = m_Files.Tone("cd.wav", "-b 16");
    ASSERT_EQ(m_Reader.OpenFile(path.c_str()), 0);
    EXPECT_TRUE(m_Reader.IsPassThrough());
    // An eighth of 44100 is 5512.5, cut to 5512. Eight such blocks make 44096 frames, which leaves
    // 4 for a ninth.
    EXPECT_EQ(m_Reader.GetBlockFrames(), 5512u);
    EXPECT_EQ(m_Reader.GetDataSize(), 176400);
    EXPECT_EQ(m_Reader.GetDuration(), 1000);
    int blocks = 0;
    DecodeAll(m_Reader, &blocks);
    EXPECT_EQ(blocks, 9); // eight of 5512 frames and the 4 left
    uint8_t* block = nullptr;
    // Starts at -1 so that the 0 expected below must have been written by the reader. At the end
    // the buffer call still succeeds, but with an empty block.
    int size = -1;
    EXPECT_EQ(m_Reader.Decode(), EndOfData);
    EXPECT_EQ(m_Reader.GetDataBuffer(&block, &size), 0);
    EXPECT_EQ(size, 0);
}

TEST_F(WaveReaderTest, BlockSizeIsAnEighthOfASecondWithinItsLimits)
{
    struct Case {
        const char* name;
        const char* arguments;
        uint32_t blockFrames;
    };
    // The first is 44100 / 8, cut to a whole number. The second would be 8000 / 8 = 1000 and is
    // raised to 1024. The third file holds only 441 frames, fewer than an eighth of a second, and
    // becomes a single block.
    const Case cases[] = {
        {"eighth.wav", "-n -r 44100 -c 1 -b 16 NAME synth 2 sine 440", 5512},
        {"minimum.wav", "-n -r 8000 -c 1 -b 16 NAME synth 2 sine 440", 1024},
        {"short.wav", "-n -r 44100 -c 1 -b 16 NAME synth 0.01 sine 440", 441},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(m_Reader.OpenFile(m_Files.Make(c.name, c.arguments).c_str()), 0);
        EXPECT_EQ(m_Reader.GetBlockFrames(), c.blockFrames);
    }
}

TEST_F(WaveReaderTest, SeekCountsBytesOfTheDecodedData)
{
    struct Case {
        const char* name;
        const char* options;
        int position;
        uint32_t frame;
        size_t outputBlockAlign;
    };
    // Float and ADPCM sources decode to 16-bit stereo: 4 bytes a frame.
    const Case cases[] = {
        {"float.wav", "-e floating-point -b 32", 8000, 2000, 4},
        {"ima.wav", "-e ima-adpcm", 4000, 1000, 4},
        {"pcm24.wav", "-b 24", 6000, 1000, 6},
        {"negative.wav", "-b 16", -50, 0, 4},
        {"beyond.wav", "-b 16", 1 << 30, 44100, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(m_Reader.OpenFile(m_Files.Tone(c.name, c.options).c_str()), 0);
        const std::vector<uint8_t> whole = DecodeAll(m_Reader);
        // The reader has just run to its end, so this also shows that Seek makes a finished reader
        // decode again.
        ASSERT_EQ(m_Reader.Seek(c.position), 0);
        EXPECT_EQ(m_Reader.GetCurrentFrame(), c.frame);
        const std::vector<uint8_t> rest = DecodeAll(m_Reader);
        // The offset is held within the whole decoding, so the iterator below stays valid. For the
        // position beyond the end it equals the full 176400 bytes and the rest has to be empty.
        const size_t offset = std::min(c.frame * c.outputBlockAlign, whole.size());
        ASSERT_EQ(rest.size(), whole.size() - offset);
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), whole.begin() + static_cast<long>(offset)));
    }
}

TEST_F(WaveReaderTest, HeadersWithoutALengthAreReadToTheEndOfTheFile)
{
    const std::string reference = m_Files.Tone("reference.wav", "-b 16");
    const std::string piped = m_Files.PathOf("piped.wav");
    // Through a pipe sox cannot go back to fill in the lengths once it knows them. With -R both
    // runs of sox give the same samples, so they can be compared byte for byte.
    ASSERT_EQ(std::system(("sox -R -n -r 44100 -c 2 -b 16 -t wav - synth 1 sine 440 2>/dev/null | cat > '" + piped +
                           "'").c_str()),
              0);
    std::vector<uint8_t> unfinished = ReadFileBytes(reference);
    const long body = ChunkOffset(unfinished, "data");
    ASSERT_GT(body, 0);
    // The four bytes before a chunk's body hold its length. Zeroing them leaves a header that
    // declares no data although the samples follow.
    std::memset(unfinished.data() + body - 4, 0, 4);
    const std::string zeroLength = m_Files.PathOf("zero.wav");
    WriteFileBytes(zeroLength, unfinished);

    ASSERT_EQ(m_Reader.OpenFile(reference.c_str()), 0);
    const std::vector<uint8_t> expected = DecodeAll(m_Reader);
    for (const std::string& path : {piped, zeroLength}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(m_Reader.OpenFile(path.c_str()), 0);
        EXPECT_EQ(m_Reader.GetFrameCount(), 44100u);
        EXPECT_EQ(m_Reader.GetDuration(), 1000);
        EXPECT_EQ(DecodeAll(m_Reader), expected);
    }
}

// A file cut inside an MS ADPCM block decodes the whole samples that block
// holds, as sox does; one cut inside a block's header adds none.
TEST_F(WaveReaderTest, MsAdpcmCutInsideABlockKeepsTheSamplesItHolds)
{
    struct Case {
        const char* name;
        const char* options;
        long keptData; // bytes of the data chunk left
    };
    // The second case keeps two whole blocks of 2048 bytes and 300 bytes of a third. The last
    // keeps one block of 512 bytes and 5 of the 7 bytes that head a mono block.
    const Case cases[] = {
        {"mono-first-block.wav", "-r 22050 -c 1 -e ms-adpcm", 500},
        {"stereo-later-block.wav", "-e ms-adpcm", 2 * 2048 + 300},
        {"mono-inside-the-header.wav", "-r 22050 -c 1 -e ms-adpcm", 512 + 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = m_Files.Make(std::string("whole-") + c.name,
                                               std::string("-n ") + c.options + " NAME synth 0.5 sine 440");
        std::vector<uint8_t> bytes = ReadFileBytes(whole);
        const long body = ChunkOffset(bytes, "data");
        ASSERT_GT(body, 0);
        // The cut must fall inside the file: past its end, the resize would add zeros instead of
        // removing data.
        ASSERT_LT(body + c.keptData, static_cast<long>(bytes.size()));
        bytes.resize(static_cast<size_t>(body + c.keptData));
        const std::string cut = m_Files.PathOf(c.name);
        WriteFileBytes(cut, bytes);

        const std::vector<int16_t> sox = SoxSamples(cut);
        // With no samples from sox the comparison below would pass without comparing anything.
        ASSERT_FALSE(sox.empty());
        ASSERT_EQ(m_Reader.OpenFile(cut.c_str()), 0);
        OXWaveFormat format;
        ASSERT_EQ(m_Reader.GetWaveFormat(&format), 0);
        // The header still declares the uncut length, so the frame count has to come from the
        // bytes that are really there.
        EXPECT_EQ(m_Reader.GetFrameCount() * format.Channels, sox.size());
        const std::vector<int16_t> ours = AsSamples(DecodeAll(m_Reader));
        EXPECT_EQ(ours.size(), sox.size());
        EXPECT_LE(LargestDifference(ours, sox), 1);
    }
}

TEST_F(WaveReaderTest, TwelveBitPcmIsConvertedToSixteenBits)
{
    std::vector<uint8_t> file = ReadFileBytes(m_Files.Tone("s16.wav", "-b 16"));
    const long format = ChunkOffset(file, "fmt ");
    ASSERT_GT(format, 0);
    // Byte 14 of the format chunk is the low byte of the bits per sample. Only that field changes:
    // each sample still fills two bytes.
    file[format + 14] = 12;
    const std::string path = m_Files.PathOf("twelve.wav");
    WriteFileBytes(path, file);
    ASSERT_EQ(m_Reader.OpenFile(path.c_str()), 0);
    EXPECT_FALSE(m_Reader.IsPassThrough());
    EXPECT_EQ(m_Reader.GetSourceBitsPerSample(), 12);
    OXWaveFormat output;
    m_Reader.GetWaveFormat(&output);
    EXPECT_EQ(output.BitsPerSample, 16);
    // The samples sit at the top of their 16-bit containers, so the conversion has to give back
    // the very bytes of the file the header was taken from.
    EXPECT_EQ(DecodeAll(m_Reader), DataChunkBytes(m_Files.PathOf("s16.wav")));
}

// An hour of A-law at 8000 Hz and 7 frames more: 3600000.875 ms, which
// single precision rounds up to 3600001.
TEST_F(WaveReaderTest, DurationIsExactForAnHourOfSound)
{
    const uint32_t frames = 8000u * 3600u + 7u;
    // The header takes 58 bytes: 12 for RIFF and WAVE, 8 + 18 for the format, 8 + 4 for the fact
    // chunk and 8 to head the data. One byte is one frame. The samples are all alike, as this test
    // never decodes them.
    std::vector<uint8_t> file(58 + frames, 0xD5);
    // Fields are copied in because some offsets, such as 42, are not aligned for a direct store of
    // four bytes.
    auto put16 = [&](size_t at, uint16_t value) { std::memcpy(file.data() + at, &value, 2); };
    auto put32 = [&](size_t at, uint32_t value) { std::memcpy(file.data() + at, &value, 4); };
    std::memcpy(file.data(), "RIFF", 4);
    put32(4, static_cast<uint32_t>(file.size() - 8));
    std::memcpy(file.data() + 8, "WAVEfmt ", 8);
    put32(16, 18);
    put16(20, 6);
    put16(22, 1);
    put32(24, 8000);
    put32(28, 8000);
    put16(32, 1);
    put16(34, 8);
    put16(36, 0);
    std::memcpy(file.data() + 38, "fact", 4);
    put32(42, 4);
    put32(46, frames);
    std::memcpy(file.data() + 50, "data", 4);
    put32(54, frames);
    ASSERT_EQ(m_Reader.OpenMemory(file.data(), static_cast<int>(file.size())), 0);
    EXPECT_EQ(m_Reader.GetFrameCount(), frames);
    // Each A-law byte decodes to a 16-bit sample, so the size is twice the frame count: 57600014.
    EXPECT_EQ(m_Reader.GetDataSize(), static_cast<int>(frames * 2));
    // The fraction of a millisecond is cut, not rounded.
    EXPECT_EQ(m_Reader.GetDuration(), 3600000);
}

TEST_F(WaveReaderTest, OpenMemoryDecodesAPrivateCopy)
{
    const std::string path = m_Files.Tone("memory.wav", "-e ms-adpcm");
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    ASSERT_EQ(m_Reader.OpenFile(path.c_str()), 0);
    const std::vector<uint8_t> fromFile = DecodeAll(m_Reader);
    ASSERT_EQ(m_Reader.OpenMemory(bytes.data(), static_cast<int>(bytes.size())), 0);
    // The caller's bytes are wiped after the open and before the first Decode. A reader that had
    // kept only the pointer would now decode zeros.
    std::fill(bytes.begin(), bytes.end(), 0);
    EXPECT_EQ(DecodeAll(m_Reader), fromFile);
}

// Tells two refusals apart: input that cannot be read as a WAV file closes what was open, while
// arguments that are null or empty change nothing.
TEST_F(WaveReaderTest, RefusedInputLeavesTheReaderClosedAndUsable)
{
    const std::string good = m_Files.Tone("good.wav", "-b 16");
    const std::string aiff = m_Files.Make("tone.aiff", "-n -r 44100 -c 1 -b 16 NAME synth 0.1 sine 440");
    std::vector<uint8_t> truncated = ReadFileBytes(good);
    // Cut at 30 bytes, the file ends inside the format chunk, whose body starts at byte 20 and
    // takes at least 16.
    truncated.resize(30);
    WriteFileBytes(m_Files.PathOf("truncated.wav"), truncated);
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"missing file", m_Files.PathOf("missing.wav")},
        {"a folder", m_Files.PathOf("")},
        {"not a WAV file", aiff},
        {"a header cut short", m_Files.PathOf("truncated.wav")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The good file is opened before each bad one, so the results below show that the failed
        // open dropped it rather than that nothing was ever open.
        ASSERT_EQ(m_Reader.OpenFile(good.c_str()), 0);
        EXPECT_EQ(m_Reader.OpenFile(c.path.c_str()), -1);
        EXPECT_EQ(m_Reader.Decode(), -1);
        EXPECT_EQ(m_Reader.Seek(0), -1);
        EXPECT_EQ(m_Reader.GetDataSize(), 0);
    }
    // Refused arguments leave what was open as it was.
    ASSERT_EQ(m_Reader.OpenFile(good.c_str()), 0);
    EXPECT_EQ(m_Reader.OpenFile(nullptr), -1);
    EXPECT_EQ(m_Reader.OpenFile(""), -1);
    EXPECT_EQ(m_Reader.OpenMemory(nullptr, 10), -1);
    EXPECT_EQ(m_Reader.OpenMemory(truncated.data(), 0), -1);
    // The size of the good file is still reported after the four refused calls.
    EXPECT_EQ(m_Reader.GetDataSize(), 176400);
}

// Nothing is opened in this test, so the plugin's description, flags and options have to be there
// on a fresh reader.
TEST_F(WaveReaderTest, PluginInfoAndReaderOperations)
{
    const OXPluginInfo* info = m_Reader.GetInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Guid, OXGUID(0x61ABC44F, 0xE1233343));
    EXPECT_STREQ(info->Extension.CStr(), "Wav");
    EXPECT_STREQ(info->Description.CStr(), "Wav Sound Files");
    EXPECT_STREQ(info->Author.CStr(), "Lumivore");
    EXPECT_STREQ(info->Summary.CStr(), "Wav reader");
    EXPECT_EQ(info->Version, 1u);
    EXPECT_EQ(info->Type, OX_PLUGIN_SOUNDREADER);
    EXPECT_EQ(info->InitFunction, nullptr);
    EXPECT_EQ(m_Reader.GetReaderFlags(), 5);
    EXPECT_EQ(m_Reader.GetOptionCount(), 0);
    EXPECT_EQ(m_Reader.GetOptionText(0), nullptr);
    EXPECT_EQ(m_Reader.GetWaveFormat(nullptr), -1);
    uint8_t* block = nullptr;
    EXPECT_EQ(m_Reader.GetDataBuffer(&block, nullptr), -1);
    // The playback calls return 0 even though no sound is open.
    for (int result : {m_Reader.Play(), m_Reader.Stop(), m_Reader.Pause(), m_Reader.Resume()})
        EXPECT_EQ(result, 0);
}

} // namespace
