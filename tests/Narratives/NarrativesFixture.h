#pragma once
// The block harness over the narrative library, its test blocks, the file
// reader and the picture and sound readers, in a context whose current
// level is made here: the owner belongs to its level scene, which the
// behaviour record holds as the scene being played.
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "BlockHarness.h"
#include "NarrativesTestBlocks.h"
#include "OXBehaviorLink.h"
#include "OXLevel.h"
#include "OXScene.h"
#include "OXTimeManager.h"
#include "OXUtilities.h"

namespace narrativestest {

constexpr OXGUID GetCurrentSceneGuid(0x00DC125F, 0x592B00A8);
constexpr OXGUID LaunchSceneGuid(0x188D6D43, 0x169613DD);
constexpr OXGUID AddObjectToSceneGuid(0x4F7D5221, 0x4C852520);
constexpr OXGUID RemoveObjectFromSceneGuid(0x683925F3, 0x6FDD3F16);
constexpr OXGUID SetICGuid(0x72671A24, 0x161A2347);
constexpr OXGUID RestoreICGuid(0x766E4E44, 0x4FAC6D52);
constexpr OXGUID SaveStateGuid(0x200123D8, 0x65F802B6);
constexpr OXGUID ReadStateGuid(0x3AB6273F, 0x578F7118);
constexpr OXGUID ActivateGlobalStateGuid(0x373A615B, 0x769A6D53);
constexpr OXGUID IsGlobalStateActiveGuid(0x04E65BDD, 0x473C3681);
constexpr OXGUID DeactivateGlobalStateGuid(0x520D14A5, 0x797502AE);
constexpr OXGUID ObjectCreateGuid(0x271538E6, 0x2FAE49AC);
constexpr OXGUID ObjectLoadGuid(0x7BD977D7, 0x26396C0C);
constexpr OXGUID ObjectCopyGuid(0x3F6B0AC7, 0x47D20F78);
constexpr OXGUID ObjectDeleteGuid(0x74120DED, 0x76524673);
constexpr OXGUID ObjectRenameGuid(0x4CA718CC, 0x03520C5A);
constexpr OXGUID DeleteDynamicObjectsGuid(0x0CBA3195, 0x53440E4C);
constexpr OXGUID TextureLoadGuid(0x00E85AB1, 0x312A731C);
constexpr OXGUID SpriteLoadGuid(0x00E85AE1, 0x317A771C);
constexpr OXGUID SoundLoadGuid(0x02BC537C, 0x147C22E0);
constexpr OXGUID ActivateObjectGuid(0x5F003FBA, 0x5E574F60);
constexpr OXGUID ActivateScriptGuid(0x4C7E7BC3, 0x0B693155);
constexpr OXGUID DeactivateObjectGuid(0x160F4B7D, 0x67DE224E);
constexpr OXGUID DeactivateScriptGuid(0x14367C05, 0x635B24F9);
constexpr OXGUID ExecuteScriptGuid(0x706C5A40, 0x5BB31A0B);
constexpr OXGUID CallScriptGuid(0x1A7D5B17, 0x70630FED);
constexpr OXGUID AttachScriptGuid(0x1DBA5F4A, 0x14481212);
constexpr OXGUID Dummy0Guid(0xD0B7ADF3, 0xD3FF3CF6);

class NarrativesTest : public blockharness::BlockHarness
{
protected:
    std::vector<std::string> Libraries() const override
    {
        return { NARRATIVES_PATH, NARRATIVES_TEST_BLOCKS_PATH, LUMIVORE_LOADER_PATH, PICTURE_READER_PATH,
                 WAVE_READER_PATH };
    }

    void SetUp() override
    {
        BlockHarness::SetUp();
        if (HasFatalFailure())
            return;
        level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        context->SetCurrentLevel(level);
        levelScene = level->GetLevelScene();
        ASSERT_NE(levelScene, nullptr);
        level->AddObject(owner);
        PlayIn(levelScene);
    }

    // Blocks run here outside a frame: the record holds what a frame would
    // give them.
    void PlayIn(OXScene* scene)
    {
        context->GetBehaviorContext().CurrentLevel = level;
        context->GetBehaviorContext().CurrentScene = scene;
    }

    // The context playing, frames of 20 ms on a clock the test moves. Play
    // resets every script and wakes it at its "Start".
    void Play()
    {
        OXTimeManager* time = context->GetTimeManager();
        time->SetClock([this] { return now; });
        time->SetMinimumDeltaTime(FrameMilliseconds);
        time->SetMaximumDeltaTime(FrameMilliseconds);
        ASSERT_EQ(context->Play(), OX_OK);
    }

    void Frame()
    {
        now += FrameMilliseconds;
        ASSERT_EQ(context->Process(), OX_OK);
    }

    // A block that starts active, as if a link had reached it, for runs
    // outside frames.
    OXBehavior* ActiveBlock(OXGUID guid, OXBehavior* into)
    {
        OXBehavior* block = Block(guid, into);
        if (block) {
            block->ActivateInput(0, 1);
            block->Activate(1, 0);
        }
        return block;
    }

    // A scene of the level, played as the level plays it.
    OXScene* Scene(const char* name)
    {
        OXScene* scene = OXScene::Cast(context->CreateObject(OXCID_SCENE, name));
        EXPECT_NE(scene, nullptr);
        level->AddScene(scene);
        return scene;
    }

    // The owner's script as the harness made it, and a script of another
    // entity with blocks of its own.
    // A script with a "Start" input, as compositions make them: a reset
    // activates it. The entity joins the level with the script, so that the
    // script is in the level's scene too.
    OXBehavior* OtherScript(const char* entityName)
    {
        OX3dEntity* other = Entity(entityName);
        OXBehavior* made = Script(other);
        made->CreateInput("Start");
        level->AddObject(other);
        return made;
    }

    // A block of a script with a "Start" input, reached from it.
    OXBehavior* Started(OXGUID guid, OXBehavior* into)
    {
        OXBehavior* block = Block(guid, into);
        Link(into, into->GetInput(0), block->GetInput(0));
        return block;
    }

    void Link(OXBehavior* into, OXBehaviorIO* from, OXBehaviorIO* to)
    {
        OXBehaviorLink* link = OXBehaviorLink::Cast(context->CreateObject(OXCID_BEHAVIORLINK));
        link->SetInBehaviorIO(from);
        link->SetOutBehaviorIO(to);
        into->AddSubBehaviorLink(link);
    }

    // A folder of the test's own under the system's temporary folder; the
    // process id keeps two suites run at once apart.
    std::filesystem::path Folder()
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::filesystem::path folder = std::filesystem::temp_directory_path() / "narratives-tests" /
                                       (std::string(test->test_suite_name()) + "." + test->name() + "." +
                                        std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        m_Folder = folder;
        return folder;
    }

    void TearDown() override
    {
        BlockHarness::TearDown();
        if (!m_Folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_Folder, ignored);
        }
    }

    static constexpr float FrameMilliseconds = 20.0f;
    OXLevel* level = nullptr;
    OXScene* levelScene = nullptr;
    double now = 0.0;

private:
    std::filesystem::path m_Folder;
};

} // namespace narrativestest
