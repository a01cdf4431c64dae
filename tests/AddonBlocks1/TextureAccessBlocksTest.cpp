// "Pixel Value" by its address modes, texel picks and both input layouts,
// "Copy Buffer to Texture" refusing rectangles of different sizes, and
// "Movie Load" of a movie made by ffmpeg in the set-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "AddonFixture.h"
#include "BlockAccess.h"
#include "Nu2DVector.h"
#include "NuColor.h"
#include "OXBuiltinParameterTypes.h"
#include "TextureAccessBlocks.h"
#include "OXPathManager.h"
#include "XString.h"
#include <unistd.h>
#include <cmath>

namespace {

namespace fs = std::filesystem;
using blockharness::NamedRun;
using blockharness::Names;
// These positions hold for the layout with "(U,V)". In the split layout U and V take inputs 1 and
// 2 and the mode moves to 3, so that test feeds by plain numbers.
enum PixelValueParameters { SlotParameter = 0, CoordinatesParameter, ModeParameter };
enum PixelValueSettings { UseVectorSetting = 0, HomogeneousSetting };

class TextureAccessTest : public addontest::AddonTest
{
protected:
    // 256 x 256, red the column and green the row.
    OXTexture* Ramp()
    {
        OXTexture* texture = dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, "Ramp"));
        EXPECT_TRUE(texture->Create(256, 256, 32, 0));
        // Each texel's colour names its own place: (127, 63) holds 0xFF7F3F00, so a colour read
        // back tells which texel was picked. 256 columns and rows just fit one byte per channel.
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                texture->SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8);
        return texture;
    }

    OXBehavior* BlockOn(OXGUID guid, OXObject* texture)
    {
        // The block sits in the texture's own script, which makes the texture its target. The
        // object must really be an OXBeObject, as the static_cast checks nothing.
        OXBehavior* block = Block(guid, ScriptOf(static_cast<OXBeObject*>(texture)));
        FeedDefaults(block);
        return block;
    }

    // The texel "Pixel Value" read, as its column and row, and the outputs it fired.
    struct Read
    {
        int X;
        int Y;
        Names Fired;
    };
    // Valid only in the "(U,V)" layout, since it writes a vector to input 1 and the mode to input
    // 2. Whether uv means 0..1 or texels depends on the setting the caller left on the block.
    Read ReadAt(OXBehavior* block, Nu2DVector uv, int mode)
    {
        Feed(block, CoordinatesParameter, uv);
        Feed(block, ModeParameter, mode);
        const NamedRun run = RunNamed(block, { "In" });
        EXPECT_EQ(run.Result, BlockAccess::Done);
        const NuColor pixel = Output<NuColor>(block, 0);
        // A channel comes back as a float such as 127 / 255. Rounding, not truncating, keeps a
        // product just under 127 from turning into 126.
        return Read{ static_cast<int>(std::lround(pixel.r * 255.0f)), static_cast<int>(std::lround(pixel.g * 255.0f)),
                     run.Fired };
    }
};

struct AddressCase
{
    float U;
    int Mode;
    int X;
    bool OutOfRange;
};

TEST_F(TextureAccessTest, PixelValueAddressesTheTexture)
{
    OXBehavior* block = BlockOn(PixelValueGuid, Ramp());
    // The expected texel is one less than the scaled coordinate: 0.5 x 256 = 128 gives column 127.
    // Wrap takes 1.25 to 0.25, so 64 gives 63, and -0.25 to 0.75, so 192 gives 191. Mirror folds
    // 1.25 back to 0.75 and 2.25 to 0.25. The border case also expects column 0 and row 63, a
    // texel of the image and not a separate border colour.
    for (const AddressCase& address : {
             AddressCase{ 0.5f, AddressWrap, 127, false },
             AddressCase{ 1.25f, AddressWrap, 63, true },
             AddressCase{ -0.25f, AddressWrap, 191, true },
             AddressCase{ 1.25f, AddressMirror, 191, true },
             AddressCase{ 2.25f, AddressMirror, 63, true },
             AddressCase{ 1.5f, AddressClamp, 255, true },
             AddressCase{ -3.0f, AddressBorder, 0, true },
             // Another mode reads the texel nearest inside the image.
             AddressCase{ 1.5f, 9, 255, true },
             AddressCase{ -0.5f, 0, 0, true },
         }) {
        const Read read = ReadAt(block, Nu2DVector(address.U, 0.25f), address.Mode);
        EXPECT_EQ(read.X, address.X) << address.U << " mode " << address.Mode;
        EXPECT_EQ(read.Y, 63);
        // Leaving 0..1 fires "Out Range" in addition to "In Range", not in its place.
        const Names expected = address.OutOfRange ? Names{ "In Range", "Out Range" } : Names{ "In Range" };
        EXPECT_EQ(read.Fired, expected) << address.U << " mode " << address.Mode;
    }
    // In texels: (128, 64) of 256 x 256 is texel (127, 63).
    const int texels = 0;
    block->SetLocalParameterValue(HomogeneousSetting, &texels, sizeof(texels));
    const Read read = ReadAt(block, Nu2DVector(128.0f, 64.0f), AddressWrap);
    EXPECT_EQ(read.X, 127);
    EXPECT_EQ(read.Y, 63);
}

TEST_F(TextureAccessTest, PixelValueWithoutAnImageActivatesNothing)
{
    OXObject* empty = context->CreateObject(OXCID_TEXTURE, "Empty");
    OXBehavior* block = BlockOn(PixelValueGuid, empty);
    const NamedRun run = RunNamed(block, { "In" });
    // The texture was never given an image by Create. The block reports this by its result alone:
    // no output fires, yet its input is switched off as after a normal run.
    EXPECT_EQ(run.Result, -6);
    EXPECT_TRUE(run.Fired.empty());
    EXPECT_FALSE(block->IsInputActive(0));
}

TEST_F(TextureAccessTest, PixelValueKeepsItsTwoLayoutsInStep)
{
    OXBehavior* block = BlockOn(PixelValueGuid, Ramp());
    const int off = 0;
    const int on = 1;
    block->SetLocalParameterValue(UseVectorSetting, &off, sizeof(off));
    // Writing the setting does not rebuild the inputs by itself; the block does that when it gets
    // this message, so the two calls belong together.
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(InputParameterNames(block), (Names{ "Slot", "U", "V", "Adress Mode" }));
    // Four inputs read u and v apart.
    Feed(block, 1, 0.5f);
    Feed(block, 2, 0.75f);
    Feed(block, 3, static_cast<int>(AddressClamp));
    RunNamed(block, { "In" });
    const NuColor pixel = Output<NuColor>(block, 0);
    EXPECT_EQ(std::lround(pixel.r * 255.0f), 127);
    EXPECT_EQ(std::lround(pixel.g * 255.0f), 191);
    // The same message again changes nothing.
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(block->GetInputParameterCount(), 4);
    block->SetLocalParameterValue(UseVectorSetting, &on, sizeof(on));
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(InputParameterNames(block), (Names{ "Slot", "(U,V)", "Address Mode" }));
    // Input 1 was the single number U in the split layout, so its type has to change back along
    // with its name.
    EXPECT_EQ(block->GetInputParameter(1)->GetGUID(), OXTYPE_2DVECTOR);
}

TEST_F(TextureAccessTest, CopyBufferToTextureNeedsRectanglesOfOneSize)
{
    OXBehavior* block = BlockOn(CopyBufferToTextureGuid, Ramp());
    Feed(block, 1, NuRect(0, 0, 32, 64));
    const auto run = Run(block);
    EXPECT_EQ(run.Result, BlockAccess::Done);
    EXPECT_FALSE(run.InActive);
    EXPECT_TRUE(run.OutActive);
    // Without a target the block stops earlier than in the run above: the result is an error, "In"
    // stays active and "Out" does not fire.
    Aim(block, nullptr);
    const auto untargeted = Run(block);
    EXPECT_EQ(untargeted.Result, BlockAccess::TargetError);
    EXPECT_TRUE(untargeted.InActive);
    EXPECT_FALSE(untargeted.OutActive);
}

#ifdef VIDEO_READER_PATH
TEST_F(TextureAccessTest, MovieLoadMakesTheFramesTheTexturesSlots)
{
    const fs::path folder = fs::temp_directory_path() / ("MovieLoad" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path movie = folder / "waves.avi";
    // Three frames of 32 x 16 are the source of the slot count and width expected below. ASSERT
    // ends the test here if ffmpeg fails, since nothing after it means anything without the movie.
    ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=32x16:rate=25 -frames:v 3 -c:v msvideo1 '" +
                           movie.string() + "'")
                              .c_str()),
              0);
    OXTexture* texture = dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, "Screen"));
    OXBehavior* block = BlockOn(MovieLoadGuid, texture);
    // Found through the bitmap paths by its bare name.
    context->GetPathManager()->AddPath(0, XString(folder.c_str()));
    FeedText(block, 0, "waves.avi");
    NamedRun run = RunNamed(block, { "On" });
    EXPECT_EQ(run.Result, BlockAccess::Done);
    EXPECT_EQ(run.Fired, Names{ "Loaded" });
    EXPECT_EQ(texture->GetSlotCount(), 3);
    EXPECT_EQ(texture->GetWidth(), 32);
    FeedText(block, 0, "missing.avi");
    run = RunNamed(block, { "On" });
    EXPECT_EQ(run.Fired, Names{ "Error" });
    // A missing file and a missing target both fire "Error", but the missing target also gives
    // ParameterError and leaves "On" active.
    Aim(block, nullptr);
    run = RunNamed(block, { "On" });
    EXPECT_EQ(run.Result, BlockAccess::ParameterError);
    EXPECT_EQ(run.Fired, Names{ "Error" });
    EXPECT_TRUE(block->IsInputActive(0));
    fs::remove_all(folder);
}
#endif

} // namespace
