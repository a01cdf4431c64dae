// Decoding speed of the picture readers in MB/s of decoded pixels, beside
// stb_image on the same BMP and TGA files and SDL2 on the files stb_image
// does not read (RLE8 BMP) and on PCX (SDL2_image). The ratio is our time
// over the peer's (below 1: ours is faster); the target is printed beside it.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <stb/stb_image.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "BenchRatio.h"
#include "BmpDecoder.h"
#include "BmpEncoder.h"
#include "PcxDecoder.h"
#include "PictureSource.h"
#include "TgaDecoder.h"
#include "TgaEncoder.h"

namespace {

// At 4096 the picture has 256 blocks of 16 pixels each way, so x / 16 runs from 0 to 255 and fits
// a byte.
constexpr int Side = 4096;
// 4 x 4096 x 4096 is 67,108,864 bytes. Every benchmark here reports this amount per iteration.
constexpr int64_t DecodedBytes = 4ll * Side * Side;

// Blocks of 16 pixels of one colour with a little noise: runs for the
// run-length formats, varied bytes for the others.
const std::vector<uint8_t>& Pixels()
{
    // Built on the first call and kept until exit, so the views and encoded files all come from
    // one picture.
    static const std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> bgra(static_cast<size_t>(DecodedBytes));
        // The fixed seed gives the same picture, and so the same files, on every run.
        uint32_t noise = 12345;
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x) {
                noise = noise * 1103515245u + 12345u;
                // Bits 16 and up are used because the low bits of such a generator repeat after
                // short periods. About one pixel in seven is speckled.
                const bool speckle = (noise >> 16) % 7 == 0;
                uint8_t* pixel = bgra.data() + (static_cast<size_t>(y) * Side + x) * 4;
                // Only blue gets the noise, so the other channels keep their long runs. The cast
                // wraps modulo 256: block 37 gives 259, stored as 3.
                pixel[0] = static_cast<uint8_t>((x / 16) * 7 + (speckle ? 3 : 0));
                pixel[1] = static_cast<uint8_t>((y / 16) * 5);
                pixel[2] = static_cast<uint8_t>((x / 16 + y / 16) * 3);
                pixel[3] = static_cast<uint8_t>(255 - x / 16);
            }
        return bgra;
    }();
    return pixels;
}

// The view borrows the static pixels, so it stays valid after return. Lines are 16,384 bytes long
// with no padding.
PictureView View()
{
    PictureView view;
    view.Width = Side;
    view.Height = Side;
    view.BytesPerLine = 4 * Side;
    view.Pixels = Pixels().data();
    return view;
}

// Each file is encoded once, on first use. The benchmarks pass it as an argument, so encoding is
// over before their timed loops begin.
const std::vector<uint8_t>& Bmp24() { static const std::vector<uint8_t> file = BmpEncode(View(), 24); return file; }
const std::vector<uint8_t>& Bmp32() { static const std::vector<uint8_t> file = BmpEncode(View(), 32); return file; }
const std::vector<uint8_t>& BmpRle8() { static const std::vector<uint8_t> file = BmpEncode(View(), 9); return file; }
const std::vector<uint8_t>& TgaRle() { static const std::vector<uint8_t> file = TgaEncode(View(), 32, true); return file; }

// 24-bit PCX in three planes, run-length encoded line by line.
const std::vector<uint8_t>& Pcx24()
{
    static const std::vector<uint8_t> file = [] {
        std::vector<uint8_t> bytes(128, 0);
        bytes[0] = 10;
        bytes[1] = 5;
        bytes[2] = 1;
        bytes[3] = 8;
        // The header holds the last column and row, not the size, low byte first: 4095 is stored
        // as 0xFF, 0x0F. The first column and row stay zero.
        bytes[8] = bytes[10] = (Side - 1) & 0xFF;
        bytes[9] = bytes[11] = (Side - 1) >> 8;
        bytes[65] = 3;
        // Bytes per line of a single plane: 4096 is stored as 0x00, 0x10.
        bytes[66] = Side & 0xFF;
        bytes[67] = Side >> 8;
        bytes[68] = 1;
        const std::vector<uint8_t>& pixels = Pixels();
        for (int y = 0; y < Side; ++y)
            for (int plane = 0; plane < 3; ++plane)
                for (int x = 0; x < Side;) {
                    // PCX stores red, green, then blue, while the pixels are BGRA, so plane 0
                    // reads offset 2 and plane 2 reads offset 0.
                    auto channel = [&](int at) { return pixels[(static_cast<size_t>(y) * Side + at) * 4 + 2 - plane]; };
                    const uint8_t value = channel(x);
                    int run = 1;
                    // The count has six bits, hence the limit of 63. A run also ends with its
                    // plane's line.
                    while (x + run < Side && run < 63 && channel(x + run) == value)
                        ++run;
                    // A byte with both top bits set reads as a count, so even a lone 0xC5 is
                    // written as 0xC1 0xC5. A lone 0x40 goes out bare, and sixteen of 0x20 become
                    // 0xD0 0x20.
                    if (run > 1 || value >= 0xC0)
                        bytes.push_back(static_cast<uint8_t>(0xC0 | run));
                    bytes.push_back(value);
                    x += run;
                }
        return bytes;
    }();
    return file;
}

template <int (*Decode)(PictureSource&, DecodedPicture&, uint64_t)>
void Ours(benchmark::State& state, const std::vector<uint8_t>& file)
{
    for (auto _ : state) {
        // Source and picture are new in each iteration, so their set-up and release are timed, as
        // the peers' are.
        PictureSource source(file.data(), static_cast<int64_t>(file.size()));
        DecodedPicture picture;
        if (Decode(source, picture, PictureMaximumBytes) != PictureOk)
            state.SkipWithError("our decoder failed");
        benchmark::DoNotOptimize(picture.Pixels.get());
    }
    // Counts decoded bytes, not file bytes, so compressed and plain formats can be compared.
    state.SetBytesProcessed(state.iterations() * DecodedBytes);
}

void Stb(benchmark::State& state, const std::vector<uint8_t>& file)
{
    for (auto _ : state) {
        int width = 0, height = 0, components = 0;
        // The final 4 asks for four channels whatever the file holds, so 24-bit files also expand
        // to 32 bits.
        stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &components, 4);
        // SkipWithError does not leave the loop body, so the lines below still run with a null
        // pointer, which stbi_image_free accepts.
        if (!pixels)
            state.SkipWithError("stb_image failed");
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetBytesProcessed(state.iterations() * DecodedBytes);
}

// SDL's surfaces, converted to 32 bits as ours are.
void Sdl(benchmark::State& state, const std::vector<uint8_t>& file, bool pcx)
{
    for (auto _ : state) {
        SDL_RWops* stream = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
        SDL_Surface* surface = pcx ? IMG_LoadPCX_RW(stream) : SDL_LoadBMP_RW(stream, 0);
        // Neither loader closes the stream here (the 0 tells SDL_LoadBMP_RW not to), and the
        // surface no longer needs it.
        SDL_RWclose(stream);
        SDL_Surface* converted = surface ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        if (!converted)
            state.SkipWithError("SDL failed");
        benchmark::DoNotOptimize(converted);
        // The conversion returns a separate surface, so both are freed; SDL_FreeSurface ignores
        // null after a failure.
        SDL_FreeSurface(converted);
        SDL_FreeSurface(surface);
    }
    state.SetBytesProcessed(state.iterations() * DecodedBytes);
}

void BM_Bmp24(benchmark::State& state) { Ours<BmpDecode>(state, Bmp24()); }
void BM_Bmp24Stb(benchmark::State& state) { Stb(state, Bmp24()); }
void BM_Bmp32(benchmark::State& state) { Ours<BmpDecode>(state, Bmp32()); }
void BM_Bmp32Stb(benchmark::State& state) { Stb(state, Bmp32()); }
void BM_BmpRle8(benchmark::State& state) { Ours<BmpDecode>(state, BmpRle8()); }
void BM_BmpRle8Sdl(benchmark::State& state) { Sdl(state, BmpRle8(), false); }
void BM_TgaRle(benchmark::State& state) { Ours<TgaDecode>(state, TgaRle()); }
void BM_TgaRleStb(benchmark::State& state) { Stb(state, TgaRle()); }
void BM_Pcx24(benchmark::State& state) { Ours<PcxDecode>(state, Pcx24()); }
void BM_Pcx24SdlImage(benchmark::State& state) { Sdl(state, Pcx24(), true); }

// These function names are the benchmark names main passes to PrintRatio, so rename both together.
BENCHMARK(BM_Bmp24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bmp24Stb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bmp32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bmp32Stb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpRle8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpRle8Sdl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TgaRle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TgaRleStb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pcx24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pcx24SdlImage)->Unit(benchmark::kMillisecond);

// The target is only printed; missing it does not change the exit code.
void PrintRatio(const char* ours, const char* peer, const char* label, double target)
{
    BenchRatio::PrintRatio(ours, peer, label);
    std::printf("  target: at most %.2f\n", target);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    // The ratios must come after this call, since the times do not exist before it.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatio("BM_Bmp24", "BM_Bmp24Stb", "stb_image", 1.0);
    PrintRatio("BM_Bmp32", "BM_Bmp32Stb", "stb_image", 1.0);
    PrintRatio("BM_BmpRle8", "BM_BmpRle8Sdl", "SDL2 (stb_image reads no RLE8)", 1.0);
    PrintRatio("BM_TgaRle", "BM_TgaRleStb", "stb_image", 1.0);
    PrintRatio("BM_Pcx24", "BM_Pcx24SdlImage", "SDL2_image", 1.0);
    benchmark::Shutdown();
    return 0;
}
