// "BF ShadowPlane" and "BF ShadowMapping": the object's rectangle projected
// from the light onto the floor beneath, drawn as one quad that leaves the
// render context as it was, or mapped as a channel of at most sixteen
// floors that follows the floors in and out.
#include <gtest/gtest.h>

#include <memory>

#include "BlockAccess.h"
#include "Blocks/ShadowPlane.h"
#include "EffectRenderContext.h"
#include "OX3dObject.h"
#include "OXFloorManager.h"
#include "OXLevel.h"
#include "OXLight.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXPluginManager.h"
#include "TestMeshes.h"
#include "ToolboxFixture.h"

namespace toolboxtest {
namespace {

constexpr OXGUID ShadowPlaneGuid(0x137C3D66, 0x3FF1752D);
constexpr OXGUID ShadowMappingGuid(0x334C7DFE, 0x47C81A31);

// Sets up a lamp 10 above the origin, a crate and the floor manager. Tests add floors, run a block
// scripted on the crate and then read the block's stored corners or floors.
class FloorShadowTest : public ToolboxTest
{
protected:
    std::vector<std::string> Libraries() const override { return { TOOLBOX_PATH, COLLISIONS_PATH }; }

    void SetUp() override
    {
        ToolboxTest::SetUp();
        if (HasFatalFailure())
            return;
        level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        context->SetCurrentLevel(level);
        floors = static_cast<OXFloorManager*>(context->GetManagerByGuid(FLOOR_MANAGER_GUID));
        ASSERT_NE(floors, nullptr);
        render = std::make_unique<EffectRenderContext>(context);
        context->GetBehaviorContext().CurrentRenderContext = render.get();
        light = OXLight::Cast(context->CreateObject(OXCID_LIGHT, "Lamp"));
        light->SetPosition(0.0f, 10.0f, 0.0f);
        box = Entity("Crate", NuVector(0, 0, 0), OXCID_3DOBJECT);
        // The crate measures 2 along x and 4 along z, with its base at y = 0. The unequal sides
        // show up a mix-up of the axes in the projected corners.
        box->SetCurrentMesh(testmeshes::BoxBetween(context, "Crate Mesh", NuVector(-1, 0, -2), NuVector(1, 1, 2)), 1);
    }

    void TearDown() override
    {
        context->GetBehaviorContext().CurrentRenderContext = nullptr;
        render.reset();
        ToolboxTest::TearDown();
    }

    // A square floor of half size 3 whose surface lies at the height in its
    // own frame.
    OX3dEntity* Floor(const char* name, const NuVector& position, float surface = 0.0f, float half = 3.0f)
    {
        // The position moves the entity, while the surface height is built into its mesh. The
        // plane tests vary only the latter.
        OX3dEntity* floor = Entity(name, position, OXCID_3DOBJECT);
        floor->SetCurrentMesh(testmeshes::Quad(context, -half, -half, half, half, surface, surface), 1);
        floors->AddFloorObject(floor, 0, 0, 0, 0, 0);
        return floor;
    }

    // The plane lies on floor proxies: floors whose mesh is hidden.
    static void Proxy(OX3dEntity* floor)
    {
        OXMesh* mesh = floor->GetCurrentMesh();
        // Clears the one shown bit and keeps the mesh's other flags.
        mesh->SetFlags(mesh->GetFlags() & ~static_cast<uint32_t>(OX_MESH_SHOWN));
    }

    OXLevel* level = nullptr;
    OXFloorManager* floors = nullptr;
    std::unique_ptr<EffectRenderContext> render;
    OXLight* light = nullptr;
    OX3dEntity* box = nullptr;
};

TEST_F(FloorShadowTest, ThePlaneCornersAreTheRectangleScaledTowardsTheLight)
{
    Proxy(Floor("Ground", NuVector(0, 0, 0), 2.0f));
    OXBehavior* plane = Block(ShadowPlaneGuid, ScriptOf(box));
    FeedDefaults(plane);
    FeedObject(plane, 0, light);
    // The factors 2 and 1 apply to the rectangle's x and z. Half sizes 1 and 2 become 2 and 2, and
    // scaled by t = 0.2 give the 0.4 expected on both axes. The height is 10 - 0.2 * 10 = 8.
    Feed(plane, 2, Nu2DVector(2.0f, 1.0f));
    ASSERT_EQ(RunWith(plane, { 0 }).Result, BlockAccess::ActivateNextFrame);
    ShadowPlaneCorners* corners = FindShadowPlaneCorners(*plane);
    ASSERT_NE(corners, nullptr);
    // The hit lies 2 up in the floor's frame: t = 2 / 10.
    const NuVector expected[4] = { NuVector(0.4f, 8.0f, -0.4f), NuVector(-0.4f, 8.0f, -0.4f),
                                   NuVector(-0.4f, 8.0f, 0.4f), NuVector(0.4f, 8.0f, 0.4f) };
    for (int corner = 0; corner < 4; ++corner)
        ExpectNear(corners->Corners[corner], expected[corner]);

    // States, stage states and texture get known values first, so the comparison of snapshots
    // shows each one restored. States 7 and 14 must also read 0 in the recorded draw, so they have
    // to be switched off and on again.
    render->States[7] = 1;
    render->States[14] = 1;
    for (const int state : { 16, 17, 39 })
        render->StageStates[{ 0, state }] = 2;
    render->Textures[0] = 0;
    const RenderStateSnapshot before = render->Snapshot();
    DrawShadowPlane(*render, *box, *plane);
    EXPECT_EQ(render->Snapshot(), before);
    ASSERT_EQ(render->Draws.size(), 1u);
    EXPECT_EQ(render->Draws[0].Type, NU_TRIANGLEFAN);
    EXPECT_EQ(render->Draws[0].States.at(7), 0u);
    EXPECT_EQ(render->Draws[0].States.at(14), 0u);
    ExpectNear(render->Draws[0].Positions[2], expected[2]);

    // Detaching must release the corners, after which the lookup returns null.
    plane->CallCallbackFunction(OXCB_DETACH);
    EXPECT_EQ(FindShadowPlaneCorners(*plane), nullptr) << "the corners go with the block";
}

TEST_F(FloorShadowTest, AFloorHitAtHeightZeroLeavesThePlaneCollapsed)
{
    Proxy(Floor("Ground", NuVector(0, 0, 0), 0.0f));
    OXBehavior* plane = Block(ShadowPlaneGuid, ScriptOf(box));
    FeedDefaults(plane);
    FeedObject(plane, 0, light);
    // The height of the hit is 0, so t would be 0 too. The corners are then expected at the zero
    // vector and not drawn together at the light.
    RunWith(plane, { 0 });
    for (const NuVector& corner : FindShadowPlaneCorners(*plane)->Corners)
        ExpectNear(corner, NuVector());
}

TEST_F(FloorShadowTest, MappingFollowsTheFloorsAndTakesAtMostSixteen)
{
    // One floor more than the limit, at heights from -1.0 down to -2.6. Tile 15 is the sixteenth
    // and still gets the channel; tile 16 must go without.
    std::vector<OX3dEntity*> ground;
    for (int index = 0; index < 17; ++index)
        ground.push_back(Floor(("Tile " + std::to_string(index)).c_str(), NuVector(0, -1.0f - index * 0.1f, 0)));
    // The floors' own lowest points (0) lie below the object.
    box->SetPosition(0.0f, 0.5f, 0.0f);
    OXBehavior* mapping = Block(ShadowMappingGuid, ScriptOf(box));
    FeedDefaults(mapping);
    FeedObject(mapping, 0, light);
    ASSERT_EQ(RunWith(mapping, { 0 }).Result, BlockAccess::ActivateNextFrame);
    ShadowMappingData data = ReadShadowMappingData(*mapping);
    ASSERT_EQ(data.FloorCount, 16);
    auto* material = static_cast<OXMaterial*>(context->GetObjectA(data.MaterialId));
    ASSERT_NE(material, nullptr);
    EXPECT_GE(ground[15]->GetCurrentMesh()->FindChannel(material), 0);
    EXPECT_LT(ground[16]->GetCurrentMesh()->FindChannel(material), 0);

    // The tile right under the light: its centre maps to the middle.
    OXMesh* mesh = ground[0]->GetCurrentMesh();
    const int channel = mesh->FindChannel(material);
    EXPECT_EQ(mesh->GetChannelSourceBlend(channel), 1u);
    EXPECT_EQ(mesh->GetChannelDestBlend(channel), 3u);
    const ShadowMappingFloor& entry = data.Floors[0];
    // Lamp and crate share the same x, so the shadow's extent has to be symmetric about 0.
    EXPECT_NEAR((entry.Max.x + entry.Min.x) * 0.5f, 0.0f, 1e-4f);
    // The crate is 2 wide, and every tile lies below it, so its shadow must be wider than that.
    EXPECT_GT(entry.Max.x - entry.Min.x, 2.0f) << "the shadow grows away from the light";

    light->SetPosition(0.0f, -10.0f, 0.0f);
    // A plain frame, without On or Off, must notice that the light has moved, drop all floors and
    // take the channel off their meshes.
    RunWith(mapping, {});
    EXPECT_EQ(ReadShadowMappingData(*mapping).FloorCount, 0);
    EXPECT_LT(mesh->FindChannel(material), 0) << "a light below the object leaves no floor shadowed";

    light->SetPosition(0.0f, 10.0f, 0.0f);
    RunWith(mapping, {});
    ASSERT_GE(mesh->FindChannel(material), 0);
    // Pausing removes the channel just as Off does. The plain frame after it runs the mapping once
    // more before Off is tried.
    mapping->CallCallbackFunction(OXCB_PAUSE);
    EXPECT_LT(mesh->FindChannel(material), 0);
    RunWith(mapping, {});
    // Input 1 ends the block: it reports Done instead of asking for another frame, and leaves no
    // channel behind on the floor.
    EXPECT_EQ(RunWith(mapping, { 1 }).Result, BlockAccess::Done);
    EXPECT_LT(mesh->FindChannel(material), 0);
}

} // namespace
} // namespace toolboxtest
