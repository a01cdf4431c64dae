// TheBlitter beside libyuv on 1024 x 1024 conversions whose arithmetic the
// two share (truncating reductions, replicating expansions, byte moves), in
// each SIMD back end the processor supports (chosen with NuSetSIMDOverride).
// libyuv is loaded at run time so that only this program depends on it.
// The ratios are printed when the program ends:
// "<conversion> [<back end>] ratio vs libyuv: X" (below 1 means the blitter
// is faster).
#include "NuBlitEngine.h"
#include "NuSIMDBackend.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int Size = 1024;

std::map<std::string, double>& Timings()
{
    static std::map<std::string, double> timings;
    return timings;
}

const char* const Conversions[] = {"ARGB8888 to RGB565", "RGB565 to ARGB8888", "ARGB8888 to RGB24",
                                   "RGB24 to ARGB8888", "red/blue swap", "ARGB8888 to ARGB4444"};

const int Backends[] = {NU_SIMD_BACKEND_NONE, NU_SIMD_BACKEND_SSE2, NU_SIMD_BACKEND_SSSE3, NU_SIMD_BACKEND_AVX2};

std::string BlitterTiming(int backend, const char* conversion)
{
    return std::string("blitter ") + NuGetSIMDBackendName(backend) + " " + conversion;
}

struct RatioPrinter
{
    RatioPrinter() { Timings(); }

    ~RatioPrinter()
    {
        for (const char* conversion : Conversions) {
            const auto peer = Timings().find(std::string("libyuv ") + conversion);
            for (const int backend : Backends) {
                const auto ours = Timings().find(BlitterTiming(backend, conversion));
                if (ours != Timings().end() && peer != Timings().end() && peer->second > 0)
                    std::printf("%s [%s] ratio vs libyuv: %.3f\n", conversion, NuGetSIMDBackendName(backend),
                                ours->second / peer->second);
            }
        }
    }
} ratioPrinter;

// A converter of libyuv: (source, stride, destination, stride, width, height).
using LibyuvConverter = int (*)(const uint8_t*, int, uint8_t*, int, int, int);

struct Libyuv {
    void* Handle = dlopen("libyuv.so.0", RTLD_NOW | RTLD_LOCAL);

    LibyuvConverter Find(const char* name) const
    {
        return Handle ? reinterpret_cast<LibyuvConverter>(dlsym(Handle, name)) : nullptr;
    }
};

const Libyuv& Peer()
{
    static const Libyuv peer;
    return peer;
}

struct Image {
    std::vector<uint8_t> Pixels;
    NuImageDescEx Desc;

    explicit Image(NU_PIXELFORMAT format)
    {
        NuPixelFormat2ImageDesc(format, Desc);
        Desc.Width = Size;
        Desc.Height = Size;
        Desc.BytesPerLine = Size * Desc.BitsPerPixel / 8;
        Pixels.resize(static_cast<size_t>(Desc.BytesPerLine) * Size);
        std::mt19937 random(42);
        for (uint8_t& byte : Pixels)
            byte = static_cast<uint8_t>(random());
        Desc.Image = Pixels.data();
    }
};

void Record(benchmark::State& state, const std::string& name, double seconds)
{
    const double images = static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(images) * Size * Size);
    if (images <= 0)
        return;
    // The fastest run stands for each side: the machine may be shared, and
    // a slow run says more about the neighbours than about the code.
    const auto found = Timings().find(name);
    if (found == Timings().end() || seconds / images < found->second)
        Timings()[name] = seconds / images;
}

void Blitter(benchmark::State& state, int backend, const char* conversion, NU_PIXELFORMAT source,
             NU_PIXELFORMAT destination)
{
    NuSetSIMDOverride(backend);
    if (NuGetSIMDEffectiveBackend() != backend) {
        NuSetSIMDOverride(NU_SIMD_BACKEND_AUTO);
        state.SkipWithError("the processor lacks this back end");
        return;
    }
    const Image input(source);
    Image output(destination);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TheBlitter.DoBlit(input.Desc, output.Desc);
        benchmark::DoNotOptimize(output.Pixels.data());
    }
    Record(state, BlitterTiming(backend, conversion),
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    NuSetSIMDOverride(NU_SIMD_BACKEND_AUTO);
}

void PeerLibrary(benchmark::State& state, const char* conversion, const char* function, NU_PIXELFORMAT source,
                 NU_PIXELFORMAT destination)
{
    const LibyuvConverter convert = Peer().Find(function);
    if (!convert) {
        state.SkipWithError("libyuv.so.0 is not installed");
        return;
    }
    const Image input(source);
    Image output(destination);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        convert(input.Pixels.data(), input.Desc.BytesPerLine, output.Pixels.data(), output.Desc.BytesPerLine, Size,
                Size);
        benchmark::DoNotOptimize(output.Pixels.data());
    }
    Record(state, std::string("libyuv ") + conversion,
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// libyuv's "ARGB" lies in memory as blue, green, red, alpha, its "RGB24" as
// blue, green, red and its "ABGR" as red, green, blue, alpha: the layouts
// of _32_ARGB8888, _24_RGB888 and _32_ABGR8888.
struct Pair {
    const char* conversion;
    const char* function;
    NU_PIXELFORMAT source;
    NU_PIXELFORMAT destination;
};

const Pair Pairs[] = {
    {Conversions[0], "ARGBToRGB565", _32_ARGB8888, _16_RGB565},
    {Conversions[1], "RGB565ToARGB", _16_RGB565, _32_ARGB8888},
    {Conversions[2], "ARGBToRGB24", _32_ARGB8888, _24_RGB888},
    {Conversions[3], "RGB24ToARGB", _24_RGB888, _32_ARGB8888},
    {Conversions[4], "ARGBToABGR", _32_ARGB8888, _32_ABGR8888},
    {Conversions[5], "ARGBToARGB4444", _32_ARGB8888, _16_ARGB4444},
};

[[maybe_unused]] const bool registered = [] {
    for (const Pair& pair : Pairs) {
        for (const int backend : Backends)
            benchmark::RegisterBenchmark(
                (std::string("Blitter/") + NuGetSIMDBackendName(backend) + "/" + pair.conversion).c_str(), Blitter,
                backend, pair.conversion, pair.source, pair.destination);
        benchmark::RegisterBenchmark((std::string("Libyuv/") + pair.conversion).c_str(), PeerLibrary, pair.conversion,
                                     pair.function, pair.source, pair.destination);
    }
    return true;
}();

} // namespace
