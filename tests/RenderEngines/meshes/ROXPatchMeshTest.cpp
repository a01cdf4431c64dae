/*
 * Checks the patch data a mesh holds and the way it is stored in state chunks. The helpers write
 * two chunk layouts by hand, field by field, so that Load is tested against fixed bytes and not
 * just against what Save produces. Load reads the patches and texture records, matches the records
 * with material channels and tessellates; the tests then look at the flags, channels and triangles
 * that result. The other tests cover setters and getters with bad arguments, release of derived
 * arrays, round trips through Save and copy, and chunks with damaged words or cut short.
 */
#include "ROXPatchMeshFixture.h"

#include "OXClassRegistry.h"

#include <cstring>

namespace {

// Identifiers that open the patch section in the current and the older layout.
constexpr uint32_t PatchData = 0x08000000;
constexpr uint32_t OlderPatchData = 0x01000000;
// The mask passed to Save to ask for the patch data. It includes the bits of both identifiers
// above and of the two optional older sections.
constexpr uint32_t AllPatchFlags = 0x0FF00000;

// One patch as the current layout holds it. The 20 indices are 4 corners, 8 side tangents, 4
// interior points and 4 edges, 40 bytes in all. The material is written ahead of the other fields,
// in an ID sequence, so this struct cannot be written as one block.
struct StoredPatch {
    int32_t Type;
    uint32_t SmoothingGroups;
    OX_ID Material;
    int16_t Indices[20]; // corners, tangents, interiors, edges
};

// One texture record. Record 0 belongs to channel -1, the mesh's own UVs; the later ones name the
// material whose channel they fill.
struct StoredRecord {
    OX_ID Material;
    uint32_t Values[3];
    std::vector<OXUVPatch> UVPatches;
    std::vector<Nu2DVector> UVs;
};

// One quad over the unit square: 4 vertices, 8 side tangents, 4 interior
// points, 4 edges of its own.
struct QuadData {
    // Vertices and tangents share one array, vertices first: 4 + 12 = 16 entries.
    std::vector<NuVector> Positions;
    int TangentCount = 12;
    // Tangent and interior indices count from the first tangent, not from the start of Positions,
    // so tangent 0 is Positions[4].
    StoredPatch Patch = {OX_PATCH_QUAD, 0x5, 0, {0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3}};
    std::vector<OXPatchEdge> Edges;

    QuadData()
    {
        const NuVector corners[4] = {NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(1, 1, 0), NuVector(0, 1, 0)};
        Positions.assign(corners, corners + 4);
        // Puts two tangents on each side at one and two thirds of its length, which keeps the side
        // straight. The remainder by 4 brings side 3 back to corner 0.
        for (int side = 0; side < 4; ++side) {
            const NuVector& a = corners[side];
            const NuVector& b = corners[(side + 1) % 4];
            Positions.push_back(a + (b - a) * (1.0f / 3.0f));
            Positions.push_back(a + (b - a) * (2.0f / 3.0f));
            // The fields are start, start tangent, end tangent, end, first patch and second patch.
            // Side 1 gives {1, 2, 3, 2, 0, -1}, where -1 means that no second patch uses the edge.
            Edges.push_back({static_cast<int16_t>(side), static_cast<int16_t>(2 * side),
                             static_cast<int16_t>(2 * side + 1), static_cast<int16_t>((side + 1) % 4), 0, -1});
        }
        // The interior points fill up the 12 tangents. They all lie at the origin, as the tests
        // that use this data check counts, UVs and stored values but not the shape of the surface
        // inside.
        for (int corner = 0; corner < 4; ++corner)
            Positions.push_back(NuVector(0, 0, 0));
    }
};

// Shared by both layouts. The chunk holds the tangent count and the total count, so the reader
// finds the vertex count by subtraction: 16 - 12 = 4. The byte size, at 12 bytes per position,
// goes before the total.
void WritePositions(OXStateChunk* chunk, const QuadData& quad)
{
    chunk->WriteInt(quad.TangentCount);
    chunk->WriteDword(static_cast<uint32_t>(12 * quad.Positions.size()));
    chunk->WriteDword(static_cast<uint32_t>(quad.Positions.size()));
    chunk->WriteBufferNoSize(static_cast<int>(12 * quad.Positions.size()), quad.Positions.data());
}

// The current layout, written here field by field.
OXStateChunk* WriteCurrentLayout(const QuadData& quad, uint32_t flags, int level,
                                 const std::vector<StoredRecord>& records)
{
    // The caller owns the chunk that is returned and must free it with DeleteOXStateChunk.
    OXStateChunk* chunk = CreateOXStateChunk(ROXPatchMesh::m_ClassID, nullptr);
    chunk->StartWrite();
    chunk->WriteIdentifier(PatchData);
    chunk->WriteDword(flags);
    chunk->WriteInt(level);
    WritePositions(chunk, quad);
    // No separate patch count is written: the length of this ID sequence also tells how many
    // patches follow.
    chunk->StartObjectIDSequence(1);
    chunk->WriteObjectIDSequence(quad.Patch.Material);
    chunk->WriteDword(static_cast<uint32_t>(quad.Patch.Type));
    chunk->WriteDword(quad.Patch.SmoothingGroups);
    // 20 indices of 16 bits, written as one block without a size in front.
    chunk->WriteBufferNoSize(40, quad.Patch.Indices);
    // Arrays in this layout start with their size in bytes and then their element count. An edge
    // is six 16-bit values, 12 bytes.
    chunk->WriteDword(static_cast<uint32_t>(12 * quad.Edges.size()));
    chunk->WriteDword(static_cast<uint32_t>(quad.Edges.size()));
    chunk->WriteBufferNoSize(static_cast<int>(12 * quad.Edges.size()), quad.Edges.data());
    // The material IDs of all records come first, as one sequence whose length is the record
    // count; the contents of the records follow in the same order.
    chunk->StartObjectIDSequence(static_cast<int>(records.size()));
    for (const StoredRecord& record : records)
        chunk->WriteObjectIDSequence(record.Material);
    for (const StoredRecord& record : records) {
        for (uint32_t value : record.Values)
            chunk->WriteDword(value);
        chunk->WriteDword(static_cast<uint32_t>(8 * record.UVPatches.size()));
        chunk->WriteDword(static_cast<uint32_t>(record.UVPatches.size()));
        // An empty array is just the two zeros for its size and count, with no block after them.
        if (!record.UVPatches.empty())
            chunk->WriteBufferNoSize(static_cast<int>(8 * record.UVPatches.size()), record.UVPatches.data());
        chunk->WriteDword(static_cast<uint32_t>(8 * record.UVs.size()));
        chunk->WriteDword(static_cast<uint32_t>(record.UVs.size()));
        if (!record.UVs.empty())
            chunk->WriteBufferNoSize(static_cast<int>(8 * record.UVs.size()), record.UVs.data());
    }
    chunk->CloseChunk();
    return chunk;
}

// The older layout: 32-bit indices, one material for all patches, and
// optional sections for smoothing groups and per-patch materials.
OXStateChunk* WriteOlderLayout(const QuadData& quad, OX_ID material, int patchCount, bool smoothing,
                               bool materials, OX_ID perPatchMaterial)
{
    OXStateChunk* chunk = CreateOXStateChunk(ROXPatchMesh::m_ClassID, nullptr);
    chunk->StartWrite();
    chunk->WriteIdentifier(OlderPatchData);
    // Flags, the one material and the level come in this order; the current layout has no shared
    // material at this place.
    chunk->WriteDword(0x7);
    chunk->WriteObjectID(material);
    chunk->WriteInt(1);
    WritePositions(chunk, quad);
    // A patch takes 22 words here: the type, 16 indices and 5 that are not used, so 88 bytes.
    chunk->WriteDword(static_cast<uint32_t>(88 * patchCount));
    chunk->WriteDword(static_cast<uint32_t>(patchCount));
    for (int patch = 0; patch < patchCount; ++patch) {
        chunk->WriteDword(OX_PATCH_QUAD);
        // Stops at 16, after the corners, tangents and interior points. This layout has no edge
        // indices in the patch.
        for (int index = 0; index < 16; ++index)
            chunk->WriteDword(static_cast<uint32_t>(quad.Patch.Indices[index]));
        // A value that stands out, so a reader that took these words for edges or groups would
        // fail the checks on the loaded patch.
        for (int unused = 0; unused < 5; ++unused)
            chunk->WriteDword(0xDEAD);
    }
    // The same six edge fields as in the current layout, but with 32 bits each: 24 bytes.
    chunk->WriteDword(static_cast<uint32_t>(24 * quad.Edges.size()));
    chunk->WriteDword(static_cast<uint32_t>(quad.Edges.size()));
    for (const OXPatchEdge& edge : quad.Edges)
        for (int16_t value : {edge.start, edge.startTangent, edge.endTangent, edge.end, edge.firstPatch, edge.secondPatch})
            chunk->WriteInt(value);
    // One UV patch of four 32-bit corner indices, followed by four UVs of 8 bytes each. They
    // belong to the mesh's own channel, -1.
    chunk->WriteDword(16);
    chunk->WriteDword(1);
    for (int corner = 0; corner < 4; ++corner)
        chunk->WriteInt(corner);
    chunk->WriteDword(32);
    chunk->WriteDword(4);
    for (float value : {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f})
        chunk->WriteFloat(value);
    // A section of its own with one 4-byte group mask. If it is left out, the reader has to fall
    // back to a default.
    if (smoothing) {
        chunk->WriteIdentifier(0x02000000);
        chunk->WriteDword(4);
        chunk->WriteDword(1);
        chunk->WriteDword(0x30);
    }
    // Holds material IDs by patch, which take the place of the shared material written at the
    // start.
    if (materials) {
        chunk->WriteIdentifier(0x04000000);
        chunk->StartObjectIDSequence(1);
        chunk->WriteObjectIDSequence(perPatchMaterial);
    }
    chunk->CloseChunk();
    return chunk;
}

// Adds a comparison of all stored patch data, used for both the save and load round trip and the
// object copy.
class ROXPatchMeshTest : public ROXPatchMeshFixture
{
protected:
    // The counts are checked with ASSERT before the raw compares, because these read as many bytes
    // as the expected mesh has. Flags and triangles are not compared, since tessellating changes
    // them while the patch data stays the same.
    void ExpectSamePatches(ROXPatchMesh* actual, ROXPatchMesh* expected)
    {
        ASSERT_EQ(actual->GetPatchVertexCount(), expected->GetPatchVertexCount());
        ASSERT_EQ(actual->GetTangentVectorCount(), expected->GetTangentVectorCount());
        ASSERT_EQ(actual->GetPatchCount(), expected->GetPatchCount());
        ASSERT_EQ(actual->GetEdgeCount(), expected->GetEdgeCount());
        const int positions = expected->GetPatchVertexCount() + expected->GetTangentVectorCount();
        // Tangents lie directly behind the vertices, so one compare covers both.
        EXPECT_EQ(std::memcmp(actual->GetPatchVertices(), expected->GetPatchVertices(), 12 * positions), 0);
        EXPECT_EQ(std::memcmp(actual->GetEdges(), expected->GetEdges(), 12 * expected->GetEdgeCount()), 0);
        for (int patch = 0; patch < expected->GetPatchCount(); ++patch) {
            // Patches are compared by field, as the struct also holds the auxPoints pointer, which
            // is not part of the stored data.
            OXPatch a, b;
            actual->GetPatch(patch, &a);
            expected->GetPatch(patch, &b);
            EXPECT_EQ(a.type, b.type);
            EXPECT_EQ(a.smoothingGroups, b.smoothingGroups);
            EXPECT_EQ(a.material, b.material);
            // The 40 bytes starting at corners run on through tangents, interiors and edges, so
            // this depends on the four arrays being adjacent in OXPatch.
            EXPECT_EQ(std::memcmp(a.corners, b.corners, 40), 0) << "patch " << patch;
        }
        ASSERT_EQ(actual->GetTextureChannelRecordCount(), expected->GetTextureChannelRecordCount());
        // Channels count from -1, so channel + 1 is the record index. With two records the loop
        // visits -1 and 0.
        for (int channel = -1; channel + 1 < expected->GetTextureChannelRecordCount(); ++channel) {
            ASSERT_EQ(actual->GetUVCount(channel), expected->GetUVCount(channel));
            ASSERT_EQ(actual->GetUVPatchCount(channel), expected->GetUVPatchCount(channel));
            EXPECT_EQ(std::memcmp(actual->GetUVs(channel), expected->GetUVs(channel), 8 * expected->GetUVCount(channel)), 0);
            EXPECT_EQ(std::memcmp(actual->GetUVPatches(channel), expected->GetUVPatches(channel),
                                  8 * expected->GetUVPatchCount(channel)),
                      0);
            EXPECT_EQ(std::memcmp(actual->GetTextureChannelRecord(channel + 1)->values,
                                  expected->GetTextureChannelRecord(channel + 1)->values, 12),
                      0);
        }
        EXPECT_EQ(actual->GetTessellationLevel(), expected->GetTessellationLevel());
    }
};

} // namespace

// Sets out the state of a fresh mesh: one texture record, level 0 and just the flag for computing
// normals.
TEST_F(ROXPatchMeshTest, NewPatchMeshHasNothingToTessellate)
{
    ROXPatchMesh* mesh = CreatePatchMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(OXPatchMesh::Cast(mesh), static_cast<OXPatchMesh*>(mesh));
    EXPECT_EQ(OXMesh::Cast(mesh), static_cast<OXMesh*>(mesh));
    // A plain mesh must be refused; otherwise the cast would hand out patch methods on an object
    // without patches.
    EXPECT_EQ(OXPatchMesh::Cast(m_Context->CreateObject(ROXMesh::m_ClassID, "Plain")), nullptr);
    EXPECT_EQ(mesh->GetTextureChannelRecordCount(), 1);
    EXPECT_EQ(mesh->GetPatchFlags(), static_cast<uint32_t>(OX_PATCHMESH_COMPUTENORMALS));
    EXPECT_EQ(mesh->GetTessellationLevel(), 0);
    EXPECT_EQ(mesh->ReservedOperation1(), -7);
    EXPECT_EQ(mesh->ReservedOperation2(), -7);
    // With no patches the call does nothing and leaves the tessellated flag clear, so patches
    // added later are still picked up.
    mesh->Tessellate();
    EXPECT_EQ(mesh->GetVertexCount(), 0);
    EXPECT_EQ(mesh->GetPatchFlags(), static_cast<uint32_t>(OX_PATCHMESH_COMPUTENORMALS));
}

TEST_F(ROXPatchMeshTest, TessellationLevelChangesClearTheTessellatedFlag)
{
    ROXPatchMesh* mesh = CreatePatchMesh();
    Build(mesh, UnitSquare(), {{OX_PATCH_QUAD, {0, 1, 2, 3}}});
    mesh->Tessellate();
    ASSERT_NE(mesh->GetPatchFlags() & OX_PATCHMESH_TESSELLATED, 0u);
    // Setting the level the mesh already has is no change, so the existing triangles stay valid.
    mesh->SetTessellationLevel(0);
    EXPECT_NE(mesh->GetPatchFlags() & OX_PATCHMESH_TESSELLATED, 0u);
    mesh->SetPatchFlags(OX_PATCHMESH_TESSELLATED);
    // A negative level is stored as 0. That equals the current level, and yet the tessellated flag
    // is gone afterwards, so the value passed in is what counts as a change.
    mesh->SetTessellationLevel(-5);
    EXPECT_EQ(mesh->GetTessellationLevel(), 0);
    EXPECT_EQ(mesh->GetPatchFlags(), static_cast<uint32_t>(OX_PATCHMESH_COMPUTENORMALS));
    mesh->SetTessellationLevel(3);
    EXPECT_EQ(mesh->GetTessellationLevel(), 3);
}

TEST_F(ROXPatchMeshTest, OutOfRangeArgumentsAreIgnored)
{
    ROXPatchMesh* mesh = CreatePatchMesh();
    Build(mesh, UnitSquare(), {{OX_PATCH_QUAD, {0, 1, 2, 3}}});
    // Channel -1 uses record 0, which a new mesh already has, so UVs can be set without any
    // material channel.
    mesh->SetUVCount(3, -1);
    mesh->SetUV(1, 0.25f, 0.5f, -1);
    EXPECT_EQ(mesh->GetUVCount(-1), 3);
    float u = 9, v = 9;
    mesh->GetUV(1, &u, &v, -1);
    EXPECT_EQ(u, 0.25f);
    EXPECT_EQ(v, 0.5f);
    // The pairs are a channel that does not exist, an index one past the three UVs, a negative
    // index, and a channel below -1. GetUV must write zeros for them, not leave the 9 in place.
    for (auto [index, channel] : {std::pair{1, 3}, std::pair{3, -1}, std::pair{-1, -1}, std::pair{0, -2}}) {
        u = v = 9;
        mesh->GetUV(index, &u, &v, channel);
        EXPECT_EQ(u, 0.0f);
        EXPECT_EQ(v, 0.0f);
    }
    // Either output pointer may be null, and the other one is still filled.
    mesh->GetUV(1, nullptr, &v, -1);
    EXPECT_EQ(v, 0.5f);
    // Channel 0 would need a second record. The getters report it as empty, and SetUVCount does
    // not create it.
    EXPECT_EQ(mesh->GetUVCount(0), 0);
    EXPECT_EQ(mesh->GetUVs(0), nullptr);
    mesh->SetUVCount(4, 0);
    EXPECT_EQ(mesh->GetUVCount(0), 0);

    const NuVector far(7, 7, 7);
    // The quad has 4 vertices and 12 tangents, so 4 and 12 are the first indices out of range.
    mesh->SetPatchVertex(4, &far);
    mesh->SetPatchVertex(-1, &far);
    mesh->SetTangentVector(12, &far);
    mesh->SetPatchVertex(0, nullptr);
    // Unlike GetUV, GetPatchVertex leaves the output as it was when the index is out of range.
    NuVector out(1, 2, 3);
    mesh->GetPatchVertex(4, &out);
    EXPECT_EQ(out.x, 1.0f);
    // The answer for a missing patch is 0, which differs from the all-ones default of a newly
    // added patch.
    EXPECT_EQ(mesh->GetPatchSmoothingGroup(1), 0u);
    EXPECT_EQ(mesh->GetPatchMaterial(1), nullptr);
    mesh->SetPatch(1, nullptr);
    mesh->SetEdge(4, nullptr);
    // A negative count is ignored and does not empty the mesh.
    mesh->SetPatchCount(-1);
    EXPECT_EQ(mesh->GetPatchCount(), 1);
}

TEST_F(ROXPatchMeshTest, PatchMaterialIsKeptById)
{
    ROXPatchMesh* mesh = CreatePatchMesh();
    Build(mesh, UnitSquare(), {{OX_PATCH_QUAD, {0, 1, 2, 3}}});
    // Tessellating first sets both flags, so the check below can see that SetPatchMaterial clears
    // them.
    mesh->Tessellate();
    OXMaterial* material = CreateMaterial("Patch");
    mesh->SetPatchMaterial(0, material);
    EXPECT_EQ(mesh->GetPatchFlags() & (OX_PATCHMESH_TESSELLATED | OX_PATCHMESH_MATERIALSSET), 0u);
    EXPECT_EQ(mesh->GetPatchMaterial(0), material);
    // The patch material reaches the faces with the next tessellation, not with the setter.
    mesh->Tessellate();
    EXPECT_EQ(mesh->GetFaceMaterial(0), material);
    // The patch holds the ID and looks the object up when asked, so a destroyed material comes
    // back as null instead of a stale pointer.
    m_Context->DestroyObject(material);
    EXPECT_EQ(mesh->GetPatchMaterial(0), nullptr);
}

TEST_F(ROXPatchMeshTest, SetPatchCountAndSetPatchReleaseAuxPoints)
{
    ROXPatchMesh* mesh = CreatePatchMesh();
    Build(mesh, {NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(0, 1, 0)}, {{OX_PATCH_TRIANGLE, {0, 1, 2}}});
    mesh->ComputeTrianglePatchAux(0);
    ASSERT_NE(mesh->GetPatches()[0].auxPoints, nullptr);
    OXPatch copy;
    mesh->GetPatch(0, &copy);
    EXPECT_EQ(copy.auxPoints, nullptr);
    // The copy has no aux points, and storing it back drops the array the mesh held. Writing an
    // unchanged copy therefore also means the aux points must be computed again.
    mesh->SetPatch(0, &copy);
    EXPECT_EQ(mesh->GetPatches()[0].auxPoints, nullptr);
    mesh->SetPatchCount(3);
    // Patches added by growing the count start with every smoothing group set, no material and no
    // aux points.
    EXPECT_EQ(mesh->GetPatchSmoothingGroup(2), 0xFFFFFFFFu);
    EXPECT_EQ(mesh->GetPatches()[2].material, 0u);
    EXPECT_EQ(mesh->GetPatches()[2].auxPoints, nullptr);
    // Asks for aux points on the last patch before shrinking, so that the shrink has to deal with
    // a patch that may own an array.
    mesh->ComputeTrianglePatchAux(2);
    mesh->SetPatchCount(1);
    EXPECT_EQ(mesh->GetPatchCount(), 1);
}

TEST_F(ROXPatchMeshTest, ClearPatchesKeepsEdgesLevelAndOneRecord)
{
    const QuadData quad;
    OXMaterial* material = CreateMaterial("Record");
    ROXPatchMesh* mesh = CreatePatchMesh();
    // Two records, so the test can see one of them go; the first has a material, which has to
    // outlast ClearPatches.
    OXStateChunk* chunk = WriteCurrentLayout(quad, 0, 2, {{material->GetID(), {1, 2, 3}, {}, {}}, {0, {}, {}, {}}});
    ASSERT_EQ(mesh->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    // Gives record 0 some UVs and a UV patch; without them the checks for zero counts below would
    // prove nothing.
    GiveUVs(mesh, {{Nu2DVector(0, 0), Nu2DVector(1, 0), Nu2DVector(1, 1), Nu2DVector(0, 1)}});
    ASSERT_EQ(mesh->GetTextureChannelRecordCount(), 2);
    mesh->ClearPatches();
    EXPECT_EQ(mesh->GetPatchVertexCount(), 0);
    EXPECT_EQ(mesh->GetTangentVectorCount(), 0);
    EXPECT_EQ(mesh->GetPatchVertices(), nullptr);
    EXPECT_EQ(mesh->GetPatchCount(), 0);
    // Edges and level are kept on purpose in this check, whereas vertices, tangents, patches and
    // the extra record are gone.
    EXPECT_EQ(mesh->GetEdgeCount(), 4);
    EXPECT_EQ(mesh->GetTessellationLevel(), 2);
    EXPECT_EQ(mesh->GetPatchFlags(), static_cast<uint32_t>(OX_PATCHMESH_COMPUTENORMALS));
    ASSERT_EQ(mesh->GetTextureChannelRecordCount(), 1);
    // The remaining record keeps its material and loses its UVs and UV patches.
    EXPECT_EQ(mesh->GetTextureChannelRecord(0)->material, static_cast<uint32_t>(material->GetID()));
    EXPECT_EQ(mesh->GetUVCount(-1), 0);
    EXPECT_EQ(mesh->GetUVPatchCount(-1), 0);
    // The triangles stay until the next tessellation.
    EXPECT_GT(mesh->GetFaceCount(), 0);
}

TEST_F(ROXPatchMeshTest, LoadReadsTheLayoutAndMatchesChannelsInRecordOrder)
{
    const QuadData quad;
    OXMaterial* first = CreateMaterial("First");
    OXMaterial* second = CreateMaterial("Second");
    OXMaterial* gone = CreateMaterial("Gone");
    OXMaterial* after = CreateMaterial("After");
    // The ID is read before the material is destroyed, so that record 3 can name an object that no
    // longer exists.
    const OX_ID goneId = gone->GetID();
    m_Context->DestroyObject(gone);
    const OXUVPatch corners = {{0, 1, 2, 3}};
    const std::vector<Nu2DVector> square = {Nu2DVector(0, 0), Nu2DVector(1, 0), Nu2DVector(1, 1), Nu2DVector(0, 1)};
    // Moved by 5 in u, so that a UV read from the wrong record is easy to tell from the right one.
    const std::vector<Nu2DVector> shifted = {Nu2DVector(5, 0), Nu2DVector(6, 0), Nu2DVector(6, 1), Nu2DVector(5, 1)};
    // The order matters. The material of the last record exists, but the record stands behind the
    // one whose material is gone and must get no channel.
    const std::vector<StoredRecord> records = {
        {0, {7, 8, 9}, {corners}, square},
        {first->GetID(), {1, 0, 0}, {corners}, shifted},
        {second->GetID(), {0, 2, 0}, {}, {}},
        {goneId, {0, 0, 3}, {}, {}},
        {after->GetID(), {4, 4, 4}, {}, {}},
    };
    OXStateChunk* chunk = WriteCurrentLayout(quad, 0x1 | 0x4 | 0x8, 1, records);
    ROXPatchMesh* mesh = CreatePatchMesh();
    ASSERT_EQ(mesh->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);

    EXPECT_EQ(mesh->GetPatchVertexCount(), 4);
    EXPECT_EQ(mesh->GetTangentVectorCount(), 12);
    EXPECT_EQ(mesh->GetTessellationLevel(), 1);
    // As read: 0x1 and 0x4 cleared, 0x2 set; the tessellation then sets 0x1 and 0x4 again.
    EXPECT_EQ(mesh->GetPatchFlags(), 0x1u | 0x2u | 0x4u | 0x8u);
    EXPECT_EQ(mesh->GetPatchSmoothingGroup(0), 0x5u);
    // All five records are kept as data, including those that get no channel.
    ASSERT_EQ(mesh->GetTextureChannelRecordCount(), 5);
    EXPECT_EQ(mesh->GetTextureChannelRecord(3)->values[2], 3u);
    EXPECT_EQ(mesh->GetTextureChannelRecord(0)->values[0], 7u);
    // Records 1 and 2 get channels; the record whose material is gone stops the matching.
    ASSERT_EQ(mesh->GetChannelCount(), 2);
    EXPECT_EQ(mesh->GetChannelMaterial(0), first);
    EXPECT_EQ(mesh->GetChannelMaterial(1), second);
    float u = 0, v = 0;
    // Vertex 1 is a corner, so its UV is taken from the shifted set without change: 5 + 1 = 6.
    mesh->GetVertexTextureCoordinates(1, &u, &v, 0);
    EXPECT_EQ(u, 6.0f);
    // Vertex 8 is the interior point at level 1, and channel -1 reads record 0, so the result is
    // the middle of the unit square.
    mesh->GetVertexTextureCoordinates(8, &u, &v, -1);
    EXPECT_NEAR(u, 0.5f, 1e-6f);
    EXPECT_NEAR(v, 0.5f, 1e-6f);
    EXPECT_EQ(mesh->GetVertexCount(), 9);
}

TEST_F(ROXPatchMeshTest, SaveWritesPatchDataOnlyWhenAskedAndRoundTrips)
{
    const QuadData quad;
    OXMaterial* material = CreateMaterial("Saved");
    const OXUVPatch corners = {{3, 2, 1, 0}};
    // The second record has one UV while its UV patch names the indices 0 to 3, so both loading
    // and the round trip also meet UV indices that are out of range.
    OXStateChunk* written = WriteCurrentLayout(
        quad, 0x8, 2,
        {{0, {7, 8, 9}, {corners}, {Nu2DVector(0, 0), Nu2DVector(1, 0), Nu2DVector(1, 1), Nu2DVector(0.5f, 1)}},
         {material->GetID(), {1, 2, 3}, {corners}, {Nu2DVector(2, 2)}}});
    ROXPatchMesh* source = CreatePatchMesh("Source");
    ASSERT_EQ(source->Load(written, nullptr), OX_OK);
    DeleteOXStateChunk(written);
    // Done after loading, so it clears the tessellated and materials flags on the source. That is
    // why the flags of the loaded mesh are compared with those two bits added.
    source->SetPatchMaterial(0, material);

    // Without the patch bits Save still returns a chunk, but one in which the patch identifier is
    // not found.
    OXStateChunk* meshOnly = source->Save(nullptr, 0);
    ASSERT_NE(meshOnly, nullptr);
    meshOnly->StartRead();
    EXPECT_EQ(meshOnly->SeekIdentifier(PatchData), 0);
    DeleteOXStateChunk(meshOnly);

    OXStateChunk* saved = source->Save(nullptr, AllPatchFlags);
    ASSERT_NE(saved, nullptr);
    saved->StartRead();
    ROXPatchMesh* loaded = CreatePatchMesh("Loaded");
    ASSERT_EQ(loaded->Load(saved, nullptr), OX_OK);
    DeleteOXStateChunk(saved);
    ExpectSamePatches(loaded, source);
    EXPECT_EQ(loaded->GetPatchMaterial(0), material);
    EXPECT_EQ(loaded->GetPatchFlags(), source->GetPatchFlags() | OX_PATCHMESH_TESSELLATED | OX_PATCHMESH_MATERIALSSET);
    EXPECT_EQ(loaded->GetVertexCount(), source->GetVertexCount());
    // Record 1 names a material that exists, so the load creates one channel for it.
    EXPECT_EQ(loaded->GetChannelCount(), 1);

    // Copying must carry over the same patch data as saving and loading does.
    OXObject* copy = m_Context->CopyObject(source, nullptr, "Copy");
    ASSERT_NE(ROXPatchMesh::Cast(copy), nullptr);
    ExpectSamePatches(ROXPatchMesh::Cast(copy), source);
}

TEST_F(ROXPatchMeshTest, OlderLayoutGivesSharedMaterialAndGroupsUnlessSectionsFollow)
{
    const QuadData quad;
    OXMaterial* shared = CreateMaterial("Shared");
    OXMaterial* own = CreateMaterial("Own");
    struct Case {
        bool Smoothing;
        bool Materials;
        uint32_t Groups;
        OXMaterial* Material;
    };
    // Covers all four combinations of the two optional sections. Without them the patch has all
    // groups set and the shared material; a section that is present replaces its own default and
    // leaves the other alone.
    const Case cases[] = {
        {false, false, 0xFFFFFFFF, shared},
        {true, false, 0x30, shared},
        {false, true, 0xFFFFFFFF, own},
        {true, true, 0x30, own},
    };
    for (const Case& test : cases) {
        OXStateChunk* chunk = WriteOlderLayout(quad, shared->GetID(), 1, test.Smoothing, test.Materials, own->GetID());
        ROXPatchMesh* mesh = CreatePatchMesh();
        ASSERT_EQ(mesh->Load(chunk, nullptr), OX_OK);
        DeleteOXStateChunk(chunk);
        EXPECT_EQ(mesh->GetPatchSmoothingGroup(0), test.Groups);
        EXPECT_EQ(mesh->GetPatchMaterial(0), test.Material);
        OXPatch patch;
        mesh->GetPatch(0, &patch);
        // The last tangent and the last interior index show that the 32-bit values were narrowed
        // in the right order.
        EXPECT_EQ(patch.tangents[7], 7);
        EXPECT_EQ(patch.interiors[3], 11);
        // The layout stores no edge indices, so the filler words must not end up here.
        EXPECT_EQ(patch.edges[3], 0);
        EXPECT_EQ(mesh->GetEdgeCount(), 4);
        EXPECT_EQ(mesh->GetUVCount(-1), 4);
        EXPECT_EQ(mesh->GetTessellationLevel(), 1);
        // 0x4 survives the older flags; the tessellation sets 0x1 and 0x4.
        EXPECT_EQ(mesh->GetPatchFlags(), 0x7u);
    }
}

TEST_F(ROXPatchMeshTest, ChunkWithoutPatchDataLeavesThePatchesAlone)
{
    ROXPatchMesh* mesh = CreatePatchMesh();
    Build(mesh, UnitSquare(), {{OX_PATCH_QUAD, {0, 1, 2, 3}}});
    OXStateChunk* chunk = CreateOXStateChunk(ROXPatchMesh::m_ClassID, nullptr);
    chunk->StartWrite();
    // An identifier that matches neither patch layout, so both loaders find no section to read.
    chunk->WriteIdentifier(0x40000000);
    chunk->WriteDword(0);
    chunk->CloseChunk();
    EXPECT_EQ(mesh->Load(chunk, nullptr), OX_OK);
    EXPECT_EQ(mesh->LoadVertices(chunk), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(mesh->GetPatchCount(), 1);
    EXPECT_EQ(mesh->GetPatchVertexCount(), 4);
    // The test does not call Tessellate itself; the two faces of the level 0 quad are there after
    // Load all the same.
    EXPECT_EQ(mesh->GetFaceCount(), 2);
    // A null chunk is an error, whereas a chunk without patch data is not.
    EXPECT_EQ(mesh->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(mesh->LoadVertices(nullptr), OXERR_INVALIDPARAMETER);
}

TEST_F(ROXPatchMeshTest, LoadVerticesReadsOnlyThePositions)
{
    QuadData quad;
    // Lifts the stored positions to z = 2 so that they differ from those of the quad built below.
    for (NuVector& position : quad.Positions)
        position.z += 2.0f;
    // The chunk holds level 5, which LoadVertices has to pass over: the mesh must still be at
    // level 0 afterwards.
    OXStateChunk* chunk = WriteCurrentLayout(quad, 0, 5, {{0, {0, 0, 0}, {}, {}}});
    ROXPatchMesh* mesh = CreatePatchMesh();
    Build(mesh, UnitSquare(), {{OX_PATCH_QUAD, {0, 1, 2, 3}}});
    mesh->Tessellate();
    EXPECT_EQ(mesh->LoadVertices(chunk), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(mesh->GetPatchVertexCount(), 4);
    EXPECT_EQ(mesh->GetTangentVectorCount(), 12);
    EXPECT_EQ(mesh->GetTessellationLevel(), 0);
    // New positions make the triangles out of date, so the flag is cleared and the rebuild is left
    // to a later call.
    EXPECT_EQ(mesh->GetPatchFlags() & OX_PATCHMESH_TESSELLATED, 0u);
    EXPECT_EQ(mesh->GetPatchVertices()[2].z, 2.0f);
    EXPECT_EQ(mesh->GetPatchCount(), 1);
}

TEST_F(ROXPatchMeshTest, DamagedChunksLoadWithinBounds)
{
    // Every word of a saved patch mesh, in turn, replaced by values that
    // make counts and sizes huge, negative or short; then cut at every length.
    const QuadData quad;
    const OXUVPatch corners = {{0, 1, 2, 3}};
    OXStateChunk* original = WriteCurrentLayout(
        quad, 0, 1, {{0, {0, 0, 0}, {corners}, {Nu2DVector(0, 0), Nu2DVector(1, 0), Nu2DVector(1, 1), Nu2DVector(0, 1)}}});
    // Called with null, ConvertToBuffer returns the size needed; the second call fills the buffer.
    const int byteSize = original->ConvertToBuffer(nullptr);
    std::vector<uint8_t> buffer(byteSize);
    original->ConvertToBuffer(buffer.data());
    DeleteOXStateChunk(original);

    // One mesh serves all the loads, so each one also starts from whatever the damaged load before
    // it left behind.
    ROXPatchMesh* mesh = CreatePatchMesh();
    auto loadAndCheck = [&](const std::vector<uint8_t>& bytes, int size) {
        OXStateChunk* chunk = CreateOXStateChunk(ROXPatchMesh::m_ClassID, nullptr);
        // A buffer may be refused here. If it is accepted, Load must return OX_OK however little
        // sense the contents make.
        if (chunk->ConvertFromBuffer(bytes.data(), size)) {
            EXPECT_EQ(mesh->Load(chunk, nullptr), OX_OK);
            // A position, a patch or a record takes at least one 4-byte word, so a count above
            // byteSize / 4 could not come from data that is really in the chunk.
            EXPECT_LE(mesh->GetPatchVertexCount() + mesh->GetTangentVectorCount(), byteSize / 4);
            EXPECT_LE(mesh->GetPatchCount(), byteSize / 4);
            EXPECT_LE(mesh->GetTextureChannelRecordCount(), byteSize / 4);
            for (int index : FaceIndices(mesh))
                ASSERT_LT(index, mesh->GetVertexCount());
            // Sends the same damaged chunk through the second reader; its result is not checked,
            // as it may find nothing to use.
            mesh->LoadVertices(chunk);
        }
        DeleteOXStateChunk(chunk);
    };
    // The values are the largest int, a word that reads as -1 or as the largest unsigned number,
    // 4096 as a plausible count that is too big for this chunk, and 1 as one that is too small.
    for (int word = 0; word + 4 <= byteSize; word += 4)
        for (uint32_t value : {0x7FFFFFFFu, 0xFFFFFFFFu, 0x00001000u, 0x00000001u}) {
            std::vector<uint8_t> damaged = buffer;
            std::memcpy(&damaged[word], &value, 4);
            loadAndCheck(damaged, byteSize);
        }
    // Cuts at word boundaries, from an empty buffer up to one word short of the whole.
    for (int size = 0; size < byteSize; size += 4)
        loadAndCheck(buffer, size);
}
