// The texture blocks: sizes raised to powers of two, the video formats the
// driver offers, user mipmap levels and their messages, mipmapping, slots,
// the colour key, and painting, whose four pixel writes are checked against
// a model of their own in numpy.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

#include "MaterialsFixture.h"
#include "Nu2DVector.h"
#include "OXParameterIn.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"
#include "OXSceneParameterTypes.h"
#include "TexturePainting.h"

namespace {

using namespace materialstest;

// Input positions of the block Writer creates. Writer feeds all of them but PenInput, which a test
// feeds itself when it wants a pen.
enum WriteParameters { UVInput = 0, ColorInput, SizeInput, PenInput, ModeInput };
enum VideoFormatPins { SuccessPin = 0, FailedPin = 1 };

// Shares one render context within a test, made on the first call of View. Tests that never call
// View run their blocks without one from this fixture.
class TextureBlocksTest : public MaterialsTest
{
protected:
    // The render context goes before the base TearDown, while the render manager can still be
    // reached through context. A test that never called View has nothing to destroy.
    void TearDown() override
    {
        if (view)
            context->GetRenderManager()->DestroyRenderContext(view);
        MaterialsTest::TearDown();
    }

    // A render context on the driver the engine chose, which the blocks see.
    OXRenderContext* View()
    {
        // Later calls give the same context, so a test can call View more than once and TearDown
        // still has one to destroy.
        if (view)
            return view;
        OXRECT rect = { 0, 0, 64, 64 };
        view = context->GetRenderManager()->CreateRenderContext(nullptr, 0, &rect);
        // GoogleTest's fatal assertions need a function returning void, so a failure is only
        // recorded here and null is returned. A caller that depends on the context has to assert
        // on the result itself.
        EXPECT_NE(view, nullptr);
        context->GetBehaviorContext().CurrentRenderContext = view;
        return view;
    }

    // The pixel callback is a plain function pointer, so a lambda passed here cannot capture
    // anything. Pixels are written as 32-bit values, row after row, with no padding between rows.
    static void Fill(OXTexture* texture, uint32_t (*pixel)(int x, int y))
    {
        uint32_t* pixels = reinterpret_cast<uint32_t*>(texture->LockSurfacePtr(-1));
        for (int y = 0; y < texture->GetHeight(); ++y)
            for (int x = 0; x < texture->GetWidth(); ++x)
                pixels[y * texture->GetWidth() + x] = pixel(x, y);
        texture->ReleaseSurfacePtr(-1);
    }

    // The pixels that are not opaque black.
    static std::vector<std::pair<int, int>> Painted(OXTexture* texture)
    {
        // The pairs come row by row from the top and left to right, so front() is the
        // topmost-leftmost pixel of a painted square and back() its last corner. A pixel painted
        // in opaque black cannot be told from the background and is not listed.
        std::vector<std::pair<int, int>> painted;
        for (int y = 0; y < texture->GetHeight(); ++y)
            for (int x = 0; x < texture->GetWidth(); ++x)
                if (texture->GetPixel(x, y) != 0xFF000000)
                    painted.emplace_back(x, y);
        return painted;
    }

    // Writes in opaque white, so that Painted finds the result. The default size of 1 marks a
    // single pixel, as the wrapping test expects, whereas size 2 gives a square of 5 x 5.
    OXBehavior* Writer(OXTexture* texture, Nu2DVector uv, int size = 1, uint32_t mode = 0)
    {
        OXBehavior* block = On(texture, WriteInTextureGuid);
        Feed(block, UVInput, uv);
        Feed(block, ColorInput, NuColor(1.0f, 1.0f, 1.0f, 1.0f));
        Feed(block, SizeInput, size);
        Feed(block, ModeInput, mode);
        return block;
    }

    // Null until View is called; TearDown destroys it.
    OXRenderContext* view = nullptr;
};

TEST_F(TextureBlocksTest, SizesBecomePowersOfTwo)
{
    // Each side is raised on its own to the next power of two: 100 becomes 128 and 30 becomes 32.
    // Sides that already are powers, 64 and 1, stay. The fractional 5.9 ends at 8, and 513, just
    // past 512, goes to 1024.
    const struct
    {
        Nu2DVector Size;
        int Width, Height;
    } cases[] = { { Nu2DVector(100, 30), 128, 32 }, { Nu2DVector(64, 64), 64, 64 }, { Nu2DVector(3, 1), 4, 1 },
                  { Nu2DVector(5.9f, 513), 8, 1024 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Size.x << " x " << c.Size.y);
        OXTexture* texture = Texture("Sized", 8, 8);
        OXBehavior* block = On(texture, ChangeTextureSizeGuid);
        Feed(block, 0, c.Size);
        // Input 1 is "Clear". The next test leaves it at its default to see the picture kept.
        Feed(block, 1, 1);
        EXPECT_EQ(Run(block).Result, OXBR_OK);
        EXPECT_EQ(texture->GetWidth(), c.Width);
        EXPECT_EQ(texture->GetHeight(), c.Height);
    }
}

// Without "Clear" every slot is rescaled and keeps its picture.
TEST_F(TextureBlocksTest, SizeRescalesWithoutClearAndRefusesNegativeOrUnreadableSizes)
{
    OXTexture* texture = Texture("Rescaled", 4, 4, 2);
    // With one colour everywhere, rescaling cannot blend in another value, so the pixel read later
    // can be compared exactly.
    Fill(texture, [](int, int) { return 0xFF20C040u; });
    OXBehavior* block = On(texture, ChangeTextureSizeGuid);
    Feed(block, 0, Nu2DVector(7, 16));
    Run(block);
    EXPECT_EQ(texture->GetWidth(), 8);
    EXPECT_EQ(texture->GetHeight(), 16);
    EXPECT_EQ(texture->GetSlotCount(), 2);
    // Pixel (5, 9) lies outside the former 4 x 4 image, so finding the colour there shows the
    // picture was stretched and not merely kept in its corner.
    EXPECT_EQ(texture->GetPixel(5, 9, 0), 0xFF20C040u);

    // One negative value for each side, and one that is not a number. -0.5 is refused although
    // cutting it to an integer would give 0. The output fires all the same, and the width stays at
    // the 8 reached before.
    for (Nu2DVector bad : { Nu2DVector(-1, 8), Nu2DVector(8, -0.5f),
                            Nu2DVector(std::numeric_limits<float>::quiet_NaN(), 8) }) {
        Feed(block, 0, bad);
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, OXBR_PARAMETERERROR) << bad.x << " x " << bad.y;
        EXPECT_TRUE(run.OutActive);
        EXPECT_EQ(texture->GetWidth(), 8);
    }
}

// The driver lists DXT1, DXT3 and DXT5 and the signed V8U8, not L6V5U5; a
// texture already in the wanted format is left as it is.
TEST_F(TextureBlocksTest, VideoFormatSucceedsWhenTheDriverOffersIt)
{
    OXRenderContext* renderContext = View();
    // View only records a failure, so the test stops here if there is no context for the blocks to
    // ask.
    ASSERT_NE(renderContext, nullptr);
    const struct
    {
        const char* Name;
        int Value;
        bool Offered;
    } formats[] = { { "Compressed DXT1", 9, true },  { "Compressed DXT3", 10, true }, { "Compressed DXT5", 11, true },
                    { "V8U8 BumpMap", 12, true },    { "L6V5U5 BumpMap", 13, false }, { "16 bits RGB 565", 3, true } };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.Name);
        OXTexture* texture = Texture(format.Name, 16, 16);
        // The false leaves the inputs without their defaults; the format is fed on the next line.
        OXBehavior* block = On(texture, ChangeTextureVideoFormatGuid, false);
        Feed(block, 0, format.Value);
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, OXBR_OK);
        // Exactly one of the two pins fires. A format the driver lacks is still an OK result, so
        // only the pins tell the two outcomes apart.
        EXPECT_EQ(run.Outputs, (std::vector<bool>{ format.Offered, !format.Offered }));
        EXPECT_FALSE(run.InActive);
    }

    // Held already, the format succeeds before the render context is looked
    // at: without one the block would fail.
    OXTexture* uploaded = Texture("Uploaded", 16, 16);
    // The wanted format has to be set before the upload, which then creates the video copy in it.
    // The assertions below make sure of that before the context is taken away.
    uploaded->SetDesiredVideoFormat(_16_RGB565);
    ASSERT_TRUE(uploaded->SystemToVideoMemory(renderContext, 0));
    ASSERT_EQ(uploaded->GetVideoPixelFormat(), _16_RGB565);
    context->GetBehaviorContext().CurrentRenderContext = nullptr;
    OXBehavior* same = On(uploaded, ChangeTextureVideoFormatGuid, false);
    // 3 is the value of the RGB 565 row above, the format the texture now holds in video memory.
    Feed(same, 0, 3);
    EXPECT_EQ(Run(same).Outputs, (std::vector<bool>{ true, false }));
    EXPECT_TRUE(uploaded->IsInVideoMemory());
    EXPECT_EQ(uploaded->GetVideoPixelFormat(), _16_RGB565);
}

TEST_F(TextureBlocksTest, VideoFormatFailuresByCase)
{
    OXTexture* texture = Texture("Formats", 16, 16);
    OXBehavior* block = On(texture, ChangeTextureVideoFormatGuid, false);
    Feed(block, 0, 9);
    // Has to come before View is called, since this case is the one without a render context.
    const blockharness::BlockRun noContext = Run(block);
    EXPECT_EQ(noContext.Result, OXBR_OK);
    EXPECT_EQ(noContext.Outputs, (std::vector<bool>{ false, true }));

    View();
    // No input is activated here, yet the failure pin fires just as it does for a refused format.
    const blockharness::BlockRun idle = RunWith(block, {});
    EXPECT_EQ(idle.Result, OXBR_OK);
    EXPECT_EQ(idle.Outputs, (std::vector<bool>{ false, true }));

    // 14 is one past 13, the highest value in the format table of the test above. Unlike a format
    // the driver does not offer, it gives a parameter error as well as the failure pin.
    Feed(block, 0, 14);
    const blockharness::BlockRun outOfTable = Run(block);
    EXPECT_EQ(outOfTable.Result, OXBR_PARAMETERERROR);
    EXPECT_EQ(outOfTable.Outputs, (std::vector<bool>{ false, true }));

    // A valid format goes back in first, so that the missing target is the only thing wrong. This
    // is the one case here in which neither pin fires.
    Feed(block, 0, 9);
    Aim(block, nullptr);
    const blockharness::BlockRun noTarget = Run(block);
    EXPECT_EQ(noTarget.Result, OXBR_CONTEXTERROR);
    EXPECT_EQ(noTarget.Outputs, (std::vector<bool>{ false, false }));
}

class MipMapTest : public TextureBlocksTest
{
protected:
    // The full texture and one input per level texture after it.
    OXBehavior* MipMapBlock(OXTexture* full, const std::vector<OXTexture*>& levels)
    {
        OXBehavior* block = Block(SetMipMapTextureGuid);
        FeedObject(block, 0, full);
        for (size_t level = 0; level < levels.size(); ++level) {
            // The block already has an input for the first level, so inputs are created only from
            // the second on. Level n of the list lands on input n + 1, behind the full texture.
            if (level > 0)
                block->CreateInputParameter("Level", OXTYPE_TEXTURE);
            FeedObject(block, static_cast<int>(level) + 1, levels[level]);
        }
        return block;
    }

    static uint32_t LevelPixel(OXTexture* full, int level, int x, int y)
    {
        // A missing level reads as 0, which no expected colour equals, so the comparison fails
        // instead of reading through a null image.
        NuImageDescEx desc;
        if (!full->GetUserMipMapLevel(level, desc) || !desc.Image)
            return 0;
        return reinterpret_cast<const uint32_t*>(desc.Image)[y * desc.Width + x];
    }
};

// A 256 x 256 texture takes levels of 128, 64 and 32; after an Edited
// message the inputs are textures named by the size they stand for.
TEST_F(MipMapTest, LevelsOfHalvingSizesAreCopiedAndNamed)
{
    OXTexture* full = Texture("Full", 256, 256);
    std::vector<OXTexture*> levels;
    // Each level has its own colour, so levels copied into the wrong place would show.
    const uint32_t colors[] = { 0xFF102030, 0xFF405060, 0xFF708090 };
    for (int level = 0; level < 3; ++level) {
        // Shifting gives sides of 128, 64 and 32, half, a quarter and an eighth of the full
        // texture.
        levels.push_back(Texture("Level", 128 >> level, 128 >> level));
        uint32_t* pixels = reinterpret_cast<uint32_t*>(levels.back()->LockSurfacePtr(-1));
        std::fill(pixels, pixels + (128 >> level) * (128 >> level), colors[level]);
        levels.back()->ReleaseSurfacePtr(-1);
    }
    OXBehavior* block = MipMapBlock(full, levels);
    const blockharness::BlockRun run = Run(block);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    for (int level = 0; level < 3; ++level) {
        // Reads the bottom-right pixel, at 127, 63 and 31, which a copy that stopped short would
        // not have reached.
        const int last = (128 >> level) - 1;
        EXPECT_EQ(LevelPixel(full, level, last, last), colors[level]) << level;
    }
    EXPECT_TRUE(console.empty());

    block->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(InputParameterNames(block), (std::vector<std::string>{ "Full Size Texture", "Size/2", "Size/4", "Size/8" }));
    for (int input = 1; input < 4; ++input)
        EXPECT_EQ(block->GetInputParameter(input)->GetGUID(), OXTYPE_TEXTURE);
}

// A level of the wrong size, or one whose texture is not the level's size
// (levels left from the texture's earlier size), is refused with the size
// message; a full texture of two slots takes no user levels.
TEST_F(MipMapTest, RefusesWhatDoesNotFitWithItsMessages)
{
    OXTexture* full = Texture("Full", 64, 64);
    // The first level fits, since 64 / 2 = 32. The second should be 16 but is 32 again, so the
    // message names the second level.
    OXBehavior* wrong = MipMapBlock(full, { Texture("Half", 32, 32), Texture("Too Big", 32, 32) });
    // The callback renames the inputs, and the message quotes the input's name: "Size/4" here, but
    // "Size/2 Texture" in the next case, which skips the callback.
    wrong->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(Run(wrong).Result, OXBR_TARGETERROR);
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0], "Wrong texture size for pIn: \"Size/4\", must be [16,16]");

    console.clear();
    OXTexture* regrown = Texture("Regrown", 4, 4);
    // User levels are switched on while the texture is 4 x 4, so its first level is 2 x 2. Create
    // then enlarges the texture to 8 x 8. The 4 x 4 input is half of the new size, but the level
    // still measures 2 x 2, which is the size the message asks for.
    ASSERT_TRUE(regrown->SetUserMipMapMode(1));
    regrown->Create(8, 8, 32, 0);
    EXPECT_EQ(Run(MipMapBlock(regrown, { Texture("Four", 4, 4) })).Result, OXBR_TARGETERROR);
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0], "Wrong texture size for pIn: \"Size/2 Texture\", must be [2,2]");

    console.clear();
    OXTexture* slotted = Texture("Slotted", 8, 8, 2);
    EXPECT_EQ(Run(MipMapBlock(slotted, { Texture("Half", 4, 4) })).Result, OXBR_TARGETERROR);
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0], "Failed to enable user mipmap mode on Full Size Texture.");

    console.clear();
    // Without a full texture the result is the same target error, but nothing is written to the
    // console.
    EXPECT_EQ(Run(MipMapBlock(nullptr, {})).Result, OXBR_TARGETERROR);
    EXPECT_TRUE(console.empty());
}

TEST_F(TextureBlocksTest, MipMappingSlotAndColourKey)
{
    OXTexture* texture = Texture("Slots", 8, 8, 3);
    OXBehavior* mipmap = On(texture, SetMipMapLevelGuid);
    // The default input switches mipmapping on, which reads back as -1; feeding 0 switches it off.
    Run(mipmap);
    EXPECT_EQ(texture->GetMipmapCount(), -1);
    Feed(mipmap, 0, 0);
    Run(mipmap);
    EXPECT_EQ(texture->GetMipmapCount(), 0);
    Aim(mipmap, nullptr);
    // This block takes a missing target as OK, while the slot block below reports a target error
    // for the same situation.
    EXPECT_EQ(Run(mipmap).Result, OXBR_OK);

    OXBehavior* slot = On(texture, SetCurrentSlotGuid);
    Feed(slot, 0, 2);
    EXPECT_EQ(Run(slot).Result, OXBR_OK);
    EXPECT_EQ(texture->GetCurrentSlot(), 2);
    Aim(slot, nullptr);
    EXPECT_EQ(Run(slot).Result, OXBR_TARGETERROR);

    OXBehavior* key = On(texture, SetColorKeyGuid);
    // 0.5 x 255 = 127.5 is cut to 127, the 7F in the key expected below.
    Feed(key, 0, NuColor(1.0f, 0.5f, 0.0f, 1.0f));
    Run(key);
    EXPECT_EQ(texture->GetTransparentColor(), 0xFFFF7F00u);
    EXPECT_TRUE(texture->IsTransparent());
    OXBehavior* unfed = On(texture, SetColorKeyGuid, false);
    Run(unfed);
    EXPECT_EQ(texture->GetTransparentColor(), 0xFF000000u) << "unreadable, the key is opaque black";
    EXPECT_TRUE(texture->IsTransparent());
}

// The pixel writes against numpy's over random pairs: a pen as large as
// the image writes every pixel's own pair in one run of the block.
TEST_F(TextureBlocksTest, WriteModesMatchTheNumpyModel)
{
    constexpr int Side = 64;
    // The fixed seed gives the same pairs on every run, so a reported mismatch can be reproduced.
    std::mt19937 random(66);
    std::vector<uint32_t> destinations(Side * Side);
    std::vector<uint32_t> sources(Side * Side);
    for (size_t index = 0; index < destinations.size(); ++index) {
        destinations[index] = static_cast<uint32_t>(random());
        sources[index] = static_cast<uint32_t>(random());
    }
    // Channel sums at and around 255 and 256 on both sides of each carry.
    destinations[0] = 0x00010000;
    sources[0] = 0x00FF0000;
    destinations[1] = 0x00FFFFFF;
    sources[1] = 0xFF000000;
    destinations[2] = 0xFFFFFFFF;
    sources[2] = 0x01010101;
    // The three upper channels add up to 0x80 + 0x7F = 255, just short of a carry, and the lowest
    // to 0x80 + 0x80 = 256, just over it.
    destinations[3] = 0x80808080;
    sources[3] = 0x7F7F7F80;

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "MaterialsWriteModes";
    std::filesystem::create_directories(folder);
    const std::filesystem::path in = folder / "pairs.bin";
    const std::filesystem::path out = folder / "written.bin";
    {
        // The inner block closes the file, and so flushes it, before the model's process opens it.
        // The destinations come first and the sources after them.
        std::ofstream file(in, std::ios::binary);
        file.write(reinterpret_cast<const char*>(destinations.data()), destinations.size() * 4);
        file.write(reinterpret_cast<const char*>(sources.data()), sources.size() * 4);
    }
    const std::string command =
        std::string(PYTHON_PATH) + " " + WRITE_MODES_MODEL + " " + in.string() + " " + out.string();
    // The test stops if the script fails, since there would be no reliable output to compare with.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The model's file holds four images one after the other, one per mode, so the result for a
    // pixel is at mode x 4096 + index.
    std::vector<uint32_t> model(4 * destinations.size());
    std::ifstream(out, std::ios::binary).read(reinterpret_cast<char*>(model.data()), model.size() * 4);

    OXTexture* pen = Texture("Pen", Side, Side);
    std::copy(sources.begin(), sources.end(), reinterpret_cast<uint32_t*>(pen->LockSurfacePtr(-1)));
    for (uint32_t mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        OXTexture* texture = Texture("Written", Side, Side);
        std::copy(destinations.begin(), destinations.end(), reinterpret_cast<uint32_t*>(texture->LockSurfacePtr(-1)));
        // The pen is centred on pixel 0.5 x 64 = 32 and reaches 32 pixels to the left and up, so
        // it starts at 0 and covers the image exactly. Pixel i of the pen therefore meets pixel i
        // of the texture.
        OXBehavior* block = Writer(texture, Nu2DVector(0.5f, 0.5f), 1, mode);
        FeedObject(block, PenInput, pen);
        EXPECT_EQ(Run(block).Result, OXBR_OK);
        const auto* written = reinterpret_cast<const uint32_t*>(texture->LockSurfacePtr(-1));
        int mismatches = 0;
        // Every mismatch is counted, but only the first three are printed, so a broken mode does
        // not flood the log with up to 4096 failures.
        for (size_t index = 0; index < destinations.size(); ++index)
            if (written[index] != model[mode * destinations.size() + index] && ++mismatches <= 3)
                ADD_FAILURE() << std::hex << destinations[index] << " with " << sources[index] << ": "
                              << written[index] << ", the model " << model[mode * destinations.size() + index];
        EXPECT_EQ(mismatches, 0);
    }
    // These call the pixel function directly, without the model. The sum 0x01 + 0xFF = 0x100
    // carries from red into alpha, a blend of 0 and 255 gives 127 in each channel, and mode 4,
    // past the four compared above, falls back to Replace.
    EXPECT_EQ(WritePixel(0x00010000, 0x00FF0000, WriteMode::AddUnsaturated), 0x01000000u);
    EXPECT_EQ(WritePixel(0x00FFFFFF, 0xFF000000, WriteMode::Blend), 0x7F7F7F7Fu);
    EXPECT_EQ(WriteModeOf(4), WriteMode::Replace);
    std::filesystem::remove_all(folder);
}

// Coordinates wrap into [0, 1): -0.25 writes at 0.75, 1.0 at 0, a tiny
// negative value at 0; coordinates that are not finite write nothing.
TEST_F(TextureBlocksTest, WriteWrapsCoordinatesOntoTheImage)
{
    // On an image of side 8, -0.25 wraps to 0.75 and 0.75 x 8 = 6; 3.5 wraps to 0.5 and gives row
    // 4. A float as large as 1e30 has no fractional part and so lands on 0. The tiny negative
    // value would round to 1.0 when wrapped, one past the last pixel, and has to end at 0.
    const struct
    {
        Nu2DVector UV;
        std::vector<std::pair<int, int>> Painted;
    } cases[] = {
        { Nu2DVector(-0.25f, 0.0f), { { 6, 0 } } },
        { Nu2DVector(1.0f, 1.0f), { { 0, 0 } } },
        { Nu2DVector(-1e-10f, 3.5f), { { 0, 4 } } },
        { Nu2DVector(1e30f, -7.0f), { { 0, 0 } } },
        { Nu2DVector(std::numeric_limits<float>::infinity(), 0.5f), {} },
        { Nu2DVector(0.5f, std::numeric_limits<float>::quiet_NaN()), {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.UV.x << ", " << c.UV.y);
        OXTexture* texture = Texture("Painted", 8, 8);
        const blockharness::BlockRun run = Run(Writer(texture, c.UV));
        EXPECT_EQ(run.Result, OXBR_OK);
        // The output fires even for the coordinates that write nothing.
        EXPECT_TRUE(run.OutActive);
        EXPECT_EQ(Painted(texture), c.Painted);
    }
}

// Squares of side 2s + 1, clipped; a pen centred on its pixel, clipped,
// skipping the pen pixels cut off at the left and top.
TEST_F(TextureBlocksTest, SquaresAndPensAreClippedToTheImage)
{
    OXTexture* middle = Texture("Middle", 8, 8);
    // Size 2 around pixel (4, 4) covers 2 to 6 both ways, 25 pixels. At the corner below, only 0
    // to 2 are left of -2 to 2, which makes 9.
    Run(Writer(middle, Nu2DVector(0.5f, 0.5f), 2));
    EXPECT_EQ(Painted(middle).size(), 25u);
    EXPECT_EQ(Painted(middle).front(), (std::pair<int, int>(2, 2)));
    OXTexture* corner = Texture("Corner", 8, 8);
    Run(Writer(corner, Nu2DVector(0.0f, 0.0f), 2));
    EXPECT_EQ(Painted(corner).size(), 9u);
    EXPECT_EQ(Painted(corner).back(), (std::pair<int, int>(2, 2)));
    OXTexture* none = Texture("None", 8, 8);
    Run(Writer(none, Nu2DVector(0.5f, 0.5f), -1));
    EXPECT_TRUE(Painted(none).empty());

    // A 4 x 4 pen at the top-left corner: columns and rows -2 to 1, of
    // which 0 and 1 show pen pixels 2 and 3.
    OXTexture* pen = Texture("Pen", 4, 4);
    // Each pen pixel holds its own index, y x 4 + x, in the low bits, so a value read back tells
    // which pen pixel was written there.
    Fill(pen, [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(y * 4 + x); });
    OXTexture* edge = Texture("Edge", 8, 8);
    OXBehavior* block = Writer(edge, Nu2DVector(0.0f, 0.0f));
    FeedObject(block, PenInput, pen);
    Run(block);
    EXPECT_EQ(Painted(edge), (std::vector<std::pair<int, int>>{ { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } }));
    // Pixel (0, 0) shows pen pixel (2, 2), index 10 or 0x0A, and (1, 1) shows (3, 3), index 15 or
    // 0x0F. A pen shifted to fit instead of clipped would show index 0 in the corner.
    EXPECT_EQ(edge->GetPixel(0, 0), 0xFF00000Au);
    EXPECT_EQ(edge->GetPixel(1, 1), 0xFF00000Fu);
    OXTexture* far = Texture("Far", 8, 8);
    // 0.99 x 8 = 7.92 gives pixel 7, so the pen spans 5 to 8 and loses its last column and row.
    // Pen pixel (0, 0) then falls on (5, 5), and (1, 1), index 5, on (6, 6).
    OXBehavior* farBlock = Writer(far, Nu2DVector(0.99f, 0.99f));
    FeedObject(farBlock, PenInput, pen);
    Run(farBlock);
    EXPECT_EQ(Painted(far).size(), 8u) << "3 x 3 of the pen, its first pixel opaque black";
    EXPECT_EQ(far->GetPixel(5, 5), 0xFF000000u);
    EXPECT_EQ(far->GetPixel(6, 6), 0xFF000005u);
}

TEST_F(TextureBlocksTest, WriteWithoutTargetIsATargetError)
{
    OXBehavior* block = Writer(Texture("Aimless"), Nu2DVector(0.5f, 0.5f));
    // Writer has already fed valid inputs, so the missing target alone causes the error. The
    // output fires despite it.
    Aim(block, nullptr);
    const blockharness::BlockRun run = Run(block);
    EXPECT_EQ(run.Result, OXBR_TARGETERROR);
    EXPECT_TRUE(run.OutActive);
}

} // namespace
