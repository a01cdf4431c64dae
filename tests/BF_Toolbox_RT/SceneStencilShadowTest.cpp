// "BF_SceneStencilShadow": the boundary edges and silhouettes held against
// a brute-force reference written here, the volumes counted into the
// stencil in two passes with colour writes off, in batches whose 16-bit
// indices reach, and the render context left as the callback found it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "BlockAccess.h"
#include "Blocks/SceneStencilShadow.h"
#include "ConsoleRecorder.h"
#include "EffectRenderContext.h"
#include "OX3dObject.h"
#include "OXAttributeManager.h"
#include "OXLevel.h"
#include "OXLight.h"
#include "OXMesh.h"
#include "OXParameterOut.h"
#include "OXStructHelper.h"
#include "ToolboxFixture.h"

namespace toolboxtest {
namespace {

// Has to match the GUID under which the block is registered; otherwise Block cannot find it and
// the fixture's assertion fails.
constexpr OXGUID SceneStencilShadowGuid(0x4DCF4CA0, 0x474E25EC);

// An indexed mesh: each three consecutive entries of Triangles are one face, and their order gives
// the winding that the normals depend on.
struct TriangleMesh
{
    std::vector<NuVector> Positions;
    std::vector<uint32_t> Triangles;
};

// Faces of the box of corners 0 to 7 (bit 0 x, bit 1 y, bit 2 z); faces 6
// and 7 are the top.
constexpr uint32_t BoxFaces[12][3] = { { 0, 2, 1 }, { 1, 2, 3 }, { 4, 5, 6 }, { 5, 7, 6 }, { 0, 1, 4 }, { 1, 5, 4 },
                                       { 2, 6, 3 }, { 3, 6, 7 }, { 0, 4, 2 }, { 2, 4, 6 }, { 1, 3, 5 }, { 3, 7, 5 } };

// Reads the corner number as bits: corner 5 is binary 101, so x and z are 1 and y is -1.
NuVector Corner(uint32_t corner)
{
    return NuVector((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
}

// Shared corners, or three vertices of their own per face as a texture
// seam gives them; without the top when open.
TriangleMesh BoxMesh(bool seamed, bool open)
{
    TriangleMesh mesh;
    // With shared corners the mesh has 8 positions, even when it is open. A seamed mesh starts
    // empty and gets 36 positions when closed, 30 when open.
    if (!seamed)
        for (uint32_t corner = 0; corner < 8; ++corner)
            mesh.Positions.push_back(Corner(corner));
    for (int face = 0; face < 12; ++face) {
        // These two faces use corners 2, 3, 6 and 7, the four with y = 1.
        if (open && (face == 6 || face == 7))
            continue;
        for (uint32_t corner : BoxFaces[face]) {
            if (seamed) {
                // The size before the push is the index of the vertex about to be added, so the
                // two lines must stay in this order.
                mesh.Triangles.push_back(static_cast<uint32_t>(mesh.Positions.size()));
                mesh.Positions.push_back(Corner(corner));
            } else {
                mesh.Triangles.push_back(corner);
            }
        }
    }
    return mesh;
}

// Every edge of every face, tested against every other face by its
// positions.
std::vector<ShadowEdge> BruteForceBoundaryEdges(const TriangleMesh& mesh)
{
    // Edges are listed in the order of faces and sides, with the direction their face gives them.
    // The tests compare whole vectors, so this order is part of what the reference demands.
    std::vector<ShadowEdge> edges;
    const size_t faces = mesh.Triangles.size() / 3;
    // Tells whether a face has a corner at this position. Comparing coordinates instead of indices
    // joins the two sides of a texture seam, and == treats -0 and 0 as equal.
    auto holds = [&](size_t face, const NuVector& point) {
        for (int corner = 0; corner < 3; ++corner) {
            const NuVector& p = mesh.Positions[mesh.Triangles[face * 3 + corner]];
            if (p.x == point.x && p.y == point.y && p.z == point.z)
                return true;
        }
        return false;
    };
    for (size_t face = 0; face < faces; ++face)
        for (int side = 0; side < 3; ++side) {
            const uint32_t u = mesh.Triangles[face * 3 + side];
            const uint32_t v = mesh.Triangles[face * 3 + (side + 1) % 3];
            bool shared = false;
            // An edge is shared as soon as one other face holds both of its end positions. The
            // face itself is left out, since it would match every time.
            for (size_t other = 0; other < faces && !shared; ++other)
                shared = other != face && holds(other, mesh.Positions[u]) && holds(other, mesh.Positions[v]);
            // Drops an edge that a single face names twice. A lone face 1, 1, 2 gives 1-1 and 1-2;
            // its third side 2-1 is the second one reversed and is not added.
            const bool listed = std::any_of(edges.begin(), edges.end(), [&](const ShadowEdge& edge) {
                return (edge.First == u && edge.Second == v) || (edge.First == v && edge.Second == u);
            });
            if (!shared && !listed)
                edges.push_back({ u, v });
        }
    return edges;
}

TEST(StencilShadowEdges, BoundaryEdgesAgreeWithTheBruteForceSearch)
{
    // One boundary edge remains, 0-1. Edge 1-2 is also held by the degenerate face, the diagonal
    // 0-2 by both halves of the square, and 2-3 and 3-0 by the triangle that uses vertex 4 in
    // place of vertex 0.
    TriangleMesh fan;
    fan.Positions = { NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(1, 0, 1), NuVector(0, 0, 1),
                      NuVector(-0.0f, 0, 0) };
    // The fourth triangle's first corner is the first's by position only
    // (minus zero); the last is degenerate.
    fan.Triangles = { 0, 1, 2, 0, 2, 3, 4, 3, 2, 1, 1, 2 };
    // The box counts are written out by hand, so an error common to the search and the reference
    // would still show: no edge when closed, the four round the missing top when open, seamed or
    // not.
    const struct
    {
        const char* Name;
        TriangleMesh Mesh;
        size_t Expected;
    } cases[] = {
        { "closed box", BoxMesh(false, false), 0 },
        { "seamed closed box", BoxMesh(true, false), 0 },
        { "open box", BoxMesh(false, true), 4 },
        { "seamed open box", BoxMesh(true, true), 4 },
        { "fan", fan, BruteForceBoundaryEdges(fan).size() },
    };
    for (const auto& entry : cases) {
        const std::vector<ShadowEdge> edges = CollectBoundaryEdges(entry.Mesh.Positions, entry.Mesh.Triangles);
        EXPECT_EQ(edges, BruteForceBoundaryEdges(entry.Mesh)) << entry.Name;
        EXPECT_EQ(edges.size(), entry.Expected) << entry.Name;
    }
    // The fan has five positions, so index 9 is out of range. The answer must be an empty list,
    // not a read past the end.
    EXPECT_TRUE(CollectBoundaryEdges(fan.Positions, { 0, 1, 9 }).empty()) << "an index past the vertices";
}

// The reference: every edge of the mesh with a single face, kept when the
// normal at its first vertex faces away from the light, reversed.
TEST(StencilShadowEdges, SilhouettesFromSeveralSidesAgreeWithTheReference)
{
    // The seamed mesh gives every face its own vertices, so each vertex can carry the flat normal
    // of its face. With shared corners a later face would overwrite the normals of an earlier one.
    const TriangleMesh open = BoxMesh(true, true);
    std::vector<NuVector> normals(open.Positions.size());
    for (size_t face = 0; face < open.Triangles.size() / 3; ++face) {
        const NuVector& a = open.Positions[open.Triangles[face * 3]];
        const NuVector& b = open.Positions[open.Triangles[face * 3 + 1]];
        const NuVector& c = open.Positions[open.Triangles[face * 3 + 2]];
        // The winding makes this point outwards. For face 0, 2, 1 the sides are (0, 2, 0) and (2,
        // 0, 0), and their cross product is (0, 0, -4), away from the box at z = -1.
        NuVector normal = CrossProduct(b - a, c - a);
        normal.Normalize();
        for (int corner = 0; corner < 3; ++corner)
            normals[open.Triangles[face * 3 + corner]] = normal;
    }
    const std::vector<ShadowEdge> boundary = BruteForceBoundaryEdges(open);
    // Directions towards the light. The boundary edges belong to the upright sides, so a light
    // straight up gives a dot product of 0 and an empty silhouette. (1, 0, 0) selects only the
    // edge of the x = -1 side, and (-1, 0.2, 0.3) those of the x = 1 and z = -1 sides.
    const NuVector lights[] = { NuVector(0, 1, 0), NuVector(1, 0, 0), NuVector(-1, 0.2f, 0.3f), NuVector(0, 0, -1),
                                NuVector(0.3f, -1, 0.1f) };
    for (const NuVector& light : lights) {
        std::vector<ShadowEdge> expected;
        for (const ShadowEdge& edge : boundary)
            if (normals[edge.First].Dot(light) < 0.0f)
                expected.push_back({ edge.Second, edge.First });
        // Passed to SelectSilhouette to be filled, then fed to both kinds of extrusion, so the two
        // volumes are built from the same edges.
        std::vector<ShadowEdge> silhouette;
        SelectSilhouette(CollectBoundaryEdges(open.Positions, open.Triangles), normals, light, silhouette);
        EXPECT_EQ(silhouette, expected) << light.x << " " << light.y << " " << light.z;

        // A light shining down pushes the volume down; a point light pushes
        // each end away from itself.
        std::vector<NuVector> volume;
        // Each edge gives four vertices: entries 0 and 1 are its ends, entries 2 and 3 the same
        // ends pushed out by the length 5. The size is asserted before the loops index by these
        // offsets.
        ExtrudeSilhouette(silhouette, open.Positions, false, NuVector(0, -1, 0), 5.0f, volume);
        ASSERT_EQ(volume.size(), silhouette.size() * 4);
        for (size_t pair = 0; pair < silhouette.size(); ++pair)
            EXPECT_NEAR(volume[pair * 4 + 2].y - volume[pair * 4].y, -5.0f, 1e-5f);
        const NuVector lamp(0, 6, 0);
        // The same vector is filled again for the point light. Each end must lie exactly 5 further
        // from the lamp, so the push has to be along a unit vector worked out for that end, not
        // one direction for the whole edge.
        ExtrudeSilhouette(silhouette, open.Positions, true, lamp, 5.0f, volume);
        for (size_t pair = 0; pair < silhouette.size(); ++pair)
            EXPECT_NEAR((volume[pair * 4 + 3] - lamp).Magnitude() - (volume[pair * 4 + 1] - lamp).Magnitude(), 5.0f,
                        1e-4f);
    }
}

// Runs the block against a recording render context. The block builds its casters in RunWith,
// RenderStencilShadows then draws from them, and the tests read the recorded draws and states.
class SceneStencilShadowTest : public ToolboxTest
{
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        if (HasFatalFailure())
            return;
        render = std::make_unique<EffectRenderContext>(context);
        // The block reads the context from here, so it has to be in place before the first run.
        context->GetBehaviorContext().CurrentRenderContext = render.get();
        light = OXLight::Cast(context->CreateObject(OXCID_LIGHT, "Sun"));
        ASSERT_NE(light, nullptr);
        light->SetType(1);
        light->SetPosition(0.0f, 10.0f, 0.0f);
        block = Block(SceneStencilShadowGuid);
        ASSERT_NE(block, nullptr);
        // The defaults go in first, so that the light fed next is what stays in input 0.
        FeedDefaults(block);
        FeedObject(block, 0, light);
    }

    void TearDown() override
    {
        // The pointer is cleared before the object it points to is destroyed, and both happen
        // before the base class tears the context down, because the render context was built on
        // it.
        context->GetBehaviorContext().CurrentRenderContext = nullptr;
        render.reset();
        ToolboxTest::TearDown();
    }

    // Copies positions and faces one to one, without joining equal positions, so a seam stays a
    // seam. It sets no normals; the test that needs them reads them back from the mesh after the
    // block has run.
    OXMesh* MeshOf(const TriangleMesh& shape)
    {
        OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, "Caster Mesh"));
        mesh->SetVertexCount(static_cast<int>(shape.Positions.size()));
        for (size_t vertex = 0; vertex < shape.Positions.size(); ++vertex)
            mesh->SetVertexPosition(static_cast<int>(vertex), &shape.Positions[vertex]);
        mesh->SetFaceCount(static_cast<int>(shape.Triangles.size() / 3));
        for (size_t face = 0; face * 3 < shape.Triangles.size(); ++face)
            mesh->SetFaceVertexIndex(static_cast<int>(face), static_cast<int>(shape.Triangles[face * 3]),
                                     static_cast<int>(shape.Triangles[face * 3 + 1]),
                                     static_cast<int>(shape.Triangles[face * 3 + 2]));
        return mesh;
    }

    // Makes an entity the block will pick up as a caster by giving it the "StencilShadow"
    // attribute. A null mesh is allowed and gives a caster without one, for the error case.
    OX3dEntity* Caster(const char* name, OXMesh* mesh, bool isStatic = false)
    {
        OX3dEntity* caster = Entity(name, NuVector(0, 0, 0), OXCID_3DOBJECT);
        if (mesh)
            caster->SetCurrentMesh(mesh, 1);
        OXAttributeManager* attributes = context->GetAttributeManager();
        const int type = attributes->GetAttributeTypeByName("StencilShadow");
        // EXPECT and not ASSERT, since a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_GE(type, 0);
        EXPECT_EQ(caster->SetAttribute(type), 1);
        OXStructHelper members(caster->GetAttributeParameter(type));
        const int staticValue = isStatic ? 1 : 0;
        // Member 1 of the attribute's structure is the flag for a static caster.
        members.GetMember(1)->SetValue(&staticValue, sizeof(staticValue));
        return caster;
    }

    int Count(const char* name, OX_CLASSID classId)
    {
        int count = 0;
        // Each search starts from the object found before, and the loop ends when none is left.
        for (OXObject* found = context->GetObjectByNameAndClass(name, classId, nullptr); found;
             found = context->GetObjectByNameAndClass(name, classId, found))
            ++count;
        return count;
    }

    std::unique_ptr<EffectRenderContext> render;
    OXLight* light = nullptr;
    OXBehavior* block = nullptr;
};

TEST_F(SceneStencilShadowTest, TheAttributeIsRegisteredOnceWithItsDefault)
{
    OXAttributeManager* attributes = context->GetAttributeManager();
    const int type = attributes->GetAttributeTypeByName("StencilShadow");
    ASSERT_GE(type, 0);
    // Creating a second block must find the existing attribute type and not register another.
    Block(SceneStencilShadowGuid);
    EXPECT_EQ(attributes->GetAttributeTypeByName("StencilShadow"), type);
}

TEST_F(SceneStencilShadowTest, TooFewStencilBitsOrNoLightStopTheBlock)
{
    // One stencil bit is too few and two are enough: with two the block gets past this check and
    // stops at the missing light instead.
    render->StencilBits = 1;
    EXPECT_EQ(RunWith(block, { 0 }).Result, 0xA000);
    EXPECT_TRUE(ConsoleLinesHold(console, "keine Stencilbufferunterstuetzung!"));
    render->StencilBits = 2;
    FeedObject(block, 0, nullptr);
    EXPECT_EQ(RunWith(block, { 0 }).Result, BlockAccess::ParameterError);
    EXPECT_TRUE(ConsoleLinesHold(console, "kein Licht ausgewaehlt!"));
}

TEST_F(SceneStencilShadowTest, TwoStencilPassesWithoutColourThenTheSpriteAndTheStatesBack)
{
    OX3dEntity* caster = Caster("Cup", MeshOf(BoxMesh(false, true)));
    // Values the drawing has to change are set beforehand, so the snapshot comparison proves that
    // they are put back.
    render->States[168] = 0xF;
    render->States[22] = 1;
    const auto run = RunWith(block, { 0 });
    ASSERT_EQ(run.Result, BlockAccess::ActivateNextFrame);
    EXPECT_TRUE(run.Outputs[0]);
    EXPECT_EQ(Local<int>(block, 4), 1);
    StencilShadowCasters* casters = FindStencilShadowCasters(*block);
    ASSERT_NE(casters, nullptr);
    ASSERT_EQ(casters->Casters.size(), 1u);

    // The reference from the mesh as the block left it.
    OXMesh* mesh = caster->GetCurrentMesh();
    TriangleMesh shape = BoxMesh(false, true);
    std::vector<NuVector> normals(8);
    for (int vertex = 0; vertex < 8; ++vertex)
        mesh->GetVertexNormal(vertex, &normals[vertex]);
    // One direction serves the whole mesh, taken from its first vertex: (0, 10, 0) less (-1, -1,
    // -1) is (1, 11, 1) before it is normalised.
    NuVector towards = NuVector(0, 10, 0) - shape.Positions[0];
    towards.Normalize();
    std::vector<ShadowEdge> expected;
    for (const ShadowEdge& edge : BruteForceBoundaryEdges(shape))
        if (normals[edge.First].Dot(towards) < 0.0f)
            expected.push_back({ edge.Second, edge.First });
    // Two empty lists would compare equal, so the reference must have something in it.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(casters->Casters[0].Silhouette, expected);

    // Taken after the block has run, so that only changes made by the callback count.
    const RenderStateSnapshot before = render->Snapshot();
    RenderStencilShadows(*render, *block);
    EXPECT_EQ(render->Snapshot(), before);
    ASSERT_GE(render->Draws.size(), 2u);
    // For each pass the values of states 22 and 55. Both differ between the passes, so passes in
    // the wrong order fail.
    const uint32_t passes[2][2] = { { 3, 7 }, { 2, 8 } };
    for (int pass = 0; pass < 2; ++pass) {
        const RecordedPrimitive& draw = render->Draws[static_cast<size_t>(pass)];
        EXPECT_EQ(draw.Type, NU_TRIANGLELIST);
        // Six indices per silhouette edge: the two triangles of the quad between the edge and its
        // pushed copy.
        EXPECT_EQ(draw.IndexCount, static_cast<int>(expected.size() * 6));
        EXPECT_EQ(draw.States.at(168), 0u) << "volumes leave the colour buffer alone";
        EXPECT_EQ(draw.States.at(22), passes[pass][0]);
        EXPECT_EQ(draw.States.at(55), passes[pass][1]);
        EXPECT_EQ(draw.States.at(52), 1u);
    }
}

TEST_F(SceneStencilShadowTest, LargeSilhouettesDrawInBatchesTheIndicesReach)
{
    // 2000 separate triangles looking down, lit from above: 6000 edges.
    TriangleMesh scattered;
    // The triangles stand one unit apart in rows of 50 with sides of 0.5, so no two share a
    // position and all three edges of each are boundary edges.
    for (uint32_t triangle = 0; triangle < 2000; ++triangle) {
        const float x = static_cast<float>(triangle % 50);
        const float z = static_cast<float>(triangle / 50);
        scattered.Positions.insert(scattered.Positions.end(),
                                   { NuVector(x, 0, z), NuVector(x, 0, z + 0.5f), NuVector(x + 0.5f, 0, z) });
        // The order 0, 2, 1 turns the normal down: (0.5, 0, 0) crossed with (0, 0, 0.5) points to
        // negative y, away from the light above.
        scattered.Triangles.insert(scattered.Triangles.end(), { triangle * 3, triangle * 3 + 2, triangle * 3 + 1 });
    }
    Caster("Scatter", MeshOf(scattered));
    RunWith(block, { 0 });
    ASSERT_EQ(FindStencilShadowCasters(*block)->Casters[0].Silhouette.size(), 6000u);
    RenderStencilShadows(*render, *block);
    int indices = 0;
    for (const RecordedPrimitive& draw : render->Draws) {
        // Only the volume draws have state 168 at zero; other draws, such as the sprite's, are
        // left out of the count.
        if (draw.Type != NU_TRIANGLELIST || draw.States.at(168) != 0)
            continue;
        EXPECT_LE(draw.VertexCount, ShadowVolumeBatchVertices);
        // Each batch must count its indices from its own first vertex. Indices that ran on from
        // the batch before would exceed this batch's vertex count.
        EXPECT_LT(*std::max_element(draw.Indices.begin(), draw.Indices.end()), draw.VertexCount);
        indices += draw.IndexCount;
    }
    // Two passes of 6000 edges with 6 indices each make 72000, so no edge is lost or drawn twice
    // where batches meet.
    EXPECT_EQ(indices, 2 * 6000 * 6);
}

TEST_F(SceneStencilShadowTest, ASecondOnReplacesTheBuildAndAMissingMeshKeepsNothing)
{
    Caster("Cup", MeshOf(BoxMesh(false, true)));
    RunWith(block, { 0 });
    // A second On without an Off between. The counts below must stay at one, so the first sprite
    // and material have to go.
    RunWith(block, { 0 });
    EXPECT_EQ(Count("ShadowSprite", OXCID_SPRITE), 1);
    EXPECT_EQ(Count("ShadowMat", OXCID_MATERIAL), 1);

    Caster("Hollow", nullptr);
    // One caster without a mesh fails the whole build: the valid one and the sprite of the earlier
    // run are gone as well.
    EXPECT_EQ(RunWith(block, { 0 }).Result, BlockAccess::ParameterError);
    EXPECT_TRUE(ConsoleLinesHold(console, "3dEntity hat kein Mesh!"));
    EXPECT_EQ(FindStencilShadowCasters(*block), nullptr);
    EXPECT_EQ(Count("ShadowSprite", OXCID_SPRITE), 0);
    // Without its sprite the callback draws nothing and changes nothing.
    const RenderStateSnapshot before = render->Snapshot();
    RenderStencilShadows(*render, *block);
    EXPECT_TRUE(render->Draws.empty());
    EXPECT_EQ(render->Snapshot(), before);
}

TEST_F(SceneStencilShadowTest, AStaticCasterKeepsTheShapeOfItsOnFrame)
{
    Caster("Cup", MeshOf(BoxMesh(false, true)), true);
    RunWith(block, { 0 });
    // A copy, so that the edges of the On frame are kept whatever the next run does to the stored
    // ones.
    const std::vector<ShadowEdge> first = FindStencilShadowCasters(*block)->Casters[0].Silhouette;
    light->SetPosition(0.0f, -10.0f, 0.0f);
    // An empty input list runs an ordinary frame, without switching the block on again.
    RunWith(block, {});
    EXPECT_EQ(FindStencilShadowCasters(*block)->Casters[0].Silhouette, first);
}

} // namespace
} // namespace toolboxtest
