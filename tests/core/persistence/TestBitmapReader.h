/*
 * Supplies reader plug-ins with a trivial picture format, so that loading and saving can be driven
 * without real codecs. RegisterTestReaders clears the shared counters and gives the plug-in
 * manager three functions: a count, a description per index and a factory per index. The factory
 * pairs a new reader with its static description; the bitmap reader then turns pixels into bytes
 * in Encode and back in Decode. Blocks and readers report their creation and release to one shared
 * state, so a test can see what was not given back.
 */
#pragma once
// Bitmap and movie reader plug-ins of the tests' own. The bitmap readers
// store a picture as a small header and its 32-bit pixels, top row first;
// "tst" (also registered as "bmp" and "tga") drops alpha, "tsa" keeps it.
// The movie reader "tmv" has three 2 x 2 frames delivered bottom row first.
// Every block handed out is counted until it is given back.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "OXBitmapReader.h"
#include "OXGlobals.h"
#include "OXMovieReader.h"
#include "OXPluginManager.h"

// Both counts are back at zero once each block has gone through TestFreeBlock and each reader has
// been destroyed.
struct TestReaderState
{
    int LiveBlocks = 0;
    int LiveReaders = 0;
};

inline TestReaderState& TestReaders()
{
    // A static local of an inline function is one object for the whole program, so source files
    // that include this header share the counts.
    static TestReaderState state;
    return state;
}

constexpr OXGUID TestBitmapReaderGuid(0x7E570001, 0);
constexpr OXGUID TestAlphaReaderGuid(0x7E570002, 0);
constexpr int TestMovieFrames = 3;

// Colour of pixel (x, y) of movie frame f.
inline uint32_t TestMoviePixel(int frame, int x, int y) { return 0xFF000000u | (frame << 16) | (y << 8) | x; }

// The memory comes from new[], so it has to go back through TestFreeBlock, which uses delete[] and
// lowers the count.
inline uint8_t* TestNewBlock(size_t size)
{
    ++TestReaders().LiveBlocks;
    return new uint8_t[size];
}

inline void TestFreeBlock(void* block)
{
    // Null must leave before the decrement, or the count would drop without a block having been
    // freed.
    if (!block)
        return;
    --TestReaders().LiveBlocks;
    delete[] static_cast<uint8_t*>(block);
}

class TestBitmapReader : public OXBitmapReader
{
public:
    TestBitmapReader(bool keepsAlpha, OXPluginInfo* info) : m_KeepsAlpha(keepsAlpha), m_Info(info)
    {
        ++TestReaders().LiveReaders;
        m_Defaults.m_ReaderGuid = info->Guid;
        std::memcpy(m_Defaults.m_Ext, info->Extension.m_Data, 4);
    }
    ~TestBitmapReader() override { --TestReaders().LiveReaders; }

    // Destroys the reader itself, so it must have been made with new, as MakeTestReader does, and
    // not be touched afterwards.
    void Release() override { delete this; }
    OXPluginInfo* GetInfo() override { return m_Info; }
    int GetReaderFlags() override { return 15; }
    int KeepsAlpha(OXBitmapProperties*) override { return m_KeepsAlpha ? 1 : 0; }
    // Points into the reader: changes made through it persist, show up in later Decode results,
    // and the pointer dies with the reader.
    void GetDefaultSaveProperties(OXBitmapProperties** properties) override { *properties = &m_Defaults; }

    int ReadFile(const char* fileName, OXBitmapProperties** properties) override
    {
        // A file that cannot be opened yields no bytes, and Decode then refuses it as shorter than
        // the header.
        std::ifstream in(fileName, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return Decode(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), properties);
    }
    int ReadMemory(void* memory, int size, OXBitmapProperties** properties) override
    {
        return Decode(static_cast<const uint8_t*>(memory), size, properties);
    }
    int SaveFile(const char* fileName, OXBitmapProperties* properties) override
    {
        const std::vector<uint8_t> bytes = Encode(*properties);
        // Checked before the file is opened, so a refused picture does not truncate an existing
        // file.
        if (bytes.empty())
            return 0;
        std::ofstream out(fileName, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return out ? 1 : 0;
    }
    // Returns the byte count, or 0 with *memory untouched. The caller owns the block until it
    // calls FreeMemory.
    int SaveMemory(void** memory, OXBitmapProperties* properties) override
    {
        const std::vector<uint8_t> bytes = Encode(*properties);
        if (bytes.empty())
            return 0;
        uint8_t* block = TestNewBlock(bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        *memory = block;
        return static_cast<int>(bytes.size());
    }
    void FreeMemory(void* block) override { TestFreeBlock(block); }

private:
    // An empty result means refusal, which is unambiguous because an accepted picture has 12
    // header bytes and at least one pixel; 2 x 2 pixels give 12 + 16 = 28 bytes.
    std::vector<uint8_t> Encode(const OXBitmapProperties& properties) const
    {
        const NuImageDescEx& image = properties.m_Format;
        if (!properties.m_Data || image.BitsPerPixel != 32 || image.Width <= 0 || image.Height <= 0)
            return {};
        std::vector<uint8_t> bytes(12 + static_cast<size_t>(image.Width) * image.Height * 4);
        std::memcpy(bytes.data(), "TBM0", 4);
        std::memcpy(bytes.data() + 4, &image.Width, 4);
        std::memcpy(bytes.data() + 8, &image.Height, 4);
        auto* pixels = reinterpret_cast<uint32_t*>(bytes.data() + 12);
        for (int y = 0; y < image.Height; ++y)
            for (int x = 0; x < image.Width; ++x) {
                uint32_t pixel = 0;
                // Source rows are BytesPerLine apart and may carry padding, while the stored rows
                // are packed.
                std::memcpy(&pixel, static_cast<const uint8_t*>(properties.m_Data) + y * image.BytesPerLine + 4 * x, 4);
                // Without alpha the pixel is stored opaque: 0x00123456 becomes 0xFF123456.
                pixels[y * image.Width + x] = m_KeepsAlpha ? pixel : (pixel | 0xFF000000);
            }
        return bytes;
    }

    // Returns 0 or -1; on -1 nothing was allocated and *properties is unchanged. The result points
    // at m_Decoded, so the next successful call overwrites it.
    int Decode(const uint8_t* bytes, int size, OXBitmapProperties** properties)
    {
        int width = 0;
        int height = 0;
        if (!bytes || size < 12 || std::memcmp(bytes, "TBM0", 4) != 0)
            return -1;
        std::memcpy(&width, bytes + 4, 4);
        std::memcpy(&height, bytes + 8, 4);
        if (width <= 0 || height <= 0 || size < 12 + width * height * 4)
            return -1;
        // Starting from the defaults drops the previous picture's description but does not free
        // its blocks, which belong to the caller.
        m_Decoded = m_Defaults;
        NuImageDescEx& image = m_Decoded.m_Format;
        image.Width = width;
        image.Height = height;
        image.BitsPerPixel = 32;
        image.BytesPerLine = 4 * width;
        image.RedMask = 0x00FF0000;
        image.GreenMask = 0x0000FF00;
        image.BlueMask = 0x000000FF;
        image.AlphaMask = m_KeepsAlpha ? 0xFF000000 : 0;
        // A palette block the caller must give back too.
        image.Palette = TestNewBlock(4);
        // Together with the palette, each decoded picture raises LiveBlocks by two.
        uint8_t* pixels = TestNewBlock(static_cast<size_t>(width) * height * 4);
        std::memcpy(pixels, bytes + 12, static_cast<size_t>(width) * height * 4);
        m_Decoded.m_Data = pixels;
        *properties = &m_Decoded;
        return 0;
    }

    bool m_KeepsAlpha;
    OXPluginInfo* m_Info;
    OXBitmapProperties m_Defaults;
    OXBitmapProperties m_Decoded;
};

class TestMovieReader : public OXMovieReader
{
public:
    explicit TestMovieReader(OXPluginInfo* info) : m_Info(info) { ++TestReaders().LiveReaders; }
    ~TestMovieReader() override { --TestReaders().LiveReaders; }

    void Release() override { delete this; }
    OXPluginInfo* GetInfo() override { return m_Info; }
    int GetFrameCount() override { return TestMovieFrames; }
    // Touches no file: a name containing "broken" is how a test provokes a failed open.
    int OpenFile(const char* fileName) override { return std::string(fileName).find("broken") == std::string::npos ? 0 : -1; }
    int ReadFrame(int frame, OXMovieProperties** properties) override
    {
        if (frame < 0 || frame >= TestMovieFrames)
            return -1;
        m_Frame = OXMovieProperties();
        NuImageDescEx& image = m_Frame.m_Format;
        image.Width = 2;
        image.Height = 2;
        image.BitsPerPixel = 32;
        image.BytesPerLine = 8;
        image.AlphaMask = 0xFF000000;
        image.RedMask = 0x00FF0000;
        image.GreenMask = 0x0000FF00;
        image.BlueMask = 0x000000FF;
        // Buffer row 0 holds picture row y = 1. For frame 1, row 0, x 1 the stored pixel is
        // 0xFF010101.
        for (int row = 0; row < 2; ++row)
            for (int x = 0; x < 2; ++x)
                m_Pixels[row * 2 + x] = TestMoviePixel(frame, x, 1 - row);
        m_Frame.m_Data = m_Pixels;
        *properties = &m_Frame;
        return 0;
    }

private:
    OXPluginInfo* m_Info;
    OXMovieProperties m_Frame;
    // Frame data lives here and is not counted as a block; it is valid until the next ReadFrame or
    // Release.
    uint32_t m_Pixels[4] = {};
};

// The descriptions are static, so pointers to them outlive the readers; a repeated call writes the
// same values again.
inline OXPluginInfo* TestReaderInfo(int index)
{
    static OXPluginInfo infos[5];
    static const char* const extensions[5] = {"tst", "tsa", "bmp", "tga", "tmv"};
    if (index < 0 || index >= 5)
        return nullptr;
    OXPluginInfo& info = infos[index];
    // Index 0 keeps the bitmap GUID, index 1 has the alpha one, and the others are offset from the
    // first: index 2 gives 0x7E570001 + 0x102 = 0x7E570103.
    info.Guid = index == 1 ? TestAlphaReaderGuid : OXGUID(TestBitmapReaderGuid.d1 + (index == 0 ? 0 : 0x100 + index), 0);
    info.Extension = OXFileExtension(extensions[index]);
    info.Description = "Test Bitmap Reader";
    info.Type = index == 4 ? OX_PLUGIN_MOVIEREADER : OX_PLUGIN_BITMAPREADER;
    return &info;
}

inline int TestReaderInfoCount() { return 5; }

// The index must be 0 to 4: beyond that TestReaderInfo returns null, which the bitmap reader's
// constructor would dereference.
inline OXDataReader* MakeTestReader(int index)
{
    if (index == 4)
        return new TestMovieReader(TestReaderInfo(index));
    return new TestBitmapReader(index == 1, TestReaderInfo(index));
}

// Registers the readers in the started-up core.
inline bool RegisterTestReaders()
{
    // No reader or block of an earlier run may still be alive here, since its later release would
    // make the fresh counts negative.
    TestReaders() = TestReaderState();
    return OXGetPluginManager()->RegisterStaticPlugin("Test Bitmap Readers", TestReaderInfoCount, TestReaderInfo,
                                                      MakeTestReader, nullptr) == OX_OK;
}
