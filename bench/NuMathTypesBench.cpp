// The math types beside glm (SIMD intrinsics enabled) on the same data.
// Each operation runs as a pair "<op>/NuMath" and "<op>/glm"; after the run
// one line per operation prints the time ratio (ours / glm) through
// BenchRatio.
#define GLM_FORCE_INTRINSICS
#define GLM_FORCE_DEFAULT_ALIGNED_GENTYPES
#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "NuBbox.h"
#include "NuMatrix.h"
#include "NuQuaternion.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BenchRatio.h"

namespace {

// Six operations are timed as twin functions, one for each library, that walk the same precomputed
// inputs with the same index pairing. TheData builds those inputs before the timed loop starts,
// and each result is passed to DoNotOptimize so that no call can be discarded. The registered
// names join an operation's stem to a library suffix. After the run, main rebuilds the names from
// Operations to find each pair of times.
constexpr int kCount = 256;

// Entry i of the matrix and quaternion vectors holds equal values in both libraries' types. Boxes
// exist only as NuBbox, since glm has nothing to match.
struct Data
{
    std::vector<NuMatrix> matrices;
    std::vector<glm::mat4> glmMatrices;
    std::vector<NuQuaternion> quaternions;
    std::vector<glm::quat> glmQuaternions;
    std::vector<NuBbox> boxes;

    Data()
    {
        std::mt19937 random(1);
        std::uniform_real_distribution<float> value(-2.0f, 2.0f);
        std::normal_distribution<float> normal;
        for (int i = 0; i < kCount; ++i) {
            // The z component of 1 keeps the rotation axis from having zero length, so normalising
            // it is always defined.
            glm::mat4 g = glm::translate(glm::mat4(1.0f), glm::vec3(value(random), value(random), value(random)));
            g = glm::rotate(g, value(random), glm::normalize(glm::vec3(value(random), value(random), 1.0f)));
            // The uniform scale lies between about 1.1 and 1.9. It never reaches zero, so every
            // matrix can be inverted.
            g = glm::scale(g, glm::vec3(1.5f + value(random) * 0.2f));
            glmMatrices.push_back(g);
            NuMatrix m;
            // Copies the sixteen floats in memory order without transposing, so both libraries
            // start from identical bytes.
            std::memcpy(m.Data, glm::value_ptr(g), sizeof m.Data);
            matrices.push_back(m);
            // Four normally distributed components, once normalised, give rotations spread evenly
            // over all orientations. The conversions and the slerp expect unit length.
            NuQuaternion q(normal(random), normal(random), normal(random), normal(random));
            q.Normalize();
            quaternions.push_back(q);
            // This glm constructor takes w first, so the components cannot be passed on in x, y,
            // z, w order.
            glmQuaternions.push_back(glm::quat(q.w, q.x, q.y, q.z));
            const NuVector low(value(random), value(random), value(random));
            // The positive offsets keep Min below Max on every axis.
            boxes.push_back(NuBbox(low, low + NuVector(1.0f, 2.0f, 0.5f)));
        }
    }
};

// The data is built on the first call and then shared, so both functions of a pair read the same
// objects.
const Data& TheData()
{
    static const Data data;
    return data;
}

// Multiplies each matrix by its successor, and the remainder pairs entry 255 with entry 0. The
// same result object is overwritten each time, so without DoNotOptimize the compiler could drop
// all but the last product.
void MultiplyNuMath(benchmark::State& state)
{
    const Data& data = TheData();
    NuMatrix result;
    for (auto _ : state)
        for (int i = 0; i < kCount; ++i) {
            Nu3DMultiplyMatrix(result, data.matrices[i], data.matrices[(i + 1) % kCount]);
            benchmark::DoNotOptimize(result);
        }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// Uses the same neighbour pairing as MultiplyNuMath, so neither side gets easier operands.
void MultiplyGlm(benchmark::State& state)
{
    const Data& data = TheData();
    glm::mat4 result;
    for (auto _ : state)
        for (int i = 0; i < kCount; ++i) {
            result = data.glmMatrices[i] * data.glmMatrices[(i + 1) % kCount];
            benchmark::DoNotOptimize(result);
        }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void InverseNuMath(benchmark::State& state)
{
    const Data& data = TheData();
    NuMatrix result;
    for (auto _ : state)
        for (int i = 0; i < kCount; ++i) {
            Nu3DInverseMatrix(result, data.matrices[i]);
            benchmark::DoNotOptimize(result);
        }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// Both sides invert affine matrices, so the peer is glm's affine inverse.
void InverseGlm(benchmark::State& state)
{
    const Data& data = TheData();
    glm::mat4 result;
    for (auto _ : state)
        for (int i = 0; i < kCount; ++i) {
            // affineInverse relies on a last row of 0, 0, 0, 1, which holds here because the
            // inputs combine only translation, rotation and scale.
            result = glm::affineInverse(data.glmMatrices[i]);
            benchmark::DoNotOptimize(result);
        }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void QuaternionToMatrixNuMath(benchmark::State& state)
{
    const Data& data = TheData();
    NuMatrix result;
    for (auto _ : state)
        for (int i = 0; i < kCount; ++i) {
            QuaternionToMatrix(data.quaternions[i], result);
            benchmark::DoNotOptimize(result);
        }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void QuaternionToMatrixGlm(benchmark::State& state)
{
    const Data& data = TheData();
    glm::mat4 result;
    for (auto _ : state)
        for (int i = 0; i < kCount; ++i) {
            // mat4_cast does not normalise its input, so it depends on the unit quaternions that
            // Data prepares.
            result = glm::mat4_cast(data.glmQuaternions[i]);
            benchmark::DoNotOptimize(result);
        }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void MatrixToQuaternionNuMath(benchmark::State& state)
{
    const Data& data = TheData();
    NuQuaternion result;
    for (auto _ : state)
        for (int i = 0; i < kCount; ++i) {
            QuaternionFromMatrix(result, data.matrices[i], 1);
            benchmark::DoNotOptimize(result);
        }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void MatrixToQuaternionGlm(benchmark::State& state)
{
    const Data& data = TheData();
    glm::quat result;
    for (auto _ : state)
        for (int i = 0; i < kCount; ++i) {
            result = glm::quat_cast(data.glmMatrices[i]);
            benchmark::DoNotOptimize(result);
        }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void SlerpNuMath(benchmark::State& state)
{
    const Data& data = TheData();
    NuQuaternion result;
    for (auto _ : state)
        for (int i = 0; i < kCount; ++i) {
            // The blend factor comes first here and last in glm::slerp. Both sides use 0.3 between
            // an entry and its successor.
            result = QuaternionSlerp(0.3f, data.quaternions[i], data.quaternions[(i + 1) % kCount]);
            benchmark::DoNotOptimize(result);
        }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void SlerpGlm(benchmark::State& state)
{
    const Data& data = TheData();
    glm::quat result;
    for (auto _ : state)
        for (int i = 0; i < kCount; ++i) {
            result = glm::slerp(data.glmQuaternions[i], data.glmQuaternions[(i + 1) % kCount], 0.3f);
            benchmark::DoNotOptimize(result);
        }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BoxTransformNuMath(benchmark::State& state)
{
    const Data& data = TheData();
    NuBbox result;
    for (auto _ : state)
        for (int i = 0; i < kCount; ++i) {
            // The offset of 7 pairs a box with a matrix made in a different step of Data, and the
            // glm version must use the same offset.
            TransformBoxAABB(result, data.boxes[i], data.matrices[(i + 7) % kCount]);
            benchmark::DoNotOptimize(result);
        }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// glm has no box type: the same centre and absolute-extent method in glm terms.
void BoxTransformGlm(benchmark::State& state)
{
    const Data& data = TheData();
    glm::vec3 minimum;
    glm::vec3 maximum;
    for (auto _ : state)
        for (int i = 0; i < kCount; ++i) {
            const NuBbox& box = data.boxes[i];
            const glm::mat4& m = data.glmMatrices[(i + 7) % kCount];
            // Building the glm vectors happens inside the timed loop, so the glm side's time
            // includes this conversion.
            const glm::vec3 low(box.Min.x, box.Min.y, box.Min.z);
            const glm::vec3 high(box.Max.x, box.Max.y, box.Max.z);
            // The centre is transformed as a point with w = 1, so it picks up the translation.
            const glm::vec3 center = glm::vec3(m * glm::vec4((high + low) * 0.5f, 1.0f));
            // Reducing to 3x3 drops the translation, which must not affect the extents.
            const glm::mat3 axes(m);
            const glm::mat3 absolute(glm::abs(axes[0]), glm::abs(axes[1]), glm::abs(axes[2]));
            // Absolute values make every axis add to the extent, so the result encloses the
            // rotated box. Half extents of (0.5, 1, 0.25) turned by 90 degrees about z become (1,
            // 0.5, 0.25).
            const glm::vec3 half = absolute * ((high - low) * 0.5f);
            minimum = center - half;
            maximum = center + half;
            benchmark::DoNotOptimize(minimum);
            benchmark::DoNotOptimize(maximum);
        }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// Name replaces the function's own name, and main searches for this text.
BENCHMARK(MultiplyNuMath)->Name("Multiply4x4/NuMath");
BENCHMARK(MultiplyGlm)->Name("Multiply4x4/glm");
BENCHMARK(InverseNuMath)->Name("AffineInverse/NuMath");
BENCHMARK(InverseGlm)->Name("AffineInverse/glm");
BENCHMARK(QuaternionToMatrixNuMath)->Name("QuaternionToMatrix/NuMath");
BENCHMARK(QuaternionToMatrixGlm)->Name("QuaternionToMatrix/glm");
BENCHMARK(MatrixToQuaternionNuMath)->Name("MatrixToQuaternion/NuMath");
BENCHMARK(MatrixToQuaternionGlm)->Name("MatrixToQuaternion/glm");
BENCHMARK(SlerpNuMath)->Name("Slerp/NuMath");
BENCHMARK(SlerpGlm)->Name("Slerp/glm");
BENCHMARK(BoxTransformNuMath)->Name("BoxTransform/NuMath");
BENCHMARK(BoxTransformGlm)->Name("BoxTransform/glm");

// Each entry must equal the part before the slash in a registered pair, and an operation missing
// here gets no ratio line.
constexpr const char* Operations[] = { "Multiply4x4",        "AffineInverse", "QuaternionToMatrix",
                                       "MatrixToQuaternion", "Slerp",         "BoxTransform" };

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    // The reporter has to see the finished runs before PrintRatio can find their times.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* operation : Operations) {
        const std::string ours = std::string(operation) + "/NuMath";
        const std::string peer = std::string(operation) + "/glm";
        // Converting to std::string makes == compare the characters, whereas two const char
        // pointers would compare addresses.
        const bool kernel = std::string(operation) == "AffineInverse" || std::string(operation) == "QuaternionToMatrix";
        BenchRatio::PrintRatio(ours.c_str(), peer.c_str(), "glm", kernel ? 1.0 : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
