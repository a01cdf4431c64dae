// The axis deformers on a cylinder against an independent numpy model of
// their formulas, then their edge cases: no extent, no target or mesh, the
// axis choice, runs with and without a reset, and the resets themselves.
#include <cmath>
#include <cstdio>
#include <string>

#include "MeshDeformFixture.h"
#include "ModelRunner.h"
#include "NuBbox.h"

namespace {

using namespace meshtest;

// Gives each test a fresh tube, its stored initial value and copies of its starting positions and
// normals. Tests follow one pattern: Deformer makes a block, Feed sets its inputs, Run executes
// it, and the mesh is compared with the model or with an earlier state.
class AxisDeformersTest : public MeshDeformTest
{
protected:
    void SetUp() override
    {
        MeshDeformTest::SetUp();
        mesh = Cylinder("Tube", 5, 8, 1.0f, 4.0f);
        GiveOwner(mesh);
        // The initial value is stored while the mesh is still undeformed, since that is what a
        // reset goes back to. The copies below are taken at the same moment and serve as the
        // expected state.
        KeepInitialValue(mesh);
        initial = Positions(mesh);
        initialNormals = Normals(mesh);
    }

    // Attach keeps the box of the mesh as it is then: the initial one here.
    OXBehavior* Deformer(OXGUID guid)
    {
        // An earlier block in the same test may have left the mesh deformed, so its positions go
        // back first; otherwise the attach callback would record the box of the deformed shape.
        // The normals are not put back here.
        for (size_t index = 0; index < initial.size(); ++index)
            mesh->SetVertexPosition(static_cast<int>(index), &initial[index]);
        OXBehavior* block = Block(guid);
        FeedDefaults(block);
        block->CallCallbackFunction(OXCB_ATTACH);
        return block;
    }

    // The model's vertices for the initial mesh, the block's inputs given.
    // A reset reloads the positions only: the normals the block bends are
    // those the mesh holds before the run.
    void ExpectModel(const char* name, int axis, const std::string& arguments, bool normals = false)
    {
        ExpectModelFrom(name, axis, arguments, initialNormals, normals);
    }
    // Sends the model one row of six numbers per vertex, position then normal, and compares its
    // answer with the mesh as it is now, so the block has to run first. The start normals are a
    // parameter because, after several runs, they are no longer the initial ones.
    void ExpectModelFrom(const char* name, int axis, const std::string& arguments,
                         const std::vector<NuVector>& startNormals, bool normals)
    {
        std::vector<std::vector<double>> input;
        for (size_t index = 0; index < initial.size(); ++index)
            input.push_back({ initial[index].x, initial[index].y, initial[index].z, startNormals[index].x,
                              startNormals[index].y, startNormals[index].z });
        char box[256];
        // The box is written out as (-1, -1, 0) to (1, 1, 4), which is the tube of radius 1 and
        // height 4 from SetUp; the two have to change together. Nine significant digits carry a
        // float through text without loss.
        std::snprintf(box, sizeof(box), " %d %.9g %.9g %.9g %.9g %.9g %.9g ", axis, -1.0, -1.0, 0.0, 1.0, 1.0, 4.0);
        std::vector<std::vector<double>> expected;
        // The skip marks the test as skipped but returns only from this helper, so the calling
        // test carries on with its next statements. The ASSERT checks below also leave just this
        // function.
        if (!RunModel(std::string(MESH_DEFORM_MODEL) + " " + name + box + arguments, input, expected))
            GTEST_SKIP() << "the numpy model cannot run here";
        ASSERT_EQ(expected.size(), initial.size());
        const std::vector<NuVector> positions = Positions(mesh);
        const std::vector<NuVector> bentNormals = Normals(mesh);
        for (size_t index = 0; index < expected.size(); ++index) {
            SCOPED_TRACE(index);
            ASSERT_EQ(expected[index].size(), 6u);
            ExpectNear(positions[index], NuVector(static_cast<float>(expected[index][0]),
                                                  static_cast<float>(expected[index][1]),
                                                  static_cast<float>(expected[index][2])),
                       2e-4f);
            if (normals)
                ExpectNear(bentNormals[index], NuVector(static_cast<float>(expected[index][3]),
                                                        static_cast<float>(expected[index][4]),
                                                        static_cast<float>(expected[index][5])),
                           2e-4f);
        }
    }

    OXMesh* mesh = nullptr;
    std::vector<NuVector> initial;
    std::vector<NuVector> initialNormals;
};

// Indexed by the same axis number the model takes: 0 for X, 1 for Y and 2 for Z.
const NuVector Axes[] = { NuVector(1, 0, 0), NuVector(0, 1, 0), NuVector(0, 0, 1) };

TEST_F(AxisDeformersTest, BendMatchesTheModelWithItsNormals)
{
    const struct
    {
        int Axis;
        float Angle;
        float Direction;
    } cases[] = { { 2, Pi / 2, 0.0f }, { 2, Pi / 3, 0.7f }, { 0, -Pi / 4, 0.0f }, { 1, 2.0f, -1.2f } };
    OXBehavior* block = Deformer(BendGuid);
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.Axis);
        Feed(block, 0, entry.Angle);
        Feed(block, 1, entry.Direction);
        Feed(block, 2, Axes[entry.Axis]);
        // One block serves all the cases, and each run bends the normals left by the one before.
        // They have to be read before Run, or the model would start from normals that are already
        // bent.
        const std::vector<NuVector> before = Normals(mesh);
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, OXBR_OK);
        EXPECT_TRUE(run.OutActive);
        char arguments[64];
        std::snprintf(arguments, sizeof(arguments), "%.9g %.9g", entry.Angle, entry.Direction);
        ExpectModelFrom("bend", entry.Axis, arguments, before, true);
    }
    // A quarter turn along Z: a point with u = 0 and v = 0 stays.
    Feed(block, 0, Pi / 2);
    Feed(block, 1, 0.0f);
    Feed(block, 2, Axes[2]);
    // The reset is switched off so that the vertex placed by hand below is not overwritten before
    // the bend. (0, 0, 2) is the centre of the tube's box.
    Feed(block, 3, 0);
    const NuVector onAxis(0, 0, 2);
    mesh->SetVertexPosition(0, &onAxis);
    Run(block);
    ExpectNear(Positions(mesh)[0], onAxis);
}

// The cases can share one mesh because the reset is left at its default, so each run starts from
// the initial positions. Normals are not compared here.
TEST_F(AxisDeformersTest, TwistTaperAndStretchMatchTheModel)
{
    OXBehavior* twist = Deformer(TwistGuid);
    for (float bias : { 0.0f, 50.0f, -100.0f, 100.0f, -30.0f })
        for (int axis : { 2, 1 }) {
            SCOPED_TRACE(bias);
            Feed(twist, 0, 1.3f);
            Feed(twist, 1, bias);
            Feed(twist, 2, Axes[axis]);
            EXPECT_EQ(Run(twist).Result, OXBR_OK);
            char arguments[64];
            // The angle is written out as text and has to stay equal to the value fed to input 0
            // above.
            std::snprintf(arguments, sizeof(arguments), "1.3 %.9g", bias);
            ExpectModel("twist", axis, arguments);
        }
    OXBehavior* taper = Deformer(TaperGuid);
    // The rows cover both signs of the amount, curves above, at and below zero, each end switched
    // off in turn, symmetry on and off, and all three axes.
    const struct
    {
        float Amount, Curve;
        int Symmetry, First, Second, Axis;
    } tapers[] = { { 0.5f, 1.0f, 0, 1, 1, 2 }, { -0.4f, 2.0f, 1, 1, 0, 2 }, { 0.3f, 0.0f, 0, 0, 1, 0 },
                   { 1.0f, -1.0f, 1, 1, 1, 1 } };
    for (const auto& entry : tapers) {
        Feed(taper, 0, entry.Amount);
        Feed(taper, 1, entry.Curve);
        Feed(taper, 2, Axes[entry.Axis]);
        Feed(taper, 3, entry.Symmetry);
        Feed(taper, 4, entry.First);
        Feed(taper, 5, entry.Second);
        EXPECT_EQ(Run(taper).Result, OXBR_OK);
        char arguments[96];
        std::snprintf(arguments, sizeof(arguments), "%.9g %.9g %d %d %d", entry.Amount, entry.Curve, entry.Symmetry,
                      entry.First, entry.Second);
        ExpectModel("taper", entry.Axis, arguments);
    }
    OXBehavior* stretch = Deformer(StretchGuid);
    // Amplify is tried at zero and with both signs; the last row pairs it with a stretch of zero.
    const struct
    {
        float Stretch, Amplify;
        int Axis;
    } stretches[] = { { 1.0f, 0.0f, 2 }, { -0.5f, 2.0f, 2 }, { 0.3f, -1.0f, 0 }, { 0.0f, 3.0f, 1 } };
    for (const auto& entry : stretches) {
        Feed(stretch, 0, entry.Stretch);
        Feed(stretch, 1, entry.Amplify);
        Feed(stretch, 2, Axes[entry.Axis]);
        EXPECT_EQ(Run(stretch).Result, OXBR_OK);
        char arguments[64];
        std::snprintf(arguments, sizeof(arguments), "%.9g %.9g", entry.Stretch, entry.Amplify);
        ExpectModel("stretch", entry.Axis, arguments);
    }
}

// (0, -5, 3) must act like (0, 1, 0): Y is taken before Z, and neither sign nor length matters.
// The zero vector must act like Z. Exact comparison is possible because both runs do the same
// arithmetic from the same reset positions.
TEST_F(AxisDeformersTest, TheAxisInputCountsOnlyWhichComponentIsNotZero)
{
    OXBehavior* twist = Deformer(TwistGuid);
    Feed(twist, 2, NuVector(0, -5, 3));
    Run(twist);
    const std::vector<NuVector> odd = Positions(mesh);
    Feed(twist, 2, NuVector(0, 1, 0));
    Run(twist);
    EXPECT_EQ(Positions(mesh), odd);
    Feed(twist, 2, NuVector(0, 0, 0));
    Run(twist);
    const std::vector<NuVector> zero = Positions(mesh);
    Feed(twist, 2, NuVector(0, 0, -2));
    Run(twist);
    EXPECT_EQ(Positions(mesh), zero);
}

TEST_F(AxisDeformersTest, RunsAddUpWithoutAResetAndRepeatWithOne)
{
    OXBehavior* twist = Deformer(TwistGuid);
    Feed(twist, 0, 0.4f);
    Run(twist);
    const std::vector<NuVector> once = Positions(mesh);
    Run(twist);
    // With the reset at its default, a second identical run gives exactly the same positions.
    EXPECT_EQ(Positions(mesh), once);
    Feed(twist, 3, 0);
    Run(twist);
    // One twist of 0.8 from the initial shape becomes the reference. The 0.4 twist is then run
    // with a reset and again without one. Twisting does not move a vertex along the axis, so the
    // second run turns it by the same share and 0.4 + 0.4 matches 0.8. The comparison has a
    // tolerance because two rotations round differently from one.
    Feed(twist, 0, 0.8f);
    Feed(twist, 3, 1);
    Run(twist);
    const std::vector<NuVector> twice = Positions(mesh);
    Feed(twist, 0, 0.4f);
    Feed(twist, 3, 1);
    Run(twist);
    Feed(twist, 3, 0);
    Run(twist);
    const std::vector<NuVector> stacked = Positions(mesh);
    for (size_t index = 0; index < twice.size(); ++index)
        ExpectNear(stacked[index], twice[index]);
    // A reset from the scene's initial value gives the mesh back exactly.
    OXBehavior* bend = Deformer(BendGuid);
    // A bend by zero still counts as a successful run and activates the output, and the positions
    // have to match without tolerance.
    Feed(bend, 0, 0.0f);
    const blockharness::BlockRun run = Run(bend);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    EXPECT_EQ(Positions(mesh), initial);
}

TEST_F(AxisDeformersTest, MissingTargetsMeshesAndExtents)
{
    OX3dEntity* bare = Object("Bare", nullptr);
    // NoTarget is the result expected with a null target, which differs between blocks: Bend
    // reports a target error, the other three return OK. In both cases the input stays active and
    // the output does not fire.
    const struct
    {
        const char* Name;
        OXGUID Guid;
        int NoTarget;
    } blocks[] = { { "Bend", BendGuid, OXBR_TARGETERROR },
                   { "Twist", TwistGuid, OXBR_OK },
                   { "Taper", TaperGuid, OXBR_OK },
                   { "Stretch", StretchGuid, OXBR_OK } };
    for (const auto& entry : blocks) {
        SCOPED_TRACE(entry.Name);
        OXBehavior* block = Deformer(entry.Guid);
        Target(block, nullptr);
        blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, entry.NoTarget);
        EXPECT_TRUE(run.InActive);
        EXPECT_FALSE(run.OutActive);
        // An entity without a mesh is a target error for all four blocks, unlike the null target
        // above.
        Target(block, bare);
        run = Run(block);
        EXPECT_EQ(run.Result, OXBR_TARGETERROR);
        EXPECT_TRUE(run.InActive);
        EXPECT_FALSE(run.OutActive);
        // A flat mesh: no extent along Z.
        OXMesh* flat = Cylinder("Flat", 2, 4, 1.0f, 0.0f);
        Target(block, Object("Flat object", flat));
        Feed(block, 2, NuVector(0, 0, 1));
        // Attach is called again because the box was recorded for the tube; now it has to be that
        // of the flat mesh, whose height is 0.
        block->CallCallbackFunction(OXCB_ATTACH);
        const std::vector<NuVector> before = Positions(flat);
        run = Run(block);
        EXPECT_EQ(run.Result, OXBR_OK);
        // Twist turns nothing without an extent and goes on; the others stop.
        const bool goesOn = entry.Guid == TwistGuid;
        EXPECT_EQ(run.InActive, !goesOn);
        EXPECT_EQ(run.OutActive, goesOn);
        EXPECT_EQ(Positions(flat), before);
    }
}

TEST_F(AxisDeformersTest, OldBehavioursResetFromTheirVertexBuffer)
{
    OXBehavior* stretch = Deformer(StretchGuid);
    // This version makes the block take its reset positions from local parameter 0 instead of the
    // mesh's stored initial value.
    SetVersion(stretch, 0x00010000);
    // Records for the first three vertices only.
    std::vector<NuVector> records(initial.begin(), initial.begin() + 3);
    // The altered record shows where the reset comes from: (9, 9, 9) can only come from the
    // buffer, as the initial value holds something else for this vertex.
    records[1] = NuVector(9, 9, 9);
    ASSERT_EQ(stretch->SetLocalParameterValue(0, records.data(), static_cast<int>(records.size() * 12)), OX_OK);
    const NuVector moved(5, 5, 5);
    for (int index = 0; index < 5; ++index)
        mesh->SetVertexPosition(index, &moved);
    // A stretch of zero deforms nothing, so the positions after the run are those the reset left.
    // Vertices 0 to 2 come from the three records, and vertex 3 has none and stays where it was
    // moved.
    Feed(stretch, 0, 0.0f);
    EXPECT_EQ(Run(stretch).Result, OXBR_OK);
    const std::vector<NuVector> positions = Positions(mesh);
    EXPECT_EQ(positions[0], initial[0]);
    EXPECT_EQ(positions[1], NuVector(9, 9, 9));
    EXPECT_EQ(positions[2], initial[2]);
    EXPECT_EQ(positions[3], moved);
    // A buffer with a partial record: whole records only; none leaves the mesh.
    ASSERT_EQ(stretch->SetLocalParameterValue(0, initial.data(), 12 * 4 + 7), OX_OK);
    EXPECT_EQ(Run(stretch).Result, OXBR_OK);
    EXPECT_EQ(Positions(mesh)[3], initial[3]);
    EXPECT_EQ(Positions(mesh)[4], moved);
}

} // namespace
