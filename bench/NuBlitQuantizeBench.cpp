// The two quantizers of TheBlitter beside libimagequant (quantization and
// remapping without dithering) on one 512 x 512 gradient with noise.
// libimagequant is loaded at run time so that only this program depends on
// it, and held to one thread, as the blitter runs on one. Every side's PSNR
// is a counter of its run; when the program ends it prints, for each
// quantizer, "Blitter/<quantizer> ratio vs libimagequant: X" (below 1 means
// ours is faster).
#include "NuBlitEngine.h"

#include "../tests/math/image/LibimagequantPeer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "BenchRatio.h"

namespace {

constexpr int Size = 512;
const char* const PeerName = "libimagequant";

// Blue, green, red, alpha per pixel: a smooth gradient with noise of +-12.
struct SourceImage
{
    std::vector<uint8_t> Pixels;
    NuImageDescEx Desc;

    SourceImage() : Pixels(static_cast<size_t>(Size) * Size * 4)
    {
        std::mt19937 random(1234);
        std::uniform_int_distribution<int> noise(-12, 12);
        const auto clamp = [](int value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); };
        for (int y = 0; y < Size; ++y) {
            for (int x = 0; x < Size; ++x) {
                uint8_t* pixel = Pixels.data() + (static_cast<size_t>(y) * Size + x) * 4;
                pixel[2] = clamp(x * 255 / (Size - 1) + noise(random));
                pixel[1] = clamp(y * 255 / (Size - 1) + noise(random));
                pixel[0] = clamp((Size - 1 - x + y) * 255 / (2 * Size - 2) + noise(random));
                pixel[3] = 255;
            }
        }
        NuPixelFormat2ImageDesc(_32_ARGB8888, Desc);
        Desc.Width = Size;
        Desc.Height = Size;
        Desc.BytesPerLine = Size * 4;
        Desc.Image = Pixels.data();
    }
};

const SourceImage& Source()
{
    static const SourceImage source;
    return source;
}

// PSNR over red, green and blue of palette colours (blue, green, red at
// entryStride apart) against the source.
double PSNR(const uint8_t* indices, const uint8_t* palette, int entryStride)
{
    double sum = 0;
    const uint8_t* pixel = Source().Pixels.data();
    for (int i = 0; i < Size * Size; ++i, pixel += 4) {
        const uint8_t* entry = palette + indices[i] * entryStride;
        for (int channel = 0; channel < 3; ++channel) {
            const double difference = static_cast<double>(pixel[channel]) - entry[channel];
            sum += difference * difference;
        }
    }
    const double meanSquaredError = sum / (3.0 * Size * Size);
    return meanSquaredError == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / meanSquaredError);
}

void Record(benchmark::State& state, double psnr)
{
    state.SetItemsProcessed(state.iterations() * Size * Size);
    state.counters["PSNR"] = psnr;
}

void Blitter(benchmark::State& state, int (NuBlitEngine::*quantize)(const NuImageDescEx&, const NuImageDescEx&),
             int samplingFactor)
{
    const int savedFactor = GetQuantizationSamplingFactor();
    SetQuantizationSamplingFactor(samplingFactor);
    std::vector<uint8_t> indices(static_cast<size_t>(Size) * Size);
    std::vector<uint8_t> palette(256 * 4);
    NuImageDescEx destination;
    destination.BitsPerPixel = 8;
    destination.Width = Size;
    destination.Height = Size;
    destination.BytesPerLine = Size;
    destination.BytesPerPaletteEntry = 4;
    destination.PaletteEntries = 256;
    destination.Palette = palette.data();
    destination.Image = indices.data();
    int result = 1;
    for (auto _ : state) {
        result &= (TheBlitter.*quantize)(Source().Desc, destination);
        benchmark::DoNotOptimize(indices.data());
    }
    SetQuantizationSamplingFactor(savedFactor);
    if (!result) {
        state.SkipWithError("the quantizer refused the image");
        return;
    }
    Record(state, PSNR(indices.data(), palette.data(), 4));
}

const LibimagequantPeer& Peer()
{
    static const LibimagequantPeer peer(true);
    return peer;
}

void PeerLibrary(benchmark::State& state)
{
    if (!Peer().Available()) {
        state.SkipWithError("libimagequant.so.0 is not installed");
        return;
    }
    // The peer reads red, green, blue, alpha; the conversion is not timed.
    std::vector<uint8_t> rgba(Source().Pixels);
    for (size_t i = 0; i < rgba.size(); i += 4)
        std::swap(rgba[i], rgba[i + 2]);
    std::vector<uint8_t> indices(static_cast<size_t>(Size) * Size);
    LibimagequantPeer::Palette colours{};
    std::vector<uint8_t> palette(256 * 4);
    bool done = true;
    for (auto _ : state) {
        done &= Peer().Quantize(rgba.data(), Size, Size, indices.data(), colours);
        // Blue, green, red, alpha entries, as the blitter writes them.
        for (size_t i = 0; i < colours.size(); ++i) {
            palette[i * 4] = colours[i].b;
            palette[i * 4 + 1] = colours[i].g;
            palette[i * 4 + 2] = colours[i].r;
            palette[i * 4 + 3] = colours[i].a;
        }
        benchmark::DoNotOptimize(indices.data());
    }
    if (!done) {
        state.SkipWithError("libimagequant refused the image");
        return;
    }
    Record(state, PSNR(indices.data(), palette.data(), 4));
}

BENCHMARK_CAPTURE(Blitter, neural_factor_15, &NuBlitEngine::QuantizeImage, 15)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Blitter, neural_factor_1, &NuBlitEngine::QuantizeImage, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Blitter, median_cut, &NuBlitEngine::QuantizeImageMedianCut, 15)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerLibrary)->Name(PeerName)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* quantizer : { "Blitter/neural_factor_15", "Blitter/neural_factor_1", "Blitter/median_cut" })
        BenchRatio::PrintRatio(quantizer, PeerName, PeerName);
    benchmark::Shutdown();
    return 0;
}
