// "Sky Around" and "Clouds Around" on a render context of the render
// engine: the box each builds, showing and clearing, the textures and
// blending they pass, the widened projection and the clouds' world matrix
// while the box is drawn, and the box taken back on Load.
#include <cmath>
#include <cstring>
#include <vector>

#include "EnvironmentFixture.h"
#include "OXParameterLocal.h"
#include "OXScene.h"

namespace {

using namespace environmenttest;

// Runs both six-texture boxes through their life: creation, "On", frames, "Off", pausing, loading
// and a change of scene. Most checks read the box, its mesh and the render context after a run;
// what holds only during the draw is caught by the fixture's Draw in a DrawnWith. The block keeps
// the id of its box in local parameter 0, and several tests read or replace that record to see
// which objects the block accepts as its own. A view, and with it a camera, has to exist before
// "On" can succeed.
enum BoxPins { OnPin = 0, OffPin = 1, ExitOn = 0, ExitOff = 1 };
// The six textures hold indices 0 to 5, so Distortion starts at 6. The last three, 9 to 11, exist
// only on the clouds.
enum BoxParameters { DistortionParameter = 6, FilteringParameter, AdditionalParameter, SourceBlendParameter,
                     DestBlendParameter, OrientationParameter };
constexpr uint32_t SkyStateFlags = 0x100000 | 0x80000 | 0x200000;
// Differs from the sky's flags in one bit: 0x10000 takes the place of 0x100000.
constexpr uint32_t CloudsStateFlags = 0x10000 | 0x80000 | 0x200000;

class SkyBoxesTest : public EnvironmentTest
{
protected:
    // The six side textures fed to a box.
    std::vector<OXTexture*> FeedSides(OXBehavior* box, const char* prefix)
    {
        // The textures are returned in side order, so a test can compare sides[n] with the texture
        // found on side n.
        std::vector<OXTexture*> sides;
        for (int side = 0; side < 6; ++side) {
            const std::string name = std::string(prefix) + std::to_string(side);
            sides.push_back(Texture(name.c_str()));
            FeedObject(box, side, sides.back());
        }
        return sides;
    }

    int32_t RecordedEntity(OXBehavior* box, int offset)
    {
        OXParameterLocal* record = box->GetLocalParameter(0);
        int32_t id = 0;
        // Copied bytewise, because the record is a raw buffer. The caller keeps offset + 4 within
        // it: 68 + 4 = 72 fits the 76 bytes.
        std::memcpy(&id, static_cast<const char*>(record->GetReadDataPtr(0)) + offset, sizeof(id));
        return id;
    }
};

TEST_F(SkyBoxesTest, CreateBuildsAHiddenSkyBoxInTheLevel)
{
    OXRenderContext* renderContext = View();
    OXBehavior* sky = Made(SkyAroundGuid);
    OX3dEntity* box = Named("SkyAround");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsInScene(level->GetLevelScene()));
    EXPECT_FALSE(box->IsVisible());
    EXPECT_FALSE(box->IsPickable());
    EXPECT_EQ(box->GetStateFlags() & SkyStateFlags, SkyStateFlags);
    EXPECT_EQ(box->GetObjectFlags() & 0x23u, 0x23u);
    // A hidden box must leave the background clearing on, or nothing would wipe the old frame.
    EXPECT_TRUE(renderContext->GetClearBackground());
    EXPECT_EQ(sky->GetLocalParameter(0)->GetDataSize(), 76);
    EXPECT_EQ(RecordedEntity(sky, 68), static_cast<int32_t>(box->GetID()));
    OXMesh* mesh = box->GetCurrentMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->GetName(), "SkyAround-cube");
    // Four vertices for each of six sides: corners are not shared, so every side can have its own
    // texture coordinates.
    EXPECT_EQ(mesh->GetVertexCount(), 24);
    EXPECT_EQ(mesh->GetFaceCount(), 12);
    EXPECT_EQ(mesh->GetLitMode(), 0);
    for (int side = 0; side < 6; ++side) {
        SCOPED_TRACE(side);
        // Each side is two triangles, so side 3 owns faces 6 and 7, and both must share one
        // material.
        OXMaterial* material = mesh->GetFaceMaterial(2 * side);
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(mesh->GetFaceMaterial(2 * side + 1), material);
        EXPECT_EQ(std::string(material->GetName()), "Sky-Cube Material " + std::to_string(side));
        EXPECT_EQ(material->GetTextureAddressMode(), 3);
        EXPECT_FALSE(material->AlphaBlendEnabled());
    }
    // Side 0 is the back: z = -10, its first corner at (-10, -10, -10) with (1, 1).
    NuVector corner;
    float u = 0;
    float v = 0;
    mesh->GetVertexPosition(0, &corner);
    mesh->GetVertexTextureCoordinates(0, &u, &v);
    EXPECT_EQ(corner.z, -10.0f);
    EXPECT_EQ(corner.x, -10.0f);
    EXPECT_EQ(u, 1.0f);
    EXPECT_EQ(v, 1.0f);
    int a = 0;
    int b = 0;
    int c = 0;
    // Face 11 is the second triangle of side 5, whose vertices begin at 4 * 5 = 20.
    mesh->GetFaceVertexIndex(11, &a, &b, &c);
    EXPECT_EQ(std::vector<int>({ a, b, c }), std::vector<int>({ 22, 20, 23 }));
}

// "On" gives the sides their textures, shows the box and stops the
// clearing; a texture changed while on waits for the next "On"; "Off"
// hides the box and clears again.
TEST_F(SkyBoxesTest, OnShowsTheTexturedBoxOnTheCameraAndOffHidesIt)
{
    // The camera stands away from the origin, so that a box left at its default place would fail
    // the position check.
    OXRenderContext* renderContext = View(NuVector(5, 6, 7));
    OXBehavior* sky = Made(SkyAroundGuid);
    const std::vector<OXTexture*> sides = FeedSides(sky, "Sky ");
    OX3dEntity* box = Named("SkyAround");
    const blockharness::BlockRun on = RunWith(sky, { OnPin });
    EXPECT_EQ(on.Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(on.Outputs, (std::vector<bool>{ true, false }));
    EXPECT_TRUE(box->IsVisible());
    EXPECT_FALSE(renderContext->GetClearBackground());
    OXMesh* mesh = box->GetCurrentMesh();
    for (int side = 0; side < 6; ++side)
        EXPECT_EQ(mesh->GetFaceMaterial(2 * side)->GetTexture(0), sides[side]);
    NuVector place;
    box->GetPosition(&place);
    EXPECT_FLOAT_EQ(place.x, 5.0f);
    EXPECT_FLOAT_EQ(place.z, 7.0f);
    // "Filtering Color" 255, 255, 255, 128 on every vertex.
    EXPECT_EQ(mesh->GetVertexColor(0) & 0xFFFFFFu, 0xFFFFFFu);
    // Shifting by 25 drops the lowest alpha bit: 128 and 129 both give 0x40, which allows for
    // rounding on the way through floats.
    EXPECT_EQ(mesh->GetVertexColor(23) >> 25, 0x40u);

    // Fed without a pin, the new texture reaches the parameter but not the material, even though
    // the block runs another frame.
    FeedObject(sky, 0, Texture("Later"));
    EXPECT_EQ(RunWith(sky, {}).Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(mesh->GetFaceMaterial(0)->GetTexture(0), sides[0]);

    const blockharness::BlockRun off = RunWith(sky, { OffPin });
    EXPECT_EQ(off.Result, OXBR_OK);
    EXPECT_EQ(off.Outputs, (std::vector<bool>{ false, true }));
    EXPECT_FALSE(box->IsVisible());
    EXPECT_TRUE(renderContext->GetClearBackground());

    // These messages go straight to the callback without a run, and each must switch the box and
    // the clearing together.
    sky->CallCallbackFunction(OXCB_ACTIVATESCRIPT);
    EXPECT_TRUE(box->IsVisible());
    EXPECT_FALSE(renderContext->GetClearBackground());
    sky->CallCallbackFunction(OXCB_PAUSE);
    EXPECT_FALSE(box->IsVisible());
    EXPECT_TRUE(renderContext->GetClearBackground());
}

// The camera's half-angle widened by the distortion, near 1 and far 200;
// the camera's projection is back after the box.
TEST_F(SkyBoxesTest, TheBoxIsDrawnWithAWidenedProjection)
{
    OXRenderContext* renderContext = View();
    OXBehavior* sky = Made(SkyAroundGuid);
    OX3dEntity* box = Named("SkyAround");
    // The camera sees 90 degrees. Distortion 0.5 widens that to 135, and the cotangent of half of
    // it, 67.5 degrees, is 0.41421356. Distortion 1.5 would give 225, but the expected 0 is the
    // cotangent of 90, so the angle stops at 180. Scale -1 marks the row that expects the camera's
    // own value.
    const struct {
        float Distortion;
        float Scale;
    } cases[] = { { 0.0f, -1.0f }, { 0.5f, 0.41421356f }, { 1.5f, 0.0f } };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Distortion);
        Feed(sky, DistortionParameter, row.Distortion);
        RunWith(sky, { OnPin });
        DrawnWith seen;
        Draw(box, seen);
        ASSERT_EQ(seen.Draws, 1);
        // Read after the draw, this has to be the camera's projection again: 1 is the cotangent of
        // 45 degrees.
        const NuMatrix camera = renderContext->GetProjectionTransformationMatrix();
        EXPECT_NEAR(camera[0][0], 1.0f, 1e-5f);
        EXPECT_NEAR(seen.Projection[0][0], row.Scale < 0.0f ? camera[0][0] : row.Scale, 1e-5f);
        // The vertical scale follows from the view's shape: 0.41421 * 320 / 240 = 0.55228.
        EXPECT_NEAR(seen.Projection[1][1], seen.Projection[0][0] * 320.0f / 240.0f, 1e-5f);
        // With near 1 and far 200 this is 200 / (200 - 1), and the [3][2] term is the same number
        // negated.
        EXPECT_FLOAT_EQ(seen.Projection[2][2], 1.0050251f);
        EXPECT_FLOAT_EQ(seen.Projection[2][3], 1.0f);
        EXPECT_FLOAT_EQ(seen.Projection[3][2], -1.0050251f);
        EXPECT_FLOAT_EQ(seen.Projection[3][3], 0.0f);
    }
}

// A view of height 0 keeps the projection in use.
TEST_F(SkyBoxesTest, AFlatViewKeepsTheProjection)
{
    OXRenderContext* renderContext = View();
    OXBehavior* sky = Made(SkyAroundGuid);
    OX3dEntity* box = Named("SkyAround");
    RunWith(sky, { OnPin });
    // The flag keeps the rectangle set below; otherwise rendering through the camera could replace
    // it.
    camera->SetEntityFlags(camera->GetEntityFlags() | OX_3DENTITY_KEEPVIEWRECT);
    // Top and bottom are both 10, so a width-to-height ratio would divide by zero.
    NuRect flat(0.0f, 10.0f, 320.0f, 10.0f);
    renderContext->SetViewRect(flat);
    DrawnWith seen;
    Draw(box, seen);
    NuRect used;
    renderContext->GetViewRect(&used);
    // Confirms that the flat rectangle was still in use after the draw; without this the checks
    // below could pass on an ordinary view.
    ASSERT_EQ(used.bottom - used.top, 0.0f);
    ASSERT_EQ(seen.Draws, 1);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_TRUE(std::isfinite(seen.Projection[row][column]));
    // 1.0050251 is the depth term of the block's own projection, so its absence shows that none
    // was set.
    EXPECT_NE(seen.Projection[2][2], 1.0050251f);
}

// Load without Delete takes the box back; ids naming objects of no block,
// or none at all, are refused and nothing is touched.
TEST_F(SkyBoxesTest, LoadTakesTheBoxBackAndForeignIdsAreRefused)
{
    OXBehavior* sky = Made(SkyAroundGuid);
    const int32_t first = RecordedEntity(sky, 68);
    sky->CallCallbackFunction(OXCB_LOAD);
    sky->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(RecordedEntity(sky, 68), first);
    EXPECT_EQ(CountNamed("SkyAround"), 1);
    EXPECT_EQ(CountNamed("Sky-Cube Material 3"), 1);

    // It bears the same name as the block's box, so a match by name alone would wrongly accept it.
    OX3dEntity* stranger = Entity("SkyAround");
    stranger->Show(OX_HIDE);
    // The record has the right size and names the stranger at the box's offset, so its length
    // cannot be the reason for the refusal.
    std::vector<uint8_t> record(76, 0);
    const int32_t strangerId = static_cast<int32_t>(stranger->GetID());
    std::memcpy(record.data() + 68, &strangerId, sizeof(strangerId));
    sky->SetLocalParameterValue(0, record.data(), static_cast<int>(record.size()));
    // A missing camera gives the same parameter error, so the view is made first to leave the
    // record as the cause.
    View();
    EXPECT_EQ(RunWith(sky, { OnPin }).Result, OXBR_PARAMETERERROR);
    EXPECT_FALSE(stranger->IsVisible());
    EXPECT_EQ(sky->CallCallbackFunction(OXCB_PAUSE), OXBR_PARAMETERERROR);
    sky->CallCallbackFunction(2);
    // An object the block did not make must outlive the block's handling of message 2.
    EXPECT_NE(context->GetObjectA(stranger->GetID()), nullptr);
}

// The clouds follow their blend parameters every frame, are drawn blended
// last, and hand the render context the orientation object's axes without
// their scale at the camera's place.
TEST_F(SkyBoxesTest, CloudsFollowTheirBlendingAndOrientation)
{
    View(NuVector(1, 2, 3));
    OXBehavior* clouds = Made(CloudsAroundGuid);
    FeedSides(clouds, "Cloud ");
    OX3dEntity* box = Named("CloudsAround");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetStateFlags() & CloudsStateFlags, CloudsStateFlags);
    OXMesh* mesh = box->GetCurrentMesh();
    EXPECT_STREQ(mesh->GetFaceMaterial(10)->GetName(), "Fog-Cube Material 5");
    EXPECT_TRUE(mesh->GetFaceMaterial(10)->AlphaBlendEnabled());

    EXPECT_EQ(RunWith(clouds, { OnPin }).Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(mesh->GetFaceMaterial(4)->GetSourceBlend(), 5);
    // Only the source blend changes, and a run without pins is enough to pass it on; the
    // destination blend stays 6.
    Feed(clouds, SourceBlendParameter, 2);
    RunWith(clouds, {});
    for (int side = 0; side < 6; ++side) {
        EXPECT_EQ(mesh->GetFaceMaterial(2 * side)->GetSourceBlend(), 2);
        EXPECT_EQ(mesh->GetFaceMaterial(2 * side)->GetDestBlend(), 6);
    }

    OX3dEntity* oriented = Entity("Oriented");
    const NuVector direction(1, 0, 0);
    const NuVector up(0, 1, 0);
    oriented->SetOrientation(&direction, &up);
    // A scale of 2 would show as rows of length 2 in the world matrix, so the length check below
    // proves it was removed.
    oriented->SetScale(2.0f, 2.0f, 2.0f);
    FeedObject(clouds, OrientationParameter, oriented);
    RunWith(clouds, {});
    DrawnWith seen;
    Draw(box, seen);
    ASSERT_EQ(seen.Draws, 1);
    for (int row = 0; row < 3; ++row)
        EXPECT_NEAR(seen.World.GetRow(row).Magnitude(), 1.0f, 1e-5f);
    // Row 2 holds the direction axis, set to (1, 0, 0) above, and row 3 the camera's place.
    EXPECT_NEAR(seen.World[2][0], 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(seen.World[3][0], 1.0f);
    EXPECT_FLOAT_EQ(seen.World[3][1], 2.0f);
    EXPECT_FLOAT_EQ(seen.World[3][2], 3.0f);
    // The default distortion of 30 percent widens 90 degrees to 117; the cotangent of 58.5 is
    // about 0.6128.
    EXPECT_NEAR(seen.Projection[0][0], std::cos(0.5 * (Pi / 2 + 0.3 * Pi / 2)) / std::sin(0.5 * (Pi / 2 + 0.3 * Pi / 2)),
                1e-5f);

    EXPECT_EQ(RunWith(clouds, { OffPin }).Outputs, (std::vector<bool>{ false, true }));
    EXPECT_FALSE(box->IsVisible());
}

// A new scene takes the box when the block's owner is in it, hidden there
// while the block's script does not run in it.
TEST_F(SkyBoxesTest, ANewSceneTakesTheBoxWithTheOwner)
{
    OXRenderContext* renderContext = View();
    OXBehavior* sky = Made(SkyAroundGuid);
    OX3dEntity* box = Named("SkyAround");
    RunWith(sky, { OnPin });
    OXScene* second = OXScene::Cast(context->CreateObject(OXCID_SCENE, "Second"));
    ASSERT_NE(second, nullptr);
    // The scene joins the level before it is launched, and the current scene is asserted so that
    // the message below is about the right one.
    level->AddScene(second);
    ASSERT_EQ(level->LaunchScene(second), OX_OK);
    ASSERT_EQ(context->GetCurrentScene(), second);
    sky->CallCallbackFunction(OXCB_NEWSCENE);
    // The owner is not in the second scene yet, so the box leaves the first one and enters none.
    EXPECT_EQ(box->GetSceneInCount(), 0);

    second->AddObjectToScene(owner);
    // The owner is now in the scene but its script does not run there, which is the case where the
    // box must join and stay hidden.
    second->DeActivate(script);
    sky->CallCallbackFunction(OXCB_NEWSCENE);
    EXPECT_TRUE(box->IsInScene(second));
    // A count of 1 shows that the box is in the second scene and no other.
    EXPECT_EQ(box->GetSceneInCount(), 1);
    ASSERT_FALSE(sky->IsParentScriptActiveInScene(second));
    EXPECT_FALSE(box->IsVisible());
    EXPECT_TRUE(renderContext->GetClearBackground());
}

TEST_F(SkyBoxesTest, WithoutACameraTheBoxesAnswerParameterError)
{
    // View() is never called here, so there is no camera to place the box on. "On" needs one and
    // fails, while "Off" has to work without it.
    for (OXGUID guid : { SkyAroundGuid, CloudsAroundGuid }) {
        OXBehavior* box = Made(guid);
        EXPECT_EQ(RunWith(box, { OnPin }).Result, OXBR_PARAMETERERROR);
        EXPECT_EQ(RunWith(box, { OffPin }).Result, OXBR_OK);
    }
}

} // namespace
