// "Filter Texture" and "Water Texture" over 512 x 512 and 1024 x 1024 ARGB
// textures beside OpenCV's filter2D with the same 3 x 3 kernel on the same
// four-channel bytes: the filter with its defaults' blur and replicated
// edges, the water step's four neighbours with a constant border.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "TexturePixelBlocks.h"

namespace {

// OpenCV's kernels are vectorised by hand; ours are plain loops the
// compiler vectorises.
constexpr double FilterTarget = 4.0;
constexpr double WaterTarget = 4.0;

// The side is also the seed, so calls with the same side return the same texels and a block and
// its OpenCV peer start from the same image. One 32-bit draw fills all four channels of a texel.
std::vector<uint32_t> RandomTexels(int side)
{
    std::mt19937 random(static_cast<uint32_t>(side));
    std::vector<uint32_t> texels(static_cast<size_t>(side) * side);
    for (uint32_t& texel : texels)
        texel = random();
    return texels;
}

// The weights add up to 20. Both filter benchmarks pass them through MakeFilterKernel, so the two
// sides use the same rounded weights.
const int Blur[3][3] = { { 1, 2, 1 }, { 2, 8, 2 }, { 1, 2, 1 } };

void BM_FilterTexture(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const std::vector<uint32_t> source = RandomTexels(side);
    std::vector<uint32_t> texels = source;
    // Kept outside the loop so that its storage can serve every iteration.
    std::vector<uint32_t> scratch;
    const FilterKernel kernel = MakeFilterKernel(Blur, 0);
    for (auto _ : state) {
        // The texels are not reset from the source between iterations, so each pass starts from
        // what the one before left in the buffer.
        FilterTexels(texels.data(), side, side, kernel, scratch);
        benchmark::DoNotOptimize(texels.data());
    }
    // Items are texels: 512 x 512 makes 262,144 an iteration.
    state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_FilterOpenCV(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    std::vector<uint32_t> source = RandomTexels(side);
    // The image wraps the vector's memory without copying it, so the vector must outlive it and
    // must not be resized.
    cv::Mat image(side, side, CV_8UC4, source.data());
    cv::Mat result(side, side, CV_8UC4);
    const FilterKernel fixed = MakeFilterKernel(Blur, 0);
    // The block's weights are whole numbers in units of 1/256, and OpenCV gets them as fractions:
    // 64 becomes 0.25.
    cv::Mat kernel(3, 3, CV_32F);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            kernel.at<float>(row, column) = static_cast<float>(fixed.K[row][column]) / 256.0f;
    for (auto _ : state) {
        // An anchor of (-1, -1) stands for the kernel's centre. The result goes to a second image,
        // so the input stays the same in every iteration.
        cv::filter2D(image, result, CV_8U, kernel, cv::Point(-1, -1), 0.0, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(result.data);
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_WaterTexture(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    std::vector<uint32_t> current = RandomTexels(side);
    // Another seed gives the second buffer different noise. It comes out larger, 513 * 513 =
    // 263,169 texels for a side of 512, and is cut to the 262,144 of the first.
    std::vector<uint32_t> other = RandomTexels(side + 1);
    other.resize(current.size());
    for (auto _ : state) {
        WaterTextureStep(current.data(), other.data(), side, side, 0, 8);
        // Exchanges the two vectors' storage without copying texels, so the next step runs with
        // the buffers in each other's place.
        std::swap(current, other);
        benchmark::DoNotOptimize(current.data());
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}

void BM_WaterOpenCV(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    std::vector<uint32_t> source = RandomTexels(side);
    cv::Mat image(side, side, CV_8UC4, source.data());
    cv::Mat result(side, side, CV_8UC4);
    // The four neighbours weigh a half each and the centre nothing, 2 in all. Sums above 255 are
    // clamped in the 8-bit result: four neighbours of 200 make 400, stored as 255.
    const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 0, 0.5f, 0, 0.5f, 0, 0.5f, 0, 0.5f, 0);
    for (auto _ : state) {
        cv::filter2D(image, result, CV_8U, kernel, cv::Point(-1, -1), 0.0, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(result.data);
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}

// The argument is appended to the name, as in "BM_FilterTexture/512". Main rebuilds these names
// from its own list of sides, so a size added here needs adding there to get a ratio.
BENCHMARK(BM_FilterTexture)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterOpenCV)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaterTexture)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaterOpenCV)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // OpenCV on one thread, as the block runs.
    cv::setNumThreads(1);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* side : { "512", "1024" }) {
        const std::string filter = std::string("BM_FilterTexture/") + side;
        const std::string water = std::string("BM_WaterTexture/") + side;
        // The peer's name is a temporary string that lives until the end of this statement, long
        // enough for the call.
        BenchRatio::PrintRatio(filter.c_str(), (std::string("BM_FilterOpenCV/") + side).c_str(), "OpenCV filter2D",
                               FilterTarget);
        BenchRatio::PrintRatio(water.c_str(), (std::string("BM_WaterOpenCV/") + side).c_str(), "OpenCV filter2D",
                               WaterTarget);
    }
    benchmark::Shutdown();
    return 0;
}
