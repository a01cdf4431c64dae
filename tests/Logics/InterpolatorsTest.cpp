// The interpolators: the generic block choosing its blend by the type of
// "C", the blocks of one type, colours through hue and saturation, and the
// orientations of two entities.
#include <cmath>

#include "LogicsBlockGuids.h"
#include "LogicsBlockHarness.h"
#include "MatrixInterpolation.h"
#include "Nu2DVector.h"
#include "NuColor.h"
#include "NuMatrix.h"
#include "NuQuaternion.h"
#include "NuRect.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"

namespace {

using logicstest::LogicsTest;
using logicstest::Names;

// Fixture for blocks that share one layout: inputs 0 and 1 hold the two operands, input 2 the
// factor, and output 0 the blended value. A test makes a block, then Blend feeds it, runs it once
// and hands back the result, so one block can serve several cases in a row.
class InterpolatorsTest : public LogicsTest
{
protected:
    template <class T>
    T Blend(OXBehavior* block, const T& a, const T& b, float t)
    {
        Feed(block, 0, a);
        Feed(block, 1, b);
        Feed(block, 2, t);
        // The run must come before the output is read, since that is when the block computes. The
        // check is an EXPECT because a fatal assertion cannot be used in a function that returns a
        // value.
        EXPECT_EQ(Fired(block, { "In" }), Names{ "Out" });
        return Output<T>(block, 0);
    }

    // An "Interpolator" whose "C" has the type.
    OXBehavior* Interpolator(OXGUID type, bool hsv = false)
    {
        OXBehavior* block = Block(logicstest::InterpolatorGuid);
        if (!block)
            return nullptr;
        // Both the hue setting in local 0 and the type of "C" are put in place before the
        // callback, because the block picks its function and retypes its operands when it gets
        // that message. Without the message it would go on blending floats.
        SetLocal(block, 0, int32_t(hsv ? 1 : 0));
        block->GetOutputParameter(0)->SetGUID(type);
        block->CallCallbackFunction(OXCB_EDITED);
        return block;
    }
};

void ExpectColor(const NuColor& actual, const NuColor& expected)
{
    // A tolerance is needed because a trip through hue and saturation rounds, and even plain
    // blends of values such as 0.1 are inexact.
    EXPECT_NEAR(actual.r, expected.r, 1e-5f);
    EXPECT_NEAR(actual.g, expected.g, 1e-5f);
    EXPECT_NEAR(actual.b, expected.b, 1e-5f);
    EXPECT_NEAR(actual.a, expected.a, 1e-5f);
}

TEST_F(InterpolatorsTest, FixedTypeBlocksBlendWithoutClamping)
{
    OXBehavior* floats = Block(logicstest::InterpolatorFloatGuid);
    ASSERT_NE(floats, nullptr);
    EXPECT_EQ(Blend(floats, 2.0f, 4.0f, 0.5f), 3.0f);
    // A factor past 1 runs on beyond the second operand: 2 + (4 - 2) * 1.5 = 5.
    EXPECT_EQ(Blend(floats, 2.0f, 4.0f, 1.5f), 5.0f);
    OXBehavior* integers = Block(logicstest::InterpolatorIntGuid);
    EXPECT_EQ(Blend(integers, int32_t(0), int32_t(100), 0.333f), 33);
    EXPECT_EQ(Blend(integers, int32_t(0), int32_t(-100), 0.5f), -50);
    OXBehavior* vectors = Block(logicstest::InterpolatorVectorGuid);
    EXPECT_EQ(Blend(vectors, NuVector(0.0f, 2.0f, 4.0f), NuVector(4.0f, 2.0f, 0.0f), 0.25f), NuVector(1.0f, 2.0f, 3.0f));
    OXBehavior* colors = Block(logicstest::InterpolatorColorGuid);
    // Alpha is blended like the other channels: from 1 to 0 at one half gives 0.5.
    ExpectColor(Blend(colors, NuColor(0.0f, 0.0f, 0.0f, 1.0f), NuColor(1.0f, 0.5f, 0.0f, 0.0f), 0.5f),
                NuColor(0.5f, 0.25f, 0.0f, 0.5f));
    OXBehavior* matrices = Block(logicstest::InterpolatorMatrixGuid);
    NuMatrix from;
    NuMatrix to;
    to.SetPosition(NuVector(4.0f, 0.0f, 0.0f));
    NuMatrix expected;
    expected.SetPosition(NuVector(1.0f, 0.0f, 0.0f));
    // The matrices differ in position alone, so a quarter of 4 gives x = 1 and the other elements
    // must come out unchanged.
    EXPECT_EQ(Blend(matrices, from, to, 0.25f), expected);
}

TEST_F(InterpolatorsTest, TheGenericBlockTakesTheBlendOfTheTypeOfC)
{
    // A new block blends floats until a message chooses again.
    OXBehavior* fresh = Block(logicstest::InterpolatorGuid);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Blend(fresh, 1.0f, 3.0f, 0.5f), 2.0f);

    OXBehavior* angles = Interpolator(OXTYPE_ANGLE);
    // The test sets the type of "C" only; the operands have to follow it through the callback.
    EXPECT_EQ(angles->GetInputParameter(0)->GetGUID(), OXTYPE_ANGLE);
    EXPECT_EQ(angles->GetInputParameter(1)->GetGUID(), OXTYPE_ANGLE);
    EXPECT_EQ(Blend(angles, 1.0f, 2.0f, 0.5f), 1.5f);
    OXBehavior* integers = Interpolator(OXTYPE_INT);
    // 10 + 10 * 0.55 is 15.5, so a result of 15 shows that the fraction is cut off, where rounding
    // to nearest would give 16.
    EXPECT_EQ(Blend(integers, int32_t(10), int32_t(20), 0.55f), 15);
    OXBehavior* euler = Interpolator(OXTYPE_EULERANGLES);
    EXPECT_EQ(Blend(euler, NuVector(), NuVector(2.0f, 4.0f, 6.0f), 0.5f), NuVector(1.0f, 2.0f, 3.0f));
    OXBehavior* points = Interpolator(OXTYPE_2DVECTOR);
    const Nu2DVector point = Blend(points, Nu2DVector(0.0f, 10.0f), Nu2DVector(10.0f, 0.0f), 0.3f);
    // 0.3 has no exact float form, so these two compare within a few units in the last place,
    // unlike the halves and quarters elsewhere.
    EXPECT_FLOAT_EQ(point.x, 3.0f);
    EXPECT_FLOAT_EQ(point.y, 7.0f);
    OXBehavior* rectangles = Interpolator(OXTYPE_RECT);
    const NuRect rectangle = Blend(rectangles, NuRect(0.0f, 0.0f, 2.0f, 2.0f), NuRect(2.0f, 2.0f, 6.0f, 10.0f), 0.5f);
    EXPECT_EQ(rectangle.left, 1.0f);
    EXPECT_EQ(rectangle.bottom, 6.0f);

    OXBehavior* rotations = Interpolator(OXTYPE_QUATERNION);
    EXPECT_EQ(rotations->GetInputParameter(0)->GetGUID(), OXTYPE_QUATERNION);
    const NuQuaternion quarter = NuQuaternion::FromRotation(NuVector(0.0f, 1.0f, 0.0f), 1.5707964f);
    const NuQuaternion half = Blend(rotations, NuQuaternion(), quarter, 0.5f);
    const NuQuaternion expected = BuildingBlocksShared::QuaternionSlerp(NuQuaternion(), quarter, 0.5f);
    EXPECT_FLOAT_EQ(half.y, expected.y);
    EXPECT_FLOAT_EQ(half.w, expected.w);
    // Half of a quarter turn is 45 degrees, whose quaternion has y = sin(22.5 degrees), about
    // 0.3827. This checks the result without relying on the library's own slerp; an unnormalised
    // linear blend would give about 0.3536.
    EXPECT_NEAR(half.y, std::sin(0.3926991f), 1e-6f);

    OXBehavior* matrices = Interpolator(OXTYPE_MATRIX);
    NuMatrix to;
    to.SetPosition(NuVector(0.0f, 8.0f, 0.0f));
    EXPECT_EQ(Blend(matrices, NuMatrix(), to, 0.5f).GetPosition(), NuVector(0.0f, 4.0f, 0.0f));

    const NuColor red(1.0f, 0.0f, 0.0f, 1.0f);
    const NuColor blue(0.0f, 0.0f, 1.0f, 1.0f);
    // The same two colours part the two modes: channel by channel they meet in a dark purple,
    // while through the hue disc they keep full value and meet in a pale magenta.
    ExpectColor(Blend(Interpolator(OXTYPE_COLOR), red, blue, 0.5f), NuColor(0.5f, 0.0f, 0.5f, 1.0f));
    ExpectColor(Blend(Interpolator(OXTYPE_COLOR, true), red, blue, 0.5f), NuColor(1.0f, 0.5f, 1.0f, 1.0f));

    // A type it has no blend for leaves the function and the operands.
    OXBehavior* texts = Interpolator(OXTYPE_STRING);
    EXPECT_EQ(texts->GetInputParameter(0)->GetGUID(), OXTYPE_FLOAT);
    // The helper did send the callback here, so the function equal to that of the untouched block
    // shows that the string type changed nothing.
    EXPECT_EQ(texts->GetFunction(), fresh->GetFunction());
}

TEST_F(InterpolatorsTest, HsvBlendsCrossTheHueDiscAndFallBackToRgbFromBlack)
{
    OXBehavior* block = Block(logicstest::InterpolatorHsvColorGuid);
    ASSERT_NE(block, nullptr);
    // Hue is the angle and saturation the radius of a point on the disc. Red at 0 and blue at 240
    // degrees have their midpoint at 300 degrees and radius 0.5, which at value 1 is (1, 0.5, 1).
    // From black the channels blend directly: a quarter of (0.2, 0.6, 1) is (0.05, 0.15, 0.25),
    // where the disc would give a red of 0.2. The last two rows check that factors 0 and 1 return
    // the operands.
    const struct
    {
        NuColor Start, End;
        float T;
        NuColor Expected;
    } cases[] = {
        { NuColor(1.0f, 0.0f, 0.0f, 1.0f), NuColor(0.0f, 0.0f, 1.0f, 1.0f), 0.5f, NuColor(1.0f, 0.5f, 1.0f, 1.0f) },
        // Red to green: a straight line through the disc, a yellow of half saturation.
        { NuColor(1.0f, 0.0f, 0.0f, 0.0f), NuColor(0.0f, 1.0f, 0.0f, 1.0f), 0.5f, NuColor(1.0f, 1.0f, 0.5f, 0.5f) },
        { NuColor(0.0f, 0.0f, 0.0f, 1.0f), NuColor(0.2f, 0.6f, 1.0f, 1.0f), 0.25f, NuColor(0.05f, 0.15f, 0.25f, 1.0f) },
        { NuColor(0.5f, 0.5f, 0.5f, 1.0f), NuColor(1.0f, 1.0f, 1.0f, 1.0f), 0.5f, NuColor(0.75f, 0.75f, 0.75f, 1.0f) },
        // Opposite hues of one saturation meet in the middle's grey.
        { NuColor(1.0f, 0.0f, 0.0f, 1.0f), NuColor(0.0f, 1.0f, 1.0f, 1.0f), 0.5f, NuColor(1.0f, 1.0f, 1.0f, 1.0f) },
        { NuColor(0.2f, 0.4f, 0.8f, 1.0f), NuColor(0.9f, 0.1f, 0.3f, 0.0f), 0.0f, NuColor(0.2f, 0.4f, 0.8f, 1.0f) },
        { NuColor(0.2f, 0.4f, 0.8f, 1.0f), NuColor(0.9f, 0.1f, 0.3f, 0.0f), 1.0f, NuColor(0.9f, 0.1f, 0.3f, 0.0f) },
    };
    // One block runs all the rows, so a row that falls back to RGB must not affect the next.
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.T);
        ExpectColor(Blend(block, expected.Start, expected.End, expected.T), expected.Expected);
    }
}

class ObjectOrientationTest : public InterpolatorsTest
{
protected:
    // The operands here are 3D entities, so this fixture turns on the render engine that the logic
    // harness leaves out.
    bool WithRenderEngine() const override { return true; }

    OX3dEntity* Entity(const char* name, const NuMatrix& world)
    {
        OX3dEntity* entity = OX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, name));
        EXPECT_NE(entity, nullptr);
        if (entity)
            entity->SetWorldMatrix(world);
        return entity;
    }
};

TEST_F(ObjectOrientationTest, BlendsTheEntitiesRotationsAndScalesTheRows)
{
    OXBehavior* block = Block(logicstest::InterpolatorObjectOrientationGuid);
    ASSERT_NE(block, nullptr);
    // A quarter turn about y with rows of length 3 and a position of 5, so that the test can tell
    // whether the entity's scale or position leaks into the result.
    NuMatrix quarter(NuVector(0.0f, 0.0f, -3.0f), NuVector(0.0f, 3.0f, 0.0f), NuVector(3.0f, 0.0f, 0.0f),
                     NuVector(5.0f, 5.0f, 5.0f));
    OX3dEntity* a = Entity("A", NuMatrix());
    OX3dEntity* b = Entity("B", quarter);
    // The entity inputs are fed object IDs, not pointers.
    Feed(block, 0, a->GetID());
    Feed(block, 1, b->GetID());
    Feed(block, 2, 0.5f);
    Feed(block, 3, NuVector(2.0f, 1.0f, 1.0f));
    EXPECT_EQ(Fired(block, { "In" }), Names{ "Out" });
    const NuMatrix result = Output<NuMatrix>(block, 0);
    const float half = std::sqrt(0.5f);
    // Midway the first row is (half, 0, -half), with half = cos(45 degrees), about 0.7071. "Scale"
    // doubles that row only, to about 1.414; the third row keeps its length.
    EXPECT_NEAR(result.Data[0][0], 2.0f * half, 1e-5f);
    EXPECT_NEAR(result.Data[0][2], -2.0f * half, 1e-5f);
    EXPECT_NEAR(result.Data[2][0], half, 1e-5f);
    EXPECT_NEAR(result.Data[1][1], 1.0f, 1e-5f);
    EXPECT_EQ(result.GetPosition(), NuVector());

    // Objects of unit scale: "Scale" goes, and the matrices are taken as they are.
    SetLocal(block, 0, int32_t(1));
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(block->GetInputParameterCount(), 3);
    // With this setting the rows are no longer normalised, so the entity must itself have unit
    // rows for the expected value to hold.
    b->SetWorldMatrix(NuMatrix(NuVector(0.0f, 0.0f, -1.0f), NuVector(0.0f, 1.0f, 0.0f), NuVector(1.0f, 0.0f, 0.0f),
                               NuVector()));
    Step(block, { "In" });
    EXPECT_NEAR(Output<NuMatrix>(block, 0).Data[0][0], half, 1e-5f);
    SetLocal(block, 0, int32_t(0));
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    // Fatal, because the next line reads the fourth input, which exists only once the setting is
    // cleared and the callback sent.
    ASSERT_EQ(block->GetInputParameterCount(), 4);
    EXPECT_STREQ(block->GetInputParameter(3)->GetName(), "Scale");

    // Without both entities "C" stays.
    const NuMatrix before = Output<NuMatrix>(block, 0);
    context->DestroyObject(b);
    EXPECT_EQ(Fired(block, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<NuMatrix>(block, 0), before);
}

} // namespace
