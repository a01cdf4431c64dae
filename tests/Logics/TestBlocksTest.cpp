// The test blocks: comparisons of floats, texts and other types, the
// proximity state machine and its output layouts, obstacles between two
// entities by box and by face, and what a render context over the null
// rasterizer has in view.
#include <cmath>
#include <limits>

#include "LogicsBlockGuids.h"
#include "LogicsSceneFixture.h"
#include "LogicsTypes.h"
#include "Nu2DVector.h"
#include "NuRect.h"
#include "OX2dEntity.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"
#include "OXSceneParameterTypes.h"

namespace {

using namespace logicstest;

// The tests feed these numbers as plain integers to input 0 of the test block. They run from 1 to
// 6, so 0, -1 and 7 serve below as operators outside the enumeration.
enum { Equal = 1, NotEqual = 2, Less = 3, LessOrEqual = 4, Greater = 5, GreaterOrEqual = 6 };

// Adds typed operands to the scene fixture. The obstacle and view fixtures further down derive
// from it and build on its SetUp and on Point.
class TestBlocksTest : public LogicsSceneTest
{
protected:
    // The operands typed, then fed: a null text leaves its operand without a source.
    struct Operand
    {
        // Type decides which of the other three fields FeedOperand reads: Number for a float, Text
        // for a string, Word for the rest.
        OXGUID Type;
        float Number = 0.0f;
        const char* Text = nullptr;
        int Word = 0;
    };

    // The four makers fill Operand by position, so reordering its fields would silently put values
    // in the wrong place or stop the build.
    static Operand Float(float value) { return { OXTYPE_FLOAT, value }; }
    static Operand Text(const char* text) { return { OXTYPE_STRING, 0.0f, text }; }
    // The word is kept as given, not reduced to 0 or 1. That lets Boolean(1) against Boolean(5)
    // show that the block itself treats both as true.
    static Operand Boolean(int word) { return { OXTYPE_BOOL, 0.0f, nullptr, word }; }
    static Operand Integer(int word) { return { OXTYPE_INT, 0.0f, nullptr, word }; }

    // Makes one input ready for the next case on a block that is used again and again: clear the
    // source, set the type, then attach a value of that type.
    void FeedOperand(OXBehavior* block, int input, const Operand& operand)
    {
        OXParameterIn* parameter = block->GetInputParameter(input);
        // Without this, an operand with a null text would keep the source of the case before,
        // since nothing is fed for it below.
        parameter->SetDirectSource(nullptr);
        parameter->SetGUID(operand.Type);
        if (operand.Type == OXTYPE_FLOAT) {
            Feed(block, input, operand.Number);
        } else if (operand.Type == OXTYPE_STRING) {
            if (operand.Text)
                FeedText(block, input, operand.Text);
        } else {
            // The word comes from an integer, whatever the operand's type.
            OXParameterLocal* source = Source(block, input, OXTYPE_INT);
            source->SetValue(&operand.Word, sizeof(operand.Word));
        }
    }

    // An entity without a mesh, for tests that need only a position.
    OX3dEntity* Point(const char* name, const NuVector& position) { return Shape(name, position, nullptr); }
};

TEST_F(TestBlocksTest, TestComparesFloatsTextsAndWords)
{
    // NaN compares unequal even to itself, so of the three NaN cases only NotEqual may fire
    // "True". An implementation that took "not less" for "greater or equal" would fail the third.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* What;
        int Operation;
        Operand A;
        Operand B;
        const char* Fired;
    } cases[] = {
        { "equal floats", Equal, Float(0.1f), Float(0.1f), "True" },
        { "NaN is unequal", NotEqual, Float(nan), Float(nan), "True" },
        { "NaN is not equal", Equal, Float(nan), Float(nan), "False" },
        { "NaN is not greater or equal", GreaterOrEqual, Float(nan), Float(0), "False" },
        { "less", Less, Float(-1), Float(2), "True" },
        { "less or equal", LessOrEqual, Float(2), Float(2), "True" },
        { "greater", Greater, Float(2), Float(2), "False" },
        { "texts in byte order", Less, Text("abc"), Text("abd"), "True" },
        { "bytes above 127 sort last", Greater, Text("\xE9"), Text("z"), "True" },
        { "equal texts", Equal, Text("same"), Text("same"), "True" },
        // A side that is no text counts as none, which orders first.
        { "a text above a float", Greater, Text("a"), Float(5), "True" },
        { "a float below a text", Less, Float(5), Text(""), "True" },
        { "no text and no text", Equal, Text(nullptr), Text(nullptr), "True" },
        { "no text is at most anything", LessOrEqual, Text(nullptr), Text("x"), "True" },
        { "a given text is not below none", Less, Text("x"), Text(nullptr), "False" },
        { "Booleans are 0 or 1", Equal, Boolean(1), Boolean(5), "True" },
        { "integers as floats", Equal, Integer(3), Float(3), "True" },
        { "integers by value", Greater, Integer(-2), Integer(-3), "True" },
    };
    // One block runs through the whole table, so the operand types change between runs without an
    // edit callback in between.
    OXBehavior* test = Block(TestGuid);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Feed(test, 0, c.Operation);
        FeedOperand(test, 1, c.A);
        FeedOperand(test, 2, c.B);
        EXPECT_EQ(Fired(test, { "In" }), Names{ c.Fired });
    }
    // Operators the enumeration does not offer fire nothing.
    for (int operation : { 0, -1, 7 }) {
        Feed(test, 0, operation);
        const BlockRun run = Step(test, { "In" });
        EXPECT_TRUE(run.Fired.empty()) << operation;
        // The input is consumed even though no output fires; otherwise the block would still count
        // as triggered.
        EXPECT_FALSE(test->IsInputActive(0));
    }
}

// Only input 2 is given new types. Vector and matrix fall back to float, the other four stay, and
// input 1 must remain a float throughout.
TEST_F(TestBlocksTest, EditedRetypesOperandsTheTestCannotRead)
{
    OXBehavior* test = Block(TestGuid);
    const struct
    {
        OXGUID Type;
        OXGUID Kept;
    } cases[] = { { OXTYPE_VECTOR, OXTYPE_FLOAT },   { OXTYPE_ANGLE, OXTYPE_ANGLE },
                  { OXTYPE_STRING, OXTYPE_STRING },  { OXTYPE_BOOL, OXTYPE_BOOL },
                  { OXTYPE_3DENTITY, OXTYPE_3DENTITY }, { OXTYPE_MATRIX, OXTYPE_FLOAT } };
    for (const auto& c : cases) {
        test->GetInputParameter(2)->SetGUID(c.Type);
        test->CallCallbackFunction(OXCB_EDITED);
        EXPECT_EQ(test->GetInputParameter(2)->GetGUID(), c.Kept);
        EXPECT_EQ(test->GetInputParameter(1)->GetGUID(), OXTYPE_FLOAT);
    }
}

TEST_F(TestBlocksTest, ProximityTellsWhenTheDistanceEntersAndLeavesTheRange)
{
    OX3dEntity* a = Point("A", NuVector(0, 0, 0));
    OX3dEntity* b = Point("B", NuVector(5, 0, 0));
    OXBehavior* proximity = Block(ProximityGuid);
    Feed(proximity, 0, 10.0f);
    FeedObject(proximity, 1, a);
    FeedObject(proximity, 2, b);
    // Local 1 holds the output setting. Its default of 15 enables the four range outputs, which
    // the sequence below relies on.
    EXPECT_EQ(Local<int>(proximity, 1), 15);

    // A stays at the origin and B moves along x, so the distance equals X. With a range of 10,
    // going from 5 to 20 exits, staying at 20 is out, and coming back to 5 enters. The last step
    // shows that the range is exclusive: a distance of exactly 10 already exits. The first run
    // reports "In Range", not "Enter Range".
    const struct
    {
        float X;
        const char* Fired;
    } sequence[] = { { 5, "In Range" }, { 5, "In Range" }, { 20, "Exit Range" },
                     { 20, "Out Range" }, { 5, "Enter Range" }, { 10, "Exit Range" } };
    for (const auto& step : sequence) {
        SCOPED_TRACE(step.X);
        b->SetPosition(step.X, 0, 0);
        EXPECT_EQ(Fired(proximity, { "In" }), Names{ step.Fired });
        EXPECT_FLOAT_EQ(Output<float>(proximity, 0), step.X);
    }

    // A missing entity fires nothing and keeps the last state.
    b->SetPosition(3, 0, 0);
    // The sequence ended out of range, so this run at distance 3 puts the block back in range and
    // leaves 3 in the distance output for the checks that follow.
    Step(proximity, { "In" });
    FeedObject(proximity, 2, nullptr);
    EXPECT_TRUE(Fired(proximity, { "In" }).empty());
    EXPECT_FLOAT_EQ(Output<float>(proximity, 0), 3.0f);
    // The owner is an object but no 3D entity, and is treated like a missing one.
    FeedObject(proximity, 2, owner);
    EXPECT_TRUE(Fired(proximity, { "In" }).empty());
    FeedObject(proximity, 2, b);
    b->SetPosition(30, 0, 0);
    // "Exit Range" rather than "Out Range" proves that the in-range state outlived the two runs
    // without a usable entity.
    EXPECT_EQ(Fired(proximity, { "In" }), Names{ "Exit Range" });

    // The barycentre of a shape whose mesh lies away from its origin.
    OX3dEntity* offset =
        Shape("Offset", NuVector(30, 0, 0), Mesh({ { -28, 0, 0 }, { -28, 1, 0 }, { -28, 0, 1 } }, { { 0, 1, 2 } }));
    FeedObject(proximity, 2, offset);
    // Measures B from its barycentre. The origin is 30 away, but the mesh lies near x = 30 - 28 =
    // 2, giving a distance of about 2.1. As the last state was out of range, the block enters.
    Feed(proximity, 3, 1);
    EXPECT_EQ(Fired(proximity, { "In" }), Names{ "Enter Range" });
    EXPECT_LT(Output<float>(proximity, 0), 3.0f);
}

TEST_F(TestBlocksTest, ProximityOutputsFollowItsSettingWithElse)
{
    OX3dEntity* a = Point("A", NuVector(0, 0, 0));
    OX3dEntity* b = Point("B", NuVector(1, 0, 0));
    OXBehavior* proximity = Block(ProximityGuid);
    Feed(proximity, 0, 10.0f);
    FeedObject(proximity, 1, a);
    FeedObject(proximity, 2, b);
    const struct
    {
        // The setting is a sum of bits: 1 for "In Range", 2 for "Out Range", 4 for "Enter Range",
        // 8 for "Exit Range". So 5 = 1 + 4 gives "In Range" and "Enter Range". "Else" joins in the
        // layouts where one of the bits is missing, and is absent for 3 as well as 15.
        int Setting;
        Names Outputs;
    } layouts[] = {
        { 12, { "Enter Range", "Exit Range", "Else" } },
        { 3, { "In Range", "Out Range" } },
        { 5, { "In Range", "Enter Range", "Else" } },
        { 15, { "In Range", "Out Range", "Enter Range", "Exit Range" } },
    };
    for (const auto& layout : layouts) {
        SetLocal(proximity, 1, layout.Setting);
        // Writing the local alone is not enough here; the callback is what brings the pins in line
        // with the setting.
        proximity->CallCallbackFunction(OXCB_SETTINGSEDITED);
        EXPECT_EQ(PinNames(proximity, true), layout.Outputs) << layout.Setting;
    }
    // A layout that already fits the setting keeps its pins.
    OXBehaviorIO* first = proximity->GetOutput(0);
    proximity->CallCallbackFunction(OXCB_SETTINGSEDITED);
    // Compares the pin itself, since names alone would also match if the pins had been destroyed
    // and made anew.
    EXPECT_EQ(proximity->GetOutput(0), first);

    // Staying in range with only the events enabled fires "Else".
    SetLocal(proximity, 1, 12);
    proximity->CallCallbackFunction(OXCB_SETTINGSEDITED);
    // Local 0 carries the state between runs. Set to 0 it counts as out of range, so the next run
    // at distance 1 fires "Enter Range".
    SetLocal(proximity, 0, 0);
    EXPECT_EQ(Fired(proximity, { "In" }), Names{ "Enter Range" });
    EXPECT_EQ(Fired(proximity, { "In" }), Names{ "Else" });
    b->SetPosition(10, 0, 0);
    EXPECT_EQ(Fired(proximity, { "In" }), Names{ "Exit Range" });
    EXPECT_EQ(Fired(proximity, { "In" }), Names{ "Else" });
}

// Sets up a segment from the origin to z = 20 and a block looking along it. Input 2 selects the
// test, 1 for boxes and 2 for faces; input 3 tells whether only marked obstacles count.
class ObjectBetweenTest : public TestBlocksTest
{
protected:
    void SetUp() override
    {
        TestBlocksTest::SetUp();
        attributes = context->GetAttributeManager();
        fixed = attributes->GetAttributeTypeByName("Fixed Obstacle");
        // A negative index means that the type is not registered yet; an existing one is used as
        // it is.
        if (fixed < 0)
            fixed = attributes->RegisterNewAttributeType("Fixed Obstacle", OXGUID(), OXCID_BEOBJECT, 0);
        from = Point("From", NuVector(0, 0, 0));
        to = Point("To", NuVector(0, 0, 20));
        between = Block(ObjectBetweenGuid);
        // The ends are fed once. The tests then just move them, as the block reads their positions
        // on each run.
        FeedObject(between, 0, from);
        FeedObject(between, 1, to);
    }

    OXAttributeManager* attributes = nullptr;
    int fixed = -1;
    OX3dEntity* from = nullptr;
    OX3dEntity* to = nullptr;
    OXBehavior* between = nullptr;
};

TEST_F(ObjectBetweenTest, BoxesReportTheFirstCandidateInListOrder)
{
    // Listed first though further away.
    OX3dEntity* far = Shape("Far", NuVector(0, 0, 15), Cube());
    OX3dEntity* near = Shape("Near", NuVector(0, 0, 5), Cube());
    OX3dEntity* aside = Shape("Aside", NuVector(5, 0, 10), Cube());
    for (OX3dEntity* obstacle : { far, near, aside })
        obstacle->SetAttribute(fixed);
    // A carrier of another class, and the ends themselves, are no candidates.
    OXBeObject* plain = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Plain"));
    plain->SetAttribute(fixed);
    to->SetAttribute(fixed);
    Feed(between, 2, 1);
    EXPECT_EQ(Fired(between, { "In" }), Names{ "Yes" });
    // Far stands at z = 15 and Near at z = 5, so this result can only come from the list order,
    // not from the distance.
    EXPECT_EQ(Output<OX_ID>(between, 0), far->GetID());

    // Out of the segment: the obstacle output keeps its value.
    to->SetPosition(0.0f, 10.0f, 0.0f);
    EXPECT_EQ(Fired(between, { "In" }), Names{ "No" });
    EXPECT_EQ(Output<OX_ID>(between, 0), far->GetID());

    // A missing end stands at the origin; a destroyed candidate is left out.
    FeedObject(between, 0, nullptr);
    to->SetPosition(0.0f, 0.0f, 20.0f);
    context->DestroyObject(far);
    // Far is gone and the segment runs from the origin to z = 20 again, which leaves Near as the
    // first candidate hit.
    EXPECT_EQ(Fired(between, { "In" }), Names{ "Yes" });
    EXPECT_EQ(Output<OX_ID>(between, 0), near->GetID());

    // Without "Test Only Obstacles" every 3D object is a candidate.
    FeedObject(between, 0, from);
    Shape("Unmarked", NuVector(0, 0, 2), Cube(0.5f));
    // Now neither cube on the segment is marked. Aside still is, but it stands 5 units off the
    // line, hence "No".
    near->RemoveAttribute(fixed);
    EXPECT_EQ(Fired(between, { "In" }), Names{ "No" });
    Feed(between, 3, 0);
    EXPECT_EQ(Fired(between, { "In" }), Names{ "Yes" });
    // Unmarked is closer, at z = 2 against 5, but was created after Near, so the list order
    // decides here too.
    EXPECT_STREQ(OXObject::Cast(context->GetObjectA(Output<OX_ID>(between, 0)))->GetName(), "Near");
}

// The triangle covers the half of its box where x + y is at most 0. At (0.5, 0.5) the sum is 1, so
// the segment meets the box only; at (-0.5, -0.5) it is -1 and the face is crossed.
TEST_F(ObjectBetweenTest, FacesMustBeCrossedInsideTheBox)
{
    // One triangle across the box's diagonal: the segment meets the box but
    // passes beside the triangle, or through it.
    OX3dEntity* wedge =
        Shape("Wedge", NuVector(0, 0, 10), Mesh({ { -1, -1, 0 }, { 1, -1, 0 }, { -1, 1, 0 } }, { { 0, 1, 2 } }));
    wedge->SetAttribute(fixed);
    from->SetPosition(0.5f, 0.5f, 0);
    to->SetPosition(0.5f, 0.5f, 20);
    Feed(between, 2, 1);
    EXPECT_EQ(Fired(between, { "In" }), Names{ "Yes" });
    Feed(between, 2, 2);
    EXPECT_EQ(Fired(between, { "In" }), Names{ "No" });
    from->SetPosition(-0.5f, -0.5f, 0);
    to->SetPosition(-0.5f, -0.5f, 20);
    EXPECT_EQ(Fired(between, { "In" }), Names{ "Yes" });
    EXPECT_EQ(Output<OX_ID>(between, 0), wedge->GetID());
    // In the shape's own frame: turned away, the triangle is missed.
    wedge->Rotate(0, 0, 1, 3.14159265f);
    // Half a turn about z moves the triangle to the side where x + y is at least 0, away from the
    // segment. The second half turn below restores it.
    EXPECT_EQ(Fired(between, { "In" }), Names{ "No" });
    // A segment ending before the face does not cross it.
    wedge->Rotate(0, 0, 1, 3.14159265f);
    // The face lies at z = 10, so the segment stops half a unit short of it.
    to->SetPosition(-0.5f, -0.5f, 9.5f);
    EXPECT_EQ(Fired(between, { "In" }), Names{ "No" });
}

// Gives the view tests a 320 by 240 render context and a block with its hierarchy test switched
// off.
class ViewFrustumTest : public TestBlocksTest
{
protected:
    void SetUp() override
    {
        TestBlocksTest::SetUp();
        OXRECT rect = { 0, 0, 320, 240 };
        view = context->GetRenderManager()->CreateRenderContext(nullptr, 0, &rect);
        // A failed assertion leaves SetUp at once, and GoogleTest then skips the test body, so the
        // tests never run with a null view.
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(context->GetBehaviorContext().CurrentRenderContext, view);
        // One frame sets the viewpoint's projection up.
        view->Render();
        frustum = Block(IsInViewFrustumGuid);
        Feed(frustum, 1, 0);
    }

    OXRenderContext* view = nullptr;
    OXBehavior* frustum = nullptr;
};

TEST_F(ViewFrustumTest, EntitiesInFrontOfTheViewpointAreInside)
{
    // Position and direction are read from the viewpoint, so the shapes land 20 units before and
    // behind it wherever it stands and looks.
    NuVector eye;
    view->GetViewpoint()->GetPosition(&eye);
    NuVector ahead;
    view->GetViewpoint()->GetOrientation(&ahead, nullptr);
    OX3dEntity* before = Shape("Before", eye + ahead * 20.0f, Cube());
    OX3dEntity* behind = Shape("Behind", eye - ahead * 20.0f, Cube());
    FeedObject(frustum, 0, before);
    EXPECT_EQ(Fired(frustum, { "In" }), Names{ "Inside" });
    EXPECT_EQ(Output<int>(frustum, 1), 1);
    FeedObject(frustum, 0, behind);
    EXPECT_EQ(Fired(frustum, { "In" }), Names{ "Outside" });
    EXPECT_EQ(Output<int>(frustum, 1), 0);
    // Partly in view: inside, not fully.
    OX3dEntity* huge = Shape("Huge", eye + ahead * 20.0f, Cube(100.0f));
    FeedObject(frustum, 0, huge);
    EXPECT_EQ(Fired(frustum, { "In" }), Names{ "Inside" });
    EXPECT_EQ(Output<int>(frustum, 1), 0);
    // The hierarchy test of entities in the render context's scene.
    view->AddObject(before);
    view->AddObject(behind);
    // Switches the hierarchy test on. Both cubes must give the same answers as before, now that
    // they belong to the view's scene.
    Feed(frustum, 1, 1);
    FeedObject(frustum, 0, behind);
    EXPECT_EQ(Fired(frustum, { "In" }), Names{ "Outside" });
    FeedObject(frustum, 0, before);
    EXPECT_EQ(Fired(frustum, { "In" }), Names{ "Inside" });
    // Neither a 3D nor a 2D entity: no output.
    FeedObject(frustum, 0, owner);
    EXPECT_TRUE(Fired(frustum, { "In" }).empty());
    FeedObject(frustum, 0, nullptr);
    EXPECT_TRUE(Fired(frustum, { "In" }).empty());
}

TEST_F(ViewFrustumTest, TwoDimensionalEntitiesAgainstTheViewRectangle)
{
    OX2dEntity* flat = OX2dEntity::Cast(context->CreateObject(OX2dEntity::ClassID, "Flat"));
    ASSERT_NE(flat, nullptr);
    FeedObject(frustum, 0, flat);
    NuRect viewRect;
    // The cases are placed relative to the rectangle the context reports, not to the size it was
    // created with.
    view->GetViewRect(&viewRect);
    const struct
    {
        NuRect Rect;
        const char* Fired;
        // Separate from the fired output: a rectangle straddling the right edge by 20 on either
        // side fires "Inside" but is not fully inside.
        int FullyInside;
    } cases[] = {
        { NuRect(10, 10, 50, 50), "Inside", 1 },
        { NuRect(viewRect.right - 20, 10, viewRect.right + 20, 50), "Inside", 0 },
        // Touching the right edge is outside; touching the left edge is inside.
        { NuRect(viewRect.right, 10, viewRect.right + 20, 50), "Outside", 0 },
        { NuRect(viewRect.left - 20, 10, viewRect.left, 50), "Inside", 0 },
    };
    for (const auto& c : cases) {
        flat->SetRect(c.Rect);
        EXPECT_EQ(Fired(frustum, { "In" }), Names{ c.Fired }) << c.Rect.left;
        EXPECT_EQ(Output<int>(frustum, 1), c.FullyInside) << c.Rect.left;
    }
    flat->SetRect(NuRect(10, 20, 30, 40));
    Step(frustum, { "In" });
    // In current behaviours output 0 holds the extents as one rectangle, here the same as the one
    // just set.
    const NuRect extents = Output<NuRect>(frustum, 0);
    EXPECT_EQ(extents.left, 10.0f);
    EXPECT_EQ(extents.bottom, 40.0f);

    // Older behaviours: the corners as two 2D vectors, "Fully Inside" not written.
    frustum->GetOutputParameter(0)->SetGUID(OXTYPE_2DVECTOR);
    frustum->GetOutputParameter(1)->SetGUID(OXTYPE_2DVECTOR);
    frustum->SetVersion(0x00020000);
    Step(frustum, { "In" });
    EXPECT_EQ(Output<Nu2DVector>(frustum, 0), Nu2DVector(10, 20));
    EXPECT_EQ(Output<Nu2DVector>(frustum, 1), Nu2DVector(30, 40));
}

} // namespace
