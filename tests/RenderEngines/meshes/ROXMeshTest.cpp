/*
 * Tests ROXMesh through its public calls: vertex, face, line, weight and channel edits, and the
 * material groups that are built from them for rendering. Most tests make a small grid or a
 * hand-made mesh, change it and read the result back. The random group test instead runs a simple
 * reference build on a copy of the corners and face groups, lets the mesh build its own groups,
 * and compares snapshots of both. The reference has to run first, because the build rewrites the
 * face data it starts from.
 */
#include <gtest/gtest.h>

#include "ROXMeshFixture.h"
#include "ROXStripifier.h"

#include <cstring>
#include <random>

class ROXMeshTest : public ROXMeshFixture
{
};

namespace {

// What a build leaves in one group.
struct GroupImage {
    // Face numbers are kept in 16 bits, so face 65536 is stored as 0; the wrapped-faces case at
    // the end of the random test depends on this.
    std::vector<uint16_t> Faces;
    std::vector<uint16_t> Indices;
    // For each private vertex, the mesh vertex it was copied from. Stays empty when the group
    // draws from the mesh's own vertices.
    std::vector<int32_t> Sources;
    bool Private = false;
    int VertexCount = 0, BaseVertex = 0, FirstVertex = 0, VertexRange = 0, HasPrimitives = 0, Type = 0;
    bool operator==(const GroupImage&) const = default;
};

// Holds the groups together with the corners and face materials as they stand after the build,
// since a build also repairs bad corners and renumbers groups. The defaulted comparison covers all
// of it at once.
struct BuildImage {
    std::vector<GroupImage> Groups;
    std::vector<uint16_t> Corners;
    std::vector<int> Materials;
    bool Single = false;
    bool operator==(const BuildImage&) const = default;
};

// Copies the state out of the mesh into plain vectors, so that the snapshot can be compared by
// value with the one from ReferenceBuild. It builds nothing itself and must be called after
// BuildMaterialGroups.
BuildImage ImageOf(ROXMesh* mesh)
{
    BuildImage image;
    for (int index = 0; index < mesh->GetMaterialGroupCount(); ++index) {
        const OXMaterialGroup* group = mesh->GetMaterialGroup(index);
        GroupImage g;
        g.Faces.assign(group->Faces.Begin(), group->Faces.End());
        // Only the first primitive is read, as the reference makes one index list per group. A
        // group without primitives keeps empty Indices and a Type of 0.
        if (group->Primitives.Size()) {
            g.Indices.assign(group->Primitives[0].Indices.Begin(), group->Primitives[0].Indices.End());
            g.Type = group->Primitives[0].Type;
        }
        g.Private = group->PrivateVertices != nullptr;
        if (g.Private)
            g.Sources.assign(group->PrivateVertices->SourceIndices.Begin(), group->PrivateVertices->SourceIndices.End());
        g.VertexCount = group->VertexCount;
        g.BaseVertex = group->BaseVertex;
        g.FirstVertex = group->FirstVertex;
        g.VertexRange = group->VertexRange;
        g.HasPrimitives = group->HasPrimitives;
        image.Groups.push_back(g);
    }
    image.Corners.assign(mesh->GetFaceIndices(), mesh->GetFaceIndices() + 3 * mesh->GetFaceCount());
    // The normal is the first field of a face record, so the pointer to the normals is also the
    // pointer to the records.
    const auto* faces = static_cast<const OXMeshFace*>(mesh->GetFaceNormalsPtr(nullptr));
    for (int face = 0; face < mesh->GetFaceCount(); ++face)
        image.Materials.push_back(faces[face].MaterialIndex);
    image.Single = (mesh->GetFlags() & OX_MESH_SINGLE_GROUP) != 0;
    return image;
}

// The build as it was first written (a used-bit per group and vertex, a
// remap cleared for every group), over the mesh's corners and face groups
// before the build; the cache order runs as the mesh runs it.
BuildImage ReferenceBuild(int vertexCount, std::vector<uint16_t> corners, std::vector<int> materials, int groupCount,
                          OXStripifier& stripifier, int cacheSize)
{
    // corners and materials are taken by value: the repairs and renumbering below change the
    // copies, which become part of the result, and not the mesh.
    const int faceCount = static_cast<int>(materials.size());
    BuildImage image;
    // A corner past the vertices is pointed at vertex 0 before anything is counted, so the loops
    // below can index by vertex without a check.
    for (uint16_t& corner : corners)
        if (corner >= vertexCount)
            corner = 0;
    std::vector<GroupImage> groups(static_cast<size_t>(groupCount));
    // 65536 lies above any 16-bit vertex number. It stays in a group that gets no vertices, such
    // as an empty default group.
    for (GroupImage& g : groups)
        g.FirstVertex = 65536;
    // One bit per group for each vertex, rounded up to whole words: 32 groups need one word, 41
    // groups need two. Group 33 is then bit 1 of the second word.
    const int words = (groupCount + 31) / 32;
    std::vector<uint32_t> marks(static_cast<size_t>(vertexCount * words), 0);
    // The lowest and highest group in use are tracked to find out whether all faces share one
    // group. The start values differ, so a mesh without faces does not count as single.
    int smallest = 2048, largest = 0;
    for (int face = 0; face < faceCount; ++face) {
        int material = materials[face];
        // A face whose group does not exist falls back to the default group, and the corrected
        // number is written back for the result.
        if (material >= groupCount)
            material = materials[face] = 0;
        GroupImage& g = groups[material];
        g.Faces.push_back(static_cast<uint16_t>(face));
        smallest = std::min(smallest, material);
        largest = std::max(largest, material);
        for (int corner = 0; corner < 3; ++corner) {
            const int vertex = corners[3 * face + corner];
            uint32_t& word = marks[vertex * words + material / 32];
            const uint32_t bit = 1u << (material % 32);
            // A vertex is counted once for each group that uses it, however many of the group's
            // faces share it. Two triangles with a common edge count 4 vertices, not 6.
            if (!(word & bit)) {
                word |= bit;
                ++g.VertexCount;
            }
        }
    }
    image.Single = smallest == largest;
    // With one group in use there is nothing to split: the corners serve as the index list
    // unchanged, and the range covers all the mesh's vertices, also those that no face uses.
    if (image.Single) {
        GroupImage& g = groups[smallest];
        g.Indices = corners;
        g.FirstVertex = 0;
        g.VertexRange = g.VertexCount = vertexCount;
    } else {
        std::vector<int32_t> remap(static_cast<size_t>(vertexCount));
        int runningBase = 0;
        // Each group with faces gets its own compact set of vertices, numbered from 0 in the order
        // its faces first use them. BaseVertex places the sets one after another: groups of 4, 3
        // and 5 vertices start at 0, 4 and 7.
        for (GroupImage& g : groups) {
            if (g.VertexCount == 0 || g.Faces.empty())
                continue;
            g.Private = true;
            // The count from the first pass becomes the limit, and VertexCount starts again from 0
            // as the running number.
            const int capacity = g.VertexCount;
            g.VertexCount = 0;
            std::fill(remap.begin(), remap.end(), 0);
            for (uint16_t face : g.Faces)
                for (int corner = 0; corner < 3; ++corner) {
                    const int vertex = corners[3 * face + corner];
                    // remap holds the new number plus one, so 0 can mean not seen yet. Corners 7,
                    // 9, 7 give remap values 1 and 2 and the indices 0, 1, 0. Once the limit is
                    // reached a further new vertex gets no slot and its corner is written as index
                    // 0.
                    if (remap[vertex] == 0 && g.VertexCount < capacity) {
                        remap[vertex] = ++g.VertexCount;
                        g.Sources.push_back(vertex);
                    }
                    g.Indices.push_back(static_cast<uint16_t>(remap[vertex] ? remap[vertex] - 1 : 0));
                }
            g.FirstVertex = 0;
            g.VertexRange = g.VertexCount;
            g.BaseVertex = runningBase;
            runningBase += g.VertexCount;
        }
    }
    for (int index = 0; index < groupCount; ++index) {
        GroupImage& g = groups[index];
        g.HasPrimitives = !g.Indices.empty();
        // The default group keeps its place even when empty, so group 0 exists after every build.
        // Only later groups without indices are removed.
        if (index == 0 || g.HasPrimitives) {
            image.Groups.push_back(g);
            continue;
        }
        // An empty group goes; the faces after it move down one.
        const int kept = static_cast<int>(image.Groups.size());
        for (int& material : materials)
            if (material > kept)
                --material;
    }
    for (GroupImage& g : image.Groups) {
        g.Type = NU_TRIANGLELIST;
        // A cache size of 0 turns reordering off, and fewer than three indices hold no triangle to
        // reorder.
        if (cacheSize == 0 || g.Indices.size() < 3)
            continue;
        XArray<uint16_t> indices;
        indices.Resize(static_cast<int>(g.Indices.size()));
        std::memcpy(indices.Begin(), g.Indices.data(), sizeof(uint16_t) * g.Indices.size());
        // The three calls go in this order: Prepare gets the sizes, BuildVertexTriangles takes in
        // the index list, and Optimize writes the order that GetOutput returns.
        stripifier.Prepare(g.VertexCount, indices.Size() / 3, cacheSize);
        stripifier.BuildVertexTriangles(indices);
        stripifier.Optimize(indices);
        // The new order is used only if it holds as many indices as the list; otherwise the list
        // stays, so no triangle is dropped.
        if (stripifier.GetOutput().Size() == indices.Size())
            g.Indices.assign(stripifier.GetOutput().Begin(), stripifier.GetOutput().End());
    }
    image.Corners = corners;
    image.Materials = materials;
    return image;
}

} // namespace

// A new mesh already has one group, the default one without a material. GetMaterialCount leaves it
// out, which is why the material count is 0 while the group count is 1.
TEST_F(ROXMeshTest, NewMeshIsShownWithOnlyTheDefaultGroup)
{
    ROXMesh* mesh = NewMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetFlags(), static_cast<uint32_t>(OX_MESH_SHOWN | OX_MESH_DRAW_CHANNELS));
    EXPECT_EQ(mesh->GetObjectFlags() & OX_OBJECT_VISIBLE, OX_OBJECT_VISIBLE);
    EXPECT_EQ(mesh->GetMaterialCount(), 0);
    EXPECT_EQ(mesh->GetMaterial(0), nullptr);
    EXPECT_EQ(mesh->GetMaterialGroupCount(), 1);
    EXPECT_EQ(OXMesh::Cast(mesh), static_cast<OXMesh*>(mesh));
    // The shown flag of the mesh and the visible flag of the object move together: clearing the
    // first clears the second.
    mesh->SetFlags(0);
    EXPECT_EQ(mesh->GetObjectFlags() & OX_OBJECT_VISIBLE, 0u);
}

TEST_F(ROXMeshTest, SetVertexCountKeepsChannelCoordinatesOnlyForAnUnchangedCount)
{
    ROXMesh* mesh = NewMesh();
    ROXMaterial* material = NewMaterial("Channel");
    mesh->SetVertexCount(3);
    // The coordinates are set before the channel is added, and the channel then starts with a copy
    // of them; that is where the 0.25 read from channel 0 comes from.
    mesh->SetVertexTextureCoordinates(1, 0.25f, 0.5f);
    ASSERT_EQ(mesh->AddChannel(material, 1), 0);
    float u = -1.0f, v = -1.0f;
    mesh->GetVertexTextureCoordinates(1, &u, &v, 0);
    EXPECT_EQ(u, 0.25f);
    // Setting the count it already has is a success that changes nothing, so the channel's
    // coordinates survive. The step to 5 below does change the count and sets them to 0.
    EXPECT_EQ(mesh->SetVertexCount(3), 1);
    mesh->GetVertexTextureCoordinates(1, &u, &v, 0);
    EXPECT_EQ(v, 0.5f);
    EXPECT_EQ(mesh->SetVertexCount(5), 1);
    mesh->GetVertexTextureCoordinates(1, &u, &v, 0);
    EXPECT_EQ(u, 0.0f);
    // Vertices that come with a larger count start opaque white, with a specular colour of 0.
    EXPECT_EQ(mesh->GetVertexColor(4), 0xFFFFFFFFu);
    EXPECT_EQ(mesh->GetVertexSpecularColor(4), 0u);
    // A negative count is accepted and taken as 0, after which there are no colours to point to.
    EXPECT_EQ(mesh->SetVertexCount(-5), 1);
    EXPECT_EQ(mesh->GetVertexCount(), 0);
    uint32_t stride = 0;
    EXPECT_EQ(mesh->GetColorsPtr(&stride), nullptr);
}

TEST_F(ROXMeshTest, StridedAccessorsAndNeutralAnswersOutOfRange)
{
    ROXMesh* mesh = NewMesh();
    mesh->SetVertexCount(2);
    mesh->SetFaceCount(1);
    uint32_t stride = 0;
    EXPECT_NE(mesh->GetPositionsPtr(&stride), nullptr);
    // One vertex record has 32 bytes: 12 for the position, 12 for the normal and 8 for the texture
    // coordinates. The normal therefore starts 12 bytes after the position.
    EXPECT_EQ(stride, 32u);
    EXPECT_EQ(static_cast<uint8_t*>(mesh->GetNormalsPtr(&stride)) - static_cast<uint8_t*>(mesh->GetPositionsPtr(&stride)), 12);
    mesh->GetColorsPtr(&stride);
    // Diffuse and specular colour lie side by side, 4 bytes each.
    EXPECT_EQ(stride, 8u);
    mesh->GetFaceNormalsPtr(&stride);
    // A face record has 12 bytes of normal followed by the 16-bit material index and the 16-bit
    // channel mask.
    EXPECT_EQ(stride, 16u);
    // Texture coordinates need a stride to write to: without one the answer is null, even for -1,
    // the mesh's own coordinates. Channel 0 does not exist here and gives null as well.
    EXPECT_EQ(mesh->GetTextureCoordinatesPtr(nullptr, -1), nullptr);
    EXPECT_EQ(mesh->GetTextureCoordinatesPtr(&stride, 0), nullptr);
    EXPECT_EQ(mesh->GetVertexColor(7), 0u);
    // An index out of range still gives a pointer that can be read, to a zero vector, so callers
    // need no null check for face normals.
    const NuVector* zero = mesh->GetFaceNormal(9);
    EXPECT_EQ(zero->x, 0.0f);
    EXPECT_EQ(mesh->GetFaceMaterial(3), nullptr);
    // A missing channel answers 1 for both blends. An added channel has 1 and 3, as the next test
    // shows, so the two cases can be told apart by the second value.
    EXPECT_EQ(mesh->GetChannelSourceBlend(0), 1u);
    EXPECT_EQ(mesh->GetChannelDestBlend(0), 1u);
    EXPECT_EQ(mesh->IsChannelLit(0), 0);
}

TEST_F(ROXMeshTest, ChannelsAddFindAndRemove)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 2, 2);
    EXPECT_EQ(mesh->AddChannel(nullptr), -1);
    std::vector<ROXMaterial*> materials;
    for (int index = 0; index < 17; ++index) {
        materials.push_back(NewMaterial(("Channel" + std::to_string(index)).c_str()));
        EXPECT_EQ(mesh->AddChannel(materials.back()), index);
    }
    // Adding a material that already has a channel returns the index of that channel and adds
    // none, so the count stays 17.
    EXPECT_EQ(mesh->AddChannel(materials[3]), 3);
    EXPECT_EQ(mesh->GetChannelCount(), 17);
    EXPECT_EQ(mesh->GetChannelFlags(16), static_cast<uint32_t>(OX_CHANNEL_ACTIVE));
    EXPECT_EQ(mesh->GetChannelSourceBlend(16), 1u);
    EXPECT_EQ(mesh->GetChannelDestBlend(16), 3u);

    // Faces that had every bit keep them; removing a channel renumbers channels, not bits.
    mesh->SetFaceChannelMask(0, 0x0002);
    mesh->RemoveChannel(0);
    EXPECT_EQ(mesh->GetChannelMaterial(0), materials[1]);
    EXPECT_EQ(mesh->GetFaceChannelMask(0), 0x0002);
    // Channel 0 is already gone, so its material is no longer found. The material of old channel 2
    // is now at index 1, and that index is what the second removal returns.
    EXPECT_EQ(mesh->RemoveChannelByMaterial(materials[0]), -1);
    EXPECT_EQ(mesh->RemoveChannelByMaterial2(materials[2]), 1);
    EXPECT_EQ(mesh->FindChannel(materials[2]), -1);

    uint32_t stride = 0;
    mesh->SetChannelFlags(0, OX_CHANNEL_ACTIVE | OX_CHANNEL_SHARED_UVS);
    // With shared coordinates the channel hands out the mesh's own array with the 32-byte vertex
    // stride. Without the flag it has an array of its own, with two floats, 8 bytes, per vertex.
    EXPECT_EQ(mesh->GetTextureCoordinatesPtr(&stride, 0), mesh->GetTextureCoordinatesPtr(&stride, -1));
    EXPECT_EQ(stride, 32u);
    mesh->SetChannelFlags(0, OX_CHANNEL_ACTIVE);
    EXPECT_NE(mesh->GetTextureCoordinatesPtr(&stride, 0), nullptr);
    EXPECT_EQ(stride, 8u);
}

TEST_F(ROXMeshTest, SeventeenthChannelGetsNoFaceBit)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 2, 2);
    // The masks are cleared first so that bits set by AddChannel can be seen. The first 16
    // channels each set one bit, which fills the 16-bit mask to 0xFFFF, and the last has no bit
    // left to set.
    for (int face = 0; face < mesh->GetFaceCount(); ++face)
        mesh->SetFaceChannelMask(face, 0);
    for (int index = 0; index < 17; ++index)
        mesh->AddChannel(NewMaterial(("C" + std::to_string(index)).c_str()));
    EXPECT_EQ(mesh->GetFaceChannelMask(0), 0xFFFF);
}

TEST_F(ROXMeshTest, FaceMaterialChangesRaiseFacesChangedOnlyWhenSomethingChanges)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 2, 2);
    ROXMaterial* material = NewMaterial("A");
    mesh->SetFaceMaterial(0, material);
    // The returned count is not needed: asking for it brings the groups up to date, which sets the
    // valid flag the next checks rely on.
    mesh->GetMaterialCount();
    ASSERT_TRUE(mesh->GetFlags() & OX_MESH_GROUPS_VALID);
    mesh->SetFaceMaterial(0, material);
    EXPECT_TRUE(mesh->GetFlags() & OX_MESH_GROUPS_VALID);
    const int faces[] = {0};
    // The call that takes a list of faces clears the valid flag although face 0 already has this
    // material, unlike the single-face call above.
    mesh->SetFacesMaterial(faces, 1, material);
    EXPECT_FALSE(mesh->GetFlags() & OX_MESH_GROUPS_VALID);
    mesh->GetMaterialCount();
    mesh->SetAllFacesMaterial(material);
    EXPECT_FALSE(mesh->GetFlags() & OX_MESH_GROUPS_VALID);
    EXPECT_EQ(mesh->GetFaceMaterial(1), material);
}

TEST_F(ROXMeshTest, WeightsStartAtOneAndGrowWithZeros)
{
    ROXMesh* mesh = NewMesh();
    // Switching the weights on fills them with 1. Vertices added afterwards get 0, so they have no
    // influence until a weight is set.
    mesh->SetVertexWeightsCount(3);
    EXPECT_EQ(mesh->GetVertexWeightsCount(), 3);
    EXPECT_EQ(mesh->GetVertexWeight(2), 1.0f);
    mesh->SetVertexCount(5);
    EXPECT_EQ(mesh->GetVertexWeight(4), 0.0f);
    // A count of 0 removes the weights altogether; reading one then gives 0 instead of failing.
    mesh->SetVertexWeightsCount(0);
    EXPECT_EQ(mesh->GetVertexWeightsPtr(), nullptr);
    EXPECT_EQ(mesh->GetVertexWeight(0), 0.0f);
}

TEST_F(ROXMeshTest, BoundingVolumesFollowThePositions)
{
    ROXMesh* mesh = NewMesh();
    EXPECT_EQ(mesh->GetRadius(), 0.0f);
    MakeGrid(mesh, 3, 3);
    const NuBbox* box = mesh->GetLocalBox();
    // The 3 by 3 grid spans 0 to 2 in x and y, so its centre is (1, 1) and the farthest corner
    // lies at a distance of the square root of 2.
    EXPECT_EQ(box->Max.x, 2.0f);
    EXPECT_EQ(box->Min.y, 0.0f);
    NuVector center;
    mesh->GetBaryCenter(&center);
    EXPECT_FLOAT_EQ(center.x, 1.0f);
    EXPECT_FLOAT_EQ(mesh->GetRadius(), std::sqrt(2.0f));
    const NuVector far(10.0f, 1.0f, 0.0f);
    // Moving one vertex must be enough for the next box query to give new bounds; no update call
    // comes in between.
    mesh->SetVertexPosition(8, &far);
    EXPECT_EQ(mesh->GetLocalBox()->Max.x, 10.0f);
}

TEST_F(ROXMeshTest, ScaleRenormalisesNormalsAndTranslateMovesOnlyTheRenderedPart)
{
    ROXMesh* mesh = NewMesh();
    mesh->SetVertexCount(2);
    const NuVector position(1.0f, 2.0f, 3.0f);
    const NuVector normal(0.6f, 0.8f, 0.0f);
    mesh->SetVertexPosition(0, &position);
    mesh->SetVertexNormal(0, &normal);
    // The normal is multiplied by the same factors and brought back to length 1: (0.6, 0.8)
    // becomes (1.2, 0.8), whose length is the square root of 2.08, so x ends near 0.832.
    mesh->ScaleVertices3f(2.0f, 1.0f, 1.0f);
    NuVector scaled, scaledNormal;
    mesh->GetVertexPosition(0, &scaled);
    mesh->GetVertexNormal(0, &scaledNormal);
    EXPECT_EQ(scaled.x, 2.0f);
    EXPECT_EQ(scaled.y, 2.0f);
    EXPECT_NEAR(scaledNormal.x, 1.2f / std::sqrt(1.44f + 0.64f), 1e-5f);
    EXPECT_TRUE(mesh->GetFlags() & OX_MESH_POSITIONS_DIRTY);

    ROXMesh* grid = NewMesh("Grid");
    MakeGrid(grid, 3, 3);
    ASSERT_EQ(grid->BuildProgressiveMesh(), OX_OK);
    // A mesh that already has its progressive data refuses to build it a second time.
    EXPECT_EQ(grid->BuildProgressiveMesh(), OXERR_INVALIDPARAMETER);
    // With 4 vertices rendered, a translation moves vertices 0 to 3 only. Vertex 3 is the last
    // that moves and vertex 4 the first that stays, so both sides of the limit are checked.
    grid->SetRenderedVertexCount(4);
    NuVector before;
    grid->GetVertexPosition(4, &before);
    const NuVector offset(0.0f, 0.0f, 5.0f);
    grid->TranslateVertices(&offset);
    NuVector moved, kept;
    grid->GetVertexPosition(3, &moved);
    grid->GetVertexPosition(4, &kept);
    EXPECT_EQ(moved.z, 5.0f);
    EXPECT_EQ(kept.z, before.z);
}

TEST_F(ROXMeshTest, RemoveUnusedVerticesMovesTheHighestUsedVertexDown)
{
    ROXMesh* mesh = NewMesh();
    mesh->SetVertexCount(5);
    for (int index = 0; index < 5; ++index) {
        // Vertex 2 is lifted off the line the others lie on, so the face has an area and a
        // non-zero normal. A flat one would be removed together with its vertices.
        const NuVector position(static_cast<float>(index), index == 2 ? 1.0f : 0.0f, 0.0f);
        mesh->SetVertexPosition(index, &position);
        mesh->SetVertexColor(index, 0xFF000000u + index);
    }
    mesh->SetFaceCount(1);
    mesh->SetFaceVertexIndex(0, 1, 4, 2);
    mesh->SetLineCount(2);
    mesh->SetLine(0, 4, 1);
    mesh->SetLine(1, 0, 4);
    // The face normals must be current before the clean-up, because it decides by them which faces
    // to drop.
    mesh->BuildFaceNormals();
    mesh->RemoveUnusedVertices();
    EXPECT_EQ(mesh->GetVertexCount(), 3);
    // Lines follow the vertices; the one to a removed vertex goes.
    ASSERT_EQ(mesh->GetLineCount(), 1);
    int first = -1, second = -1;
    mesh->GetLine(0, &first, &second);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // Vertices 0 and 3 are unused. Vertex 4 fills slot 0 with its colour, vertices 1 and 2 stay
    // where they are, and the face 1, 4, 2 becomes 1, 0, 2.
    EXPECT_EQ(mesh->GetVertexColor(0), 0xFF000004u);
    int a = -1, b = -1, c = -1;
    mesh->GetFaceVertexIndex(0, &a, &b, &c);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 2);

    // A face with a zero normal goes, and its vertices with it.
    const NuVector same(0.0f, 0.0f, 0.0f);
    for (int index = 0; index < 3; ++index)
        mesh->SetVertexPosition(index, &same);
    mesh->BuildFaceNormals();
    mesh->RemoveUnusedVertices();
    EXPECT_EQ(mesh->GetFaceCount(), 0);
    EXPECT_EQ(mesh->GetVertexCount(), 0);
}

TEST_F(ROXMeshTest, ReplaceMaterialMovesFacesBetweenGroups)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 3, 2); // four faces
    ROXMaterial* a = NewMaterial("A");
    ROXMaterial* b = NewMaterial("B");
    mesh->SetFaceMaterial(1, a);
    mesh->SetFaceMaterial(2, b);
    mesh->SetFaceMaterial(3, b);
    // A null material stands for the default group. Face 1 joins face 0 there, the group of the
    // first material goes, and the other one moves from group 2 to group 1.
    mesh->ReplaceMaterial(a, nullptr);
    EXPECT_EQ(FaceGroups(mesh), (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(mesh->GetMaterialGroupCount(), 2);
    ROXMaterial* c = NewMaterial("C");
    // Works in the other direction too: the faces of the default group, 0 and 1, take the new
    // material.
    mesh->ReplaceMaterial(nullptr, c);
    EXPECT_EQ(mesh->GetFaceMaterial(0), c);
    EXPECT_EQ(mesh->GetFaceMaterial(1), c);
    mesh->ReplaceMaterial(b, a);
    EXPECT_EQ(mesh->GetFaceMaterial(3), a);
}

TEST_F(ROXMeshTest, UnshareAndReverseWinding)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 2, 2);
    mesh->SetVertexColor(3, 0x12345678u);
    mesh->UnshareVertices();
    ASSERT_EQ(mesh->GetVertexCount(), 6);
    // After unsharing, each corner has a vertex of its own, numbered in corner order, so the index
    // list simply counts from 0 to 5.
    for (int index = 0; index < 6; ++index)
        EXPECT_EQ(mesh->GetFaceIndices()[index], index);
    // New vertex 4 is the middle corner of face 1, which used old vertex 3, so it must carry that
    // vertex's colour.
    EXPECT_EQ(mesh->GetVertexColor(4), 0x12345678u);
    const float z = mesh->GetFaceNormal(0)->z;
    // Reversing swaps the second and third corner, so face 0 goes from 0, 1, 2 to 0, 2, 1. The
    // stored face normal must flip with it.
    mesh->ReverseFaceWinding();
    EXPECT_EQ(mesh->GetFaceNormal(0)->z, -z);
    EXPECT_EQ(mesh->GetFaceIndices()[1], 2);
}

TEST_F(ROXMeshTest, ClearGeometryKeepsTheDefaultGroup)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 2, 2);
    mesh->AddChannel(NewMaterial("C"));
    mesh->SetFaceMaterial(0, NewMaterial("Before"));
    mesh->GetMaterialCount();
    // An argument of 1 keeps the vertices and removes faces, channels and materials. With 0, as at
    // the end of this test, the vertices go too.
    mesh->ClearGeometry(1);
    EXPECT_EQ(mesh->GetVertexCount(), 4);
    EXPECT_EQ(mesh->GetFaceCount(), 0);
    EXPECT_EQ(mesh->GetChannelCount(), 0);
    EXPECT_FALSE(mesh->GetFlags() & OX_MESH_GROUPS_VALID);
    EXPECT_EQ(mesh->GetMaterialCount(), 0);
    EXPECT_EQ(mesh->GetMaterial(0), nullptr);
    // A new material takes a group of its own, not the default group's place.
    ROXMaterial* material = NewMaterial("After");
    mesh->SetFaceCount(2);
    mesh->SetFaceVertexIndex(0, 0, 1, 2);
    mesh->SetFaceVertexIndex(1, 0, 2, 3);
    mesh->SetFaceMaterial(0, material);
    EXPECT_EQ(mesh->GetFaceMaterial(0), material);
    EXPECT_EQ(mesh->GetFaceMaterial(1), nullptr);
    EXPECT_EQ(FaceGroups(mesh), (std::vector<int>{1, 0}));
    EXPECT_EQ(mesh->GetMaterialCount(), 1);
    mesh->ClearGeometry(0);
    EXPECT_EQ(mesh->GetVertexCount(), 0);
}

// Render data

TEST_F(ROXMeshTest, BuildDropsUnusedMaterialsAndRenumbersFaces)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 2, 2);
    ROXMaterial* unused = NewMaterial("Unused");
    ROXMaterial* used = NewMaterial("Used");
    // The second call takes all faces away from the first material, so its group is left empty and
    // must disappear in the build. The used group then moves from 2 to 1.
    mesh->SetAllFacesMaterial(unused);
    mesh->SetAllFacesMaterial(used);
    EXPECT_EQ(mesh->GetMaterialCount(), 1);
    EXPECT_EQ(mesh->GetMaterial(0), used);
    EXPECT_EQ(FaceGroups(mesh), (std::vector<int>{1, 1}));
    // Single means that all faces lie in one group, not that only one group exists: the empty
    // default group is still there as group 0.
    EXPECT_TRUE(mesh->GetFlags() & OX_MESH_SINGLE_GROUP);
    const OXMaterialGroup* group = mesh->GetMaterialGroup(1);
    EXPECT_EQ(group->PrivateVertices, nullptr);
    ASSERT_EQ(group->Primitives.Size(), 1);
    const std::vector<uint16_t> indices(group->Primitives[0].Indices.Begin(), group->Primitives[0].Indices.End());
    EXPECT_EQ(indices, (std::vector<uint16_t>(mesh->GetFaceIndices(), mesh->GetFaceIndices() + 6)));
    EXPECT_EQ(group->VertexCount, 4);
}

TEST_F(ROXMeshTest, SeveralMaterialsGetPrivateVerticesInFirstUseOrder)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 3, 2); // 6 vertices, 4 faces
    ROXMaterial* a = NewMaterial("A");
    mesh->SetFaceMaterial(2, a);
    mesh->SetFaceMaterial(3, a);
    mesh->SetVertexColor(2, 0xFF00FF00u);
    ASSERT_EQ(mesh->BuildMaterialGroups(), 1);
    EXPECT_FALSE(mesh->GetFlags() & OX_MESH_SINGLE_GROUP);
    const OXMaterialGroup* first = mesh->GetMaterialGroup(0);
    const OXMaterialGroup* second = mesh->GetMaterialGroup(1);
    // Faces 0 and 1 use vertices 0, 1, 4 and 3, the other two use 1, 2, 5 and 4. Vertices 1 and 4
    // are needed by both groups and are copied into each, so each group counts 4.
    EXPECT_EQ(first->VertexCount, 4);
    EXPECT_EQ(second->VertexCount, 4);
    EXPECT_EQ(second->BaseVertex, 4);
    ASSERT_NE(second->PrivateVertices, nullptr);
    // Faces 2 and 3 use vertices 1, 2, 5 and 1, 5, 4.
    const std::vector<int32_t> sources(second->PrivateVertices->SourceIndices.Begin(),
                                       second->PrivateVertices->SourceIndices.End());
    EXPECT_EQ(sources, (std::vector<int32_t>{1, 2, 5, 4}));
    const std::vector<uint16_t> indices(second->Primitives[0].Indices.Begin(), second->Primitives[0].Indices.End());
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    // Private vertices are looked up by their new number: slot 1 is a copy of vertex 2, which was
    // coloured above, and slot 2 a copy of vertex 5 at x = 2.
    EXPECT_EQ(second->PrivateVertices->Colors[1].Color, 0xFF00FF00u);
    EXPECT_EQ(second->PrivateVertices->Vertices[2].Position.x, 2.0f);
    // New groups leave every channel marked as changed, so BuildChannelFaceLists has to run again
    // before the lists match.
    EXPECT_EQ(mesh->GetChannelDirtyMask(), 0xFFFFu);
}

TEST_F(ROXMeshTest, ManyGroupsCountVerticesLikeFewGroups)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 9, 5); // 64 faces
    std::vector<ROXMaterial*> materials;
    // Forty materials and the default group make 41 groups, more than 32 bits can mark. Each
    // material has just one face and so must count exactly 3 vertices.
    for (int face = 0; face < 40; ++face) {
        materials.push_back(NewMaterial(("M" + std::to_string(face)).c_str()));
        mesh->SetFaceMaterial(face, materials.back());
    }
    ASSERT_EQ(mesh->BuildMaterialGroups(), 1);
    EXPECT_EQ(mesh->GetMaterialCount(), 40);
    for (int group = 1; group <= 40; ++group)
        EXPECT_EQ(mesh->GetMaterialGroup(group)->VertexCount, 3);
    // The default group comes first in the vertex order, followed by 39 groups of 3 vertices, 117
    // in all, before group 40 starts.
    EXPECT_EQ(mesh->GetMaterialGroup(40)->BaseVertex, mesh->GetMaterialGroup(0)->VertexCount + 39 * 3);
}

TEST_F(ROXMeshTest, GroupsAreTheReferenceBuildsOnRandomMeshes)
{
    const int cacheSize = m_Manager->GetRenderOption(ROX_OPTION_VERTEXCACHE);
    // Takes the corners, face groups and group count as they are now, works out the expected
    // result, and only then lets the mesh build. A failed ASSERT leaves just this lambda; the test
    // goes on with the next mesh.
    auto expectTheReference = [&](ROXMesh* mesh, const std::string& label) {
        const auto* faces = static_cast<const OXMeshFace*>(mesh->GetFaceNormalsPtr(nullptr));
        std::vector<int> materials;
        for (int face = 0; face < mesh->GetFaceCount(); ++face)
            materials.push_back(faces[face].MaterialIndex);
        const uint16_t* corners = mesh->GetFaceIndices();
        const BuildImage expected =
            ReferenceBuild(mesh->GetVertexCount(), std::vector<uint16_t>(corners, corners + 3 * mesh->GetFaceCount()),
                           materials, mesh->GetMaterialGroupCount(), m_Manager->GetStripifier(), cacheSize);
        ASSERT_EQ(mesh->BuildMaterialGroups(), 1);
        const BuildImage built = ImageOf(mesh);
        ASSERT_EQ(built.Groups.size(), expected.Groups.size()) << label;
        // Comparing group by group first lets a failure name the group. The full comparison that
        // follows adds corners, face materials and the single flag.
        for (size_t group = 0; group < built.Groups.size(); ++group)
            ASSERT_TRUE(built.Groups[group] == expected.Groups[group]) << label << " group " << group;
        ASSERT_TRUE(built == expected) << label;
    };

    std::mt19937 random(73);
    auto below = [&](int bound) { return static_cast<int>(random() % static_cast<uint32_t>(bound)); };
    std::vector<ROXMaterial*> materials;
    for (int index = 0; index < 40; ++index)
        materials.push_back(NewMaterial(("Random" + std::to_string(index)).c_str()));
    // {meshes, most vertices, most faces}
    const int sizes[][3] = {{150, 40, 60}, {60, 400, 900}};
    int meshNumber = 0;
    for (const auto& size : sizes)
        for (int round = 0; round < size[0]; ++round, ++meshNumber) {
            ROXMesh* mesh = NewMesh();
            const int vertexCount = 1 + below(size[1]);
            const int faceCount = 1 + below(size[2]);
            mesh->SetVertexCount(vertexCount);
            mesh->SetFaceCount(faceCount);
            // Kinds: 0 one material, 1 a few, 2 many (past one word of bits), 3 all default.
            const int kind = below(4);
            const int used = kind == 0 ? 1 : kind == 1 ? 1 + below(4) : kind == 2 ? 33 + below(7) : 0;
            const int first = below(4);
            for (int face = 0; face < faceCount; ++face)
                if (used)
                    mesh->SetFaceMaterial(face, materials[first + (kind == 0 ? 0 : below(used))]);
            uint16_t* corners = mesh->GetFaceIndices();
            // About half the meshes are damaged. In those, one corner in 50 lies 0 to 4 past the
            // last vertex and one in 50 is 65535; the build must turn both into vertex 0.
            const bool damaged = below(2) == 0;
            for (int corner = 0; corner < 3 * faceCount; ++corner) {
                const int roll = below(50);
                corners[corner] = static_cast<uint16_t>(!damaged || roll > 1 ? below(vertexCount)
                                                        : roll == 0          ? vertexCount + below(5)
                                                                             : 65535);
            }
            auto* faces = static_cast<OXMeshFace*>(mesh->GetFaceNormalsPtr(nullptr));
            const int groupCount = mesh->GetMaterialGroupCount();
            // Written straight into the face records, since SetFaceMaterial could not produce a
            // group that does not exist. Face 0 is always hit, then every 1 to 20 faces another
            // one.
            if (damaged)
                for (int face = 0; face < faceCount; face += 1 + below(20))
                    faces[face].MaterialIndex = static_cast<uint16_t>(groupCount + below(3));
            // This also overwrites the damaged groups, so the mesh has a single group in use, the
            // last one. After the build it must be group 1, as all the empty groups between it and
            // the default group go.
            if (kind == 2 && below(2))
                // Every face in one group past the first word.
                for (int face = 0; face < faceCount; ++face)
                    faces[face].MaterialIndex = static_cast<uint16_t>(groupCount - 1);
            expectTheReference(mesh, "mesh " + std::to_string(meshNumber));
            m_Context->DestroyObject(mesh);
        }

    // Past 65,535 faces the group's face numbers wrap: faces 65,536 and 65,537
    // of one vertex are stored as faces 0 and 1, whose four vertices the
    // group's count never saw.
    ROXMesh* mesh = NewMesh();
    mesh->SetVertexCount(30000);
    mesh->SetFaceCount(65538);
    uint16_t* corners = mesh->GetFaceIndices();
    // Faces 0 and 1 have corners 0, 1, 2 and 1, 2, 3, while the two last faces use only vertex
    // 29500. The second group thus counts one vertex but then reads faces 0 and 1: vertex 0 takes
    // the only slot and all six corners become index 0.
    for (int face = 0; face < 65538; ++face)
        for (int corner = 0; corner < 3; ++corner)
            corners[3 * face + corner] = static_cast<uint16_t>(face < 65536 ? (face + corner) % 29000 : 29500);
    mesh->SetFaceMaterial(65536, materials[0]);
    mesh->SetFaceMaterial(65537, materials[0]);
    expectTheReference(mesh, "wrapped faces");
}

TEST_F(ROXMeshTest, ChannelFaceListsFollowTheMasks)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 3, 2);
    mesh->AddChannel(NewMaterial("Everywhere"));
    mesh->AddChannel(NewMaterial("Partly"));
    // The second argument holds bits to set, the third bits to clear. Clearing bit 1 in a full
    // mask leaves 0xFFFD, which the call returns.
    mesh->ChangeFaceChannelMask(0, 0, 0x2);
    EXPECT_EQ(mesh->ChangeFaceChannelMask(3, 0, 0x2), 0xFFFD);
    mesh->BuildChannelFaceLists();
    // A channel that covers every face needs no list of its own and keeps null. Channel 1 misses
    // faces 0 and 3, so its list holds the six corners of faces 1 and 2.
    EXPECT_EQ(mesh->GetChannel(0)->FaceList, nullptr);
    ASSERT_NE(mesh->GetChannel(1)->FaceList, nullptr);
    const std::vector<uint16_t> list(mesh->GetChannel(1)->FaceList->Begin(), mesh->GetChannel(1)->FaceList->End());
    EXPECT_EQ(list, (std::vector<uint16_t>(mesh->GetFaceIndices() + 3, mesh->GetFaceIndices() + 9)));
    EXPECT_EQ(mesh->GetChannelDirtyMask(), 0u);
}

TEST_F(ROXMeshTest, TransparencyFollowsTheMaterialsOrTheForcedFlag)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 2, 2);
    ROXMaterial* material = NewMaterial("Glass");
    mesh->SetAllFacesMaterial(material);
    EXPECT_EQ(mesh->IsTransparent(), 0);
    // The forced flag makes the mesh transparent whatever its material says. It is taken off again
    // so that the last check depends on the material alone.
    mesh->SetTransparent(1);
    EXPECT_EQ(mesh->IsTransparent(), 1);
    mesh->SetTransparent(0);
    material->SetSourceBlend(5);
    material->SetDestBlend(6);
    material->EnableAlphaBlend(1);
    // Changes to a material are made on the material, not on the mesh, so FacesChanged is called
    // here before the mesh is asked again.
    mesh->FacesChanged();
    EXPECT_EQ(mesh->IsTransparent(), 1);
}

TEST_F(ROXMeshTest, StripsReplaceTriangleListsOnlyWhenShorter)
{
    ROXMesh* mesh = NewMesh();
    // Eight faces, so the plain list would have 24 indices. The strip counts as a gain only with
    // fewer than that.
    MakeGrid(mesh, 5, 2);
    mesh->SetFlags(mesh->GetFlags() | OX_MESH_BUILD_STRIPS);
    ASSERT_EQ(mesh->BuildMaterialGroups(), 1);
    const OXMeshPrimitive& strip = mesh->GetMaterialGroup(0)->Primitives[0];
    EXPECT_EQ(strip.Type, NU_TRIANGLESTRIP);
    EXPECT_LT(strip.Indices.Size(), 3 * mesh->GetFaceCount());

    // An edge shared by three faces refuses the strip.
    mesh->SetFaceCount(3);
    mesh->SetFaceVertexIndex(2, 0, 1, 7);
    mesh->SetFaceVertexIndex(1, 0, 1, 6);
    ASSERT_EQ(mesh->BuildMaterialGroups(), 1);
    EXPECT_EQ(mesh->GetMaterialGroup(0)->Primitives[0].Type, NU_TRIANGLELIST);
    EXPECT_EQ(mesh->GetMaterialGroup(0)->Primitives[0].Indices.Size(), 9);

    // Strips that cannot all be turned into indices would lose faces: the
    // list stays, although the strips that convert are shorter.
    const int soup[4][3] = {{3, 3, 2}, {0, 1, 3}, {0, 3, 1}, {2, 2, 0}};
    mesh->SetFaceCount(4);
    for (int face = 0; face < 4; ++face)
        mesh->SetFaceVertexIndex(face, soup[face][0], soup[face][1], soup[face][2]);
    ASSERT_EQ(mesh->BuildMaterialGroups(), 1);
    EXPECT_EQ(mesh->GetMaterialGroup(0)->Primitives[0].Type, NU_TRIANGLELIST);
    EXPECT_EQ(mesh->GetMaterialGroup(0)->Primitives[0].Indices.Size(), 12);
}

TEST_F(ROXMeshTest, IndexedAccessorsCheckTheirIndex)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 2, 2);
    mesh->SetLineCount(1);
    mesh->SetLine(0, 0, 3);
    mesh->SetVertexWeightsCount(4);
    mesh->SetFaceChannelMask(1, 0x5);
    // Two faces, one line, four weights: 4 lies past all of them.
    for (int index : {-1, 4, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(mesh->GetFaceChannelMask(index), 0);
        EXPECT_EQ(mesh->GetFaceVertex(index, 0), nullptr);
        mesh->SetLine(index, 1, 2);
        // -7 is a value GetLine would not return here, so finding it unchanged shows that a bad
        // index leaves the outputs alone.
        int a = -7, b = -7;
        mesh->GetLine(index, &a, &b);
        EXPECT_EQ(a, -7);
        EXPECT_EQ(b, -7);
        // The write must be dropped, and the read that follows gives 0 and not the 0.5 just passed
        // in.
        mesh->SetVertexWeight(index, 0.5f);
        EXPECT_EQ(mesh->GetVertexWeight(index), 0.0f);
    }
    EXPECT_EQ(mesh->GetFaceVertex(0, 3), nullptr) << "a fourth corner";
    EXPECT_EQ(mesh->GetFaceVertex(0, -1), nullptr);
    // In range they still answer.
    EXPECT_EQ(mesh->GetFaceChannelMask(1), 0x5);
    ASSERT_NE(mesh->GetFaceVertex(0, 2), nullptr);
    EXPECT_EQ(*mesh->GetFaceVertex(0, 2), NuVector(1.0f, 1.0f, 0.0f));
    int a = -1, b = -1;
    mesh->GetLine(0, &a, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 3);
    mesh->SetVertexWeight(3, 0.25f);
    EXPECT_EQ(mesh->GetVertexWeight(3), 0.25f);
    // A corner a script set past the vertices names no vertex.
    mesh->GetFaceIndices()[0] = 40;
    EXPECT_EQ(mesh->GetFaceVertex(0, 0), nullptr);
}

TEST_F(ROXMeshTest, RemovedVerticesTakeTheirWeightsAndChannelCoordinates)
{
    // Vertices 0 and 3 of five are unused: old vertex 4 moves to index 0.
    ROXMesh* mesh = NewMesh();
    mesh->SetVertexCount(5);
    for (int vertex = 0; vertex < 5; ++vertex) {
        // With y as the square of x no three points lie on a line, so the face has a non-zero
        // normal and is not removed as flat.
        const NuVector position(static_cast<float>(vertex), static_cast<float>(vertex * vertex), 0.0f);
        mesh->SetVertexPosition(vertex, &position);
    }
    mesh->SetFaceCount(1);
    mesh->SetFaceVertexIndex(0, 1, 2, 4);
    mesh->BuildNormals();
    mesh->SetVertexWeightsCount(5);
    const int channel = mesh->AddChannel(NewMaterial("Detail"), 0);
    for (int vertex = 0; vertex < 5; ++vertex) {
        // Weight, u and v each tell the old vertex number, so a value that stayed behind or went
        // to the wrong slot shows up below.
        mesh->SetVertexWeight(vertex, 0.1f * static_cast<float>(vertex));
        mesh->SetVertexTextureCoordinates(vertex, static_cast<float>(vertex), -static_cast<float>(vertex), channel);
    }
    mesh->RemoveUnusedVertices();
    ASSERT_EQ(mesh->GetVertexCount(), 3);
    EXPECT_EQ(mesh->GetVertexWeightsCount(), 3);
    // For each new index the vertex that must now be there: 4 has filled the gap at 0, and 1 and 2
    // have not moved.
    const int oldIndex[3] = {4, 1, 2};
    for (int vertex = 0; vertex < 3; ++vertex) {
        SCOPED_TRACE(vertex);
        EXPECT_FLOAT_EQ(mesh->GetVertexWeight(vertex), 0.1f * static_cast<float>(oldIndex[vertex]));
        float u = 0.0f, v = 0.0f;
        mesh->GetVertexTextureCoordinates(vertex, &u, &v, channel);
        EXPECT_EQ(u, static_cast<float>(oldIndex[vertex]));
        EXPECT_EQ(v, -static_cast<float>(oldIndex[vertex]));
    }
    uint32_t stride = 0;
    EXPECT_NE(mesh->GetTextureCoordinatesPtr(&stride, channel), nullptr);
}

TEST_F(ROXMeshTest, UnsharingPastSixteenBitIndicesLeavesTheMeshAlone)
{
    // 21,846 faces need 65,538 corners, one more vertex than 16 bits name.
    ROXMesh* mesh = NewMesh();
    mesh->SetVertexCount(3);
    const int faces = 21846;
    mesh->SetFaceCount(faces);
    for (int face = 0; face < faces; ++face)
        mesh->SetFaceVertexIndex(face, 0, 1, 2);
    mesh->UnshareVertices();
    EXPECT_EQ(mesh->GetVertexCount(), 3);
    // The last corner still names vertex 2, so the refusal came before any corner was rewritten.
    EXPECT_EQ(mesh->GetFaceIndices()[3 * faces - 1], 2);
    // One face fewer fits exactly.
    mesh->SetFaceCount(faces - 1);
    mesh->UnshareVertices();
    EXPECT_EQ(mesh->GetVertexCount(), 3 * (faces - 1));
    EXPECT_EQ(mesh->GetFaceIndices()[3 * (faces - 1) - 1], 3 * (faces - 1) - 1);
}
