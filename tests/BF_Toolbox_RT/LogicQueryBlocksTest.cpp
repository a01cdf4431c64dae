// The counter, the substring search, angles, the children iterator and the
// box and sphere queries.
#include "Blocks/LogicBlocks.h"
#include "NuBbox.h"
#include "OXGroup.h"
#include "ToolboxFixture.h"

namespace toolboxtest {
namespace {

// The enum values double as input and output numbers: the block answers input n on output n and
// clears the input, so each repeat has to activate it again.
TEST_F(ToolboxTest, CounterWrapsBothWays)
{
    enum { Initialize = 0, Up, Down };
    OXBehavior* counter = Block(CounterGuid);
    FeedDefaults(counter);
    // Every row starts from the count the row before it left, so the order matters. With the
    // defaults the range runs from 0 to 9: nine Ups from 0 give 9, one more wraps to 0, one Down
    // wraps back to 9 and two more give 7.
    const struct
    {
        int Input;
        int Repeat;
        int Count;
    } steps[] = { { Initialize, 1, 0 }, { Up, 9, 9 }, { Up, 1, 0 }, { Down, 1, 9 }, { Down, 2, 7 } };
    for (const auto& step : steps) {
        for (int repeat = 0; repeat < step.Repeat; ++repeat) {
            counter->ActivateInput(step.Input, 1);
            EXPECT_EQ(Execute(counter, 10.0f), OXBR_OK);
        }
        EXPECT_EQ(Output<int>(counter, 0), step.Count) << "input " << step.Input;
        EXPECT_TRUE(counter->IsOutputActive(step.Input));
        EXPECT_FALSE(counter->IsInputActive(step.Input));
    }
    EXPECT_TRUE(console.empty());
    // An invalid start is replaced by Min, with a beeping line on every run.
    Feed(counter, 0, 12);
    counter->ActivateInput(Initialize, 1);
    // The input is activated once for two runs. The second run has no new input and still logs,
    // hence two console lines.
    Execute(counter, 10.0f);
    Execute(counter, 10.0f);
    EXPECT_EQ(Output<int>(counter, 0), 0);
    EXPECT_EQ(console.size(), 2u);
    EXPECT_EQ(console[0], "BF_Counter: Start value invalid!");
}

// The last pair sets the count back to 3, and the rest of the test feeds those three string pins.
TEST_F(ToolboxTest, FindSubStringPinsFollowTheCountAndTheLowestMatchWins)
{
    OXBehavior* find = Block(FindSubStringGuid);
    // Each pair is the requested count and the count kept: 12 is cut to 9 and 0 raised to 1, so
    // there is at least one string pin.
    for (const auto& [requested, stored] : { std::pair{ 3, 3 }, std::pair{ 12, 9 }, std::pair{ 0, 1 },
                                             std::pair{ 3, 3 } }) {
        SetLocal(find, 0, requested);
        // Writing the setting alone changes no pins. The callback corrects the stored value and
        // then fits the pins to it.
        find->CallCallbackFunction(OXCB_SETTINGSEDITED);
        EXPECT_EQ(Local<int>(find, 0), stored);
        // The extra input is the object whose name is searched; the extra output, number 0, is the
        // one for no match.
        EXPECT_EQ(find->GetInputParameterCount(), stored + 1);
        EXPECT_EQ(find->GetOutputCount(), stored + 1);
    }
    EXPECT_EQ(InputParameterNames(find), (std::vector<std::string>{ "Object", "String 1", "String 2", "String 3" }));
    EXPECT_STREQ(find->GetOutput(3)->GetName(), "StringOut 3");

    OX3dEntity* named = Entity("Level_Extra_Ball");
    FeedObject(find, 0, named);
    FeedText(find, 1, "Box");
    FeedText(find, 2, "Extra");
    FeedText(find, 3, "Ball");
    EXPECT_EQ(Run(find).Result, OXBR_OK);
    // "Extra" and "Ball" both occur in the name, so pins 2 and 3 both match and the lower number
    // is reported, although "Box" on pin 1 fails.
    EXPECT_EQ(Output<int>(find, 0), 2);
    EXPECT_TRUE(find->IsOutputActive(2));
    EXPECT_FALSE(find->IsOutputActive(3));
    FeedText(find, 2, "extra");
    FeedText(find, 3, "Wall");
    // Clears the not-found output first, so that the check below can only see what this run
    // activates.
    find->ActivateOutput(0, 0);
    Run(find);
    EXPECT_EQ(Output<int>(find, 0), 0);
    EXPECT_TRUE(find->IsOutputActive(0)) << "the search is case-sensitive";
}

// The angle covers a whole turn and depends on the order of the arguments: the same two vectors
// give 3/2 pi one way and pi/2 the other, adding up to 2 pi.
TEST(FullAngle, CounterClockwiseFromAToB)
{
    constexpr float Pi = 3.14159265f;
    EXPECT_NEAR(FullAngle(Nu2DVector(1, 0), Nu2DVector(0, 1)), 2 * Pi - Pi / 2, 1e-5f);
    EXPECT_NEAR(FullAngle(Nu2DVector(0, 1), Nu2DVector(1, 0)), Pi / 2, 1e-5f);
    EXPECT_NEAR(FullAngle(Nu2DVector(3, 3), Nu2DVector(3, 3)), 0.0f, 1e-3f);
    // A zero vector has no direction. Its dot product with anything is 0, and the expected result
    // is the matching arc cosine, pi/2.
    EXPECT_NEAR(FullAngle(Nu2DVector(0, 0), Nu2DVector(1, 0)), Pi / 2, 1e-5f);
}

TEST_F(ToolboxTest, ChildrenIteratorWalksAndFinishes)
{
    OXBehavior* iterator = Block(ChildrenIteratorGuid);
    EXPECT_TRUE(Run(iterator).OutActive) << "no children: finished at once";
    EXPECT_EQ(Output<int>(iterator, 0), 0);
    OX3dEntity* first = Entity("First");
    OX3dEntity* second = Entity("Second");
    owner->AddChild(first);
    owner->AddChild(second);
    std::vector<OXObject*> seen;
    iterator->ActivateInput(0, 1);
    // Two children need three steps: input 0 starts the walk, input 1 asks for the next child, and
    // the third step finds none and fires output 0.
    for (int step = 0; step < 3; ++step) {
        // Outputs stay active until cleared. Without this, a child output left from the step
        // before would be collected twice.
        iterator->ActivateOutput(0, 0);
        iterator->ActivateOutput(1, 0);
        EXPECT_EQ(Execute(iterator, 10.0f), OXBR_OK);
        if (iterator->IsOutputActive(1))
            seen.push_back(iterator->GetOutputParameterObject(1));
        iterator->ActivateInput(1, 1);
    }
    EXPECT_EQ(seen, (std::vector<OXObject*>{ first, second }));
    EXPECT_TRUE(iterator->IsOutputActive(0));
    EXPECT_EQ(Output<int>(iterator, 0), 2);
    EXPECT_EQ(Output<int>(iterator, 2), 1) << "the last index stays";
}

TEST_F(ToolboxTest, BoundingSpheresOfBoxes)
{
    OX3dEntity* first = Entity("First");
    OX3dEntity* second = Entity("Second");
    const NuBbox unit(NuVector(-1, -1, -1), NuVector(1, 1, 1));
    first->SetBoundingBox(&unit, 1);
    second->SetBoundingBox(&unit, 1);
    OXBehavior* test = Block(BoundingSphereGuid);
    FeedDefaults(test);
    FeedObject(test, 0, first);
    FeedObject(test, 1, second);
    // Each value is half the squared diagonal, 6: touching up to a squared distance of 12.
    const struct
    {
        float X;
        bool True;
    } cases[] = { { 0.0f, true }, { 3.46f, true }, { 3.47f, false } };
    for (const auto& entry : cases) {
        second->SetPosition(entry.X, 0.0f, 0.0f);
        test->ActivateOutput(0, 0);
        test->ActivateOutput(1, 0);
        Run(test);
        EXPECT_EQ(test->IsOutputActive(0) != 0, entry.True) << entry.X;
        EXPECT_EQ(test->IsOutputActive(1) != 0, !entry.True) << entry.X;
    }
    // A missing object counts as no collision and fires the second output.
    FeedObject(test, 1, nullptr);
    test->ActivateOutput(1, 0);
    Run(test);
    EXPECT_TRUE(test->IsOutputActive(1));
}

TEST_F(ToolboxTest, GroupBoundingBoxOfItsEntities)
{
    OXBehavior* query = Block(GroupBoundingBoxGuid);
    EXPECT_EQ(Run(query).Result, OXBR_OK);
    NuBbox box = Output<NuBbox>(query, 0);
    // Without a group the box is inside out, Min above Max, so it cannot be mistaken for a real
    // extent.
    EXPECT_EQ(box.Min.x, 10000.0f);
    EXPECT_EQ(box.Max.x, -10000.0f);

    OXGroup* group = OXGroup::Cast(context->CreateObject(OXCID_GROUP, "Group"));
    OX3dEntity* entity = Entity("Member", NuVector(5, 0, 0));
    const NuBbox unit(NuVector(-1, -1, -1), NuVector(1, 1, 1));
    entity->SetBoundingBox(&unit, 1);
    group->AddObject(entity);
    // This member has no bounding box and must not disturb the result, which stays the entity's
    // own: 5 - 1 = 4 to 5 + 1 = 6 in x.
    group->AddObject(OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Plain")));
    FeedObject(query, 0, group);
    Run(query);
    box = Output<NuBbox>(query, 0);
    ExpectNear(box.Min, NuVector(4, -1, -1));
    ExpectNear(box.Max, NuVector(6, 1, 1));
}

TEST_F(ToolboxTest, PixelConversionNeedsARenderContext)
{
    OXBehavior* convert = Block(ConvertPixelHomogenGuid);
    Feed(convert, 0, Nu2DVector(320, 240));
    // No render context is open here, yet the block has to finish normally and fire its output.
    const blockharness::BlockRun run = Run(convert);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    EXPECT_EQ(Output<float>(convert, 0), 0.0f) << "nothing written";
}

} // namespace
} // namespace toolboxtest
