// The two quantizers of TheBlitter beside libimagequant (quantization and
// remapping without dithering) on one 512 x 512 gradient with noise.
// libimagequant is loaded at run time so that only this program depends on
// it, and held to one thread, as the blitter runs on one. When the program
// ends it prints, for each quantizer, "<quantizer> ratio vs libimagequant: X"
// (below 1 means ours is faster) and the PSNR of every side.
#include "NuBlitEngine.h"

#include "../tests/math/image/LibimagequantPeer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int Size = 512;
const char* const PeerName = "libimagequant";

struct Outcome {
    double Seconds = 0; // per image, the fastest run
    double PSNR = NAN;
};

std::map<std::string, Outcome>& Outcomes()
{
    static std::map<std::string, Outcome> outcomes;
    return outcomes;
}

const char* const Quantizers[] = {"neural, factor 15", "neural, factor 1", "median cut"};

struct ResultPrinter {
    ResultPrinter() { Outcomes(); }

    ~ResultPrinter()
    {
        const auto peer = Outcomes().find(PeerName);
        if (peer != Outcomes().end())
            std::printf("%s PSNR: %.2f dB\n", PeerName, peer->second.PSNR);
        for (const char* quantizer : Quantizers) {
            const auto ours = Outcomes().find(quantizer);
            if (ours == Outcomes().end())
                continue;
            std::printf("%s PSNR: %.2f dB\n", quantizer, ours->second.PSNR);
            if (peer != Outcomes().end() && peer->second.Seconds > 0)
                std::printf("%s ratio vs %s: %.3f\n", quantizer, PeerName, ours->second.Seconds / peer->second.Seconds);
        }
    }
} resultPrinter;

// Blue, green, red, alpha per pixel: a smooth gradient with noise of +-12.
struct SourceImage {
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

void Record(benchmark::State& state, const std::string& name, double seconds, double psnr)
{
    const double images = static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(images) * Size * Size);
    state.counters["PSNR"] = psnr;
    if (images <= 0)
        return;
    // The fastest run stands for each side: the machine may be shared, and
    // a slow run says more about the neighbours than about the code.
    Outcome& outcome = Outcomes()[name];
    if (outcome.Seconds == 0 || seconds / images < outcome.Seconds)
        outcome.Seconds = seconds / images;
    outcome.PSNR = psnr;
}

void Blitter(benchmark::State& state, const char* name, int (NuBlitEngine::*quantize)(const NuImageDescEx&, const NuImageDescEx&),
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
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        result &= (TheBlitter.*quantize)(Source().Desc, destination);
        benchmark::DoNotOptimize(indices.data());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    SetQuantizationSamplingFactor(savedFactor);
    if (!result) {
        state.SkipWithError("the quantizer refused the image");
        return;
    }
    Record(state, name, seconds, PSNR(indices.data(), palette.data(), 4));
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
    const auto start = std::chrono::steady_clock::now();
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
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!done) {
        state.SkipWithError("libimagequant refused the image");
        return;
    }
    Record(state, PeerName, seconds, PSNR(indices.data(), palette.data(), 4));
}

BENCHMARK_CAPTURE(Blitter, neural_factor_15, Quantizers[0], &NuBlitEngine::QuantizeImage, 15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Blitter, neural_factor_1, Quantizers[1], &NuBlitEngine::QuantizeImage, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Blitter, median_cut, Quantizers[2], &NuBlitEngine::QuantizeImageMedianCut, 15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PeerLibrary)->Name("libimagequant")->Unit(benchmark::kMillisecond);

} // namespace
