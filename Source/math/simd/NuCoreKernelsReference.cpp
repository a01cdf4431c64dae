// Scalar variant of the core kernels.
#include "NuCoreKernels.h"
#include "NuCoreKernelsCommon.h"

#include "NuMatrix.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstring>

using namespace NuCoreKernelsCommon;

namespace {

// Elements move as whole 32-bit words; memcpy keeps unaligned strides legal.
template <unsigned Size>
inline void MoveElement(uint8_t* destination, const uint8_t* source)
{
    // With the size fixed at compile time the compiler can turn this into a few plain moves.
    std::memcpy(destination, source, Size);
}

inline void MoveWords(uint8_t* destination, const uint8_t* source, unsigned size)
{
    // Relies on the argument checks having refused sizes that are not multiples of 4; a size of 6
    // would otherwise move 8 bytes. A size of 20 moves words at offsets 0, 4, 8, 12 and 16.
    for (unsigned offset = 0; offset < size; offset += 4)
        std::memcpy(destination + offset, source + offset, 4);
}

// The value is copied to a local first, so it may lie inside the destination without changing
// while the loop writes. Bytes between elements are not touched when the stride exceeds the size.
template <unsigned Size>
void FillFixed(int count, uint8_t* destination, unsigned stride, const uint8_t* value)
{
    uint8_t element[Size];
    std::memcpy(element, value, Size);
    for (int k = 0; k < count; ++k, destination += stride)
        MoveElement<Size>(destination, element);
}

int FillStructure(int count, void* destination, unsigned stride, unsigned size, const void* value)
{
    if (!FillArgumentsValid(count, destination, stride, size, value))
        return 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint8_t* in = static_cast<const uint8_t*>(value);
    // The common sizes get a loop with a constant element size; other multiples of 4 go word by
    // word with the same result.
    switch (size) {
    case 4:
        FillFixed<4>(count, out, stride, in);
        break;
    case 8:
        FillFixed<8>(count, out, stride, in);
        break;
    case 12:
        FillFixed<12>(count, out, stride, in);
        break;
    case 16:
        FillFixed<16>(count, out, stride, in);
        break;
    default:
        for (int k = 0; k < count; ++k, out += stride)
            MoveWords(out, in, size);
        break;
    }
    return 1;
}

// Elements are copied one by one in ascending order, so overlapping arrays are not handled as a
// move: a destination one stride past the source, with equal strides, repeats the first element.
template <unsigned Size>
void CopyFixed(int count, uint8_t* destination, unsigned destinationStride, const uint8_t* source,
               unsigned sourceStride)
{
    for (int k = 0; k < count; ++k, destination += destinationStride, source += sourceStride)
        MoveElement<Size>(destination, source);
}

int CopyStructure(int count, void* destination, unsigned destinationStride, unsigned size, const void* source,
                  unsigned sourceStride)
{
    if (!CopyArgumentsValid(count, destination, destinationStride, size, source, sourceStride))
        return 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    switch (size) {
    case 4:
        CopyFixed<4>(count, out, destinationStride, in, sourceStride);
        break;
    case 8:
        CopyFixed<8>(count, out, destinationStride, in, sourceStride);
        break;
    case 12:
        CopyFixed<12>(count, out, destinationStride, in, sourceStride);
        break;
    case 16:
        CopyFixed<16>(count, out, destinationStride, in, sourceStride);
        break;
    default:
        for (int k = 0; k < count; ++k, out += destinationStride, in += sourceStride)
            MoveWords(out, in, size);
        break;
    }
    return 1;
}

// The destination is filled densely in index order while the source is read at index times stride.
// That offset is an unsigned 32-bit value, so on a 64-bit platform index -1 with stride 12 gives
// 4294967284, not a step back. Indices are not checked against the source's length; the caller
// must keep them in range.
template <unsigned Size>
void IndexedFixed(uint8_t* destination, unsigned destinationStride, const uint8_t* source, unsigned sourceStride,
                  const int* indices, int indexCount)
{
    for (int k = 0; k < indexCount; ++k, destination += destinationStride)
        MoveElement<Size>(destination, source + IndexedOffset(indices[k], sourceStride));
}

// Unlike CopyStructure, this accepts zero strides: a zero source stride reads the first element
// for every index, and a zero destination stride leaves only the last element copied.
int IndexedCopy(const NuStridedData& destination, const NuStridedData& source, unsigned size, const int* indices,
                int indexCount)
{
    if (!IndexedArgumentsValid(destination, source, size, indices, indexCount))
        return 0;
    uint8_t* out = static_cast<uint8_t*>(destination.Ptr);
    const uint8_t* in = static_cast<const uint8_t*>(source.Ptr);
    const unsigned outStride = destination.Stride;
    const unsigned inStride = source.Stride;
    switch (size) {
    case 4:
        IndexedFixed<4>(out, outStride, in, inStride, indices, indexCount);
        break;
    case 8:
        IndexedFixed<8>(out, outStride, in, inStride, indices, indexCount);
        break;
    case 12:
        IndexedFixed<12>(out, outStride, in, inStride, indices, indexCount);
        break;
    case 16:
        IndexedFixed<16>(out, outStride, in, inStride, indices, indexCount);
        break;
    // Sizes 20 and 24 have their own loops here, while FillStructure and CopyStructure send them
    // through the word loop.
    case 20:
        IndexedFixed<20>(out, outStride, in, inStride, indices, indexCount);
        break;
    case 24:
        IndexedFixed<24>(out, outStride, in, inStride, indices, indexCount);
        break;
    default:
        for (int k = 0; k < indexCount; ++k, out += outStride)
            MoveWords(out, in + IndexedOffset(indices[k], inStride), size);
        break;
    }
    return 1;
}

// The factor is not clamped: from 10 to 20, a factor of 0.25 gives 12.5 and 1.5 gives 25. Each
// element is read before it is written, so the result may be the same array as either source.
void InterpolateFloatArray(void* result, const void* a, const void* b, float factor, int count)
{
    if (!InterpolateArgumentsValid(result, a, b, count))
        return;
    float* out = static_cast<float*>(result);
    const float* from = static_cast<const float*>(a);
    const float* to = static_cast<const float*>(b);
    for (int i = 0; i < count; ++i)
        out[i] = from[i] + (to[i] - from[i]) * factor;
}

void InterpolateVectorArray(void* result, const void* a, const void* b, float factor, int count, unsigned resultStride,
                            unsigned sourceStride)
{
    if (!InterpolateArgumentsValid(result, a, b, count))
        return;
    uint8_t* out = static_cast<uint8_t*>(result);
    const uint8_t* from = static_cast<const uint8_t*>(a);
    const uint8_t* to = static_cast<const uint8_t*>(b);
    for (int i = 0; i < count; ++i) {
        // Unsigned, so that the offsets below wrap modulo 2^32 as in IndexedOffset.
        const uint32_t index = static_cast<uint32_t>(i);
        float source[3];
        float target[3];
        std::memcpy(source, from + index * sourceStride, sizeof source);
        std::memcpy(target, to + index * sourceStride, sizeof target);
        // Both inputs are read in full before the result is stored, which allows blending in place
        // when the strides agree. Only 12 bytes are written per element; the rest of each stride
        // keeps its contents.
        float blended[3];
        for (int c = 0; c < 3; ++c)
            blended[c] = source[c] + (target[c] - source[c]) * factor;
        std::memcpy(out + index * resultStride, blended, sizeof blended);
    }
}

struct Homogeneous
{
    // x, y, z and w after the matrix, with w at index 3.
    float v[4];
};

// The transformed box: the Min corner and the three edge vectors.
struct BoxImage
{
    Homogeneous origin;
    Homogeneous edge[3];

    BoxImage(const NuMatrix& m, const NuBbox& box)
    {
        const float minimum[3] = { box.Min.x, box.Min.y, box.Min.z };
        const float delta[3] = { box.Max.x - box.Min.x, box.Max.y - box.Min.y, box.Max.z - box.Min.z };
        for (int j = 0; j < 4; ++j) {
            // The point is a row vector, so row 3 of the matrix is the translation. The terms are
            // added one at a time in a fixed order because float sums depend on it, and another
            // order could change the last bits.
            origin.v[j] = minimum[0] * m.Data[0][j];
            origin.v[j] = origin.v[j] + minimum[1] * m.Data[1][j];
            origin.v[j] = origin.v[j] + minimum[2] * m.Data[2][j];
            origin.v[j] = origin.v[j] + m.Data[3][j];
            // An edge is a difference of two points, so the translation does not enter.
            for (int axis = 0; axis < 3; ++axis)
                edge[axis].v[j] = delta[axis] * m.Data[axis][j];
        }
    }

    // Corner bits: 1 adds the X edge, 2 the Y edge, 4 the Z edge, in that order.
    Homogeneous Corner(int bits) const
    {
        // For example, bits 5 adds the X and Z edges and gives the image of (Max.x, Min.y, Max.z).
        Homogeneous corner = origin;
        for (int axis = 0; axis < 3; ++axis)
            if (bits & (1 << axis))
                for (int j = 0; j < 4; ++j)
                    corner.v[j] = corner.v[j] + edge[axis].v[j];
        return corner;
    }
};

// rcpss is accurate to only about 12 bits, so the screen extents built on it are approximate, and
// a true division would give slightly different ones. A w of zero gives infinity.
inline float ReciprocalEstimate(float w) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(w))); }

// Classifies the corners against the clip planes and, when both rectangles are given, projects
// them to the screen. An empty box reports every plane in both flag words, returns 0 and leaves
// the extents alone.
int TransformBox2D(const NuMatrix& matrix, const NuBbox& box, const NuRect* screen, NuRect* extents, unsigned& orFlags,
                   unsigned& andFlags)
{
    if (IsEmptyBox(box)) {
        orFlags = kClipOutAll;
        andFlags = kClipOutAll;
        return 0;
    }
    const BoxImage image(matrix, box);
    // In a box without Z depth, corners 4 to 7 would repeat corners 0 to 3.
    const int cornerCount = box.Max.z - box.Min.z != 0.0f ? 8 : 4;
    Homogeneous corners[8];
    unsigned orWord = 0;
    // All bits start set so that the first corner's flags pass through the AND unchanged; a bit
    // survives only if every corner is outside that plane.
    unsigned andWord = ~0u;
    for (int c = 0; c < cornerCount; ++c) {
        corners[c] = image.Corner(c);
        const unsigned flags = ClipFlags(corners[c].v[0], corners[c].v[1], corners[c].v[2], corners[c].v[3]);
        orWord |= flags;
        andWord &= flags;
    }
    orFlags = orWord;
    andFlags = andWord;
    if (screen && extents) {
        // With all corners outside one plane the projection is skipped, and the extents keep the
        // caller's values except for sides the widening below sets.
        if (andWord == 0) {
            const float halfWidth = (screen->right - screen->left) / 2;
            const float halfHeight = (screen->bottom - screen->top) / 2;
            const float centreX = screen->left + halfWidth;
            const float centreY = screen->top + halfHeight;
            float minX = kSearchStart, minY = kSearchStart, maxX = -kSearchStart, maxY = -kSearchStart;
            for (int c = 0; c < cornerCount; ++c) {
                // The absolute value stops a corner with negative w from being mirrored: x = 2
                // with w = -4 gives about 0.5, not -0.5.
                const float scale = std::fabs(ReciprocalEstimate(corners[c].v[3]));
                // On a screen from 0 to 640, a scaled x of 0.5 lands at 0.5 * 320 + 320 = 480.
                const float sx = scale * corners[c].v[0] * halfWidth + centreX;
                // Subtracted because y points up in clip space and down on the screen: with a
                // height of 480, a scaled y of 0.5 lands at 240 - 120 = 120.
                const float sy = centreY - scale * corners[c].v[1] * halfHeight;
                if (sx < minX)
                    minX = sx;
                if (sx > maxX)
                    maxX = sx;
                if (sy < minY)
                    minY = sy;
                if (sy > maxY)
                    maxY = sy;
            }
            extents->left = minX;
            extents->top = minY;
            extents->right = maxX;
            extents->bottom = maxY;
        }
        // Must follow the projection, whose stores would overwrite the widened sides.
        WidenExtentsForNearClip(*screen, *extents, orWord);
    }
    // A result of 1 is only a maybe: corners that are all outside, but through different planes,
    // leave no common bit.
    return (andWord & kClipOutAll) == 0;
}

void ProjectBoxZExtents(const NuMatrix& matrix, const NuBbox& box, float& zMin, float& zMax)
{
    // Set before the empty test, so an empty box returns an inverted range with zMin above zMax.
    zMin = kSearchStart;
    zMax = -kSearchStart;
    if (IsEmptyBox(box))
        return;
    const DepthCorners corners = SelectDepthCorners(box);
    const BoxImage image(matrix, box);
    for (int c = 0; c < corners.count; ++c) {
        const Homogeneous corner = image.Corner(corners.bits[c]);
        // A negative w counts as depth 0. When z and w are both 0 the quotient is NaN, which fails
        // both comparisons in ExtendDepthRange and leaves the range alone.
        const float depth = Depth(corner.v[2], corner.v[3]);
        ExtendDepthRange(depth, zMin, zMax);
    }
}

void AxisExtents(const void* points, unsigned stride, int count, const NuMatrix& matrix, float& min0, float& max0,
                 float& min1, float& max1, float& min2, float& max2)
{
    // The six outputs keep the caller's values here, whereas ProjectBoxZExtents resets its own for
    // an empty box.
    if (!points || count <= 0)
        return;
    const uint8_t* records = static_cast<const uint8_t*>(points);
    float* minimum[3] = { &min0, &min1, &min2 };
    float* maximum[3] = { &max0, &max1, &max2 };
    for (int i = 0; i < count; ++i) {
        float p[3];
        std::memcpy(p, records + static_cast<uint32_t>(i) * stride, sizeof p);
        for (int axis = 0; axis < 3; ++axis) {
            const float* row = matrix.Data[axis];
            // A plain dot product with the first three floats of the row; no translation is added.
            const float projection = p[0] * row[0] + p[1] * row[1] + p[2] * row[2];
            // The first point must seed both ends, because Extend skips the minimum test whenever
            // it raises the maximum. Starting from far-off limits, the projections 1, 2, 3 would
            // never set the minimum.
            if (i == 0)
                *minimum[axis] = *maximum[axis] = projection;
            Extend(projection, *minimum[axis], *maximum[axis]);
        }
    }
}

} // namespace

// The entries are positional and must follow the member order of NuCoreKernelTable. PtInRect is
// the shared function from NuCoreKernelsCommon; the others are defined above.
const NuCoreKernelTable NuCoreKernelsReference{
    InterpolateFloatArray, InterpolateVectorArray, FillStructure, CopyStructure, IndexedCopy, PtInRect,
    TransformBox2D,        ProjectBoxZExtents,     AxisExtents,
};
