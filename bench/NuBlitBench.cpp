// TheBlitter beside libyuv on 1024 x 1024 conversions whose arithmetic the
// two share (truncating reductions, replicating expansions, byte moves), in
// each SIMD back end the processor supports (chosen with NuSetSIMDOverride).
// libyuv is loaded at run time so that only this program depends on it.
// The ratios are printed when the program ends:
// "Blitter/<back end>/<conversion> ratio vs libyuv: X" (below 1 means the
// blitter is faster).
#include "NuBlitEngine.h"
#include "NuSIMDBackend.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <random>
#include <string>
#include <vector>

#include "BenchRatio.h"

namespace {

constexpr int Size = 1024;

const char* const Conversions[] = { "ARGB8888 to RGB565", "RGB565 to ARGB8888", "ARGB8888 to RGB24",
                                    "RGB24 to ARGB8888",  "red/blue swap",      "ARGB8888 to ARGB4444" };

const int Backends[] = { NU_SIMD_BACKEND_NONE, NU_SIMD_BACKEND_SSE2, NU_SIMD_BACKEND_SSSE3, NU_SIMD_BACKEND_AVX2 };

std::string BlitterName(int backend, const char* conversion)
{
    return std::string("Blitter/") + NuGetSIMDBackendName(backend) + "/" + conversion;
}

std::string PeerName(const char* conversion) { return std::string("Libyuv/") + conversion; }

// A converter of libyuv: (source, stride, destination, stride, width, height).
using LibyuvConverter = int (*)(const uint8_t*, int, uint8_t*, int, int, int);

struct Libyuv
{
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

struct Image
{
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

void Blitter(benchmark::State& state, int backend, NU_PIXELFORMAT source, NU_PIXELFORMAT destination)
{
    NuSetSIMDOverride(backend);
    if (NuGetSIMDEffectiveBackend() != backend) {
        NuSetSIMDOverride(NU_SIMD_BACKEND_AUTO);
        state.SkipWithError("the processor lacks this back end");
        return;
    }
    const Image input(source);
    Image output(destination);
    for (auto _ : state) {
        TheBlitter.DoBlit(input.Desc, output.Desc);
        benchmark::DoNotOptimize(output.Pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * Size * Size);
    NuSetSIMDOverride(NU_SIMD_BACKEND_AUTO);
}

void PeerLibrary(benchmark::State& state, const char* function, NU_PIXELFORMAT source, NU_PIXELFORMAT destination)
{
    const LibyuvConverter convert = Peer().Find(function);
    if (!convert) {
        state.SkipWithError("libyuv.so.0 is not installed");
        return;
    }
    const Image input(source);
    Image output(destination);
    for (auto _ : state) {
        convert(input.Pixels.data(), input.Desc.BytesPerLine, output.Pixels.data(), output.Desc.BytesPerLine, Size,
                Size);
        benchmark::DoNotOptimize(output.Pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * Size * Size);
}

// libyuv's "ARGB" lies in memory as blue, green, red, alpha, its "RGB24" as
// blue, green, red and its "ABGR" as red, green, blue, alpha: the layouts
// of _32_ARGB8888, _24_RGB888 and _32_ABGR8888.
struct Pair
{
    const char* conversion;
    const char* function;
    NU_PIXELFORMAT source;
    NU_PIXELFORMAT destination;
};

const Pair Pairs[] = {
    { Conversions[0], "ARGBToRGB565", _32_ARGB8888, _16_RGB565 },
    { Conversions[1], "RGB565ToARGB", _16_RGB565, _32_ARGB8888 },
    { Conversions[2], "ARGBToRGB24", _32_ARGB8888, _24_RGB888 },
    { Conversions[3], "RGB24ToARGB", _24_RGB888, _32_ARGB8888 },
    { Conversions[4], "ARGBToABGR", _32_ARGB8888, _32_ABGR8888 },
    { Conversions[5], "ARGBToARGB4444", _32_ARGB8888, _16_ARGB4444 },
};

[[maybe_unused]] const bool registered = [] {
    for (const Pair& pair : Pairs) {
        for (const int backend : Backends)
            benchmark::RegisterBenchmark(BlitterName(backend, pair.conversion).c_str(), Blitter, backend, pair.source,
                                         pair.destination);
        benchmark::RegisterBenchmark(PeerName(pair.conversion).c_str(), PeerLibrary, pair.function, pair.source,
                                     pair.destination);
    }
    return true;
}();

// The 24-bit conversions are held to the peer's speed on the widest back end.
double TargetOf(int backend, const char* conversion)
{
    const bool rgb24 = conversion == Conversions[2] || conversion == Conversions[3];
    return backend == NU_SIMD_BACKEND_AVX2 && rgb24 ? 1.0 : 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* conversion : Conversions)
        for (const int backend : Backends)
            BenchRatio::PrintRatio(BlitterName(backend, conversion).c_str(), PeerName(conversion).c_str(), "libyuv",
                                   TargetOf(backend, conversion));
    benchmark::Shutdown();
    return 0;
}
