/*
 * Carries arrays of three-float points through a matrix and places the corners of a box.
 * TransformPointsStrided turns away null or empty input, then chooses by back end and strides:
 * TransformPacked for points that touch, TransformStrided for wider spacing, the scalar loop
 * otherwise. The SIMD paths gather four points into x, y and z registers, transform them together
 * and interleave them again, leaving the remainder to TransformOne. Equal results on every path
 * depend on the same order of multiplications and additions, so the arithmetic must change in all
 * of them together.
 */
#include "NuTransformPoints.h"

#include <emmintrin.h>

#include <cstddef>

#include <cstring>

#include "NuBbox.h"
#include "NuMatrix.h"
#include "NuSIMDBackend.h"

namespace {

// Bytes in one point of three floats; a smaller stride would make neighbouring points overlap.
constexpr uint32_t PackedStride = 12;

// x * row0 + y * row1 + z * row2 + row3, in the order the SIMD path adds.
inline void TransformOne(float* out, const float* in, const NuMatrix& m)
{
    // The inputs are copied out and the result is built in a local array before the write, so out
    // and in may be the same point, as the callers below make them.
    const float x = in[0];
    const float y = in[1];
    const float z = in[2];
    float result[3];
    for (int axis = 0; axis < 3; ++axis)
        result[axis] = ((x * m.Data[0][axis] + y * m.Data[1][axis]) + z * m.Data[2][axis]) + m.Data[3][axis];
    std::memcpy(out, result, sizeof(result));
}

void TransformPacked(float* out, const float* in, const NuMatrix& m, int count)
{
    // Each matrix element is spread over four lanes once, outside the loop, so one multiplication
    // serves four points.
    __m128 column[4][3];
    for (int row = 0; row < 4; ++row)
        for (int axis = 0; axis < 3; ++axis)
            column[row][axis] = _mm_set1_ps(m.Data[row][axis]);
    int index = 0;
    // Four packed points are exactly 12 floats, or three full registers, so nothing is read past
    // the group and a count of 4 needs no scalar step.
    for (; index + 4 <= count; index += 4, in += 12, out += 12) {
        // Three registers hold x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3.
        const __m128 a = _mm_loadu_ps(in);
        const __m128 b = _mm_loadu_ps(in + 4);
        const __m128 c = _mm_loadu_ps(in + 8);
        // The inner shuffle gives x2 x2 x3 x3; the outer one takes lanes 0 and 3 of a and lanes 0
        // and 2 of that, giving x0 x1 x2 x3.
        const __m128 x = _mm_shuffle_ps(a, _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
        // The inner pairs are y0 y0 y1 y1 and y2 y2 y3 y3, and lanes 0 and 2 of each make y0 y1 y2
        // y3. z is gathered the same way.
        const __m128 y = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)),
                                        _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 z = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)),
                                        _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
        __m128 result[3];
        for (int axis = 0; axis < 3; ++axis) {
            // Added as ((x + y) + z) + translation, as in TransformOne; another grouping could
            // round differently.
            __m128 sum = _mm_add_ps(_mm_mul_ps(x, column[0][axis]), _mm_mul_ps(y, column[1][axis]));
            sum = _mm_add_ps(sum, _mm_mul_ps(z, column[2][axis]));
            result[axis] = _mm_add_ps(sum, column[3][axis]);
        }
        const __m128 rx = result[0];
        const __m128 ry = result[1];
        const __m128 rz = result[2];
        // Back to the packed layout: o0 is x0 y0 z0 x1, o1 is y1 z1 x2 y2 and o2 is z2 x3 y3 z3.
        const __m128 o0 = _mm_shuffle_ps(_mm_shuffle_ps(rx, ry, _MM_SHUFFLE(0, 0, 0, 0)),
                                         _mm_shuffle_ps(rz, rx, _MM_SHUFFLE(1, 1, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 o1 = _mm_shuffle_ps(_mm_shuffle_ps(ry, rz, _MM_SHUFFLE(1, 1, 1, 1)),
                                         _mm_shuffle_ps(rx, ry, _MM_SHUFFLE(2, 2, 2, 2)), _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 o2 = _mm_shuffle_ps(_mm_shuffle_ps(rz, rx, _MM_SHUFFLE(3, 3, 2, 2)),
                                         _mm_shuffle_ps(ry, rz, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
        _mm_storeu_ps(out, o0);
        _mm_storeu_ps(out + 4, o1);
        _mm_storeu_ps(out + 8, o2);
    }
    for (; index < count; ++index, in += 3, out += 3)
        TransformOne(out, in, m);
}

// Any strides, four points at a time: each point is loaded as four floats,
// so the last one of the array goes through the scalar step, whose reads
// stop at its three. Every point of a group is read before any is written,
// so an array transformed in place comes out the same.
void TransformStrided(uint8_t* out, uint32_t outStride, const uint8_t* in, uint32_t inStride, const NuMatrix& m,
                      int count)
{
    __m128 column[4][3];
    for (int row = 0; row < 4; ++row)
        for (int axis = 0; axis < 3; ++axis)
            column[row][axis] = _mm_set1_ps(m.Data[row][axis]);
    int index = 0;
    // The strict comparison always leaves one to four points for the scalar loop: a count of 4
    // runs no group, a count of 5 runs one. Each point loaded here thus has another after it, at
    // least 12 bytes on, which covers the fourth float read.
    for (; index + 4 < count; index += 4) {
        const uint8_t* group = in + static_cast<size_t>(inStride) * index;
        __m128 x = _mm_loadu_ps(reinterpret_cast<const float*>(group));
        __m128 y = _mm_loadu_ps(reinterpret_cast<const float*>(group + inStride));
        // Widened before multiplying so that a large stride does not wrap in 32 bits.
        __m128 z = _mm_loadu_ps(reinterpret_cast<const float*>(group + 2 * static_cast<size_t>(inStride)));
        __m128 w = _mm_loadu_ps(reinterpret_cast<const float*>(group + 3 * static_cast<size_t>(inStride)));
        // Turns four points into one register per component; w ends up with the floats that follow
        // each point and is not used.
        _MM_TRANSPOSE4_PS(x, y, z, w);
        __m128 result[4];
        for (int axis = 0; axis < 3; ++axis) {
            __m128 sum = _mm_add_ps(_mm_mul_ps(x, column[0][axis]), _mm_mul_ps(y, column[1][axis]));
            sum = _mm_add_ps(sum, _mm_mul_ps(z, column[2][axis]));
            result[axis] = _mm_add_ps(sum, column[3][axis]);
        }
        // A zero fourth row fills the transpose, after which result[point] holds x, y, z, 0 of one
        // point.
        result[3] = _mm_setzero_ps();
        _MM_TRANSPOSE4_PS(result[0], result[1], result[2], result[3]);
        for (int point = 0; point < 4; ++point) {
            auto* target = reinterpret_cast<float*>(out + static_cast<size_t>(outStride) * (index + point));
            // Two floats and then one are stored, 12 bytes in all, so data lying between the
            // points of a wider stride is kept.
            _mm_storel_pi(reinterpret_cast<__m64*>(target), result[point]);
            _mm_store_ss(target + 2, _mm_movehl_ps(result[point], result[point]));
        }
    }
    for (; index < count; ++index) {
        float point[3];
        std::memcpy(point, in + static_cast<size_t>(inStride) * index, sizeof(point));
        TransformOne(point, point, m);
        std::memcpy(out + static_cast<size_t>(outStride) * index, point, sizeof(point));
    }
}

} // namespace

void TransformPointsStridedScalar(void* destination, uint32_t destinationStride, const void* source,
                                  uint32_t sourceStride, const NuMatrix& matrix, int count)
{
    if (!destination || !source || count <= 0)
        return;
    auto* out = static_cast<uint8_t*>(destination);
    const auto* in = static_cast<const uint8_t*>(source);
    for (int index = 0; index < count; ++index, out += destinationStride, in += sourceStride) {
        float point[3];
        // Copying through a local array allows strides that leave the floats unaligned.
        std::memcpy(point, in, sizeof(point));
        TransformOne(point, point, matrix);
        std::memcpy(out, point, sizeof(point));
    }
}

void TransformPointsStrided(void* destination, uint32_t destinationStride, const void* source,
                            uint32_t sourceStride, const NuMatrix& matrix, int count)
{
    if (!destination || !source || count <= 0)
        return;
    // Strides under 12 bytes go to the scalar loop, since overlapping points depend on being read
    // and written one at a time.
    if (NuGetSIMDEffectiveBackend() >= NU_SIMD_BACKEND_SSE2 && sourceStride >= PackedStride &&
        destinationStride >= PackedStride) {
        if (destinationStride == PackedStride && sourceStride == PackedStride)
            TransformPacked(static_cast<float*>(destination), static_cast<const float*>(source), matrix, count);
        else
            TransformStrided(static_cast<uint8_t*>(destination), destinationStride, static_cast<const uint8_t*>(source),
                             sourceStride, matrix, count);
        return;
    }
    TransformPointsStridedScalar(destination, destinationStride, source, sourceStride, matrix, count);
}

void GetTransformedBoxCorners(const NuBbox& box, const NuMatrix& matrix, NuVector corners[8])
{
    const NuVector r0 = matrix.GetRow(0);
    const NuVector r1 = matrix.GetRow(1);
    const NuVector r2 = matrix.GetRow(2);
    // Only Min is transformed in full. The box edges are differences of points, so translation
    // drops out and each is just a matrix row scaled by the box's size on that axis.
    const NuVector origin = r0 * box.Min.x + r1 * box.Min.y + r2 * box.Min.z + matrix.GetRow(3);
    const NuVector dx = r0 * (box.Max.x - box.Min.x);
    const NuVector dy = r1 * (box.Max.y - box.Min.y);
    const NuVector dz = r2 * (box.Max.z - box.Min.z);
    // Corner 5 is binary 101, so it is origin + dx + dz: Max on x and z, Min on y.
    for (int corner = 0; corner < 8; ++corner)
        corners[corner] = origin + ((corner & 4) ? dx : NuVector()) + ((corner & 2) ? dy : NuVector()) +
                          ((corner & 1) ? dz : NuVector());
}
