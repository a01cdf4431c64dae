// 128-bit variant of the core kernels (SSE2, the x86-64 baseline). Each
// kernel gives bit for bit the results of its scalar counterpart: the same
// operations in the same order, lane by lane.
#include "NuCoreKernels.h"
#include "NuCoreKernelsCommon.h"

#include "NuMatrix.h"

#include <emmintrin.h>

#include <cstring>

using namespace NuCoreKernelsCommon;

namespace {

inline void MoveWord(uint8_t* destination, const uint8_t* source) { std::memcpy(destination, source, 4); }

inline void MoveBlock(uint8_t* destination, const uint8_t* source)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(source)));
}

// 16-byte blocks, then the remaining words.
inline void MoveElement(uint8_t* destination, const uint8_t* source, unsigned size)
{
    unsigned offset = 0;
    for (; offset + 16 <= size; offset += 16)
        MoveBlock(destination + offset, source + offset);
    for (; offset < size; offset += 4)
        MoveWord(destination + offset, source + offset);
}

// An element of a size known at compile time, held in registers: 16-byte
// blocks, then the remaining words as one 8-byte and one 4-byte move.
template <unsigned Size>
struct ElementRegisters
{
    static constexpr unsigned kBlocks = Size / 16;
    static constexpr unsigned kTail = Size % 16;
    __m128i block[kBlocks > 0 ? kBlocks : 1];
    uint64_t pair;
    uint32_t word;

    void Load(const uint8_t* source)
    {
        for (unsigned b = 0; b < kBlocks; ++b)
            block[b] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 16 * b));
        if constexpr (kTail >= 8)
            std::memcpy(&pair, source + 16 * kBlocks, 8);
        if constexpr (kTail % 8 == 4)
            std::memcpy(&word, source + Size - 4, 4);
    }

    void Store(uint8_t* destination) const
    {
        for (unsigned b = 0; b < kBlocks; ++b)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 16 * b), block[b]);
        if constexpr (kTail >= 8)
            std::memcpy(destination + 16 * kBlocks, &pair, 8);
        if constexpr (kTail % 8 == 4)
            std::memcpy(destination + Size - 4, &word, 4);
    }
};

template <unsigned Size>
inline void MoveElement(uint8_t* destination, const uint8_t* source)
{
    ElementRegisters<Size> element;
    element.Load(source);
    element.Store(destination);
}

// Runs body's instance for the element size when it is a common one, and its
// instance 0 (size known only at run time) otherwise.
template <typename Body>
inline void DispatchSize(unsigned size, Body&& body)
{
    switch (size) {
    case 4:
        body.template operator()<4>();
        break;
    case 8:
        body.template operator()<8>();
        break;
    case 12:
        body.template operator()<12>();
        break;
    case 16:
        body.template operator()<16>();
        break;
    case 20:
        body.template operator()<20>();
        break;
    case 24:
        body.template operator()<24>();
        break;
    case 28:
        body.template operator()<28>();
        break;
    case 32:
        body.template operator()<32>();
        break;
    case 36:
        body.template operator()<36>();
        break;
    case 40:
        body.template operator()<40>();
        break;
    case 48:
        body.template operator()<48>();
        break;
    case 64:
        body.template operator()<64>();
        break;
    default:
        body.template operator()<0>();
        break;
    }
}

template <unsigned Size>
inline void Move(uint8_t* destination, const uint8_t* source, unsigned size)
{
    if constexpr (Size == 0)
        MoveElement(destination, source, size);
    else
        MoveElement<Size>(destination, source);
}

int FillStructure(int count, void* destination, unsigned stride, unsigned size, const void* value)
{
    if (!FillArgumentsValid(count, destination, stride, size, value))
        return 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint8_t* in = static_cast<const uint8_t*>(value);
    DispatchSize(size, [=]<unsigned Size>() mutable {
        if constexpr (Size == 0) {
            for (int k = 0; k < count; ++k, out += stride)
                MoveElement(out, in, size);
        } else {
            ElementRegisters<Size> element;
            element.Load(in);
            for (int k = 0; k < count; ++k, out += stride)
                element.Store(out);
        }
    });
    return 1;
}

int CopyStructure(int count, void* destination, unsigned destinationStride, unsigned size, const void* source,
                  unsigned sourceStride)
{
    if (!CopyArgumentsValid(count, destination, destinationStride, size, source, sourceStride))
        return 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    DispatchSize(size, [=]<unsigned Size>() mutable {
        int k = 0;
        if constexpr (Size != 0 && Size <= 32) {
            // Two elements read before either is written: the ranges never
            // overlap, and the loads no longer wait behind the stores.
            for (; k + 2 <= count; k += 2) {
                ElementRegisters<Size> first;
                ElementRegisters<Size> second;
                first.Load(in);
                second.Load(in + sourceStride);
                first.Store(out);
                second.Store(out + destinationStride);
                in += 2 * static_cast<size_t>(sourceStride);
                out += 2 * static_cast<size_t>(destinationStride);
            }
        }
        for (; k < count; ++k, out += destinationStride, in += sourceStride)
            Move<Size>(out, in, size);
    });
    return 1;
}

int IndexedCopy(const NuStridedData& destination, const NuStridedData& source, unsigned size, const int* indices,
                int indexCount)
{
    if (!IndexedArgumentsValid(destination, source, size, indices, indexCount))
        return 0;
    uint8_t* out = static_cast<uint8_t*>(destination.Ptr);
    const uint8_t* in = static_cast<const uint8_t*>(source.Ptr);
    const unsigned outStride = destination.Stride;
    const unsigned inStride = source.Stride;
    DispatchSize(size, [=]<unsigned Size>() mutable {
        for (int k = 0; k < indexCount; ++k, out += outStride)
            Move<Size>(out, in + IndexedOffset(indices[k], inStride), size);
    });
    return 1;
}

inline __m128 Blend(__m128 from, __m128 to, __m128 factor)
{
    return _mm_add_ps(from, _mm_mul_ps(_mm_sub_ps(to, from), factor));
}

inline float Blend(float from, float to, float factor) { return from + (to - from) * factor; }

void InterpolateFloatArray(void* result, const void* a, const void* b, float factor, int count)
{
    if (!InterpolateArgumentsValid(result, a, b, count))
        return;
    float* out = static_cast<float*>(result);
    const float* from = static_cast<const float*>(a);
    const float* to = static_cast<const float*>(b);
    const __m128 factors = _mm_set1_ps(factor);
    int i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps(out + i, Blend(_mm_loadu_ps(from + i), _mm_loadu_ps(to + i), factors));
    for (; i < count; ++i)
        out[i] = Blend(from[i], to[i], factor);
}

void InterpolateVectorArray(void* result, const void* a, const void* b, float factor, int count, unsigned resultStride,
                            unsigned sourceStride)
{
    if (!InterpolateArgumentsValid(result, a, b, count))
        return;
    uint8_t* out = static_cast<uint8_t*>(result);
    const uint8_t* from = static_cast<const uint8_t*>(a);
    const uint8_t* to = static_cast<const uint8_t*>(b);
    int i = 0;
    if (resultStride == 12 && sourceStride == 12) {
        // Four packed vectors are twelve consecutive floats: three blocks.
        const __m128 factors = _mm_set1_ps(factor);
        for (; i + 4 <= count; i += 4) {
            const uint32_t offset = static_cast<uint32_t>(i) * 12u;
            const float* source = reinterpret_cast<const float*>(from + offset);
            const float* target = reinterpret_cast<const float*>(to + offset);
            float* blended = reinterpret_cast<float*>(out + offset);
            const __m128 block0 = Blend(_mm_loadu_ps(source), _mm_loadu_ps(target), factors);
            const __m128 block1 = Blend(_mm_loadu_ps(source + 4), _mm_loadu_ps(target + 4), factors);
            const __m128 block2 = Blend(_mm_loadu_ps(source + 8), _mm_loadu_ps(target + 8), factors);
            _mm_storeu_ps(blended, block0);
            _mm_storeu_ps(blended + 4, block1);
            _mm_storeu_ps(blended + 8, block2);
        }
    }
    for (; i < count; ++i) {
        const uint32_t index = static_cast<uint32_t>(i);
        float source[3];
        float target[3];
        std::memcpy(source, from + index * sourceStride, sizeof source);
        std::memcpy(target, to + index * sourceStride, sizeof target);
        const float blended[3] = { Blend(source[0], target[0], factor), Blend(source[1], target[1], factor),
                                   Blend(source[2], target[2], factor) };
        std::memcpy(out + index * resultStride, blended, sizeof blended);
    }
}

// The transformed box: the Min corner and the three edge vectors.
struct BoxImage
{
    __m128 origin;
    __m128 edge[3];

    BoxImage(const NuMatrix& m, const NuBbox& box)
    {
        const __m128 row0 = _mm_loadu_ps(m.Data[0]);
        const __m128 row1 = _mm_loadu_ps(m.Data[1]);
        const __m128 row2 = _mm_loadu_ps(m.Data[2]);
        const __m128 row3 = _mm_loadu_ps(m.Data[3]);
        origin = _mm_mul_ps(_mm_set1_ps(box.Min.x), row0);
        origin = _mm_add_ps(origin, _mm_mul_ps(_mm_set1_ps(box.Min.y), row1));
        origin = _mm_add_ps(origin, _mm_mul_ps(_mm_set1_ps(box.Min.z), row2));
        origin = _mm_add_ps(origin, row3);
        edge[0] = _mm_mul_ps(_mm_set1_ps(box.Max.x - box.Min.x), row0);
        edge[1] = _mm_mul_ps(_mm_set1_ps(box.Max.y - box.Min.y), row1);
        edge[2] = _mm_mul_ps(_mm_set1_ps(box.Max.z - box.Min.z), row2);
    }

    // Corner bits: 1 adds the X edge, 2 the Y edge, 4 the Z edge, in that order.
    __m128 Corner(int bits) const
    {
        __m128 corner = origin;
        for (int axis = 0; axis < 3; ++axis)
            if (bits & (1 << axis))
                corner = _mm_add_ps(corner, edge[axis]);
        return corner;
    }
};

// The six clip tests of ClipFlags on four corners held as x, y, z and w
// columns, one lane a corner, packed to a byte a corner: Sides holds left,
// right, top and bottom, four bytes each; Depth near and far, then the same
// again.
struct CornerTests
{
    __m128i Sides, Depth;

    CornerTests(__m128 x, __m128 y, __m128 z, __m128 w)
    {
        const __m128 negativeW = _mm_xor_ps(w, _mm_set1_ps(-0.0f));
        const __m128i left = _mm_castps_si128(_mm_cmplt_ps(x, negativeW));
        const __m128i right = _mm_castps_si128(_mm_cmpgt_ps(x, w));
        const __m128i top = _mm_castps_si128(_mm_cmpgt_ps(y, w));
        const __m128i bottom = _mm_castps_si128(_mm_cmplt_ps(y, negativeW));
        const __m128i nearOut = _mm_castps_si128(_mm_cmplt_ps(z, _mm_setzero_ps()));
        const __m128i farOut = _mm_castps_si128(_mm_cmpgt_ps(z, w));
        Sides = _mm_packs_epi16(_mm_packs_epi32(left, right), _mm_packs_epi32(top, bottom));
        const __m128i depth = _mm_packs_epi32(nearOut, farOut);
        Depth = _mm_packs_epi16(depth, depth);
    }
};

// The clip words of ClipFlags or-ed (any: some corner's byte set) and and-ed
// (every: all four bytes set) over the corners, one 32-bit lane a plane; the
// side bits are 0x10 to 0x80 and near and far 0x100 and 0x200, so lane
// order is bit order.
inline void ClipWords(__m128i anySides, __m128i anyDepth, __m128i everySides, __m128i everyDepth, unsigned& orWord,
                      unsigned& andWord)
{
    const __m128i none = _mm_setzero_si128();
    const __m128i all = _mm_set1_epi32(-1);
    const unsigned sidesSeen =
        ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(anySides, none)))) & 0xFu;
    const unsigned depthSeen =
        ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(anyDepth, none)))) & 0x3u;
    const unsigned sidesHeld =
        static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(everySides, all))));
    const unsigned depthHeld =
        static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(everyDepth, all)))) & 0x3u;
    orWord = (sidesSeen << 4) | (depthSeen << 8);
    andWord = (sidesHeld << 4) | (depthHeld << 8);
}

// Screen positions of four corners given as columns (x, y and w of each).
struct ScreenPositions
{
    __m128 x, y;

    ScreenPositions(__m128 cornerX, __m128 cornerY, __m128 w, __m128 halfWidth, __m128 halfHeight, __m128 centreX,
                    __m128 centreY)
    {
        const __m128 absoluteMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        const __m128 scale = _mm_and_ps(_mm_rcp_ps(w), absoluteMask);
        x = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(scale, cornerX), halfWidth), centreX);
        y = _mm_sub_ps(centreY, _mm_mul_ps(_mm_mul_ps(scale, cornerY), halfHeight));
    }
};

int TransformBox2D(const NuMatrix& matrix, const NuBbox& box, const NuRect* screen, NuRect* extents, unsigned& orFlags,
                   unsigned& andFlags)
{
    if (screen && extents)
        *extents = NuRect(kSearchStart, kSearchStart, -kSearchStart, -kSearchStart);
    if (IsEmptyBox(box)) {
        orFlags = kClipOutAll;
        andFlags = kClipOutAll;
        return 0;
    }
    const BoxImage image(matrix, box);
    const bool deep = box.Max.z - box.Min.z != 0.0f;
    // The corners are Corner's sums, in its order, then held as x, y, z and
    // w columns, four corners a block.
    const __m128 corner1 = _mm_add_ps(image.origin, image.edge[0]);
    const __m128 corner2 = _mm_add_ps(image.origin, image.edge[1]);
    const __m128 corner3 = _mm_add_ps(corner1, image.edge[1]);
    __m128 x0 = image.origin, y0 = corner1, z0 = corner2, w0 = corner3;
    _MM_TRANSPOSE4_PS(x0, y0, z0, w0);
    const CornerTests first(x0, y0, z0, w0);
    __m128 x1 = x0, y1 = y0, w1 = w0;
    unsigned orWord = 0;
    unsigned andWord = 0;
    if (deep) {
        __m128 c4 = _mm_add_ps(image.origin, image.edge[2]);
        __m128 c5 = _mm_add_ps(corner1, image.edge[2]);
        __m128 c6 = _mm_add_ps(corner2, image.edge[2]);
        __m128 c7 = _mm_add_ps(corner3, image.edge[2]);
        _MM_TRANSPOSE4_PS(c4, c5, c6, c7);
        x1 = c4, y1 = c5, w1 = c7;
        const CornerTests second(c4, c5, c6, c7);
        ClipWords(_mm_or_si128(first.Sides, second.Sides), _mm_or_si128(first.Depth, second.Depth),
                  _mm_and_si128(first.Sides, second.Sides), _mm_and_si128(first.Depth, second.Depth), orWord, andWord);
    } else {
        ClipWords(first.Sides, first.Depth, first.Sides, first.Depth, orWord, andWord);
    }
    orFlags = orWord;
    andFlags = andWord;
    if (screen && extents) {
        if (andWord == 0) {
            const float halfWidth = (screen->right - screen->left) / 2;
            const float halfHeight = (screen->bottom - screen->top) / 2;
            const __m128 halfWidths = _mm_set1_ps(halfWidth);
            const __m128 halfHeights = _mm_set1_ps(halfHeight);
            const __m128 centreX = _mm_set1_ps(screen->left + halfWidth);
            const __m128 centreY = _mm_set1_ps(screen->top + halfHeight);
            // min_ps(p, m) is "p < m ? p : m", the scalar search's step, and
            // a NaN position keeps m as it does. The lanes meet in another
            // order than the corners', which changes no bit: no position is
            // -0 (a centre made from the screen never is, and neither the
            // sum nor the difference with it can be), and equal floats
            // other than zeros are the same bits.
            const ScreenPositions firstBlock(x0, y0, w0, halfWidths, halfHeights, centreX, centreY);
            __m128 minimumX = _mm_min_ps(firstBlock.x, _mm_set1_ps(kSearchStart));
            __m128 maximumX = _mm_max_ps(firstBlock.x, _mm_set1_ps(-kSearchStart));
            __m128 minimumY = _mm_min_ps(firstBlock.y, _mm_set1_ps(kSearchStart));
            __m128 maximumY = _mm_max_ps(firstBlock.y, _mm_set1_ps(-kSearchStart));
            if (deep) {
                const ScreenPositions secondBlock(x1, y1, w1, halfWidths, halfHeights, centreX, centreY);
                minimumX = _mm_min_ps(secondBlock.x, minimumX);
                maximumX = _mm_max_ps(secondBlock.x, maximumX);
                minimumY = _mm_min_ps(secondBlock.y, minimumY);
                maximumY = _mm_max_ps(secondBlock.y, maximumY);
            }
            // Lanes 0 and 1: x and y, each of lanes 0 and 2 against 1 and 3.
            __m128 minimum = _mm_min_ps(_mm_unpacklo_ps(minimumX, minimumY), _mm_unpackhi_ps(minimumX, minimumY));
            __m128 maximum = _mm_max_ps(_mm_unpacklo_ps(maximumX, maximumY), _mm_unpackhi_ps(maximumX, maximumY));
            minimum = _mm_min_ps(minimum, _mm_movehl_ps(minimum, minimum));
            maximum = _mm_max_ps(maximum, _mm_movehl_ps(maximum, maximum));
            // left, top, right, bottom
            alignas(16) float bounds[4];
            _mm_store_ps(bounds, _mm_movelh_ps(minimum, maximum));
            extents->left = bounds[0];
            extents->top = bounds[1];
            extents->right = bounds[2];
            extents->bottom = bounds[3];
        }
        WidenExtentsForNearClip(*screen, *extents, orWord);
    }
    return (andWord & kClipOutAll) == 0;
}

void ProjectBoxZExtents(const NuMatrix& matrix, const NuBbox& box, float& zMin, float& zMax)
{
    zMin = kSearchStart;
    zMax = -kSearchStart;
    if (IsEmptyBox(box))
        return;
    const DepthCorners corners = SelectDepthCorners(box);
    const BoxImage image(matrix, box);
    for (int c = 0; c < corners.count; ++c) {
        alignas(16) float corner[4];
        _mm_store_ps(corner, image.Corner(corners.bits[c]));
        const float depth = Depth(corner[2], corner[3]);
        ExtendDepthRange(depth, zMin, zMax);
    }
}

void AxisExtents(const void* points, unsigned stride, int count, const NuMatrix& matrix, float& min0, float& max0,
                 float& min1, float& max1, float& min2, float& max2)
{
    if (!points || count <= 0)
        return;
    const uint8_t* records = static_cast<const uint8_t*>(points);
    // Lane i of column j is element [i][j]: one multiply-add chain gives all three projections.
    const __m128 columnX = _mm_setr_ps(matrix.Data[0][0], matrix.Data[1][0], matrix.Data[2][0], 0.0f);
    const __m128 columnY = _mm_setr_ps(matrix.Data[0][1], matrix.Data[1][1], matrix.Data[2][1], 0.0f);
    const __m128 columnZ = _mm_setr_ps(matrix.Data[0][2], matrix.Data[1][2], matrix.Data[2][2], 0.0f);
    auto project = [&](int i) {
        float p[3];
        std::memcpy(p, records + static_cast<uint32_t>(i) * stride, sizeof p);
        __m128 projection = _mm_mul_ps(_mm_set1_ps(p[0]), columnX);
        projection = _mm_add_ps(projection, _mm_mul_ps(_mm_set1_ps(p[1]), columnY));
        return _mm_add_ps(projection, _mm_mul_ps(_mm_set1_ps(p[2]), columnZ));
    };
    __m128 minimum = project(0);
    __m128 maximum = minimum;
    for (int i = 0; i < count; ++i) {
        const __m128 projection = project(i);
        const __m128 raises = _mm_cmpge_ps(projection, maximum);
        const __m128 lowers = _mm_andnot_ps(raises, _mm_cmplt_ps(projection, minimum));
        maximum = _mm_or_ps(_mm_and_ps(raises, projection), _mm_andnot_ps(raises, maximum));
        minimum = _mm_or_ps(_mm_and_ps(lowers, projection), _mm_andnot_ps(lowers, minimum));
    }
    alignas(16) float low[4];
    alignas(16) float high[4];
    _mm_store_ps(low, minimum);
    _mm_store_ps(high, maximum);
    min0 = low[0], max0 = high[0];
    min1 = low[1], max1 = high[1];
    min2 = low[2], max2 = high[2];
}

} // namespace

const NuCoreKernelTable NuCoreKernelsVector{
    InterpolateFloatArray, InterpolateVectorArray, FillStructure, CopyStructure, IndexedCopy, PtInRect,
    TransformBox2D,        ProjectBoxZExtents,     AxisExtents,
};
