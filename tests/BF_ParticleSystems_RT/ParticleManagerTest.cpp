// The manager: attributes that only frames may carry, representation
// meshes built once per kind and destroyed with their last carrier, the
// display switch every particle block shares, the emitters by block, and
// the nineteen meshes as they are drawn.
#include "OXMesh.h"
#include "ParticleFixture.h"
#include "ParticleRenderers.h"

namespace {

using namespace particletest;

class ParticleManagerTest : public ParticleTest
{
protected:
    OXMesh* MeshOf(RepresentationKind kind)
    {
        return OXMesh::Cast(context->GetObjectA(manager->RepresentationMeshId(kind)));
    }
};

struct MeshRow
{
    const char* Name;
    int Vertices;
    int Lines;
    uint32_t Colour;
    int Lit;
};

} // namespace

TEST_F(ParticleManagerTest, AnAttributeWithAMeshStaysOnlyOnFrames)
{
    OX3dEntity* thing = Entity("Not a frame");
    const int magnet = manager->AttributeType(MagnetAttribute);
    // The attribute goes on an entity and then on a frame, so the class of the object is the one
    // difference between the two halves.
    thing->SetAttribute(magnet);
    EXPECT_FALSE(thing->HasAttribute(magnet)) << "taken off again within its own callback";
    EXPECT_EQ(thing->GetCurrentMesh(), nullptr);

    OX3dEntity* frame = Frame("Frame");
    frame->SetAttribute(magnet);
    EXPECT_TRUE(frame->HasAttribute(magnet));
    ASSERT_NE(frame->GetCurrentMesh(), nullptr);
    EXPECT_STREQ(frame->GetCurrentMesh()->GetName(), "Magnet Mesh");

    // Global forces go on any behavioural object and show nothing.
    Carry(thing, GravityAttribute);
    EXPECT_TRUE(thing->HasAttribute(manager->AttributeType(GravityAttribute)));
    EXPECT_EQ(thing->GetCurrentMesh(), nullptr);
}

TEST_F(ParticleManagerTest, AMeshIsBuiltOnceAndGoesWithItsLastCarrier)
{
    const int vortex = manager->AttributeType(VortexAttribute);
    OX3dEntity* first = Frame("First");
    OX3dEntity* second = Frame("Second");
    first->SetAttribute(vortex);
    const OX_ID built = manager->RepresentationMeshId(VortexMesh);
    ASSERT_NE(built, 0u);
    // Asking for a build while the mesh exists has to change nothing. A second build would give
    // the kind a new id, and the comparisons below would fail.
    manager->BuildVortexMesh();
    second->SetAttribute(vortex);
    EXPECT_EQ(manager->RepresentationMeshId(VortexMesh), built);
    EXPECT_EQ(second->GetCurrentMesh(), first->GetCurrentMesh());

    // The first frame loses its mesh at once, although the object lives on for the second. Taking
    // a mesh off a frame and destroying it are separate steps.
    first->RemoveAttribute(vortex);
    EXPECT_NE(context->GetObjectA(built), nullptr) << "one of two removed keeps it";
    EXPECT_EQ(first->GetMeshCount(), 0);
    second->RemoveAttribute(vortex);
    // Id 0 stands for a kind with no mesh at present. The id must return to 0 together with the
    // destruction, so that the next carrier gets a newly built mesh, as the lines below expect.
    EXPECT_EQ(manager->RepresentationMeshId(VortexMesh), 0u);
    EXPECT_EQ(context->GetObjectA(built), nullptr);
    first->SetAttribute(vortex);
    EXPECT_NE(manager->RepresentationMeshId(VortexMesh), 0u);
    EXPECT_NE(manager->RepresentationMeshId(VortexMesh), built) << "a fresh object";
}

TEST_F(ParticleManagerTest, AFrameWithTwoKindsKeepsTheMeshOfTheOtherWhenOneGoes)
{
    const int magnet = manager->AttributeType(MagnetAttribute);
    OX3dEntity* both = Frame("Both");
    both->SetAttribute(magnet);
    both->SetAttribute(manager->AttributeType(VortexAttribute));
    // A second magnet carrier makes both paths run: the first removal leaves the magnet mesh in
    // use on the other frame, the second takes its last carrier. Neither may touch the vortex
    // mesh.
    OX3dEntity* alone = Frame("Alone");
    alone->SetAttribute(magnet);
    both->RemoveAttribute(magnet);
    alone->RemoveAttribute(magnet);
    ASSERT_EQ(both->GetMeshCount(), 1);
    EXPECT_STREQ(both->GetMesh(0)->GetName(), "Vortex Mesh") << "the vortex still shows";
    EXPECT_EQ(alone->GetMeshCount(), 0);
}

TEST_F(ParticleManagerTest, TheDisplaySwitchIsOneValueForEveryParticleBlock)
{
    OXBehavior* first = System(PointParticleSystemGuid);
    OXBehavior* second = System(DiscParticleSystemGuid, Frame("Disc"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The value is written through one block and read back twice, from the manager and from a
    // block of another kind, so a copy kept per block would be noticed.
    Setting(first, DisplaySetting, 0);
    EXPECT_EQ(manager->GetDisplayInteractors(), 0);
    // Starts at 1, the opposite of the expected 0, so a read that writes nothing fails the test.
    int display = 1;
    second->GetLocalParameterValue(DisplaySetting, &display);
    EXPECT_EQ(display, 0);
}

TEST_F(ParticleManagerTest, EmittersAreMadeByBlockAndCountedAndTheIndexListStartsEmpty)
{
    EXPECT_EQ(QuadIndexCapacity(), 0);
    ParticleEmitter* cylinder = manager->CreateEmitter(CylindricalParticleSystemGuid, owner->GetID());
    ASSERT_NE(dynamic_cast<CylindricalEmitter*>(cylinder), nullptr);
    EXPECT_EQ(cylinder->ShapeMeshId, manager->ShapeMeshId(CylindricalShape));
    ParticleEmitter* wave = manager->CreateEmitter(WaveParticleSystemGuid, owner->GetID());
    EXPECT_EQ(wave->WaveMode, 1);
    EXPECT_EQ(wave->ShapeMeshId, 0u);
    // An unknown GUID gives null and leaves nothing behind: the count that follows is still 2, the
    // cylinder and the wave.
    EXPECT_EQ(manager->CreateEmitter(OXGUID(1, 2), owner->GetID()), nullptr);
    EXPECT_EQ(manager->GetEmitterCount(), 2);
    manager->DeleteEmitter(cylinder);
    // Deleting null must be accepted and must not lower the count, which goes from 2 to 1 for the
    // cylinder alone.
    manager->DeleteEmitter(nullptr);
    EXPECT_EQ(manager->GetEmitterCount(), 1);
    EXPECT_EQ(manager->EmitterOfHandle(wave->Handle), wave);
}

TEST_F(ParticleManagerTest, TheNineteenMeshesHaveTheirShapesAndColours)
{
    // Row order matters: first the shape kinds, then the representation kinds, both by rising
    // enumeration value. A kind inserted in either enumeration needs its row at the same place, or
    // the meshes after it are compared with the wrong rows.
    const MeshRow rows[] = {
        { "Point Mesh", 5, 4, 0xFFFFB200, 1 },           { "Linear Mesh", 7, 5, 0xFFFFB200, 0 },
        { "Planar Mesh", 9, 8, 0xFFFFB200, 0 },          { "Cubic Mesh", 8, 12, 0xFFFFB200, 1 },
        { "Disc Mesh", 37, 36, 0xFFFFB200, 0 },          { "Cylinder Mesh", 64, 68, 0xFFFFB200, 1 },
        { "Spherical Mesh", 96, 96, 0xFFFFB200, 1 },     { "Global Wind Mesh", 8, 7, 0xFF009900, 1 },
        { "Local Wind Mesh", 40, 37, 0xFF00E500, 1 },    { "Magnet Mesh", 136, 136, 0xFFB20000, 1 },
        { "Vortex Mesh", 64, 63, 0xFFE500B2, 1 },        { "Disruption Box Mesh", 8, 12, 0xFF0000B2, 1 },
        { "Mutation Box Mesh", 8, 16, 0xFF007FB2, 1 },   { "Tunnel Mesh", 64, 68, 0xFF00FF00, 1 },
        { "DPlane Mesh", 4, 4, 0xFFFFFF00, 0 },          { "DInfinite Plane Mesh", 4, 6, 0xFFFFFF00, 0 },
        { "Cylinder Mesh", 64, 68, 0xFFFFFF00, 1 },      { "DSphere Mesh", 96, 96, 0xFFFFFF00, 1 },
        { "DBox Mesh", 8, 12, 0xFFFFFF00, 1 },
    };
    std::vector<OXMesh*> meshes;
    // Turns a representation kind into its index in the list of meshes, where the shape meshes
    // come first. Shape kinds index the list directly.
    const auto Kind = [](RepresentationKind kind) { return static_cast<size_t>(ShapeKindCount) + kind; };
    for (int kind = 0; kind < ShapeKindCount; ++kind)
        meshes.push_back(manager->ShapeMesh(static_cast<ShapeKind>(kind)));
    for (int kind = 0; kind < RepresentationKindCount; ++kind)
        meshes.push_back(manager->RepresentationMesh(static_cast<RepresentationKind>(kind)));
    // Has to stop the test on a mismatch, since the loop below uses one index for both lists.
    ASSERT_EQ(meshes.size(), std::size(rows));
    for (size_t index = 0; index < meshes.size(); ++index) {
        const MeshRow& row = rows[index];
        OXMesh* mesh = meshes[index];
        SCOPED_TRACE(row.Name);
        ASSERT_NE(mesh, nullptr);
        EXPECT_STREQ(mesh->GetName(), row.Name);
        EXPECT_EQ(mesh->GetVertexCount(), row.Vertices);
        EXPECT_EQ(mesh->GetLineCount(), row.Lines);
        EXPECT_EQ(mesh->GetFaceCount(), 0);
        EXPECT_EQ(mesh->GetLitMode(), row.Lit);
        EXPECT_EQ(mesh->GetObjectFlags() & 0x23u, 0x23u);
        for (int vertex = 0; vertex < row.Vertices; ++vertex) {
            ASSERT_EQ(mesh->GetVertexColor(vertex), row.Colour) << vertex;
            ASSERT_EQ(mesh->GetVertexSpecularColor(vertex), 0u) << vertex;
        }
        for (int line = 0; line < row.Lines; ++line) {
            // Starting from -1 makes a line that was not filled in fail the range check. The check
            // also rejects a line from a vertex to itself.
            int a = -1, b = -1;
            mesh->GetLine(line, &a, &b);
            ASSERT_TRUE(a >= 0 && a < row.Vertices && b >= 0 && b < row.Vertices && a != b) << line;
        }
    }
    EXPECT_NE(meshes[CylindricalShape], meshes[Kind(CylinderDeflectorMesh)]) << "two objects, one name";
    // A few vertices that fix each kind's geometry.
    NuVector vertex;
    // Vertex 63 is the last of 64, and its z of 63/64 = 0.984375 shows that the vertices stop
    // short of 1.
    meshes[Kind(VortexMesh)]->GetVertexPosition(63, &vertex);
    EXPECT_NEAR(vertex.z, 63.0f / 64, 1e-6f);
    // With the 64 vertices read as two rings of 32, vertex 40 is number 8 of the second ring: 8/32
    // is a quarter turn, which gives x 0 and y 1, and z is 1 there.
    meshes[Kind(TunnelMesh)]->GetVertexPosition(40, &vertex);
    EXPECT_NEAR(vertex.x, 0.0f, 1e-6f);
    EXPECT_NEAR(vertex.y, 1.0f, 1e-6f);
    EXPECT_EQ(vertex.z, 1.0f);
    meshes[SphericalShape]->GetVertexPosition(80, &vertex);
    EXPECT_EQ(vertex, NuVector(0.48f, -0.68f, 0));
    meshes[Kind(MagnetMesh)]->GetVertexPosition(68, &vertex);
    EXPECT_EQ(vertex, NuVector(0.3f, 0, 0));
    int a = 0, b = 0;
    meshes[Kind(MutationBoxMesh)]->GetLine(15, &a, &b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(3, 5));
}
