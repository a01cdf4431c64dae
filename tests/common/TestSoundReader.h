/*
 * Supplies sound data computed from its position, so a test can work out with TestSoundByte what
 * any byte of a buffer should be. A test fills in ReaderSetup first; each reader copies it when
 * constructed, so later changes reach only readers made afterwards. Decode produces one block and
 * moves the position on, and GetDataBuffer shows that block. Readers write their notifications to
 * the shared ReaderLog, where the test reads them.
 */
#pragma once
// A sound reader plug-in of the test's own, registered under the extension
// "tsn": it decodes a known byte pattern in blocks, as set up before the
// sound asks for a reader, and keeps a log of the notifications it gets.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "OXGlobals.h"
#include "OXPluginManager.h"
#include "OXSoundReader.h"

// The byte at a position of the decoded data.
inline uint8_t TestSoundByte(int position) { return static_cast<uint8_t>((position * 31 + 7) & 0xFF); }

// 8-bit mono at 1000 bytes a second: a byte is a millisecond.
inline OXWaveFormat TestSoundFormat(uint32_t bytesPerSecond = 1000, uint16_t bits = 8)
{
    OXWaveFormat format;
    format.FormatTag = 1;
    format.Channels = 1;
    format.BitsPerSample = bits;
    // With one channel a sample frame is just the sample: 16 bits give 2 bytes, and 1000 bytes a
    // second then make 500 samples. It must be set before the division below, and bits must be at
    // least 8 to keep it from being zero.
    format.BlockAlign = static_cast<uint16_t>(bits / 8);
    format.AverageBytesPerSecond = bytesPerSecond;
    format.SamplesPerSecond = bytesPerSecond / format.BlockAlign;
    return format;
}

struct TestSoundReaderSetup
{
    int DataBytes = 4000;
    int BlockBytes = 500;
    // Can differ from DataBytes, so a reader may announce another size than it delivers.
    int ReportedSize = -1; // -1: DataBytes
    int Duration = -1;     // -1: DataBytes at the format's rate
    OXWaveFormat Format = TestSoundFormat();
    int OpenFails = 0;
    // Answers of the first Decode calls; 0 decodes the next block.
    std::deque<int> DecodeScript;
};

struct TestSoundReaderLog
{
    // Readers constructed and not yet destroyed; back at its earlier value when none has leaked.
    int Live = 0;
    int Plays = 0;
    int Stops = 0;
    int Pauses = 0;
    int Resumes = 0;
    std::vector<int> Seeks;
    std::vector<std::string> Opened;
};

// One object for the whole program, even when several source files include this header. Its values
// carry over from test to test until assigned anew.
inline TestSoundReaderSetup& ReaderSetup()
{
    static TestSoundReaderSetup setup;
    return setup;
}

inline TestSoundReaderLog& ReaderLog()
{
    static TestSoundReaderLog log;
    return log;
}

class TestSoundReader : public OXSoundReader
{
public:
    TestSoundReader() : m_Setup(ReaderSetup()) { ++ReaderLog().Live; }
    ~TestSoundReader() override { --ReaderLog().Live; }

    // The reader deletes itself, so it has to come from new, as in Make, and must not be touched
    // afterwards.
    void Release() override { delete this; }
    OXPluginInfo* GetInfo() override { return Info(); }
    int GetReaderFlags() override { return 5; }

    OXERROR OpenFile(const char* fileName) override
    {
        // The name is logged before the outcome is decided, so failed attempts appear too. No file
        // is read.
        ReaderLog().Opened.push_back(fileName ? fileName : "");
        return m_Setup.OpenFails ? OXERR_INVALIDFILE : OX_OK;
    }
    OXERROR Decode() override
    {
        // Scripted answers come first, taken from this reader's own copy of the setup. A nonzero
        // one empties the block and leaves the position alone, so no data is skipped; a 0 is used
        // up and decoding goes on below.
        if (!m_Setup.DecodeScript.empty()) {
            const int answer = m_Setup.DecodeScript.front();
            m_Setup.DecodeScript.pop_front();
            if (answer != 0) {
                m_Block.clear();
                return answer;
            }
        }
        if (m_Position >= m_Setup.DataBytes)
            return OX_SOUNDREADER_ENDOFDATA;
        // The last block may be shorter: 1200 bytes in blocks of 500 come as 500, 500 and 200.
        const int size = std::min(m_Setup.BlockBytes, m_Setup.DataBytes - m_Position);
        m_Block.resize(static_cast<size_t>(size));
        // The pattern follows the position in the whole sound and not in the block, so a block
        // that is lost or repeated shows up. The second block of 500 starts with the byte for
        // position 500, which is 147.
        for (int index = 0; index < size; ++index)
            m_Block[static_cast<size_t>(index)] = TestSoundByte(m_Position + index);
        m_Position += size;
        return OX_OK;
    }
    // The pointer leads into m_Block and is good until the next Decode or Seek.
    OXERROR GetDataBuffer(uint8_t** buffer, int* size) override
    {
        *buffer = m_Block.empty() ? nullptr : m_Block.data();
        *size = static_cast<int>(m_Block.size());
        return m_Block.empty() ? OXERR_NODATA : OX_OK;
    }
    OXERROR GetWaveFormat(OXWaveFormat* format) override
    {
        *format = m_Setup.Format;
        return OX_OK;
    }
    int GetDataSize() override { return m_Setup.ReportedSize < 0 ? m_Setup.DataBytes : m_Setup.ReportedSize; }
    int GetDuration() override
    {
        if (m_Setup.Duration >= 0)
            return m_Setup.Duration;
        // Milliseconds: 4000 bytes at 1000 a second give 4000. The product is taken in 64 bits,
        // since in an int it would overflow from about 2.1 million bytes on.
        return static_cast<int>(static_cast<int64_t>(m_Setup.DataBytes) * 1000 / m_Setup.Format.AverageBytesPerSecond);
    }
    OXERROR Play() override
    {
        ++ReaderLog().Plays;
        return OX_OK;
    }
    OXERROR Stop() override
    {
        ++ReaderLog().Stops;
        return OX_OK;
    }
    OXERROR Pause() override
    {
        ++ReaderLog().Pauses;
        return OX_OK;
    }
    OXERROR Resume() override
    {
        ++ReaderLog().Resumes;
        return OX_OK;
    }
    OXERROR Seek(int position) override
    {
        ReaderLog().Seeks.push_back(position);
        // The position is taken as given; at or past DataBytes the next unscripted Decode reports
        // the end. The old block is dropped so that data from before the seek is not handed out.
        m_Position = position;
        m_Block.clear();
        return OX_OK;
    }

    static OXPluginInfo* Info()
    {
        // Filled in on the first call and kept for the program's life, so the pointer given out
        // stays valid.
        static OXPluginInfo info = [] {
            OXPluginInfo made;
            made.Guid = OXGUID(0x7E575D01, 0x50D0);
            made.Extension = OXFileExtension("tsn");
            made.Description = "Test Sound Reader";
            made.Type = OX_PLUGIN_SOUNDREADER;
            return made;
        }();
        return &info;
    }
    static OXPluginInfo* InfoAt(int) { return Info(); }
    static OXDataReader* Make(int) { return new TestSoundReader(); }

    // Once per started engine: the plug-in manager forgets it at shutdown.
    static OXERROR Register()
    {
        return OXGetPluginManager()->RegisterStaticPlugin("Test Sound Reader", nullptr, InfoAt, Make, nullptr);
    }

private:
    TestSoundReaderSetup m_Setup;
    int m_Position = 0;
    std::vector<uint8_t> m_Block;
};
