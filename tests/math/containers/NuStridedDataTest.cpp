/*
 * Checks the strided fill, copy and indexed copy by running the same cases through the public
 * functions and through the reference and vector kernel tables, which must all give the same
 * results. Sources are counting bytes and destinations start as a filler byte, so a wrong offset
 * and a write outside an element both show up. The functions return 1 when they have done the work
 * and 0 when they refuse their arguments, and a refused call must leave the destination as it was.
 * Accepted element sizes are multiples of 4.
 */
#include "NuCoreKernels.h"
#include "NuStridedCopy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Filler for destinations. The sources of the successful copies and fills that check for it never
// contain this byte, so finding it means that nothing was written there.
constexpr uint8_t kUntouched = 0xEE;

// Each case runs through the public function and through both table variants.
struct Variant
{
    // Printed with a failure to tell which implementation went wrong.
    const char* name;
    // Arguments are the count, the destination, its stride, the element size and the value; copy
    // takes the source's stride as well. Strides and sizes are in bytes.
    int (*fill)(int, void*, unsigned, unsigned, const void*);
    int (*copy)(int, void*, unsigned, unsigned, const void*, unsigned);
    // The destination comes before the source, then the element size, the indices and their count.
    int (*indexed)(const NuStridedData&, const NuStridedData&, unsigned, const int*, int);
};

// Taking the functions straight from both tables tests each implementation by itself, whichever
// one the public functions lead to.
std::vector<Variant> Variants()
{
    return {
        { "public", NuFillStructure, NuCopyStructure, NuIndexedCopy },
        { "reference", NuCoreKernelsReference.FillStructure, NuCoreKernelsReference.CopyStructure,
          NuCoreKernelsReference.IndexedCopy },
        { "vector", NuCoreKernelsVector.FillStructure, NuCoreKernelsVector.CopyStructure,
          NuCoreKernelsVector.IndexedCopy },
    };
}

// Bytes that rise by one from the first value and wrap after 255, so Counting(256, 1) ends in 255,
// 0. Up to 256 bytes no value repeats, so data taken from the wrong offset cannot match by chance.
std::vector<uint8_t> Counting(size_t size, uint8_t first)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

bool AllUntouched(const std::vector<uint8_t>& bytes)
{
    for (uint8_t byte : bytes)
        if (byte != kUntouched)
            return false;
    return true;
}

} // namespace

TEST(NuStridedData, CopyAndFillRefuseBadArgumentsAndWriteNothing)
{
    const std::vector<uint8_t> source = Counting(256, 1);
    struct Case
    {
        const char* what;
        int count;
        bool nullDestination;
        bool nullSource;
        unsigned destinationStride;
        unsigned size;
        unsigned sourceStride;
    };
    // Each row breaks one argument and keeps the others valid, so a refusal can only come from the
    // argument it names. The valid values, 4 elements at a stride of 32, stay within the 256
    // bytes.
    const Case cases[] = {
        { "size 6", 4, false, false, 32, 6, 32 },           { "size 0", 4, false, false, 32, 0, 32 },
        { "size 2", 4, false, false, 32, 2, 32 },           { "count 0", 0, false, false, 32, 16, 32 },
        { "negative count", -3, false, false, 32, 16, 32 }, { "null destination", 4, true, false, 32, 16, 32 },
        { "null source", 4, false, true, 32, 16, 32 },      { "destination stride 0", 4, false, false, 0, 16, 32 },
        { "source stride 0", 4, false, false, 32, 16, 0 },
    };
    for (const Variant& variant : Variants()) {
        for (const Case& c : cases) {
            std::vector<uint8_t> destination(256, kUntouched);
            void* out = c.nullDestination ? nullptr : destination.data();
            const void* in = c.nullSource ? nullptr : source.data();
            EXPECT_EQ(variant.copy(c.count, out, c.destinationStride, c.size, in, c.sourceStride), 0)
                << variant.name << " copy, " << c.what;
            // The fill has no source stride.
            if (c.sourceStride != 0) {
                // In the row with source stride 0 the other arguments are good, so a fill would
                // succeed there and spoil the untouched check below.
                EXPECT_EQ(variant.fill(c.count, out, c.destinationStride, c.size, in), 0)
                    << variant.name << " fill, " << c.what;
            }
            // Both calls share one destination, so this covers the copy and the fill together.
            EXPECT_TRUE(AllUntouched(destination)) << variant.name << ", " << c.what;
        }
    }
}

TEST(NuStridedData, IndexedCopyRefusesBadArgumentsAndWritesNothing)
{
    const std::vector<uint8_t> sourceBytes = Counting(256, 1);
    const int indices[] = { 2, 0 };
    for (const Variant& variant : Variants()) {
        std::vector<uint8_t> destinationBytes(256, kUntouched);
        const NuStridedData destination(destinationBytes.data(), 12);
        // The view takes a writable pointer for either role, hence the cast; the indexed copy only
        // reads through its source.
        const NuStridedData source(const_cast<uint8_t*>(sourceBytes.data()), 12);
        const NuStridedData nowhere(nullptr, 12);
        // The calls break one argument each: the count (0 and -1), the size (10 and 0), the index
        // list, the destination and the source.
        EXPECT_EQ(variant.indexed(destination, source, 12, indices, 0), 0) << variant.name;
        EXPECT_EQ(variant.indexed(destination, source, 12, indices, -1), 0) << variant.name;
        EXPECT_EQ(variant.indexed(destination, source, 10, indices, 2), 0) << variant.name;
        EXPECT_EQ(variant.indexed(destination, source, 0, indices, 2), 0) << variant.name;
        EXPECT_EQ(variant.indexed(destination, source, 12, nullptr, 2), 0) << variant.name;
        EXPECT_EQ(variant.indexed(nowhere, source, 12, indices, 2), 0) << variant.name;
        EXPECT_EQ(variant.indexed(destination, nowhere, 12, indices, 2), 0) << variant.name;
        EXPECT_TRUE(AllUntouched(destinationBytes)) << variant.name;
    }
}

TEST(NuStridedData, CopyMovesElementsAndLeavesTheGapsBetweenThem)
{
    const std::vector<uint8_t> source = Counting(3 * 32, 1);
    for (const Variant& variant : Variants()) {
        for (unsigned size : { 4u, 8u, 12u, 16u, 20u, 28u }) {
            std::vector<uint8_t> destination(3 * 32, kUntouched);
            ASSERT_EQ(variant.copy(3, destination.data(), 32, size, source.data(), 32), 1) << variant.name;
            for (unsigned byte = 0; byte < destination.size(); ++byte) {
                // With equal strides an element keeps its offset. For size 12, byte 43 is offset
                // 11 of the second element and is copied, while byte 44 is offset 12 and must stay
                // filler.
                const bool copied = byte % 32 < size;
                EXPECT_EQ(destination[byte], copied ? source[byte] : kUntouched)
                    << variant.name << " size " << size << " byte " << byte;
            }
        }
    }
}

TEST(NuStridedData, CopyBetweenDifferentStrides)
{
    // Packed 8-byte pairs spread to a 20-byte stride, as a texture channel is.
    const std::vector<uint8_t> source = Counting(5 * 8, 0x40);
    for (const Variant& variant : Variants()) {
        std::vector<uint8_t> destination(5 * 20, kUntouched);
        ASSERT_EQ(variant.copy(5, destination.data(), 20, 8, source.data(), 8), 1) << variant.name;
        // Element 2 goes from source bytes 16 to 23 to destination bytes 40 to 47, and bytes 48 to
        // 59 stay filler.
        for (unsigned k = 0; k < 5; ++k) {
            EXPECT_EQ(std::memcmp(&destination[k * 20], &source[k * 8], 8), 0) << variant.name << " " << k;
            for (unsigned gap = 8; gap < 20; ++gap)
                EXPECT_EQ(destination[k * 20 + gap], kUntouched) << variant.name << " " << k;
        }
    }
}

TEST(NuStridedData, FillWritesTheValueIntoEveryElement)
{
    const std::vector<uint8_t> value = Counting(40, 0x80);
    for (const Variant& variant : Variants()) {
        for (unsigned size : { 4u, 8u, 12u, 16u, 24u, 40u }) {
            // Larger than the biggest size, 40, so a gap of at least 4 bytes follows each element
            // and an overrun is seen.
            const unsigned stride = 44;
            std::vector<uint8_t> destination(4 * stride, kUntouched);
            ASSERT_EQ(variant.fill(4, destination.data(), stride, size, value.data()), 1) << variant.name;
            for (unsigned byte = 0; byte < destination.size(); ++byte) {
                // The value starts again at each element: byte 47 is offset 3 of the second one
                // and must hold value[3], which is 0x83.
                const unsigned offset = byte % stride;
                EXPECT_EQ(destination[byte], offset < size ? value[offset] : kUntouched)
                    << variant.name << " size " << size << " byte " << byte;
            }
        }
    }
}

TEST(NuStridedData, FillOfColoursAtAVertexStride)
{
    // The renderers fill one packed colour into interleaved vertices.
    const uint32_t colour = 0xFF102030u;
    for (const Variant& variant : Variants()) {
        std::vector<uint32_t> vertices(8 * 6, 0u);
        // A vertex here is 8 words, or 32 bytes, and the fill starts at word 3. It writes words 3,
        // 11, 19 and so on up to 43, and the words between must stay 0.
        ASSERT_EQ(variant.fill(6, &vertices[3], 32, 4, &colour), 1) << variant.name;
        for (size_t i = 0; i < vertices.size(); ++i)
            EXPECT_EQ(vertices[i], i % 8 == 3 ? colour : 0u) << variant.name << " word " << i;
    }
}

TEST(NuStridedData, IndexedCopyTakesSourceElementsInIndexOrder)
{
    const std::vector<uint8_t> sourceBytes = Counting(4 * 12, 1);
    // The indices pick elements from the source; the destination is filled in sequence. Source
    // element 2 lands first and element 0 second.
    const int indices[] = { 2, 0 };
    for (const Variant& variant : Variants()) {
        std::vector<uint8_t> destinationBytes(2 * 16, kUntouched);
        const NuStridedData destination(destinationBytes.data(), 16);
        const NuStridedData source(const_cast<uint8_t*>(sourceBytes.data()), 12);
        ASSERT_EQ(variant.indexed(destination, source, 12, indices, 2), 1) << variant.name;
        EXPECT_EQ(std::memcmp(&destinationBytes[0], &sourceBytes[2 * 12], 12), 0) << variant.name;
        EXPECT_EQ(std::memcmp(&destinationBytes[16], &sourceBytes[0], 12), 0) << variant.name;
        // The destination stride is 16 for 12-byte elements, so 4 bytes after each one must stay
        // filler.
        for (unsigned gap = 12; gap < 16; ++gap) {
            EXPECT_EQ(destinationBytes[gap], kUntouched) << variant.name;
            EXPECT_EQ(destinationBytes[16 + gap], kUntouched) << variant.name;
        }
    }
}

TEST(NuStridedData, IndexedCopyOfEveryUnrolledSize)
{
    // Out of order and with 1 twice, so a source element may be used more than once and five
    // elements are written from four.
    const int indices[] = { 3, 1, 1, 0, 2 };
    for (const Variant& variant : Variants()) {
        for (unsigned size : { 4u, 8u, 12u, 16u, 20u, 24u, 32u }) {
            const unsigned stride = 36;
            const std::vector<uint8_t> sourceBytes = Counting(4 * stride, 7);
            std::vector<uint8_t> destinationBytes(5 * size, kUntouched);
            // The destination is packed, its stride equal to the element size, so a write past one
            // element would run into the next. For size 8, element 1 fills bytes 8 to 15 from
            // source bytes 36 to 43.
            const NuStridedData destination(destinationBytes.data(), size);
            const NuStridedData source(const_cast<uint8_t*>(sourceBytes.data()), stride);
            ASSERT_EQ(variant.indexed(destination, source, size, indices, 5), 1) << variant.name;
            for (unsigned k = 0; k < 5; ++k)
                EXPECT_EQ(std::memcmp(&destinationBytes[k * size], &sourceBytes[indices[k] * stride], size), 0)
                    << variant.name << " size " << size << " element " << k;
        }
    }
}
