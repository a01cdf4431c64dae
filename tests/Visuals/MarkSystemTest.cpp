// The mark system: the fixed pool and the reuse of a material's oldest
// mark, life and fading, square marks on their referential, trails with
// their distances along the way, one draw a material with the depth bias
// (in batches past 16-bit indices), and the block's pins, settings and
// first use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "MarkSystem.h"
#include "MarkSystemBlock.h"
#include "NuBbox.h"
#include "RenderHooks.h"
#include "VisualsFixture.h"

namespace {

using visualstest::VisualsTest;

constexpr OXGUID MarkSystemGuid(0x09A06075, 0x760A4720);
constexpr OX_ID Rubber = 0;

MarkPlacement At(float x, float z = 0.0f)
{
    MarkPlacement placement;
    placement.Position = NuVector(x, 0.0f, z);
    return placement;
}

int RecordCount(const MarkGroup* group)
{
    int count = 0;
    for (const MarkRecord* record = group ? group->Newest : nullptr; record; record = record->Older)
        ++count;
    return count;
}

class MarkSystemTest : public VisualsTest
{
protected:
    void DrawMarks(MarkSystem& marks, float textureScale = 0.2f)
    {
        Render().Draws.clear();
        marks.Draw(Render(), *context, textureScale);
    }

    OXMaterial* Material(const char* name)
    {
        return static_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, name));
    }
};

TEST_F(MarkSystemTest, TheTwoHundredAndFirstMarkTakesTheOldestOfItsMaterial)
{
    MarkSystem marks(200);
    for (int mark = 0; mark < 201; ++mark)
        ASSERT_TRUE(marks.AddSquare(Rubber, At(static_cast<float>(mark))));
    EXPECT_EQ(marks.LiveCount(), 200);
    const MarkGroup* group = marks.GroupOf(Rubber);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(RecordCount(group), 200);
    EXPECT_FLOAT_EQ(group->Newest->Points[3].x, 200.0f - 0.5f);
    EXPECT_FLOAT_EQ(group->Oldest->Points[3].x, 1.0f - 0.5f) << "the first mark went";

    // A material whose group has no mark to give takes none.
    const OX_ID paint = Material("Paint")->GetID();
    EXPECT_FALSE(marks.AddSquare(paint, At(0.0f)));
    EXPECT_EQ(marks.GroupOf(paint), nullptr);
    EXPECT_EQ(marks.LiveCount(), 200);
}

// Lifespan 5000 and fading 1000, 100 ms a frame: opaque for 4 s, then a
// tenth less each frame, released in the frame after its life ran out. A
// life of 0 never ends and never fades; a fading time of 0 never fades.
TEST_F(MarkSystemTest, MarksLiveTheirLifespanAndFadeAtItsEnd)
{
    MarkSystem marks(4);
    MarkPlacement fading = At(0.0f);
    MarkPlacement forever = At(5.0f);
    forever.Lifespan = 0.0f;
    MarkPlacement abrupt = At(10.0f);
    abrupt.FadingTime = 0.0f;
    ASSERT_TRUE(marks.AddSquare(Rubber, abrupt));
    ASSERT_TRUE(marks.AddSquare(Rubber, forever));
    ASSERT_TRUE(marks.AddSquare(Rubber, fading));
    const MarkRecord* fade = marks.GroupOf(Rubber)->Newest;
    const MarkRecord* ever = fade->Older;
    const MarkRecord* cut = ever->Older;
    std::vector<int> alphas;
    for (int frame = 1; frame <= 50; ++frame) {
        marks.Update(100.0f);
        alphas.push_back(static_cast<int>(fade->PackedColor >> 24));
        ASSERT_EQ(marks.LiveCount(), 3) << frame;
    }
    EXPECT_EQ(alphas[39], 255) << "opaque after 4 s";
    EXPECT_EQ(alphas[40], 229);
    EXPECT_EQ(alphas[44], 127);
    EXPECT_EQ(alphas[48], 25);
    EXPECT_EQ(alphas[49], 0);
    EXPECT_LT(fade->Life, 0.0f);
    EXPECT_EQ(cut->PackedColor >> 24, 255u) << "no fading time, no fading";
    marks.Update(100.0f);
    EXPECT_EQ(marks.LiveCount(), 1) << "both released";
    for (int frame = 0; frame < 1000; ++frame)
        marks.Update(100.0f);
    EXPECT_EQ(marks.LiveCount(), 1);
    EXPECT_EQ(ever->PackedColor, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(ever->Life, 0.0f);
}

// The square lies across the normal; an empty rectangle takes the whole
// texture, another its part.
TEST_F(MarkSystemTest, SquaresLieOnTheirSurfaceWithTheirTextureRectangle)
{
    MarkSystem marks(4);
    MarkPlacement lifted = At(2.0f, 3.0f);
    lifted.Size = 2.0f;
    lifted.Offset = 0.5f;
    lifted.Coordinates = NuRect(0.0f, 0.0f, 0.5f, 0.5f);
    ASSERT_TRUE(marks.AddSquare(Rubber, lifted));
    MarkPlacement flat = At(0.0f);
    flat.Normal = NuVector();
    ASSERT_TRUE(marks.AddSquare(Rubber, flat));
    DrawMarks(marks);
    ASSERT_EQ(Render().Draws.size(), 1u);
    const RecordedDraw& draw = Render().Draws[0];
    ASSERT_EQ(draw.Positions.size(), 8u);
    EXPECT_EQ(draw.Type, 4);
    // Newest first: the flat one, whose zero normal counts as (0, 1, 0).
    for (int corner = 0; corner < 4; ++corner) {
        EXPECT_FALSE(std::isnan(draw.Positions[static_cast<size_t>(corner)].x));
        EXPECT_FLOAT_EQ(draw.Positions[static_cast<size_t>(corner)].y, 0.0f);
    }
    const std::pair<float, float> whole[4] = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } };
    const std::pair<float, float> quarter[4] = { { 0, 0 }, { 0.5f, 0 }, { 0, 0.5f }, { 0.5f, 0.5f } };
    for (int corner = 0; corner < 4; ++corner) {
        EXPECT_EQ(draw.TextureCoordinates[static_cast<size_t>(corner)], whole[corner]);
        EXPECT_EQ(draw.TextureCoordinates[static_cast<size_t>(4 + corner)], quarter[corner]);
        EXPECT_FLOAT_EQ(draw.Positions[static_cast<size_t>(4 + corner)].y, 0.5f) << "lifted along the normal";
        EXPECT_FLOAT_EQ(std::fabs(draw.Positions[static_cast<size_t>(4 + corner)].x - 2.0f), 1.0f);
        EXPECT_FLOAT_EQ(std::fabs(draw.Positions[static_cast<size_t>(4 + corner)].z - 3.0f), 1.0f);
    }
    EXPECT_EQ(std::vector<uint16_t>(draw.Indices.begin(), draw.Indices.begin() + 6),
              (std::vector<uint16_t>{ 0, 1, 2, 1, 3, 2 }));
    EXPECT_EQ(draw.Colors, std::vector<uint32_t>(8, 0xFFFFFFFFu));
}

// The draw lies in world space, a little in front: the depth term of the
// projection times 1.001; both matrices come back.
TEST_F(MarkSystemTest, EachMaterialIsDrawnOnceWithTheDepthBiasAndTheMatricesComeBack)
{
    Render().Projection.Data[3][2] = -2.0f;
    NuMatrix world;
    world.SetPosition(NuVector(7.0f, 8.0f, 9.0f));
    Render().SetWorldTransformationMatrix(world);
    Render().SetState(22, 3);
    MarkSystem marks(8);
    marks.AddSquare(Rubber, At(0.0f));
    marks.AddSquare(Material("Paint")->GetID(), At(1.0f));
    marks.AddSquare(Rubber, At(2.0f));
    DrawMarks(marks);
    ASSERT_EQ(Render().Draws.size(), 2u);
    std::vector<size_t> sizes;
    for (const RecordedDraw& draw : Render().Draws) {
        sizes.push_back(draw.Positions.size());
        EXPECT_FLOAT_EQ(draw.Projection.Data[3][2], -2.002f);
        EXPECT_EQ(draw.World, NuMatrix());
        EXPECT_EQ(draw.States.at(22), 1u);
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<size_t>{ 4, 8 }));
    EXPECT_FLOAT_EQ(Render().Projection.Data[3][2], -2.0f);
    EXPECT_EQ(Render().World, world);
    EXPECT_EQ(Render().GetState(22), 3u);
}

TEST_F(MarkSystemTest, ASquareFollowsItsReferentialAndGoesWithIt)
{
    OX3dEntity* wall = Entity("Wall", NuVector(10.0f, 0.0f, 0.0f));
    MarkSystem marks(4);
    MarkPlacement placement = At(1.0f);
    placement.Referential = wall;
    ASSERT_TRUE(marks.AddSquare(Rubber, placement));
    DrawMarks(marks);
    ASSERT_EQ(Render().Draws.size(), 1u);
    EXPECT_FLOAT_EQ(Render().Draws[0].Positions[3].x, 10.5f) << "carried by the wall's matrix";
    wall->SetPosition(20.0f, 0.0f, 0.0f);
    DrawMarks(marks);
    EXPECT_FLOAT_EQ(Render().Draws[0].Positions[3].x, 20.5f);
    context->DestroyObject(wall);
    DrawMarks(marks);
    EXPECT_TRUE(Render().Draws.empty());
    marks.Update(1.0f);
    EXPECT_EQ(marks.LiveCount(), 0) << "released at the next update";
}

// Points at 0, 1 and 3 along x: the distances along the trail are 0, 1
// and 3, times the texture scale; the first point takes its sides from the
// first segment; a point within 0.1 of the last, and an end with no trail,
// add nothing.
TEST_F(MarkSystemTest, TrailsRunAlongTheirPointsWithTheDistanceTravelled)
{
    MarkSystem marks(8);
    EXPECT_FALSE(marks.AddTrailPoint(Rubber, At(0.0f), true)) << "no trail to end";
    for (float x : { 0.0f, 1.0f, 3.0f })
        ASSERT_TRUE(marks.AddTrailPoint(Rubber, At(x), false));
    EXPECT_FALSE(marks.AddTrailPoint(Rubber, At(3.05f), false));
    EXPECT_EQ(marks.LiveCount(), 3);
    DrawMarks(marks, 0.5f);
    ASSERT_EQ(Render().Draws.size(), 1u);
    const RecordedDraw& draw = Render().Draws[0];
    ASSERT_EQ(draw.Positions.size(), 6u);
    // Newest first: 3, 1, 0; sides across the way, in the ground plane.
    const float distances[3] = { 3.0f, 1.0f, 0.0f };
    for (int point = 0; point < 3; ++point) {
        EXPECT_FLOAT_EQ(draw.TextureCoordinates[static_cast<size_t>(2 * point)].second, 0.5f * distances[point]);
        EXPECT_FLOAT_EQ(draw.TextureCoordinates[static_cast<size_t>(2 * point + 1)].second, 0.5f * distances[point]);
        EXPECT_FLOAT_EQ(draw.TextureCoordinates[static_cast<size_t>(2 * point)].first, 0.0f);
        EXPECT_FLOAT_EQ(draw.TextureCoordinates[static_cast<size_t>(2 * point + 1)].first, 1.0f);
        EXPECT_FLOAT_EQ(std::fabs(draw.Positions[static_cast<size_t>(2 * point)].z), 0.5f);
        EXPECT_FLOAT_EQ(draw.Positions[static_cast<size_t>(2 * point)].x, distances[point]);
    }
    EXPECT_EQ(draw.Indices, (std::vector<uint16_t>{ 0, 2, 1, 2, 3, 1, 2, 4, 3, 4, 5, 3 }));

    ASSERT_TRUE(marks.AddTrailPoint(Rubber, At(4.0f), true));
    EXPECT_EQ(marks.GroupOf(Rubber)->Newest->BaseKind(), TrailEnd);
    ASSERT_TRUE(marks.AddTrailPoint(Rubber, At(9.0f), false));
    EXPECT_EQ(marks.GroupOf(Rubber)->Newest->BaseKind(), TrailStart) << "a new trail after the end";
}

// Past 65,532 vertices a group goes in batches: 20,000 squares make two
// draws, and a trail of 40,000 points keeps every one of its segments with
// every index inside its batch.
TEST_F(MarkSystemTest, LargeGroupsAreDrawnInBatchesOfSixteenBitIndices)
{
    MarkSystem squares(20000);
    for (int mark = 0; mark < 20000; ++mark)
        squares.AddSquare(Rubber, At(static_cast<float>(mark)));
    DrawMarks(squares);
    ASSERT_EQ(Render().Draws.size(), 2u);
    EXPECT_EQ(Render().Draws[0].Positions.size() + Render().Draws[1].Positions.size(), 80000u);

    MarkSystem trail(40000);
    for (int point = 0; point < 40000; ++point)
        ASSERT_TRUE(trail.AddTrailPoint(Rubber, At(static_cast<float>(point)), false));
    DrawMarks(trail);
    ASSERT_GE(Render().Draws.size(), 2u);
    int triangles = 0;
    for (const RecordedDraw& draw : Render().Draws) {
        EXPECT_LE(draw.Positions.size(), 65532u);
        EXPECT_LT(*std::max_element(draw.Indices.begin(), draw.Indices.end()), draw.Positions.size());
        triangles += draw.IndexCount / 3;
    }
    EXPECT_EQ(triangles, 2 * (40000 - 1));
}

class MarkSystemBlockTest : public VisualsTest
{
protected:
    void SetUp() override
    {
        VisualsTest::SetUp();
        if (HasFatalFailure())
            return;
        Render();
        block = Block(MarkSystemGuid);
        FeedDefaults(block);
    }

    MarkSystem* Marks() { return FindMarkSystem(context, block->GetID()); }

    OXBehavior* block = nullptr;
};

// The block with no Create nor Load makes its marks on first use; "On"
// clears them; "Off" keeps them and draws nothing more.
TEST_F(MarkSystemBlockTest, MarksAreMadeOnFirstUseAndDrawnEveryFrameTheBlockRuns)
{
    EXPECT_EQ(Marks(), nullptr);
    const auto on = RunWith(block, { 0, 2 });
    EXPECT_EQ(on.Result, BlockAccess::ActivateNextFrame);
    EXPECT_TRUE(on.Outputs[0]);
    EXPECT_TRUE(on.Outputs[2]);
    ASSERT_NE(Marks(), nullptr);
    EXPECT_EQ(Marks()->Capacity(), 200);
    EXPECT_EQ(Marks()->LiveCount(), 1);
    EXPECT_EQ(Render().Post.count({ DrawMarks, BehaviorArgument(*block) }), 1u);
    RunWith(block, { 2 });
    EXPECT_EQ(Marks()->LiveCount(), 2) << "squares at the same place are two marks";
    RunWith(block, { 0 });
    EXPECT_EQ(Marks()->LiveCount(), 0);
    RunWith(block, { 2 });
    const auto off = RunWith(block, { 1 });
    EXPECT_EQ(off.Result, BlockAccess::Done);
    EXPECT_EQ(Marks()->LiveCount(), 1);
}

TEST_F(MarkSystemBlockTest, ContinuousModeAddsAndRemovesExactlyItsPins)
{
    block->CallCallbackFunction(CallbackCreate);
    const int parameters = block->GetInputParameterCount();
    SetLocal(block, 2, 1);
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    ASSERT_EQ(block->GetInputCount(), 4);
    EXPECT_STREQ(block->GetInput(3)->GetName(), "End Mark");
    EXPECT_STREQ(block->GetOutput(3)->GetName(), "Exit End Mark");
    ASSERT_EQ(block->GetInputParameterCount(), parameters + 1);
    EXPECT_EQ(InputParameterNames(block).back(), "Texture Scale");
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(block->GetInputCount(), 4) << "applied once";

    FeedDefaults(block);
    RunWith(block, { 2 });
    Feed(block, 0, NuVector(2.0f, 0.0f, 0.0f));
    RunWith(block, { 2 });
    Feed(block, 0, NuVector(4.0f, 0.0f, 0.0f));
    const auto end = RunWith(block, { 3 });
    EXPECT_TRUE(end.Outputs[3]);
    EXPECT_EQ(Marks()->GroupOf(0)->Newest->BaseKind(), TrailEnd);

    SetLocal(block, 2, 0);
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(block->GetInputCount(), 3);
    EXPECT_EQ(block->GetOutputCount(), 3);
    EXPECT_EQ(block->GetInputParameterCount(), parameters);
}

TEST_F(MarkSystemBlockTest, MaximumMarksResizesThePoolAndKeepsAtLeastOneRecord)
{
    block->CallCallbackFunction(OXCB_LOAD);
    for (const auto& [maximum, capacity] : { std::pair{ 12, 12 }, { 0, 1 }, { -5, 1 } }) {
        SetLocal(block, 1, maximum);
        block->CallCallbackFunction(OXCB_SETTINGSEDITED);
        EXPECT_EQ(Marks()->Capacity(), capacity) << maximum;
    }
    block->CallCallbackFunction(CallbackDelete);
    EXPECT_EQ(Marks(), nullptr);
}

// A plain 3D entity is never culled before its marks; an object keeps its
// own box.
TEST_F(MarkSystemBlockTest, ASupportingEntityDrawsTheMarksAfterItself)
{
    OX3dEntity* plain = Entity("Ground");
    block->SetLocalParameterObject(3, plain);
    RunWith(block, { 2 });
    EXPECT_TRUE(Render().Post.empty());
    EXPECT_FLOAT_EQ(plain->GetBoundingBox(1).Max.x, 10000.0f);

    OX3dEntity* object = Object("Road", NuVector(), Square("Road", 2.0f));
    block->SetLocalParameterObject(3, object);
    RunWith(block, { 2 });
    EXPECT_FLOAT_EQ(object->GetBoundingBox(1).Max.x, 2.0f);
}

} // namespace
