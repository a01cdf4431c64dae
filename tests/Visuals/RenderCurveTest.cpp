// "Render Curve": the vertex and index counts of each mode, the tube's
// rings and back-and-forth strip, the texture running along the curve, the
// cull mode given back, steps of no length, curves too short to draw, and
// the line mesh coloured only when its colour changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Nu2DVector.h"
#include "OXCurve.h"
#include "OXCurvePoint.h"
#include "RenderCurve.h"
#include "RenderHooks.h"
#include "VisualsFixture.h"

namespace {

using visualstest::VisualsTest;

constexpr OXGUID RenderCurveGuid(0x215C7794, 0x7AC40F5D);
enum CurveInputs { SizeInput = 1, TextureScaleInput = 2, TextureOffsetInput = 3, TesselationInput = 6 };
constexpr int StripType = 5;

class RenderCurveTest : public VisualsTest
{
protected:
    // A curve through the points whose current mesh holds exactly them.
    OXCurve* Curve(const std::vector<NuVector>& points)
    {
        OXCurve* curve = OXCurve::Cast(context->CreateObject(OXCID_CURVE, "Curve"));
        EXPECT_NE(curve, nullptr);
        for (const NuVector& position : points) {
            OXCurvePoint* point = OXCurvePoint::Cast(context->CreateObject(OXCID_CURVEPOINT, "Point"));
            point->SetPosition(&position);
            point->SetLinear(1);
            curve->AddControlPoint(point);
        }
        curve->Update();
        curve->SetCurrentMesh(Mesh("Line", points, {}), 1);
        block = BlockOn(RenderCurveGuid, curve);
        FeedDefaults(block);
        return curve;
    }

    void Draw(OXCurve* curve, CurveRendering mode)
    {
        SetLocal(block, 0, static_cast<int>(mode));
        Render().Draws.clear();
        DrawRenderCurve(&Render(), curve, BehaviorArgument(*block));
    }

    static std::vector<NuVector> Line(int count)
    {
        std::vector<NuVector> points;
        for (int point = 0; point < count; ++point)
            points.emplace_back(static_cast<float>(point), 0.0f, 0.0f);
        return points;
    }

    OXBehavior* block = nullptr;
};

// Per mode: the draws and, for each, its vertices and indices (0 for an
// unindexed strip).
TEST_F(RenderCurveTest, EachModeDrawsItsVerticesAndIndices)
{
    struct Case
    {
        CurveRendering Mode;
        int Sides;
        int Points;
        std::vector<std::pair<size_t, size_t>> Draws;
    };
    const Case cases[] = {
        { CurveRendering::Plane, 3, 3, { { 6, 0 } } },
        { CurveRendering::Plane, 3, 2, { { 4, 0 } } },
        { CurveRendering::Cross, 3, 3, { { 6, 0 }, { 6, 0 } } },
        { CurveRendering::Tube, 1, 4, { { 12, 24 } } },
        { CurveRendering::Tube, 2, 4, { { 12, 24 } } },
        { CurveRendering::Tube, 8, 4, { { 32, 64 } } },
        { CurveRendering::Screen, 3, 3, { { 6, 0 } } },
        { CurveRendering::Plane, 3, 1, {} },
        { CurveRendering::Cross, 3, 1, {} },
        { CurveRendering::Tube, 3, 1, {} },
        { CurveRendering::Screen, 3, 1, {} },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(test.Mode) << ", " << test.Sides
                                          << " sides, " << test.Points << " points");
        OXCurve* curve = Curve(Line(test.Points));
        Feed(block, TesselationInput, test.Sides);
        Draw(curve, test.Mode);
        ASSERT_EQ(Render().Draws.size(), test.Draws.size());
        for (size_t draw = 0; draw < test.Draws.size(); ++draw) {
            const RecordedDraw& made = Render().Draws[draw];
            EXPECT_EQ(made.Type, StripType);
            EXPECT_EQ(made.Positions.size(), test.Draws[draw].first);
            EXPECT_EQ(made.Indices.size(), test.Draws[draw].second);
            for (const NuVector& position : made.Positions)
                EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z));
        }
    }
}

// Eight sides of radius 1 about the x axis: ring j at the angle j/8 of a
// turn, v = j/8 × sy, u along the curve; the strip joins ring j to ring
// j + 1 going forwards on even rings and backwards on odd ones, the last
// ring to the first.
TEST_F(RenderCurveTest, TheTubeIsRingsJoinedBackAndForth)
{
    OXCurve* curve = Curve(Line(3));
    Feed(block, TesselationInput, 8);
    Feed(block, TextureScaleInput, Nu2DVector(2.0f, 4.0f));
    Feed(block, TextureOffsetInput, 0.5f);
    Render().SetState(22, 3);
    Draw(curve, CurveRendering::Tube);
    ASSERT_EQ(Render().Draws.size(), 1u);
    const RecordedDraw& tube = Render().Draws[0];
    EXPECT_EQ(tube.States.at(22), 1u) << "drawn without culling";
    EXPECT_EQ(Render().GetState(22), 3u) << "the cull mode comes back";
    for (int ring = 0; ring < 8; ++ring)
        for (int point = 0; point < 3; ++point) {
            const size_t vertex = static_cast<size_t>(3 * ring + point);
            const NuVector position = tube.Positions[vertex];
            EXPECT_NEAR(position.x, static_cast<float>(point), 1e-5f);
            EXPECT_NEAR(std::hypot(position.y, position.z), 1.0f, 1e-5f);
            EXPECT_NEAR(tube.TextureCoordinates[vertex].first, 0.5f + 2.0f * static_cast<float>(point) / 2.0f, 1e-5f);
            EXPECT_NEAR(tube.TextureCoordinates[vertex].second, 4.0f * static_cast<float>(ring) / 8.0f, 1e-5f);
        }
    const std::vector<uint16_t> firstTwoRings(tube.Indices.begin(), tube.Indices.begin() + 12);
    EXPECT_EQ(firstTwoRings, (std::vector<uint16_t>{ 0, 3, 1, 4, 2, 5, 5, 8, 4, 7, 3, 6 }));
    const std::vector<uint16_t> lastRing(tube.Indices.end() - 6, tube.Indices.end());
    EXPECT_EQ(lastRing, (std::vector<uint16_t>{ 23, 2, 22, 1, 21, 0 }));
}

// The plane of width 1 with up +y along +x lies across z; u runs along the
// curve, v is 0 on one side and sy on the other, and the colour is white
// without a material. The screen ribbon gives the cull mode back too.
TEST_F(RenderCurveTest, RibbonsLieAcrossTheCurveWithTheTextureAlongIt)
{
    OXCurve* curve = Curve(Line(3));
    Feed(block, TextureScaleInput, Nu2DVector(1.0f, 3.0f));
    Draw(curve, CurveRendering::Plane);
    ASSERT_EQ(Render().Draws.size(), 1u);
    const RecordedDraw& plane = Render().Draws[0];
    for (int point = 0; point < 3; ++point) {
        const auto even = static_cast<size_t>(2 * point);
        EXPECT_NEAR(std::fabs(plane.Positions[even].z), 1.0f, 1e-5f);
        EXPECT_NEAR(plane.Positions[even].z, -plane.Positions[even + 1].z, 1e-5f);
        EXPECT_NEAR(plane.Positions[even].y, 0.0f, 1e-5f);
        EXPECT_FLOAT_EQ(plane.TextureCoordinates[even].first, static_cast<float>(point) / 2.0f);
        EXPECT_FLOAT_EQ(plane.TextureCoordinates[even].second, 0.0f);
        EXPECT_FLOAT_EQ(plane.TextureCoordinates[even + 1].second, 3.0f);
    }
    EXPECT_EQ(plane.Colors, std::vector<uint32_t>(6, 0xFFFFFFFFu));

    Render().SetState(22, 2);
    Render().View.SetPosition(NuVector(0.0f, 0.0f, 10.0f));
    Draw(curve, CurveRendering::Screen);
    ASSERT_EQ(Render().Draws.size(), 1u);
    EXPECT_EQ(Render().Draws[0].States.at(22), 1u);
    EXPECT_EQ(Render().Draws[0].View, NuMatrix()) << "drawn in camera space";
    EXPECT_EQ(Render().GetState(22), 2u);
    EXPECT_FLOAT_EQ(Render().View.GetPosition().z, 10.0f) << "the view comes back";
}

// A point repeated keeps the direction before it: no NaN anywhere.
TEST_F(RenderCurveTest, AStepOfNoLengthKeepsTheDirectionBeforeIt)
{
    OXCurve* curve = Curve({ NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(1, 0, 0), NuVector(2, 0, 0) });
    for (CurveRendering mode : { CurveRendering::Plane, CurveRendering::Cross, CurveRendering::Tube,
                                 CurveRendering::Screen }) {
        Draw(curve, mode);
        ASSERT_FALSE(Render().Draws.empty()) << static_cast<int>(mode);
        for (const RecordedDraw& draw : Render().Draws)
            for (const NuVector& position : draw.Positions)
                ASSERT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z))
                    << static_cast<int>(mode);
    }
}

// The line mesh takes the material's colour once; a mesh whose first
// vertex already has it is left alone.
TEST_F(RenderCurveTest, TheLineMeshIsRecolouredOnlyWhenItsColourDiffers)
{
    OXCurve* curve = Curve(Line(3));
    OXMaterial* red = AsMaterial(context->CreateObject(OXCID_MATERIAL, "Red"));
    red->SetDiffuse(NuColor(1.0f, 0.0f, 0.0f, 1.0f));
    FeedObject(block, 0, red);
    OXMesh* mesh = curve->GetCurrentMesh();
    Draw(curve, CurveRendering::Line);
    EXPECT_TRUE(Render().Draws.empty()) << "the mesh draws itself";
    for (int vertex = 0; vertex < 3; ++vertex)
        EXPECT_EQ(mesh->GetVertexColor(vertex), 0xFFFF0000u);
    mesh->SetVertexColor(2, 0xFF00FF00u);
    Draw(curve, CurveRendering::Line);
    EXPECT_EQ(mesh->GetVertexColor(2), 0xFF00FF00u) << "not rewritten";
}

// A tube past 16-bit indices (8,200 points, 8 sides) goes as a strip for
// each pair of neighbouring rings, cut along the curve, every index inside
// its draw and every quad of the tube drawn.
TEST_F(RenderCurveTest, ATubePastSixteenBitIndicesIsDrawnInPieces)
{
    OXCurve* curve = Curve(Line(8200));
    Feed(block, TesselationInput, 8);
    Draw(curve, CurveRendering::Tube);
    ASSERT_GT(Render().Draws.size(), 1u);
    size_t quads = 0;
    for (const RecordedDraw& draw : Render().Draws) {
        EXPECT_LE(draw.Positions.size(), 65532u);
        ASSERT_FALSE(draw.Indices.empty());
        EXPECT_LT(*std::max_element(draw.Indices.begin(), draw.Indices.end()), draw.Positions.size());
        quads += draw.Indices.size() / 2 - 1;
    }
    EXPECT_EQ(quads, 8u * (8200 - 1));
}

} // namespace
