// "Show Object Information": the box in the world or with the entity, the
// normals as lines of their stored length, the sphere's three circles, all
// drawn a little nearer with the projection given back. "Statistics": each
// output from its field when its setting bit is on, profiling on and off,
// and no drawing counts without a render context.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "NuBbox.h"
#include "ObjectInformation.h"
#include "OXContext.h"
#include "RenderHooks.h"
#include "VisualsFixture.h"

namespace {

using visualstest::VisualsTest;

constexpr OXGUID InformationGuid(0x17CB4C57, 0x00F525FB);
constexpr OXGUID StatisticsGuid(0x5FB70201, 0x65595AF3);
enum InformationInputs {
    ShowBoxInput = 0,
    BoxColorInput = 1,
    LocalInput = 2,
    ShowVertexNormalsInput = 4,
    VertexNormalsSizeInput = 6,
    ShowFaceNormalsInput = 7,
    ShowSphereInput = 10,
};
constexpr int LineListType = 2;
constexpr int LineStripType = 3;

class ObjectInformationTest : public VisualsTest
{
protected:
    void SetUp() override
    {
        VisualsTest::SetUp();
        if (HasFatalFailure())
            return;
        Render().Projection.Data[3][2] = -2.0f;
        // A box turned a quarter about y, at x = 10.
        box = Object("Box", NuVector(10.0f, 0.0f, 0.0f), Box("Box", NuVector(1.0f, 2.0f, 3.0f)));
        box->Rotate(0.0f, 1.0f, 0.0f, 1.5707964f);
        block = Block(InformationGuid);
        FeedDefaults(block);
        Aim(block, box);
    }

    void Draw()
    {
        Render().Draws.clear();
        Render().Post.clear();
        Run(block);
        ASSERT_EQ(Render().Post.count({ DrawObjectInformation, BehaviorArgument(*block) }), 1u);
        DrawObjectInformation(&Render(), BehaviorArgument(*block));
        EXPECT_FLOAT_EQ(Render().Projection.Data[3][2], -2.0f) << "the projection comes back";
    }

    OX3dEntity* box = nullptr;
    OXBehavior* block = nullptr;
};

TEST_F(ObjectInformationTest, WithEveryAidOffOnlyTheProjectionChangesAndComesBack)
{
    Feed(block, ShowBoxInput, 0);
    Draw();
    EXPECT_TRUE(Render().Draws.empty());
}

// In the world the box is axis-aligned about the turned entity (3 by 2 by 1
// half sizes); with "Local" it is the mesh's own box under the entity's
// matrix. Either way a line list of the twelve edges, a little nearer.
TEST_F(ObjectInformationTest, TheBoxIsAxisAlignedInTheWorldOrTurnsWithTheEntity)
{
    Feed(block, BoxColorInput, NuColor(1.0f, 0.0f, 0.0f, 1.0f));
    Draw();
    ASSERT_EQ(Render().Draws.size(), 1u);
    const RecordedDraw& world = Render().Draws[0];
    EXPECT_EQ(world.Type, LineListType);
    EXPECT_EQ(world.Indices, (std::vector<uint16_t>{ 0, 1, 0, 3, 2, 1, 2, 3, 2, 6, 6, 7, 6, 5, 5, 1, 5, 4, 4, 7, 4, 0,
                                                     7, 3 }));
    EXPECT_EQ(world.World, NuMatrix());
    EXPECT_FLOAT_EQ(world.Projection.Data[3][2], -2.0f * 1.008f);
    EXPECT_EQ(world.Colors, std::vector<uint32_t>(8, 0xFFFF0000u));
    EXPECT_NEAR(world.Positions[0].x, 13.0f, 1e-4f);
    EXPECT_NEAR(world.Positions[0].y, 2.0f, 1e-4f);
    EXPECT_NEAR(world.Positions[0].z, 1.0f, 1e-4f);
    EXPECT_NEAR(world.Positions[6].x, 7.0f, 1e-4f);

    Feed(block, LocalInput, 1);
    Draw();
    ASSERT_EQ(Render().Draws.size(), 1u);
    const RecordedDraw& local = Render().Draws[0];
    EXPECT_EQ(local.World, box->GetWorldMatrix());
    EXPECT_NEAR(local.Positions[0].x, 1.0f, 1e-5f);
    EXPECT_NEAR(local.Positions[0].z, 3.0f, 1e-5f);
}

// Normals of length 2 drawn at size 0.5 are lines of length 1; the sphere
// is three closed circles of 32 points; a box without a mesh shows only its
// box.
TEST_F(ObjectInformationTest, NormalsAreLinesOfTheirStoredLengthAndTheSphereThreeCircles)
{
    OXMesh* mesh = box->GetCurrentMesh();
    for (int vertex = 0; vertex < mesh->GetVertexCount(); ++vertex) {
        const NuVector twice(0.0f, 2.0f, 0.0f);
        mesh->SetVertexNormal(vertex, &twice);
    }
    Feed(block, ShowBoxInput, 0);
    Feed(block, ShowVertexNormalsInput, 1);
    Feed(block, VertexNormalsSizeInput, 0.5f);
    Feed(block, ShowFaceNormalsInput, 1);
    Feed(block, ShowSphereInput, 1);
    Draw();
    ASSERT_EQ(Render().Draws.size(), 5u);
    const RecordedDraw& vertexNormals = Render().Draws[0];
    EXPECT_EQ(vertexNormals.Type, LineListType);
    ASSERT_EQ(vertexNormals.Positions.size(), 16u);
    for (size_t line = 0; line < 8; ++line)
        EXPECT_NEAR((vertexNormals.Positions[2 * line + 1] - vertexNormals.Positions[2 * line]).y, 1.0f, 1e-5f);
    EXPECT_EQ(Render().Draws[1].Positions.size(), 24u) << "twelve faces";
    for (int circle = 2; circle < 5; ++circle) {
        const RecordedDraw& draw = Render().Draws[static_cast<size_t>(circle)];
        EXPECT_EQ(draw.Type, LineStripType);
        ASSERT_EQ(draw.Positions.size(), 32u);
        EXPECT_NEAR((draw.Positions.front() - draw.Positions.back()).Magnitude(), 0.0f, 1e-4f) << "closed";
        EXPECT_EQ(draw.World, box->GetWorldMatrix());
    }

    box->SetCurrentMesh(nullptr, 1);
    Feed(block, ShowBoxInput, 1);
    Draw();
    EXPECT_EQ(Render().Draws.size(), 1u);
}

class StatisticsTest : public VisualsTest
{
protected:
    void SetUp() override
    {
        VisualsTest::SetUp();
        if (HasFatalFailure())
            return;
        block = Block(StatisticsGuid);
        OXStats& stats = context->GetLastFrameStats();
        float* times = &stats.TotalFrameTime;
        for (int field = 0; field < 9; ++field)
            times[field] = static_cast<float>(field + 1);
        stats.ActiveObjectsExecuted = 10;
        stats.BehaviorsExecuted = 11;
        stats.BuildingBlockExecuted = 12;
        stats.BehaviorLinksParsed = 13;
        stats.BehaviorDelayedLinks = 14;
        Render().Stats.NbTrianglesDrawn = 20;
        Render().Stats.NbPointsDrawn = 21;
        Render().Stats.NbLinesDrawn = 22;
        Render().Stats.NbVerticesProcessed = 23;
        Render().Stats.NbObjectDrawn = 24;
        Clear();
    }

    void Clear()
    {
        for (int output = 0; output < block->GetOutputParameterCount(); ++output) {
            if (output == 0 || output <= 8) {
                const float none = -1.0f;
                block->GetOutputParameter(output)->SetValue(&none, sizeof(none));
            } else {
                const int none = -1;
                block->GetOutputParameter(output)->SetValue(&none, sizeof(none));
            }
        }
    }

    std::vector<double> Outputs()
    {
        std::vector<double> values;
        for (int output = 0; output < block->GetOutputParameterCount(); ++output)
            values.push_back(output <= 8 ? static_cast<double>(Output<float>(block, output))
                                         : static_cast<double>(Output<int>(block, output)));
        return values;
    }

    OXBehavior* block = nullptr;
};

// Outputs 0 to 18 from the frame time's rate, the nine times in their own
// order (total behaviour is the sixth field), the five counts, and the
// render counts of faces, lines, points, objects and vertices.
TEST_F(StatisticsTest, EveryOutputComesFromItsField)
{
    const auto on = RunWith(block, { 0 });
    EXPECT_EQ(on.Result, BlockAccess::ActivateNextFrame);
    EXPECT_TRUE(on.Outputs[0]);
    EXPECT_TRUE(context->IsProfilingEnable());
    EXPECT_EQ(Outputs(), (std::vector<double>{ 1000.0, 2, 3, 4, 5, 7, 8, 6, 9, 10, 11, 12, 13, 14, 20, 22, 21, 24,
                                               23 }));

    const auto off = RunWith(block, { 1 });
    EXPECT_EQ(off.Result, BlockAccess::Done);
    EXPECT_FALSE(context->IsProfilingEnable());
}

TEST_F(StatisticsTest, OnlyTheOutputsOfTheSetBitsAreWritten)
{
    SetLocal(block, 0, 0);
    SetLocal(block, 1, 0x40u);
    SetLocal(block, 2, 0u);
    SetLocal(block, 3, 0u);
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    for (int output = 0; output < 19; ++output)
        EXPECT_EQ(block->IsOutputParameterEnabled(output) != 0, output == 7) << output;
    RunWith(block, { 0 });
    std::vector<double> expected(19, -1.0);
    expected[7] = 6.0;
    EXPECT_EQ(Outputs(), expected);

    // A frame time of 0 is an infinite rate; without a render context no
    // drawing count is written.
    SetLocal(block, 0, 1);
    SetLocal(block, 3, 0x1Fu);
    context->GetLastFrameStats().TotalFrameTime = 0.0f;
    context->GetBehaviorContext().CurrentRenderContext = nullptr;
    RunWith(block, {});
    EXPECT_EQ(Output<float>(block, 0), std::numeric_limits<float>::infinity());
    EXPECT_EQ(Output<int>(block, 14), -1);
}

} // namespace
