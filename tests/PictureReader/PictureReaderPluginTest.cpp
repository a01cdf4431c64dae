/*
 * Runs the picture plug-in inside a started engine and checks its reader descriptions, error
 * codes, alpha rules, state chunk round trips and the freeing of pixels. The fixture starts the
 * engine and registers the plug-in before each test, then shuts the engine down afterwards. Tests
 * that need a reader fetch it by file extension and hand it back with Release.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "OXBitmapData.h"
#include "OXBitmapReader.h"
#include "OXBitmapHelpers.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXParameterManager.h"
#include "OXPluginManager.h"
#include "OXStateChunk.h"
#include "PictureTestFiles.h"
#include "PictureProperties.h"

namespace {

using namespace PictureTest;

// The plug-in as the engine loads it from its "Plugins" folder.
class PictureReaderPluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here makes GoogleTest skip the test body, so the tests can use m_Plugins
        // without checking it. TearDown still runs.
        ASSERT_EQ(OXStartUp(), OX_OK);
        m_Plugins = OXGetPluginManager();
        ASSERT_EQ(m_Plugins->RegisterPlugin(PICTURE_READER_PATH), OX_OK);
    }
    void TearDown() override { OXShutdown(); }

    OXBitmapReader* Reader(const char* extension) { return m_Plugins->GetBitmapReader(OXFileExtension(extension)); }

    OXPluginManager* m_Plugins = nullptr;
    // Gives the argument checks a valid address that is not null; its contents do not matter to
    // them.
    OXBitmapProperties m_DummyRecord;
};

TEST_F(PictureReaderPluginTest, OffersThreeReadersByExtension)
{
    struct Expected
    {
        const char* Extension;
        OXGUID Guid;
        const char* Description;
        const char* Summary;
        // Checked apart from Options, because the two need not agree: the pcx row counts 0 options
        // but still has texts.
        int OptionCount;
        std::vector<std::string> Options;
    };
    const Expected expected[] = {
        { "bmp", OXGUID(0x614A243F, 0x437B3343), "Windows Bitmap", "Windows Bitmap", 1,
          { "Enum:Bit Depth:8 bit=8,8 bit RLE8 compression=9,16 bit=16,24 bit=24,32 bit=32", "" } },
        { "tga", OXGUID(0xBCA97223, 0x48578BCA), "Truevision Targa", "Targa", 2,
          { "Enum:Bit Depth:16 bit=16,24 bit=24,32 bit=32,Greyscale=64", "Boolean:Run Length Encoding", "" } },
        { "pcx", OXGUID(0x585C7216, 0x33302657), "ZSoft PCX", "PCX", 0,
          { "Enum:Bit Depth:1 bit=1,4 bit=4,8 bit=8,24 bit=24", "Boolean:Run Length Encoding", "" } },
    };
    EXPECT_EQ(m_Plugins->GetPluginCount(OX_PLUGIN_BITMAPREADER), 3);
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.Extension);
        OXBitmapReader* reader = Reader(e.Extension);
        ASSERT_NE(reader, nullptr);
        const OXPluginInfo* info = reader->GetInfo();
        EXPECT_TRUE(info->Guid == e.Guid);
        EXPECT_STREQ(info->Description.CStr(), e.Description);
        EXPECT_STREQ(info->Summary.CStr(), e.Summary);
        EXPECT_STREQ(info->Author.CStr(), "Lumivore");
        EXPECT_EQ(info->Version, 1u);
        EXPECT_EQ(info->Type, OX_PLUGIN_BITMAPREADER);
        EXPECT_EQ(reader->GetReaderFlags(), 15);
        EXPECT_EQ(reader->GetOptionCount(), e.OptionCount);
        // The loop runs over the expected texts and not over GetOptionCount, otherwise the PCX
        // texts would not be compared at all.
        for (size_t option = 0; option < e.Options.size(); ++option)
            EXPECT_EQ(reader->GetOptionText(static_cast<int>(option)), e.Options[option]);
        // Starts out pointing at the dummy, so the null check after ReadFileAsync proves that the
        // call cleared the pointer.
        OXBitmapProperties* properties = &m_DummyRecord;
        EXPECT_EQ(reader->ReadFileAsync("x", &properties), 7);
        EXPECT_EQ(properties, nullptr);
        // A missing file name, or a missing place for the result, gives 1; a memory block of
        // length 0 gives 4.
        EXPECT_EQ(reader->ReadFile(nullptr, &properties), 1);
        EXPECT_EQ(reader->ReadFile("x", nullptr), 1);
        EXPECT_EQ(reader->ReadMemory(&m_DummyRecord, 16, nullptr), 1);
        EXPECT_EQ(reader->ReadMemory(&m_DummyRecord, 0, &properties), 4);
        reader->Release();
    }

    // RTLD_NOLOAD returns a handle only if the library is already loaded, so this also proves that
    // RegisterPlugin left it in memory. The handle adds a reference, which dlclose gives back.
    void* module = dlopen(PICTURE_READER_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    auto count = reinterpret_cast<int (*)()>(dlsym(module, "OXGetPluginInfoCount"));
    auto getReader = reinterpret_cast<OXDataReader* (*)(int)>(dlsym(module, "OXGetReader"));
    ASSERT_TRUE(count && getReader);
    EXPECT_EQ(count(), 3);
    // With three readers the valid indexes are 0 to 2, so 3 and -1 are the nearest ones outside on
    // either side.
    EXPECT_EQ(getReader(3), nullptr);
    EXPECT_EQ(getReader(-1), nullptr);
    dlclose(module);
}

TEST_F(PictureReaderPluginTest, ContextsOfferTheSaveOptionsAsParameterTypes)
{
    OXContext* context = nullptr;
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    OXParameterManager* parameters = context->GetParameterManager();
    // The parameter name is the reader's Description followed by "Options Parameter". The Targa
    // line shows that Summary is not used, since that is just "Targa".
    EXPECT_TRUE(parameters->ParameterNameToGuid("Windows Bitmap Options Parameter").IsValid());
    EXPECT_TRUE(parameters->ParameterNameToGuid("Truevision Targa Options Parameter").IsValid());
    // The PCX reader describes options but counts none.
    EXPECT_FALSE(parameters->ParameterNameToGuid("ZSoft PCX Options Parameter").IsValid());
    // Closed here so that the context is gone before TearDown shuts the engine down.
    OXCloseContext(context);
}

TEST_F(PictureReaderPluginTest, KeepsAlphaOnlyForThirtyTwoBitTargaRecords)
{
    struct Case
    {
        const char* Extension;
        // Goes into m_Size, the size the record states for itself. A Targa record with depth 32
        // keeps alpha at 96 but not at 88, so depth alone does not decide.
        int32_t Size;
        int BitDepth;
        int Expected;
    };
    const Case cases[] = {
        { "tga", 96, 32, 1 }, { "tga", 96, 24, 0 }, { "tga", 88, 32, 0 },
        // The BMP reader drops the fourth byte of what it wrote.
        { "bmp", 96, 32, 0 }, { "pcx", 96, 32, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Extension) + " " + std::to_string(c.Size) + " " + std::to_string(c.BitDepth));
        OXBitmapReader* reader = Reader(c.Extension);
        PictureProperties properties;
        properties.m_Size = c.Size;
        properties.BitDepth = c.BitDepth;
        EXPECT_EQ(reader->KeepsAlpha(&properties), c.Expected);
        EXPECT_EQ(reader->KeepsAlpha(nullptr), 0);
        reader->Release();
    }
}

// A picture bitmap data saved as a 32-bit BMP inside a composition comes
// back with its alpha, kept beside the picture; a 32-bit TGA keeps it in
// the file. The pixels of every read go back through FreeMemory once.
TEST_F(PictureReaderPluginTest, PicturesInStateChunksComeBackWithTheirAlpha)
{
    // The alpha values differ, and one pixel has colour under alpha 0, so a lost, opaque or
    // multiplied alpha would show up in the comparison.
    std::vector<uint32_t> pixels = { 0x10203040, 0x80304050, 0xFF000000, 0x00808080, 0x7F112233, 0xFFFFFFFF };
    NuImageDescEx image = NuArgb32ImageDesc(3, 2);
    image.Image = reinterpret_cast<uint8_t*>(pixels.data());
    for (const char* extension : { "bmp", "tga" }) {
        SCOPED_TRACE(extension);
        OXBitmapReader* reader = Reader(extension);
        OXBitmapProperties* defaults = nullptr;
        reader->GetDefaultSaveProperties(&defaults);
        ASSERT_NE(defaults, nullptr);
        // A copy, so that setting the depth to 32 leaves the record behind defaults as it was.
        PictureProperties properties = *static_cast<PictureProperties*>(defaults);
        properties.BitDepth = 32;
        OXStateChunk chunk;
        chunk.StartWrite();
        chunk.WriteReaderBitmap(image, reader, &properties);
        // The chunk is read back later without being handed a reader, so this one can be released
        // once the picture is written.
        reader->Release();
        chunk.CloseChunk();
        chunk.StartRead();
        // No source pixel is 0, so a pixel the read failed to fill cannot pass as equal.
        std::vector<uint32_t> target(6, 0);
        NuImageDescEx targetImage = NuArgb32ImageDesc(3, 2);
        targetImage.Image = reinterpret_cast<uint8_t*>(target.data());
        ASSERT_EQ(chunk.ReadReaderBitmap(targetImage), 1);
        EXPECT_EQ(target, pixels);
    }
}

TEST_F(PictureReaderPluginTest, FreeMemoryOfThePixelsMakesTheReaderForgetThem)
{
    const fs::path folder = TestFolder();
    uint32_t pixel = 0xFF123456;
    NuImageDescEx image = NuArgb32ImageDesc(1, 1);
    image.Image = reinterpret_cast<uint8_t*>(&pixel);
    // The engine's screen dumps save through the default save properties.
    const fs::path path = folder / "dump.bmp";
    ASSERT_EQ(OXSaveBitmap(path.c_str(), image), 1);
    // The pixel 0xFF123456 is alpha, red, green, blue from the high byte down, which makes 12 34
    // 56 FF in RGBA order.
    EXPECT_EQ(ReferenceRgba(path), std::vector<uint8_t>({ 0x12, 0x34, 0x56, 0xFF }));
    ASSERT_EQ(OXSaveBitmap((folder / "dump.tga").c_str(), image), 1);

    OXBitmapReader* reader = Reader("bmp");
    OXBitmapProperties* first = nullptr;
    ASSERT_EQ(reader->ReadFile(path.c_str(), &first), 0);
    void* firstPixels = first->m_Data;
    OXBitmapProperties* second = nullptr;
    ASSERT_EQ(reader->ReadFile(path.c_str(), &second), 0);
    // Both reads hand out the same record, so a later read also changes what an earlier caller
    // sees through its pointer.
    EXPECT_EQ(second, first);
    EXPECT_NE(second->m_Data, nullptr);
    // A failed read leaves the last picture as it was.
    EXPECT_EQ(reader->ReadFile((folder / "none.bmp").c_str(), &second), 2);
    ASSERT_NE(second->m_Data, nullptr);
    // The bytes in memory are 56 34 12 FF, blue first, which read as one little-endian number give
    // 0xFF123456.
    EXPECT_EQ(*static_cast<uint32_t*>(second->m_Data), 0xFF123456u);
    (void)firstPixels;
    // Only the pixel address is passed, yet the reader must clear both m_Data and m_Format.Image
    // in its record, or they would point at freed memory. The record itself is still readable
    // until Release.
    reader->FreeMemory(second->m_Data);
    EXPECT_EQ(second->m_Data, nullptr);
    EXPECT_EQ(second->m_Format.Image, nullptr);
    // Destroying the reader now frees nothing twice.
    reader->Release();

    // Bitmap data hands pixels and palette back through FreeMemory.
    OXBitmapData texture;
    // Here 1 means success, while ReadFile above reports success with 0.
    EXPECT_EQ(texture.LoadSlotImage(path.c_str(), 0), 1);
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(texture.LockSurfacePtr(0)), 0xFF123456u);
}

} // namespace
