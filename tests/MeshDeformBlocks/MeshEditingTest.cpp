// The morphers, the ten editing blocks and "Explode": blends of meshes and
// the private copies they make, meshes added, removed and chosen, faces and
// vertices set, and faces flying apart frame after frame.
#include <cstring>
#include <string>

#include "MeshDeformFixture.h"
#include "NuColor.h"
#include "OX2dCurve.h"
#include "OXMaterial.h"
#include "OXParameterIn.h"
#include "OXPatchMesh.h"

namespace {

using namespace meshtest;

using MorpherTest = MeshDeformTest;

// The mesh moved by an offset, same vertex count.
OXMesh* Shifted(MeshDeformTest& test, OXMesh* mesh, const NuVector& offset, OXContext* context)
{
    // The offset is applied to a copy, so the source mesh keeps its positions and can still serve
    // as the other end of a blend.
    OXMesh* copy = OXMesh::Cast(context->CopyObject(mesh));
    copy->TranslateVertices(&offset);
    (void)test;
    return copy;
}

// Input 0 is the start mesh, input 1 the end mesh and input 2 the effect. The owner begins with
// its own mesh, and each run must leave a separate blended mesh as its current one. The start
// positions are read once before the loop, because each expectation is measured from them and not
// from the previous blend.
TEST_F(MorpherTest, MeshMorpherBlendsIntoItsOwnPrivateMesh)
{
    OXMesh* own = Cylinder("Own");
    GiveOwner(own);
    OXMesh* start = Cylinder("Start");
    OXMesh* end = Shifted(*this, start, NuVector(2, 4, 6), context);
    OXBehavior* morpher = Block(MeshMorpherGuid);
    morpher->CallCallbackFunction(OXCB_ATTACH);
    FeedDefaults(morpher);
    FeedObject(morpher, 0, start);
    FeedObject(morpher, 1, end);
    const std::vector<NuVector> from = Positions(start);
    for (float effect : { 0.0f, 1.0f, 0.5f }) {
        SCOPED_TRACE(effect);
        Feed(morpher, 2, effect);
        const blockharness::BlockRun run = Run(morpher);
        EXPECT_EQ(run.Result, OXBR_OK);
        EXPECT_TRUE(run.OutActive);
        OXMesh* shown = owner->GetCurrentMesh();
        ASSERT_NE(shown, nullptr);
        EXPECT_STREQ(shown->GetName(), "Start_Morpher");
        // 0x23 covers three bits, 0x20, 0x02 and 0x01. Comparing the masked value with the mask
        // demands all three, while other flags may be set or clear.
        EXPECT_EQ(shown->GetObjectFlags() & 0x23u, 0x23u);
        const std::vector<NuVector> blended = Positions(shown);
        // The blend is linear: effect 0.5 moves each vertex by half of (2, 4, 6), so by (1, 2, 3),
        // while 0 gives the start mesh and 1 the end mesh.
        for (size_t index = 0; index < from.size(); ++index)
            ExpectNear(blended[index], from[index] + NuVector(2, 4, 6) * effect);
    }
    // The pointer is kept to prove that the blend shown after the save is the same object as
    // before, not a newly made one.
    OXMesh* created = owner->GetCurrentMesh();
    // A save shows the owner's own mesh, then the blend again.
    morpher->CallCallbackFunction(OXCB_PRESAVE);
    EXPECT_EQ(owner->GetCurrentMesh(), own);
    morpher->CallCallbackFunction(OXCB_POSTSAVE);
    EXPECT_EQ(owner->GetCurrentMesh(), created);
    // Another vertex count: the old blend goes, a new one comes.
    OXMesh* bigger = Cylinder("Bigger", 6, 8);
    // Both inputs change before the next run. Between the two feeds the vertex counts differ, and
    // a run at that moment would end in a parameter error.
    FeedObject(morpher, 0, bigger);
    FeedObject(morpher, 1, Shifted(*this, bigger, NuVector(1, 0, 0), context));
    // The id has to be read before the run, because the run destroys the old blend. After that the
    // pointer is dead, and only a lookup by id can tell that the object is gone.
    const OX_ID createdId = created->GetID();
    EXPECT_EQ(Run(morpher).Result, OXBR_OK);
    EXPECT_EQ(context->GetObjectA(createdId), nullptr);
    EXPECT_STREQ(owner->GetCurrentMesh()->GetName(), "Bigger_Morpher");
    EXPECT_EQ(owner->GetCurrentMesh()->GetVertexCount(), bigger->GetVertexCount());
}

// On these errors the morpher leaves its input on and its output off, so a graph does not move on.
// MultiMeshMorpher behaves differently: it activates its output even when it reports a parameter
// error.
TEST_F(MorpherTest, MeshMorpherReportsItsFourParameterErrors)
{
    GiveOwner(Cylinder("Own"));
    OXMesh* start = Cylinder("Start");
    // A patch mesh can be held through an OXMesh pointer, so it reaches the block as a valid
    // ending mesh and the comparison of types has to refuse it.
    auto* patch = OXMesh::Cast(context->CreateObject(OXPatchMesh::ClassID, "Patch"));
    const struct
    {
        OXMesh* Start;
        OXMesh* End;
        const char* Text;
    } cases[] = { { nullptr, start, "You must provide a starting mesh" },
                  { start, nullptr, "You must provide an ending mesh" },
                  { start, patch, "Starting mesh and Ending Mesh must have the same type" },
                  { start, Cylinder("Other", 3, 3), "Starting mesh and Ending Mesh must have the same vertices number" } };
    OXBehavior* morpher = Block(MeshMorpherGuid);
    FeedDefaults(morpher);
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.Text);
        // Clearing the console for each case ensures that the last line was written by this run
        // and not left by the case before.
        console.clear();
        FeedObject(morpher, 0, entry.Start);
        FeedObject(morpher, 1, entry.End);
        const blockharness::BlockRun run = Run(morpher);
        EXPECT_EQ(run.Result, OXBR_PARAMETERERROR);
        EXPECT_TRUE(run.InActive);
        EXPECT_FALSE(run.OutActive);
        ASSERT_FALSE(console.empty());
        EXPECT_NE(console.back().find(entry.Text), std::string::npos);
    }
}

// Inputs alternate between mesh and coefficient, and the result is written into the owner's
// current mesh. Absolute mode takes the weighted mean: with the second mesh 4 away, coefficients 3
// and 1 give 4 * 1 / (3 + 1) = 1. Relative mode treats the first mesh as neutral and adds scaled
// differences: 4 * 0.5 = 2, whatever the first coefficient, here 7, says.
TEST_F(MorpherTest, MultiMeshMorpherBlendsAbsoluteAndRelative)
{
    OXMesh* current = Cylinder("Current");
    GiveOwner(current);
    OXMesh* first = Cylinder("First");
    OXMesh* second = Shifted(*this, first, NuVector(4, 0, 0), context);
    OXBehavior* morpher = Block(MultiMeshMorpherGuid);
    FeedDefaults(morpher);
    FeedObject(morpher, 0, first);
    FeedObject(morpher, 2, second);
    // The positions come from the first mesh and not from the current one, which every run
    // overwrites.
    const std::vector<NuVector> base = Positions(first);
    const struct
    {
        float First;
        float Second;
        int Relative;
        float Offset;
    } cases[] = { { 0.0f, 1.0f, 0, 4.0f }, { 1.0f, 1.0f, 0, 2.0f }, { 3.0f, 1.0f, 0, 1.0f },
                  { 7.0f, 0.5f, 1, 2.0f }, { 0.0f, 0.0f, 1, 0.0f } };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.First);
        Feed(morpher, 1, entry.First);
        Feed(morpher, 3, entry.Second);
        // Local parameter 2 switches between absolute (0) and relative (1). It is set for each
        // case, so the cases do not depend on the mode left by the one before.
        SetLocal(morpher, 2, entry.Relative);
        EXPECT_EQ(Run(morpher).Result, OXBR_OK);
        const std::vector<NuVector> blended = Positions(current);
        for (size_t index = 0; index < base.size(); ++index)
            ExpectNear(blended[index], base[index] + NuVector(entry.Offset, 0, 0));
    }
    // A mesh that does not fit: the pins go on, the result says why.
    FeedObject(morpher, 0, Cylinder("Small", 2, 3));
    const blockharness::BlockRun run = Run(morpher);
    EXPECT_EQ(run.Result, OXBR_PARAMETERERROR);
    EXPECT_TRUE(run.OutActive);
}

// Pins are rebuilt only when the settings callback is called, so each change of a local parameter
// is followed by that call. Local 0 is the number of pairs and local 2 the relative mode.
TEST_F(MorpherTest, MultiMeshMorpherSettingsMakeAndTakeBackPairs)
{
    OXBehavior* morpher = Block(MultiMeshMorpherGuid);
    SetLocal(morpher, 0, 4);
    morpher->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(InputParameterNames(morpher), (std::vector<std::string>{ "Mesh 1", "Coef 1", "Mesh 2", "Coef 2",
                                                                         "Mesh 3", "Coef 3", "Mesh 4", "Coef 4" }));
    // A count of 1 is below the minimum. The callback must raise it to 2 and write that back to
    // the local parameter, as well as remove the extra pins.
    SetLocal(morpher, 0, 1);
    SetLocal(morpher, 2, 1);
    morpher->CallCallbackFunction(OXCB_SETTINGSEDITED);
    int count = 0;
    morpher->GetLocalParameterValue(0, &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(InputParameterNames(morpher), (std::vector<std::string>{ "Neutral", "Coef 1", "Mesh 2", "Coef 2" }));
    // In relative mode the neutral mesh has no weight of its own, so its coefficient pin is
    // disabled but stays in the list. The indices of the pins after it therefore do not shift.
    EXPECT_FALSE(morpher->IsInputParameterEnabled(1));
    SetLocal(morpher, 2, 0);
    morpher->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(InputParameterNames(morpher)[0], "Mesh 1");
    EXPECT_TRUE(morpher->IsInputParameterEnabled(1));
}

using EditingTest = MeshDeformTest;

TEST_F(EditingTest, MeshesAddedRemovedAndSelected)
{
    OXMesh* a = Cylinder("A");
    OXMesh* b = Cylinder("B");
    OXMesh* c = Cylinder("C");
    OX3dEntity* object = Object("Object", a);
    object->AddMesh(b);
    OXBehavior* remove = Block(RemoveMeshGuid);
    Target(remove, object);
    // The object does not hold c, so removing it must succeed and leave both meshes in place.
    FeedObject(remove, 0, c);
    EXPECT_EQ(Run(remove).Result, OXBR_OK);
    EXPECT_EQ(object->GetMeshCount(), 2);
    // Removing a must leave b as the current mesh, so the object still has something to show.
    FeedObject(remove, 0, a);
    EXPECT_EQ(Run(remove).Result, OXBR_OK);
    EXPECT_EQ(object->GetCurrentMesh(), b);
    EXPECT_EQ(object->GetMeshCount(), 1);
    OXBehavior* select = Block(SelectMeshGuid);
    Target(select, object);
    FeedObject(select, 0, c);
    // With 0 on input 1 the chosen mesh becomes current while the mesh count stays at 1.
    Feed(select, 1, 0);
    EXPECT_EQ(Run(select).Result, OXBR_OK);
    EXPECT_EQ(object->GetCurrentMesh(), c);
    EXPECT_EQ(object->GetMeshCount(), 1);
    OXBehavior* add = Block(AddMeshGuid);
    Target(add, object);
    FeedObject(add, 0, a);
    EXPECT_EQ(Run(add).Result, OXBR_OK);
    EXPECT_EQ(object->GetMeshCount(), 2);
    // Every editing block switches its pins before its target test.
    for (OXGUID guid : { AddMeshGuid, RemoveMeshGuid, SelectMeshGuid, ChangeReferentialGuid, InvertWindingGuid,
                         SetFacePropertiesGuid, SetFaceCountGuid, SetVertexPropertiesGuid, SetVertexCountGuid }) {
        OXBehavior* block = Block(guid);
        Target(block, nullptr);
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, OXBR_TARGETERROR);
        EXPECT_FALSE(run.InActive);
        EXPECT_TRUE(run.OutActive);
    }
    // This block is the exception to the loop above: without a target it returns OXBR_OK and not a
    // target error.
    OXBehavior* steps = Block(SetPatchMeshStepsGuid);
    Target(steps, nullptr);
    EXPECT_EQ(Run(steps).Result, OXBR_OK);
}

// Runs several blocks in turn on one mesh, so the order matters: each step starts from what the
// steps before it left.
TEST_F(EditingTest, FacesAndVerticesSetOnTheTargetMesh)
{
    OXMesh* mesh = Cylinder("Mesh", 2, 4);
    OXBehavior* face = Block(SetFacePropertiesGuid);
    Target(face, mesh);
    FeedDefaults(face);
    // Input 0 is the face to change. Every case below writes face 1 and reads it back.
    Feed(face, 0, 1);
    const struct
    {
        // Indices arrive as floats and are cut to whole numbers, so 2.9 becomes 2 and 7.5 becomes
        // 7. The mesh has 2 * 4 = 8 vertices, so -1 and 8 are out of range and the face must keep
        // the 2, 0, 1 of the first case. The order of the cases is therefore part of the test.
        NuVector Indices;
        int A, B, C;
    } cases[] = { { NuVector(2.9f, 0, 1), 2, 0, 1 }, { NuVector(-1, 0, 1), 2, 0, 1 }, { NuVector(0, 8, 1), 2, 0, 1 },
                  { NuVector(7.5f, 6, 5), 7, 6, 5 } };
    for (const auto& entry : cases) {
        Feed(face, 2, entry.Indices);
        EXPECT_EQ(Run(face).Result, OXBR_OK);
        int a = -1, b = -1, c = -1;
        mesh->GetFaceVertexIndex(1, &a, &b, &c);
        EXPECT_EQ(a, entry.A);
        EXPECT_EQ(b, entry.B);
        EXPECT_EQ(c, entry.C);
    }
    auto* material = dynamic_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, "Material"));
    FeedObject(face, 1, material);
    Run(face);
    EXPECT_EQ(mesh->GetFaceMaterial(1), material);

    OXBehavior* vertex = Block(SetVertexPropertiesGuid);
    Target(vertex, mesh);
    Feed(vertex, 0, 3);
    Feed(vertex, 1, NuVector(7, 8, 9));
    Feed(vertex, 2, NuVector(0, 0, 1));
    Feed(vertex, 3, NuColor(1.0f, 0.5f, 0.0f, 1.0f));
    Feed(vertex, 4, NuColor(0.0f, 0.0f, 1.0f, 2.0f));
    NuVector normal;
    // A lit mesh takes the normal and leaves its colours alone; an unlit one takes the colours and
    // leaves its normal alone. The position is written in both modes.
    for (int lit : { 1, 0 }) {
        SCOPED_TRACE(lit);
        mesh->SetLitMode(lit);
        // Normal and colours are reset in each pass. Otherwise the normal written in the lit pass
        // would still be there when the unlit pass checks that it was left alone.
        const NuVector up(0, 1, 0);
        mesh->SetVertexNormal(3, &up);
        mesh->SetVertexColor(3, 0);
        mesh->SetVertexSpecularColor(3, 0);
        EXPECT_EQ(Run(vertex).Result, OXBR_OK);
        NuVector position;
        mesh->GetVertexPosition(3, &position);
        EXPECT_EQ(position, NuVector(7, 8, 9));
        mesh->GetVertexNormal(3, &normal);
        EXPECT_EQ(normal, lit ? NuVector(0, 0, 1) : up);
        // Colours are packed as alpha, red, green, blue. Green 0.5 gives 0.5 * 255 = 127.5, cut to
        // 0x7F.
        EXPECT_EQ(mesh->GetVertexColor(3), lit ? 0u : 0xFFFF7F00u);
        // The specular alpha of 2.0 is clamped to 0xFF and does not spill over into other bits.
        EXPECT_EQ(mesh->GetVertexSpecularColor(3), lit ? 0u : 0xFF0000FFu);
    }
    Feed(vertex, 5, Nu2DVector(0.25f, 0.75f));
    // With -1 on input 6 the pair goes to the coordinates that are read back below without naming
    // a channel.
    Feed(vertex, 6, -1);
    Run(vertex);
    float u = 0.0f, v = 0.0f;
    mesh->GetVertexTextureCoordinates(3, &u, &v);
    EXPECT_EQ(u, 0.25f);
    EXPECT_EQ(v, 0.75f);

    OXBehavior* winding = Block(InvertWindingGuid);
    Target(winding, mesh);
    int before[3];
    mesh->GetFaceVertexIndex(0, &before[0], &before[1], &before[2]);
    Run(winding);
    int after[3];
    mesh->GetFaceVertexIndex(0, &after[0], &after[1], &after[2]);
    // Inverting keeps the first corner and swaps the other two, so a second run must restore the
    // face exactly.
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[2]);
    Run(winding);
    mesh->GetFaceVertexIndex(0, &after[0], &after[1], &after[2]);
    EXPECT_EQ(std::memcmp(after, before, sizeof(after)), 0);

    // The mesh is cut down last, because the index cases above need vertex 7.
    OXBehavior* faces = Block(SetFaceCountGuid);
    Target(faces, mesh);
    Feed(faces, 0, 3);
    Run(faces);
    EXPECT_EQ(mesh->GetFaceCount(), 3);
    OXBehavior* vertices = Block(SetVertexCountGuid);
    Target(vertices, mesh);
    Feed(vertices, 0, 5);
    Run(vertices);
    EXPECT_EQ(mesh->GetVertexCount(), 5);
}

TEST_F(EditingTest, ReferentialsAndPatchSteps)
{
    OX3dEntity* parent = Entity("Parent", NuVector(5, 0, 0));
    OX3dEntity* object = Object("Object", nullptr, NuVector(1, 2, 3));
    OXBehavior* change = Block(ChangeReferentialGuid);
    Target(change, object);
    FeedObject(change, 0, parent);
    Run(change);
    EXPECT_EQ(object->GetParent(), parent);
    NuVector world;
    object->GetPosition(&world);
    // The change of parent must keep the world position. If the object kept its local position (1,
    // 2, 3) under a parent at (5, 0, 0), it would jump to (6, 2, 3).
    ExpectNear(world, NuVector(1, 2, 3));
    FeedObject(change, 0, nullptr);
    Run(change);
    EXPECT_EQ(object->GetParent(), nullptr);

    auto* patch = OXPatchMesh::Cast(context->CreateObject(OXPatchMesh::ClassID, "Patch"));
    ASSERT_NE(patch, nullptr);
    OXBehavior* steps = Block(SetPatchMeshStepsGuid);
    Target(steps, patch);
    Feed(steps, 0, 4);
    Run(steps);
    EXPECT_EQ(patch->GetTessellationLevel(), 4);
    // Behaviours saved when the block applied to 3D objects take the current mesh.
    OXBehavior* old = Block(SetPatchMeshStepsGuid);
    // The class id set here decides how the block reads its target: as a 3D object whose current
    // mesh is used, not as the patch mesh itself.
    old->SetCompatibleClassID(OXCID_3DOBJECT);
    Target(old, Object("Patched", patch));
    Feed(old, 0, 2);
    Run(old);
    EXPECT_EQ(patch->GetTessellationLevel(), 2);
    // A current mesh that is not a patch mesh is passed over without an error.
    Target(old, Object("Plain", Cylinder("Plain mesh")));
    EXPECT_EQ(Run(old).Result, OXBR_OK);
}

// Each test starts with an owner showing a small cylinder and an Explode block with default
// inputs. Pin 0 starts the explosion and pin 1 advances it by a frame; output 0 reports the end
// and output 1 that it goes on.
class ExplodeTest : public MeshDeformTest
{
protected:
    void SetUp() override
    {
        MeshDeformTest::SetUp();
        own = Cylinder("Box", 2, 4, 1.0f, 2.0f);
        GiveOwner(own);
        explode = Block(ExplodeGuid);
        FeedDefaults(explode);
        // The fraction is deliberate in effect: the block counts whole milliseconds, so each frame
        // adds 16 and 63 frames give 1008, where 16.4 would give about 1033.
        context->GetBehaviorContext().DeltaTime = 16.4f;
    }

    // The source parameter stores a pointer to the curve, hence the double indirection. The curve
    // returned is the one the block reads, so changes to it take effect in the next run.
    OX2dCurve* Curve() { return *static_cast<OX2dCurve**>(Source(explode, 1)->GetWriteDataPtr()); }

    void Constant(float y)
    {
        OX2dCurve* curve = Curve();
        for (int index = 0; index < curve->GetControlPointCount(); ++index) {
            // All points get the same height and linear segments, so the curve stays at y between
            // the points too, with no bend from tangents.
            curve->GetControlPoint(index)->m_Position.y = y;
            curve->GetControlPoint(index)->m_Flags |= OX_2DCURVEPOINT_LINEAR;
        }
        curve->Update();
    }

    // The mesh the owner had before the explosion. Tests compare with it to tell the private copy
    // from the original.
    OXMesh* own = nullptr;
    OXBehavior* explode = nullptr;
};

TEST_F(ExplodeTest, SixtyTwoLoopsThenTheOwnMeshComesBackHidden)
{
    EXPECT_EQ(RunPin(explode, 0).Result, OXBR_OK);
    OXMesh* copy = owner->GetCurrentMesh();
    ASSERT_NE(copy, own);
    // Each face gets three vertices of its own, since faces that shared corners could not fly
    // apart. Eight faces make 24 vertices.
    EXPECT_EQ(copy->GetVertexCount(), 3 * own->GetFaceCount());
    EXPECT_EQ(copy->GetObjectFlags() & 0x23u, 0x23u);
    const OX_ID copyId = copy->GetID();
    int loops = 1;
    // The start counts as the first loop, and 61 more runs keep output 1 on. The 63rd run ends the
    // explosion and is not counted as a loop, though its 16 ms are in the elapsed time. The limit
    // of 100 stops the test if the end never comes.
    while (explode->IsOutputActive(1) && loops < 100) {
        const blockharness::BlockRun run = RunPin(explode, 1, 1);
        EXPECT_EQ(run.Result, OXBR_OK);
        loops += run.OutActive ? 1 : 0;
        if (!run.OutActive)
            break;
    }
    EXPECT_EQ(loops, 62);
    EXPECT_TRUE(explode->IsOutputActive(0));
    int elapsed = 0;
    explode->GetLocalParameterValue(0, &elapsed);
    EXPECT_EQ(elapsed, 63 * 16);
    EXPECT_EQ(owner->GetCurrentMesh(), own);
    EXPECT_FALSE(owner->IsVisible());
    EXPECT_EQ(context->GetObjectA(copyId), nullptr);
}

TEST_F(ExplodeTest, AConstantCurveMovesFacesOnlyAlongTheSpread)
{
    Constant(0.5f);
    Feed(explode, 3, NuVector(0, 0, 0));
    Feed(explode, 4, 0);
    RunPin(explode, 0);
    const std::vector<NuVector> start = Positions(owner->GetCurrentMesh());
    RunPin(explode, 1, 1);
    // With no spread and a curve that does not change from frame to frame, nothing is left to move
    // a face, so the positions must be exactly equal.
    EXPECT_EQ(Positions(owner->GetCurrentMesh()), start);
    // The spread is changed while the explosion runs, and the next frame must use it. Only the
    // direction is checked: y and z stay at 0, while the distance along x is left open.
    Feed(explode, 3, NuVector(1, 0, 0));
    RunPin(explode, 1, 1);
    const std::vector<NuVector> spread = Positions(owner->GetCurrentMesh());
    OXMesh* copy = owner->GetCurrentMesh();
    NuVector center;
    copy->GetBaryCenter(&center);
    for (int face = 0; face < copy->GetFaceCount(); ++face) {
        int a = 0, b = 0, c = 0;
        copy->GetFaceVertexIndex(face, &a, &b, &c);
        // One move for the three corners of a face.
        const NuVector move = spread[static_cast<size_t>(a)] - start[static_cast<size_t>(a)];
        ExpectNear(spread[static_cast<size_t>(b)] - start[static_cast<size_t>(b)], move);
        ExpectNear(spread[static_cast<size_t>(c)] - start[static_cast<size_t>(c)], move);
        EXPECT_EQ(move.y, 0.0f);
        EXPECT_EQ(move.z, 0.0f);
    }
}

TEST_F(ExplodeTest, ARestartGivesTheOwnMeshBackBeforeCopyingIt)
{
    RunPin(explode, 0);
    OXMesh* first = owner->GetCurrentMesh();
    const OX_ID firstId = first->GetID();
    RunPin(explode, 1, 1);
    RunPin(explode, 0);
    EXPECT_EQ(context->GetObjectA(firstId), nullptr);
    OXMesh* second = owner->GetCurrentMesh();
    ASSERT_NE(second, own);
    EXPECT_EQ(second->GetVertexCount(), 3 * own->GetFaceCount());
    // Local 5 holds the mesh to give back at the end. A copy of the first copy would have the same
    // vertex count, so this check is the one that shows the original was saved.
    OXMesh* saved = OXMesh::Cast(explode->GetLocalParameterObject(5));
    EXPECT_EQ(saved, own);
    // A duration of 0 ends the run at once.
    Feed(explode, 0, 0);
    const blockharness::BlockRun run = RunPin(explode, 1, 0);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    EXPECT_EQ(owner->GetCurrentMesh(), own);
}

TEST_F(ExplodeTest, MeshesTooLargeOrMissingAreRefused)
{
    // Two rings of 10923 segments give 21846 faces. At three vertices a face that makes 65538,
    // while 21845 faces make 65535, the largest 16-bit value.
    OXMesh* large = Cylinder("Large", 2, 10923, 1.0f, 1.0f);
    ASSERT_GT(large->GetFaceCount(), 21845);
    owner->SetCurrentMesh(large, 1);
    EXPECT_EQ(RunPin(explode, 0).Result, OXBR_NOFUNCTION);
    EXPECT_EQ(owner->GetCurrentMesh(), large);
    owner->SetCurrentMesh(nullptr, 0);
    EXPECT_EQ(RunPin(explode, 0).Result, OXBR_NOFUNCTION);
    // Faces that name vertices past the mesh are skipped.
    OXMesh* cut = Cylinder("Cut", 2, 4, 1.0f, 1.0f);
    owner->SetCurrentMesh(cut, 1);
    RunPin(explode, 0);
    // The shrunken mesh is the private copy, which became current on pin 0. Its faces still name
    // vertices from 5 on, and the next frame must get past them.
    owner->GetCurrentMesh()->SetVertexCount(5);
    EXPECT_EQ(RunPin(explode, 1, 1).Result, OXBR_OK);
}

} // namespace
