/*
 * Exercises building, updating, saving, copying and drawing of progressive meshes. A build sorts
 * the vertices so that those cut first end last, records in CollapseData the lower vertex each one
 * falls to, and moves whatever is stored per vertex along with it: weights, lines, skin data,
 * morph keys. SetRenderedVertexCount then picks a level, and UpdateProgressiveMesh turns it into
 * the index lists of the material groups, so a level has no effect on the lists until an update
 * runs. The first tests check these rules on small grids. Later ones hash whole builds against
 * recorded values, or run two routes to the same result side by side and compare the state they
 * leave. Their generated meshes come from the fixture functions between the tests, which are
 * deterministic for a given seed.
 */
#include <gtest/gtest.h>

#include "ROXMeshFixture.h"
#include "ROXProgressiveMesh.h"
#include "ROXStripifier.h"
#include "OX3dEntity.h"
#include "OXAnimController.h"
#include "OXDependenciesContext.h"
#include "OXObjectAnimation.h"
#include "OXSkin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

class ROXMeshProgressiveTest : public ROXMeshFixture
{
};

TEST_F(ROXMeshProgressiveTest, FlatInteriorVerticesGoFirstAndTheMapPointsDown)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 3, 3);
    ASSERT_EQ(mesh->BuildProgressiveMesh(), OX_OK);
    // A mesh that is already progressive refuses a second build, so a rebuild has to go through
    // DestroyProgressiveMesh first.
    EXPECT_EQ(mesh->BuildProgressiveMesh(), OXERR_INVALIDPARAMETER);
    ASSERT_EQ(mesh->GetVertexCount(), 9);
    EXPECT_EQ(mesh->GetRenderedVertexCount(), 9);
    // The centre is the only vertex off the border: it is cut first, so it ends last.
    NuVector last;
    mesh->GetVertexPosition(8, &last);
    EXPECT_EQ(last.x, 1.0f);
    EXPECT_EQ(last.y, 1.0f);
    const XArray<int32_t>& map = mesh->GetProgressiveData()->CollapseData;
    ASSERT_EQ(map.Size(), 9);
    // Entry 0 is left out because no index lies below it. For the rest, an entry below its own
    // index means that following the map shrinks the index at each hop and has to end.
    for (int index = 1; index < 9; ++index)
        EXPECT_LT(map[index], index);
    // Every face still names the moved vertices: the mesh keeps its shape.
    NuVector corner;
    float area = 0.0f;
    for (int face = 0; face < mesh->GetFaceCount(); ++face) {
        const NuVector a = *mesh->GetFaceVertex(face, 0), b = *mesh->GetFaceVertex(face, 1),
                       c = *mesh->GetFaceVertex(face, 2);
        // Half the cross product gives a signed area, so a face that was flipped, lost or given a
        // wrong corner changes the sum. The 3 x 3 points span 2 x 2 unit cells, eight triangles of
        // 0.5 each, which add up to 4.
        area += 0.5f * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
    }
    EXPECT_FLOAT_EQ(area, 4.0f);
    (void)corner;
}

TEST_F(ROXMeshProgressiveTest, SettersClampAndOnlyProgressiveMeshesTakeThem)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 3, 3);
    // Before a build there is no level to set: the count stays 0 and the morph switch stays off,
    // without an error to the caller.
    mesh->SetRenderedVertexCount(4);
    EXPECT_EQ(mesh->GetRenderedVertexCount(), 0);
    mesh->EnableProgressiveMorph(1);
    EXPECT_EQ(mesh->IsProgressiveMorphEnabled(), 0);
    ASSERT_EQ(mesh->BuildProgressiveMesh(), OX_OK);
    // Each pair is the count asked for and the count expected on nine vertices: 20 is cut to 9, -3
    // is raised to 0, and 5 lies in range and is kept.
    const int cases[][2] = {{20, 9}, {-3, 0}, {5, 5}};
    for (const auto& test : cases) {
        mesh->SetRenderedVertexCount(test[0]);
        EXPECT_EQ(mesh->GetRenderedVertexCount(), test[1]);
    }
    mesh->DestroyProgressiveMesh();
    EXPECT_FALSE(mesh->IsProgressive());
    EXPECT_EQ(mesh->GetRenderedVertexCount(), 0);
    // A progressive mesh holds a pre-render callback (the loader test below counts one), so
    // destroying it has to take that callback out again.
    EXPECT_EQ(mesh->GetRenderCallbacks()->m_PreCallbacks.Size(), 0);
}

TEST_F(ROXMeshProgressiveTest, UpdateSelectsTheFacesThatStayWhole)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 10, 10);
    ASSERT_EQ(mesh->BuildProgressiveMesh(), OX_OK);
    mesh->UpdateProgressiveMesh();
    // At the full level no face is dropped: 10 x 10 points give 81 cells, 162 faces and so 486
    // indices.
    EXPECT_EQ(mesh->GetMaterialGroup(0)->Primitives[0].Indices.Size(), 3 * mesh->GetFaceCount());
    EXPECT_TRUE(mesh->IsUpToDate());

    mesh->SetRenderedVertexCount(35);
    // Setting a new level only marks the mesh as out of date. The index list still belongs to the
    // old level until the update below.
    EXPECT_FALSE(mesh->IsUpToDate());
    mesh->UpdateProgressiveMesh();
    const int kept = mesh->GetMaterialGroup(0)->Primitives[0].Indices.Size();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 3 * mesh->GetFaceCount());
    // A selected face must name only vertices of the level, that is indices 0 to 34. Such a prefix
    // of the vertex array is enough to draw because the build put the vertices cut first at the
    // end.
    for (int index = 0; index < kept; ++index)
        EXPECT_LT(mesh->GetMaterialGroup(0)->Primitives[0].Indices[index], 35);

    mesh->EnableProgressiveMorph(1);
    mesh->SetProgressiveMorphStep(10);
    mesh->UpdateProgressiveMesh();
    // With morphing on, the bound is not the rendered count of 35 but the next multiple of the
    // step of 10, which is 40.
    EXPECT_EQ(mesh->GetProgressiveData()->SelectionBound, 40);

    // Morphing and its step are switched off again so that the bound is the plain count of 0, at
    // which no face can survive.
    mesh->SetRenderedVertexCount(0);
    mesh->SetProgressiveMorphStep(0);
    mesh->EnableProgressiveMorph(0);
    mesh->UpdateProgressiveMesh();
    EXPECT_EQ(mesh->GetMaterialGroup(0)->Primitives[0].Indices.Size(), 0);
}

namespace {

// A value of each vertex's place in the grid, which follows the vertex.
float WeightOf(const NuVector& position) { return position.x + 10.0f * position.y; }

} // namespace

TEST_F(ROXMeshProgressiveTest, WeightsAndLinesMoveWithTheirVertices)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 4, 4);
    // The weights have to be in place before the build, since what is tested is that the build
    // carries them. On this grid x stays below 10, so x + 10y differs for each vertex: the point
    // (3, 2) weighs 23 and no other does.
    mesh->SetVertexWeightsCount(16);
    for (int v = 0; v < 16; ++v) {
        NuVector position;
        mesh->GetVertexPosition(v, &position);
        mesh->SetVertexWeight(v, WeightOf(position));
    }
    // The lines run between two corners, between the inner vertices 5 and 6, and from a higher
    // index to a lower one, so border vertices, inner vertices and the direction of a line are all
    // covered.
    const int lines[][2] = {{0, 15}, {5, 6}, {12, 3}};
    mesh->SetLineCount(3);
    // The ends are remembered as positions, because the build renumbers the vertices and the old
    // indices mean nothing afterwards.
    std::vector<std::pair<NuVector, NuVector>> ends;
    for (int line = 0; line < 3; ++line) {
        mesh->SetLine(line, lines[line][0], lines[line][1]);
        NuVector a, b;
        mesh->GetVertexPosition(lines[line][0], &a);
        mesh->GetVertexPosition(lines[line][1], &b);
        ends.push_back({a, b});
    }
    ASSERT_EQ(mesh->BuildProgressiveMesh(), OX_OK);
    ASSERT_EQ(mesh->GetVertexCount(), 16);
    for (int v = 0; v < 16; ++v) {
        NuVector position;
        mesh->GetVertexPosition(v, &position);
        EXPECT_EQ(mesh->GetVertexWeight(v), WeightOf(position)) << v;
    }
    ASSERT_EQ(mesh->GetLineCount(), 3);
    for (int line = 0; line < 3; ++line) {
        // The indices stored in a line have changed, but they must lead to the same points in the
        // same order, so a line whose ends were swapped fails too.
        int a = -1, b = -1;
        mesh->GetLine(line, &a, &b);
        NuVector first, second;
        mesh->GetVertexPosition(a, &first);
        mesh->GetVertexPosition(b, &second);
        EXPECT_EQ(first, ends[line].first) << line;
        EXPECT_EQ(second, ends[line].second) << line;
    }
}

TEST_F(ROXMeshProgressiveTest, LoaderDestroysACollapseMapThatCannotEnd)
{
    // Damage edits the collapse map in memory before the mesh is saved, and Kept says whether the
    // loaded mesh may still be progressive. The lambdas capture nothing, which is what lets them
    // convert to a plain function pointer.
    struct Case {
        const char* Name;
        void (*Damage)(XArray<int32_t>& map);
        bool Kept;
    } const cases[] = {
        {"as built", [](XArray<int32_t>&) {}, true},
        {"one entry too many", [](XArray<int32_t>& map) { map.PushBack(0); }, false},
        {"one entry too few", [](XArray<int32_t>& map) { map.Resize(map.Size() - 1); }, false},
        {"an entry naming itself", [](XArray<int32_t>& map) { map[5] = 5; }, false},
        {"an entry naming a later vertex", [](XArray<int32_t>& map) { map[5] = 7; }, false},
        {"a negative entry", [](XArray<int32_t>& map) { map[5] = -1; }, false},
        {"the first naming another", [](XArray<int32_t>& map) { map[0] = 3; }, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        ROXMesh* mesh = NewMesh();
        MakeGrid(mesh, 3, 3);
        ASSERT_EQ(mesh->BuildProgressiveMesh(), OX_OK);
        // The damage goes in after the build and before the save, so the bad map reaches the
        // loader through the saved data. For nine vertices the loader wants nine entries, and
        // entry 5, for instance, may not be 5, 7 or -1.
        test.Damage(mesh->GetProgressiveData()->CollapseData);
        ROXMesh* loaded = SavedAndLoaded(mesh);
        EXPECT_EQ(loaded->IsProgressive() != 0, test.Kept);
        // The loaded mesh may have no callback holder at all, which counts as zero callbacks. A
        // rejected map must not leave the update callback behind, while a kept one needs exactly
        // one.
        EXPECT_EQ(loaded->GetRenderCallbacks() ? loaded->GetRenderCallbacks()->m_PreCallbacks.Size() : 0,
                  test.Kept ? 1 : 0);
        // Rejecting the map costs only the progressive data: the nine vertices are loaded in
        // either case.
        EXPECT_EQ(loaded->GetVertexCount(), 9);
    }
}

TEST_F(ROXMeshProgressiveTest, SelectionFollowsOnlyEntriesBelowTheirOwnIndex)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 5, 5);
    ASSERT_EQ(mesh->BuildProgressiveMesh(), OX_OK);
    // A map damaged in memory: entries that would lead up or stay put.
    XArray<int32_t>& map = mesh->GetProgressiveData()->CollapseData;
    // Followed blindly, 24 would lead to itself for ever, 23 would climb to 24 and then hang
    // there, and 22 would leave the array. Their faces must be dropped or resolved without
    // following such entries.
    map[24] = 24;
    map[23] = 24;
    map[22] = -3;
    // At 25 no vertex has to fall, so the damaged entries are not needed. At 22 the vertices 22 to
    // 24 are just above the level and their entries come into play; the lower levels add longer
    // chains through the intact ones.
    for (int rendered : {25, 22, 12, 1, 0}) {
        SCOPED_TRACE(rendered);
        mesh->SetRenderedVertexCount(rendered);
        mesh->UpdateProgressiveMesh();
        const XArray<uint16_t>& indices = mesh->GetMaterialGroup(0)->Primitives[0].Indices;
        // At level 0 the limit is still 1, so a list that names nothing but vertex 0 passes there,
        // and so does an empty one.
        for (int index = 0; index < indices.Size(); ++index)
            EXPECT_LT(indices[index], std::max(rendered, 1));
    }
}

namespace {

int RecordConsoleLine(OXUICallbackStruct& parameters, void* lines)
{
    // The second argument is the vector handed to SetInterfaceMode along with this function. Only
    // console lines with a text are kept, and each is copied into a string, so the caller's buffer
    // need not outlive the call.
    if (parameters.Reason == OXUIM_OUTTOCONSOLE && parameters.Param2)
        static_cast<std::vector<std::string>*>(lines)->push_back(reinterpret_cast<const char*>(parameters.Param2));
    return 0;
}

// Where each vertex of a 4 x 4 grid sits in a mesh that also holds two
// vertices no face uses, at 2 and 9.
int GridSlot(int cell) { return cell + (cell >= 2 ? 1 : 0) + (cell >= 8 ? 1 : 0); }

constexpr int MeshVertices = 18;
constexpr int UsedVertices = 16;
// These two slots are the ones GridSlot steps over: cells 0 and 1 stay, cell 2 goes to slot 3,
// cell 7 to 8, cell 8 to 10 and cell 15 to 17. The three constants and GridSlot have to change
// together.
constexpr int UnusedSlots[] = {2, 9};

} // namespace

TEST_F(ROXMeshProgressiveTest, BuildReordersTheMorphKeysOfTheAnimationsThatMoveTheMesh)
{
    std::vector<std::string> console;
    m_Context->SetInterfaceMode(1, RecordConsoleLine, &console);
    ROXMesh* mesh = NewMesh();
    mesh->SetVertexCount(MeshVertices);
    for (int cell = 0; cell < UsedVertices; ++cell) {
        // Each cell gets a position of its own, which the search after the build relies on to tell
        // where a vertex went. The small z offset makes the sheet uneven.
        const NuVector position(static_cast<float>(cell % 4), static_cast<float>(cell / 4), 0.1f * (cell % 3));
        mesh->SetVertexPosition(GridSlot(cell), &position);
    }
    for (int slot : UnusedSlots) {
        // The unused vertices sit at x = 102 and x = 109, far from the grid, so they cannot be
        // taken for a used one when positions are compared.
        const NuVector far(100.0f + slot, 0.0f, 0.0f);
        mesh->SetVertexPosition(slot, &far);
    }
    mesh->SetFaceCount(18);
    int face = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            // The lower left corner of a cell on four points per row: v + 1 is its right
            // neighbour, v + 4 the point above and v + 5 the one across. Three by three cells of
            // two faces make the 18 set above.
            const int v = 4 * y + x;
            mesh->SetFaceVertexIndex(face++, GridSlot(v), GridSlot(v + 1), GridSlot(v + 5));
            mesh->SetFaceVertexIndex(face++, GridSlot(v), GridSlot(v + 5), GridSlot(v + 4));
        }
    mesh->BuildNormals();
    // The positions by old slot, taken before anything reorders or poses the mesh. They serve both
    // as the skin's initial positions and as the key for finding each vertex again.
    std::vector<NuVector> original(MeshVertices);
    for (int v = 0; v < MeshVertices; ++v)
        mesh->GetVertexPosition(v, &original[v]);

    auto newEntity = [this, mesh]() {
        OX3dEntity* entity = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY));
        entity->SetCurrentMesh(mesh);
        return entity;
    };
    auto newAnimation = [this](const char* name, OX3dEntity* entity) {
        auto* animation = OXObjectAnimation::Cast(m_Context->CreateObject(OXCID_OBJECTANIMATION, name));
        // A length of 10 matches the second key's time, so a time divided by 10 is the step that
        // SetStep takes further down.
        animation->SetLength(10.0f);
        animation->SetEntity(entity);
        return animation;
    };
    // Two keys of every vertex, with normals; each position names its vertex.
    auto morphKeys = [](OXObjectAnimation* animation, int vertices) {
        auto* morph = static_cast<OXMorphController*>(animation->CreateController(OX_MORPH_CONTROLLER));
        morph->SetMorphVertexCount(vertices);
        for (float time : {0.0f, 10.0f}) {
            // AddKey answers the index of the new key, which GetKey turns into the key to be
            // filled for each vertex.
            auto* key = static_cast<OXMorphKey*>(morph->GetKey(morph->AddKey(time, 1)));
            for (int v = 0; v < vertices; ++v) {
                // The x component is the vertex number, so a key entry that lands on the wrong
                // vertex shows at once. y and z change with time, so a wrong interpolation shows
                // as well.
                key->Positions[v] = NuVector(static_cast<float>(v), time, static_cast<float>(v) * time);
                key->Normals[v] = NuCompressedVector(static_cast<int16_t>(v), static_cast<int16_t>(time));
            }
        }
        return morph;
    };

    // The skinned entity owns the keys; a second entity shares them; a third
    // morphs the mesh with keys of another count.
    OX3dEntity* skinned = newEntity();
    OXObjectAnimation* owner = newAnimation("owner", skinned);
    OXMorphController* keys = morphKeys(owner, MeshVertices);
    OX3dEntity* plain = newEntity();
    OXObjectAnimation* sharing = newAnimation("sharing", plain);
    // From here both animations answer the same controller. The build must therefore reorder it
    // once: a second pass for the second animation would shuffle keys that are already in place.
    sharing->ShareDataFrom(owner);
    OXObjectAnimation* other = newAnimation("other", newEntity());
    // Seven entries cannot be matched to the 18 vertices of the mesh, so the build has no way to
    // reorder these keys.
    OXMorphController* otherKeys = morphKeys(other, 7);
    OXSkin* skin = skinned->CreateSkin();
    skin->SetBoneCount(1);
    skin->SetVertexCount(MeshVertices);
    skin->GetBoneData(0)->SetBone(newEntity());
    for (int v = 0; v < MeshVertices; ++v) {
        skin->GetVertexData(v)->SetInitialPosition(&original[v]);
        skin->GetVertexData(v)->SetBoneCount(1);
        skin->GetVertexData(v)->SetWeight(0, 1.0f);
    }

    // The first and last times fall on the two keys, 2.5 and 5 between them, so both the stored
    // keys and what is interpolated from them are compared.
    const float times[] = {0.0f, 2.5f, 5.0f, 10.0f};
    std::vector<std::vector<NuVector>> before;
    std::vector<std::vector<NuCompressedVector>> beforeNormals;
    for (float time : times) {
        // Adds a vector of 18 elements rather than the value 18; the evaluation below writes
        // straight into its storage.
        before.emplace_back(MeshVertices);
        beforeNormals.emplace_back(MeshVertices);
        ASSERT_EQ(owner->EvaluateMorphTarget(time, MeshVertices, before.back().data(), sizeof(NuVector),
                                             beforeNormals.back().data()),
                  1);
    }
    // WriteKeys with a null buffer only answers the size in bytes; the second call fills the
    // buffer. The bytes taken here show later whether the keys were touched.
    std::vector<uint8_t> otherSaved(static_cast<size_t>(otherKeys->WriteKeys(nullptr)));
    otherKeys->WriteKeys(otherSaved.data());

    ASSERT_EQ(mesh->BuildProgressiveMesh(), OX_OK);
    // The build drops the two vertices that no face uses, so 18 become 16. Everything kept per
    // vertex has to shrink with them.
    ASSERT_EQ(mesh->GetVertexCount(), UsedVertices);
    // Where every used vertex went, by its unique position.
    std::vector<int> moved(MeshVertices, -1);
    for (int v = 0; v < UsedVertices; ++v) {
        NuVector position;
        mesh->GetVertexPosition(v, &position);
        for (int source = 0; source < MeshVertices; ++source)
            if (original[source] == position)
                moved[source] = v;
    }
    for (int slot : UnusedSlots)
        EXPECT_EQ(moved[slot], -1);

    EXPECT_EQ(owner->GetMorphController(), keys);
    EXPECT_EQ(sharing->GetMorphController(), keys);
    // The reorder works on the controller in place: both animations still answer the same object
    // as before, now with 16 entries per key.
    EXPECT_EQ(keys->GetMorphVertexCount(), UsedVertices);
    for (size_t t = 0; t < std::size(times); ++t) {
        SCOPED_TRACE(times[t]);
        std::vector<NuVector> after(UsedVertices);
        std::vector<NuCompressedVector> afterNormals(UsedVertices);
        ASSERT_EQ(owner->EvaluateMorphTarget(times[t], UsedVertices, after.data(), sizeof(NuVector), afterNormals.data()), 1);
        // Posing the entity that shares the keys writes them into the mesh.
        ASSERT_EQ(sharing->SetStep(times[t] / 10.0f), OX_OK);
        for (int source = 0; source < MeshVertices; ++source) {
            const int target = moved[source];
            if (target < 0)
                continue;
            // The comparison is exact, since reordering moves the values and must not recompute
            // them.
            EXPECT_EQ(after[target], before[t][source]) << source;
            EXPECT_EQ(afterNormals[target].Elevation, beforeNormals[t][source].Elevation) << source;
            EXPECT_EQ(afterNormals[target].Heading, beforeNormals[t][source].Heading) << source;
            NuVector posed;
            mesh->GetVertexPosition(target, &posed);
            EXPECT_EQ(posed, before[t][source]) << source;
        }
    }

    // The skin follows the same order.
    ASSERT_EQ(skin->GetVertexCount(), UsedVertices);
    for (int source = 0; source < MeshVertices; ++source) {
        if (moved[source] >= 0) {
            EXPECT_EQ(*skin->GetVertexData(moved[source])->GetInitialPosition(), original[source]) << source;
        }
    }

    // Keys of another count stay as they were, and the console says so once.
    std::vector<uint8_t> otherAfter(static_cast<size_t>(otherKeys->WriteKeys(nullptr)));
    otherKeys->WriteKeys(otherAfter.data());
    EXPECT_EQ(otherAfter, otherSaved);
    // The recorder has been listening since the start of the test, so a count of one also rules
    // out any other console line. The line has to name the animation whose keys were left alone.
    ASSERT_EQ(console.size(), 1u);
    EXPECT_NE(console[0].find("other"), std::string::npos);
    // The callback holds a pointer to the local vector, so it is taken out before the vector goes
    // away.
    m_Context->SetInterfaceMode(0, nullptr, nullptr);
}

namespace {

// FNV-1a over what a build decides: the vertex order, the collapse map, the
// faces and the lists drawn at a few levels.
struct Fingerprint
{
    // The running hash that each Add works on. The recorded fingerprints start from this value, so
    // changing it invalidates them all.
    uint64_t Value = 1469598103934665603ull;
    void Add(const void* data, size_t size)
    {
        for (size_t index = 0; index < size; ++index) {
            // Mixing in the byte before the multiplication makes the result depend on the order of
            // the bytes: the same values added in another sequence give another hash.
            Value ^= static_cast<const uint8_t*>(data)[index];
            Value *= 1099511628211ull;
        }
    }
    // The 16-bit indices come through here too and are widened to four bytes first, so an index
    // counts the same whatever type its list uses.
    void Add(int32_t value) { Add(&value, sizeof value); }

    // What a build leaves: positions, the collapse map, faces and groups.
    void AddBuild(ROXMesh& mesh)
    {
        // Needs a progressive mesh, as it reads one collapse entry for each vertex. It has to run
        // before AddLevel, whose update replaces the index lists that are hashed at the end here.
        const int vertexCount = mesh.GetVertexCount();
        Add(vertexCount);
        for (int vertex = 0; vertex < vertexCount; ++vertex) {
            NuVector position;
            mesh.GetVertexPosition(vertex, &position);
            // Positions go in as raw bytes, so the slightest rounding difference counts as a
            // change.
            Add(&position, sizeof position);
            Add(mesh.GetProgressiveData()->CollapseData[vertex]);
        }
        for (int face = 0; face < mesh.GetFaceCount(); ++face) {
            int a, b, c;
            mesh.GetFaceVertexIndex(face, &a, &b, &c);
            Add(a), Add(b), Add(c);
        }
        for (int group = 0; group < mesh.GetMaterialGroupCount(); ++group)
            for (const OXMeshPrimitive& primitive : mesh.GetMaterialGroup(group)->Primitives)
                for (uint16_t index : primitive.Indices)
                    Add(index);
    }

    // The faces an update selected, group by group.
    void AddLevel(ROXMesh& mesh)
    {
        // The caller sets the rendered count first; the update here then brings the lists to that
        // level. Only the first primitive of each group is read, which is where an update puts its
        // faces.
        mesh.UpdateProgressiveMesh();
        for (int group = 0; group < mesh.GetMaterialGroupCount(); ++group)
            for (uint16_t index : mesh.GetMaterialGroup(group)->Primitives[0].Indices)
                Add(index);
    }
};

struct CollapseFixture
{
    const char* Name;
    std::vector<NuVector> Positions;
    std::vector<int> Corners;
};

float Relief(float x, float y)
{
    // A broad wave of height 2 with a ripple of 0.3 on top, so heights stay within 2.3 of zero and
    // curvature differs from vertex to vertex, which gives the collapse order something to rank.
    return 2.0f * std::sin(0.45f * x) * std::cos(0.33f * y) + 0.3f * std::sin(2.1f * x + y);
}

CollapseFixture HeightField(int side)
{
    CollapseFixture fixture{ "height field", {}, {} };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            fixture.Positions.emplace_back(float(x), float(y), Relief(float(x), float(y)));
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            // Each cell is split along the same diagonal. With a side of 3, the cell at (1, 1) has
            // v = 4 and gives the faces 4, 5, 8 and 4, 8, 7.
            const int v = y * side + x;
            fixture.Corners.insert(fixture.Corners.end(), { v, v + 1, v + side + 1, v, v + side + 1, v + side });
        }
    return fixture;
}

// A closed ball: no border anywhere, poles of high valence.
CollapseFixture Ball(int slices, int stacks)
{
    CollapseFixture fixture{ "ball", {}, {} };
    // Vertex 0 is the north pole, then come the stacks - 1 rings of slices vertices, then the
    // south pole. Ball(16, 9) has 1 + 8 * 16 + 1 = 130 vertices.
    fixture.Positions.emplace_back(0.0f, 0.0f, 1.0f);
    for (int stack = 1; stack < stacks; ++stack)
        for (int slice = 0; slice < slices; ++slice) {
            const float theta = 3.14159265f * float(stack) / float(stacks);
            const float phi = 6.2831853f * float(slice) / float(slices);
            fixture.Positions.emplace_back(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                                           std::cos(theta));
        }
    const int south = static_cast<int>(fixture.Positions.size());
    fixture.Positions.emplace_back(0.0f, 0.0f, -1.0f);
    // Gives the index of a ring vertex, for stacks 1 to stacks - 1. The remainder closes the ring:
    // with 16 slices, slice 16 of the first ring is slice 0 again, vertex 1. Without it the ball
    // would have an open seam.
    auto ring = [&](int stack, int slice) { return 1 + (stack - 1) * slices + (slice % slices); };
    for (int slice = 0; slice < slices; ++slice) {
        fixture.Corners.insert(fixture.Corners.end(), { 0, ring(1, slice), ring(1, slice + 1) });
        // The south fan names its ring vertices in the opposite order to the north fan, which
        // keeps the winding the same seen from outside.
        fixture.Corners.insert(fixture.Corners.end(), { south, ring(stacks - 1, slice + 1), ring(stacks - 1, slice) });
        for (int stack = 1; stack + 1 < stacks; ++stack)
            fixture.Corners.insert(fixture.Corners.end(),
                                   { ring(stack, slice), ring(stack + 1, slice), ring(stack + 1, slice + 1),
                                     ring(stack, slice), ring(stack + 1, slice + 1), ring(stack, slice + 1) });
    }
    return fixture;
}

// Random faces over a small cloud: repeated and coincident corners, edges of
// three faces and more, corners past the end, a non-finite position, unused
// vertices.
CollapseFixture Damaged(unsigned seed)
{
    CollapseFixture fixture{ "damaged", {}, {} };
    // The mesh depends on the order of the draws from this generator. One draw more or less shifts
    // all that follow, and the recorded fingerprints with them.
    std::mt19937 random(seed);
    // Seven values per axis give a coarse lattice, so some of the 60 points can fall on the same
    // spot.
    std::uniform_int_distribution<int> coordinate(0, 6);
    for (int index = 0; index < 60; ++index)
        fixture.Positions.emplace_back(float(coordinate(random)), float(coordinate(random)),
                                       0.5f * float(coordinate(random)));
    fixture.Positions[7].x = std::numeric_limits<float>::quiet_NaN();
    fixture.Positions[11].z = std::numeric_limits<float>::infinity();
    // The range runs to 61 while the last vertex is 59, so some corners point one or two places
    // past the end.
    std::uniform_int_distribution<int> corner(0, 61);
    for (int face = 0; face < 150; ++face)
        for (int index = 0; index < 3; ++index)
            fixture.Corners.push_back(corner(random));
    return fixture;
}

} // namespace

// Holds the collapse order and costs: any change to how the build ranks or
// updates its vertices shows here as a different fingerprint. Infinite and
// NaN costs once left an empty slot on top of the queue, ending the build
// with vertices unranked (a crash on the damaged fixtures).
TEST_F(ROXMeshProgressiveTest, BuildKeepsItsCollapseSequenceOnFixtures)
{
    // Each fixture goes with the hash recorded for it. A value belongs to the exact fixture
    // arguments, the fields Fingerprint reads and the levels below; changing any of these calls
    // for new values.
    const std::pair<CollapseFixture, uint64_t> cases[] = {
        { HeightField(24), 0xb769d74b12da6291ull }, { Ball(16, 9), 0x71c1361baa5bc122ull },
        { Damaged(1), 0x3798634f382952dull },       { Damaged(2), 0xdc89e521160af5eull },
        { Damaged(3), 0xbba82517e423be53ull },
    };
    for (const auto& [fixture, expected] : cases) {
        SCOPED_TRACE(fixture.Name);
        ROXMesh* mesh = NewMesh();
        mesh->SetVertexCount(static_cast<int>(fixture.Positions.size()));
        for (size_t index = 0; index < fixture.Positions.size(); ++index)
            mesh->SetVertexPosition(static_cast<int>(index), &fixture.Positions[index]);
        mesh->SetFaceCount(static_cast<int>(fixture.Corners.size() / 3));
        for (size_t face = 0; 3 * face < fixture.Corners.size(); ++face)
            mesh->SetFaceVertexIndex(static_cast<int>(face), fixture.Corners[3 * face], fixture.Corners[3 * face + 1],
                                     fixture.Corners[3 * face + 2]);
        mesh->BuildNormals();
        ASSERT_EQ(mesh->BuildProgressiveMesh(), OX_OK);
        Fingerprint print;
        const int vertexCount = mesh->GetVertexCount();
        print.AddBuild(*mesh);
        // The levels are added to one hash in this order. For 576 vertices they are 576, 432, 288,
        // 115 and 3, from the whole mesh down to a single possible triangle.
        for (int rendered : { vertexCount, 3 * vertexCount / 4, vertexCount / 2, vertexCount / 5, 3 }) {
            mesh->SetRenderedVertexCount(rendered);
            print.AddLevel(*mesh);
        }
        // On a mismatch the hash that was found is printed in the form of the table above, so it
        // can be compared or copied directly.
        EXPECT_EQ(print.Value, expected) << std::hex << "0x" << print.Value;
    }
}

namespace {

ROXMesh* FillMesh(ROXMesh* mesh, const CollapseFixture& fixture)
{
    // The counts are set before the elements, and the normals are built last because they depend
    // on both positions and faces. The same mesh comes back, so the call can stand inside an
    // initializer.
    mesh->SetVertexCount(static_cast<int>(fixture.Positions.size()));
    for (size_t index = 0; index < fixture.Positions.size(); ++index)
        mesh->SetVertexPosition(static_cast<int>(index), &fixture.Positions[index]);
    mesh->SetFaceCount(static_cast<int>(fixture.Corners.size() / 3));
    for (size_t face = 0; 3 * face < fixture.Corners.size(); ++face)
        mesh->SetFaceVertexIndex(static_cast<int>(face), fixture.Corners[3 * face], fixture.Corners[3 * face + 1],
                                 fixture.Corners[3 * face + 2]);
    mesh->BuildNormals();
    return mesh;
}

// Everything an update leaves: the groups with their faces, lists and
// fields, the channels' face lists, the faces' groups, the bound, the flags.
std::vector<int64_t> SelectionState(ROXMesh* mesh)
{
    // Calls for a progressive mesh, since the selection bound is read without a check. The result
    // is one flat list, so two meshes are compared with a single equality.
    std::vector<int64_t> state{ mesh->GetMaterialGroupCount(), mesh->GetProgressiveData()->SelectionBound,
                                static_cast<int64_t>(mesh->GetFlags()), mesh->IsUpToDate() };
    for (int index = 0; index < mesh->GetMaterialGroupCount(); ++index) {
        const OXMaterialGroup* group = mesh->GetMaterialGroup(index);
        // Materials are noted by ID, with -1 for none, and private vertices only by whether they
        // exist, as their addresses differ between two equal meshes. The -2 here and the -3 below
        // mark where fixed fields end and a list of varying length begins.
        state.insert(state.end(), { group->Material ? group->Material->GetID() : -1, group->HasPrimitives,
                                    group->FirstVertex, group->VertexRange, group->BaseVertex, group->VertexCount,
                                    group->PrivateVertices != nullptr, group->Primitives.Size(), -2 });
        state.insert(state.end(), group->Faces.Begin(), group->Faces.End());
        for (const OXMeshPrimitive& primitive : group->Primitives) {
            state.insert(state.end(), { static_cast<int64_t>(primitive.Type), primitive.IndexBufferStart, -3 });
            state.insert(state.end(), primitive.Indices.Begin(), primitive.Indices.End());
        }
    }
    for (int channel = 0; channel < mesh->GetChannelCount(); ++channel) {
        const XArray<uint16_t>* faces = mesh->GetChannel(channel)->FaceList;
        // A missing face list gives -4, which tells it apart from one that is present but empty,
        // whose size is 0.
        state.push_back(faces ? faces->Size() : -4);
        if (faces)
            state.insert(state.end(), faces->Begin(), faces->End());
    }
    for (int face = 0; face < mesh->GetFaceCount(); ++face)
        state.push_back(mesh->GetFaceMaterial(face) ? mesh->GetFaceMaterial(face)->GetID() : -1);
    return state;
}

} // namespace

// An update replays the collapses between the last level and the new one;
// the walk over every face it replaced stays as the oracle. Two copies of
// each mesh take the same random steps (levels up and down, morphing, map
// entries damaged, corners set and written in place, groups and channels
// changed) and must leave the same state after every update.
TEST_F(ROXMeshProgressiveTest, UpdateByTheCollapseChainLeavesWhatTheWalkLeaves)
{
    std::vector<CollapseFixture> fixtures{ HeightField(19), Ball(12, 7) };
    for (unsigned seed = 11; seed < 15; ++seed)
        fixtures.push_back(Damaged(seed));
    ROXMaterial* materials[] = { NewMaterial("first"), NewMaterial("second"), NewMaterial("third") };
    int replayed = 0;
    unsigned seed = 0;
    for (const CollapseFixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.Name);
        // Each fixture gets a sequence of its own, seeded 1, 2, 3 and so on, so a failing step can
        // be repeated from the fixture and the step number in the trace.
        std::mt19937 random(++seed);
        ROXMesh* meshes[] = { FillMesh(NewMesh("replayed"), fixture), FillMesh(NewMesh("walked"), fixture) };
        for (ROXMesh* mesh : meshes)
            ASSERT_EQ(mesh->BuildProgressiveMesh(), OX_OK);
        // Only the second mesh is told to walk its faces. This flag is the sole difference in how
        // the pair is treated.
        meshes[1]->GetProgressiveData()->SelectByWalk = true;
        const int vertexCount = meshes[0]->GetVertexCount();
        auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        for (int step = 0; step < 400; ++step) {
            SCOPED_TRACE(step);
            // Of the 41 values, 30 change the level, since that is the case the replay exists for.
            // The rest are spread over edits that may force it to start afresh.
            const int kind = pick(0, 40);
            // Now and then only the last face, which leaves the replay usable.
            const bool lastOnly = kind == 33 && pick(0, 2) > 0;
            const int face = pick(0, meshes[0]->GetFaceCount() - 1);
            // The random values are drawn once per step, outside the loop over the two meshes, so
            // that both take exactly the same step. The ranges reach beyond both ends of the valid
            // levels and up to two past the last vertex.
            const int values[] = { pick(-3, vertexCount + 3), pick(0, vertexCount + 1), pick(0, vertexCount + 1),
                                   pick(0, 2) };
            for (ROXMesh* mesh : meshes) {
                if (kind < 30) {
                    mesh->SetRenderedVertexCount(values[0]);
                } else if (kind < 31) {
                    mesh->EnableProgressiveMorph(values[3] != 0);
                    // Gives a step from 0 to 6: values of 2 and 10 make 20 % 7 = 6. When the last
                    // value is 0, morphing is switched off and the step is 0 as well.
                    mesh->SetProgressiveMorphStep(values[3] * values[1] % 7);
                } else if (kind < 32) {
                    XArray<int32_t>& map = mesh->GetProgressiveData()->CollapseData;
                    // The remainder keeps the position inside the map, while the entry itself may
                    // be negative or too large, so both selections meet entries they must not
                    // follow.
                    map[values[1] % map.Size()] = values[0];
                } else if (kind < 33) {
                    mesh->SetFaceVertexIndex(face, values[1], values[2], values[1] / 2);
                } else if (kind < 34) {
                    if (!lastOnly) {
                        // Writes the corner straight into the index array, with no setter and no
                        // FacesChanged call, so the replay has to find out by itself that its
                        // faces no longer fit.
                        mesh->GetFaceIndices()[3 * face + values[3]] = static_cast<uint16_t>(values[1]);
                    } else {
                        // The last face made degenerate, with a group changed: the faces still die in
                        // their order, so the replay goes on once the new corners are seen twice.
                        uint16_t* last = mesh->GetFaceIndices() + 3 * (mesh->GetFaceCount() - 1);
                        last[0] = last[1] = static_cast<uint16_t>(values[2]);
                        mesh->SetFaceMaterial(face, materials[values[3]]);
                    }
                } else if (kind < 35) {
                    mesh->SetFaceMaterial(face, materials[values[3]]);
                } else if (kind < 36) {
                    // An odd value swaps the material for the next of the three, with the third
                    // followed by the first; an even one removes it.
                    mesh->ReplaceMaterial(materials[values[3]],
                                          values[1] % 2 ? materials[(values[3] + 1) % 3] : nullptr);
                } else if (kind < 37 && values[3] == 2) {
                    // A face naming no group, which the groups' rebuild sends to the default group.
                    uint32_t stride = 0;
                    auto* records = static_cast<uint8_t*>(mesh->GetFaceNormalsPtr(&stride));
                    reinterpret_cast<OXMeshFace*>(records + stride * static_cast<size_t>(face))->MaterialIndex = 9;
                    // The record was written directly, so the mesh has to be told. The update then
                    // runs while the face still names a group that does not exist, before the call
                    // below has the groups rebuilt.
                    mesh->FacesChanged();
                    mesh->UpdateProgressiveMesh();
                    // Called for its effect on the groups; the count itself is not used.
                    mesh->GetMaterialCount();
                } else if (kind < 37) {
                    mesh->SetFlags(mesh->GetFlags() | OX_MESH_PROGRESSIVE_NORMALS);
                } else if (kind < 38) {
                    if (mesh->GetChannelCount() < 2)
                        mesh->AddChannel(materials[values[3]]);
                } else {
                    // Built again from what the steps left: the faces die in their order again.
                    const bool walked = mesh->GetProgressiveData()->SelectByWalk;
                    mesh->DestroyProgressiveMesh();
                    ASSERT_EQ(mesh->BuildProgressiveMesh(), OX_OK);
                    mesh->GetProgressiveData()->SelectByWalk = walked;
                    mesh->SetRenderedVertexCount(values[0]);
                }
                // Each step ends with an update on both meshes, so a difference is caught at the
                // step that caused it and not many steps later.
                mesh->UpdateProgressiveMesh();
            }
            const OXProgressiveSelection& selection = meshes[0]->GetProgressiveData()->Selection;
            // Counts the steps after which the first mesh holds a selection that was made and can
            // be replayed. Both are flags, so each step adds 0 or 1.
            replayed += selection.Made && selection.Usable;
            ASSERT_EQ(SelectionState(meshes[0]), SelectionState(meshes[1]));
        }
    }
    // Most updates replay: the oracle is not compared with itself.
    EXPECT_GT(replayed, 6 * 400 / 3);
}

namespace {

// A height field with its points pushed about and its cells split either way.
CollapseFixture RoughField(unsigned seed, int side)
{
    CollapseFixture fixture{ "rough field", {}, {} };
    std::mt19937 random(seed);
    // Points are one unit apart and move by at most 0.3, so neighbours keep a gap of at least 0.4
    // along their axis and cannot change places.
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            fixture.Positions.emplace_back(float(x) + jitter(random), float(y) + jitter(random),
                                           Relief(float(x), float(y)) + jitter(random));
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            const int v = y * side + x;
            // The two branches cut the cell along different diagonals but keep the same winding.
            // For side 17 and v = 0 they give 0, 1, 18 with 0, 18, 17, or 0, 1, 17 with 1, 18, 17.
            if (random() % 2)
                fixture.Corners.insert(fixture.Corners.end(), { v, v + 1, v + side + 1, v, v + side + 1, v + side });
            else
                fixture.Corners.insert(fixture.Corners.end(), { v, v + 1, v + side, v + 1, v + side + 1, v + side });
        }
    return fixture;
}

} // namespace

// The collapse sequence, faces, groups and levels on random meshes beyond
// the fixtures above, as the build made them before its records changed.
TEST_F(ROXMeshProgressiveTest, BuildKeepsItsCollapseSequenceOnRandomMeshes)
{
    const std::pair<CollapseFixture, uint64_t> cases[] = {
        { RoughField(1, 17), 0xb3c0f54b58d479aull }, { RoughField(2, 23), 0x5c03173706df366dull },
        { RoughField(3, 9), 0x887e191bedbac87full }, { Ball(9, 13), 0x1e43a095b8fbd54bull },
        { Damaged(21), 0x5d098661dd5441ecull },      { Damaged(22), 0xc1f11009611ab840ull },
        { Damaged(23), 0x21ea8a46be0a244bull },      { Damaged(24), 0x37a1a49a950811faull },
    };
    for (const auto& [fixture, expected] : cases) {
        SCOPED_TRACE(fixture.Name);
        ROXMesh* mesh = FillMesh(NewMesh(), fixture);
        ASSERT_EQ(mesh->BuildProgressiveMesh(), OX_OK);
        Fingerprint print;
        const int vertexCount = mesh->GetVertexCount();
        print.AddBuild(*mesh);
        // Goes down in about nine equal steps: 81 vertices give a step of 10 and the levels 81, 71
        // and on to 1. The 1 added to the step keeps the loop moving for meshes of fewer than nine
        // vertices.
        for (int rendered = vertexCount; rendered >= 0; rendered -= 1 + vertexCount / 9) {
            mesh->SetRenderedVertexCount(rendered);
            print.AddLevel(*mesh);
        }
        EXPECT_EQ(print.Value, expected) << std::hex << "0x" << print.Value;
    }
}

namespace {

// The vertex-cache order of the list as given, by a stripifier of its own.
std::vector<uint16_t> CacheOrder(const std::vector<uint16_t>& list, int vertexCount, int cacheSize)
{
    XArray<uint16_t> indices;
    indices.Resize(static_cast<int>(list.size()));
    std::copy(list.begin(), list.end(), indices.Begin());
    // A local stripifier leaves the shared one alone, so calling this cannot disturb the order a
    // build makes. Its calls depend on each other: sizes first, then the table from vertices to
    // triangles, then the ordering that reads it.
    OXStripifier stripifier;
    stripifier.Prepare(vertexCount, indices.Size() / 3, cacheSize);
    stripifier.BuildVertexTriangles(indices);
    stripifier.Optimize(indices);
    // The output belongs to the local stripifier, so it is copied before that goes away.
    return std::vector<uint16_t>(stripifier.GetOutput().Begin(), stripifier.GetOutput().End());
}

} // namespace

// The build orders its group for the cache under the mesh's own numbering,
// which keeps vertex 0 where the order starts: the order must be the one
// the list under the collapse order's numbering gets.
TEST_F(ROXMeshProgressiveTest, BuildOrdersItsListForTheCacheAsTheListItself)
{
    const int cacheSize = m_Manager->GetRenderOption(ROX_OPTION_VERTEXCACHE);
    // The expected order is computed with the same cache size as the build uses. At 0 there would
    // be no meaningful order to compare.
    ASSERT_GT(cacheSize, 0);
    const CollapseFixture fixtures[] = { HeightField(31), RoughField(5, 26), Ball(16, 9), Damaged(31), Damaged(32) };
    for (const CollapseFixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.Name);
        ROXMesh* mesh = FillMesh(NewMesh(), fixture);
        ASSERT_EQ(mesh->BuildProgressiveMesh(), OX_OK);
        const uint16_t* corners = mesh->GetFaceIndices();
        // The face indices after the build, which already use the collapse order's numbering. They
        // are the input whose cache order the group's list has to equal.
        const std::vector<uint16_t> list(corners, corners + 3 * mesh->GetFaceCount());
        // The fixtures set no materials, so all faces fall into one group and the list above
        // covers it completely.
        ASSERT_EQ(mesh->GetMaterialGroupCount(), 1);
        const OXMeshPrimitive& primitive = mesh->GetMaterialGroup(0)->Primitives[0];
        EXPECT_EQ(primitive.Type, NU_TRIANGLELIST);
        EXPECT_EQ(std::vector<uint16_t>(primitive.Indices.Begin(), primitive.Indices.End()),
                  CacheOrder(list, mesh->GetVertexCount(), cacheSize));
    }
}

// What the build relies on: the cache order starts at vertex 0 and is
// otherwise blind to how the vertices are numbered. Random lists (repeated
// corners among them) under random numberings that keep 0, for caches that
// take each of the order's routes, read back through the numbering.
TEST_F(ROXMeshProgressiveTest, CacheOrderIsTheSameUnderNumberingsThatKeepVertexZero)
{
    std::mt19937 random(73);
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(trial);
        // Between 4 and 303 vertices, drawn separately from the list, which therefore need not use
        // all of them.
        const int vertexCount = 4 + static_cast<int>(random() % 300);
        std::vector<uint16_t> list;
        if (trial % 3 == 0) {
            // A grid: long runs through neighbours.
            const int side = 2 + static_cast<int>(random() % 18);
            for (int y = 0; y + 1 < side; ++y)
                for (int x = 0; x + 1 < side; ++x) {
                    const int v = y * side + x;
                    list.insert(list.end(), { uint16_t(v), uint16_t(v + 1), uint16_t(v + side + 1), uint16_t(v),
                                              uint16_t(v + side + 1), uint16_t(v + side) });
                }
            std::shuffle(list.begin(), list.end() - list.size() % 3, random);
            // A side of up to 19 gives indices up to 360, more than vertexCount may allow. Folding
            // them back keeps the list valid: 360 becomes 60 when there are 100 vertices.
            for (uint16_t& index : list)
                index = static_cast<uint16_t>(index % vertexCount);
        } else {
            std::uniform_int_distribution<int> corner(0, vertexCount - 1);
            const int faces = 1 + static_cast<int>(random() % 500);
            // One trial in three draws its corners from the first 40 vertices only, so each is
            // shared by many faces; another third spreads them over the whole range.
            for (int index = 0; index < 3 * faces; ++index)
                list.push_back(static_cast<uint16_t>(trial % 3 == 1 ? corner(random) % 40 : corner(random)));
        }
        std::vector<uint16_t> label(static_cast<size_t>(vertexCount));
        for (int vertex = 0; vertex < vertexCount; ++vertex)
            label[static_cast<size_t>(vertex)] = static_cast<uint16_t>(vertex);
        // The shuffle starts at the second element, so vertex 0 keeps the label 0. The order
        // starts there, and moving it would change the result for a reason this test is not about.
        std::shuffle(label.begin() + 1, label.end(), random);
        std::vector<uint16_t> vertexOf(label.size());
        // Builds the inverse: if vertex 5 got label 9, then vertexOf[9] is 5. Applying it to the
        // output brings both orders to the same numbering.
        for (int vertex = 0; vertex < vertexCount; ++vertex)
            vertexOf[label[static_cast<size_t>(vertex)]] = static_cast<uint16_t>(vertex);
        std::vector<uint16_t> labelled;
        for (uint16_t index : list)
            labelled.push_back(label[index]);
        for (int cacheSize : { 1, 2, 3, 5, 16, 32 }) {
            SCOPED_TRACE(cacheSize);
            std::vector<uint16_t> readBack = CacheOrder(labelled, vertexCount, cacheSize);
            for (uint16_t& index : readBack)
                index = vertexOf[index];
            EXPECT_EQ(readBack, CacheOrder(list, vertexCount, cacheSize));
        }
    }
}

// A build leaves its groups' cache order owed until something reads the
// lists (on a draw the update replaces them first). The order then made must
// be the one the build makes at once, whatever came between: each step runs
// on a mesh built each way, the eager one built after the other so that the
// shared stripifier has ordered other lists meanwhile.
TEST_F(ROXMeshProgressiveTest, OwedCacheOrderIsTheOrderTheBuildMakesAtOnce)
{
    // Kept so that the option can be put back after each run, since one of the steps changes it.
    const int cacheSize = m_Manager->GetRenderOption(ROX_OPTION_VERTEXCACHE);
    ROXMaterial* materials[] = { NewMaterial("first"), NewMaterial("second") };
    struct Step
    {
        const char* Name;
        // Answers the mesh whose state is compared.
        std::function<ROXMesh*(ROXMesh*)> Between;
    };
    const Step steps[] = {
        { "read at once", [](ROXMesh* mesh) { return mesh; } },
        { "cache size changed",
          [&](ROXMesh* mesh) {
              // The owed order has to be made for the cache size in force at the build and not for
              // this one, because the eager mesh was ordered before the change.
              m_Manager->SetRenderOptions("VertexCache", 5);
              return mesh;
          } },
        { "vertices and faces edited",
          [](ROXMesh* mesh) {
              // These edits come between the build and the first reading of the lists. The result
              // must still be the one reached when the order was made before them.
              const NuVector moved(9.0f, 9.0f, 9.0f);
              mesh->SetVertexPosition(0, &moved);
              mesh->SetFaceVertexIndex(0, 1, 2, 3);
              mesh->SetVertexCount(mesh->GetVertexCount() - 1);
              return mesh;
          } },
        { "faces cleared and the groups asked for",
          [](ROXMesh* mesh) {
              mesh->SetFaceCount(0);
              mesh->GetMaterialCount();
              return mesh;
          } },
        { "faces cleared and the progressive mesh destroyed",
          [](ROXMesh* mesh) {
              // The owed order is kept in the progressive data, so destroying that data must not
              // lose it. The mesh is no longer progressive afterwards, so only its groups are
              // compared.
              mesh->SetFaceCount(0);
              mesh->DestroyProgressiveMesh();
              return mesh;
          } },
        { "material removed",
          [&](ROXMesh* mesh) {
              mesh->ReplaceMaterial(materials[0], nullptr);
              return mesh;
          } },
        { "drawn",
          [&](ROXMesh* mesh) {
              // Clears the log first, so that the recorded draws are those of this mesh alone.
              m_Device.ResetLog();
              mesh->Draw(m_RenderContext, nullptr);
              return mesh;
          } },
        { "copied",
          [&](ROXMesh* mesh) {
              // The copy is handed back for comparison, so it must hold the finished order
              // although the source still owed it when the copying began.
              ROXMesh* copy = NewMesh("Copy");
              OXDependenciesContext dependencies(m_Context);
              EXPECT_EQ(copy->Copy(*mesh, dependencies), OX_OK);
              return copy;
          } },
        { "updated",
          [](ROXMesh* mesh) {
              // The update replaces the lists with those of the lower level, and the lists in
              // build order must not come back over them later.
              mesh->SetRenderedVertexCount(mesh->GetVertexCount() / 2);
              mesh->UpdateProgressiveMesh();
              return mesh;
          } },
    };
    const CollapseFixture fixtures[] = { HeightField(20), RoughField(7, 15), RoughField(8, 12), Damaged(41) };
    for (size_t index = 0; index < std::size(fixtures); ++index) {
        // The second rough field draws with three groups, each its own vertices.
        const bool grouped = index == 2;
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(fixtures[index].Name) + ", " + step.Name);
            std::vector<int64_t> states[2];
            std::vector<std::vector<uint16_t>> draws[2];
            for (int eager = 0; eager < 2; ++eager) {
                ROXMesh* mesh = FillMesh(NewMesh(), fixtures[index]);
                if (grouped)
                    for (int face = 0; face < mesh->GetFaceCount(); ++face)
                        if (face % 3)
                            mesh->SetFaceMaterial(face, materials[face % 3 - 1]);
                // Run 0 may owe its order, run 1 has to make it during the build. The switch goes
                // back to true right after the build, so the step itself runs under the same
                // setting in both.
                AllowOwedGroupOrder(eager == 0);
                ASSERT_EQ(mesh->BuildProgressiveMesh(), OX_OK);
                AllowOwedGroupOrder(true);
                // The route under test is taken.
                EXPECT_EQ(mesh->GetProgressiveData()->OwedOrder.Lists.size(), eager ? 0u : grouped ? 3u : 1u);
                ROXMesh* shown = step.Between(mesh);
                // Reading the groups is what makes an order still owed fall due, so this must come
                // before the check that nothing is left.
                for (int group = 0; group < shown->GetMaterialGroupCount(); ++group)
                    for (const OXMeshPrimitive& primitive : shown->GetMaterialGroup(group)->Primitives) {
                        states[eager].push_back(primitive.Type);
                        states[eager].insert(states[eager].end(), primitive.Indices.Begin(), primitive.Indices.End());
                    }
                // SelectionState reads the progressive data, which the step that destroys it has
                // removed.
                if (shown->IsProgressive())
                    for (int64_t value : SelectionState(shown))
                        states[eager].push_back(value);
                for (const RecordedDraw& draw : m_Device.m_Draws)
                    draws[eager].push_back(draw.Indices);
                // The log and the cache size are shared between runs, so both are reset here for
                // the next build to start from the same conditions.
                m_Device.ResetLog();
                m_Manager->SetRenderOptions("VertexCache", cacheSize);
                EXPECT_TRUE(!mesh->IsProgressive() || mesh->GetProgressiveData()->OwedOrder.Lists.empty());
            }
            EXPECT_EQ(states[0], states[1]);
            EXPECT_EQ(draws[0], draws[1]);
        }
    }
}
