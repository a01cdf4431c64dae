/*
 * Exercises a 2D curve made of control points: its ordering by x, its tangents and arc length,
 * evaluation by x with GetY or by fraction of length with GetPos, and its chunk formats. Tests
 * write a point's public fields directly and then call NotifyUpdate or Update, because the curve's
 * order, tangents and lengths are refreshed by that call and not by the write. Two helpers build
 * chunks by hand, one in the current format and one in the oldest, so that Read can be tried on
 * contents Dump would not give.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "OX2dCurve.h"
#include "OX2dCurvePoint.h"
#include "OXStateChunk.h"

namespace {

constexpr uint32_t PointDataFollows = 0x10000000;

// Moves point index to a position and flags it, then lets the curve catch up.
void EditPoint(OX2dCurve& curve, int index, Nu2DVector position, uint32_t flags = 0)
{
    OX2dCurvePoint* point = curve.GetControlPoint(index);
    ASSERT_NE(point, nullptr);
    point->m_Position = position;
    point->m_Flags = flags;
    // The fields were written without the curve knowing, so this call is what sorts and
    // recalculates. Afterwards the same index may name another point: moving point 0 to x 0.8 can
    // leave it at index 2.
    point->NotifyUpdate();
}

// Compares positions in order and checks that each point's m_Curve names this curve, which matters
// after a copy or a load. The count is asserted first so that the loop does not dereference a null
// point.
void ExpectPoints(OX2dCurve& curve, std::initializer_list<Nu2DVector> expected)
{
    ASSERT_EQ(curve.GetControlPointCount(), static_cast<int>(expected.size()));
    int index = 0;
    for (const Nu2DVector& position : expected) {
        EXPECT_EQ(curve.GetControlPoint(index)->m_Position, position) << "point " << index;
        EXPECT_EQ(curve.GetControlPoint(index)->m_Curve, &curve) << "point " << index;
        ++index;
    }
}

TEST(OX2dCurveTest, NewCurveKeepsAddedPointsSortedByX)
{
    OX2dCurve curve;
    // A new curve is not empty: it starts with the points (0, 0) and (1, 1), which the index
    // arithmetic in the other tests counts on.
    ExpectPoints(curve, {{0.0f, 0.0f}, {1.0f, 1.0f}});
    curve.AddControlPoint(Nu2DVector(0.5f, 0.2f));
    ExpectPoints(curve, {{0.0f, 0.0f}, {0.5f, 0.2f}, {1.0f, 1.0f}});
    EXPECT_EQ(curve.GetControlPoint(3), nullptr);
    EXPECT_EQ(curve.GetControlPoint(-1), nullptr);
}

TEST(OX2dCurveTest, EditedPointsAreResortedWithEqualXKeepingTheirOrder)
{
    OX2dCurve curve;
    curve.AddControlPoint(Nu2DVector(0.5f, 0.3f));
    curve.AddControlPoint(Nu2DVector(0.5f, 0.7f));
    ExpectPoints(curve, {{0.0f, 0.0f}, {0.5f, 0.3f}, {0.5f, 0.7f}, {1.0f, 1.0f}});
    // Point 0 moves past both points at x 0.5, which close up to indices 0 and 1 with 0.3 still
    // ahead of 0.7, the order they were added in.
    EditPoint(curve, 0, Nu2DVector(0.8f, 0.1f));
    ExpectPoints(curve, {{0.5f, 0.3f}, {0.5f, 0.7f}, {0.8f, 0.1f}, {1.0f, 1.0f}});
}

TEST(OX2dCurveTest, GetYFollowsTheDefaultCurve)
{
    // With its rescaled zero tangents the default curve has x(t) = t and
    // y(t) = 3t^2 - 2t^3.
    OX2dCurve curve;
    struct Case
    {
        float x;
        float y;
    };
    // For x = 0.25 the formula gives 3 * 0.0625 - 2 * 0.015625 = 0.15625. An x outside the curve
    // takes the y of the nearer end, so -3 gives 0 and 7 gives 1.
    const Case cases[] = {
        {0.0f, 0.0f}, {1.0f, 1.0f}, {0.1f, 0.028f}, {0.25f, 0.15625f}, {0.5f, 0.5f},
        {0.75f, 0.84375f}, {-3.0f, 0.0f}, {7.0f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(curve.GetY(c.x), c.y, 2e-5f) << "x " << c.x;
    EXPECT_EQ(curve.GetY(-3.0f), curve.GetY(0.0f));
}

TEST(OX2dCurveTest, GetYAtAControlPointIsThatPointsYExactly)
{
    OX2dCurve curve;
    curve.AddControlPoint(Nu2DVector(0.5f, 0.2f));
    curve.AddControlPoint(Nu2DVector(0.3f, 0.9f));
    for (int index = 0; index < curve.GetControlPointCount(); ++index) {
        const Nu2DVector position = curve.GetControlPoint(index)->m_Position;
        // The comparison is exact, without a tolerance: at a control point's x the stored y must
        // come back, not an approximation from solving the segment.
        EXPECT_EQ(curve.GetY(position.x), position.y) << "point " << index;
    }
}

TEST(OX2dCurveTest, LinearSegmentIsNotClampedWhileCurvedOnesStayInRange)
{
    OX2dCurve linear;
    EditPoint(linear, 1, Nu2DVector(1.0f, 2.0f));
    // The flag on a segment's left point is enough to make it linear; point 1 carries none. The y
    // then runs straight from 0 to 2, giving 1 at x 0.5.
    EditPoint(linear, 0, Nu2DVector(0.0f, 0.0f), OX_2DCURVEPOINT_LINEAR);
    EXPECT_FLOAT_EQ(linear.GetY(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(linear.GetY(0.25f), 0.5f);

    OX2dCurve curved;
    EditPoint(curved, 1, Nu2DVector(1.0f, 2.0f));
    // The added point lands at index 1, between (0, 0) and (1, 2). Its y of -1 and the last
    // point's 2 lie outside 0 to 1, yet the interpolated values must stay inside.
    curved.AddControlPoint(Nu2DVector(0.5f, -1.0f));
    for (OX2dCurvePoint* point : {curved.GetControlPoint(0), curved.GetControlPoint(1), curved.GetControlPoint(2)})
        point->m_Flags = OX_2DCURVEPOINT_TCB;
    // One Update after setting the three flags does the work of a NotifyUpdate for each point.
    curved.Update();
    // Between the points only: at a point's x its own y is the answer.
    for (int step = 1; step < 20; ++step) {
        // Step 10 is x = 0.5, the inner point itself, where the answer is its y of -1.
        if (step == 10)
            continue;
        const float y = curved.GetY(static_cast<float>(step) / 20.0f);
        EXPECT_GE(y, 0.0f) << "step " << step;
        EXPECT_LE(y, 1.0f) << "step " << step;
    }
}

TEST(OX2dCurveTest, GetYBeyondTheLastPointHoldsItsY)
{
    OX2dCurve curve;
    EditPoint(curve, 1, Nu2DVector(0.8f, 0.6f));
    EXPECT_EQ(curve.GetY(0.9f), 0.6f);
    EXPECT_EQ(curve.GetY(1.0f), 0.6f);
}

TEST(OX2dCurveTest, LinearCurveLengthAndPositions)
{
    OX2dCurve curve;
    EditPoint(curve, 0, Nu2DVector(0.0f, 0.0f), OX_2DCURVEPOINT_LINEAR);
    EXPECT_FLOAT_EQ(curve.GetLength(), std::sqrt(2.0f));
    // m_Length is 0 at the first point and the whole curve length at the last.
    EXPECT_EQ(curve.GetControlPoint(0)->m_Length, 0.0f);
    EXPECT_FLOAT_EQ(curve.GetControlPoint(1)->m_Length, std::sqrt(2.0f));

    struct Case
    {
        float step;
        Nu2DVector expected;
    };
    const Case cases[] = {
        {0.5f, {0.5f, 0.5f}}, {0.0f, {0.0f, 0.0f}}, {-1.0f, {0.0f, 0.0f}},
        {0.25f, {0.25f, 0.25f}}, {1.0f, {1.0f, 1.0f}}, {3.0f, {1.0f, 1.0f}},
    };
    // The step is a fraction of the length, held to 0..1: -1 gives the start and 3 the end. The -9
    // values show that GetPos really wrote its result.
    for (const Case& c : cases) {
        Nu2DVector position(-9.0f, -9.0f);
        ASSERT_EQ(curve.GetPos(c.step, &position), 0) << "step " << c.step;
        EXPECT_NEAR(position.x, c.expected.x, 1e-6f) << "step " << c.step;
        EXPECT_NEAR(position.y, c.expected.y, 1e-6f) << "step " << c.step;
    }
}

TEST(OX2dCurveTest, CurvedLengthIsTheSumOfItsSamples)
{
    // Default curve: x = t, y = 3t^2 - 2t^3; its arc is a little longer than the chord.
    OX2dCurve curve;
    // The chord is about 1.4142, so the two bounds leave the sampled length a narrow window.
    EXPECT_GT(curve.GetLength(), std::sqrt(2.0f));
    EXPECT_LT(curve.GetLength(), 1.5f);
    Nu2DVector middle;
    ASSERT_EQ(curve.GetPos(0.5f, &middle), 0);
    EXPECT_NEAR(middle.x, 0.5f, 1e-3f); // the arc is symmetric about its middle
    EXPECT_NEAR(middle.y, 0.5f, 1e-3f);
}

TEST(OX2dCurveTest, TcbInnerPointTangents)
{
    OX2dCurve curve;
    curve.AddControlPoint(Nu2DVector(2.0f, 0.0f));
    OX2dCurvePoint* inner = curve.GetControlPoint(1);
    ASSERT_EQ(inner->m_Position, Nu2DVector(1.0f, 1.0f));
    // The steps to the neighbors are (1, 1) before and (1, -1) after. The expected in-tangent
    // equals (1, 1) + 2 * (1, -1) = (3, -1), and the out-tangent is half of it.
    inner->m_Flags = OX_2DCURVEPOINT_TCB;
    inner->NotifyUpdate();
    EXPECT_EQ(inner->m_InTangent, Nu2DVector(3.0f, -1.0f));
    EXPECT_EQ(inner->m_OutTangent, Nu2DVector(1.5f, -0.5f));
}

TEST(OX2dCurveTest, TcbEndPointTangentsAndSteepTangentRescaling)
{
    OX2dCurve curve; // (0, 0), (1, 1)
    OX2dCurvePoint* first = curve.GetControlPoint(0);
    OX2dCurvePoint* last = curve.GetControlPoint(1);
    first->m_Flags = last->m_Flags = OX_2DCURVEPOINT_TCB;
    // The tension of 0.5 appears below as the factor 1 - 0.5 = 1/2 in both tangents of the first
    // point. The bias of 0.5 appears as 1 + 0.5 = 3/2 in the last point's in-tangent and 1 - 0.5 =
    // 1/2 in its out-tangent. The difference d between the points is (1, 1).
    first->m_Tension = 0.5f;
    last->m_Bias = 0.5f;
    curve.Update();
    EXPECT_EQ(first->m_InTangent, Nu2DVector(0.5f, 0.5f));   // 1/2 * 2 * 1/2 * 1 * d
    EXPECT_EQ(first->m_OutTangent, Nu2DVector(0.25f, 0.25f)); // 1/2 * 1 * 1/2 * 1 * d
    EXPECT_EQ(last->m_InTangent, Nu2DVector(1.5f, 1.5f));    // 1/2 * 2 * 1 * 3/2 * d
    EXPECT_EQ(last->m_OutTangent, Nu2DVector(0.25f, 0.25f)); // 1/2 * 1 * 1 * 1/2 * d

    // A tangent too steep is scaled until its x is the target (here d.x).
    first->m_Flags = 0;
    // Without the TCB flag, Update works on the tangent given here instead of computing one. Both
    // parts are scaled by the same factor, so the slope of 1 survives.
    first->m_OutTangent = Nu2DVector(1e-8f, 1e-8f);
    curve.Update();
    EXPECT_FLOAT_EQ(first->m_OutTangent.x, 1.0f);
    EXPECT_FLOAT_EQ(first->m_OutTangent.y, 1.0f);
}

TEST(OX2dCurveTest, DumpThenReadRestoresTheCurve)
{
    OX2dCurve source;
    source.AddControlPoint(Nu2DVector(0.4f, 0.7f));
    OX2dCurvePoint* inner = source.GetControlPoint(1);
    inner->m_Flags = OX_2DCURVEPOINT_TCB | OX_2DCURVEPOINT_LINEAR;
    inner->m_Tension = 0.25f;
    inner->m_Continuity = -0.5f;
    inner->m_Bias = 0.75f;
    source.GetControlPoint(2)->m_InTangent = Nu2DVector(0.3f, 2.0f);
    source.SetFittingCoeff(0.125f);
    // Update may rescale the tangents just set, so it runs before the dump; the source then holds
    // the final values that the loaded points are compared with.
    source.Update();

    OXStateChunk* chunk = source.Dump();
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->GetChunkClassID(), 14);
    EXPECT_EQ(chunk->GetDataVersion(), 10);
    // Identifier, its link, the id count, three ids, the coefficient, 12 words a point.
    EXPECT_EQ(chunk->GetDataSize(), 4 * (2 + 1 + 3 + 1 + 3 * 12));

    OX2dCurve loaded;
    EXPECT_EQ(loaded.Read(chunk), 0);
    DeleteOXStateChunk(chunk);
    // The loaded curve began with two points of its own, so a count of 3 shows that Read replaced
    // them rather than adding to them.
    ASSERT_EQ(loaded.GetControlPointCount(), 3);
    EXPECT_EQ(loaded.GetFittingCoeff(), 0.125f);
    EXPECT_EQ(loaded.GetLength(), source.GetLength());
    for (int index = 0; index < 3; ++index) {
        const OX2dCurvePoint& expected = *source.GetControlPoint(index);
        const OX2dCurvePoint& actual = *loaded.GetControlPoint(index);
        EXPECT_EQ(actual.m_Curve, &loaded);
        EXPECT_EQ(actual.m_Position, expected.m_Position) << "point " << index;
        EXPECT_EQ(actual.m_InTangent, expected.m_InTangent) << "point " << index;
        EXPECT_EQ(actual.m_OutTangent, expected.m_OutTangent) << "point " << index;
        EXPECT_EQ(actual.m_Flags, expected.m_Flags) << "point " << index;
        EXPECT_EQ(actual.m_Tension, expected.m_Tension) << "point " << index;
        EXPECT_EQ(actual.m_Continuity, expected.m_Continuity) << "point " << index;
        EXPECT_EQ(actual.m_Bias, expected.m_Bias) << "point " << index;
        EXPECT_EQ(actual.m_Length, expected.m_Length) << "point " << index;
    }
    EXPECT_EQ(loaded.Read(nullptr), -1);
}

TEST(OX2dCurveTest, CopyGivesThePointsToTheCopy)
{
    OX2dCurve source;
    source.AddControlPoint(Nu2DVector(0.5f, 0.2f));
    source.SetFittingCoeff(3.0f);
    OX2dCurve copy;
    // Assignment to a curve that already has its two default points must replace them.
    // ExpectPoints also checks that the points it holds name the copy as their curve.
    copy = source;
    ExpectPoints(copy, {{0.0f, 0.0f}, {0.5f, 0.2f}, {1.0f, 1.0f}});
    EXPECT_EQ(copy.GetLength(), source.GetLength());
    EXPECT_EQ(copy.GetFittingCoeff(), 3.0f);
}

// A chunk in the current format whose points are given by their flags words.
OXStateChunk* PointListChunk(float coefficient, std::initializer_list<uint32_t> flagWords)
{
    auto* chunk = new OXStateChunk(14);
    chunk->StartWrite();
    chunk->SetDataVersion(10);
    chunk->WriteIdentifier(0x100);
    // The length of the id sequence is the one place where the point count is written; the ids
    // themselves are zero. Each point then has a bare flags word and no position, tangent or other
    // data. The caller deletes the chunk.
    chunk->StartObjectIDSequence(static_cast<int>(flagWords.size()));
    for (size_t index = 0; index < flagWords.size(); ++index)
        chunk->WriteObjectIDSequence(0);
    chunk->WriteFloat(coefficient);
    for (uint32_t flags : flagWords)
        chunk->WriteDword(flags);
    chunk->CloseChunk();
    return chunk;
}

TEST(OX2dCurveTest, PointWithoutDataBitSetsOnlyItsFlags)
{
    OX2dCurve curve;
    // Moves the point off its default so that a Read which reset positions would show. The kept
    // points (0, 0.3) and (1, 1) with the linear flag give 0.3 + 0.5 * 0.7 = 0.65 at x 0.5.
    EditPoint(curve, 0, Nu2DVector(0.0f, 0.3f));
    OXStateChunk* chunk = PointListChunk(0.5f, {OX_2DCURVEPOINT_LINEAR, OX_2DCURVEPOINT_LINEAR});
    ASSERT_EQ(curve.Read(chunk), 0);
    delete chunk;
    ExpectPoints(curve, {{0.0f, 0.3f}, {1.0f, 1.0f}});
    EXPECT_EQ(curve.GetControlPoint(0)->m_Flags, OX_2DCURVEPOINT_LINEAR);
    EXPECT_EQ(curve.GetFittingCoeff(), 0.5f);
    EXPECT_FLOAT_EQ(curve.GetY(0.5f), 0.65f);

    // Points beyond those the curve had start from zero.
    chunk = PointListChunk(0.0f, {0, 0, 0});
    ASSERT_EQ(curve.Read(chunk), 0);
    delete chunk;
    // The zeroed point sorts after the one of equal x that came first.
    ExpectPoints(curve, {{0.0f, 0.3f}, {0.0f, 0.0f}, {1.0f, 1.0f}});
}

TEST(OX2dCurveTest, CurveWithFewerThanTwoPointsAnswersNothing)
{
    OX2dCurve curve;
    Nu2DVector position;
    EXPECT_EQ(curve.GetPos(0.5f, nullptr), -1);
    // One flags word shrinks the curve to a single point. GetY then answers 0, and GetPos fails
    // with -1 even with a valid output pointer.
    OXStateChunk* chunk = PointListChunk(0.0f, {0});
    ASSERT_EQ(curve.Read(chunk), 0);
    delete chunk;
    EXPECT_EQ(curve.GetControlPointCount(), 1);
    EXPECT_EQ(curve.GetY(0.5f), 0.0f);
    EXPECT_EQ(curve.GetPos(0.5f, &position), -1);
}

// The oldest format: a point count and one sub-chunk a point.
OXStateChunk* OldFormatChunk(uint32_t storedCount, int writtenPoints)
{
    // The point's data is spread over three sections: flags and position, then tension, continuity
    // and bias, then the in-tangent followed by the out-tangent. The stored words 1 and 7 must
    // come back as the TCB and linear bits.
    OXStateChunk point(0);
    point.StartWrite();
    point.WriteIdentifier(0x4000);
    point.WriteObjectID(0);
    point.WriteDword(1); // TCB
    point.WriteDword(7); // linear
    const Nu2DVector position(0.5f, 0.25f);
    point.WriteBufferNoSize(static_cast<int>(sizeof(position)), &position);
    point.WriteIdentifier(0x800);
    point.WriteFloat(0.1f);
    point.WriteFloat(0.2f);
    point.WriteFloat(0.3f);
    point.WriteIdentifier(0x1000);
    const Nu2DVector tangents[2] = {{4.0f, 5.0f}, {6.0f, 7.0f}};
    point.WriteBufferNoSize(static_cast<int>(sizeof(tangents)), tangents);
    point.CloseChunk();

    auto* chunk = new OXStateChunk(14);
    chunk->StartWrite();
    chunk->SetDataVersion(0);
    chunk->WriteIdentifier(0x40);
    chunk->WriteFloat(2.5f);
    chunk->WriteIdentifier(0x3F800);
    // The stored count is separate from the number of points written, so a test can claim more
    // points than the chunk holds.
    chunk->WriteDword(storedCount);
    for (int index = 0; index < writtenPoints; ++index) {
        chunk->WriteObjectID(0);
        chunk->WriteSubChunk(&point);
    }
    chunk->CloseChunk();
    return chunk;
}

TEST(OX2dCurveTest, ReadsTheOldestFormat)
{
    OX2dCurve curve;
    OXStateChunk* chunk = OldFormatChunk(1, 1);
    ASSERT_EQ(curve.Read(chunk), 0);
    delete chunk;
    EXPECT_EQ(curve.GetFittingCoeff(), 2.5f);
    ASSERT_EQ(curve.GetControlPointCount(), 1);
    const OX2dCurvePoint& point = *curve.GetControlPoint(0);
    EXPECT_EQ(point.m_Curve, &curve);
    EXPECT_EQ(point.m_Position, Nu2DVector(0.5f, 0.25f));
    EXPECT_EQ(point.m_Flags, OX_2DCURVEPOINT_TCB | OX_2DCURVEPOINT_LINEAR);
    EXPECT_EQ(point.m_Tension, 0.1f);
    EXPECT_EQ(point.m_Continuity, 0.2f);
    EXPECT_EQ(point.m_Bias, 0.3f);
    // The TCB flag is set, yet the stored tangents come back unchanged on this one-point curve.
    EXPECT_EQ(point.m_InTangent, Nu2DVector(4.0f, 5.0f));
    EXPECT_EQ(point.m_OutTangent, Nu2DVector(6.0f, 7.0f));
}

TEST(OX2dCurveTest, OldFormatCountBeyondTheDataIsIgnored)
{
    OX2dCurve curve;
    OXStateChunk* chunk = OldFormatChunk(0x7FFFFFFF, 1);
    // The impossible count is not an error: Read answers 0 and the curve keeps its two default
    // points.
    ASSERT_EQ(curve.Read(chunk), 0);
    delete chunk;
    ExpectPoints(curve, {{0.0f, 0.0f}, {1.0f, 1.0f}});
}

TEST(OX2dCurveTest, NotANumberInXDoesNotHangTheSort)
{
    OX2dCurve curve;
    curve.AddControlPoint(Nu2DVector(0.5f, 0.5f));
    // Ordering comparisons with a NaN are false, so no position for this point satisfies a sort
    // that waits for order. The test asks just that the calls return and the count holds, not
    // where the point ends up.
    EditPoint(curve, 1, Nu2DVector(std::nanf(""), 0.5f));
    EXPECT_EQ(curve.GetControlPointCount(), 3);
    curve.GetY(0.5f);
    Nu2DVector position;
    EXPECT_EQ(curve.GetPos(0.5f, &position), 0);
}

} // namespace
