// "BF SkyAround" and the sky projection both sky blocks draw with: the
// ring's counts and heights by the settings, the material pins, one sky
// however often "On" comes, the sky kept at the camera, and the widened
// projection set and given back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "BlockAccess.h"
#include "Blocks/SkyAround.h"
#include "EffectRenderContext.h"
#include "OX3dEntity.h"
#include "OXCamera.h"
#include "OXLevel.h"
#include "OXMesh.h"
#include "SkyProjection.h"
#include "ToolboxFixture.h"

namespace toolboxtest {
namespace {

using BuildingBlocksShared::SetSkyProjection;
using BuildingBlocksShared::SkyPostRender;
using BuildingBlocksShared::SkyProjection;
using BuildingBlocksShared::SkyRecordHead;

constexpr OXGUID SkyAroundGuid(0x2C7D5826, 0x688778F4);

// Builds a plain perspective matrix whose horizontal scale is the cotangent of the half angle, the
// value from which the tests expect the sky projection to recover that angle. For 0.5 this gives
// Data[0][0] of about 1.83 and, at 4:3, Data[1][1] of about 2.44. Data[2][3] = 1 puts the depth
// into w.
NuMatrix CameraProjection(float halfAngle)
{
    NuMatrix projection;
    projection.Clear();
    projection.Data[0][0] = 1.0f / std::tan(halfAngle);
    projection.Data[1][1] = projection.Data[0][0] * 4.0f / 3.0f;
    projection.Data[2][2] = 1.0f;
    projection.Data[2][3] = 1.0f;
    return projection;
}

TEST(SkyProjection, TheHalfAngleFollowsTheDistortionAndTheViewsShape)
{
    const float cameraHalf = 0.5f;
    const NuMatrix camera = CameraProjection(cameraHalf);
    const struct
    {
        float Distortion;
        float Width, Height;
        float HalfAngle;
    } cases[] = { { 0.0f, 640, 480, cameraHalf },
                  { 1.0f, 640, 480, static_cast<float>(std::numbers::pi / 2) },
                  { 0.5f, 640, 480, (static_cast<float>(std::numbers::pi) - 1.0f) * 0.25f + 0.5f },
                  { 0.0f, 400, 200, cameraHalf } };
    for (const auto& entry : cases) {
        const NuMatrix sky = SkyProjection(camera, entry.Distortion, NuRect(0, 0, entry.Width, entry.Height));
        // At distortion 1 the half angle is pi / 2, where the cotangent is practically 0, so an
        // absolute tolerance is needed here rather than a relative one.
        EXPECT_NEAR(sky.Data[0][0], std::cos(entry.HalfAngle) / std::sin(entry.HalfAngle), 1e-5f);
        // The vertical scale follows the shape of the view, not the 4:3 of the camera matrix: the
        // 400 by 200 case expects twice the horizontal scale.
        EXPECT_NEAR(sky.Data[1][1], sky.Data[0][0] * entry.Width / entry.Height, 1e-5f);
        // These two terms match a depth range from 1 to 200: depth 1 gives 200/199 - 200/199 = 0,
        // and depth 200 gives (40000 - 200) / 199 = 200, which divided by w = 200 is 1.
        EXPECT_EQ(sky.Data[2][2], 200.0f / 199.0f);
        EXPECT_EQ(sky.Data[3][2], -200.0f / 199.0f);
        EXPECT_EQ(sky.Data[2][3], 1.0f);
        EXPECT_EQ(sky.Data[3][3], 0.0f);
    }
    // Width over height has no value for this view, so the camera matrix must come back unchanged
    // instead of one holding an infinite scale.
    const NuMatrix flat = SkyProjection(camera, 0.3f, NuRect(0, 0, 640, 0));
    EXPECT_TRUE(RenderStateSnapshot::Same(flat, camera)) << "a view of height 0 keeps the projection";
}

TEST(SkyProjection, ThePostRenderCallbackGivesTheProjectionBack)
{
    EffectRenderContext render(nullptr);
    render.Projection = CameraProjection(0.6f);
    // Taken after the projection is set and before the sky changes it, so it is the state the
    // callback has to bring back.
    const RenderStateSnapshot before = render.Snapshot();
    SkyRecordHead record;
    record.Distortion = 0.3f;
    SetSkyProjection(render, record);
    // Without this check the comparison at the end would also pass if SetSkyProjection did
    // nothing.
    EXPECT_FALSE(RenderStateSnapshot::Same(render.Projection, before.Projection));
    SkyPostRender(&render, nullptr, &record);
    EXPECT_EQ(render.Snapshot(), before);
}

// Gives each test a current level, a render context with a camera at (3, 4, 5) and one sky block
// with its default inputs. The behavior context holds a bare pointer to the render context, while
// the unique_ptr here owns it.
class SkyAroundTest : public ToolboxTest
{
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        // A fatal assertion leaves just the function it stands in, so a failed base SetUp still
        // returns here and must be asked about before context is used.
        if (HasFatalFailure())
            return;
        level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        context->SetCurrentLevel(level);
        render = std::make_unique<EffectRenderContext>(context);
        context->GetBehaviorContext().CurrentRenderContext = render.get();
        camera = OXCamera::Cast(context->CreateObject(OXCID_CAMERA, "Eye"));
        camera->SetPosition(3.0f, 4.0f, 5.0f);
        render->Camera = camera;
        block = Block(SkyAroundGuid);
        ASSERT_NE(block, nullptr);
        FeedDefaults(block);
    }

    void TearDown() override
    {
        // The pointer is cleared before its object is destroyed, so nothing reaches a dead render
        // context. The render context was made from context and therefore goes before the base
        // class tears down.
        context->GetBehaviorContext().CurrentRenderContext = nullptr;
        render.reset();
        ToolboxTest::TearDown();
    }

    // Writes the three locals and then sends the edit callback, which rebuilds the material pins
    // from them. The defaults are fed again afterwards because the number of inputs may have
    // changed.
    void Settings(int sides, bool top, bool bottom)
    {
        SetLocal(block, 1, sides);
        SetLocal(block, 2, top ? 1 : 0);
        SetLocal(block, 3, bottom ? 1 : 0);
        block->CallCallbackFunction(OXCB_SETTINGSEDITED);
        FeedDefaults(block);
    }

    // Looks the object up anew through the block's record on each call, so a mesh rebuilt by a
    // later "On" is the one returned. The record must exist: don't call this or SkyEntity after
    // Detach.
    OXMesh* SkyMesh() { return OXMesh::Cast(context->GetObjectA(FindSkyAround(*block)->SkyMesh)); }
    OX3dEntity* SkyEntity() { return OX3dEntity::Cast(context->GetObjectA(FindSkyAround(*block)->SkyEntity)); }
    // Null starts the search and each hit is passed back in to find the next one, so duplicates of
    // the same name and class are counted too.
    int Count(const char* name, OX_CLASSID classId)
    {
        int count = 0;
        for (OXObject* found = context->GetObjectByNameAndClass(name, classId, nullptr); found;
             found = context->GetObjectByNameAndClass(name, classId, found))
            ++count;
        return count;
    }

    OXLevel* level = nullptr;
    std::unique_ptr<EffectRenderContext> render;
    OXCamera* camera = nullptr;
    OXBehavior* block = nullptr;
};

// Each side takes 4 vertices, 2 faces and one pin after the ten fixed ones; each cap adds 3
// vertices and one face per side, and one pin. Six sides with both caps give 24 + 18 + 18 = 60
// vertices, 12 + 6 + 6 = 24 faces and 10 + 6 + 2 = 18 pins.
TEST_F(SkyAroundTest, CountsHeightsAndPinsFollowTheSettings)
{
    const struct
    {
        int Sides;
        bool Top, Bottom;
        int Vertices, Faces, Pins;
    } cases[] = { { 4, false, false, 16, 8, 14 }, { 6, true, true, 60, 24, 18 }, { 3, false, true, 28, 12, 15 } };
    for (const auto& entry : cases) {
        Settings(entry.Sides, entry.Top, entry.Bottom);
        EXPECT_EQ(block->GetInputParameterCount(), entry.Pins) << entry.Sides;
        ASSERT_EQ(RunWith(block, { 0 }).Result, BlockAccess::ActivateNextFrame);
        OXMesh* mesh = SkyMesh();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetVertexCount(), entry.Vertices) << entry.Sides;
        EXPECT_EQ(mesh->GetFaceCount(), entry.Faces) << entry.Sides;
    }
    // The last case asked for 3 sides, and the block writes the raised value back into its local.
    // Its counts are thus those of four sides and a bottom: 16 + 12 = 28 vertices.
    EXPECT_EQ(Local<int>(block, 1), 4) << "three sides are raised to four";
    EXPECT_STREQ(block->GetInputParameter(10)->GetName(), "1.Side-Mat");
    // With no top the bottom pin directly follows the sides, at 10 + 4 = 14. With six sides and
    // both caps, the top takes 16 and moves the bottom to 17.
    EXPECT_STREQ(block->GetInputParameter(14)->GetName(), "Bottom Mat");

    Settings(6, true, true);
    EXPECT_STREQ(block->GetInputParameter(16)->GetName(), "Top Mat");
    EXPECT_STREQ(block->GetInputParameter(17)->GetName(), "Bottom Mat");

    // Square sides: four of them around the radius 70 are 70·√2 high.
    Settings(4, false, false);
    RunWith(block, { 0 });
    NuVector low;
    NuVector high;
    // Vertex 0 lies on the lower edge of the first side and vertex 2 on the upper edge, so their
    // difference in y is the height of the ring.
    SkyMesh()->GetVertexPosition(0, &low);
    SkyMesh()->GetVertexPosition(2, &high);
    EXPECT_NEAR(high.y - low.y, 70.0f * std::sqrt(2.0f), 1e-3f);
    EXPECT_NEAR(low.x, 70.0f, 1e-4f) << "the ring starts at the angle 0";
}

TEST_F(SkyAroundTest, OneSkyHoweverOftenOnComesAndDetachTakesItAway)
{
    RunWith(block, { 0 });
    RunWith(block, { 0 });
    // The callback comes with unchanged settings while a sky exists, and the following "On" must
    // still not leave a second entity or mesh behind.
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    RunWith(block, { 0 });
    EXPECT_EQ(Count("BF_SkyAround_Entity", OXCID_3DENTITY), 1);
    EXPECT_EQ(Count("BF_SkyAround_Mesh", OXCID_MESH), 1);
    block->CallCallbackFunction(OXCB_DETACH);
    EXPECT_EQ(Count("BF_SkyAround_Entity", OXCID_3DENTITY), 0);
    EXPECT_EQ(Count("BF_SkyAround_Mesh", OXCID_MESH), 0);
    EXPECT_EQ(RunWith(block, { 0 }).Result, BlockAccess::ParameterError) << "no record after Detach";
}

TEST_F(SkyAroundTest, TheSkyStaysAtTheCameraUntilOff)
{
    // Input 0 is "On" and input 1 is "Off"; an empty list runs the block with no input active, as
    // in a frame between the two.
    EXPECT_EQ(RunWith(block, {}).Result, BlockAccess::ParameterError) << "no sky before On";
    ASSERT_EQ(RunWith(block, { 0 }).Result, BlockAccess::ActivateNextFrame);
    OX3dEntity* sky = SkyEntity();
    EXPECT_TRUE(sky->IsVisible());
    NuVector position;
    sky->GetPosition(&position, nullptr);
    EXPECT_NEAR(position.x, 3.0f, 1e-5f);
    EXPECT_NEAR(position.z, 5.0f, 1e-5f);
    EXPECT_EQ(RunWith(block, { 1 }).Result, BlockAccess::Done);
    // "Off" hides the entity without destroying it, so the pointer taken before is still good.
    EXPECT_FALSE(sky->IsVisible());
    // The sky exists by now, so this error comes from the missing camera and not from a missing
    // sky as at the start.
    render->Camera = nullptr;
    EXPECT_EQ(RunWith(block, {}).Result, BlockAccess::ParameterError) << "no camera and no viewpoint";
}

} // namespace
} // namespace toolboxtest
