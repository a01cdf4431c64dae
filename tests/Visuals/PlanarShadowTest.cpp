// "Planar Shadow": the flattened casters against rays to the plane computed
// with Eigen, the side planes that skip casters out of the light's reach,
// the stencil bit taken and marked, and every render state the callbacks
// change set back, also when the behaviour is gone.
#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include "NuBbox.h"
#include "NuSIMDBackend.h"
#include "OXLight.h"
#include "OXRenderDriverDesc.h"
#include "OXRenderManager.h"
#include "PlanarEffects.h"
#include "PlanarShadow.h"
#include "RenderHooks.h"
#include "VisualsFixture.h"

namespace {

using visualstest::VisualsTest;

constexpr OXGUID PlanarShadowGuid(0x731072FA, 0x56CF087F);
constexpr int PointLight = 1;
constexpr int DirectionalLight = 3;
// Entity flag that MarkShadowPlane sets on the plane when the stencil test was already on, and
// that DrawPlaneShadows takes off again.
constexpr uint32_t PlaneNote = 0x20;
constexpr float Tolerance = 1e-4f;

// The states the effect touches, with values none of its own steps sets.
const std::pair<int, uint32_t> Preset[] = {
    { 14, 1 }, { 19, 2 }, { 20, 1 }, { 22, 3 }, { 27, 0 }, { 52, 0 },  { 53, 2 },
    { 54, 2 }, { 55, 2 }, { 56, 5 }, { 57, 9 }, { 58, 0xF0 }, { 59, 0xF0 }, { 152, 0 },
};

Eigen::Vector3f Eig(const NuVector& v) { return Eigen::Vector3f(v.x, v.y, v.z); }

// Where the ray from the light (or along its direction) through the point
// meets the plane y = height.
Eigen::Vector3f OnPlane(const Eigen::Vector3f& point, const Eigen::Vector3f& light, bool directional, float height)
{
    // Eigen stores a plane as n . p + d = 0, so d = -height gives y = height.
    const Eigen::Hyperplane<float, 3> plane(Eigen::Vector3f::UnitY(), -height);
    // For a directional light the second argument is a direction and the line starts at the point.
    // For a point light it is a position, and the line runs from there through the point.
    const Eigen::ParametrizedLine<float, 3> ray =
        directional ? Eigen::ParametrizedLine<float, 3>(point, light)
                    : Eigen::ParametrizedLine<float, 3>::Through(light, point);
    return ray.intersectionPoint(plane);
}

// The vector path and the scalar one give the same floats, and either
// refuses a mesh with a point as high as the light, in a group of four or
// in the tail.
TEST(ProjectShadowPoints, BothPathsGiveTheSameFloatsAndRefuseAPointAtTheLightsHeight)
{
    NuMatrix shadow;
    // A point light at (1, 10, -2) over the plane y = 0. Height 10 is therefore the one at which a
    // point has no shadow.
    ASSERT_TRUE(ShadowMatrix(false, NuVector(0, 1, 0), 0.0f, NuVector(1, 10, -2), NuVector(), shadow));
    struct Record
    {
        NuVector Position;
        // Spare floats behind the position, so that the source stride is larger than a position
        // and has to be respected.
        float Rest[5];
    };
    // With groups of four, 1 is a tail alone, 4 is one group without a tail, and 5, 9 and 37 are
    // one, two and nine groups with a tail of one.
    for (int count : { 1, 4, 5, 9, 37 }) {
        std::vector<Record> points(static_cast<size_t>(count));
        // The highest point, index 36 of 37, lies at 1 + 0.2 x 36 = 8.2, still below the light, so
        // these projections must succeed.
        for (int index = 0; index < count; ++index)
            points[static_cast<size_t>(index)].Position = NuVector(0.3f * index - 2.0f, 1.0f + 0.2f * index, 0.1f * index);
        // Four floats per point match the output stride of 16 bytes. The fill value -7 shows
        // whether the fourth float was touched.
        std::vector<float> vector(static_cast<size_t>(count) * 4, -7.0f);
        std::vector<float> scalar(static_cast<size_t>(count) * 4, -7.0f);
        ASSERT_TRUE(ProjectShadowPoints(shadow, false, points.data(), sizeof(Record), count, vector.data(), 16));
        // The override outlives this call, so it is remembered and put back before the next count
        // uses the vector path again.
        const int backend = NuGetSIMDOverride();
        NuSetSIMDOverride(NU_SIMD_BACKEND_NONE);
        ASSERT_TRUE(ProjectShadowPoints(shadow, false, points.data(), sizeof(Record), count, scalar.data(), 16));
        NuSetSIMDOverride(backend);
        // An exact comparison without tolerance: the two paths must agree to the last bit of every
        // float.
        EXPECT_EQ(vector, scalar) << count << " points";
        for (int index = 0; index < count; ++index)
            EXPECT_EQ(vector[static_cast<size_t>(index) * 4 + 3], -7.0f) << "the record's fourth float is left";
        // The first point falls in a group of four when there are at least four points. With 5, 9
        // or 37 points the last one falls in the tail.
        for (int high : { 0, count - 1 }) {
            points[static_cast<size_t>(high)].Position.y = 10.0f;
            EXPECT_FALSE(ProjectShadowPoints(shadow, false, points.data(), sizeof(Record), count, vector.data(), 16));
            // Lowered again so that the next pass has a single point at the light's height.
            points[static_cast<size_t>(high)].Position.y = 1.0f;
        }
    }
}

class PlanarShadowTest : public VisualsTest
{
protected:
    void SetUp() override
    {
        VisualsTest::SetUp();
        plane = Object("Plane", NuVector(), Square("Plane", 1.0f));
        lamp = OXLight::Cast(context->CreateObject(OXCID_LIGHT, "Lamp"));
        lamp->SetType(PointLight);
        lamp->SetPosition(0.0f, 10.0f, 0.0f);
        // The lamp is made through the context directly, so it is put into the level by hand.
        level->AddObject(lamp);
        // The eye is above the plane. From below nothing would be drawn, which one of the later
        // cases checks.
        eye = Entity("Eye", NuVector(0.0f, 5.0f, 10.0f));
        block = Block(PlanarShadowGuid);
        Aim(block, plane);
        FeedDefaults(block);
        // Input 1 is the light. The tests change this lamp's type and orientation rather than
        // feeding another one.
        FeedObject(block, 1, lamp);
        Render().Viewpoint = eye;
    }

    OX3dEntity* Caster(const char* name, const NuVector& position, OXMesh* mesh, uint32_t groups = 1)
    {
        OX3dEntity* caster = Object(name, position, mesh);
        // The attribute makes the object a caster. Its groups are a bit mask that must share a bit
        // with the block's input 0.
        Mark(caster, PlanarShadowObjectAttribute, groups);
        return caster;
    }

    void PresetStates()
    {
        for (const auto& [state, value] : Preset)
            render->SetState(state, value);
        // Setting the presets fills the log too, so it is emptied to leave only what the effect
        // sets afterwards.
        render->StateLog.clear();
    }

    void ExpectPresetStates()
    {
        for (const auto& [state, value] : Preset)
            EXPECT_EQ(render->GetState(state), value) << "state " << state;
    }

    // One frame of the plane: its two callbacks around its draw.
    void DrawPlane()
    {
        // The order matters: the mark sets up the stencil states for the plane's draw, and the
        // shadow callback uses that mark and then puts the states back. The mark takes no
        // behaviour, hence the null argument.
        MarkShadowPlane(render.get(), plane, nullptr);
        DrawPlaneShadows(render.get(), plane, BehaviorArgument(*block));
    }

    // Compares the draw vertex by vertex with rays computed by Eigen. The light is a position or,
    // when directional is true, a direction. The draw's positions must already be in world space.
    void ExpectOnPlane(const RecordedDraw& draw, OXMesh& mesh, OX3dEntity& caster, const NuVector& light,
                       bool directional, float height = 0.0f)
    {
        // Checked first, because the loop indexes the drawn positions by the mesh's vertex count.
        ASSERT_EQ(static_cast<int>(draw.Positions.size()), mesh.GetVertexCount());
        for (int vertex = 0; vertex < mesh.GetVertexCount(); ++vertex) {
            NuVector local;
            mesh.GetVertexPosition(vertex, &local);
            NuVector world;
            // Brings the vertex into the world with the caster's own matrix, so the expected ray
            // does not rely on the effect's projection.
            caster.Transform(&world, &local, nullptr);
            const Eigen::Vector3f expected = OnPlane(Eig(world), Eig(light), directional, height);
            EXPECT_NEAR(draw.Positions[vertex].x, expected.x(), Tolerance) << "vertex " << vertex;
            EXPECT_NEAR(draw.Positions[vertex].y, expected.y(), Tolerance) << "vertex " << vertex;
            EXPECT_NEAR(draw.Positions[vertex].z, expected.z(), Tolerance) << "vertex " << vertex;
        }
    }

    OX3dEntity* plane = nullptr;
    OXLight* lamp = nullptr;
    OX3dEntity* eye = nullptr;
    OXBehavior* block = nullptr;
};

TEST_F(PlanarShadowTest, APointLightFlattensEveryVertexWhereItsRayMeetsThePlane)
{
    // The vertices are all below the light at height 10. The first is halfway down at height 5
    // with x = 1, so its ray meets the plane at x = 2.
    OXMesh* mesh = Mesh("Shard", { NuVector(1, 5, 0), NuVector(-0.5f, 3, 0.5f), NuVector(0.25f, 1, -0.75f) },
                        { 0, 1, 2 });
    OX3dEntity* caster = Caster("Shard", NuVector(), mesh);
    PresetStates();
    DrawPlane();
    ASSERT_EQ(render->Draws.size(), 1u);
    const RecordedDraw& draw = render->Draws[0];
    EXPECT_NEAR(draw.Positions[0].x, 2.0f, Tolerance) << "(1, 5, 0) from (0, 10, 0)";
    EXPECT_NEAR(draw.Positions[0].y, 0.0f, Tolerance);
    ExpectOnPlane(draw, *mesh, *caster, NuVector(0, 10, 0), false);
    EXPECT_EQ(draw.Type, 4);
    EXPECT_EQ(draw.Flags, 0x15u);
    EXPECT_EQ(draw.IndexCount, 3);
    // Opaque black, one colour for each of the three vertices.
    EXPECT_EQ(draw.Colors, (std::vector<uint32_t>(3, 0xFF000000u)));
    // States holds the values as they stood at the draw. What they are after the callback is
    // checked separately by ExpectPresetStates.
    EXPECT_EQ(draw.States.at(14), 0u);
    EXPECT_EQ(draw.States.at(22), 1u);
    EXPECT_EQ(draw.States.at(19), 5u);
    EXPECT_EQ(draw.States.at(20), 6u);
    EXPECT_EQ(draw.States.at(27), 1u);
    ExpectPresetStates();
}

TEST_F(PlanarShadowTest, ACasterAnywhereInItsFrameAndAPlaneMovedAndTurnedStillMeetTheRays)
{
    plane->SetPosition(0.0f, 1.5f, 0.0f);
    OXMesh* mesh = Box("Crate", NuVector(0.5f, 0.25f, 0.4f));
    OX3dEntity* caster = Caster("Crate", NuVector(0.3f, 4.0f, -0.2f), mesh);
    // A turn about a slanted axis, together with the offset above, makes a caster matrix with no
    // simple axis left.
    caster->Rotate(0.3f, 1.0f, 0.2f, 0.7f);
    DrawPlane();
    ASSERT_EQ(render->Draws.size(), 1u);
    // Drawn in the plane's space: back to the world by its matrix.
    RecordedDraw world = render->Draws[0];
    // The plane is moved but not turned here, so adding its height of 1.5 does the same as its
    // whole matrix.
    for (NuVector& position : world.Positions)
        position = position + NuVector(0.0f, 1.5f, 0.0f);
    ExpectOnPlane(world, *mesh, *caster, NuVector(0, 10, 0), false, 1.5f);
}

// The light's z axis straight down in the plane's space.
TEST_F(PlanarShadowTest, ADirectionalLightCastsAlongItsAxis)
{
    lamp->SetType(DirectionalLight);
    const NuVector down(0, -1, 0);
    const NuVector north(0, 0, 1);
    // The first vector is the axis along which the light shines, the second its up direction.
    lamp->SetOrientation(&down, &north);
    OXMesh* mesh = Mesh("Shard", { NuVector(1, 5, 2), NuVector(-1, 2, 0), NuVector(0, 3, -1) }, { 0, 1, 2 });
    Caster("Shard", NuVector(), mesh);
    DrawPlane();
    ASSERT_EQ(render->Draws.size(), 1u);
    // Straight down, (1, 5, 2) loses its height and keeps x and z, giving (1, 0, 2).
    EXPECT_NEAR(render->Draws[0].Positions[0].x, 1.0f, Tolerance);
    EXPECT_NEAR(render->Draws[0].Positions[0].y, 0.0f, Tolerance);
    EXPECT_NEAR(render->Draws[0].Positions[0].z, 2.0f, Tolerance);

    // A slanted direction, against Eigen's ray along it.
    const NuVector slant = Normalize(NuVector(0.4f, -1.0f, 0.3f));
    lamp->SetOrientation(&slant, &north);
    // The recorded draws pile up over calls, so the first one is dropped before the second is
    // counted.
    render->Draws.clear();
    DrawPlane();
    ASSERT_EQ(render->Draws.size(), 1u);
    NuVector axis;
    // The expected rays follow the axis the light reports, not the one it was asked for.
    lamp->GetOrientation(&axis, nullptr, nullptr, nullptr);
    // The mesh is named "Shard" as well, so the lookup gives the class to get the entity.
    OX3dEntity* caster = OX3dEntity::Cast(context->GetObjectByNameAndClass("Shard", OXCID_3DOBJECT, nullptr));
    ExpectOnPlane(render->Draws[0], *mesh, *caster, axis, true);
}

// With a plane spanning -1 to 1 and the light at (0, 10, 0), a caster wholly
// beyond x = 20 at height 5 cannot reach the plane from a point light.
TEST_F(PlanarShadowTest, SidePlanesSkipCastersOutOfThePointLightsReach)
{
    const PlaneCorners corners = PlaneRectangle(plane->GetBoundingBox(1), NuVector(0, 1, 0));
    const SidePlanes sides = PyramidSidePlanes(corners, NuVector(0, 10, 0));
    // (0, 5, 0) is on the pyramid's axis, between the light and the plane. It shows that the
    // positive side of each plane is the inside.
    for (const NuPlane& side : sides)
        EXPECT_GT(side.Classify(NuVector(0, 5, 0)), 0.0f);
    OXMesh* far = Box("Far", NuVector(0.5f, 0.5f, 0.5f));
    // At height 5 the pyramid is half as wide as the plane, from -0.5 to 0.5, and this box begins
    // at x = 20.5.
    Caster("Far", NuVector(21.0f, 5.0f, 0.0f), far);
    DrawPlane();
    EXPECT_TRUE(render->Draws.empty());
    // Same caster, other kind of light. Its shadow now falls straight down beside the plane, and
    // it is drawn all the same.
    lamp->SetType(DirectionalLight);
    const NuVector down(0, -1, 0);
    const NuVector north(0, 0, 1);
    lamp->SetOrientation(&down, &north);
    DrawPlane();
    EXPECT_EQ(render->Draws.size(), 1u) << "a directional light skips no caster";
}

TEST_F(PlanarShadowTest, TheStencilMarkTakesAFreeBitAndEveryStateComesBack)
{
    Caster("Block", NuVector(0, 3, 0), Box("Block", NuVector(0.2f, 0.2f, 0.2f)));
    PresetStates();
    // Bits 0 and 1 are taken, so the mark must use bit 2, mask 0x4, and leave 0x3 | 0x4 = 0x7.
    render->UsedStencil = 0x3;
    MarkShadowPlane(render.get(), plane, nullptr);
    EXPECT_EQ(render->UsedStencil, 0x7u) << "bit 2, the first free, marked";
    EXPECT_EQ(render->GetState(52), 1u);
    EXPECT_EQ(render->GetState(59), 0x4u);
    EXPECT_EQ(render->GetState(56), 8u);
    EXPECT_EQ(render->GetState(58), 0u);
    EXPECT_EQ(render->GetState(55), 3u);
    EXPECT_FALSE(plane->GetEntityFlags() & PlaneNote) << "stencil was off before";
    // The second half of the frame. It tests the bit that the mark wrote, and only after it may
    // the presets be expected again.
    DrawPlaneShadows(render.get(), plane, BehaviorArgument(*block));
    ASSERT_EQ(render->Draws.size(), 1u);
    const RecordedDraw& draw = render->Draws[0];
    EXPECT_EQ(draw.States.at(56), 3u) << "equal: only where the plane wrote";
    EXPECT_EQ(draw.States.at(58), 0x4u);
    EXPECT_EQ(draw.States.at(59), 0x4u);
    EXPECT_EQ(draw.States.at(55), 1u);
    ExpectPresetStates();
    // As long as a bit is free there is no reason to clear, which would wipe out the marks of
    // other effects.
    EXPECT_TRUE(render->Clears.empty());

    // None free: the stencil buffer is cleared and bit 0 taken.
    render->UsedStencil = 0xFF;
    MarkShadowPlane(render.get(), plane, nullptr);
    ASSERT_EQ(render->Clears.size(), 1u);
    EXPECT_EQ(render->Clears[0], 0x40u);
    EXPECT_EQ(render->GetState(59), 0x1u);
    // Finishes the second frame too, so that the states are also checked after the path that
    // clears.
    DrawPlaneShadows(render.get(), plane, BehaviorArgument(*block));
    ExpectPresetStates();
}

// Another effect's stencil test stays in force: only the write mask changes.
TEST_F(PlanarShadowTest, AStencilTestAlreadyOnIsKeptAndNoted)
{
    PresetStates();
    // Stands for an effect that had the stencil test on before the plane. It replaces the preset
    // 0, which is why this test checks single states instead of calling ExpectPresetStates.
    render->SetState(52, 1);
    MarkShadowPlane(render.get(), plane, nullptr);
    EXPECT_TRUE(plane->GetEntityFlags() & PlaneNote);
    // 5 and 9 are the presets, so the other effect's comparison and reference are still in place.
    EXPECT_EQ(render->GetState(56), 5u);
    EXPECT_EQ(render->GetState(57), 9u);
    EXPECT_EQ(render->GetState(59), 0x1u);
    DrawPlaneShadows(render.get(), plane, BehaviorArgument(*block));
    EXPECT_FALSE(plane->GetEntityFlags() & PlaneNote) << "the note lives one frame";
    // Still on, because the note told the second callback not to switch off a test it had not
    // switched on.
    EXPECT_EQ(render->GetState(52), 1u);
    EXPECT_EQ(render->GetState(59), 0xF0u);
}

TEST_F(PlanarShadowTest, ACallbackWhoseBehaviourIsGoneStillSetsTheMarkBack)
{
    PresetStates();
    // The mark comes before the block is destroyed, so its changed states are pending when the
    // second callback runs.
    MarkShadowPlane(render.get(), plane, nullptr);
    // Has to be made while the block exists; afterwards the callback finds no behaviour behind it.
    void* argument = BehaviorArgument(*block);
    context->DestroyObject(block);
    DrawPlaneShadows(render.get(), plane, argument);
    ExpectPresetStates();
    EXPECT_TRUE(render->Draws.empty());
}

// Without stencil, with a driver of at least four clip planes: the pyramid
// from the light through the plane's rectangle, and the planes and their
// enable state of whoever had them on put back.
TEST_F(PlanarShadowTest, WithoutStencilTheClipPlanesConfineAndComeBack)
{
    OXRenderManager* manager = context->GetRenderManager();
    int driver = -1;
    for (int index = 0; index < manager->GetRenderDriverCount(); ++index)
        if (manager->GetRenderDriverDescription(index)->Caps3D.MaxClipPlanes >= 4)
            driver = index;
    if (driver < 0)
        GTEST_SKIP() << "no driver with four user clip planes";
    // No stencil bits sends the effect to the clip planes. MarkShadowPlane is left out below
    // because the block does not add it in this case.
    render->StencilBits = 0;
    render->DriverIndex = driver;
    Caster("Block", NuVector(0, 3, 0), Box("Block", NuVector(0.2f, 0.2f, 0.2f)));
    PresetStates();
    // Planes 0 and 1 are on for someone else. 3 differs from both 0 and 15, so only a real restore
    // can give it back.
    render->SetState(152, 3);
    // The plane y = 7. Its last number, -7, is what the loop after the draw looks for in all four
    // slots.
    const float other[4] = { 0.0f, 1.0f, 0.0f, -7.0f };
    for (uint32_t index = 0; index < 4; ++index)
        render->SetUserClipPlane(index, other);
    DrawPlaneShadows(render.get(), plane, BehaviorArgument(*block));
    ASSERT_EQ(render->Draws.size(), 1u);
    EXPECT_EQ(render->Draws[0].States.at(152), 15u);
    EXPECT_EQ(render->GetState(152), 3u) << "the saved value, not 15";
    for (uint32_t index = 0; index < 4; ++index)
        EXPECT_EQ(render->Planes[index][3], -7.0f);
    bool setFifteen = false;
    for (const auto& [state, value] : render->StateLog)
        setFifteen = setFifteen || (state == 152 && value == 15);
    EXPECT_TRUE(setFifteen);
}

TEST_F(PlanarShadowTest, GroupsStandInMeshesAndHiddenCastersChooseWhatCasts)
{
    OXMesh* body = Box("Body", NuVector(0.2f, 0.2f, 0.2f));
    OXMesh* standIn = Mesh("Stand In", { NuVector(0, 2, 0), NuVector(0.1f, 2, 0), NuVector(0, 2, 0.1f) }, { 0, 1, 2 });
    OX3dEntity* caster = Caster("Grouped", NuVector(0, 3, 0), body, 6);
    OX3dEntity* arm = Object("Arm", NuVector(0.3f, 3, 0), Box("Arm", NuVector(0.1f, 0.1f, 0.1f)));
    // The arm carries no shadow attribute of its own, so its shadow comes from being a child of
    // the caster.
    arm->SetParent(caster);
    Feed(block, 0, 2u);
    DrawPlane();
    EXPECT_EQ(render->Draws.size(), 2u) << "groups 2 and 3 meet group 2: the caster and its arm";
    render->Draws.clear();
    Feed(block, 0, 1u);
    DrawPlane();
    EXPECT_TRUE(render->Draws.empty());

    Feed(block, 0, 2u);
    // Marks the caster again with the same groups, now with a mesh to be drawn in place of its
    // own.
    Mark(caster, PlanarShadowObjectAttribute, 6, standIn);
    standIn->Show(OX_HIDE);
    DrawPlane();
    ASSERT_EQ(render->Draws.size(), 1u) << "the stand-in alone, even hidden, and no child";
    EXPECT_EQ(render->Draws[0].Positions.size(), 3u);
    render->Draws.clear();
    caster->Show(OX_HIDE);
    DrawPlane();
    EXPECT_TRUE(render->Draws.empty());
}

TEST_F(PlanarShadowTest, WhatHasNoShadowDrawsNothingAndStillSetsTheStatesBack)
{
    // A vertex as high as the light has no shadow on the plane: its mesh
    // casts none; another caster still does.
    Caster("Tall", NuVector(), Mesh("Tall", { NuVector(0, 10, 0), NuVector(1, 2, 0), NuVector(0, 2, 1) }, { 0, 1, 2 }));
    Caster("Low", NuVector(0, 2, 0), Box("Low", NuVector(0.1f, 0.1f, 0.1f)));
    PresetStates();
    DrawPlane();
    ASSERT_EQ(render->Draws.size(), 1u);
    // Eight vertices identify the box of "Low"; the refused mesh has three.
    EXPECT_EQ(render->Draws[0].Positions.size(), 8u);
    ExpectPresetStates();

    struct Case
    {
        const char* Name;
        // Goes into input 3, the plane's normal.
        NuVector Normal;
        bool Directional;
        NuVector Eye;
    };
    const Case cases[] = {
        { "a normal of length 0", NuVector(0, 0, 0), false, NuVector(0, 5, 10) },
        { "a directional light along the plane", NuVector(0, 1, 0), true, NuVector(0, 5, 10) },
        { "a camera below the plane", NuVector(0, 1, 0), false, NuVector(0, -3, 4) },
    };
    // "Low" is still there as a valid caster, so an empty draw list comes from the case itself and
    // not from a lack of casters.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        render->Draws.clear();
        Feed(block, 3, test.Normal);
        lamp->SetType(test.Directional ? DirectionalLight : PointLight);
        // Runs within the plane, so a directional light's rays never meet it. It is set in each
        // case, but a point light casts from its position.
        const NuVector along(1, 0, 0);
        const NuVector up(0, 1, 0);
        lamp->SetOrientation(&along, &up);
        eye->SetPosition(&test.Eye);
        // Set anew in each turn, so a state left over from one case cannot hide a failure in the
        // next.
        PresetStates();
        DrawPlane();
        EXPECT_TRUE(render->Draws.empty());
        ExpectPresetStates();
    }
}

TEST_F(PlanarShadowTest, TheBlockAddsBothCallbacksEveryFrameUntilOff)
{
    const auto on = Run(block);
    EXPECT_EQ(on.Result, BlockAccess::ActivateNextFrame);
    EXPECT_TRUE(on.OutActive);
    // The return value 1 tells that the callback was there. The removal also clears the way for
    // the next run, whose callbacks are then counted afresh.
    EXPECT_EQ(plane->RemovePreRenderCallback(MarkShadowPlane, nullptr), 1);
    EXPECT_EQ(plane->RemovePostRenderCallback(DrawPlaneShadows, BehaviorArgument(*block)), 1);
    // Without stencil bits only the shadow callback.
    render->StencilBits = 0;
    // No input is activated: the first run left the block on, and a further frame is enough for it
    // to add its callback again.
    RunWith(block, {});
    EXPECT_EQ(plane->RemovePreRenderCallback(MarkShadowPlane, nullptr), 0);
    EXPECT_EQ(plane->RemovePostRenderCallback(DrawPlaneShadows, BehaviorArgument(*block)), 1);
    const auto off = RunWith(block, { 1 });
    EXPECT_EQ(off.Result, 0);
    EXPECT_TRUE(off.Outputs[1]);
    // The callback was already removed above, so 0 means that the run through input 1 did not add
    // it again.
    EXPECT_EQ(plane->RemovePostRenderCallback(DrawPlaneShadows, BehaviorArgument(*block)), 0);
    Aim(block, nullptr);
    // A missing target does not stop the block. It asks for the next frame as before and does not
    // report an error.
    EXPECT_EQ(Run(block).Result, BlockAccess::ActivateNextFrame);
}

} // namespace
