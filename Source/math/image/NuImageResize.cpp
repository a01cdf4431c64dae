// Image resampling to any size through the blitter.
#include "NuBlitEngine.h"
#include "NuMemory.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// Steps and positions are 16.16 fixed point, kept in 64 bits so that sizes
// of 32768 pixels and more do not overflow.
int64_t FixedStep(int sourceSize, int destinationSize)
{
    // Rounding down keeps x * step at or below x * source / destination, so every x below the
    // destination size lands inside the source. Widening from 2 to 3 pixels gives a step of 43690,
    // and column 2 sits at 87380, index 1. The destination size must not be zero, which
    // ResizeImage checks before it picks a filter.
    return static_cast<int64_t>(sourceSize) * 65536 / destinationSize;
}

const uint8_t* SourceRow(const NuImageDescEx& desc, int64_t y)
{
    return desc.Image + static_cast<ptrdiff_t>(y * desc.BytesPerLine);
}

uint8_t* DestinationRow(const NuImageDescEx& desc, int64_t y)
{
    return desc.Image + static_cast<ptrdiff_t>(y * desc.BytesPerLine);
}

// The two source columns (or rows) around a position and its fraction.
struct Sample
{
    int64_t Near;
    int64_t Far;
    uint32_t Fraction;
};

// Splits a 16.16 position into an index and a 16-bit fraction. Only Far is clamped, because
// positions built from FixedStep already keep Near inside the source. From 2 to 4 columns the step
// is 32768, so column 3 is at 98304: Near is 1, Far is held at 1 instead of 2, and the edge pixel
// blends with itself.
Sample SampleAt(int64_t position, int sourceSize)
{
    const int64_t index = position >> 16;
    return { index, std::min<int64_t>(index + 1, sourceSize - 1), static_cast<uint32_t>(position & 0xFFFF) };
}

// Reference arithmetic: 16-bit weights, each pass rounded down.
uint32_t BlendExact(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx, uint32_t fy)
{
    // The two weights add up to 65536, so a sum is at most 255 x 65536 and fits 32 bits. Halfway
    // between 100 and 200 (fx = 32768) gives 150.
    const uint32_t top = (fx * p01 + (65536 - fx) * p00) >> 16;
    const uint32_t bottom = (fx * p11 + (65536 - fx) * p10) >> 16;
    return (top * (65536 - fy) + bottom * fy) >> 16;
}

// Reference filtering, channel by channel, of pixels of `bytes` bytes.
void ResizeBilinearExact(const NuImageDescEx& source, const NuImageDescEx& destination, int bytes)
{
    const int64_t horizontalStep = FixedStep(source.Width, destination.Width);
    const int64_t verticalStep = FixedStep(source.Height, destination.Height);
    for (int y = 0; y < destination.Height; ++y) {
        const Sample row = SampleAt(y * verticalStep, source.Height);
        const uint8_t* near = SourceRow(source, row.Near);
        const uint8_t* far = SourceRow(source, row.Far);
        uint8_t* out = DestinationRow(destination, y);
        for (int x = 0; x < destination.Width; ++x) {
            const Sample column = SampleAt(x * horizontalStep, source.Width);
            const int64_t c0 = column.Near * bytes;
            const int64_t c1 = column.Far * bytes;
            // Each byte is blended on its own, alpha included, so channel order does not matter,
            // but a channel must fill a whole byte.
            for (int channel = 0; channel < bytes; ++channel)
                out[bytes * static_cast<int64_t>(x) + channel] =
                    static_cast<uint8_t>(BlendExact(near[c0 + channel], near[c1 + channel], far[c0 + channel],
                                                    far[c1 + channel], column.Fraction, row.Fraction));
        }
    }
}

// Vector-mode arithmetic: rounded weights of 1/256 (SSE2, which every
// x86-64 processor has).
uint32_t Weight256(uint32_t fraction) { return (65664 - fraction) >> 8; }

// Two pixels of a row in 16-bit lanes, weighted by the lanes of weights
// (w for the first pixel, 256 - w for the second) and summed: every
// product and sum fits 16 bits, 256 x 255 at most.
__m128i WeightedPair(__m128i pair, __m128i weights)
{
    const __m128i products = _mm_mullo_epi16(_mm_unpacklo_epi8(pair, _mm_setzero_si128()), weights);
    // Adding the upper half onto the lower leaves the blended pixel in the low four lanes; the
    // upper four hold only the second product and are dropped by the caller. The shift is logical
    // because sums can pass 32767: 100 and 200 weighted 64 and 192 give 44800, then 175.
    return _mm_srli_epi16(_mm_add_epi16(products, _mm_srli_si128(products, 8)), 8);
}

// The weight belongs to the near pixel and must lie in 0 to 256. Weight256 gives 256 at fraction
// 0, 128 at 32768 and 0 at 65535.
__m128i PairWeights(uint32_t weight)
{
    const short first = static_cast<short>(weight);
    const short second = static_cast<short>(256 - weight);
    return _mm_setr_epi16(first, first, first, first, second, second, second, second);
}

// Places the near pixel in the low four bytes and the far one after it, the order WeightedPair
// expects. Copying through memcpy lets rows start at any alignment.
__m128i LoadPair(const uint8_t* row, int64_t nearOffset, int64_t farOffset)
{
    uint32_t nearPixel;
    uint32_t farPixel;
    std::memcpy(&nearPixel, row + nearOffset, 4);
    std::memcpy(&farPixel, row + farOffset, 4);
    return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(nearPixel)),
                              _mm_cvtsi32_si128(static_cast<int>(farPixel)));
}

struct ColumnSample
{
    __m128i Weights;
    int64_t NearOffset; // in bytes
    int64_t FarOffset;
};

// Describes a tightly packed buffer that stays owned by the caller. The row length is computed as
// an int, so the caller must first check that width * 4 fits one.
void FillARGB32Desc(NuImageDescEx& desc, int width, int height, uint8_t* pixels)
{
    desc = NuImageDescEx{};
    desc.Size = 64;
    desc.Width = width;
    desc.Height = height;
    desc.BitsPerPixel = 32;
    desc.BytesPerLine = width * 4;
    desc.RedMask = 0xFF0000;
    desc.GreenMask = 0xFF00;
    desc.BlueMask = 0xFF;
    desc.AlphaMask = 0xFF000000;
    desc.Image = pixels;
}

} // namespace

// The pixel depths are taken from the descriptors, so the 32 in the name does not limit what can
// be passed.
void NuResizeImage32(const NuImageDescEx& source, const NuImageDescEx& destination)
{
    TheBlitter.ResizeImage(source, destination);
}

// Holds the engine's lock for the whole resize, including the blits of ResizeThroughARGB and the
// read of m_Mode. An empty image or a size of zero or less returns with the destination untouched.
void NuBlitEngine::ResizeImage(const NuImageDescEx& source, const NuImageDescEx& destination)
{
    Lock lock(m_Mutex);
    if (!source.Image || !destination.Image || source.Width <= 0 || source.Height <= 0 || destination.Width <= 0 ||
        destination.Height <= 0)
        return;
    const int sourceBytes = source.BitsPerPixel / 8;
    const int destinationBytes = destination.BitsPerPixel / 8;
    if (sourceBytes == 4) {
        if (destinationBytes == 4)
            ResizeBilinear32(source, destination);
        else
            ResizeThroughARGB(source, destination);
    } else if (sourceBytes == 3) {
        if (destinationBytes == 3)
            ResizeBilinear24(source, destination);
        else
            ResizeThroughARGB(source, destination);
    } else if (sourceBytes >= 2 && destinationBytes != sourceBytes) {
        // Two-byte pixels are widened to 32 bits when the depth changes, so the filter sees
        // whole-byte channels.
        ResizeThroughARGB(source, destination);
    } else {
        // Equal depths other than 24 and 32 bits, and sources of under two bytes per pixel, are
        // copied pixel by pixel, because blending their bytes could mix packed fields.
        ResizeNearestNeighbor(source, destination);
    }
}

void NuBlitEngine::ResizeThroughARGB(const NuImageDescEx& source, const NuImageDescEx& destination)
{
    const size_t sourceBytes = static_cast<size_t>(source.Width) * static_cast<size_t>(source.Height) * 4;
    const size_t destinationBytes =
        static_cast<size_t>(destination.Width) * static_cast<size_t>(destination.Height) * 4;
    // The row length of both temporary images must fit an int: a width of 536870911 passes,
    // 536870912 does not. The test comes before the allocations, so returning here leaks nothing.
    if (static_cast<int64_t>(source.Width) * 4 > INT32_MAX || static_cast<int64_t>(destination.Width) * 4 > INT32_MAX)
        return;
    uint8_t* sourcePixels = static_cast<uint8_t*>(mynewarray(sourceBytes));
    uint8_t* destinationPixels = static_cast<uint8_t*>(mynewarray(destinationBytes));
    if (sourcePixels && destinationPixels) {
        // Cleared, so that a source the blitter cannot read gives black, not
        // whatever the allocation held.
        std::memset(sourcePixels, 0, sourceBytes);
        NuImageDescEx first;
        NuImageDescEx second;
        FillARGB32Desc(first, source.Width, source.Height, sourcePixels);
        FillARGB32Desc(second, destination.Width, destination.Height, destinationPixels);
        // The order matters: convert to 32 bits, filter, then convert to the destination's format.
        // The second buffer needs no clearing because the filter writes each of its pixels.
        DoBlit(source, first);
        ResizeBilinear32(first, second);
        DoBlit(second, destination);
    }
    mydeletearray(sourcePixels);
    mydeletearray(destinationPixels);
}

void NuBlitEngine::ResizeBilinear32(const NuImageDescEx& source, const NuImageDescEx& destination)
{
    // Mode 1 selects the reference arithmetic, and its results can differ slightly from the vector
    // path. At fraction 100 between 255 and 0 the exact blend gives 254, while the vector weight
    // rounds to 256 and keeps 255.
    if (m_Mode == 1) {
        ResizeBilinearExact(source, destination, 4);
        return;
    }

    const int64_t horizontalStep = FixedStep(source.Width, destination.Width);
    const int64_t verticalStep = FixedStep(source.Height, destination.Height);

    // Column indexes and weights once per destination column, reused on every row.
    XArray<ColumnSample> columns;
    columns.Resize(destination.Width);
    for (int x = 0; x < destination.Width; ++x) {
        const Sample column = SampleAt(x * horizontalStep, source.Width);
        columns[x] = { PairWeights(Weight256(column.Fraction)), column.Near * 4, column.Far * 4 };
    }
    for (int y = 0; y < destination.Height; ++y) {
        const Sample row = SampleAt(y * verticalStep, source.Height);
        const __m128i rowWeights = PairWeights(Weight256(row.Fraction));
        const uint8_t* near = SourceRow(source, row.Near);
        const uint8_t* far = SourceRow(source, row.Far);
        uint8_t* out = DestinationRow(destination, y);
        for (int x = 0; x < destination.Width; ++x) {
            const ColumnSample& column = columns[x];
            const __m128i top = WeightedPair(LoadPair(near, column.NearOffset, column.FarOffset), column.Weights);
            const __m128i bottom = WeightedPair(LoadPair(far, column.NearOffset, column.FarOffset), column.Weights);
            // Only the low halves of top and bottom are joined, so the first row weight applies to
            // the near row and the second to the far row.
            const __m128i vertical = _mm_mullo_epi16(_mm_unpacklo_epi64(top, bottom), rowWeights);
            const __m128i blended = _mm_srli_epi16(_mm_add_epi16(vertical, _mm_srli_si128(vertical, 8)), 8);
            // The lanes are already at most 255, so packing only narrows them and never saturates.
            const uint32_t pixel = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(blended, blended)));
            std::memcpy(out + 4 * static_cast<int64_t>(x), &pixel, 4);
        }
    }
}

void NuBlitEngine::ResizeBilinear24(const NuImageDescEx& source, const NuImageDescEx& destination)
{
    // The vector path moves four bytes per pixel and would run past the last 3-byte pixel of a
    // row, so 24-bit images use the exact filter in every mode.
    ResizeBilinearExact(source, destination, 3);
}

void NuBlitEngine::ResizeNearestNeighbor(const NuImageDescEx& source, const NuImageDescEx& destination)
{
    const int64_t horizontalStep = FixedStep(source.Width, destination.Width);
    const int64_t verticalStep = FixedStep(source.Height, destination.Height);
    // A negative depth becomes 0, since a negative count would turn into a huge size_t in the copy
    // below.
    const int sourceBytes = std::max(source.BitsPerPixel / 8, 0);
    const int destinationBytes = std::max(destination.BitsPerPixel / 8, 0);
    const int copied = std::min(sourceBytes, destinationBytes);
    for (int y = 0; y < destination.Height; ++y) {
        const int64_t sourceY = std::min<int64_t>((y * verticalStep) >> 16, source.Height - 1);
        const uint8_t* in = SourceRow(source, sourceY);
        uint8_t* out = DestinationRow(destination, y);
        for (int x = 0; x < destination.Width; ++x) {
            const int64_t sourceX = std::min<int64_t>((x * horizontalStep) >> 16, source.Width - 1);
            uint8_t* pixel = out + static_cast<int64_t>(x) * destinationBytes;
            std::memcpy(pixel, in + sourceX * sourceBytes, static_cast<size_t>(copied));
            // A deeper destination gets opaque (all ones) bytes above the copied ones.
            std::memset(pixel + copied, 0xFF, static_cast<size_t>(destinationBytes - copied));
        }
    }
}
