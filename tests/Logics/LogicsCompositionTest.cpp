// A composition whose script uses switches, a sequencer, a queue, a counter,
// a timer and a progression: written, loaded back and played here, then
// played by the Player, whose per-frame statistics count the same blocks.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LogicsBlockGuids.h"
#include "LogicsBlockHarness.h"
#include "OXLevel.h"
#include "OXObjectArray.h"
#include "PlayerLogicsScript.h"
#include "PlayerRun.h"

namespace {

using logicstest::LogicsTest;
namespace fs = std::filesystem;

constexpr int Frames = 6;

class LogicsCompositionTest : public LogicsTest
{
protected:
    void SetUp() override
    {
        LogicsTest::SetUp();
        // The reader of the engine's own files, as the Player loads it.
        ASSERT_EQ(OXGetPluginManager()->RegisterPlugin(LUMIVORE_LOADER_PATH), OX_OK);
        folder = fs::temp_directory_path() / ("LogicsCompositionTest-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        LogicsTest::TearDown();
        fs::remove_all(folder);
    }

    std::string Write()
    {
        OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        OXBeObject* object = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Logic Object"));
        EXPECT_NE(BuildLogicsScript(context, object), nullptr);
        level->AddObject(object);
        OXObjectArray saved;
        saved.InsertRear(level);
        saved.InsertRear(object);
        const std::string path = (folder / "Logics.olc").string();
        EXPECT_EQ(context->Save(path.c_str(), &saved, 0xFFFFFFFF), OX_OK);
        context->ClearAll();
        return path;
    }

    // Loaded blocks take their prototype's name: found by GUID in the script.
    OXBehavior* LoadedBlock(OXGUID guid)
    {
        OXBeObject* object = OXBeObject::Cast(context->GetObjectByName("Logic Object"));
        OXBehavior* loadedScript = object ? object->GetScript(0) : nullptr;
        for (int index = 0; loadedScript && index < loadedScript->GetSubBehaviorCount(); ++index)
            if (loadedScript->GetSubBehavior(index)->GetPrototypeGuid() == guid)
                return loadedScript->GetSubBehavior(index);
        return nullptr;
    }

    fs::path folder;
};

TEST_F(LogicsCompositionTest, RunsFrameByFrameHereAndInThePlayer)
{
    const std::string path = Write();
    OXObjectArray loaded;
    ASSERT_EQ(context->Load(path.c_str(), &loaded), OX_OK);
    context->Reset();
    ASSERT_EQ(context->Play(), OX_OK);
    std::vector<int> counts;
    for (int frame = 0; frame < Frames; ++frame) {
        context->Process();
        counts.push_back(context->GetCurrentFrameStats().BuildingBlockExecuted);
    }
    // The clock, the sequencer, the queue, one switch, the join, the timer and the ramp.
    EXPECT_EQ(counts, std::vector<int>(Frames, 7));
    OXBehavior* clock = LoadedBlock(logicstest::CounterGuid);
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(Output<int>(clock, 0), Frames);
    OXBehavior* ramp = LoadedBlock(logicstest::LinearProgressionGuid);
    ASSERT_NE(ramp, nullptr);
    EXPECT_STREQ(ramp->GetInputParameter(0)->GetName(), "Number of Frame");

    int exitCode = -1;
    const std::vector<int> player = logicstest::PlayerBlockCounts(path, 5, exitCode);
    EXPECT_EQ(exitCode, 0);
    ASSERT_FALSE(player.empty());
    EXPECT_EQ(player, std::vector<int>(counts.begin(), counts.begin() + static_cast<long>(player.size())));
}

} // namespace
