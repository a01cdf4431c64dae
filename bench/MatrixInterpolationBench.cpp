// Blending two affine matrices half way: InterpolateMatrix (polar and
// spectral decompositions of both, slerps, recomposition) beside the same
// blend done with Eigen (an SVD of each linear part gives its rotation and
// stretch; the rotations slerped by Eigen's quaternions, the stretches
// blended), both in single precision. Printed when the program ends: the
// nanoseconds of each and the ratio (above 1, ours is slower) with its target.
#include <benchmark/benchmark.h>

#include <eigen3/Eigen/Dense>

#include <cstdio>
#include <random>
#include <vector>

#include "BenchRatio.h"
#include "MatrixInterpolation.h"

namespace {

// Both sides run a few iterations of 3 x 3 rotations whose square roots and
// divisions wait on each other: on a par with Eigen.
constexpr double TargetRatio = 1.25;
constexpr int PairCount = 64;

struct Pair
{
    NuMatrix A;
    NuMatrix B;
    Eigen::Matrix4f EigenA;
    Eigen::Matrix4f EigenB;
};

std::vector<Pair> MakePairs()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    const auto affine = [&]() {
        const Eigen::Matrix3f axes = Eigen::Quaternionf(uniform(random), uniform(random), uniform(random), uniform(random))
                                         .normalized()
                                         .toRotationMatrix();
        const Eigen::Matrix3f rotation =
            Eigen::Quaternionf(uniform(random), uniform(random), uniform(random), uniform(random))
                .normalized()
                .toRotationMatrix();
        const Eigen::Vector3f factors(2.0f + uniform(random), 2.0f + uniform(random), 2.0f + uniform(random));
        Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
        m.topLeftCorner<3, 3>() = axes * factors.asDiagonal() * axes.transpose() * rotation;
        m.block<1, 3>(3, 0) = Eigen::RowVector3f(uniform(random), uniform(random), uniform(random));
        return m;
    };
    const auto toNu = [](const Eigen::Matrix4f& m) {
        NuMatrix result;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                result.Data[row][column] = m(row, column);
        return result;
    };
    std::vector<Pair> pairs;
    for (int index = 0; index < PairCount; ++index) {
        Pair pair;
        pair.EigenA = affine();
        pair.EigenB = affine();
        pair.A = toNu(pair.EigenA);
        pair.B = toNu(pair.EigenB);
        pairs.push_back(pair);
    }
    return pairs;
}

const std::vector<Pair>& Pairs()
{
    static const std::vector<Pair> pairs = MakePairs();
    return pairs;
}

void BM_InterpolateMatrix(benchmark::State& state)
{
    NuMatrix result;
    size_t next = 0;
    for (auto _ : state) {
        const Pair& pair = Pairs()[next++ % PairCount];
        BuildingBlocksShared::InterpolateMatrix(0.5f, result, pair.A, pair.B);
        benchmark::DoNotOptimize(result);
    }
}

struct EigenParts
{
    Eigen::Quaternionf Rotation;
    Eigen::Matrix3f Stretch;
};

EigenParts Decompose(const Eigen::Matrix4f& m)
{
    const Eigen::JacobiSVD<Eigen::Matrix3f> svd(m.topLeftCorner<3, 3>(), Eigen::ComputeFullU | Eigen::ComputeFullV);
    EigenParts parts;
    parts.Rotation = Eigen::Quaternionf(Eigen::Matrix3f(svd.matrixU() * svd.matrixV().transpose()));
    parts.Stretch = svd.matrixU() * svd.singularValues().asDiagonal() * svd.matrixU().transpose();
    return parts;
}

void BM_EigenSvdInterpolation(benchmark::State& state)
{
    Eigen::Matrix4f result;
    size_t next = 0;
    for (auto _ : state) {
        const Pair& pair = Pairs()[next++ % PairCount];
        const EigenParts a = Decompose(pair.EigenA);
        const EigenParts b = Decompose(pair.EigenB);
        result.setIdentity();
        result.topLeftCorner<3, 3>() =
            (a.Stretch + (b.Stretch - a.Stretch) * 0.5f) * a.Rotation.slerp(0.5f, b.Rotation).toRotationMatrix();
        result.block<1, 3>(3, 0) = (pair.EigenA.block<1, 3>(3, 0) + pair.EigenB.block<1, 3>(3, 0)) * 0.5f;
        benchmark::DoNotOptimize(result);
    }
}

BENCHMARK(BM_InterpolateMatrix);
BENCHMARK(BM_EigenSvdInterpolation);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ours = 0.0;
    double eigen = 0.0;
    if (BenchRatio::TimesOf("BM_InterpolateMatrix", "BM_EigenSvdInterpolation", ours, eigen))
        std::printf("InterpolateMatrix: %.1f ns (Eigen SVD blend %.1f ns); ratio vs Eigen: %.3f (target at most %.2f)\n",
                    ours, eigen, ours / eigen, TargetRatio);
    benchmark::Shutdown();
    return 0;
}
