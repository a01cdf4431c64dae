// "Planar Reflection": the reflection matrix against Eigen's mirror through
// the plane, the groups it reflects, and the stencil and clip-plane
// confinement with every state set back.
#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <algorithm>

#include "OXRenderManager.h"
#include "OXRenderDriverDesc.h"
#include "PlanarReflection.h"
#include "RenderHooks.h"
#include "VisualsFixture.h"

namespace {

using visualstest::VisualsTest;

constexpr OXGUID ReflectionGuid(0x44FE1B3C, 0x29BA3445);
// Bits of an entity's state flags. The stencil test requires this one clear on the mirror, and the
// next one clear on the reflected object, once the draw is over.
constexpr uint32_t BareGeometry = 0x4000000;
constexpr uint32_t InverseWinding = 0x1000000;

// Render state numbers with the values put in before a draw and expected again after it. They
// differ from what the effect sets, so a state left behind shows: 56 starts at 5, for example,
// while the stencil path sets it to 8 and then 3.
const std::pair<int, uint32_t> Preset[] = {
    { 14, 1 }, { 19, 2 }, { 20, 1 }, { 22, 3 }, { 27, 0 }, { 52, 0 }, { 53, 2 }, { 54, 2 },
    { 55, 2 }, { 56, 5 }, { 57, 9 }, { 58, 0xF0 }, { 59, 0xF0 }, { 152, 0 },
};

class PlanarReflectionTest : public VisualsTest
{
protected:
    void SetUp() override
    {
        VisualsTest::SetUp();
        mirror = Object("Mirror", NuVector(0.0f, 2.0f, 0.0f), Square("Mirror", 2.0f));
        // The eye is 6 above the mirror's plane at y = 2, on its reflecting side. A test that
        // wants no reflection has to move it below.
        eye = Entity("Eye", NuVector(0.0f, 8.0f, 6.0f));
        block = Block(ReflectionGuid);
        Aim(block, mirror);
        FeedDefaults(block);
        Render().Viewpoint = eye;
    }

    // Hidden: the render engine draws only through its own render contexts,
    // so here the objects are set up for their draw and not drawn; what the
    // draw shows is the render test's.
    OX3dEntity* Reflected(const char* name, const NuVector& position, uint32_t groups = 1)
    {
        // The half size of 0.2 is small against the distances used, so the objects stay clear of
        // the plane.
        OX3dEntity* object = Object(name, position, Box(name, NuVector(0.2f, 0.2f, 0.2f)));
        // The groups are a bit mask, and the default 1 is the first group. Without this attribute
        // an object would not be a candidate for reflection.
        Mark(object, ReflectedObjectAttribute, groups);
        object->Show(OX_HIDE);
        return object;
    }

    // Calls the callback directly with the argument the block registers it with, so no frame has
    // to be rendered.
    void Draw() { DrawReflections(render.get(), mirror, BehaviorArgument(*block)); }

    void PresetStates()
    {
        for (const auto& [state, value] : Preset)
            render->SetState(state, value);
    }

    void ExpectPresetStates()
    {
        for (const auto& [state, value] : Preset)
            EXPECT_EQ(render->GetState(state), value) << "state " << state;
    }

    OX3dEntity* mirror = nullptr;
    OX3dEntity* eye = nullptr;
    OXBehavior* block = nullptr;
};

// A mirror facing up at height 2 shows an object at height 5 at height -1.
TEST_F(PlanarReflectionTest, ObjectsAreDrawnThroughTheMirrorsPlane)
{
    Reflected("Ball", NuVector(0.5f, 5.0f, -1.0f));
    Draw();
    ASSERT_GE(render->Worlds.size(), 2u);
    // Row 3 holds the translation. With the plane at y = 2 the height 5 becomes 2 x 2 - 5 = -1,
    // while x and z stay.
    const NuVector image = render->Worlds[0].GetRow(3);
    EXPECT_NEAR(image.x, 0.5f, 1e-5f);
    EXPECT_NEAR(image.y, -1.0f, 1e-5f);
    EXPECT_NEAR(image.z, -1.0f, 1e-5f);
    // The callback runs before the mirror's own draw, which would otherwise use the last reflected
    // object's matrix.
    EXPECT_EQ(render->Worlds.back(), mirror->GetWorldMatrix()) << "the mirror's own matrix last";

    // A turned mirror against Eigen's reflection through the same plane.
    const NuVector axis = Normalize(NuVector(0.3f, 0.2f, 1.0f));
    mirror->Rotate(&axis, 0.6f);
    NuVector normal;
    const NuVector up(0, 1, 0);
    // Turns the mesh's upward normal with the mirror. It is a direction, so the mirror's position
    // must not enter into it.
    mirror->TransformVector(&normal, &up, nullptr);
    // Eigen's signed distance is a true distance only for a normal of length 1.
    normal = Normalize(normal);
    const NuMatrix reflection = ReflectionMatrix(normal, NuVector(0.0f, 2.0f, 0.0f));
    const Eigen::Vector3f n(normal.x, normal.y, normal.z);
    const Eigen::Hyperplane<float, 3> plane(n, Eigen::Vector3f(0.0f, 2.0f, 0.0f));
    // The last point is the mirror's own position. It lies in the plane and must therefore map to
    // itself.
    for (const NuVector& point : { NuVector(0.5f, 5.0f, -1.0f), NuVector(-3, 1, 2), NuVector(0, 2, 0) }) {
        const Eigen::Vector3f p(point.x, point.y, point.z);
        // Twice the signed distance along the normal carries a point to the other side, at the
        // same distance from the plane.
        const Eigen::Vector3f expected = p - 2.0f * plane.signedDistance(p) * n;
        const NuVector mirrored = NuMultiplyVector(reflection, point);
        EXPECT_NEAR(mirrored.x, expected.x(), 1e-5f);
        EXPECT_NEAR(mirrored.y, expected.y(), 1e-5f);
        EXPECT_NEAR(mirrored.z, expected.z(), 1e-5f);
    }
}

TEST_F(PlanarReflectionTest, OnlyObjectsSharingAGroupAreReflectedAndNeverTheMirror)
{
    Reflected("Groups 2 and 3", NuVector(0, 4, 0), 6);
    // Gives the mirror the groups the block asks for, so that it would be counted if the effect
    // did not leave it out.
    Mark(mirror, ReflectedObjectAttribute, 0xFF);
    // 6 & 2 is 2, so the object shares a group with the block. With 1 further down, 6 & 1 is 0 and
    // it is skipped.
    Feed(block, 0, 2u);
    Draw();
    EXPECT_EQ(render->Worlds.size(), 2u) << "the object, then the mirror's own matrix";
    render->Worlds.clear();
    Feed(block, 0, 1u);
    Draw();
    EXPECT_EQ(render->Worlds.size(), 1u) << "the mirror's own matrix alone";
}

TEST_F(PlanarReflectionTest, StencilConfinementDrawsTheMirrorBareAndSetsEveryStateBack)
{
    OX3dEntity* ball = Reflected("Ball", NuVector(0, 4, 0));
    PresetStates();
    // Bit 0 is already taken, so the effect has to choose bit 1, whose mask is 0x2.
    render->UsedStencil = 0x1;
    // The presets went through SetState as well. They are cleared here so that the searches below
    // find just what the draw set.
    render->StateLog.clear();
    Draw();
    EXPECT_EQ(render->UsedStencil, 0x3u) << "bit 1 written by the mirror and marked";
    ExpectPresetStates();
    EXPECT_FALSE(mirror->GetStateFlags() & BareGeometry);
    EXPECT_FALSE(ball->GetStateFlags() & InverseWinding);
    // The mirror writes its bit (replace, always), then the reflected
    // objects are drawn where it did (keep, equal).
    const auto at = [&](int state, uint32_t value) {
        const auto& log = render->StateLog;
        return std::find(log.begin(), log.end(), std::make_pair(state, value)) - log.begin();
    };
    EXPECT_LT(at(59, 0x2), at(56, 8));
    EXPECT_LT(at(56, 8), at(55, 3));
    EXPECT_LT(at(55, 3), at(55, 1));
    EXPECT_LT(at(58, 0x2), at(56, 3));
    // A pair that was never set would give the log's size, so this proves that the equal test was
    // set at all.
    EXPECT_LT(at(56, 3), static_cast<long>(render->StateLog.size()));

    // A mirror without a mesh writes nothing and marks nothing.
    mirror->SetCurrentMesh(nullptr, 0);
    render->UsedStencil = 0;
    Draw();
    EXPECT_EQ(render->UsedStencil, 0u);
    ExpectPresetStates();
}

TEST_F(PlanarReflectionTest, ClipPlanesConfineWithoutStencilAndComeBack)
{
    OXRenderManager* manager = context->GetRenderManager();
    int driver = -1;
    // Goes through all drivers and keeps the last one that has enough planes.
    for (int index = 0; index < manager->GetRenderDriverCount(); ++index)
        if (manager->GetRenderDriverDescription(index)->Caps3D.MaxClipPlanes >= 4)
            driver = index;
    if (driver < 0)
        GTEST_SKIP() << "no driver with four user clip planes";
    // Without stencil bits the effect has to fall back on the clip planes.
    render->StencilBits = 0;
    render->DriverIndex = driver;
    Reflected("Ball", NuVector(0, 4, 0));
    PresetStates();
    // 1 is neither 0 nor the 15 set during the draw, so switching the planes off afterwards would
    // not pass as giving the state back.
    render->SetState(152, 1);
    render->StateLog.clear();
    Draw();
    bool enabled = false;
    // 15 is binary 1111, one bit for each of the four planes.
    for (const auto& [state, value] : render->StateLog)
        enabled = enabled || (state == 152 && value == 15);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(render->GetState(152), 1u);
    // Each plane passes through the camera.
    for (int plane = 0; plane < 4; ++plane) {
        const float* p = render->Planes[plane];
        EXPECT_NEAR(p[0] * 0.0f + p[1] * 8.0f + p[2] * 6.0f + p[3], 0.0f, 1e-4f) << plane;
    }
}

TEST_F(PlanarReflectionTest, ACameraBehindTheMirrorSeesNoReflection)
{
    Reflected("Ball", NuVector(0, 4, 0));
    // At y = -5 the eye is below the plane at y = 2. The draw must end before it sets any world
    // matrix, even the mirror's own.
    eye->SetPosition(0.0f, -5.0f, 3.0f);
    PresetStates();
    Draw();
    EXPECT_TRUE(render->Worlds.empty());
    ExpectPresetStates();
}

TEST_F(PlanarReflectionTest, TheBlockAddsItsCallbackEveryFrameUntilOff)
{
    const auto on = Run(block);
    EXPECT_EQ(on.Result, BlockAccess::ActivateNextFrame);
    EXPECT_TRUE(on.OutActive);
    // The removal serves as the probe: 1 means that this function was registered with this
    // argument. It also takes the callback away, so the 0 further down shows that the run through
    // input 1 added no new one.
    EXPECT_EQ(mirror->RemovePreRenderCallback(DrawReflections, BehaviorArgument(*block)), 1);
    const auto off = RunWith(block, { 1 });
    EXPECT_EQ(off.Result, 0);
    EXPECT_TRUE(off.Outputs[1]);
    EXPECT_EQ(mirror->RemovePreRenderCallback(DrawReflections, BehaviorArgument(*block)), 0);
    // A callback whose behaviour is gone does nothing.
    void* argument = BehaviorArgument(*block);
    context->DestroyObject(block);
    DrawReflections(render.get(), mirror, argument);
    EXPECT_TRUE(render->Worlds.empty());
}

} // namespace
