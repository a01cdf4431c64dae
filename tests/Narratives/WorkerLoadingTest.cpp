// The loading blocks' workers over their lives: killed in a long decode,
// reused by the next load, handed the newest job of a start made while they
// are busy, and never brought back by a composition saved during a load.
#include "LoadingFixture.h"
#include "OXObjectArray.h"

namespace narrativestest {
namespace {

enum { SoundIn, SoundKill };
enum { SoundOut, SoundFailed };

using WorkerLoadingTest = LoadingTest;

// A minute of CD-quality stereo: some ten megabytes to decode.
TEST_F(WorkerLoadingTest, KillDuringALongDecodeFiresNothingAndTheNextLoadStartsAFreshWorker)
{
    const std::filesystem::path longTone = MakeTone(folder / "long.wav", 60.0, 44100, 2);
    const std::filesystem::path shortTone = MakeTone(folder / "short.wav", 0.2);
    const int threads = ThreadCount();
    OXWaveSound* sound = Sound();
    OXBehavior* loader = Loader(SoundLoadGuid, sound, longTone, true);
    RunWith(loader, { SoundIn });
    EXPECT_TRUE(ThreadsCome(threads + 1)) << ThreadCount();
    const blockharness::BlockRun killed = RunWith(loader, { SoundKill });
    EXPECT_EQ(killed.Result, 0);
    EXPECT_EQ(killed.Outputs, (std::vector<bool>{ false, false }));
    EXPECT_TRUE(ThreadsCome(threads)) << ThreadCount();
    EXPECT_EQ(sound->GetSource(), nullptr);
    // Nothing is left to report.
    EXPECT_EQ(RunWith(loader, {}).Outputs, (std::vector<bool>{ false, false }));

    FeedText(loader, 0, shortTone.string().c_str());
    RunWith(loader, { SoundIn });
    EXPECT_TRUE(ThreadsCome(threads + 1)) << ThreadCount();
    EXPECT_EQ(Await(loader).Outputs, (std::vector<bool>{ true, false }));
    EXPECT_NE(sound->GetSource(), nullptr);
}

TEST_F(WorkerLoadingTest, ASecondLoadReusesTheWorker)
{
    const std::filesystem::path red = MakePlainPicture(folder / "red.tga", 8, 8, "#FF0000");
    const std::filesystem::path green = MakePlainPicture(folder / "green.tga", 8, 8, "#00FF00");
    const int threads = ThreadCount();
    OXTexture* texture = Texture();
    OXBehavior* loader = Loader(TextureLoadGuid, texture, red, true);
    RunWith(loader, { On });
    EXPECT_EQ(Await(loader).Outputs, (std::vector<bool>{ true, false }));
    EXPECT_EQ(texture->GetPixel(0, 0, 0), 0xFFFF0000u);
    FeedText(loader, FileInput, green.string().c_str());
    RunWith(loader, { On });
    EXPECT_TRUE(ThreadsCome(threads + 1)) << ThreadCount();
    EXPECT_EQ(Await(loader).Outputs, (std::vector<bool>{ true, false }));
    EXPECT_EQ(texture->GetPixel(0, 0, 0), 0xFF00FF00u);
    // Detach ends the worker.
    loader->CallCallbackFunction(OXCB_DETACH);
    EXPECT_TRUE(ThreadsCome(threads)) << ThreadCount();
}

// The first job's result is dropped when the worker reports it: only the
// second fires, and its picture is the one in the slot.
TEST_F(WorkerLoadingTest, AStartWhileTheWorkerIsBusyWaitsForItAndSupersedesTheFirstJob)
{
    const std::filesystem::path first = MakePlainPicture(folder / "blue.tga", 2048, 2048, "#0000FF");
    const std::filesystem::path second = MakePlainPicture(folder / "yellow.tga", 2048, 2048, "#FFFF00");
    OXTexture* texture = Texture();
    OXBehavior* loader = Loader(TextureLoadGuid, texture, first, true);
    RunWith(loader, { On });
    FeedText(loader, FileInput, second.string().c_str());
    EXPECT_EQ(RunWith(loader, { On }).Outputs, (std::vector<bool>{ false, false }));
    EXPECT_EQ(Await(loader).Outputs, (std::vector<bool>{ true, false }));
    EXPECT_EQ(texture->GetPixel(100, 100, 0), 0xFFFFFF00u);
    EXPECT_STREQ(texture->GetSlotFileName(0), second.string().c_str());
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(RunWith(loader, {}).Outputs, (std::vector<bool>{ false, false }));
}

// A behaviour destroyed without Detach leaves its worker to the library's
// table, which ends it at the next start or poll of any loading block; a
// target destroyed during the load is looked up again and found gone.
TEST_F(WorkerLoadingTest, WorkersOfVanishedBehavioursEndAndVanishedTargetsFail)
{
    const std::filesystem::path longTone = MakeTone(folder / "long.wav", 30.0, 44100, 2);
    const std::filesystem::path picture = MakePicture(folder / "picture.tga", 37, 23, false, "TGA");
    const int threads = ThreadCount();
    OXBehavior* orphan = Loader(SoundLoadGuid, Sound(), longTone, true);
    RunWith(orphan, { SoundIn });
    EXPECT_TRUE(ThreadsCome(threads + 1)) << ThreadCount();
    context->DestroyObject(orphan);

    OXTexture* doomed = Texture("Doomed");
    OXBehavior* loader = Loader(TextureLoadGuid, Texture("Holder"), picture, true);
    Aim(loader, doomed);
    RunWith(loader, { On });
    EXPECT_TRUE(ThreadsCome(threads + 1)) << ThreadCount();
    context->DestroyObject(doomed);
    // The block now has no target: it reports the error and waits.
    EXPECT_EQ(RunWith(loader, {}).Result, 0xA008);
    EXPECT_TRUE(ThreadsCome(threads + 1)) << ThreadCount();
    // A block aimed at another texture polls: the finished job's target is gone.
    OXTexture* other = Texture("Other");
    Aim(loader, other);
    EXPECT_EQ(Await(loader).Outputs, (std::vector<bool>{ false, true }));
    EXPECT_EQ(other->GetSlotCount(), 0);
}

// The worker of a behaviour destroyed without Detach, with no loading block
// run since, ends when the library unloads rather than run on in its code.
TEST_F(WorkerLoadingTest, AWorkerLeftBehindEndsWhenTheLibraryUnloads)
{
    const std::filesystem::path longTone = MakeTone(folder / "long.wav", 30.0, 44100, 2);
    const std::vector<std::string> before = ThreadIds();
    OXBehavior* orphan = Loader(SoundLoadGuid, Sound(), longTone, true);
    RunWith(orphan, { SoundIn });
    ASSERT_TRUE(ThreadsCome(static_cast<int>(before.size()) + 1));
    std::string worker;
    for (const std::string& id : ThreadIds())
        if (std::find(before.begin(), before.end(), id) == before.end())
            worker = id;
    ASSERT_FALSE(worker.empty());
    context->DestroyObject(orphan);
    OXShutdown();
    context = nullptr;
    EXPECT_TRUE(ThreadLeaves(worker));
}

// The record and worker pointers the block's locals once held are never
// read: the reloaded block has no worker, waits quietly, and a new start
// loads again.
TEST_F(WorkerLoadingTest, ACompositionSavedDuringALoadComesBackWithoutItsWorker)
{
    const std::filesystem::path picture = MakePicture(folder / "picture.tga", 37, 23, true, "TGA");
    const std::filesystem::path composition = folder / "saved.olc";
    OXTexture* texture = Texture("Saved Texture");
    OXBehavior* loader = Loader(TextureLoadGuid, texture, picture, true);
    RunWith(loader, { On });
    const void* stale[2] = { &stale, loader };
    SetLocal(loader, ThreadLocal, stale[0]);
    SetLocal(loader, InfoLocal, stale[1]);
    OXObjectArray saved;
    saved.InsertRear(texture);
    ASSERT_EQ(context->Save(composition.string().c_str(), &saved, 0xFFFFFFFF), OX_OK);

    // A player that restarts: the old context goes, its workers with it.
    OXCloseContext(context);
    owner = nullptr;
    script = nullptr;
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    context->SetInterfaceMode(1, RecordConsoleLine, &console);
    OXObjectArray loaded;
    ASSERT_EQ(context->Load(composition.string().c_str(), &loaded, 0x03), OX_OK);
    auto* reloadedTexture =
        dynamic_cast<OXTexture*>(context->GetObjectByNameAndClass("Saved Texture", OXCID_TEXTURE));
    ASSERT_NE(reloadedTexture, nullptr);
    ASSERT_EQ(reloadedTexture->GetScriptCount(), 1);
    OXBehavior* reloaded = reloadedTexture->GetScript(0)->GetSubBehavior(0);
    ASSERT_NE(reloaded, nullptr);
    ASSERT_EQ(reloaded->GetPrototypeGuid(), TextureLoadGuid);
    for (int frame = 0; frame < 3; ++frame) {
        const blockharness::BlockRun run = RunWith(reloaded, {});
        EXPECT_EQ(run.Result, 1);
        EXPECT_EQ(run.Outputs, (std::vector<bool>{ false, false }));
    }
    // The harness's own sources of the inputs are not saved.
    FeedText(reloaded, FileInput, picture.string().c_str());
    RunWith(reloaded, { On });
    EXPECT_EQ(Await(reloaded).Outputs, (std::vector<bool>{ true, false }));
    EXPECT_EQ(SlotPixels(reloadedTexture, 0), ReferenceArgb(picture));
}

} // namespace
} // namespace narrativestest
