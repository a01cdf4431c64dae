// Skinning 65,536 vertices of four influences each over 64 moved bones,
// with and without normals: the skin's bone-major ComputePoints beside
// vertex-major blend loops written with glm and with Eigen over the same
// bone matrices (no CPU skinning library is packaged: these are the floor).
// After the run one line per pair prints the time ratio (ours / peer).
#include "BenchRatio.h"
#include "BenchRenderEngine.h"

#include "NuMatrix.h"
#include "ROX3dEntity.h"
#include "ROXSkin.h"

#include <eigen3/Eigen/Dense>
#include <glm/glm.hpp>

#include <random>
#include <vector>

namespace {

constexpr int kVertices = 65536;
constexpr int kInfluences = 4;
constexpr int kBones = 64;

// One vertex's influences as drawn for the skin, so the peers blend with identical bones and
// weights.
struct Weighted {
    int Bone[kInfluences];
    float Weight[kInfluences];
};

// A context with 64 bone entities bound at one pose and moved to another,
// and a skin of the vertices, with the same data kept plainly for the peers.
class SkinScene
{
    // First, so that it outlives every object made in its context.
    BenchRenderEngine m_Engine;
    // Initialised from m_Engine, so it must stay declared after it: members are initialised in
    // declaration order.
    OXContext* m_Context = m_Engine.Context();

public:
    // Builds the whole scene outside the timed loops. The fixed seed, and a number of random draws
    // that does not depend on withNormals, give every benchmark the same bones, vertices and
    // weights.
    explicit SkinScene(bool withNormals)
    {
        std::mt19937 random(64);
        std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f), weight(0.1f, 1.0f);
        std::uniform_int_distribution<int> bone(0, kBones - 1);
        m_Skin.SetBoneCount(kBones);
        for (int b = 0; b < kBones; ++b) {
            auto* entity = ROX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY));
            entity->SetPosition(coordinate(random), coordinate(random), coordinate(random));
            NuMatrix inverse;
            // The inverse has to be taken between placing the bone and moving it. Taken after the
            // move, it would cancel the world matrix and every bone transform would be the
            // identity.
            Nu3DInverseMatrix(inverse, entity->GetWorldMatrix());
            m_Skin.GetBoneData(b)->SetBone(entity);
            m_Skin.GetBoneData(b)->SetInitialInverseMatrix(inverse);
            m_InitialInverse.push_back(inverse);
            // The constant 1 keeps the first three arguments from all being zero, whatever the
            // random draws are.
            entity->Rotate(coordinate(random), 1.0f, coordinate(random), coordinate(random));
            entity->Translate(coordinate(random), coordinate(random), coordinate(random));
            m_Bones.push_back(entity);
        }
        // The count is set before the loop, which fetches a record for each vertex index below it.
        m_Skin.SetVertexCount(kVertices);
        if (withNormals)
            m_Skin.SetNormalCount(kVertices);
        for (int v = 0; v < kVertices; ++v) {
            const NuVector position(coordinate(random), coordinate(random), coordinate(random));
            // Drawn and kept even when the skin takes no normals. Skipping it would shift the
            // random sequence and give the two variants different weights and bones.
            const NuVector normal = Normalize(NuVector(coordinate(random), coordinate(random), coordinate(random)));
            OXSkinVertexData* record = m_Skin.GetVertexData(v);
            record->SetInitialPosition(&position);
            record->SetBoneCount(kInfluences);
            Weighted weighted;
            for (int k = 0; k < kInfluences; ++k) {
                // The draws are independent, so one vertex may name the same bone twice; each
                // entry is then blended separately by the peers.
                weighted.Bone[k] = bone(random);
                // Each weight lies between 0.025 and 0.25, so four of them sum to between 0.1 and
                // 1. They are not normalised to 1, and the peers use them just as they are.
                weighted.Weight[k] = weight(random) / kInfluences;
                record->SetBoneIndex(k, weighted.Bone[k]);
                record->SetWeight(k, weighted.Weight[k]);
            }
            if (withNormals)
                m_Skin.SetNormal(v, &normal);
            m_Positions.push_back(position);
            m_Normals.push_back(normal);
            m_Weighted.push_back(weighted);
        }
        // The outputs need their full size before Skin runs, since it passes their raw data
        // pointers on.
        m_OutPositions.resize(kVertices);
        m_OutNormals.resize(kVertices);
        // The influence lists are built by the first computation.
        Skin(withNormals);
    }

    // A null normal output asks for positions only. Pass true only on a scene constructed with
    // normals, because the constructor sets the skin's normal count and values only then.
    bool Skin(bool withNormals)
    {
        return m_Skin.ComputePoints(kVertices, m_OutPositions.data(), sizeof(NuVector),
                                    withNormals ? m_OutNormals.data() : nullptr, sizeof(NuVector));
    }

    // The bone transforms as the skin forms them (identity object matrices).
    template <class Convert>
    void BoneMatrices(Convert convert) const
    {
        // Calls convert once for each bone, in index order, with a matrix that lives only for that
        // call; the callback has to copy what it needs.
        for (int b = 0; b < kBones; ++b) {
            NuMatrix transform;
            // Combines the inverse of the initial pose with the current world matrix, so a bone
            // that had not moved would give the identity and leave its vertices in place.
            Nu3DMultiplyMatrix(transform, m_Bones[b]->GetWorldMatrix(), m_InitialInverse[b]);
            convert(b, transform);
        }
    }

    // The members from here on are public because the peers read the positions, normals and
    // weights directly. They are destroyed before m_Engine, which is declared first.
    ROXSkin m_Skin;
    std::vector<ROX3dEntity*> m_Bones;
    std::vector<NuMatrix> m_InitialInverse;
    std::vector<NuVector> m_Positions, m_Normals;
    std::vector<Weighted> m_Weighted;
    std::vector<NuVector> m_OutPositions, m_OutNormals;

};

void BM_SkinComputePoints(benchmark::State& state)
{
    // The registered argument selects the variant: 0 for positions only, 1 for positions and
    // normals.
    const bool withNormals = state.range(0) != 0;
    SkinScene scene(withNormals);
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.Skin(withNormals));
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void BM_GlmVertexMajor(benchmark::State& state)
{
    const bool withNormals = state.range(0) != 0;
    SkinScene scene(withNormals);
    std::vector<glm::mat4> bones(kBones);
    std::vector<glm::vec3> positions(kVertices), normals(kVertices), outPositions(kVertices), outNormals(kVertices);
    // Converting to glm types happens before timing, so the loop below measures blending and not
    // the change of layout.
    for (int v = 0; v < kVertices; ++v) {
        positions[v] = glm::vec3(scene.m_Positions[v].x, scene.m_Positions[v].y, scene.m_Positions[v].z);
        normals[v] = glm::vec3(scene.m_Normals[v].x, scene.m_Normals[v].y, scene.m_Normals[v].z);
    }
    for (auto _ : state) {
        // The bone matrices are formed again in every iteration, so their cost is part of the
        // peer's time.
        scene.BoneMatrices([&](int b, const NuMatrix& m) {
            // Each NuMatrix row becomes a glm column, which turns the row-vector matrix into its
            // column-vector equal; row 3, the translation, becomes the last column. The fourth
            // components are forced to 0, 0, 0, 1 to keep the matrix affine.
            for (int row = 0; row < 4; ++row)
                bones[b][row] = glm::vec4(m.Data[row][0], m.Data[row][1], m.Data[row][2], row == 3 ? 1.0f : 0.0f);
        });
        for (int v = 0; v < kVertices; ++v) {
            const Weighted& weighted = scene.m_Weighted[v];
            glm::vec3 position(0.0f), normal(0.0f);
            for (int k = 0; k < kInfluences; ++k) {
                const glm::mat4& bone = bones[weighted.Bone[k]];
                // The added w of 1 brings in the bone's translation. Normals go through the upper
                // 3 by 3 part alone, since a direction must not be translated, and the blended
                // normal is not brought back to unit length.
                position += weighted.Weight[k] * glm::vec3(bone * glm::vec4(positions[v], 1.0f));
                if (withNormals)
                    normal += weighted.Weight[k] * (glm::mat3(bone) * normals[v]);
            }
            outPositions[v] = position;
            outNormals[v] = normal;
        }
        benchmark::DoNotOptimize(outPositions.data());
        benchmark::DoNotOptimize(outNormals.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void BM_EigenVertexMajor(benchmark::State& state)
{
    const bool withNormals = state.range(0) != 0;
    SkinScene scene(withNormals);
    std::vector<Eigen::Affine3f> bones(kBones);
    std::vector<Eigen::Vector3f> positions(kVertices), normals(kVertices), outPositions(kVertices), outNormals(kVertices);
    for (int v = 0; v < kVertices; ++v) {
        positions[v] = Eigen::Vector3f(scene.m_Positions[v].x, scene.m_Positions[v].y, scene.m_Positions[v].z);
        normals[v] = Eigen::Vector3f(scene.m_Normals[v].x, scene.m_Normals[v].y, scene.m_Normals[v].z);
    }
    for (auto _ : state) {
        scene.BoneMatrices([&](int b, const NuMatrix& m) {
            // Starting from the identity leaves the bottom row at 0, 0, 0, 1, as only three
            // columns are copied. The swapped indices transpose: Data[3][0], the x translation,
            // lands in matrix(0, 3).
            Eigen::Matrix4f matrix = Eigen::Matrix4f::Identity();
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 3; ++column)
                    matrix(column, row) = m.Data[row][column];
            bones[b].matrix() = matrix;
        });
        for (int v = 0; v < kVertices; ++v) {
            const Weighted& weighted = scene.m_Weighted[v];
            Eigen::Vector3f position = Eigen::Vector3f::Zero(), normal = Eigen::Vector3f::Zero();
            for (int k = 0; k < kInfluences; ++k) {
                const Eigen::Affine3f& bone = bones[weighted.Bone[k]];
                // An Affine3f times a 3-vector applies rotation and translation; linear() below
                // leaves the translation out for normals.
                position += weighted.Weight[k] * (bone * positions[v]);
                if (withNormals)
                    normal += weighted.Weight[k] * (bone.linear() * normals[v]);
            }
            outPositions[v] = position;
            outNormals[v] = normal;
        }
        benchmark::DoNotOptimize(outPositions.data());
        benchmark::DoNotOptimize(outNormals.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// Each Arg registers its own run and adds its value to the name, as in BM_SkinComputePoints/0.
BENCHMARK(BM_SkinComputePoints)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlmVertexMajor)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EigenVertexMajor)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names need the argument suffix, and pair positions with positions and normals with
    // normals; a mixed pair would compare different work.
    BenchRatio::PrintRatio("BM_SkinComputePoints/0", "BM_GlmVertexMajor/0", "a vertex-major glm loop, positions", 1.5);
    BenchRatio::PrintRatio("BM_SkinComputePoints/0", "BM_EigenVertexMajor/0", "a vertex-major Eigen loop, positions", 1.5);
    BenchRatio::PrintRatio("BM_SkinComputePoints/1", "BM_GlmVertexMajor/1", "a vertex-major glm loop, with normals", 1.2);
    BenchRatio::PrintRatio("BM_SkinComputePoints/1", "BM_EigenVertexMajor/1", "a vertex-major Eigen loop, with normals",
                           1.2);
    benchmark::Shutdown();
    return 0;
}
