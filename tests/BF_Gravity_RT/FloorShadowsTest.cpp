// "BF Simple Shadow" and "BF RealShadowMapping": channels that follow the
// floors in and out, the fifty and sixteen floor limits, a size scale of 0,
// two blocks on one floor, the real shadow's points, and "Off" and "On"
// seen by the same render.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BlockAccess.h"
#include "BlockHarness.h"
#include "Blocks/FloorShadows.h"
#include "OX3dObject.h"
#include "OXFloorManager.h"
#include "OXLevel.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "RecordingRenderContext.h"
#include "TestMeshes.h"

namespace gravitytest {
namespace {

constexpr OXGUID SimpleShadowGuid(0x7F0517C2, 0x52CC76BB);
constexpr OXGUID RealShadowGuid(0x452816AF, 0x681A3A81);

TEST(RealShadowPoints, TheCentreIsWhereTheLineFromTheLightMeetsTheFloor)
{
    const NuVector floorMin(-3, -1, -3);
    const NuVector floorMax(3, 0, 3);
    // The centre is the target at height 5 carried down against the light vector: (0.2, 1, 0)
    // needs five lengths and lands at x = -1. With (1, 0.5, 0) it takes ten and lands at x = -10,
    // outside the floor's -3 to 3, so there is no shadow. A half width of 0 gives none either.
    const struct
    {
        const char* Name;
        NuVector LightVector;
        float HalfX, HalfZ;
        NuVector Centre;
        bool Shadowed;
    } cases[] = {
        { "straight above", NuVector(0, 5, 0), 1.0f, 2.0f, NuVector(0, 0, 0), true },
        { "slanted", NuVector(0.2f, 1, 0), 1.0f, 1.0f, NuVector(-1, 0, 0), true },
        { "far slanted", NuVector(1, 0.5f, 0), 1.0f, 1.0f, NuVector(-10, 0, 0), false },
        { "no extent", NuVector(0, 5, 0), 0.0f, 2.0f, NuVector(0, 0, 0), false },
    };
    for (const auto& entry : cases) {
        const NuVector target(0, 5, 0);
        const RealShadowPoints points = PlaceRealShadow(target, target + entry.LightVector, nullptr, 0.0f, entry.HalfX,
                                                        entry.HalfZ, floorMin, floorMax);
        // Index 4 is the centre; points 1 and 3 are checked below as corners, one on the low x
        // side and one on the high z side.
        ASSERT_TRUE(points.Placed[4]) << entry.Name;
        EXPECT_NEAR(points.Points[4].x, entry.Centre.x, 1e-4f) << entry.Name;
        EXPECT_NEAR(points.Points[4].z, entry.Centre.z, 1e-4f) << entry.Name;
        EXPECT_NEAR(points.Points[1].x, entry.Centre.x - entry.HalfX, 1e-4f) << entry.Name;
        EXPECT_NEAR(points.Points[3].z, entry.Centre.z + entry.HalfZ, 1e-4f) << entry.Name;
        EXPECT_EQ(points.Shadowed, entry.Shadowed) << entry.Name;
    }
    // A light vector without rise places nothing but the hit.
    const NuVector hit(0.5f, 0.0f, 0.5f);
    // Light and target share the height 5, so the light vector has a rise of 0 and there is no
    // length at which it would reach the floor. Point 0 is the hit passed in.
    const RealShadowPoints level =
        PlaceRealShadow(NuVector(0, 5, 0), NuVector(1, 5, 0), &hit, 0.0f, 1.0f, 1.0f, floorMin, floorMax);
    EXPECT_TRUE(level.Placed[0]);
    EXPECT_FALSE(level.Placed[1]);
    EXPECT_FALSE(level.Shadowed) << "a rectangle never placed has no extent";
}

// Puts a shadow block on the script of a ball of side 1, three units above the origin, with floors
// registered at the floor manager. A test activates the block with RunWith and then calls
// LaySimpleShadow or MapRealShadow itself in place of a real render, and reads the result from the
// material channels of the floor meshes.
class FloorShadowsTest : public blockharness::BlockHarness
{
protected:
    std::vector<std::string> Libraries() const override { return { GRAVITY_PATH, COLLISIONS_PATH }; }

    void SetUp() override
    {
        BlockHarness::SetUp();
        if (HasFatalFailure())
            return;
        level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        context->SetCurrentLevel(level);
        floors = static_cast<OXFloorManager*>(context->GetManagerByGuid(FLOOR_MANAGER_GUID));
        ASSERT_NE(floors, nullptr);
        render = std::make_unique<RecordingRenderContext>(context);
        // The context holds a plain pointer while the fixture owns the object, so TearDown has to
        // clear this before the render context is destroyed.
        context->GetBehaviorContext().CurrentRenderContext = render.get();
        ball = Entity("Ball", NuVector(0.0f, 3.0f, 0.0f), OXCID_3DOBJECT);
        ball->SetCurrentMesh(testmeshes::Box(context, NuVector(0.5f, 0.5f, 0.5f)), 1);
    }

    void TearDown() override
    {
        context->GetBehaviorContext().CurrentRenderContext = nullptr;
        // Destroyed before the base class tears down, because it was created on that class's
        // context.
        render.reset();
        BlockHarness::TearDown();
    }

    // The floor is a flat square reaching half units each way from its position; it has to be
    // registered with the manager as well as created.
    OX3dEntity* Floor(const std::string& name, const NuVector& position, float half = 3.0f)
    {
        OX3dEntity* floor = Entity(name.c_str(), position, OXCID_3DOBJECT);
        floor->SetCurrentMesh(testmeshes::Quad(context, -half, -half, half, half, 0.0f, 0.0f), 1);
        floors->AddFloorObject(floor, 0, 0, 0, 0, 0);
        return floor;
    }

    // The block sits in the ball's script, which makes the ball the object whose shadow is laid.
    OXBehavior* ShadowBlock(OXGUID guid)
    {
        OXBehavior* block = Block(guid, ScriptOf(ball));
        FeedDefaults(block);
        return block;
    }

    // Null while the block has no record, as before the first "On" or after "Off". The material is
    // looked up by its id on each call.
    OXMaterial* SimpleMaterial(OXBehavior* block)
    {
        SimpleShadowData* record = FindGravitySimpleShadow(*block);
        return record ? static_cast<OXMaterial*>(context->GetObjectA(record->MaterialId)) : nullptr;
    }
    OXMaterial* RealMaterial(OXBehavior* block)
    {
        return static_cast<OXMaterial*>(context->GetObjectA(ReadRealShadowData(*block).MaterialId));
    }
    // A missing material reads as -1, the same as a floor without the channel, so tests can ask
    // for a negative result in both cases.
    static int Channel(OX3dEntity* floor, OXMaterial* material)
    {
        return material ? floor->GetCurrentMesh()->FindChannel(material) : -1;
    }

    OXLevel* level = nullptr;
    OXFloorManager* floors = nullptr;
    std::unique_ptr<RecordingRenderContext> render;
    OX3dEntity* ball = nullptr;
};

TEST_F(FloorShadowsTest, SimpleShadowChannelsFollowTheFloorsInAndOut)
{
    OX3dEntity* ground = Floor("Ground", NuVector(0, 0, 0));
    // Reaches from x = 4 to 6 while the ground ends at 3, so the shadow, 2 wide, lies on one floor
    // at a time.
    OX3dEntity* step = Floor("Step", NuVector(5, 0, 0), 1.0f);
    OXBehavior* shadow = ShadowBlock(SimpleShadowGuid);
    ASSERT_EQ(RunWith(shadow, { 0 }).Result, BlockAccess::ActivateNextFrame);
    LaySimpleShadow(render.get(), *shadow);
    OXMaterial* material = SimpleMaterial(shadow);
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName(), "BF_SimpleShadow Material");
    ASSERT_GE(Channel(ground, material), 0);
    EXPECT_LT(Channel(step, material), 0);
    OXMesh* mesh = ground->GetCurrentMesh();
    EXPECT_EQ(mesh->GetChannelSourceBlend(Channel(ground, material)), 1u);
    EXPECT_EQ(mesh->GetChannelDestBlend(Channel(ground, material)), 3u);
    // The square of side 1 × 2 centred under the ball: a corner at (-3, -3)
    // lies 1.5 sides off the centre.
    float u = 0.0f;
    float v = 0.0f;
    mesh->GetVertexTextureCoordinates(0, &u, &v, Channel(ground, material));
    // Both come to 0.5 + 1.5 = 2. The corner is on the negative side of x and z, yet the
    // coordinates rise above 0.5, so the texture runs against both axes.
    EXPECT_NEAR(u, 0.5f + 3.0f / 2.0f, 1e-4f);
    EXPECT_NEAR(v, 0.5f + 3.0f / 2.0f, 1e-4f);

    ball->SetPosition(5.0f, 3.0f, 0.0f);
    // One call both takes the channel off the floor that was left and adds it to the new one.
    LaySimpleShadow(render.get(), *shadow);
    EXPECT_LT(Channel(ground, material), 0);
    EXPECT_GE(Channel(step, material), 0);

    // A size scale of 0 leaves this frame's floors as they were.
    Feed(shadow, 1, 0.0f);
    ball->SetPosition(0.0f, 3.0f, 0.0f);
    LaySimpleShadow(render.get(), *shadow);
    // The ball is over the ground again, yet the step keeps its channel: a scale of 0 neither adds
    // nor removes any.
    EXPECT_GE(Channel(step, material), 0);
    EXPECT_LT(Channel(ground, material), 0);

    // "Off" cleans up within the block's own run, without waiting for a render: channel, record
    // and material are gone right after it.
    EXPECT_EQ(RunWith(shadow, { 1 }).Result, BlockAccess::Done);
    EXPECT_LT(Channel(step, material), 0);
    EXPECT_EQ(FindGravitySimpleShadow(*shadow), nullptr);
    EXPECT_EQ(context->GetObjectByNameAndClass("BF_SimpleShadow Material", OXCID_MATERIAL, nullptr), nullptr);
}

TEST_F(FloorShadowsTest, FiftyFloorsForTheSimpleShadowSixteenForTheRealOne)
{
    std::vector<OX3dEntity*> tiles;
    // 51 tiles, one more than the limit, stacked 0.01 apart downwards under the ball. Index order
    // is both the order of registration and the order from the top, so the tile left out is the
    // last in either sense.
    for (int index = 0; index < 51; ++index)
        tiles.push_back(Floor("Tile " + std::to_string(index), NuVector(0, -0.01f * index, 0)));
    OXBehavior* simple = ShadowBlock(SimpleShadowGuid);
    RunWith(simple, { 0 });
    LaySimpleShadow(render.get(), *simple);
    EXPECT_EQ(FindGravitySimpleShadow(*simple)->FloorCount, 50);
    EXPECT_GE(Channel(tiles[49], SimpleMaterial(simple)), 0);
    EXPECT_LT(Channel(tiles[50], SimpleMaterial(simple)), 0);

    OXBehavior* real = ShadowBlock(RealShadowGuid);
    Feed(real, 0, NuVector(0, 10, 0));
    RunWith(real, { 0 });
    MapRealShadow(render.get(), *real);
    EXPECT_EQ(ReadRealShadowData(*real).FloorCount, 16);
    OXMaterial* material = RealMaterial(real);
    // Has to hold before going on, since the channel number is used as an index into the mesh
    // below.
    ASSERT_GE(Channel(tiles[15], material), 0);
    EXPECT_LT(Channel(tiles[16], material), 0);
    // Two blocks on one floor: a channel each.
    EXPECT_GE(Channel(tiles[0], SimpleMaterial(simple)), 0);
    OXMesh* mesh = tiles[0]->GetCurrentMesh();
    EXPECT_EQ(mesh->GetChannelSourceBlend(Channel(tiles[0], material)), 1u);
    EXPECT_EQ(mesh->GetChannelDestBlend(Channel(tiles[0], material)), 3u);
}

TEST_F(FloorShadowsTest, RealShadowOffAndOnInOneRenderBuildTheChannelsAgain)
{
    OX3dEntity* ground = Floor("Ground", NuVector(0, 0, 0));
    OXBehavior* real = ShadowBlock(RealShadowGuid);
    Feed(real, 0, NuVector(0, 10, 0));
    RunWith(real, { 0 });
    MapRealShadow(render.get(), *real);
    OXMaterial* material = RealMaterial(real);
    ASSERT_GE(Channel(ground, material), 0);
    EXPECT_EQ(ReadRealShadowData(*real).FloorCount, 1);

    // Both inputs are set without running the block, so the render call finds them together. It
    // has to remove the channels and build them again in one go, and use up "On" itself.
    real->ActivateInput(0, 1);
    real->ActivateInput(1, 1);
    MapRealShadow(render.get(), *real);
    EXPECT_GE(Channel(ground, material), 0);
    EXPECT_FALSE(real->IsInputActive(0));
    EXPECT_EQ(Local<int>(real, 1), 0) << "the block carries on";

    // "Off" alone: the render removes the channel and sets local 1, which marks the block as
    // stopped. Its next run then ends with Done, and so does a further one.
    real->ActivateInput(1, 1);
    MapRealShadow(render.get(), *real);
    EXPECT_LT(Channel(ground, material), 0);
    EXPECT_EQ(Local<int>(real, 1), 1);
    EXPECT_EQ(RunWith(real, {}).Result, BlockAccess::Done);
    EXPECT_EQ(RunWith(real, {}).Result, BlockAccess::Done);
    RunWith(real, { 0 });
    MapRealShadow(render.get(), *real);
    EXPECT_GE(Channel(ground, material), 0) << "On restarts a stopped block";
    // Detaching a running block has to take its channel off the floor without another render.
    real->CallCallbackFunction(OXCB_DETACH);
    EXPECT_LT(ground->GetCurrentMesh()->FindChannel(material), 0);
}

} // namespace
} // namespace gravitytest
