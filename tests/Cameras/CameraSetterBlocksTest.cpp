// The camera setters and montage blocks on real cameras of the render
// engine: lens and angle, clipping and projection, targets of both
// versions, the orthographic zoom of both versions, the dolly with and
// without its children, and the viewing camera of a render context.
#include <cmath>

#include "CamerasFixture.h"
#include "OX3dObject.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"

namespace {

using namespace camerastest;

// Each test makes a camera in the engine, puts a block in a script of that camera, feeds inputs,
// runs the block and reads the result back from the camera itself. AimedAt does the joining: Made
// supplies the block's default inputs and sends its callback, and Aim redirects the block only
// when another entity is given. An input that a test leaves unfed therefore runs on its declared
// default. Only the last test calls View, because it alone needs a render context to look through
// a camera.
class CameraSetterBlocksTest : public CamerasTest
{
protected:
    // A block of a script of the camera; aimed elsewhere when asked.
    OXBehavior* AimedAt(OXGUID guid, OXCamera* camera, OXObject* elsewhere = nullptr)
    {
        OXBehavior* block = Made(guid, camera);
        // A null block is passed back to the caller as it is, so Aim is not reached with one.
        if (block && elsewhere)
            Aim(block, elsewhere);
        return block;
    }

    OXRenderContext* View()
    {
        OXRECT rect = { 0, 0, 320, 240 };
        return context->GetRenderManager()->CreateRenderContext(nullptr, 0, &rect);
    }
};

TEST_F(CameraSetterBlocksTest, SetZoomTurnsTheFocalLengthIntoTheFieldOfView)
{
    // 2 atan(18 / 50) is 0.6911 (39.6 degrees), the horizontal angle of a
    // 50 mm lens on 36 mm film.
    const struct {
        float FocalLength;
        float Fov;
        int Result;
        bool Out;
    } cases[] = {
        { 50.0f, 0.6911112f, OXBR_OK, true },
        { 18.0f, Pi / 2.0f, OXBR_OK, true },
        { 0.0f, 1.0f, OXBR_PARAMETERERROR, false },
        { -35.0f, 1.0f, OXBR_PARAMETERERROR, false },
    };
    OXCamera* camera = Camera("Lens");
    OXBehavior* zoom = AimedAt(SetZoomGuid, camera);
    // For 18 mm the angle is 2 atan(18 / 18), twice Pi / 4, hence Pi / 2. Zero and negative
    // lengths have no such angle and must end in a parameter error.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.FocalLength);
        // Every row starts from 1.0, which is also the expected angle of the two refused rows: it
        // shows that a refused length leaves the lens alone.
        camera->SetFov(1.0f);
        Feed(zoom, 0, row.FocalLength);
        const blockharness::BlockRun run = Run(zoom);
        EXPECT_EQ(run.Result, row.Result);
        EXPECT_EQ(run.OutActive, row.Out);
        EXPECT_NEAR(camera->GetFov(), row.Fov, 1e-6f);
    }
}

TEST_F(CameraSetterBlocksTest, FovClippingAndProjectionReachTheCamera)
{
    OXCamera* camera = Camera("Settings");
    OXBehavior* fov = AimedAt(SetFovGuid, camera);
    OXBehavior* clipping = AimedAt(SetClippingPlanesGuid, camera);
    OXBehavior* projection = AimedAt(SetProjectionGuid, camera);
    // Nothing was fed, so the declared default of 50 degrees applies, which is about 0.8727
    // radians.
    EXPECT_TRUE(Run(fov).OutActive);
    EXPECT_NEAR(camera->GetFov(), 50.0f * Pi / 180.0f, 1e-5f);
    // Both distances differ from the declared defaults, 0.1 and 200, so the defaults cannot make
    // the checks pass.
    Feed(clipping, 0, 2.5f);
    Feed(clipping, 1, 750.0f);
    EXPECT_TRUE(Run(clipping).OutActive);
    EXPECT_FLOAT_EQ(camera->GetNearClip(), 2.5f);
    EXPECT_FLOAT_EQ(camera->GetFarClip(), 750.0f);
    EXPECT_TRUE(Run(projection).OutActive);
    EXPECT_EQ(camera->GetProjectionType(), OX_ORTHOGRAPHICPROJECTION);
}

// Blocks on an entity that is no camera answer TargetError; only the
// orthographic zoom has passed "Out" on already.
TEST_F(CameraSetterBlocksTest, SettersRefuseATargetThatIsNoCamera)
{
    const struct {
        OXGUID Block;
        bool Out;
    } cases[] = { { SetZoomGuid, false },           { SetFovGuid, false },     { SetClippingPlanesGuid, false },
                  { SetProjectionGuid, false },     { DollyGuid, false },      { SetCameraTargetGuid, false },
                  { SetAsActiveCameraGuid, false }, { OrthographicZoomGuid, true } };
    // Dolly and Set Camera Target are declared for target cameras and the other six for cameras;
    // one target camera can own them all. The owner is valid, so the error must come from the
    // entity aimed at.
    OXCamera* camera = Camera("Owner Camera", NuVector(), OXCID_TARGETCAMERA);
    OX3dEntity* plain = Entity("Plain");
    for (const auto& row : cases) {
        OXBehavior* block = AimedAt(row.Block, camera, plain);
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, OXBR_TARGETERROR);
        EXPECT_EQ(run.OutActive, row.Out);
    }
}

TEST_F(CameraSetterBlocksTest, SetCameraTargetKeepsOnlyPlainEntities)
{
    OXCamera* camera = Camera("Aiming", NuVector(), OXCID_TARGETCAMERA);
    OX3dEntity* plain = Entity("Plain", NuVector(1, 2, 3));
    OX3dEntity* object = Entity("Object", NuVector(4, 5, 6), OXCID_3DOBJECT);
    OXBehavior* target = AimedAt(SetCameraTargetGuid, camera);
    FeedObject(target, 0, plain);
    EXPECT_TRUE(Run(target).OutActive);
    EXPECT_EQ(camera->GetTarget(), plain);
    // A 3D object is turned down without an error: the result is still OXBR_OK, but the target set
    // by the first run is gone, not kept.
    FeedObject(target, 0, object);
    EXPECT_EQ(Run(target).Result, OXBR_OK);
    EXPECT_EQ(camera->GetTarget(), nullptr);
}

// Behaviours of the first version move a target the camera has.
TEST_F(CameraSetterBlocksTest, FirstVersionSetCameraTargetMovesTheTargetItHas)
{
    OXCamera* camera = Camera("Aiming", NuVector(), OXCID_TARGETCAMERA);
    OX3dEntity* current = Entity("Current", NuVector(0, 0, 5));
    OX3dEntity* wanted = Entity("Wanted", NuVector(7, 8, 9));
    camera->SetTarget(current);
    OXBehavior* target = AimedAt(SetCameraTargetGuid, camera);
    // The block is declared at 0x00020000; lowering the version on this one instance selects the
    // older behaviour.
    target->SetVersion(0x00010000);
    FeedObject(target, 0, wanted);
    EXPECT_TRUE(Run(target).OutActive);
    // The camera still points at the same entity. It is that entity which went from (0, 0, 5) to
    // the place of the wanted one.
    EXPECT_EQ(camera->GetTarget(), current);
    const NuVector moved = PositionOf(current);
    EXPECT_FLOAT_EQ(moved.x, 7.0f);
    EXPECT_FLOAT_EQ(moved.z, 9.0f);

    // With no target left to move, the wanted entity itself becomes the target.
    camera->SetTarget(nullptr);
    EXPECT_EQ(Run(target).Result, OXBR_OK);
    EXPECT_EQ(camera->GetTarget(), wanted);
    // A missing target is a parameter error here, yet "Out" fires all the same.
    FeedObject(target, 0, nullptr);
    const blockharness::BlockRun missing = Run(target);
    EXPECT_EQ(missing.Result, OXBR_PARAMETERERROR);
    EXPECT_TRUE(missing.OutActive);
}

TEST_F(CameraSetterBlocksTest, OrthographicZoomReadsPercentsBelowTheSecondVersion)
{
    OXCamera* camera = Camera("Flat");
    OXBehavior* zoom = AimedAt(OrthographicZoomGuid, camera);
    Feed(zoom, 0, 150.0f);
    // Below 0x00020000 the input is divided by 100, so 150 gives 1.5; from that version on, 2.0 is
    // taken as it stands.
    zoom->SetVersion(0x00010000);
    EXPECT_TRUE(Run(zoom).OutActive);
    EXPECT_FLOAT_EQ(camera->GetOrthographicZoom(), 1.5f);
    zoom->SetVersion(0x00020000);
    Feed(zoom, 0, 2.0f);
    Run(zoom);
    EXPECT_FLOAT_EQ(camera->GetOrthographicZoom(), 2.0f);
}

// The dolly moves along the camera's own Z axis; without "Hierarchy" the
// children stay where they are in the world.
TEST_F(CameraSetterBlocksTest, DollyMovesTheCameraWithOrWithoutItsChildren)
{
    for (const bool hierarchy : { true, false }) {
        SCOPED_TRACE(hierarchy);
        OXCamera* camera = Camera("Dolly", NuVector(0, 0, 0), OXCID_TARGETCAMERA);
        // This vector is passed as the viewing direction, so the camera's own Z axis lies along
        // world X. A move of 4 must then show in x and leave z at 0.
        const NuVector right(1, 0, 0);
        const NuVector up(0, 1, 0);
        camera->SetOrientation(&right, &up);
        OX3dEntity* child = Entity("Child", NuVector(0, 1, 0));
        camera->AddChild(child);
        camera->SetFov(0.5f);
        OXBehavior* dolly = AimedAt(DollyGuid, camera);
        Feed(dolly, 0, 4.0f);
        Feed(dolly, 1, hierarchy ? 1 : 0);
        EXPECT_TRUE(Run(dolly).OutActive);
        const NuVector position = PositionOf(camera);
        EXPECT_NEAR(position.x, 4.0f, 1e-5f);
        EXPECT_NEAR(position.z, 0.0f, 1e-5f);
        // The child starts at x = 0. It is carried to 4 with the hierarchy and must still be at 0
        // without it.
        EXPECT_NEAR(PositionOf(child).x, hierarchy ? 4.0f : 0.0f, 1e-5f);
        EXPECT_FLOAT_EQ(camera->GetFov(), 0.5f);
    }
}

TEST_F(CameraSetterBlocksTest, MontageBlocksReadAndSetTheViewingCamera)
{
    OXCamera* camera = Camera("Viewer");
    OXBehavior* current = Made(GetCurrentCameraGuid);
    OXBehavior* active = AimedAt(SetAsActiveCameraGuid, camera);
    // No view has been made yet: the current camera is null, and setting the active one still
    // passes "Out" on.
    EXPECT_TRUE(Run(current).OutActive);
    EXPECT_EQ(current->GetOutputParameterObject(0), nullptr);
    EXPECT_TRUE(Run(active).OutActive);

    OXRenderContext* view = View();
    ASSERT_NE(view, nullptr);
    // The block runs a second time because its first run had no view to attach the camera to.
    EXPECT_TRUE(Run(active).OutActive);
    EXPECT_EQ(view->GetAttachedCamera(), camera);
    Run(current);
    EXPECT_EQ(current->GetOutputParameterObject(0), camera);
}

} // namespace
