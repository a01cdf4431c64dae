// The debug switch and lines, the game clock, the stopwatch and the time text.
#include <fstream>

#include "Blocks/DebugBlocks.h"
#include "DebugManager.h"
#include "TimeManager.h"
#include "ToolboxFixture.h"

namespace toolboxtest {
namespace {

// One debug block runs three times: before the switch, after it goes on and after it goes off. The
// switch is thrown by other blocks, so what the debug block does must depend on state held outside
// it. The console count goes 0, 1, 1.
TEST_F(ToolboxTest, DebugPrintsOnlyOnceSwitchedOn)
{
    CurrentFolder folder("DebugPrintsOnlyOnceSwitchedOn");
    OXBehavior* debug = Block(DebugGuid);
    FeedDefaults(debug);
    FeedText(debug, 0, "hello");
    Feed(debug, 2, 1);

    blockharness::BlockRun run = Run(debug);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.InActive) << "a switched-off debug block leaves its input";
    EXPECT_TRUE(run.OutActive);
    EXPECT_TRUE(console.empty());
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Debug.log"));

    EXPECT_EQ(Run(Block(DebugOnGuid)).Result, OXBR_OK);
    run = Run(debug);
    EXPECT_FALSE(run.InActive);
    // An assertion that stops the test, since console[0] below may not be read from an empty
    // vector.
    ASSERT_EQ(console.size(), 1u);
    EXPECT_NE(console[0].find("Owner \t\t: Owner"), std::string::npos) << console[0];
    EXPECT_NE(console[0].find("Comment \t: hello"), std::string::npos) << console[0];
    std::ifstream log(folder.Path() / "Debug.log");
    std::string first;
    std::getline(log, first);
    EXPECT_EQ(first, "Debug Output Behavior ");

    // The count staying at 1 shows that the last run added no line; the earlier line is still in
    // the console.
    Run(Block(DebugOffGuid));
    Run(debug);
    EXPECT_EQ(console.size(), 1u);
}

TEST_F(ToolboxTest, DebugLocationIsThePathFromTheScript)
{
    OXBehavior* graph = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Graph"));
    graph->UseGraph();
    ASSERT_EQ(script->AddSubBehavior(graph), OX_OK);
    // "Script/Graph/" takes 13 characters, so with this name the full path would need 313, well
    // past the 255 expected below.
    OXBehavior* inner = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, std::string(300, 'g').c_str()));
    inner->UseGraph();
    ASSERT_EQ(graph->AddSubBehavior(inner), OX_OK);
    OXBehavior* direct = Block(DebugGuid);
    OXBehavior* nested = Block(DebugGuid);
    // Block leaves the new block in the script, so it is taken out before the graph adopts it; its
    // path then leads through the graph alone.
    script->RemoveSubBehavior(nested);
    ASSERT_EQ(graph->AddSubBehavior(nested), OX_OK);
    OXBehavior* deep = Block(DebugGuid);
    script->RemoveSubBehavior(deep);
    ASSERT_EQ(inner->AddSubBehavior(deep), OX_OK);

    EXPECT_EQ(DebugLocation(*direct), "Script");
    EXPECT_EQ(DebugLocation(*nested), "Script/Graph");
    const std::string location = DebugLocation(*deep);
    EXPECT_EQ(location.size(), 255u);
    // Checks which end was cut: the front of the path survives and the long name loses its tail.
    EXPECT_EQ(location.substr(0, 13), "Script/Graph/");
}

TEST_F(ToolboxTest, TimeToStringCases)
{
    const struct
    {
        float Milliseconds;
        const char* Text;
    } cases[] = {
        { 0.0f, "00:00:00" },        { -5.0f, "00:00:00" },         { 3600000.0f, "00:00:00" },
        { 59999.0f, "00:59:99" },    { 3599999.0f, "59:59:99" },    { 61234.5f, "01:01:23" },
    };
    OXBehavior* convert = Block(ConvertTimeToStringGuid);
    for (const auto& entry : cases) {
        Feed(convert, 0, entry.Milliseconds);
        const blockharness::BlockRun run = Run(convert);
        EXPECT_EQ(run.Result, OXBR_OK);
        EXPECT_FALSE(run.InActive);
        EXPECT_TRUE(run.OutActive);
        EXPECT_EQ(OutputText(convert, 0), entry.Text) << entry.Milliseconds;
    }
}

TEST_F(ToolboxTest, GetTimeReadsTheClockOrZero)
{
    OXBehavior* getTime = Block(GetTimeGuid);
    static_cast<TimeManager*>(context->GetManagerByGuid(BF_TIME_MANAGER_GUID))->ElapsedTime = 1234.0f;
    EXPECT_TRUE(Run(getTime).OutActive);
    EXPECT_EQ(Output<float>(getTime, 0), 1234.0f);
    // The output still holds 1234 from the first run, so reading 0 afterwards proves that the
    // block writes a zero when the manager is gone.
    delete context->GetManagerByGuid(BF_TIME_MANAGER_GUID);
    Execute(getTime, 10.0f);
    EXPECT_EQ(Output<float>(getTime, 0), 0.0f);
}

TEST_F(ToolboxTest, ChronoStopResumesOnAnyChrono)
{
    enum { On = 0, Stop, Off };
    OXBehavior* first = Block(ChronoGuid);
    OXBehavior* second = Block(ChronoGuid);
    // A negative input activates nothing, which makes the call a plain following frame.
    auto step = [&](OXBehavior* block, int input, float deltaTime) {
        if (input >= 0)
            block->ActivateInput(input, 1);
        return Execute(block, deltaTime);
    };
    const struct
    {
        OXBehavior* Block;
        int Input;
        float DeltaTime;
        int Result;
        float Elapsed;
    } frames[] = {
        { first, On, 10.0f, OXBR_ACTIVATENEXTFRAME, 10.0f },   // a fresh start shows one frame
        { first, -1, 20.0f, OXBR_ACTIVATENEXTFRAME, 30.0f },
        { first, Stop, 5.0f, OXBR_OK, 30.0f },
        { second, -1, 7.0f, OXBR_ACTIVATENEXTFRAME, 7.0f },
        { second, On, 7.0f, OXBR_ACTIVATENEXTFRAME, 7.0f },    // resumes instead of zeroing
        { second, -1, 3.0f, OXBR_ACTIVATENEXTFRAME, 10.0f },
        { second, Off, 3.0f, OXBR_OK, 10.0f },
        { second, On, 4.0f, OXBR_ACTIVATENEXTFRAME, 4.0f },    // off, then on: from 0
    };
    int frame = 0;
    // The rows form one sequence, each running on the state the last one left, so their order
    // matters. A running frame adds its delta (10 + 20 = 30), while the Stop and Off frames leave
    // the elapsed time as it was.
    for (const auto& entry : frames) {
        EXPECT_EQ(step(entry.Block, entry.Input, entry.DeltaTime), entry.Result) << "frame " << frame;
        EXPECT_FLOAT_EQ(Output<float>(entry.Block, 0), entry.Elapsed) << "frame " << frame;
        ++frame;
    }
    EXPECT_TRUE(second->IsOutputActive(0));
    EXPECT_TRUE(second->IsOutputActive(2));
    EXPECT_TRUE(first->IsOutputActive(1));
}

} // namespace
} // namespace toolboxtest
