/*
 * Checks a skin on small cases whose results can be worked out by hand, then pins the exact bits
 * of its blend on a larger random one. Most cases follow one path: size the bone and vertex lists,
 * bind bones at their current pose, give the vertices influences, move the bones, and compare the
 * computed points. The order matters, since records exist only after their count is set and motion
 * is measured from the pose at binding. Other cases cover resizing, remapping, the bone box,
 * out-of-range access and the update of a mesh through its entity.
 */
#include "ROXRenderManagerFixture.h"

#include "NuMatrix.h"
#include "OXMesh.h"
#include "ROX3dEntity.h"
#include "ROXSkin.h"
#include "XArray.h"

#include <cstdint>
#include <random>
#include <vector>

namespace {

// An absolute bound, which suits the small coordinates used here.
constexpr float Tolerance = 1e-5f;

void ExpectVector(const NuVector& actual, const NuVector& expected)
{
    EXPECT_NEAR(actual.x, expected.x, Tolerance);
    EXPECT_NEAR(actual.y, expected.y, Tolerance);
    EXPECT_NEAR(actual.z, expected.z, Tolerance);
}

// Lets a remap be written as a list in which position i holds the new place of record i.
XArray<int> Permutation(std::initializer_list<int> values)
{
    XArray<int> permutation;
    for (int value : values)
        permutation.PushBack(value);
    return permutation;
}

} // namespace

class ROXSkinTest : public ROXRenderManagerFixture
{
protected:
    // The context creates the entity and the skin is merely pointed at it, so a test can destroy a
    // bone while the skin still refers to it.
    ROX3dEntity* NewBone(const NuVector& position)
    {
        auto* bone = dynamic_cast<ROX3dEntity*>(m_Context->CreateObject(ROX3dEntity::m_ClassID, "bone"));
        EXPECT_NE(bone, nullptr);
        bone->SetPosition(&position);
        return bone;
    }

    // Binds a bone at its current pose.
    static void Bind(ROXSkin& skin, int index, ROX3dEntity* bone)
    {
        // The bone count must already cover this index, since GetBoneData answers null outside the
        // list.
        OXSkinBoneData* data = skin.GetBoneData(index);
        data->SetBone(bone);
        NuMatrix inverse;
        // At this pose the inverse and the world matrix cancel, so a bound bone moves nothing
        // until it is itself moved.
        Nu3DInverseMatrix(inverse, bone->GetWorldMatrix());
        data->SetInitialInverseMatrix(inverse);
    }

    static void Influence(ROXSkin& skin, int vertex, std::initializer_list<std::pair<int, float>> influences)
    {
        OXSkinVertexData* data = skin.GetVertexData(vertex);
        // Sets the count before filling the slots, as writes past the count are ignored. Weights
        // go in as given, with no check of their sum.
        data->SetBoneCount(static_cast<int>(influences.size()));
        int k = 0;
        for (const auto& [bone, weight] : influences) {
            data->SetBoneIndex(k, bone);
            data->SetWeight(k, weight);
            ++k;
        }
    }
};

TEST_F(ROXSkinTest, BlendsBoneMotionByWeightWithoutNormalising)
{
    // With the point at (1, 3, 4), the still bone gives (1, 3, 4) and the moved one (3, 3, 4).
    // Halves of each add up to (2, 3, 4), and a quarter of the second alone is (0.75, 0.75, 1).
    struct Case {
        float StillWeight;
        float MovedWeight;
        NuVector Expected;
    } cases[] = {
        {0.5f, 0.5f, {2.0f, 3.0f, 4.0f}},
        {1.0f, 1.0f, {4.0f, 6.0f, 8.0f}},  // weights summing to 2 double the point
        {0.0f, 0.25f, {0.75f, 0.75f, 1.0f}},
    };
    for (const Case& test : cases) {
        ROXSkin skin;
        skin.SetBoneCount(2);
        skin.SetVertexCount(1);
        ROX3dEntity* still = NewBone(NuVector(0.0f, 0.0f, 0.0f));
        // Bound away from the origin on purpose: the offset of 5 must cancel, leaving just the
        // later move of 2.
        ROX3dEntity* moved = NewBone(NuVector(5.0f, 0.0f, 0.0f));
        Bind(skin, 0, still);
        Bind(skin, 1, moved);
        const NuVector initial(1.0f, 3.0f, 4.0f);
        skin.GetVertexData(0)->SetInitialPosition(&initial);
        Influence(skin, 0, {{0, test.StillWeight}, {1, test.MovedWeight}});
        moved->Translate(2.0f, 0.0f, 0.0f);

        NuVector out(99.0f, 99.0f, 99.0f);
        EXPECT_TRUE(skin.ComputePositions(1, &out, sizeof(NuVector)));
        ExpectVector(out, test.Expected);
    }
}

TEST_F(ROXSkinTest, BonesWithoutLivingEntitiesGiveTheInitialPositions)
{
    ROXSkin skin;
    skin.SetBoneCount(2);
    skin.SetVertexCount(3);
    ROX3dEntity* bone = NewBone(NuVector(0.0f, 0.0f, 0.0f));
    Bind(skin, 0, bone);
    for (int v = 0; v < 3; ++v) {
        const NuVector initial(static_cast<float>(v), 1.0f, 2.0f);
        skin.GetVertexData(v)->SetInitialPosition(&initial);
        // Total weight is 3, so returning the initial position also shows that the fallback is not
        // scaled by weights.
        Influence(skin, v, {{0, 1.0f}, {1, 1.0f}, {7, 1.0f}});  // bone 1 has no entity, 7 is out of range
    }
    // Destroyed after binding, so the skin's reference has to turn null by itself; no call on the
    // skin clears it.
    m_Context->DestroyObject(bone);
    EXPECT_EQ(skin.GetBoneData(0)->GetBone(), nullptr);

    // Interleaved output with a larger stride; the fourth float is untouched.
    std::vector<float> out(4 * 3, 7.0f);
    // The stride is four floats, so each vertex starts at out[4 * v] and its last float must keep
    // the filler 7.
    EXPECT_TRUE(skin.ComputePositions(3, out.data(), 4 * sizeof(float)));
    for (int v = 0; v < 3; ++v) {
        ExpectVector(NuVector(out[4 * v], out[4 * v + 1], out[4 * v + 2]), NuVector(static_cast<float>(v), 1.0f, 2.0f));
        EXPECT_EQ(out[4 * v + 3], 7.0f);
    }
}

TEST_F(ROXSkinTest, ComputeRefusesMissingOutputNoRecordsOrZeroCount)
{
    // A fresh skin has no records, so the first call fails even with a valid output and count. The
    // later two fail on the count and on the pointer, and the output keeps its 5s throughout.
    ROXSkin skin;
    NuVector out(5.0f, 5.0f, 5.0f);
    EXPECT_FALSE(skin.ComputePositions(1, &out, sizeof(NuVector)));
    skin.SetVertexCount(1);
    EXPECT_FALSE(skin.ComputePositions(0, &out, sizeof(NuVector)));
    EXPECT_FALSE(skin.ComputePositions(1, nullptr, sizeof(NuVector)));
    ExpectVector(out, NuVector(5.0f, 5.0f, 5.0f));
}

TEST_F(ROXSkinTest, NormalsFollowTheBoneRotationOnly)
{
    ROXSkin skin;
    skin.SetBoneCount(1);
    skin.SetVertexCount(1);
    ROX3dEntity* bone = NewBone(NuVector(0.0f, 0.0f, 0.0f));
    Bind(skin, 0, bone);
    Influence(skin, 0, {{0, 1.0f}});
    const NuVector initial(1.0f, 0.0f, 0.0f);
    skin.GetVertexData(0)->SetInitialPosition(&initial);
    skin.SetNormalCount(1);
    const NuVector normal(1.0f, 0.0f, 0.0f);
    skin.SetNormal(0, &normal);
    // A quarter turn about z followed by a shift along z, so the shift cannot be mistaken for part
    // of the rotation.
    bone->Rotate(0.0f, 0.0f, 1.0f, 1.5707963f);
    bone->Translate(0.0f, 0.0f, 3.0f);

    NuVector position;
    NuVector blended;
    EXPECT_TRUE(skin.ComputePoints(1, &position, sizeof(NuVector), &blended, sizeof(NuVector)));
    // The bone's motion since binding is its world matrix here.
    const NuMatrix& world = bone->GetWorldMatrix();
    // The bone was bound at the origin without rotation and the object matrices were left alone,
    // so its world matrix is the entire skinning transform.
    ExpectVector(position, NuMultiplyVector(world, initial));
    // In the row-vector convention the normal (1, 0, 0) picks out row 0 of the matrix. The shift
    // of 3 must appear in the position's z and not in the normal's.
    ExpectVector(blended, world.GetRow(0));
    EXPECT_NEAR(world.GetRow(0).Magnitude(), 1.0f, Tolerance);
    EXPECT_NEAR(position.z, 3.0f, Tolerance);
    EXPECT_NEAR(blended.z, 0.0f, Tolerance);
}

TEST_F(ROXSkinTest, FewerNormalsThanRecordsAreLeftOut)
{
    ROXSkin skin;
    skin.SetBoneCount(1);
    skin.SetVertexCount(3);
    Bind(skin, 0, NewBone(NuVector(0.0f, 0.0f, 0.0f)));
    for (int v = 0; v < 3; ++v)
        Influence(skin, v, {{0, 1.0f}});
    // One normal cannot serve three records. The call still succeeds for positions, and the last
    // normal output must keep its filler of 8.
    skin.SetNormalCount(1);
    NuVector positions[3];
    NuVector normals[3] = {NuVector(8.0f), NuVector(8.0f), NuVector(8.0f)};
    EXPECT_TRUE(skin.ComputePoints(3, positions, sizeof(NuVector), normals, sizeof(NuVector)));
    ExpectVector(normals[2], NuVector(8.0f));
}

TEST_F(ROXSkinTest, CountChangesKeepRecordsAndRebuildTheInfluences)
{
    ROXSkin skin;
    skin.SetBoneCount(1);
    skin.SetVertexCount(1);
    ROX3dEntity* bone = NewBone(NuVector(0.0f, 0.0f, 0.0f));
    Bind(skin, 0, bone);
    Influence(skin, 0, {{0, 1.0f}});
    bone->Translate(1.0f, 0.0f, 0.0f);
    NuVector out[2];
    // The first computation builds the influences, which is why HasInfluences turns true after it.
    ASSERT_TRUE(skin.ComputePositions(1, out, sizeof(NuVector)));
    EXPECT_TRUE(skin.HasInfluences());

    // Growing keeps record 0; the new record binds after the count change.
    skin.SetVertexCount(2);
    // A count change discards the built influences while the records stay; the next computation
    // builds them again with the new record included.
    EXPECT_FALSE(skin.HasInfluences());
    EXPECT_EQ(skin.GetVertexData(0)->GetBoneCount(), 1);
    EXPECT_EQ(skin.GetVertexData(1)->GetBoneCount(), 0);
    Influence(skin, 1, {{0, 1.0f}});
    // Grows the bones after the vertices are bound: bone 0 must keep its entity, and the added
    // bone starts with no entity and an identity inverse.
    skin.SetBoneCount(2);
    EXPECT_EQ(skin.GetBoneData(0)->GetBone(), static_cast<OX3dEntity*>(bone));
    EXPECT_EQ(skin.GetBoneData(1)->GetBone(), nullptr);
    EXPECT_EQ(skin.GetBone(1)->GetInitialInverseMatrix(), NuMatrix::Identity());
    ASSERT_TRUE(skin.ComputePositions(2, out, sizeof(NuVector)));
    // Record 1 was never given a position, so it blends from the zero vector and shows the bone's
    // shift of 1 alone.
    ExpectVector(out[1], NuVector(1.0f, 0.0f, 0.0f));

    EXPECT_EQ(skin.GetBoneData(2), nullptr);
    EXPECT_EQ(skin.GetVertexData(-1), nullptr);
    skin.SetVertexCount(0);
    EXPECT_EQ(skin.GetVertexCount(), 0);
}

TEST_F(ROXSkinTest, VertexRecordKeepsItsFirstInfluences)
{
    ROXSkinVertexData vertex;
    vertex.SetBoneCount(3);
    for (int k = 0; k < 3; ++k) {
        vertex.SetBoneIndex(k, 10 + k);
        vertex.SetWeight(k, 0.1f * static_cast<float>(k + 1));
    }
    // Shrinking from three to two keeps slots 0 and 1 with their values: bone 11 and weight 0.2
    // remain in slot 1.
    vertex.SetBoneCount(2);
    EXPECT_EQ(vertex.GetBoneCount(), 2);
    EXPECT_EQ(vertex.GetBoneIndex(1), 11);
    EXPECT_FLOAT_EQ(vertex.GetWeight(1), 0.2f);
    // Out-of-range influences neither read nor write.
    vertex.SetBoneIndex(2, 99);
    // Slot 2 went with the smaller count. Reading a missing slot gives bone -1, which names no
    // bone, and weight 0, so a stray read contributes nothing.
    EXPECT_EQ(vertex.GetBoneIndex(2), -1);
    EXPECT_EQ(vertex.GetWeight(-1), 0.0f);
    vertex.SetBoneCount(0);
    EXPECT_EQ(vertex.GetBoneCount(), 0);
}

TEST_F(ROXSkinTest, RemapMovesRecordsAndNormalsAndDropsNegativeEntries)
{
    ROXSkin skin;
    skin.SetVertexCount(3);
    skin.SetNormalCount(3);
    // Stores the index in x, so every record and normal can be recognised after it moves.
    for (int v = 0; v < 3; ++v) {
        const NuVector value(static_cast<float>(v), 0.0f, 0.0f);
        skin.GetVertexData(v)->SetInitialPosition(&value);
        skin.SetNormal(v, &value);
    }
    skin.RemapVertices(Permutation({1, 0}));  // wrong length: nothing happens
    EXPECT_EQ(skin.GetVertexCount(), 3);

    // Record 0 goes to place 1, record 1 to place 0, and record 2 is dropped. The new count is the
    // number of entries that are not negative, here two.
    skin.RemapVertices(Permutation({1, 0, -1}));
    ASSERT_EQ(skin.GetVertexCount(), 2);
    ASSERT_EQ(skin.GetNormalCount(), 2);
    EXPECT_EQ(skin.GetVertexData(0)->GetInitialPosition()->x, 1.0f);
    EXPECT_EQ(skin.GetVertexData(1)->GetInitialPosition()->x, 0.0f);
    EXPECT_EQ(skin.GetNormal(0)->x, 1.0f);

    // A target beyond the kept count releases the record.
    skin.RemapVertices(Permutation({5, 0}));
    // Neither entry is negative, so the count stays 2, but place 5 lies outside it. The record
    // with x = 1 is released, the one with x = 0 moves to place 0, and place 1 is left with a zero
    // position.
    ASSERT_EQ(skin.GetVertexCount(), 2);
    EXPECT_EQ(skin.GetVertexData(0)->GetInitialPosition()->x, 0.0f);
    EXPECT_EQ(skin.GetVertexData(1)->GetInitialPosition()->x, 0.0f);
}

TEST_F(ROXSkinTest, BoneBoxWidensFromTheInvertedStartBox)
{
    ROXSkin skin;
    NuBbox box;
    EXPECT_EQ(skin.GetBoneBoundingBox(nullptr, nullptr), 0);
    EXPECT_EQ(skin.GetBoneBoundingBox(nullptr, &box), 1);
    // With no bones the call still answers 1 and leaves the inverted box, Max below Min, so
    // callers cannot tell an empty result from the return value.
    ExpectVector(box.Max, NuVector(-1e6f));
    ExpectVector(box.Min, NuVector(1e6f));

    // The third bone never gets an entity and must not widen the box; counted as a point at the
    // origin, it would pull Min.y from 2 down to 0.
    skin.SetBoneCount(3);
    Bind(skin, 0, NewBone(NuVector(1.0f, 2.0f, 3.0f)));
    Bind(skin, 1, NewBone(NuVector(-1.0f, 5.0f, 0.0f)));
    EXPECT_EQ(skin.GetBoneBoundingBox(nullptr, &box), 1);
    ExpectVector(box.Max, NuVector(1.0f, 5.0f, 3.0f));
    ExpectVector(box.Min, NuVector(-1.0f, 2.0f, 0.0f));

    ROX3dEntity* owner = NewBone(NuVector(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(skin.GetBoneBoundingBox(owner, &box), 1);
    // In the owner's frame x drops by 10, so the largest x goes from 1 to -9 while y and z stay.
    ExpectVector(box.Max, NuVector(-9.0f, 5.0f, 3.0f));
}

TEST_F(ROXSkinTest, ObjectInitMatrixSetsItsInverse)
{
    ROXSkin skin;
    NuMatrix init;
    init.SetPosition(NuVector(1.0f, 2.0f, 3.0f));
    skin.SetObjectInitMatrix(init);
    ExpectVector(skin.GetInverseObjectMatrix().GetPosition(), NuVector(-1.0f, -2.0f, -3.0f));
    NuMatrix singular;
    // A matrix that cannot be inverted gives an identity inverse, replacing the one left by the
    // call above.
    singular.Clear();
    skin.SetObjectInitMatrix(singular);
    EXPECT_EQ(skin.GetInverseObjectMatrix(), NuMatrix::Identity());
}

TEST_F(ROXSkinTest, AccessorsOutsideTheArraysAnswerNullOrDoNothing)
{
    ROXSkin skin;
    skin.SetBoneCount(2);
    skin.SetVertexCount(2);
    skin.SetNormalCount(2);
    const NuVector up(0.0f, 1.0f, 0.0f);
    // Covers one below the range, the first index past the end, and one so large that a computed
    // offset could overflow.
    for (int index : {-1, 2, 1 << 30}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(skin.GetBoneData(index), nullptr);
        EXPECT_EQ(skin.GetVertexData(index), nullptr);
        EXPECT_EQ(skin.GetNormal(index), nullptr);
        skin.SetNormal(index, &up);
        OXSkinVertexData* vertex = skin.GetVertexData(0);
        // One slot exists, so all three indices are outside the record too. Slot 0 must keep bone
        // 0 and weight 0 after the ignored writes.
        vertex->SetBoneCount(1);
        vertex->SetBoneIndex(index, 5);
        vertex->SetWeight(index, 5.0f);
        EXPECT_EQ(vertex->GetBoneIndex(index), -1);
        EXPECT_EQ(vertex->GetWeight(index), 0.0f);
        EXPECT_EQ(vertex->GetBoneIndex(0), 0);
        EXPECT_EQ(vertex->GetWeight(0), 0.0f);
    }
    // A null normal is accepted, and the entry reads as the zero vector afterwards.
    skin.SetNormal(1, nullptr);
    ExpectVector(*skin.GetNormal(1), NuVector());
}

TEST_F(ROXSkinTest, UpdateOfAMorphingProgressiveMeshStopsAtTheMeshsVertices)
{
    // A progressive mesh with morphing draws as many vertices as the skin
    // has, but never more than the mesh holds.
    OXMesh* mesh = OXMesh::Cast(m_Context->CreateObject(OXCID_MESH));
    mesh->SetVertexCount(3);
    for (int v = 0; v < 3; ++v) {
        // The points (0, 0), (1, 1) and (2, 4) are not on one line, so the face has an area and a
        // usable normal.
        const NuVector position(static_cast<float>(v), static_cast<float>(v * v), 0.0f);
        mesh->SetVertexPosition(v, &position);
    }
    mesh->SetFaceCount(1);
    mesh->SetFaceVertexIndex(0, 0, 1, 2);
    mesh->BuildNormals();
    // Needs the vertices and the face in place first, and morphing is enabled on the result.
    ASSERT_EQ(mesh->BuildProgressiveMesh(), OX_OK);
    mesh->EnableProgressiveMorph(1);
    ROX3dEntity* entity = NewBone(NuVector());
    entity->SetCurrentMesh(mesh);
    ROX3dEntity* bone = NewBone(NuVector());

    // Fewer records than the mesh's three vertices, as many, and more.
    for (int records : {2, 3, 8}) {
        SCOPED_TRACE(records);
        auto* skin = static_cast<ROXSkin*>(entity->CreateSkin());
        skin->SetBoneCount(1);
        skin->SetVertexCount(records);
        Bind(*skin, 0, bone);
        for (int v = 0; v < records; ++v) {
            // The bone never moves, so the expected output is the initial position itself.
            const NuVector initial(10.0f * static_cast<float>(v), 1.0f, 2.0f);
            skin->GetVertexData(v)->SetInitialPosition(&initial);
            Influence(*skin, v, {{0, 1.0f}});
        }
        // Refills the mesh each round so that results of the previous one cannot pass for new
        // writes.
        const NuVector untouched(-5.0f, -5.0f, -5.0f);
        for (int v = 0; v < 3; ++v)
            mesh->SetVertexPosition(v, &untouched);
        EXPECT_EQ(entity->UpdateSkin(), 1);
        for (int v = 0; v < 3; ++v) {
            NuVector position;
            mesh->GetVertexPosition(v, &position);
            // With 2 records, vertex 2 must keep -5 in each coordinate. With 8, the three vertices
            // are written and the other five records have nowhere to go.
            ExpectVector(position, v < records ? NuVector(10.0f * static_cast<float>(v), 1.0f, 2.0f) : untouched);
        }
    }
}

namespace {

// Mixes in one byte at a time by exclusive-or and multiplication, so the order of bytes matters.
// Passing an earlier result as value continues it over another buffer.
uint64_t FingerprintOf(const void* data, size_t size, uint64_t value = 1469598103934665603ull)
{
    for (size_t index = 0; index < size; ++index)
        value = (value ^ static_cast<const uint8_t*>(data)[index]) * 1099511628211ull;
    return value;
}

} // namespace

// Holds every bit the blend gives today on a skin with the awkward cases: a
// vertex naming one bone twice, bones past the list or negative, a bone
// whose entity is gone, zero and negative weights, more outputs than
// records and fewer, positions and normals in one interleaved record.
TEST_F(ROXSkinTest, BlendKeepsItsBitsOnAFixture)
{
    constexpr int Bones = 7, Vertices = 300;
    // The expected value at the end rests on the sequence of draws. Adding, removing or reordering
    // one changes the whole fixture, as would a standard library whose distributions map the
    // generator differently.
    std::mt19937 random(73);
    std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f), weight(-0.25f, 1.0f);
    // Both ends are inclusive: bone -1 and bone 7 do not exist among the seven, and a vertex may
    // have no influences at all.
    std::uniform_int_distribution<int> boneOf(-1, Bones), influences(0, 5);
    ROXSkin skin;
    skin.SetBoneCount(Bones);
    std::vector<ROX3dEntity*> bones;
    for (int b = 0; b < Bones; ++b) {
        bones.push_back(NewBone(NuVector(coordinate(random), coordinate(random), coordinate(random))));
        Bind(skin, b, bones.back());
        // Moved after binding, so each bone contributes a real rotation and shift.
        bones.back()->Rotate(coordinate(random), 1.0f, coordinate(random), 0.7f * coordinate(random));
        bones.back()->Translate(coordinate(random), coordinate(random), coordinate(random));
    }
    // Removes the entity but leaves the slot and its initial inverse, so the indices of later
    // bones do not shift.
    skin.GetBoneData(3)->SetBone(nullptr);
    skin.SetVertexCount(Vertices);
    skin.SetNormalCount(Vertices);
    for (int v = 0; v < Vertices; ++v) {
        OXSkinVertexData* data = skin.GetVertexData(v);
        // Every 17th vertex gets a negative zero in z. It compares equal to zero but differs in
        // its bits, so the fingerprint notices a change in how signs of zero are handled.
        const NuVector position(coordinate(random), coordinate(random), v % 17 ? coordinate(random) : -0.0f);
        data->SetInitialPosition(&position);
        const int count = influences(random);
        data->SetBoneCount(count);
        for (int k = 0; k < count; ++k) {
            // In every 11th vertex the second influence repeats the bone of the first, and their
            // contributions have to add up. No bone is drawn in that case, which is part of the
            // sequence too.
            data->SetBoneIndex(k, v % 11 == 0 && k == 1 ? data->GetBoneIndex(0) : boneOf(random));
            // Every 13th vertex has all its weights at zero; the others can be as low as -0.25.
            data->SetWeight(k, v % 13 ? weight(random) : 0.0f);
        }
        const NuVector normal(coordinate(random), -0.0f, coordinate(random));
        skin.SetNormal(v, &normal);
    }
    uint64_t value = 1469598103934665603ull;
    // Exactly the 300 records, 260 of them, and 309, nine more outputs than records. The filler of
    // 9 gives any output the skin leaves alone a known content, so it can be fingerprinted as
    // well.
    const int counts[] = { Vertices, Vertices - 40, Vertices + 9 };
    for (int count : counts) {
        SCOPED_TRACE(count);
        std::vector<NuVector> positions(static_cast<size_t>(count), NuVector(9.0f)),
            normals(static_cast<size_t>(count), NuVector(9.0f));
        ASSERT_TRUE(skin.ComputePoints(count, positions.data(), sizeof(NuVector), normals.data(), sizeof(NuVector)));
        value = FingerprintOf(positions.data(), positions.size() * sizeof(NuVector), value);
        value = FingerprintOf(normals.data(), normals.size() * sizeof(NuVector), value);
        // One record of position and normal, as a vertex buffer lays them out.
        std::vector<NuVector> records(2 * static_cast<size_t>(count), NuVector(9.0f));
        ASSERT_TRUE(
            skin.ComputePoints(count, records.data(), 2 * sizeof(NuVector), records.data() + 1, 2 * sizeof(NuVector)));
        // Weaves the two separate outputs into position, normal, position, normal, to compare with
        // the interleaved result. The two layouts must agree bit for bit, not just within a
        // tolerance.
        std::vector<NuVector> apart;
        for (int v = 0; v < count; ++v)
            apart.insert(apart.end(), { positions[v], normals[v] });
        EXPECT_EQ(FingerprintOf(records.data(), records.size() * sizeof(NuVector)),
                  FingerprintOf(apart.data(), apart.size() * sizeof(NuVector)));
        // Positions without normals are a separate request, so their bits enter the fingerprint on
        // their own.
        ASSERT_TRUE(skin.ComputePositions(count, positions.data(), sizeof(NuVector)));
        value = FingerprintOf(positions.data(), positions.size() * sizeof(NuVector), value);
        // Outputs sharing bytes: normals over the positions, and records
        // closer than a vector.
        ASSERT_TRUE(skin.ComputePoints(count, positions.data(), sizeof(NuVector), positions.data(), sizeof(NuVector)));
        value = FingerprintOf(positions.data(), positions.size() * sizeof(NuVector), value);
        // The last normal starts at float 2 * count - 1 and takes three, so the buffer ends at
        // exactly 2 * count + 2 floats.
        std::vector<float> packed(2 * static_cast<size_t>(count) + 2, 9.0f);
        // The stride is two floats and a vector takes three, so neighbouring outputs overlap and
        // later writes replace part of earlier ones. Blending vertices in another order or in
        // batches could change these bits.
        ASSERT_TRUE(skin.ComputePoints(count, packed.data(), 2 * sizeof(float), packed.data() + 1, 2 * sizeof(float)));
        value = FingerprintOf(packed.data(), packed.size() * sizeof(float), value);
    }
    // One value covers all three counts and every layout folded in above, so a mismatch does not
    // tell which differed. The message prints the new value in hexadecimal, to be adopted only
    // when a change of bits is intended.
    EXPECT_EQ(value, 0xdf6b87f1acbe3b52ull) << std::hex << "0x" << value;
}
