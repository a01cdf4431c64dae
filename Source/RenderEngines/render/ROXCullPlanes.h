#pragma once
// The six clip planes of a view-projection as world-space planes, for
// rejecting an entity's box without sending its world matrix and projecting
// its corners. A box is only called outside where the rasterizer's own
// corner test surely says so too: each plane keeps a bound of the magnitudes
// that test adds up, and a box counts as outside only when it lies beyond
// the plane by far more than that test can round. Everything closer (and
// anything not finite) is left to the rasterizer.
#include "NuBbox.h"
#include "NuMatrix.h"
#include "NuSIMDBackend.h"

#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define OX_CULL_WIDE_LANES 1
#endif

// memcmp(&first, &second, sizeof(NuMatrix)) == 0, sixteen bytes at a time.
inline int OXSameMatrixBits(const NuMatrix& first, const NuMatrix& second)
{
#if defined(__SSE2__)
    const auto rows = [&](int row) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first.Data[row])),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(second.Data[row])));
    };
    const __m128i same = _mm_and_si128(_mm_and_si128(rows(0), rows(1)), _mm_and_si128(rows(2), rows(3)));
    return _mm_movemask_epi8(same) == 0xFFFF;
#else
    return std::memcmp(&first, &second, sizeof(NuMatrix)) == 0;
#endif
}

struct OXCullPlanes {
    // Relative rounding allowed for: far above the few float roundings of
    // the rasterizer's matrix products and corner transforms.
    static constexpr float Tolerance = 1e-4f;

    // Plane bits, in the order of the rasterizer's clip flags.
    enum : unsigned { Left = 0x1, Right = 0x2, Top = 0x4, Bottom = 0x8, Near = 0x10, Far = 0x20 };
    static constexpr int NearIndex = 4;

    // The planes every corner surely lies beyond, and those every corner
    // surely lies within; a plane in neither may go either way.
    struct Sides {
        unsigned Outside = 0;
        unsigned Inside = 0;
    };

    // Plane values are >= 0 inside: x + w, w - x, w - y, y + w, z, w - z
    // (left, right, top, bottom, near, far), as clip columns of view *
    // projection for row vectors. Magnitudes bound |view| * |projection|.
    float Plane[6][4] = {};
    float Magnitude[6][4] = {};
    // The same laid out plane by plane (two unused planes of zeros, which
    // answer neither), and the plane terms' magnitudes.
    float Across[4][8] = {};
    float AbsAcross[3][8] = {};
    float MagnitudeAcross[4][8] = {};
    // Each plane's terms as TestLanes reads them, every value in all four
    // lanes: p0..p3, |p0|..|p2|, m0..m3.
    enum { SplatTerms = 11 };
    alignas(16) float Splat[6][SplatTerms][4] = {};
    // TestLanes takes all eight lanes at once (TestLanesWide), as the
    // vector back end allows.
    bool Wide = false;

    void Build(const NuMatrix& view, const NuMatrix& projection)
    {
#if defined(OX_CULL_WIDE_LANES)
        Wide = NuGetSIMDEffectiveBackend() >= NU_SIMD_BACKEND_AVX;
#endif
        float product[4][4];
        float magnitude[4][4];
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                float sum = 0.0f;
                float bound = 0.0f;
                for (int k = 0; k < 4; ++k) {
                    sum += view.Data[row][k] * projection.Data[k][column];
                    bound += std::fabs(view.Data[row][k]) * std::fabs(projection.Data[k][column]);
                }
                product[row][column] = sum;
                magnitude[row][column] = bound;
            }
        }
        // Column pairs (first + sign * second) of each plane; column 4 is none.
        static const int first[6] = {3, 3, 3, 3, 2, 3};
        static const int second[6] = {0, 0, 1, 1, 4, 2};
        static const float sign[6] = {1.0f, -1.0f, -1.0f, 1.0f, 0.0f, -1.0f};
        for (int plane = 0; plane < 6; ++plane) {
            for (int row = 0; row < 4; ++row) {
                const float other = second[plane] < 4 ? product[row][second[plane]] : 0.0f;
                const float otherBound = second[plane] < 4 ? magnitude[row][second[plane]] : 0.0f;
                Plane[plane][row] = product[row][first[plane]] + sign[plane] * other;
                Magnitude[plane][row] = magnitude[row][first[plane]] + otherBound;
                Across[row][plane] = Plane[plane][row];
                MagnitudeAcross[row][plane] = Magnitude[plane][row];
                if (row < 3)
                    AbsAcross[row][plane] = std::fabs(Plane[plane][row]);
            }
            const float terms[SplatTerms] = {Plane[plane][0],
                                             Plane[plane][1],
                                             Plane[plane][2],
                                             Plane[plane][3],
                                             std::fabs(Plane[plane][0]),
                                             std::fabs(Plane[plane][1]),
                                             std::fabs(Plane[plane][2]),
                                             Magnitude[plane][0],
                                             Magnitude[plane][1],
                                             Magnitude[plane][2],
                                             Magnitude[plane][3]};
            for (int term = 0; term < SplatTerms; ++term)
                for (int lane = 0; lane < 4; ++lane)
                    Splat[plane][term][lane] = terms[term];
        }
    }

    // A local box taken to world space as the plane test reads it: centre,
    // half size and a bound of the centre's terms, axis by axis.
    struct WorldBox {
        float Centre[3] = {};
        float Half[3] = {};
        float Bound[3] = {};
    };

    // Whether WorldBoxOf takes the box at all.
    static bool TakesBox(const NuBbox& box)
    {
        return box.Min.x <= box.Max.x && box.Min.y <= box.Max.y && box.Min.z <= box.Max.z;
    }

    // 0 for an inverted box or one with NaN bounds, which no plane may reject.
    static int WorldBoxOf(const NuMatrix& world, const NuBbox& box, WorldBox& out)
    {
        if (!TakesBox(box))
            return 0;
        const float centre[3] = {(box.Min.x + box.Max.x) * 0.5f, (box.Min.y + box.Max.y) * 0.5f,
                                 (box.Min.z + box.Max.z) * 0.5f};
        const float half[3] = {(box.Max.x - box.Min.x) * 0.5f, (box.Max.y - box.Min.y) * 0.5f,
                               (box.Max.z - box.Min.z) * 0.5f};
        const float absCentre[3] = {std::fabs(centre[0]), std::fabs(centre[1]), std::fabs(centre[2])};
        for (int axis = 0; axis < 3; ++axis) {
            float c = world.Data[3][axis];
            float h = 0.0f;
            float b = std::fabs(world.Data[3][axis]);
            for (int k = 0; k < 3; ++k) {
                const float element = world.Data[k][axis];
                c += centre[k] * element;
                h += half[k] * std::fabs(element);
                b += absCentre[k] * std::fabs(element);
            }
            out.Centre[axis] = c;
            out.Half[axis] = h;
            out.Bound[axis] = b + h;
        }
        return 1;
    }

    // WorldBoxOf with the three axes side by side: each axis
    // takes the same products and sums in the same order, so the box is the
    // same to the bit (the build uses no fused multiply-add).
    static int WorldBoxAcross(const NuMatrix& world, const NuBbox& box, WorldBox& out)
    {
#if defined(__SSE2__)
        if (!TakesBox(box))
            return 0;
        const __m128 low = _mm_setr_ps(box.Min.x, box.Min.y, box.Min.z, 0.0f);
        const __m128 high = _mm_setr_ps(box.Max.x, box.Max.y, box.Max.z, 0.0f);
        const __m128 half = _mm_set1_ps(0.5f);
        const __m128 sign = _mm_set1_ps(-0.0f);
        float centre[4];
        float extent[4];
        _mm_storeu_ps(centre, _mm_mul_ps(_mm_add_ps(low, high), half));
        _mm_storeu_ps(extent, _mm_mul_ps(_mm_sub_ps(high, low), half));
        const __m128 translation = _mm_loadu_ps(world.Data[3]);
        __m128 c = translation;
        __m128 h = _mm_setzero_ps();
        __m128 b = _mm_andnot_ps(sign, translation);
        for (int k = 0; k < 3; ++k) {
            const __m128 row = _mm_loadu_ps(world.Data[k]);
            const __m128 magnitude = _mm_andnot_ps(sign, row);
            c = _mm_add_ps(c, _mm_mul_ps(_mm_set1_ps(centre[k]), row));
            h = _mm_add_ps(h, _mm_mul_ps(_mm_set1_ps(extent[k]), magnitude));
            b = _mm_add_ps(b, _mm_mul_ps(_mm_set1_ps(std::fabs(centre[k])), magnitude));
        }
        float cs[4];
        float hs[4];
        float bs[4];
        _mm_storeu_ps(cs, c);
        _mm_storeu_ps(hs, h);
        _mm_storeu_ps(bs, _mm_add_ps(b, h));
        for (int axis = 0; axis < 3; ++axis) {
            out.Centre[axis] = cs[axis];
            out.Half[axis] = hs[axis];
            out.Bound[axis] = bs[axis];
        }
        return 1;
#else
        return WorldBoxOf(world, box, out);
#endif
    }

    // WorldBoxOf written straight to one lane of arrays laid out as the
    // slots' (axis, then lane): the same products and sums in the same order,
    // the three axes side by side. False, writing nothing, where WorldBoxOf
    // takes no box.
    static bool WorldBoxToLane(const NuMatrix& world, const NuBbox& box, float (&centre)[3][8], float (&half)[3][8],
                               float (&bound)[3][8], int lane)
    {
#if defined(__SSE2__)
        static_assert(sizeof(NuBbox) == 24, "a box is read as six floats, Max then Min");
        const float* b = reinterpret_cast<const float*>(&box);
        const __m128 high = _mm_loadu_ps(b);
        const __m128 low = _mm_shuffle_ps(_mm_loadu_ps(b + 2), _mm_loadu_ps(b + 2), _MM_SHUFFLE(3, 3, 2, 1));
        if ((_mm_movemask_ps(_mm_cmple_ps(low, high)) & 0x7) != 0x7)
            return false;
        const __m128 halfFactor = _mm_set1_ps(0.5f);
        const __m128 sign = _mm_set1_ps(-0.0f);
        const __m128 middle = _mm_mul_ps(_mm_add_ps(low, high), halfFactor);
        const __m128 extent = _mm_mul_ps(_mm_sub_ps(high, low), halfFactor);
        const __m128 magnitude = _mm_andnot_ps(sign, middle);
        const __m128 row0 = _mm_loadu_ps(world.Data[0]);
        const __m128 row1 = _mm_loadu_ps(world.Data[1]);
        const __m128 row2 = _mm_loadu_ps(world.Data[2]);
        const __m128 row3 = _mm_loadu_ps(world.Data[3]);
        const __m128 abs0 = _mm_andnot_ps(sign, row0);
        const __m128 abs1 = _mm_andnot_ps(sign, row1);
        const __m128 abs2 = _mm_andnot_ps(sign, row2);
        const auto lane0 = [](__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0)); };
        const auto lane1 = [](__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)); };
        const auto lane2 = [](__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2)); };
        __m128 c = _mm_add_ps(row3, _mm_mul_ps(lane0(middle), row0));
        c = _mm_add_ps(c, _mm_mul_ps(lane1(middle), row1));
        c = _mm_add_ps(c, _mm_mul_ps(lane2(middle), row2));
        __m128 h = _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(lane0(extent), abs0));
        h = _mm_add_ps(h, _mm_mul_ps(lane1(extent), abs1));
        h = _mm_add_ps(h, _mm_mul_ps(lane2(extent), abs2));
        __m128 sum = _mm_add_ps(_mm_andnot_ps(sign, row3), _mm_mul_ps(lane0(magnitude), abs0));
        sum = _mm_add_ps(sum, _mm_mul_ps(lane1(magnitude), abs1));
        sum = _mm_add_ps(sum, _mm_mul_ps(lane2(magnitude), abs2));
        const __m128 e = _mm_add_ps(sum, h);
        _mm_store_ss(&centre[0][lane], c);
        _mm_store_ss(&centre[1][lane], lane1(c));
        _mm_store_ss(&centre[2][lane], lane2(c));
        _mm_store_ss(&half[0][lane], h);
        _mm_store_ss(&half[1][lane], lane1(h));
        _mm_store_ss(&half[2][lane], lane2(h));
        _mm_store_ss(&bound[0][lane], e);
        _mm_store_ss(&bound[1][lane], lane1(e));
        _mm_store_ss(&bound[2][lane], lane2(e));
        return true;
#else
        WorldBox one;
        if (!WorldBoxOf(world, box, one))
            return false;
        for (int axis = 0; axis < 3; ++axis) {
            centre[axis][lane] = one.Centre[axis];
            half[axis][lane] = one.Half[axis];
            bound[axis][lane] = one.Bound[axis];
        }
        return true;
#endif
    }

    // WorldBoxOf of up to four leaves side by side, a lane a leaf, written
    // to lanes first to first + 3 of arrays laid out as the slots' (axis,
    // then lane): only the lanes set in lanes are written, each with the
    // same products and sums in the same order as WorldBoxOf. Every box of
    // a set lane must be one TakesBox accepts.
    __attribute__((always_inline)) static inline void WorldBoxesOfFour(const NuMatrix* const* world,
                                                                       const NuBbox* const* box, unsigned lanes,
                                                                       float (&centre)[3][8], float (&half)[3][8],
                                                                       float (&bound)[3][8], int first)
    {
        if (!(lanes & 0xFu))
            return;
#if defined(__SSE2__)
        static_assert(sizeof(NuBbox) == 24 && sizeof(NuMatrix) == 64, "boxes and matrices are read as rows of floats");
        // Lanes not written take the first written lane's leaf.
        const int spare = __builtin_ctz(lanes & 0xFu);
        const NuMatrix* m[4];
        const float* b[4];
        for (int lane = 0; lane < 4; ++lane) {
            const int from = (lanes >> lane) & 1u ? lane : spare;
            m[lane] = world[from];
            b[lane] = reinterpret_cast<const float*>(box[from]);
        }
        // A box is Max then Min: the floats at 0 and at 8 give all six.
        __m128 maxX = _mm_loadu_ps(b[0]), maxY = _mm_loadu_ps(b[1]), maxZ = _mm_loadu_ps(b[2]),
               minX = _mm_loadu_ps(b[3]);
        _MM_TRANSPOSE4_PS(maxX, maxY, maxZ, minX);
        __m128 unusedZ = _mm_loadu_ps(b[0] + 2), unusedX = _mm_loadu_ps(b[1] + 2), minY = _mm_loadu_ps(b[2] + 2),
               minZ = _mm_loadu_ps(b[3] + 2);
        _MM_TRANSPOSE4_PS(unusedZ, unusedX, minY, minZ);
        const __m128 halfFactor = _mm_set1_ps(0.5f);
        const __m128 sign = _mm_set1_ps(-0.0f);
        const __m128 centreX = _mm_mul_ps(_mm_add_ps(minX, maxX), halfFactor);
        const __m128 centreY = _mm_mul_ps(_mm_add_ps(minY, maxY), halfFactor);
        const __m128 centreZ = _mm_mul_ps(_mm_add_ps(minZ, maxZ), halfFactor);
        const __m128 halfX = _mm_mul_ps(_mm_sub_ps(maxX, minX), halfFactor);
        const __m128 halfY = _mm_mul_ps(_mm_sub_ps(maxY, minY), halfFactor);
        const __m128 halfZ = _mm_mul_ps(_mm_sub_ps(maxZ, minZ), halfFactor);
        const __m128 absX = _mm_andnot_ps(sign, centreX);
        const __m128 absY = _mm_andnot_ps(sign, centreY);
        const __m128 absZ = _mm_andnot_ps(sign, centreZ);
        const __m128i bits = _mm_setr_epi32(1, 2, 4, 8);
        const __m128 keep =
            _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int>(lanes)), bits), bits));
        // Row k of the four leaves, turned so that column j holds Data[k][j]
        // of each: rows[k][j].
        __m128 rows[4][4];
        for (int k = 0; k < 4; ++k) {
            rows[k][0] = _mm_loadu_ps(m[0]->Data[k]);
            rows[k][1] = _mm_loadu_ps(m[1]->Data[k]);
            rows[k][2] = _mm_loadu_ps(m[2]->Data[k]);
            rows[k][3] = _mm_loadu_ps(m[3]->Data[k]);
            _MM_TRANSPOSE4_PS(rows[k][0], rows[k][1], rows[k][2], rows[k][3]);
        }
        for (int axis = 0; axis < 3; ++axis) {
            const __m128 e0 = _mm_andnot_ps(sign, rows[0][axis]);
            const __m128 e1 = _mm_andnot_ps(sign, rows[1][axis]);
            const __m128 e2 = _mm_andnot_ps(sign, rows[2][axis]);
            __m128 c = rows[3][axis];
            c = _mm_add_ps(c, _mm_mul_ps(centreX, rows[0][axis]));
            c = _mm_add_ps(c, _mm_mul_ps(centreY, rows[1][axis]));
            c = _mm_add_ps(c, _mm_mul_ps(centreZ, rows[2][axis]));
            __m128 h = _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(halfX, e0));
            h = _mm_add_ps(h, _mm_mul_ps(halfY, e1));
            h = _mm_add_ps(h, _mm_mul_ps(halfZ, e2));
            __m128 sum = _mm_andnot_ps(sign, rows[3][axis]);
            sum = _mm_add_ps(sum, _mm_mul_ps(absX, e0));
            sum = _mm_add_ps(sum, _mm_mul_ps(absY, e1));
            sum = _mm_add_ps(sum, _mm_mul_ps(absZ, e2));
            float* const to[3] = { &centre[axis][first], &half[axis][first], &bound[axis][first] };
            const __m128 value[3] = { c, h, _mm_add_ps(sum, h) };
            for (int part = 0; part < 3; ++part)
                _mm_storeu_ps(to[part],
                              _mm_or_ps(_mm_and_ps(keep, value[part]), _mm_andnot_ps(keep, _mm_loadu_ps(to[part]))));
        }
#else
        for (int lane = 0; lane < 4; ++lane) {
            WorldBox one;
            if (!((lanes >> lane) & 1u) || !WorldBoxOf(*world[lane], *box[lane], one))
                continue;
            for (int axis = 0; axis < 3; ++axis) {
                centre[axis][first + lane] = one.Centre[axis];
                half[axis][first + lane] = one.Half[axis];
                bound[axis][first + lane] = one.Bound[axis];
            }
        }
#endif
    }

    Sides TestWorld(const WorldBox& box) const
    {
        Sides sides;
        for (int plane = 0; plane < 6; ++plane) {
            const float* p = Plane[plane];
            const float* m = Magnitude[plane];
            const float distance = p[0] * box.Centre[0] + p[1] * box.Centre[1] + p[2] * box.Centre[2] + p[3];
            const float reach =
                std::fabs(p[0]) * box.Half[0] + std::fabs(p[1]) * box.Half[1] + std::fabs(p[2]) * box.Half[2];
            const float margin =
                Tolerance * (m[0] * box.Bound[0] + m[1] * box.Bound[1] + m[2] * box.Bound[2] + m[3]);
            // Comparisons written so that a NaN anywhere answers neither.
            if (distance + reach < -margin)
                sides.Outside |= 1u << plane;
            if (distance - reach > margin)
                sides.Inside |= 1u << plane;
        }
        return sides;
    }

    // TestWorld with the planes side by side: each plane takes the same
    // products and sums in the same order. For boxes that stand for many.
    Sides TestAcross(const WorldBox& box) const
    {
#if defined(OX_CULL_WIDE_LANES)
        if (Wide)
            return TestAcrossWide(box);
#endif
#if defined(__SSE2__)
        unsigned outside = 0;
        unsigned inside = 0;
        const __m128 c0 = _mm_set1_ps(box.Centre[0]), c1 = _mm_set1_ps(box.Centre[1]), c2 = _mm_set1_ps(box.Centre[2]);
        const __m128 h0 = _mm_set1_ps(box.Half[0]), h1 = _mm_set1_ps(box.Half[1]), h2 = _mm_set1_ps(box.Half[2]);
        const __m128 b0 = _mm_set1_ps(box.Bound[0]), b1 = _mm_set1_ps(box.Bound[1]), b2 = _mm_set1_ps(box.Bound[2]);
        for (int quarter = 0; quarter < 8; quarter += 4) {
            const __m128 distance = _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(&Across[0][quarter]), c0),
                                      _mm_mul_ps(_mm_loadu_ps(&Across[1][quarter]), c1)),
                           _mm_mul_ps(_mm_loadu_ps(&Across[2][quarter]), c2)),
                _mm_loadu_ps(&Across[3][quarter]));
            const __m128 reach = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(&AbsAcross[0][quarter]), h0),
                                                       _mm_mul_ps(_mm_loadu_ps(&AbsAcross[1][quarter]), h1)),
                                            _mm_mul_ps(_mm_loadu_ps(&AbsAcross[2][quarter]), h2));
            const __m128 sum = _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(&MagnitudeAcross[0][quarter]), b0),
                                      _mm_mul_ps(_mm_loadu_ps(&MagnitudeAcross[1][quarter]), b1)),
                           _mm_mul_ps(_mm_loadu_ps(&MagnitudeAcross[2][quarter]), b2)),
                _mm_loadu_ps(&MagnitudeAcross[3][quarter]));
            const __m128 margin = _mm_mul_ps(_mm_set1_ps(Tolerance), sum);
            const __m128 negativeMargin = _mm_sub_ps(_mm_setzero_ps(), margin);
            outside |= static_cast<unsigned>(
                           _mm_movemask_ps(_mm_cmplt_ps(_mm_add_ps(distance, reach), negativeMargin)))
                       << quarter;
            inside |= static_cast<unsigned>(_mm_movemask_ps(_mm_cmpgt_ps(_mm_sub_ps(distance, reach), margin)))
                      << quarter;
        }
        Sides sides;
        sides.Outside = outside & 0x3Fu;
        sides.Inside = inside & 0x3Fu;
        return sides;
#else
        return TestWorld(box);
#endif
    }

    // Where the local box lies under the world matrix (row vectors).
    Sides Test(const NuMatrix& world, const NuBbox& box) const
    {
        WorldBox worldBox;
        if (!WorldBoxOf(world, box, worldBox))
            return Sides();
        return TestWorld(worldBox);
    }

    // TestWorld over eight boxes laid out lane by lane (Centre[axis][lane]
    // and so on), with the same arithmetic in each lane: for each plane the
    // lanes surely beyond it and those surely within it.
    void TestLanes(const float (&centre)[3][8], const float (&half)[3][8], const float (&bound)[3][8],
                   unsigned (&outside)[6], unsigned (&inside)[6]) const
    {
#if defined(OX_CULL_WIDE_LANES)
        if (Wide) {
            TestLanesWide(centre, half, bound, outside, inside);
            return;
        }
#endif
        for (int plane = 0; plane < 6; ++plane) {
#if defined(__SSE2__)
            // The plane's terms come broadcast already (Splat).
            const float(*t)[4] = Splat[plane];
            const __m128 tolerance = _mm_set1_ps(Tolerance);
            for (int quarter = 0; quarter < 8; quarter += 4) {
                const __m128 distance = _mm_add_ps(
                    _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(t[0]), _mm_loadu_ps(&centre[0][quarter])),
                                          _mm_mul_ps(_mm_load_ps(t[1]), _mm_loadu_ps(&centre[1][quarter]))),
                               _mm_mul_ps(_mm_load_ps(t[2]), _mm_loadu_ps(&centre[2][quarter]))),
                    _mm_load_ps(t[3]));
                const __m128 reach =
                    _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(t[4]), _mm_loadu_ps(&half[0][quarter])),
                                          _mm_mul_ps(_mm_load_ps(t[5]), _mm_loadu_ps(&half[1][quarter]))),
                               _mm_mul_ps(_mm_load_ps(t[6]), _mm_loadu_ps(&half[2][quarter])));
                const __m128 sum = _mm_add_ps(
                    _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(t[7]), _mm_loadu_ps(&bound[0][quarter])),
                                          _mm_mul_ps(_mm_load_ps(t[8]), _mm_loadu_ps(&bound[1][quarter]))),
                               _mm_mul_ps(_mm_load_ps(t[9]), _mm_loadu_ps(&bound[2][quarter]))),
                    _mm_load_ps(t[10]));
                const __m128 margin = _mm_mul_ps(tolerance, sum);
                const __m128 negativeMargin = _mm_sub_ps(_mm_setzero_ps(), margin);
                const unsigned beyond =
                    static_cast<unsigned>(_mm_movemask_ps(_mm_cmplt_ps(_mm_add_ps(distance, reach), negativeMargin)));
                const unsigned within =
                    static_cast<unsigned>(_mm_movemask_ps(_mm_cmpgt_ps(_mm_sub_ps(distance, reach), margin)));
                if (quarter == 0) {
                    outside[plane] = beyond;
                    inside[plane] = within;
                } else {
                    outside[plane] |= beyond << quarter;
                    inside[plane] |= within << quarter;
                }
            }
#else
            const float* p = Plane[plane];
            const float* m = Magnitude[plane];
            const float a[3] = {std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])};
            outside[plane] = 0;
            inside[plane] = 0;
            for (int lane = 0; lane < 8; ++lane) {
                const float distance =
                    p[0] * centre[0][lane] + p[1] * centre[1][lane] + p[2] * centre[2][lane] + p[3];
                const float reach = a[0] * half[0][lane] + a[1] * half[1][lane] + a[2] * half[2][lane];
                const float margin =
                    Tolerance * (m[0] * bound[0][lane] + m[1] * bound[1][lane] + m[2] * bound[2][lane] + m[3]);
                if (distance + reach < -margin)
                    outside[plane] |= 1u << lane;
                if (distance - reach > margin)
                    inside[plane] |= 1u << lane;
            }
#endif
        }
    }
#if defined(OX_CULL_WIDE_LANES)
    // TestAcross with all eight plane columns in one vector: the same
    // arithmetic, so the same answers.
    [[gnu::target("avx")]] Sides TestAcrossWide(const WorldBox& box) const
    {
        const __m256 distance = _mm256_add_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(Across[0]), _mm256_set1_ps(box.Centre[0])),
                                        _mm256_mul_ps(_mm256_loadu_ps(Across[1]), _mm256_set1_ps(box.Centre[1]))),
                          _mm256_mul_ps(_mm256_loadu_ps(Across[2]), _mm256_set1_ps(box.Centre[2]))),
            _mm256_loadu_ps(Across[3]));
        const __m256 reach =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(AbsAcross[0]), _mm256_set1_ps(box.Half[0])),
                                        _mm256_mul_ps(_mm256_loadu_ps(AbsAcross[1]), _mm256_set1_ps(box.Half[1]))),
                          _mm256_mul_ps(_mm256_loadu_ps(AbsAcross[2]), _mm256_set1_ps(box.Half[2])));
        const __m256 sum = _mm256_add_ps(
            _mm256_add_ps(
                _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(MagnitudeAcross[0]), _mm256_set1_ps(box.Bound[0])),
                              _mm256_mul_ps(_mm256_loadu_ps(MagnitudeAcross[1]), _mm256_set1_ps(box.Bound[1]))),
                _mm256_mul_ps(_mm256_loadu_ps(MagnitudeAcross[2]), _mm256_set1_ps(box.Bound[2]))),
            _mm256_loadu_ps(MagnitudeAcross[3]));
        const __m256 margin = _mm256_mul_ps(_mm256_set1_ps(Tolerance), sum);
        const __m256 negativeMargin = _mm256_sub_ps(_mm256_setzero_ps(), margin);
        Sides sides;
        sides.Outside = static_cast<unsigned>(_mm256_movemask_ps(
                            _mm256_cmp_ps(_mm256_add_ps(distance, reach), negativeMargin, _CMP_LT_OS))) &
                        0x3Fu;
        sides.Inside = static_cast<unsigned>(
                           _mm256_movemask_ps(_mm256_cmp_ps(_mm256_sub_ps(distance, reach), margin, _CMP_GT_OS))) &
                       0x3Fu;
        return sides;
    }

    // TestLanes with eight lanes a vector, for processors with AVX (only
    // called where the back end allows it): the same products and sums in
    // the same order, so each lane answers as TestWorld does (the build
    // uses no fused multiply-add, and AVX alone offers none).
    [[gnu::target("avx")]] void TestLanesWide(const float (&centre)[3][8], const float (&half)[3][8],
                                              const float (&bound)[3][8], unsigned (&outside)[6],
                                              unsigned (&inside)[6]) const
    {
        const __m256 c0 = _mm256_loadu_ps(centre[0]), c1 = _mm256_loadu_ps(centre[1]),
                     c2 = _mm256_loadu_ps(centre[2]);
        const __m256 h0 = _mm256_loadu_ps(half[0]), h1 = _mm256_loadu_ps(half[1]), h2 = _mm256_loadu_ps(half[2]);
        const __m256 b0 = _mm256_loadu_ps(bound[0]), b1 = _mm256_loadu_ps(bound[1]),
                     b2 = _mm256_loadu_ps(bound[2]);
        const __m256 tolerance = _mm256_set1_ps(Tolerance);
        for (int plane = 0; plane < 6; ++plane) {
            const float(*t)[4] = Splat[plane];
            const __m256 distance = _mm256_add_ps(
                _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_broadcast_ss(t[0]), c0),
                                            _mm256_mul_ps(_mm256_broadcast_ss(t[1]), c1)),
                              _mm256_mul_ps(_mm256_broadcast_ss(t[2]), c2)),
                _mm256_broadcast_ss(t[3]));
            const __m256 reach = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_broadcast_ss(t[4]), h0),
                                                             _mm256_mul_ps(_mm256_broadcast_ss(t[5]), h1)),
                                               _mm256_mul_ps(_mm256_broadcast_ss(t[6]), h2));
            const __m256 sum = _mm256_add_ps(
                _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_broadcast_ss(t[7]), b0),
                                            _mm256_mul_ps(_mm256_broadcast_ss(t[8]), b1)),
                              _mm256_mul_ps(_mm256_broadcast_ss(t[9]), b2)),
                _mm256_broadcast_ss(t[10]));
            const __m256 margin = _mm256_mul_ps(tolerance, sum);
            const __m256 negativeMargin = _mm256_sub_ps(_mm256_setzero_ps(), margin);
            outside[plane] = static_cast<unsigned>(
                _mm256_movemask_ps(_mm256_cmp_ps(_mm256_add_ps(distance, reach), negativeMargin, _CMP_LT_OS)));
            inside[plane] = static_cast<unsigned>(
                _mm256_movemask_ps(_mm256_cmp_ps(_mm256_sub_ps(distance, reach), margin, _CMP_GT_OS)));
        }
    }
#endif
};
