// "Get Delta Time" in its two versions, "Per Second" over float arrays with
// its pairing of inputs and outputs, and "Random" by the output's type, each
// draw checked against the C runtime's generator written again.
#include <algorithm>
#include <cstdint>

#include "LogicsBlockGuids.h"
#include "LogicsBlockHarness.h"
#include "Nu2DVector.h"
#include "NuColor.h"
#include "NuRandom.h"
#include "NuRect.h"
#include "NuVector.h"
#include "OXBuiltinParameterTypes.h"

namespace {

using logicstest::LogicsTest;
using logicstest::Names;
using logicstest::RuntimeRandom;

// Both tests of the random block reach it through Typed(), so its inputs already follow the output
// type under test before any limit is fed.
class TimeAndRandomBlocksTest : public LogicsTest
{
protected:
    // Setting the type alone is not enough: the edited callback, called here by hand, is what lets
    // the block bring its limits in line. After Typed(RandomGuid, OXTYPE_VECTOR), input 1 is a
    // vector as well. Returns null when the block could not be made.
    OXBehavior* Typed(OXGUID block, OXGUID outputType)
    {
        OXBehavior* behavior = Block(block);
        if (behavior) {
            behavior->GetOutputParameter(0)->SetGUID(outputType);
            behavior->CallCallbackFunction(OXCB_EDITED);
        }
        return behavior;
    }
};

TEST_F(TimeAndRandomBlocksTest, DeltaTimeIsAFloatUnlessSavedByTheFirstVersion)
{
    OXBehavior* block = Block(logicstest::GetDeltaTimeGuid);
    ASSERT_NE(block, nullptr);
    // The load callback is run by hand, with the version left as the harness gives it, so the
    // output stays a float and 16.5 ms keeps its half.
    block->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(Step(block, { "In" }, 16.5).Fired, Names{ "Out" });
    EXPECT_FLOAT_EQ(Output<float>(block, 0), 16.5f);

    OXBehavior* older = Block(logicstest::GetDeltaTimeGuid);
    // The version and the integer output must be in place before the load callback, which decides
    // by them. The same 16.5 ms then comes out cut to 16.
    older->SetVersion(0x00010000);
    older->GetOutputParameter(0)->SetGUID(OXTYPE_INT);
    older->CallCallbackFunction(OXCB_LOAD);
    Step(older, { "In" }, 16.5);
    EXPECT_EQ(Output<int32_t>(older, 0), 16);
}

TEST_F(TimeAndRandomBlocksTest, PerSecondScalesEachInputIntoItsOutput)
{
    OXBehavior* block = Block(logicstest::PerSecondGuid);
    ASSERT_NE(block, nullptr);
    // These outputs join the one the block starts with, so the edited callback has to bring the
    // inputs to three. It copies the vector type to input 1, but turns the integer output 2 into a
    // float, and its input too.
    block->CreateOutputParameter("pOut 1", Type(OXTYPE_VECTOR));
    block->CreateOutputParameter("pOut 2", Type(OXTYPE_INT));
    block->CallCallbackFunction(OXCB_EDITED);
    ASSERT_EQ(block->GetInputParameterCount(), 3);
    EXPECT_STREQ(block->GetInputParameter(1)->GetName(), "pIn 1");
    EXPECT_EQ(block->GetInputParameter(1)->GetGUID(), OXTYPE_VECTOR);
    EXPECT_EQ(block->GetOutputParameter(2)->GetGUID(), OXTYPE_FLOAT);
    EXPECT_EQ(block->GetInputParameter(2)->GetGUID(), OXTYPE_FLOAT);

    Feed(block, 0, 90.0f);
    Feed(block, 1, NuVector(100.0f, -50.0f, 10.0f));
    const float untouched = 3.0f;
    // A value other than zero is put there first, so that an output left alone can be told from
    // one written with 0.
    block->SetOutputParameterValue(2, &untouched);
    EXPECT_EQ(Step(block, { "In" }, 20.0).Fired, Names{ "Out" });
    // The factor is milliseconds / 1000: at 20 ms, 90 * 0.02 = 1.8, and the vector (100, -50, 10)
    // becomes (2, -1, 0.2).
    EXPECT_FLOAT_EQ(Output<float>(block, 0), 1.8f);
    const NuVector scaled = Output<NuVector>(block, 1);
    EXPECT_FLOAT_EQ(scaled.x, 2.0f);
    EXPECT_FLOAT_EQ(scaled.y, -1.0f);
    EXPECT_FLOAT_EQ(scaled.z, 0.2f);
    // An input without a source leaves its output.
    EXPECT_EQ(Output<float>(block, 2), 3.0f);

    // An input holding fewer floats than its output sets only those.
    block->GetInputParameter(1)->SetDirectSource(nullptr);
    block->GetInputParameter(1)->SetGUID(OXTYPE_2DVECTOR);
    Feed(block, 1, Nu2DVector(10.0f, 20.0f));
    Step(block, { "In" }, 100.0);
    // At 100 ms the two floats give 10 * 0.1 = 1 and 20 * 0.1 = 2, while z still holds the 0.2 of
    // the step before.
    EXPECT_EQ(Output<NuVector>(block, 1), NuVector(1.0f, 2.0f, scaled.z));

    // The time is set in the context itself because the next Step is given none. No time passed
    // means a result of 0, not the input unscaled.
    context->GetBehaviorContext().DeltaTime = 0.0f;
    Step(block, { "In" });
    EXPECT_EQ(Output<float>(block, 0), 0.0f);

    // Inputs beyond the outputs go.
    context->DestroyObject(block->RemoveOutputParameter(2));
    // Taking an output away does not touch the inputs by itself; the edited callback then drops
    // the third one.
    block->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(block->GetInputParameterCount(), 2);
}

TEST_F(TimeAndRandomBlocksTest, RandomDrawsBetweenTheLimitsOfItsOutputsType)
{
    // Both generators start from one seed and must stay in step: each number the block takes has
    // to be matched by exactly one call of Next(), in the same order. A check added, removed or
    // moved shifts all that follow.
    NuSrand(4711);
    RuntimeRandom expected(4711);
    // The results are compared exactly, so the order of the float operations counts: multiply,
    // divide, then add. With limits 10 and 4, a draw of 0 gives 10 and one of 32767 gives 4.
    const auto draw = [&expected](float minimum, float maximum) {
        return (maximum - minimum) * static_cast<float>(expected.Next()) / 32767.0f + minimum;
    };

    OXBehavior* floats = Typed(logicstest::RandomGuid, OXTYPE_FLOAT);
    ASSERT_NE(floats, nullptr);
    // The minimum is above the maximum on purpose: the span is -6 and the block neither swaps nor
    // refuses the limits.
    Feed(floats, 0, 10.0f);
    Feed(floats, 1, 4.0f);
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(Fired(floats, { "In" }), Names{ "Out" });
        EXPECT_EQ(Output<float>(floats, 0), draw(10.0f, 4.0f));
    }

    OXBehavior* vectors = Typed(logicstest::RandomGuid, OXTYPE_VECTOR);
    EXPECT_EQ(vectors->GetInputParameter(1)->GetGUID(), OXTYPE_VECTOR);
    // Only the maximum is fed; the minimum counts as zero in each component. The components are
    // drawn in the order x, y, z.
    Feed(vectors, 1, NuVector(1.0f, 2.0f, 3.0f));
    Step(vectors, { "In" });
    const NuVector vector = Output<NuVector>(vectors, 0);
    EXPECT_EQ(vector.x, draw(0.0f, 1.0f));
    EXPECT_EQ(vector.y, draw(0.0f, 2.0f));
    EXPECT_EQ(vector.z, draw(0.0f, 3.0f));

    OXBehavior* colors = Typed(logicstest::RandomGuid, OXTYPE_COLOR);
    // Here only the minimum is fed, so each channel runs from 1 down to 0, alpha being drawn last.
    Feed(colors, 0, NuColor(1.0f, 1.0f, 1.0f, 1.0f));
    Step(colors, { "In" });
    const NuColor color = Output<NuColor>(colors, 0);
    EXPECT_EQ(color.r, draw(1.0f, 0.0f));
    EXPECT_EQ(color.g, draw(1.0f, 0.0f));
    EXPECT_EQ(color.b, draw(1.0f, 0.0f));
    EXPECT_EQ(color.a, draw(1.0f, 0.0f));

    OXBehavior* points = Typed(logicstest::RandomGuid, OXTYPE_2DVECTOR);
    Feed(points, 1, Nu2DVector(8.0f, -8.0f));
    Step(points, { "In" });
    const Nu2DVector point = Output<Nu2DVector>(points, 0);
    EXPECT_EQ(point.x, draw(0.0f, 8.0f));
    EXPECT_EQ(point.y, draw(0.0f, -8.0f));

    // Each edge is drawn between its limits, then the edges are put in order.
    OXBehavior* rectangles = Typed(logicstest::RandomGuid, OXTYPE_RECT);
    // Left falls in 0..10 and right in -10..0, so these two come out reversed; top in -10..0 and
    // bottom in 0..10 are in order already.
    Feed(rectangles, 1, NuRect(10.0f, -10.0f, -10.0f, 10.0f));
    for (int run = 0; run < 5; ++run) {
        Step(rectangles, { "In" });
        const NuRect rectangle = Output<NuRect>(rectangles, 0);
        // Each edge is drawn once into a local, in the order left, top, right, bottom. Calling
        // draw() inside min and max would take numbers the block never took.
        const float left = draw(0.0f, 10.0f);
        const float top = draw(0.0f, -10.0f);
        const float right = draw(0.0f, -10.0f);
        const float bottom = draw(0.0f, 10.0f);
        EXPECT_EQ(rectangle.left, std::min(left, right));
        EXPECT_EQ(rectangle.right, std::max(left, right));
        EXPECT_EQ(rectangle.top, std::min(top, bottom));
        EXPECT_EQ(rectangle.bottom, std::max(top, bottom));
    }

    // Booleans read no limits.
    OXBehavior* booleans = Typed(logicstest::RandomGuid, OXTYPE_BOOL);
    // A limit of a type foreign to the output stops a vector block from drawing, but not this one:
    // it still takes one number and keeps its lowest bit.
    booleans->GetInputParameter(0)->SetGUID(OXTYPE_STRING);
    for (int run = 0; run < 4; ++run) {
        Step(booleans, { "In" });
        EXPECT_EQ(Output<int32_t>(booleans, 0), expected.Next() & 1);
    }

    // Limits of another type than the output's, or a type it does not
    // know, write nothing and draw nothing.
    vectors->GetInputParameter(0)->SetGUID(OXTYPE_FLOAT);
    const NuVector kept = Output<NuVector>(vectors, 0);
    Step(vectors, { "In" });
    EXPECT_EQ(Output<NuVector>(vectors, 0), kept);
    OXBehavior* texts = Typed(logicstest::RandomGuid, OXTYPE_STRING);
    Step(texts, { "In" });
    Step(floats, { "In" });
    // This also proves that the two refused steps took nothing from the generator: had either
    // drawn, the expected number here would be behind the block's.
    EXPECT_EQ(Output<float>(floats, 0), draw(10.0f, 4.0f));
}

TEST_F(TimeAndRandomBlocksTest, RandomIntegersTruncateAndTheirProductWrapsOn32Bits)
{
    OXBehavior* block = Typed(logicstest::RandomGuid, OXTYPE_INT);
    ASSERT_NE(block, nullptr);
    const struct
    {
        int32_t Minimum;
        int32_t Maximum;
    } ranges[] = { { 0, 10 }, { -5, 5 }, { 0, 200000 }, { INT32_MIN, INT32_MAX } };
    for (const auto& range : ranges) {
        // Seeding both again for each range keeps a mismatch in one range from spilling into the
        // next.
        NuSrand(99);
        RuntimeRandom expected(99);
        Feed(block, 0, range.Minimum);
        Feed(block, 1, range.Maximum);
        for (int run = 0; run < 20; ++run) {
            Step(block, { "In" });
            const int64_t product = static_cast<int64_t>(range.Maximum) - range.Minimum;
            // The product is made in 64 bits and cut to 32. For 0..200000 a draw of 20000 gives
            // 4000000000, which wraps to -294967296, and / 32767 truncates to -9001, outside the
            // limits.
            const auto wrapped = static_cast<int32_t>(static_cast<uint32_t>(product * expected.Next()));
            // The sum is made unsigned because it may wrap too. For INT32_MIN..INT32_MAX the span
            // wraps to -1, so a draw of 32767 gives -1, and INT32_MIN - 1 becomes INT32_MAX.
            const auto value = static_cast<int32_t>(static_cast<uint32_t>(wrapped / 32767) +
                                                     static_cast<uint32_t>(range.Minimum));
            EXPECT_EQ(Output<int32_t>(block, 0), value) << range.Minimum << ".." << range.Maximum;
        }
    }
    // Max itself comes only from the largest draw.
    uint32_t seed = 0;
    // Looks for a seed whose first draw is the largest, with a new generator for each try. Then 10
    // * 32767 / 32767 is 10, while a draw of 32766 already truncates to 9.
    while (RuntimeRandom(seed).Next() != 32767)
        ++seed;
    Feed(block, 0, int32_t(0));
    Feed(block, 1, int32_t(10));
    NuSrand(seed);
    Step(block, { "In" });
    EXPECT_EQ(Output<int32_t>(block, 0), 10);
    NuSrand(seed + 1);
    Step(block, { "In" });
    EXPECT_LT(Output<int32_t>(block, 0), 10);
}

} // namespace
