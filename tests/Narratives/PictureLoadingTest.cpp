// "Texture Load" and "sprite Load" on pictures made by ImageMagick, at once
// and on the block's worker: the slot holds what ImageMagick decodes, opaque
// where the file has no alpha; slots grow and a picture that does not fit
// leaves them as they were; failures report "Error".
#include "LoadingFixture.h"
#include "OXBehaviorIO.h"

namespace narrativestest {
namespace {

using PictureLoadingTest = LoadingTest;

// Four files are loaded in two ways each. Both ways end in the same checks, so the worker must
// give exactly what the immediate load gives.
TEST_F(PictureLoadingTest, PicturesLoadAsImageMagickDecodesThemAtOnceAndOnTheWorker)
{
    const struct {
        const char* Name;
        const char* Coder;
        bool Alpha;
    } files[] = {
        { "rgb.bmp", "BMP3", false },
        { "argb.bmp", "BMP", true },
        { "rgb.tga", "TGA", false },
        { "argb.tga", "TGA", true },
    };
    for (const auto& file : files) {
        // Width and height differ and are odd, so swapped axes or a wrong row length show up. A
        // row of 37 three-byte pixels takes 111 bytes, which BMP pads to 112.
        const std::filesystem::path path = MakePicture(folder / file.Name, 37, 23, file.Alpha, file.Coder);
        const std::vector<uint32_t> reference = ReferenceArgb(path);
        // Both sides are compared as whole vectors, so the reference must first be known to hold
        // all 851 pixels.
        ASSERT_EQ(reference.size(), 37u * 23u);
        for (bool thread : { false, true }) {
            SCOPED_TRACE(std::string(file.Name) + (thread ? " on the worker" : " at once"));
            // A new texture for each pass, or the slot count of 1 below would prove nothing about
            // this load.
            OXTexture* texture = Texture();
            OXBehavior* loader = Loader(TextureLoadGuid, texture, path, thread);
            blockharness::BlockRun run = RunWith(loader, { On });
            if (thread) {
                // Nothing fires in the frame of the start.
                EXPECT_EQ(run.Result, 1);
                EXPECT_EQ(run.Outputs, (std::vector<bool>{ false, false }));
                int polls = 0;
                // The last run replaces the first one, and the checks after the branch then read a
                // finished load in either mode.
                run = Await(loader, &polls);
                EXPECT_GE(polls, 1);
            }
            EXPECT_EQ(run.Result, 0);
            EXPECT_EQ(run.Outputs, (std::vector<bool>{ true, false }));
            ASSERT_EQ(texture->GetSlotCount(), 1);
            // Checked before the pixels are read, as their number follows from the size.
            ASSERT_EQ(texture->GetWidth(), 37);
            EXPECT_EQ(SlotPixels(texture, 0), reference);
            EXPECT_STREQ(texture->GetSlotFileName(0), path.string().c_str());
        }
    }
}

TEST_F(PictureLoadingTest, SpriteLoadFillsTheSlotOfASprite)
{
    const std::filesystem::path path = MakePicture(folder / "sprite.tga", 16, 8, true, "TGA");
    const std::vector<uint32_t> reference = ReferenceArgb(path);
    for (bool thread : { false, true }) {
        SCOPED_TRACE(thread);
        OXSprite* sprite = Sprite();
        // Slot 1 of an empty sprite: slot 0 has to be created along with it, which is why two
        // slots are expected.
        OXBehavior* loader = Loader(SpriteLoadGuid, sprite, path, thread, 1);
        blockharness::BlockRun run = RunWith(loader, { On });
        if (thread)
            run = Await(loader);
        EXPECT_EQ(run.Outputs, (std::vector<bool>{ true, false }));
        ASSERT_EQ(sprite->GetSlotCount(), 2);
        ASSERT_EQ(sprite->GetWidth(), 16);
        // The reference is stored row by row, so pixel (3, 2) is entry 2 * 16 + 3 = 35. The
        // assertion stops at the first difference instead of reporting up to 128 of them.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(sprite->GetPixel(x, y, 1), reference[static_cast<size_t>(y * 16 + x)]) << x << " " << y;
    }
}

TEST_F(PictureLoadingTest, SlotsGrowToTheSlotAskedAndComeBackWhenThePictureDoesNotFit)
{
    const std::filesystem::path fits = MakePicture(folder / "fits.tga", 37, 23, false, "TGA");
    const std::filesystem::path smaller = MakePicture(folder / "smaller.tga", 16, 16, false, "TGA");
    OXTexture* texture = Texture();
    // The first load sets the size, 37 by 23, that later pictures have to match. It runs without
    // the worker, so it is complete when the steps begin.
    ASSERT_EQ(RunWith(Loader(TextureLoadGuid, texture, fits, false), { On }).Outputs,
              (std::vector<bool>{ true, false }));
    // The steps share one texture and build on each other. Slot 3 takes it from one slot to four;
    // slot 5 would need six, but the count is back at four after the failure; slot 1 exists
    // already and the smaller picture is still turned down.
    const struct {
        // Only a reference is held, so both paths must outlive the table.
        const std::filesystem::path& File;
        int Slot;
        std::vector<bool> Outputs;
        int Slots;
    } steps[] = {
        { fits, 3, { true, false }, 4 },
        // Every slot has one size.
        { smaller, 5, { false, true }, 4 },
        { smaller, 1, { false, true }, 4 },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Slot);
        OXBehavior* loader = Loader(TextureLoadGuid, texture, step.File, true, step.Slot);
        RunWith(loader, { On });
        EXPECT_EQ(Await(loader).Outputs, step.Outputs);
        EXPECT_EQ(texture->GetSlotCount(), step.Slots);
        // A width of 16 here would mean that the rejected picture had changed the texture.
        EXPECT_EQ(texture->GetWidth(), 37);
    }
}

TEST_F(PictureLoadingTest, FailuresFireErrorAtOnceOrWhenTheWorkerReports)
{
    const std::filesystem::path picture = MakePicture(folder / "picture.tga", 8, 8, false, "TGA");
    // The bytes are those of a good TGA, so the extension alone makes the difference.
    std::filesystem::copy_file(picture, folder / "picture.xyz");
    const struct {
        const char* Case;
        OXGUID Block;
        std::filesystem::path File;
        bool Thread;
    } cases[] = {
        { "texture, no name", TextureLoadGuid, "", false },
        { "sprite, no name", SpriteLoadGuid, "", false },
        { "texture, no reader", TextureLoadGuid, folder / "picture.xyz", true },
        { "sprite, no reader", SpriteLoadGuid, folder / "picture.xyz", true },
        { "texture, no file", TextureLoadGuid, folder / "missing.tga", true },
        { "texture, no name on the worker", TextureLoadGuid, "", true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Case);
        // Both branches are cast to OXObject* because the conditional operator needs one common
        // type for the two classes.
        OXObject* target = test.Block == TextureLoadGuid ? static_cast<OXObject*>(Texture())
                                                         : static_cast<OXObject*>(Sprite());
        OXBehavior* loader = Loader(test.Block, target, test.File, test.Thread);
        blockharness::BlockRun run = RunWith(loader, { On });
        // Only the worker cases need waiting for; the others have reported by the end of their
        // first run.
        if (test.Thread)
            run = Await(loader);
        EXPECT_EQ(run.Result, 0);
        EXPECT_EQ(run.Outputs, (std::vector<bool>{ false, true }));
    }
    // Without a target: "Error" and a parameter error, "On" left as it was.
    OXBehavior* aimless = Loader(TextureLoadGuid, nullptr, picture, true);
    // The picture itself is good, so the missing target is the only cause. No wait follows
    // although the worker is asked for: the error comes in the very first run.
    const blockharness::BlockRun run = RunWith(aimless, { On });
    EXPECT_EQ(run.Result, 0xA008);
    EXPECT_EQ(run.Inputs[0], true);
    EXPECT_EQ(run.Outputs, (std::vector<bool>{ false, true }));
}

TEST_F(PictureLoadingTest, TheKillInputFollowsTheSetting)
{
    // The file is never made, and need not be, as "On" is not fired in this test.
    OXBehavior* loader = Loader(TextureLoadGuid, Texture(), folder / "none.tga", true);
    ASSERT_EQ(loader->GetInputCount(), 2);
    EXPECT_STREQ(loader->GetInput(1)->GetName(), "Kill Thread");
    SetLocal(loader, UseThreadSetting, 0);
    // The pins are brought in line with the setting when this callback runs, so each change of the
    // setting is followed by it.
    loader->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(loader->GetInputCount(), 1);
    // Without a thread, "Kill Thread" ends nothing and fires nothing.
    SetLocal(loader, UseThreadSetting, 1);
    // The setting goes back on so that the "Kill Thread" input exists again to be fired below.
    loader->CallCallbackFunction(OXCB_SETTINGSEDITED);
    const blockharness::BlockRun run = RunWith(loader, { KillThread });
    EXPECT_EQ(run.Result, 0);
    EXPECT_EQ(run.Outputs, (std::vector<bool>{ false, false }));
}

} // namespace
} // namespace narrativestest
