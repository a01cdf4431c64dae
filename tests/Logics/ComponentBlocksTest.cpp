// "Get Component", "Set Component" and "Modify Component": components of
// colours, vectors, boxes in their three modes, rectangles and structures,
// the parameters reshaped when the value's type changes, and the component
// inputs of "Modify Component" rebuilt from its setting.
#include <string>

#include "LogicsBlockGuids.h"
#include "LogicsBlockHarness.h"
#include "Nu2DVector.h"
#include "NuBbox.h"
#include "NuColor.h"
#include "NuQuaternion.h"
#include "NuRect.h"
#include "NuVector.h"
#include "OXBuiltinParameterTypes.h"
#include "OXStructHelper.h"

namespace {

using logicstest::LogicsTest;
using logicstest::Names;

// The type of the setting local depends on the kind of value being modified, so finding this type
// on it shows that the block switched to colours.
constexpr OXGUID ModifyColorSettings(0x741F6152, 0x574D1DC2);
constexpr OXGUID ModifyVectorSettings(0x741F6152, 0x574D1DC6);
// Identifiers for the structures that SetUp registers; they only have to differ from each other
// and from the types already known.
constexpr OXGUID PairType(0x1A2B3C4D, 0x5E6F7081);
constexpr OXGUID SingleType(0x1A2B3C4D, 0x5E6F7082);

class ComponentBlocksTest : public LogicsTest
{
protected:
    // The base class goes first, since the context is needed right after it. If a registration
    // fails the test body is not run, so no test meets an unknown structure type.
    void SetUp() override
    {
        LogicsTest::SetUp();
        OXParameterManager* types = context->GetParameterManager();
        // Member names are given in one comma-separated text, followed by one type for each name
        // in the same order.
        ASSERT_EQ(types->RegisterNewStructure(PairType, "Pair", "Count,Weight", OXTYPE_INT, OXTYPE_FLOAT), OX_OK);
        ASSERT_EQ(types->RegisterNewStructure(SingleType, "Single", "Name", OXTYPE_STRING), OX_OK);
    }

    // A block whose value parameter (the input of "Get Component" and
    // "Modify Component", the output of "Set Component") has the type.
    OXBehavior* Shaped(OXGUID block, OXGUID type)
    {
        OXBehavior* behavior = Block(block);
        if (!behavior)
            return nullptr;
        // Setting the type alone does not reshape anything. The edit message sent afterwards makes
        // the block rebuild its other parameters, so the type has to be in place first.
        if (block == logicstest::SetComponentGuid)
            behavior->GetOutputParameter(0)->SetGUID(type);
        else
            behavior->GetInputParameter(0)->SetGUID(type);
        behavior->CallCallbackFunction(OXCB_EDITED);
        return behavior;
    }

    // Comparing the whole list checks the number, the order and the types of the parameters at
    // once.
    std::vector<OXGUID> OutputTypes(OXBehavior* block)
    {
        std::vector<OXGUID> types;
        for (int index = 0; index < block->GetOutputParameterCount(); ++index)
            types.push_back(block->GetOutputParameter(index)->GetGUID());
        return types;
    }

    std::vector<OXGUID> InputTypes(OXBehavior* block)
    {
        std::vector<OXGUID> types;
        for (int index = 0; index < block->GetInputParameterCount(); ++index)
            types.push_back(block->GetInputParameter(index)->GetGUID());
        return types;
    }
};

TEST_F(ComponentBlocksTest, GetComponentSplitsRectanglesAndBoxesByTheirMode)
{
    OXBehavior* rectangles = Shaped(logicstest::GetComponentGuid, OXTYPE_RECT);
    ASSERT_NE(rectangles, nullptr);
    EXPECT_EQ(OutputTypes(rectangles), std::vector<OXGUID>(2, OXTYPE_2DVECTOR));
    Feed(rectangles, 0, NuRect(10.0f, 20.0f, 30.0f, 60.0f));
    OXBehavior* boxes = Shaped(logicstest::GetComponentGuid, OXTYPE_BOX);
    EXPECT_EQ(OutputTypes(boxes), std::vector<OXGUID>(2, OXTYPE_VECTOR));
    Feed(boxes, 0, NuBbox(NuVector(-1.0f, 0.0f, 1.0f), NuVector(3.0f, 4.0f, 5.0f)));
    // The modes give two corners, then a corner and the size, then the centre and half the size.
    // For the rectangle (10, 20, 30, 60) the size is (20, 40), the centre (20, 40) and the half
    // size (10, 20).
    const struct
    {
        int32_t Mode;
        Nu2DVector First, Second;
        NuVector Low, High;
    } modes[] = {
        { 1, Nu2DVector(10.0f, 20.0f), Nu2DVector(30.0f, 60.0f), NuVector(-1.0f, 0.0f, 1.0f), NuVector(3.0f, 4.0f, 5.0f) },
        { 2, Nu2DVector(10.0f, 20.0f), Nu2DVector(20.0f, 40.0f), NuVector(-1.0f, 0.0f, 1.0f), NuVector(4.0f, 4.0f, 4.0f) },
        { 3, Nu2DVector(20.0f, 40.0f), Nu2DVector(10.0f, 20.0f), NuVector(1.0f, 2.0f, 3.0f), NuVector(2.0f, 2.0f, 2.0f) },
        { 4, Nu2DVector(), Nu2DVector(), NuVector(), NuVector() },
    };
    for (const auto& expected : modes) {
        SCOPED_TRACE(expected.Mode);
        // Local 0 holds the mode and is read when the block runs, so one block can go through all
        // the modes without being reshaped.
        SetLocal(rectangles, 0, expected.Mode);
        SetLocal(boxes, 0, expected.Mode);
        EXPECT_EQ(Fired(rectangles, { "In" }), Names{ "Out" });
        Step(boxes, { "In" });
        EXPECT_EQ(Output<Nu2DVector>(rectangles, 0).x, expected.First.x);
        EXPECT_EQ(Output<Nu2DVector>(rectangles, 0).y, expected.First.y);
        EXPECT_EQ(Output<Nu2DVector>(rectangles, 1).x, expected.Second.x);
        EXPECT_EQ(Output<Nu2DVector>(rectangles, 1).y, expected.Second.y);
        // The last row follows one with nonzero results, so the zeros it expects must have been
        // written and cannot be left over.
        EXPECT_EQ(Output<NuVector>(boxes, 0), expected.Low);
        EXPECT_EQ(Output<NuVector>(boxes, 1), expected.High);
    }
}

TEST_F(ComponentBlocksTest, GetComponentSplitsColoursVectorsAndStructures)
{
    OXBehavior* colors = Shaped(logicstest::GetComponentGuid, OXTYPE_COLOR);
    ASSERT_NE(colors, nullptr);
    // Stops the test when the count is wrong, as the outputs are then accessed by index up to 3.
    ASSERT_EQ(OutputTypes(colors), std::vector<OXGUID>(4, OXTYPE_FLOAT));
    // Names count from 1 while indices count from 0.
    EXPECT_STREQ(colors->GetOutputParameter(3)->GetName(), "Component 4");
    Feed(colors, 0, NuColor(0.1f, 0.2f, 0.3f, 0.4f));
    Step(colors, { "In" });
    EXPECT_EQ(Output<float>(colors, 3), 0.4f);
    EXPECT_EQ(Output<float>(colors, 1), 0.2f);

    OXBehavior* angles = Shaped(logicstest::GetComponentGuid, OXTYPE_EULERANGLES);
    EXPECT_EQ(OutputTypes(angles), std::vector<OXGUID>(3, OXTYPE_ANGLE));
    // Euler angles are fed as a vector of three floats, and each angle comes out as a plain float.
    Feed(angles, 0, NuVector(1.0f, 2.0f, 3.0f));
    Step(angles, { "In" });
    EXPECT_EQ(Output<float>(angles, 2), 3.0f);

    // A structure of two members keeps two outputs typed like them.
    OXBehavior* pairs = Shaped(logicstest::GetComponentGuid, PairType);
    EXPECT_EQ(OutputTypes(pairs), (std::vector<OXGUID>{ OXTYPE_INT, OXTYPE_FLOAT }));
    OXParameterLocal* pair = Source(pairs, 0);
    // The helper reaches the members inside the source of the input, so the values set through it
    // are what the block reads on the next step.
    const OXStructHelper members(pair);
    const int32_t count = 12;
    const float weight = 0.5f;
    members.GetMember(0)->SetValue(&count);
    members.GetMember(1)->SetValue(&weight);
    Step(pairs, { "In" });
    EXPECT_EQ(Output<int32_t>(pairs, 0), 12);
    EXPECT_EQ(Output<float>(pairs, 1), 0.5f);
    OXBehavior* singles = Shaped(logicstest::GetComponentGuid, SingleType);
    EXPECT_EQ(OutputTypes(singles), std::vector<OXGUID>{ OXTYPE_STRING });

    // A type of no components leaves no outputs.
    OXBehavior* texts = Shaped(logicstest::GetComponentGuid, OXTYPE_STRING);
    EXPECT_EQ(texts->GetOutputParameterCount(), 0);
}

TEST_F(ComponentBlocksTest, SetComponentBuildsValuesAndStructures)
{
    OXBehavior* boxes = Shaped(logicstest::SetComponentGuid, OXTYPE_BOX);
    ASSERT_NE(boxes, nullptr);
    EXPECT_EQ(InputTypes(boxes), std::vector<OXGUID>(2, OXTYPE_VECTOR));
    Feed(boxes, 0, NuVector(1.0f, 1.0f, 1.0f));
    Feed(boxes, 1, NuVector(2.0f, 3.0f, 4.0f));
    OXBehavior* rectangles = Shaped(logicstest::SetComponentGuid, OXTYPE_RECT);
    Feed(rectangles, 0, Nu2DVector(10.0f, 20.0f));
    Feed(rectangles, 1, Nu2DVector(5.0f, 4.0f));
    // The inputs stay the same and only the mode changes their meaning. In mode 3 the rectangle's
    // (10, 20) is the centre and (5, 4) half the size, giving 10 - 5 = 5 and 20 - 4 = 16 up to 15
    // and 24.
    const struct
    {
        int32_t Mode;
        NuVector Low, High;
        NuRect Rectangle;
    } modes[] = {
        { 1, NuVector(1.0f, 1.0f, 1.0f), NuVector(2.0f, 3.0f, 4.0f), NuRect(10.0f, 20.0f, 5.0f, 4.0f) },
        { 2, NuVector(1.0f, 1.0f, 1.0f), NuVector(3.0f, 4.0f, 5.0f), NuRect(10.0f, 20.0f, 15.0f, 24.0f) },
        { 3, NuVector(-1.0f, -2.0f, -3.0f), NuVector(3.0f, 4.0f, 5.0f), NuRect(5.0f, 16.0f, 15.0f, 24.0f) },
        // Outside the modes: the empty box and the zero rectangle.
        { 0, NuVector(1000000.0f, 1000000.0f, 1000000.0f), NuVector(-1000000.0f, -1000000.0f, -1000000.0f), NuRect() },
    };
    for (const auto& expected : modes) {
        SCOPED_TRACE(expected.Mode);
        SetLocal(boxes, 0, expected.Mode);
        SetLocal(rectangles, 0, expected.Mode);
        EXPECT_EQ(Fired(boxes, { "In" }), Names{ "Out" });
        Step(rectangles, { "In" });
        const NuBbox box = Output<NuBbox>(boxes, 0);
        EXPECT_EQ(box.Min, expected.Low);
        EXPECT_EQ(box.Max, expected.High);
        const NuRect rectangle = Output<NuRect>(rectangles, 0);
        // Mode 1 takes the corners as they are: right stays 5 although left is 10, so the sides
        // are not sorted.
        EXPECT_EQ(rectangle.left, expected.Rectangle.left);
        EXPECT_EQ(rectangle.top, expected.Rectangle.top);
        EXPECT_EQ(rectangle.right, expected.Rectangle.right);
        EXPECT_EQ(rectangle.bottom, expected.Rectangle.bottom);
    }

    // Components without a value read 0.
    OXBehavior* colors = Shaped(logicstest::SetComponentGuid, OXTYPE_COLOR);
    EXPECT_EQ(InputTypes(colors), std::vector<OXGUID>(4, OXTYPE_FLOAT));
    Feed(colors, 0, 0.25f);
    Feed(colors, 3, 1.0f);
    Step(colors, { "In" });
    const NuColor color = Output<NuColor>(colors, 0);
    EXPECT_EQ(color.r, 0.25f);
    EXPECT_EQ(color.g, 0.0f);
    EXPECT_EQ(color.a, 1.0f);

    // Members take the inputs that have a source; the others keep theirs.
    OXBehavior* pairs = Shaped(logicstest::SetComponentGuid, PairType);
    EXPECT_EQ(InputTypes(pairs), (std::vector<OXGUID>{ OXTYPE_INT, OXTYPE_FLOAT }));
    // The helper works on the output parameter itself, and Weight is set there before the run. Its
    // input has no source, so the 2.5 must survive, unlike a colour component, which would read 0.
    const OXStructHelper members(pairs->GetOutputParameter(0));
    const float weight = 2.5f;
    members.GetMember(1)->SetValue(&weight);
    Feed(pairs, 0, int32_t(7));
    Step(pairs, { "In" });
    // The starting zeros differ from both expected values, so a read that fails shows up.
    int32_t count = 0;
    float kept = 0.0f;
    members.GetMember(0)->GetValue(&count);
    members.GetMember(1)->GetValue(&kept);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(kept, 2.5f);

    // Fewer components: the inputs beyond them go; more: new ones are named.
    colors->GetOutputParameter(0)->SetGUID(OXTYPE_2DVECTOR);
    colors->CallCallbackFunction(OXCB_EDITED);
    // The same block goes from four inputs to two and then to three. The two that stay are retyped
    // to angles, and just the third is created anew.
    EXPECT_EQ(InputTypes(colors), std::vector<OXGUID>(2, OXTYPE_FLOAT));
    colors->GetOutputParameter(0)->SetGUID(OXTYPE_EULERANGLES);
    colors->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(InputTypes(colors), std::vector<OXGUID>(3, OXTYPE_ANGLE));
    EXPECT_STREQ(colors->GetInputParameter(2)->GetName(), "Component 3");
}

TEST_F(ComponentBlocksTest, BlocksOfTheFirstVersionGainTheModeSettingOnce)
{
    for (OXGUID guid : { logicstest::GetComponentGuid, logicstest::SetComponentGuid }) {
        OXBehavior* block = Block(guid);
        ASSERT_NE(block, nullptr);
        block->SetVersion(0x00010000);
        // Removing the local only takes it off the block and returns it, so it is destroyed
        // separately. The block then looks as if it had been saved without the setting.
        context->DestroyObject(block->RemoveLocalParameter(0));
        block->CallCallbackFunction(OXCB_LOAD);
        ASSERT_EQ(block->GetLocalParameterCount(), 1);
        EXPECT_STREQ(block->GetLocalParameter(0)->GetName(), "Rectangle/Box Mode");
        // Mode 1, the two corners, is the default for a setting added on load.
        EXPECT_EQ(Local<int32_t>(block, 0), 1);
        EXPECT_TRUE(block->IsLocalParameterSetting(0));
        // Saved again by its first version and loaded once more.
        block->CallCallbackFunction(OXCB_LOAD);
        EXPECT_EQ(block->GetLocalParameterCount(), 1);
    }
    // "Set Component" keeps no local after its setting.
    OXBehavior* block = Block(logicstest::SetComponentGuid);
    // This local comes after the setting, so the load must remove it and still keep the one at
    // index 0.
    block->CreateLocalParameter("left over", OXTYPE_INT);
    block->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(block->GetLocalParameterCount(), 1);
}

TEST_F(ComponentBlocksTest, ModifyComponentReplacesTheChosenComponents)
{
    OXBehavior* block = Block(logicstest::ModifyComponentGuid);
    ASSERT_NE(block, nullptr);
    // The top four bits name the kind of value, 7 for a vector, and each component has its own bit
    // below: 1 for X, 4 for Y, 16 for Z. Here X and Z are chosen.
    SetLocal(block, 0, uint32_t(0x70000000 | 1 | 16));
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(InputParameterNames(block), (Names{ "Vin", "X", "Z" }));
    Feed(block, 0, NuVector(1.0f, 2.0f, 3.0f));
    // Component inputs are packed behind "Vin" in component order, so with Y left out input 2 is
    // Z.
    Feed(block, 1, 7.0f);
    Feed(block, 2, 9.0f);
    EXPECT_EQ(Fired(block, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<NuVector>(block, 0), NuVector(7.0f, 2.0f, 9.0f));

    // Choosing Y alone takes X and Z away and puts Y after "Vin".
    SetLocal(block, 0, uint32_t(0x70000000 | 4));
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(InputParameterNames(block), (Names{ "Vin", "Y" }));
    Feed(block, 1, -2.0f);
    Step(block, { "In" });
    // "Vin" keeps its value through the rebuild, so X and Z come back as the 1 and 3 fed earlier.
    EXPECT_EQ(Output<NuVector>(block, 0), NuVector(1.0f, -2.0f, 3.0f));

    // A component input found elsewhere than its place is reported.
    block->CreateInputParameter("X", Type(OXTYPE_FLOAT));
    SetLocal(block, 0, uint32_t(0x70000000 | 1 | 4));
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_TRUE(ConsoleHas("Modify Component : Update Error !"));

    // Message 7 gives a setting without a code the vector's.
    SetLocal(block, 0, uint32_t(5));
    block->CallCallbackFunction(7);
    // 5 is X and Y (1 | 4). Only the kind is filled in, and the chosen components are kept.
    EXPECT_EQ(Local<uint32_t>(block, 0), 0x70000005u);

    // A code of no kind only fires "Out".
    SetLocal(block, 0, uint32_t(0x80000001));
    // Read before "Vin" is fed a new value, so an output that followed the input would be noticed.
    const NuVector before = Output<NuVector>(block, 0);
    Feed(block, 0, NuVector(5.0f, 5.0f, 5.0f));
    EXPECT_EQ(Fired(block, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<NuVector>(block, 0), before);
}

TEST_F(ComponentBlocksTest, ModifyComponentFollowsTheTypeOfVin)
{
    OXBehavior* block = Block(logicstest::ModifyComponentGuid);
    ASSERT_NE(block, nullptr);
    SetLocal(block, 0, uint32_t(0x70000000 | 1));
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    // An output that does not belong to the block; the edit below is expected to remove it.
    block->CreateOutputParameter("extra", Type(OXTYPE_FLOAT));

    // Another kind: no component chosen, "Vout" and the setting follow.
    block->GetInputParameter(0)->SetGUID(OXTYPE_COLOR);
    block->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(InputParameterNames(block), Names{ "Vin" });
    EXPECT_EQ(OutputTypes(block), std::vector<OXGUID>{ OXTYPE_COLOR });
    EXPECT_EQ(block->GetLocalParameter(0)->GetGUID(), ModifyColorSettings);
    // 3 is the kind for colours. The X chosen before is dropped, since its bit would mean another
    // component here.
    EXPECT_EQ(Local<uint32_t>(block, 0), 0x30000000u);

    // The same kind rebuilds: G and Alpha.
    SetLocal(block, 0, uint32_t(0x30000000 | 4 | 64));
    block->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(InputParameterNames(block), (Names{ "Vin", "G", "Alpha" }));
    Feed(block, 0, NuColor(0.1f, 0.2f, 0.3f, 0.4f));
    // Alpha is input 2 because G comes before it. G is chosen but has no source, so it keeps the
    // 0.2 from "Vin".
    Feed(block, 2, 1.0f);
    Step(block, { "In" });
    const NuColor color = Output<NuColor>(block, 0);
    EXPECT_EQ(color.g, 0.2f);
    EXPECT_EQ(color.a, 1.0f);
    EXPECT_EQ(color.r, 0.1f);

    // Quaternions start at w 1 when "Vin" has no value; boxes empty.
    block->GetInputParameter(0)->SetGUID(OXTYPE_QUATERNION);
    block->GetInputParameter(0)->SetDirectSource(nullptr);
    block->CallCallbackFunction(OXCB_EDITED);
    // The setting is written after the edit, because an edit that changes the kind clears the
    // chosen components. The second message then creates the input for x.
    SetLocal(block, 0, uint32_t(0x50000000 | 1));
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    Feed(block, 1, 0.5f);
    Step(block, { "In" });
    const NuQuaternion rotation = Output<NuQuaternion>(block, 0);
    EXPECT_EQ(rotation.x, 0.5f);
    EXPECT_EQ(rotation.w, 1.0f);

    block->GetInputParameter(0)->SetGUID(OXTYPE_BOX);
    block->CallCallbackFunction(OXCB_EDITED);
    // For boxes bit 1 is the minimum and bit 4 the maximum. Only the maximum is replaced, so the
    // minimum still shows the empty box the block started from.
    SetLocal(block, 0, uint32_t(0x20000000 | 4));
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(InputTypes(block), (std::vector<OXGUID>{ OXTYPE_BOX, OXTYPE_VECTOR }));
    Feed(block, 1, NuVector(1.0f, 2.0f, 3.0f));
    Step(block, { "In" });
    const NuBbox box = Output<NuBbox>(block, 0);
    EXPECT_EQ(box.Max, NuVector(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(box.Min, NuVector(1000000.0f, 1000000.0f, 1000000.0f));

    // A type of no kind is refused.
    block->GetInputParameter(0)->SetGUID(OXTYPE_STRING);
    block->CallCallbackFunction(OXCB_EDITED);
    EXPECT_TRUE(ConsoleHas("Modify Component : type set to parameter input not allowed"));
    // The refused type is not left in place: "Vin" falls back to a vector, and the setting goes
    // with it, with no component chosen.
    EXPECT_EQ(block->GetInputParameter(0)->GetGUID(), OXTYPE_VECTOR);
    EXPECT_EQ(block->GetLocalParameter(0)->GetGUID(), ModifyVectorSettings);
    EXPECT_EQ(Local<uint32_t>(block, 0), 0x70000000u);
}

} // namespace
