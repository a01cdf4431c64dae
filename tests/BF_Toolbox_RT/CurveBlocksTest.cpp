// The curve blocks on small curves of the render engine.
#include <fstream>
#include <random>
#include "Blocks/ToolboxCurveBlocks.h"

#include "NuBbox.h"
#include "OXCurve.h"
#include "OXCurvePoint.h"
#include "OXGroup.h"
#include "ToolboxFixture.h"

namespace toolboxtest {
namespace {

class CurveBlocksTest : public ToolboxTest
{
protected:
    OXCurve* Curve(const std::vector<NuVector>& points)
    {
        OXCurve* curve = OXCurve::Cast(context->CreateObject(43, "Curve"));
        for (const NuVector& position : points) {
            OXCurvePoint* point = OXCurvePoint::Cast(context->CreateObject(36, "Point"));
            point->SetPosition(&position);
            point->SetLinear(1);
            curve->AddControlPoint(point);
        }
        curve->Update();
        return curve;
    }
};

TEST_F(CurveBlocksTest, CheckCurveCollisionOnOpenPolylines)
{
    const NuBbox unit(NuVector(-1, -1, -1), NuVector(1, 1, 1));
    owner->SetBoundingBox(&unit, 1);
    OXGroup* walls = OXGroup::Cast(context->CreateObject(OXCID_GROUP, "Walls"));
    OXBehavior* check = Block(CheckCurveCollisionGuid);
    FeedDefaults(check);
    FeedObject(check, 0, walls);
    Run(check);
    EXPECT_TRUE(check->IsOutputActive(1)) << "an empty group";
    EXPECT_FLOAT_EQ(Output<float>(check, 0), 1e12f);

    // A wall through the box along X only; its closing segment would not be one.
    walls->AddObject(Curve({ NuVector(-5, 0.5f, 0.5f), NuVector(5, 0.5f, 0.5f), NuVector(5, 9, 9) }));
    Run(check);
    EXPECT_TRUE(check->IsOutputActive(0));
    EXPECT_FALSE(check->IsOutputActive(1));
    owner->SetPosition(0.0f, 0.5f, 0.5f);
    Run(check);
    EXPECT_NEAR(Output<float>(check, 0), 0.0f, 1e-5f) << "on the segment";

    owner->SetPosition(0.0f, 5.0f, -3.0f);
    check->ActivateOutput(0, 0);
    Run(check);
    EXPECT_TRUE(check->IsOutputActive(1));
    // Only the open polyline's two segments count: back from (5, 9, 9) to the start is none.
    EXPECT_GT(Output<float>(check, 0), 0.0f);

    SetLocal(check, 0, 0);
    check->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_FALSE(check->IsOutputParameterEnabled(0));
}

TEST(SegmentCrossesBox, SidesAndCorners)
{
    const NuBbox box(NuVector(-1, -1, -1), NuVector(1, 1, 1));
    EXPECT_TRUE(SegmentCrossesBox(NuVector(-3, 0, 0), NuVector(3, 0, 0), box));
    EXPECT_TRUE(SegmentCrossesBox(NuVector(0, 0, 0), NuVector(0.1f, 0, 0), box));
    EXPECT_FALSE(SegmentCrossesBox(NuVector(2, 2, -5), NuVector(2, 2, 5), box));
    EXPECT_FALSE(SegmentCrossesBox(NuVector(-3, 0, 0), NuVector(-2, 0, 0), box));
    // Beside a corner: only the cross axes separate it.
    EXPECT_FALSE(SegmentCrossesBox(NuVector(0, 2.5f, 0), NuVector(2.5f, 0, 0), box));
}

TEST_F(CurveBlocksTest, GetCurvePointNamesItByCopy)
{
    OXCurve* curve = Curve({ NuVector(0, 0, 0), NuVector(1, 0, 0) });
    OXBehavior* get = Block(GetCurvePointGuid, ScriptOf(curve));
    Feed(get, 0, 1);
    EXPECT_EQ(Run(get).Result, OXBR_OK);
    OXObject* point = get->GetOutputParameterObject(0);
    EXPECT_EQ(point, curve->GetControlPoint(1));
    ASSERT_NE(point, nullptr);
    EXPECT_STREQ(point->GetName(), "Curvepoints");
    EXPECT_NE(point->GetName(), "Curvepoints") << "a copy, not the library's text";
    Feed(get, 0, 2);
    const blockharness::BlockRun run = Run(get);
    EXPECT_TRUE(run.OutActive);
    EXPECT_EQ(console, (std::vector<std::string>{ "no CurvePoint!" }));
    EXPECT_EQ(get->GetOutputParameterObject(0), point);
}

TEST_F(CurveBlocksTest, NearestCurvePositionPrefersTheHeightBand)
{
    // A square loop whose far side is raised to 10.
    OXCurve* loop = Curve({ NuVector(0, 0, 0), NuVector(10, 0, 0), NuVector(10, 10, 10), NuVector(0, 10, 10) });
    OXBehavior* nearest = Block(NearestCurvePositionGuid);
    FeedDefaults(nearest);
    FeedObject(nearest, 0, loop);
    const struct
    {
        NuVector Position;
        NuVector Expected;
    } cases[] = {
        // Nearer in space to the raised side, but in the band of the low one.
        { NuVector(5, 2, 9), NuVector(5, 0, 0) },
        { NuVector(5, 0, 1), NuVector(5, 0, 0) },
        { NuVector(5, 0, 9), NuVector(5, 0, 0) },
        // Out of every band: the nearest in space, on the raised side.
        { NuVector(5, 20, 9), NuVector(5, 10, 10) },
    };
    for (const auto& entry : cases) {
        Feed(nearest, 1, entry.Position);
        nearest->ActivateOutput(0, 0);
        Run(nearest);
        EXPECT_TRUE(nearest->IsOutputActive(0));
        ExpectNear(Output<NuVector>(nearest, 0), entry.Expected, 1e-3f);
    }
    // Over a control point: that point, at its share of the length.
    Feed(nearest, 1, NuVector(10, 0, 0));
    Run(nearest);
    ExpectNear(Output<NuVector>(nearest, 0), NuVector(10, 0, 0));
    EXPECT_NEAR(Output<float>(nearest, 1), loop->GetControlPoint(1)->GetLength() / loop->GetLength(), 1e-4f);
}

TEST_F(CurveBlocksTest, NearestCurvePositionWithoutATrack)
{
    OXBehavior* nearest = Block(NearestCurvePositionGuid);
    FeedDefaults(nearest);
    EXPECT_FALSE(Run(nearest).OutActive);
    FeedObject(nearest, 0, Curve({}));
    EXPECT_FALSE(Run(nearest).OutActive);
    EXPECT_EQ(console.size(), 2u);
    // Points on one vertical line: no length in the XZ plane, and none at all.
    FeedObject(nearest, 0, Curve({ NuVector(1, 0, 1), NuVector(1, 0, 1) }));
    Feed(nearest, 1, NuVector(1, 0, 2));
    EXPECT_TRUE(Run(nearest).OutActive);
    ExpectNear(Output<NuVector>(nearest, 0), NuVector(1, 0, 1));
    EXPECT_EQ(Output<float>(nearest, 1), 0.0f);
}

} // namespace
} // namespace toolboxtest

namespace toolboxtest {
namespace {

// Random closed rings in the XZ plane and queries, with the block's nearest
// points, for the independent check of NearestCurveOracle.py.
TEST_F(CurveBlocksTest, NearestCurveOracleCases)
{
    std::mt19937 random(1219);
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
    std::filesystem::create_directories("ToolboxOracles");
    std::ofstream cases("ToolboxOracles/nearest_curve_cases.txt");
    for (int index = 0; index < 200; ++index) {
        std::vector<NuVector> points;
        const int count = 3 + index % 5;
        for (int point = 0; point < count; ++point)
            points.push_back(NuVector(coordinate(random), 0.0f, coordinate(random)));
        OXCurve* curve = Curve(points);
        const NuVector query(coordinate(random), 0.0f, coordinate(random));
        // A height band of 0 holds nothing: the nearest point in space, here in the XZ plane.
        const NearestCurvePosition nearest = FindNearestCurvePosition(*curve, query, 0.0f);
        ASSERT_TRUE(nearest.Found);
        cases << count;
        for (const NuVector& point : points)
            cases << ' ' << point.x << ' ' << point.z;
        cases << ' ' << query.x << ' ' << query.z << ' ' << nearest.Position.x << ' ' << nearest.Position.z << '\n';
        context->DestroyObject(curve);
    }
    EXPECT_TRUE(cases.good());
}

} // namespace
} // namespace toolboxtest
