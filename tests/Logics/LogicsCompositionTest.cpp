// A composition whose script uses switches, a sequencer, a queue, a counter,
// a timer and a progression: written, loaded back and played here, then
// played by the Player, whose per-frame statistics count the same blocks.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "LogicsBlockGuids.h"
#include "LogicsBlockHarness.h"
#include "OXLevel.h"
#include "OXObjectArray.h"
#include "PlayerLogicsScript.h"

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

std::vector<int> PlayerBlockCounts(const std::string& composition, int& exitCode)
{
    // Its log and settings beside the composition, away from the build's player folder.
    const std::string command = std::string(PLAYER_PATH) + " --olc " + composition + " --frames 5 --log " +
                                composition + ".log --config " + composition + ".ini 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<int> counts;
    if (!pipe)
        return counts;
    std::string output;
    char buffer[4096];
    while (size_t read = std::fread(buffer, 1, sizeof(buffer), pipe))
        output.append(buffer, read);
    exitCode = pclose(pipe);
    const std::regex line("frame ([0-9]+): [^\n]*, ([0-9]+) blocks\n");
    // The player renders at its own pace: a frame drawn without a behaviour
    // step between it and the one before counts no block.
    for (auto match = std::sregex_iterator(output.begin(), output.end(), line); match != std::sregex_iterator();
         ++match)
        if (const int blocks = std::stoi((*match)[2]); blocks > 0)
            counts.push_back(blocks);
    return counts;
}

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
    const std::vector<int> player = PlayerBlockCounts(path, exitCode);
    EXPECT_EQ(exitCode, 0);
    ASSERT_FALSE(player.empty());
    EXPECT_EQ(player, std::vector<int>(counts.begin(), counts.begin() + static_cast<long>(player.size())));
}

} // namespace
