// The vector kernels of the blitter against the scalar kernels they replace:
// the same bytes for every row width from 0 to 70 and every start offset 0 to
// 31 of the source and destination rows, on random pixels, in each SIMD back
// end that the processor supports.
#include "NuBlitAlphaKernels.h"
#include "NuBlitConvertKernels.h"
#include "NuBlitEngine.h"
#include "NuSIMDBackend.h"
#include "NuSIMDFeatures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// Widths from 0 to 70 take in the empty row, rows shorter than one vector, and rows of several
// vectors with a remainder. In four-byte pixels a 32-byte vector holds 8, so width 70 gives eight
// full vectors and 6 pixels over.
constexpr int MaxWidth = 70;
constexpr int Offsets = 32;
// 70 * 4 + 32 + 64 = 376 bytes. The longest row at the highest offset ends at 31 + 280 = 311,
// which still leaves 65 guard bytes behind it.
constexpr int RowBytes = MaxWidth * 4 + Offsets + 64; // room for guard bytes after every row

// Kernel sets, as the back ends install them.
constexpr unsigned SSE2Set = 1;
// The sets are single bits, so that a table entry can name several of them and a back end can hold
// several at once.
constexpr unsigned SSSE3Set = 2;
constexpr unsigned AVX2Set = 4;

// Gives the kernel sets that a back end installs. They add up: the AVX2 back end yields 1 | 2 | 4
// = 7, because its own set does not cover every entry. A back end not listed yields 0, which means
// that only scalar kernels are expected.
unsigned SetsOfBackend(int backend)
{
    switch (backend) {
    case NU_SIMD_BACKEND_SSE2:
        return SSE2Set;
    case NU_SIMD_BACKEND_SSSE3:
        return SSE2Set | SSSE3Set;
    case NU_SIMD_BACKEND_AVX2:
        return SSE2Set | SSSE3Set | AVX2Set;
    default:
        return 0;
    }
}

// A byte buffer whose start is 64-byte aligned, so that the offsets 0 to 31
// give every 32-byte alignment of a row.
class AlignedRow
{
public:
    // The 64 extra bytes make room for moving the start forward by up to 63 bytes. An address that
    // is 16 past a 64-byte boundary moves by 48; the outer remainder turns a move of 64 into 0 for
    // an address that is already aligned.
    AlignedRow() : m_Storage(RowBytes + 64)
    {
        const auto address = reinterpret_cast<uintptr_t>(m_Storage.data());
        m_Base = m_Storage.data() + ((64 - address % 64) % 64);
    }

    uint8_t* Base() { return m_Base; }
    // Compares from the aligned start, since two buffers may need different moves within their
    // storage. The whole RowBytes are compared, so a stray write on either side of the row counts
    // as a difference.
    bool operator==(const AlignedRow& other) const { return std::memcmp(m_Base, other.m_Base, RowBytes) == 0; }

private:
    // The storage is never resized after construction, which keeps m_Base valid.
    std::vector<uint8_t> m_Storage;
    uint8_t* m_Base;
};

struct RowJob
{
    // Equal to Destination for the operations that work in place. Width counts pixels, not bytes.
    const uint8_t* Source;
    uint8_t* Destination;
    int Width;
};

// Describes a single row without padding: 70 pixels of 24 bits give 210 bytes per line. Callers
// that only want a kernel chosen pass a null image and width 1. The const_cast is there because
// sources and destinations share one description type.
NuImageDescEx RowDesc(NU_PIXELFORMAT format, int width, const uint8_t* image)
{
    NuImageDescEx desc;
    NuPixelFormat2ImageDesc(format, desc);
    desc.Width = width;
    desc.Height = 1;
    desc.BytesPerLine = width * desc.BitsPerPixel / 8;
    desc.Image = const_cast<uint8_t*>(image);
    return desc;
}

// Builds the argument for calling a format-pair kernel directly. The rows and the stamp are
// assigned after SetupBlitInfo, so that these values stand whatever the setup put there.
NuBlitInfo PairInfo(NU_PIXELFORMAT source, NU_PIXELFORMAT destination, const RowJob& job)
{
    NuBlitInfo info{};
    TheBlitter.SetupBlitInfo(info, RowDesc(source, job.Width, job.Source),
                             RowDesc(destination, job.Width, job.Destination));
    info.SourceRow = job.Source;
    info.DestinationRow = job.Destination;
    info.OperationStamp = 1;
    return info;
}

// A row operation in two forms: the scalar kernel, and what the blitter runs
// in the back end in force.
struct RowCase
{
    std::string Name;
    bool InPlace; // the destination row is also the source
    // Zero for the in-place cases, whose source buffer then stays empty and is never handed to a
    // kernel.
    int SourceBytes;
    int DestinationBytes; // per pixel
    // Plain function pointers, so the lambdas in the tables must not capture. A case that needs
    // more than the RowJob has to get it from a template argument or from currentPair.
    void (*Scalar)(const RowJob&);
    void (*Blitter)(const RowJob&);
};

// Rows that end where their allocation ends, so that the sanitizer sees any
// access past the last pixel.
void ExpectNoAccessPastTheRow(const RowCase& rowCase)
{
    std::mt19937 random(99);
    for (int width = 0; width <= MaxWidth; ++width) {
        // The size is exact, without slack: width 5 at 3 bytes per pixel allocates 15 bytes. At
        // width 0 the vectors are empty and data() may be null, so both forms must accept such a
        // row.
        std::vector<uint8_t> source(static_cast<size_t>(width * rowCase.SourceBytes));
        std::vector<uint8_t> expected(static_cast<size_t>(width * rowCase.DestinationBytes));
        for (uint8_t& byte : source)
            byte = static_cast<uint8_t>(random());
        for (uint8_t& byte : expected)
            byte = static_cast<uint8_t>(random());
        // Both forms have to start from the same destination bytes, because some operations read
        // them or keep part of them, as setting alpha keeps the colour.
        std::vector<uint8_t> actual = expected;
        rowCase.Scalar({ rowCase.InPlace ? expected.data() : source.data(), expected.data(), width });
        rowCase.Blitter({ rowCase.InPlace ? actual.data() : source.data(), actual.data(), width });
        if (expected != actual) {
            ADD_FAILURE() << rowCase.Name << ": width " << width << " in a buffer of its own";
            return;
        }
    }
}

// Runs both forms of a case on identical random rows for every width and
// offset and compares the whole destination buffers, guard bytes included.
void ExpectSameBytes(const RowCase& rowCase)
{
    // The fixed seed makes a failure come back with the same pixels on the next run.
    std::mt19937 random(12345);
    AlignedRow source, expected, actual;
    for (int width = 0; width <= MaxWidth; ++width) {
        // Each width runs 64 pairings. The first 32 give both rows the same offset; the other 32
        // mix the offsets.
        for (int pairing = 0; pairing < 2 * Offsets; ++pairing) {
            const int sourceOffset = pairing % Offsets;
            // As 11 is odd, multiplying by it modulo 32 reaches each destination offset exactly
            // once, and adding the width changes the partners from one width to the next. For
            // width 0 and pairing 33 the source offset is 1 and the destination offset is (11 + 0
            // + 5) % 32 = 16.
            const int destinationOffset = pairing < Offsets ? sourceOffset : (sourceOffset * 11 + width + 5) % Offsets;
            // The buffers are refilled for every pairing. The two destinations get the same byte
            // at each place, so any difference afterwards comes from the kernels.
            for (int i = 0; i < RowBytes; ++i) {
                source.Base()[i] = static_cast<uint8_t>(random());
                expected.Base()[i] = actual.Base()[i] = static_cast<uint8_t>(random());
            }
            const uint8_t* sourceRow = source.Base() + sourceOffset;
            uint8_t* expectedRow = expected.Base() + destinationOffset;
            uint8_t* actualRow = actual.Base() + destinationOffset;
            // In place, each form reads its own buffer. With a shared one, the second form would
            // start from the output of the first.
            rowCase.Scalar({ rowCase.InPlace ? expectedRow : sourceRow, expectedRow, width });
            rowCase.Blitter({ rowCase.InPlace ? actualRow : sourceRow, actualRow, width });
            if (!(expected == actual)) {
                ADD_FAILURE() << rowCase.Name << ": width " << width << ", source offset " << sourceOffset
                              << ", destination offset " << destinationOffset;
                // One mismatch ends the case, as a faulty kernel would otherwise report thousands
                // of pairings.
                return;
            }
        }
    }
    ExpectNoAccessPastTheRow(rowCase);
}

// A format-pair entry and the kernel sets that hold a kernel for it.
struct PairEntry
{
    const char* Name;
    NU_PIXELFORMAT Source;
    NU_PIXELFORMAT Destination;
    // The reference for the output, and also the function the blitter must return when no
    // installed set covers the entry.
    NuBlitFunction Scalar;
    unsigned Sets;
};

// Sets must match what the back ends install, since VectorKernelsReplaceTheEntriesOfTheirSets
// checks it in both directions. RGB888 to ARGB8888 names only the SSE2 set, so the AVX2 back end
// has to keep that kernel. Swapping red and blue, or reversing the four bytes, undoes itself,
// which is why one scalar kernel serves both directions there.
const PairEntry PairEntries[] = {
    { "ARGB8888 to RGB888", _32_ARGB8888, _32_RGB888, NuBlitARGB8888ToRGB888, SSE2Set | AVX2Set },
    { "ARGB8888 to RGB24", _32_ARGB8888, _24_RGB888, NuBlitARGB8888ToRGB24, SSSE3Set | AVX2Set },
    { "ARGB8888 to RGB565", _32_ARGB8888, _16_RGB565, NuBlitARGB8888ToRGB565, SSE2Set | AVX2Set },
    { "ARGB8888 to RGB555", _32_ARGB8888, _16_RGB555, NuBlitARGB8888ToRGB555, SSE2Set | AVX2Set },
    { "ARGB8888 to ARGB1555", _32_ARGB8888, _16_ARGB1555, NuBlitARGB8888ToARGB1555, SSE2Set | AVX2Set },
    { "ARGB8888 to ARGB4444", _32_ARGB8888, _16_ARGB4444, NuBlitARGB8888ToARGB4444, SSE2Set | AVX2Set },
    { "ARGB8888 to ABGR8888", _32_ARGB8888, _32_ABGR8888, NuBlitSwapRedBlue32, SSSE3Set | AVX2Set },
    { "ABGR8888 to ARGB8888", _32_ABGR8888, _32_ARGB8888, NuBlitSwapRedBlue32, SSSE3Set | AVX2Set },
    { "ARGB8888 to RGBA8888", _32_ARGB8888, _32_RGBA8888, NuBlitARGB8888ToRGBA8888, SSSE3Set | AVX2Set },
    { "RGBA8888 to ARGB8888", _32_RGBA8888, _32_ARGB8888, NuBlitRGBA8888ToARGB8888, SSSE3Set | AVX2Set },
    { "ARGB8888 to BGRA8888", _32_ARGB8888, _32_BGRA8888, NuBlitReverseBytes32, SSSE3Set | AVX2Set },
    { "BGRA8888 to ARGB8888", _32_BGRA8888, _32_ARGB8888, NuBlitReverseBytes32, SSSE3Set | AVX2Set },
    { "RGB888 to ARGB8888", _32_RGB888, _32_ARGB8888, NuBlitRGB888ToARGB8888, SSE2Set },
    { "RGB24 to ARGB8888", _24_RGB888, _32_ARGB8888, NuBlitRGB24ToARGB8888, SSSE3Set | AVX2Set },
    { "RGB565 to ARGB8888", _16_RGB565, _32_ARGB8888, NuBlitRGB565ToARGB8888, SSE2Set | AVX2Set },
    { "RGB555 to ARGB8888", _16_RGB555, _32_ARGB8888, NuBlitRGB555ToARGB8888, SSE2Set | AVX2Set },
    { "ARGB1555 to ARGB8888", _16_ARGB1555, _32_ARGB8888, NuBlitARGB1555ToARGB8888, SSE2Set | AVX2Set },
    { "ARGB4444 to ARGB8888", _16_ARGB4444, _32_ARGB8888, NuBlitARGB4444ToARGB8888, SSE2Set | AVX2Set },
};

// Asks the engine anew on each call, so the answer follows the back end in force at that moment.
// The descriptions carry only the formats; there is no image behind them.
NuBlitFunction BlitterKernel(const PairEntry& entry)
{
    return TheBlitter.GetBlitFunction(RowDesc(entry.Source, 1, nullptr), RowDesc(entry.Destination, 1, nullptr));
}

// The pair entry that a RowCase runs (the case functions take no context).
const PairEntry* currentPair = nullptr;

void ScalarPair(const RowJob& job)
{
    currentPair->Scalar(PairInfo(currentPair->Source, currentPair->Destination, job));
}

void BlitterPair(const RowJob& job)
{
    // Two calls in a row: BlitterKernel(*currentPair) returns a function, which is then called
    // with the blit information.
    BlitterKernel (*currentPair)(PairInfo(currentPair->Source, currentPair->Destination, job));
}

// Palette of 200 random 3- or 4-byte entries; indices from 200 on give 0.
std::vector<uint8_t>& Palette()
{
    // Built once and then shared, so both forms look up the same colours. All 1024 bytes are
    // random, including those behind entry 199, so a kernel that used them where the scalar one
    // gives 0 would produce different pixels.
    static std::vector<uint8_t> palette = [] {
        std::vector<uint8_t> bytes(256 * 4);
        std::mt19937 random(7);
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(random());
        return bytes;
    }();
    return palette;
}

// Describes the row as 8-bit indices into Palette(). The entry size decides how the same bytes are
// read: 200 entries take 600 bytes at size 3 and 800 at size 4.
template <int EntrySize>
NuImageDescEx PalettedDesc(const RowJob& job)
{
    NuImageDescEx desc;
    desc.BitsPerPixel = 8;
    desc.Width = job.Width;
    desc.Height = 1;
    desc.BytesPerLine = job.Width;
    desc.PaletteEntries = 200;
    desc.BytesPerPaletteEntry = EntrySize;
    desc.Palette = Palette().data();
    desc.Image = const_cast<uint8_t*>(job.Source);
    return desc;
}

template <int EntrySize>
NuBlitInfo PaletteInfo(const RowJob& job)
{
    NuBlitInfo info{};
    TheBlitter.SetupBlitInfo(info, PalettedDesc<EntrySize>(job), RowDesc(_32_ARGB8888, job.Width, job.Destination));
    info.SourceRow = job.Source;
    info.DestinationRow = job.Destination;
    info.OperationStamp = 1;
    return info;
}

template <int EntrySize>
void ScalarPalette(const RowJob& job)
{
    NuBlitPaletteTo32(PaletteInfo<EntrySize>(job));
}

template <int EntrySize>
void BlitterPalette(const RowJob& job)
{
    // The kernel is looked up with the paletted description itself, as a format-only RowDesc would
    // carry no palette.
    const NuBlitFunction kernel =
        TheBlitter.GetBlitFunction(PalettedDesc<EntrySize>(job), RowDesc(_32_ARGB8888, 1, nullptr));
    kernel(PaletteInfo<EntrySize>(job));
}

// Set and copy alpha on 32-bit pixels, with the alpha in the top byte
// (_32_ARGB8888) or in the low byte (_32_RGBA8888).
template <NU_PIXELFORMAT Format>
NuBlitInfo AlphaInfo(const RowJob& job)
{
    const uint32_t mask = NuGetPixelFormatInfo(Format).AlphaMask;
    // Filled by hand rather than by SetupBlitInfo. Fields not assigned here are zero, so a kernel
    // that comes to need another field needs it added here as well.
    NuBlitInfo info{};
    info.SourceRow = job.Source;
    info.DestinationRow = job.Destination;
    info.Width = job.Width;
    info.DestinationBytesPerPixel = 4;
    info.DestinationAlphaMask = mask;
    info.InverseDestinationAlphaMask = ~mask;
    info.DestinationAlphaShift = static_cast<int32_t>(GetBitShift(mask));
    info.DestinationAlphaBits = 8;
    // Moves the test alpha 0xA5 into place: 0xA5000000 for a mask of 0xFF000000 with shift 24, and
    // 0x000000A5 for a mask of 0xFF with shift 0.
    info.PlacedAlphaValue = (0xA5u << info.DestinationAlphaShift) & mask;
    return info;
}

template <NU_PIXELFORMAT Format>
void ScalarSetAlpha(const RowJob& job)
{
    NuBlitSetAlpha32(AlphaInfo<Format>(job));
}

template <NU_PIXELFORMAT Format>
void BlitterSetAlpha(const RowJob& job)
{
    TheBlitter.GetSetAlphaFunction(RowDesc(Format, 1, nullptr))(AlphaInfo<Format>(job));
}

template <NU_PIXELFORMAT Format>
void ScalarCopyAlpha(const RowJob& job)
{
    NuBlitCopyAlpha32(AlphaInfo<Format>(job));
}

template <NU_PIXELFORMAT Format>
void BlitterCopyAlpha(const RowJob& job)
{
    TheBlitter.GetCopyAlphaFunction(RowDesc(Format, 1, nullptr))(AlphaInfo<Format>(job));
}

// The whole-image operations, on a one-row image, and the scalar forms that
// the engine's own loops and default kernels use.
NuImageDescEx ImageRow(const RowJob& job, NU_PIXELFORMAT format = _32_ARGB8888)
{
    return RowDesc(format, job.Width, job.Destination);
}

// Source and destination are the same row. Only the width and the two rows are set, so this suits
// kernels that need no masks or shifts from the information.
NuBlitInfo InPlaceInfo(const RowJob& job)
{
    NuBlitInfo info{};
    info.Width = job.Width;
    info.SourceRow = job.Destination;
    info.DestinationRow = job.Destination;
    return info;
}

// Four different bytes, so that a fill with bytes in the wrong order is noticed. The 16-bit fill
// is expected to use the low half, 0x51E7.
constexpr uint32_t FillValue = 0x8A3C51E7;

// Each entry pairs a scalar kernel on pixels 0 to Width with the engine call for the same work. At
// width 0 the engine call therefore gets an image without columns and must leave the buffer alone.
const RowCase OperationCases[] = {
    { "palette to 32-bit, 4-byte entries", false, 1, 4, ScalarPalette<4>, BlitterPalette<4> },
    { "palette to 32-bit, 3-byte entries", false, 1, 4, ScalarPalette<3>, BlitterPalette<3> },
    { "set alpha, top byte", true, 0, 4, ScalarSetAlpha<_32_ARGB8888>, BlitterSetAlpha<_32_ARGB8888> },
    { "set alpha, low byte", true, 0, 4, ScalarSetAlpha<_32_RGBA8888>, BlitterSetAlpha<_32_RGBA8888> },
    { "copy alpha, top byte", false, 1, 4, ScalarCopyAlpha<_32_ARGB8888>, BlitterCopyAlpha<_32_ARGB8888> },
    { "copy alpha, low byte", false, 1, 4, ScalarCopyAlpha<_32_RGBA8888>, BlitterCopyAlpha<_32_RGBA8888> },
    { "fill 32-bit", true, 0, 4, [](const RowJob& job) { NuBlitFill32Range(job.Destination, 0, job.Width, FillValue); },
      [](const RowJob& job) { TheBlitter.FillImage(ImageRow(job), FillValue); } },
    { "fill 16-bit", true, 0, 2,
      [](const RowJob& job) { NuBlitFill16Range(job.Destination, 0, job.Width, static_cast<uint16_t>(FillValue)); },
      [](const RowJob& job) { TheBlitter.FillImage(ImageRow(job, _16_RGB565), FillValue); } },
    { "PremultiplyAlpha", true, 0, 4, [](const RowJob& job) { NuBlitPremultiply(InPlaceInfo(job)); },
      [](const RowJob& job) { TheBlitter.PremultiplyAlpha(ImageRow(job)); } },
    { "UnpremultiplyAlpha", true, 0, 4, [](const RowJob& job) { NuBlitUnpremultiply(InPlaceInfo(job)); },
      [](const RowJob& job) { TheBlitter.UnpremultiplyAlpha(ImageRow(job)); } },
    { "SwapRedBlue", true, 0, 4, [](const RowJob& job) { NuBlitSwapRedBlue32(InPlaceInfo(job)); },
      [](const RowJob& job) { TheBlitter.SwapRedBlue(ImageRow(job)); } },
    { "ClearAlpha", true, 0, 4, [](const RowJob& job) { NuBlitClearAlphaRange(job.Destination, 0, job.Width); },
      [](const RowJob& job) { TheBlitter.ClearAlpha(ImageRow(job)); } },
    { "SetFullAlpha", true, 0, 4, [](const RowJob& job) { NuBlitSetFullAlphaRange(job.Destination, 0, job.Width); },
      [](const RowJob& job) { TheBlitter.SetFullAlpha(ImageRow(job)); } },
    { "InvertColors", true, 0, 4, [](const RowJob& job) { NuBlitInvertRange(job.Destination, 0, job.Width); },
      [](const RowJob& job) { TheBlitter.InvertColors(ImageRow(job)); } },
    { "ConvertToGrayscale", true, 0, 4,
      [](const RowJob& job) { NuBlitGrayscaleRange(job.Destination, job.Destination, 0, job.Width); },
      [](const RowJob& job) { TheBlitter.ConvertToGrayscale(ImageRow(job)); } },
    { "MultiplyBlend", false, 4, 4,
      [](const RowJob& job) { NuBlitMultiplyBlendRange(job.Source, job.Destination, 0, job.Width); },
      [](const RowJob& job) {
          TheBlitter.MultiplyBlend(RowDesc(_32_ARGB8888, job.Width, job.Source), ImageRow(job));
      } },
};

// Runs every test once per back end, forcing that back end for the duration. The choice goes
// through an override outside the fixture, so TearDown has to put the automatic choice back for
// the tests that follow.
class NuBlitSIMDTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        // The chooser answers with the requested back end only where the processor supports it;
        // any other answer skips the test, so it is not run on the wrong kernels.
        if (NuChooseSIMDBackend(GetParam(), NuGetSIMDFeatures()) != GetParam())
            GTEST_SKIP() << "the processor lacks " << NuGetSIMDBackendName(GetParam());
        // Both checks are fatal, and a fatal failure in SetUp keeps the test body from running.
        // Without them the body could compare kernels of some other back end and still pass.
        ASSERT_EQ(NuSetSIMDOverride(GetParam()), 1);
        ASSERT_EQ(TheBlitter.GetMode(), GetParam());
    }

    // Runs after a skipped or failed SetUp too, and also undoes the change of back end made inside
    // a test body.
    void TearDown() override { NuSetSIMDOverride(NU_SIMD_BACKEND_AUTO); }
};

TEST_P(NuBlitSIMDTest, FormatPairKernelsGiveTheScalarBytes)
{
    for (const PairEntry& entry : PairEntries) {
        // Set before ExpectSameBytes, because the two case functions read the entry through this
        // pointer.
        currentPair = &entry;
        ExpectSameBytes({ entry.Name, false, NuGetPixelFormatInfo(entry.Source).BitsPerPixel / 8,
                          NuGetPixelFormatInfo(entry.Destination).BitsPerPixel / 8, ScalarPair, BlitterPair });
    }
    currentPair = nullptr;
}

TEST_P(NuBlitSIMDTest, AlphaPaletteFillAndColourKernelsGiveTheScalarBytes)
{
    for (const RowCase& rowCase : OperationCases)
        ExpectSameBytes(rowCase);
}

// Each back end replaces exactly the entries its sets cover; in the AVX2 mode
// the entries the AVX2 set leaves out keep the SSE2 or SSSE3 kernel.
TEST_P(NuBlitSIMDTest, VectorKernelsReplaceTheEntriesOfTheirSets)
{
    const unsigned sets = SetsOfBackend(GetParam());
    std::vector<NuBlitFunction> kernels;
    for (const PairEntry& entry : PairEntries) {
        // Kept in the order of PairEntries, since the second half of the test looks them up by
        // index.
        kernels.push_back(BlitterKernel(entry));
        // ARGB8888 to RGB24 has the sets 2 | 4. Under SSE2 the installed sets are 1, nothing
        // overlaps, and the scalar function must be returned; under SSSE3 they are 1 | 2 and a
        // different function must be.
        EXPECT_EQ(kernels.back() != entry.Scalar, (entry.Sets & sets) != 0) << entry.Name;
    }
    if (GetParam() != NU_SIMD_BACKEND_AVX2)
        return;
    // Changes the back end in mid-test, so that the kernels noted under AVX2 can be held against
    // those of SSSE3. Entries without an AVX2 kernel must be the same function in both.
    ASSERT_EQ(NuSetSIMDOverride(NU_SIMD_BACKEND_SSSE3), 1);
    for (size_t i = 0; i < std::size(PairEntries); ++i) {
        const PairEntry& entry = PairEntries[i];
        EXPECT_EQ(kernels[i] == BlitterKernel(entry), (entry.Sets & AVX2Set) == 0) << entry.Name;
    }
}

// All 65536 pairs of byte values, in every channel at once.
TEST_P(NuBlitSIMDTest, MultiplyBlendAndPremultiplyAreExactForAllBytePairs)
{
    std::vector<uint32_t> first(65536), second(65536), premultiplied(65536);
    for (uint32_t s = 0; s < 256; ++s)
        for (uint32_t d = 0; d < 256; ++d) {
            // Multiplying by 0x01010101 copies a byte into all four channels: 0x2A becomes
            // 0x2A2A2A2A. Index s * 256 + d gives each pair a pixel of its own.
            first[s * 256 + d] = s * 0x01010101u;
            second[s * 256 + d] = d * 0x01010101u;
            // Here s is the alpha and d the value of all three colour channels.
            premultiplied[s * 256 + d] = s << 24 | d * 0x010101u;
        }
    const auto image = [](std::vector<uint32_t>& pixels) {
        NuImageDescEx desc = RowDesc(_32_ARGB8888, 256, reinterpret_cast<uint8_t*>(pixels.data()));
        desc.Height = 256;
        return desc;
    };
    // The product is written to the second image, and PremultiplyAlpha works in place, so the
    // checks below read these two vectors.
    TheBlitter.MultiplyBlend(image(first), image(second));
    TheBlitter.PremultiplyAlpha(image(premultiplied));
    for (uint32_t s = 0; s < 256; ++s)
        for (uint32_t d = 0; d < 256; ++d) {
            // The two operations round differently. MultiplyBlend rounds to nearest and
            // premultiplying rounds down: for 1 and 254 the first gives (254 + 127) / 255 = 1 and
            // the second 254 / 255 = 0. Premultiplying also leaves the alpha byte as it was.
            const uint32_t product = (s * d + 127) / 255;
            ASSERT_EQ(second[s * 256 + d], product * 0x01010101u) << s << " x " << d;
            ASSERT_EQ(premultiplied[s * 256 + d], s << 24 | (s * d / 255) * 0x010101u) << s << " x " << d;
        }
}

INSTANTIATE_TEST_SUITE_P(Backends, NuBlitSIMDTest,
                         ::testing::Values(NU_SIMD_BACKEND_SSE2, NU_SIMD_BACKEND_SSSE3, NU_SIMD_BACKEND_AVX2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // The name becomes part of the test name, so it must be unique and
                             // hold only characters that GoogleTest accepts there.
                             return std::string(NuGetSIMDBackendName(info.param));
                         });

} // namespace
