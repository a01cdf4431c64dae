// Textures and a movie texture of a composition, loaded and saved through
// the picture and movie reader plug-ins as the engine loads them from its
// "Plugins" folder.
#include <gtest/gtest.h>

#include "OXContext.h"
#include "OXGlobals.h"
#include "OXObjectArray.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "OXTexture.h"
#include "PictureTestFiles.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"

namespace {

using namespace PictureTest;

// Each test runs against a live engine: SetUp starts it, registers the render classes and the
// reader plug-ins, and opens a context, through which the test creates, saves and finds its
// textures. A failed assertion in SetUp skips the test body, but TearDown still runs.
class ReaderCompositionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = TestFolder();
        ASSERT_EQ(OXStartUp(), OX_OK);
        RegisterRenderEngineClasses();
        // Discovery is pointed at a folder into which nothing is put, so the test finds no
        // rasterizers there and depends on no graphics device.
        fs::create_directories(m_Folder / "NoRasterizers");
        GetRasterizerDiscovery().DiscoverRasterizers(((m_Folder / "NoRasterizers").string() + "/").c_str());
        OXPluginManager* plugins = OXGetPluginManager();
        for (const char* plugin : { LUMIVORE_LOADER_PATH, PICTURE_READER_PATH, VIDEO_READER_PATH })
            ASSERT_EQ(plugins->RegisterPlugin(plugin), OX_OK) << plugin;
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
        new ROXRenderManager(m_Context);
    }
    void TearDown() override
    {
        // The context belongs to the running engine, so it is closed before the engine shuts down.
        OXCloseContext(m_Context);
        OXShutdown();
    }

    OXTexture* Texture(const char* name)
    {
        return static_cast<OXTexture*>(m_Context->GetObjectByNameAndClass(name, OXCID_TEXTURE));
    }

    // The slot's pixels as RGBA, to compare with a tool's decoding.
    static std::vector<uint8_t> SlotRgba(OXTexture& texture, int slot)
    {
        const auto* bgra = texture.LockSurfacePtr(slot);
        std::vector<uint8_t> rgba(static_cast<size_t>(texture.GetWidth()) * texture.GetHeight() * 4);
        // The locked surface holds blue first and the tools give red first, so bytes 0 and 2
        // change places: 10 20 30 FF becomes 30 20 10 FF. If the lock gives null the loop does not
        // run, and the zeroed buffer goes to the comparison.
        for (size_t pixel = 0; bgra && pixel < rgba.size(); pixel += 4) {
            rgba[pixel] = bgra[pixel + 2];
            rgba[pixel + 1] = bgra[pixel + 1];
            rgba[pixel + 2] = bgra[pixel];
            rgba[pixel + 3] = bgra[pixel + 3];
        }
        return rgba;
    }

    fs::path m_Folder;
    OXContext* m_Context = nullptr;
};

// Raw pixels are stored as JPEG planes, which lose a little of the colour.
double MeanColourDifference(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& theirs)
{
    double sum = 0;
    // Every fourth byte is alpha and is left out of the sum.
    for (size_t index = 0; index < ours.size() && index < theirs.size(); ++index)
        if (index % 4 != 3)
            sum += std::abs(int(ours[index]) - int(theirs[index]));
    // Empty or unequal buffers answer 255, the largest mean possible, so they fail the caller's
    // bound of 6. Otherwise the divisor counts just the colour bytes: 400 bytes hold 300 of them.
    return ours.empty() || ours.size() != theirs.size() ? 255 : sum / (ours.size() * 3 / 4);
}

TEST_F(ReaderCompositionTest, TexturesAndAMovieComeBackThroughTheReaders)
{
    const fs::path opaque = MakeSource(m_Folder, false);
    const fs::path alpha = MakeSource(m_Folder, true);
    // One way of saving a picture. Convert holds tool options, a coder and a file name in one
    // string, taken apart in the loop below.
    struct Picture
    {
        const char* Name;
        fs::path Source;
        const char* Convert;
        OX_TEXTURE_SAVEOPTIONS Saved;
        bool CompareAlpha;
        const char* ReferenceOptions;
    };
    const Picture pictures[] = {
        { "by name", opaque, "BMP3:by-name.bmp", OX_TEXTURE_SAVE_FILENAMES, true, "" },
        // Encoded as a 24-bit BMP, the alpha goes beside it in the chunk.
        { "bmp with alpha", alpha, "BMP:alpha.bmp", OX_TEXTURE_SAVE_ENCODED, true, "" },
        { "tga with alpha", alpha, "-compress RLE TGA:alpha.tga", OX_TEXTURE_SAVE_ENCODED, true, "-auto-orient" },
        { "pcx as pixels", opaque, "-type Palette -colors 256 PCX:palette.pcx", OX_TEXTURE_SAVE_PIXELS, false, "" },
    };
    OXObjectArray saved;
    std::vector<std::vector<uint8_t>> expected;
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(picture.Name);
        const std::string convert(picture.Convert);
        // The last colon ends the coder, and the space is sought backwards from there, so a space
        // in the file name would not count. "-compress RLE TGA:alpha.tga" has them at 17 and 13,
        // giving "-compress RLE", "TGA" and "alpha.tga". "BMP3:by-name.bmp" has no space, so the
        // options are empty and the coder starts at 0.
        const size_t colon = convert.rfind(':');
        const size_t space = convert.rfind(' ', colon);
        const std::string options = space == std::string::npos ? "" : convert.substr(0, space);
        const std::string coder = convert.substr(space == std::string::npos ? 0 : space + 1, colon - (space == std::string::npos ? 0 : space + 1));
        const fs::path file = m_Folder / convert.substr(colon + 1);
        ASSERT_TRUE(RunTool("convert " + Quoted(picture.Source) + " " + options + " " + coder + ":" + Quoted(file)));
        auto* texture = static_cast<OXTexture*>(m_Context->CreateObject(OXCID_TEXTURE, picture.Name));
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->LoadSlotImage(file.c_str(), 0), 1);
        texture->SetSaveOptions(picture.Saved);
        // The reference is decoded from the converted file, not from the source, so whatever the
        // conversion changed is in both sides. It is kept for the second comparison after loading.
        expected.push_back(ReferenceRgba(file, picture.ReferenceOptions));
        EXPECT_EQ(FirstDifference(SlotRgba(*texture, 0), expected.back(), 37, picture.CompareAlpha), "");
        saved.InsertRear(texture);
    }

    const fs::path movie = m_Folder / "movie.avi";
    ASSERT_TRUE(RunTool("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -frames:v 5 -c:v msvideo1 " + Quoted(movie)));
    auto* screen = static_cast<OXTexture*>(m_Context->CreateObject(OXCID_TEXTURE, "movie"));
    ASSERT_EQ(screen->LoadMovieFile(movie.c_str()), 1);
    EXPECT_EQ(screen->GetSlotCount(), 5);
    saved.InsertRear(screen);
    // The codec is lossy, so the expected frames are decoded from the finished movie rather than
    // taken from the test pattern.
    const std::vector<uint8_t> frames = Capture("ffmpeg -v error -i " + Quoted(movie) + " -f rawvideo -pix_fmt rgba -");
    ASSERT_EQ(frames.size(), 5u * 64 * 48 * 4);

    const fs::path composition = m_Folder / "textures.olc";
    ASSERT_EQ(m_Context->Save(composition.c_str(), &saved, 0), OX_OK);
    // The pictures saved by name must come from their files again.
    m_Context->ClearAll();
    OXObjectArray loaded;
    ASSERT_EQ(m_Context->Load(composition.c_str(), &loaded), OX_OK);
    // Textures are looked up by name, so the order in which they come back does not matter.
    for (size_t index = 0; index < std::size(pictures); ++index) {
        SCOPED_TRACE(pictures[index].Name);
        OXTexture* texture = Texture(pictures[index].Name);
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->GetWidth(), 37);
        if (pictures[index].Saved == OX_TEXTURE_SAVE_PIXELS) {
            EXPECT_LT(MeanColourDifference(SlotRgba(*texture, 0), expected[index]), 6.0);
        } else {
            EXPECT_EQ(FirstDifference(SlotRgba(*texture, 0), expected[index], 37, pictures[index].CompareAlpha), "");
        }
    }
    OXTexture* reloaded = Texture("movie");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->GetSlotCount(), 5);
    ASSERT_EQ(reloaded->SetCurrentSlot(3), 1);
    // A frame takes 64 * 48 * 4 = 12288 bytes, so frame 3 covers bytes 36864 up to 49152. Slot -1
    // below reads the current slot, just set to 3.
    const std::vector<uint8_t> frame3(frames.begin() + 3 * 64 * 48 * 4, frames.begin() + 4 * 64 * 48 * 4);
    EXPECT_EQ(FirstDifference(SlotRgba(*reloaded, -1), frame3, 64), "");
}

} // namespace
