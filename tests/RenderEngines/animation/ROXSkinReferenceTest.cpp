// Linear blend skinning held against a vertex-major evaluation in glm:
// random skeletons bound, moved and blended with and without normals, a
// remapped skin, and the box of the bones.
#include "ROXRenderManagerFixture.h"

#include "NuMatrix.h"
#include "ROX3dEntity.h"
#include "ROXSkin.h"
#include "XArray.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Used as a relative bound above 1 and an absolute one below: each check multiplies it by max(1,
// |expected|), so an expected 50 allows 5e-3 and an expected 0.01 allows 1e-4.
constexpr double Tolerance = 1e-4;

// A matrix of the scene's row-vector convention as glm's column-vector one:
// p * M becomes G * p, and "A, then B" becomes G(B) * G(A).
glm::dmat4 ToGlm(const NuMatrix& m)
{
    glm::dmat4 g(1.0);
    // glm indexes by column, so writing scene row i into g[i] is already the transpose. The
    // translation in row 3 lands in g[3], and the fourth component is set to 0, 0, 0, 1 instead of
    // being read from the matrix.
    for (int row = 0; row < 4; ++row)
        g[row] = glm::dvec4(m.Data[row][0], m.Data[row][1], m.Data[row][2], row == 3 ? 1.0 : 0.0);
    return g;
}

NuMatrix FromGlm(const glm::dmat4& g)
{
    NuMatrix m;
    // The same walk in reverse. Values narrow from double to float here, so a matrix that went
    // through this call carries float precision from then on.
    for (int row = 0; row < 4; ++row)
        m.SetRow(row, NuVector(float(g[row].x), float(g[row].y), float(g[row].z)), row == 3 ? 1.0f : 0.0f);
    return m;
}

glm::dvec3 ToGlm(const NuVector& v) { return glm::dvec3(v.x, v.y, v.z); }

// A random rotation, a scale per axis and a translation. Bones keep their
// scales near 1, so that a deep chain stays within the reach of floats.
glm::dmat4 RandomTransform(std::mt19937& random, double smallest = 0.5, double largest = 2.0)
{
    std::normal_distribution<double> gauss;
    std::uniform_real_distribution<double> scale(smallest, largest), offset(-3.0, 3.0);
    // Four independent Gaussian draws, normalised, give a rotation spread evenly over all
    // orientations.
    const glm::dquat q = glm::normalize(glm::dquat(gauss(random), gauss(random), gauss(random), gauss(random)));
    glm::dmat4 m = glm::mat4_cast(q);
    // In the column-vector convention the right-hand factor acts first, so a point is scaled along
    // its own axes and then rotated.
    m = m * glm::dmat4(glm::dvec4(scale(random), 0, 0, 0), glm::dvec4(0, scale(random), 0, 0),
                       glm::dvec4(0, 0, scale(random), 0), glm::dvec4(0, 0, 0, 1));
    // Written after the product, so the offset is neither scaled nor rotated.
    m[3] = glm::dvec4(offset(random), offset(random), offset(random), 1.0);
    return m;
}

struct Influence {
    // May be -1 or one past the last bone; both the skin and the reference have to skip such an
    // entry.
    int Bone;
    float Weight;
};

// A skeleton of bone entities in a chain of parents, with vertices bound to
// up to four of them (or to indices that name no bone).
struct Rig {
    // The entities are created through the context, and this list only points at them. After
    // DestroyObject the pointer stays in its slot to keep indices aligned, so Living must be
    // checked before it is followed.
    std::vector<ROX3dEntity*> Bones;
    std::vector<bool> Living;
    // Inverse of each bone's world matrix at binding, before the second move.
    std::vector<NuMatrix> InitialInverse;
    std::vector<NuVector> Positions;
    std::vector<NuVector> Normals;
    std::vector<std::vector<Influence>> Influences;
    // This and InverseObject come from separate random transforms and are not inverses of each
    // other, so swapping or dropping one of them shows in the result.
    NuMatrix ObjectInit;
    NuMatrix InverseObject;
};

// The bone transform "object initial, initial inverse, bone world, inverse
// object", applied to every vertex by its own influences.
void ReferencePoints(const Rig& rig, int count, std::vector<glm::dvec3>& positions, std::vector<glm::dvec3>& normals)
{
    // Zero is also the final answer for a vertex whose influences are all skipped while some other
    // vertex has a living bone: it ends at the origin, not at its initial position.
    positions.assign(count, glm::dvec3(0.0));
    normals.assign(count, glm::dvec3(0.0));
    bool contributed = false;
    // The fallback is decided for the whole skin: one influence on a living bone, in any record,
    // turns it off for all vertices. Its weight does not matter, only that it names a living bone.
    for (size_t b = 0; b < rig.Bones.size(); ++b)
        for (int v = 0; v < static_cast<int>(rig.Influences.size()); ++v)
            for (const Influence& influence : rig.Influences[v])
                contributed = contributed || (influence.Bone == static_cast<int>(b) && rig.Living[b]);
    if (!contributed) {
        // Without a contributing bone the initial positions are passed through, and the normals
        // keep the zeros assigned above.
        for (int v = 0; v < count && v < static_cast<int>(rig.Positions.size()); ++v)
            positions[v] = ToGlm(rig.Positions[v]);
        return;
    }
    for (int v = 0; v < count; ++v) {
        for (const Influence& influence : rig.Influences[v]) {
            if (influence.Bone < 0 || influence.Bone >= static_cast<int>(rig.Bones.size()) || !rig.Living[influence.Bone])
                continue;
            // Read right to left: object initial matrix, the bone's initial inverse, its present
            // world matrix, inverse object matrix. The world matrix is read at this moment, so
            // bones must have their final pose before this function is called.
            const glm::dmat4 transform = ToGlm(rig.InverseObject) * ToGlm(rig.Bones[influence.Bone]->GetWorldMatrix()) *
                                         ToGlm(rig.InitialInverse[influence.Bone]) * ToGlm(rig.ObjectInit);
            // The weights are summed as they are, without dividing by their total. Positions enter
            // with w = 1 and pick up translation, while normals go through the 3 x 3 part alone
            // and are not renormalised.
            positions[v] += double(influence.Weight) * glm::dvec3(transform * glm::dvec4(ToGlm(rig.Positions[v]), 1.0));
            if (!rig.Normals.empty())
                normals[v] += double(influence.Weight) * (glm::dmat3(transform) * ToGlm(rig.Normals[v]));
        }
    }
}

} // namespace

class ROXSkinReferenceTest : public ROXRenderManagerFixture
{
protected:
    // Bones bound at a random pose, then each moved again.
    Rig MakeRig(std::mt19937& random, int boneCount, int vertexCount, bool withNormals, ROXSkin& skin)
    {
        Rig rig;
        rig.ObjectInit = FromGlm(RandomTransform(random));
        rig.InverseObject = FromGlm(glm::inverse(RandomTransform(random)));
        std::uniform_int_distribution<int> parentPick(0, 3);
        for (int b = 0; b < boneCount; ++b) {
            auto* bone = dynamic_cast<ROX3dEntity*>(m_Context->CreateObject(OXCID_3DENTITY, "bone"));
            // The parent is one to four places back, held at bone 0: bone 6 with a pick of 2 hangs
            // from bone 3, and bone 2 with a pick of 3 from bone 0. A parent thus has a lower
            // index than its child and exists already.
            if (b > 0)
                bone->SetParent(rig.Bones[std::max(0, b - 1 - parentPick(random))], 0);
            bone->SetLocalMatrix(FromGlm(RandomTransform(random, 0.8, 1.25)));
            rig.Bones.push_back(bone);
            rig.Living.push_back(true);
        }
        // The order matters: setting the object's initial matrix also sets the inverse object
        // matrix, so the independent one has to follow or it would be overwritten.
        skin.SetObjectInitMatrix(rig.ObjectInit);
        skin.SetInverseObjectMatrix(rig.InverseObject);
        skin.SetBoneCount(boneCount);
        for (int b = 0; b < boneCount; ++b) {
            NuMatrix inverse;
            // Taken once the whole chain is posed, since a bone's world matrix depends on its
            // ancestors.
            Nu3DInverseMatrix(inverse, rig.Bones[b]->GetWorldMatrix());
            rig.InitialInverse.push_back(inverse);
            skin.GetBoneData(b)->SetBone(rig.Bones[b]);
            skin.GetBoneData(b)->SetInitialInverseMatrix(inverse);
        }
        std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f), weight(0.0f, 1.0f);
        // Both ends are inclusive, so -1 and boneCount can come up and name no bone. Weights are
        // drawn independently and need not sum to 1.
        std::uniform_int_distribution<int> influenceCount(1, 4), bonePick(-1, boneCount);
        skin.SetVertexCount(vertexCount);
        for (int v = 0; v < vertexCount; ++v) {
            rig.Positions.emplace_back(coordinate(random), coordinate(random), coordinate(random));
            skin.GetVertexData(v)->SetInitialPosition(&rig.Positions.back());
            std::vector<Influence> influences(static_cast<size_t>(influenceCount(random)));
            OXSkinVertexData* record = skin.GetVertexData(v);
            // The count comes first, because a record ignores writes to influence slots it does
            // not have yet.
            record->SetBoneCount(static_cast<int>(influences.size()));
            for (size_t k = 0; k < influences.size(); ++k) {
                influences[k] = {bonePick(random), weight(random)};
                record->SetBoneIndex(static_cast<int>(k), influences[k].Bone);
                record->SetWeight(static_cast<int>(k), influences[k].Weight);
            }
            rig.Influences.push_back(influences);
        }
        if (withNormals) {
            skin.SetNormalCount(vertexCount);
            for (int v = 0; v < vertexCount; ++v) {
                const NuVector normal = Normalize(NuVector(coordinate(random), coordinate(random), coordinate(random)));
                rig.Normals.push_back(normal);
                skin.SetNormal(v, &normal);
            }
        }
        // Moves the bones after binding; otherwise each inverse would cancel its world matrix and
        // the blend would show no motion. The new transform is the right-hand factor, so it acts
        // before the bone's old local matrix, and children also follow their parents.
        for (ROX3dEntity* bone : rig.Bones)
            bone->SetLocalMatrix(FromGlm(ToGlm(bone->GetLocalMatrix()) * RandomTransform(random, 0.8, 1.25)));
        return rig;
    }
};

TEST_F(ROXSkinReferenceTest, RandomSkeletonsBlendAsTheVertexMajorReference)
{
    std::mt19937 random(5150);
    // Sizes grow from 1 bone and 50 vertices to 34 bones and 490 vertices; odd rounds carry
    // normals.
    for (int round = 0; round < 12; ++round) {
        const bool withNormals = round % 2 == 1;
        const int bones = 1 + round * 3;
        const int vertices = 50 + 40 * round;
        SCOPED_TRACE(round);
        ROXSkin skin;
        Rig rig = MakeRig(random, bones, vertices, withNormals, skin);
        // Some bones lose their entity.
        if (round % 3 == 2 && bones > 1) {
            // Rounds 2, 5, 8 and 11 lose their last bone. It has the highest index, so no other
            // bone has it as parent and the remaining poses are unaffected.
            m_Context->DestroyObject(rig.Bones[bones - 1]);
            rig.Living[bones - 1] = false;
        }
        std::vector<glm::dvec3> expected, expectedNormals;
        // Has to follow the destruction, so that the reference sees the same living bones as the
        // skin.
        ReferencePoints(rig, vertices, expected, expectedNormals);
        // Positions and normals interleaved, each with its own stride.
        std::vector<float> out(static_cast<size_t>(vertices) * 8, 0.0f);
        // The stride of 32 bytes is eight floats: a position in floats 0 to 2, a normal in 4 to 6,
        // the others unused. A null normal pointer asks for positions alone.
        ASSERT_TRUE(skin.ComputePoints(vertices, out.data(), 32, withNormals ? out.data() + 4 : nullptr, 32));
        for (int v = 0; v < vertices; ++v) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(out[8 * v + c], expected[v][c], Tolerance * std::max(1.0, std::fabs(expected[v][c])))
                    << "vertex " << v;
                if (withNormals) {
                    EXPECT_NEAR(out[8 * v + 4 + c], expectedNormals[v][c],
                                Tolerance * std::max(1.0, std::fabs(expectedNormals[v][c])))
                        << "normal " << v;
                }
            }
        }
        // Fewer vertices than records: only those are written.
        std::vector<NuVector> few(static_cast<size_t>(vertices), NuVector(77.0f));
        ASSERT_TRUE(skin.ComputePositions(vertices / 2, few.data(), sizeof(NuVector)));
        EXPECT_NEAR(few[vertices / 2 - 1].x, expected[vertices / 2 - 1].x, Tolerance * std::max(1.0, std::fabs(expected[vertices / 2 - 1].x)));
        // The first vector past the requested half must still hold its filler of 77.
        EXPECT_EQ(few[vertices / 2], NuVector(77.0f));
        ASSERT_FALSE(HasFailure());
    }
}

TEST_F(ROXSkinReferenceTest, RemappedRecordsBlendAtTheirNewPlaces)
{
    std::mt19937 random(99);
    for (bool withNormals : {false, true}) {
        SCOPED_TRACE(withNormals);
        constexpr int Vertices = 60;
        ROXSkin skin;
        Rig rig = MakeRig(random, 6, Vertices, withNormals, skin);
        std::vector<glm::dvec3> before, beforeNormals;
        // Computed on the old order, so before[v] belongs to the record that permutation[v] later
        // sends elsewhere.
        ReferencePoints(rig, Vertices, before, beforeNormals);
        // Every fifth record goes; the rest are shuffled onto 0..kept-1.
        std::vector<int> targets;
        // Of 60 records, 12 are multiples of five and go, which leaves 48 targets numbered 0 to
        // 47.
        for (int v = 0; v < Vertices; ++v)
            if (v % 5 != 0)
                targets.push_back(static_cast<int>(targets.size()));
        std::shuffle(targets.begin(), targets.end(), random);
        XArray<int> permutation;
        size_t next = 0;
        // An entry is the record's new place, or -1 to drop it. The shuffled targets are handed
        // out one by one to the kept records, so no two share a place.
        for (int v = 0; v < Vertices; ++v)
            permutation.PushBack(v % 5 == 0 ? -1 : targets[next++]);
        skin.RemapVertices(permutation);
        const int kept = static_cast<int>(targets.size());
        ASSERT_EQ(skin.GetVertexCount(), kept);
        // Normals must shrink along with the records; a skin that had none stays without.
        ASSERT_EQ(skin.GetNormalCount(), withNormals ? kept : 0);
        std::vector<NuVector> positions(static_cast<size_t>(kept)), normals(static_cast<size_t>(kept));
        ASSERT_TRUE(skin.ComputePoints(kept, positions.data(), sizeof(NuVector), withNormals ? normals.data() : nullptr,
                                       sizeof(NuVector)));
        // Walks the old indices and looks each one up at its new place, for positions and normals
        // alike.
        for (int v = 0; v < Vertices; ++v) {
            const int target = permutation[v];
            if (target < 0)
                continue;
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(positions[target][c], before[v][c], Tolerance * std::max(1.0, std::fabs(before[v][c])));
                if (withNormals) {
                    EXPECT_NEAR(normals[target][c], beforeNormals[v][c], Tolerance * std::max(1.0, std::fabs(beforeNormals[v][c])));
                }
            }
        }
        // A permutation of another length changes nothing.
        XArray<int> shorter;
        // One entry against 48 records.
        shorter.PushBack(0);
        skin.RemapVertices(shorter);
        EXPECT_EQ(skin.GetVertexCount(), kept);
    }
}

TEST_F(ROXSkinReferenceTest, BoneBoxHoldsEveryLivingBoneInTheEntitysFrame)
{
    std::mt19937 random(3);
    ROXSkin skin;
    Rig rig = MakeRig(random, 9, 1, false, skin);
    // Bones 5 to 8 may hang from this one. The expected box below is read after the destruction,
    // so it uses whatever poses they have by then.
    m_Context->DestroyObject(rig.Bones[4]);
    rig.Living[4] = false;
    auto* owner = dynamic_cast<ROX3dEntity*>(m_Context->CreateObject(OXCID_3DENTITY, "owner"));
    owner->SetLocalMatrix(FromGlm(RandomTransform(random)));
    // With a null frame the box is in world space; with an owner, in the owner's local space.
    for (OX3dEntity* frame : {static_cast<OX3dEntity*>(nullptr), static_cast<OX3dEntity*>(owner)}) {
        NuBbox box;
        ASSERT_EQ(skin.GetBoneBoundingBox(frame, &box), 1);
        // Starts inverted, so the first living bone sets both corners. This holds while
        // coordinates stay within a million of the origin.
        glm::dvec3 low(1e6), high(-1e6);
        for (size_t b = 0; b < rig.Bones.size(); ++b) {
            if (!rig.Living[b])
                continue;
            // Only the bones' origins count, and each is moved into the frame before the box is
            // widened; transforming a finished world box would give a looser one.
            glm::dvec3 position = ToGlm(rig.Bones[b]->GetWorldMatrix().GetPosition());
            if (frame)
                position = glm::dvec3(glm::inverse(ToGlm(frame->GetWorldMatrix())) * glm::dvec4(position, 1.0));
            low = glm::min(low, position);
            high = glm::max(high, position);
        }
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(box.Min[c], low[c], Tolerance * std::max(1.0, std::fabs(low[c])));
            EXPECT_NEAR(box.Max[c], high[c], Tolerance * std::max(1.0, std::fabs(high[c])));
        }
    }
    // Without a box to fill, the call reports 0 even though living bones exist.
    EXPECT_EQ(skin.GetBoneBoundingBox(owner, nullptr), 0);
}
