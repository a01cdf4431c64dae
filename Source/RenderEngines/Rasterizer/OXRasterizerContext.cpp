/*
 * Keeps the state of one rendering context with no device behind it: matrices, viewport, render
 * states, texture stages and a table of descriptors per object type. SetTransformMatrix rebuilds
 * the model-view product at once and clears bits in m_MatrixValid; the products with the
 * projection are made when UpdateMatrices or a box test next needs them. Box tests and four-column
 * products have an AVX path and a narrower one, chosen by g_WideProducts and, for boxes, by the
 * current kernel table. Table slots are numbered by the owning OXRasterizer, which calls back to
 * grow the tables and delete entries.
 */
#include "OXRasterizerContext.h"

#include "NuCoreKernels.h"
#include "NuCoreKernelsCommon.h"
#include "NuGeometry.h"
#include "NuSIMDBackend.h"
#include "OXRasterizer.h"
#include "OXRasterizerDriver.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <typeinfo>

namespace {

constexpr int InitialObjectTableSize = OXRasterizer::InitialIndexTableSize;
constexpr uint32_t ClipOutMask = NUCLIP_OUT_ALL;

// Tests one clip-space point against -w <= x, y <= w and 0 <= z <= w. The comparisons are strict,
// so a point on a plane counts as inside, and a NaN sets no flag. For (3, 0, 1, 2) only 3 > 2
// holds, which gives NUCLIP_OUT_RIGHT.
uint32_t VertexClipFlags(const float* v)
{
    const float w = v[3];
    uint32_t flags = 0;
    if (v[0] < -w)
        flags |= NUCLIP_OUT_LEFT;
    if (v[0] > w)
        flags |= NUCLIP_OUT_RIGHT;
    if (v[1] > w)
        flags |= NUCLIP_OUT_TOP;
    if (v[1] < -w)
        flags |= NUCLIP_OUT_BOTTOM;
    if (v[2] < 0.0f)
        flags |= NUCLIP_OUT_NEAR;
    if (v[2] > w)
        flags |= NUCLIP_OUT_FAR;
    return flags;
}

// Row vector times matrix over all four columns (the projection is not
// affine). Four columns at a time, each lane summing from 0 in k order as
// the plain loop over elements would, so every element comes out the same.
inline __m128 ProductRow(__m128 weights, __m128 row0, __m128 row1, __m128 row2, __m128 row3)
{
    // Adding to zero first is not idle: a first product of -0 becomes +0, so dropping it could
    // change the sign of a zero result.
    __m128 sum = _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(_mm_shuffle_ps(weights, weights, 0x00), row0));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(weights, weights, 0x55), row1));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(weights, weights, 0xAA), row2));
    return _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(weights, weights, 0xFF), row3));
}

// Whether the back end offers AVX, for the four-column products: read
// again whenever a view or a projection is set. Either way gives the same
// bits. (The model-view product inline is no slower than a wide one called.)
std::atomic<bool> g_WideProducts{false};

void ReadWideProducts()
{
    // Relaxed order is enough because the flag guards no other data. It must be false where the
    // processor lacks AVX, since the functions built for AVX run only behind it.
    g_WideProducts.store(NuGetSIMDEffectiveBackend() >= NU_SIMD_BACKEND_AVX, std::memory_order_relaxed);
}

// After the first term in sum, the rest of ProductRow's sum for two rows
// of weights (one a half) against the rows of a matrix (each in both
// halves), in the same order. AVX offers no fused multiply-add, so each
// step rounds as there.
[[gnu::target("avx"), gnu::always_inline]] inline __m256 WeighRows(__m256 sum, __m256 weights, const __m256 (&rows)[4])
{
    // The permute repeats a weight within its own 128-bit half, so each half multiplies by the
    // weight of its own row.
    sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_permute_ps(weights, 0x55), rows[1]));
    sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_permute_ps(weights, 0xAA), rows[2]));
    return _mm256_add_ps(sum, _mm256_mul_ps(_mm256_permute_ps(weights, 0xFF), rows[3]));
}

[[gnu::target("avx"), gnu::always_inline]] inline void BroadcastRows(__m256 (&rows)[4], const NuMatrix& m)
{
    for (int k = 0; k < 4; ++k)
        rows[k] = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(m.Data[k]));
}

// MultiplyMatrices4x4's rows of first (two a vector, as loaded or as just
// made) against second, into product01 and product23.
[[gnu::target("avx"), gnu::always_inline]] inline void ProductsWide(__m256 first01, __m256 first23,
                                                                    const NuMatrix& second, __m256& product01,
                                                                    __m256& product23)
{
    __m256 rows[4];
    BroadcastRows(rows, second);
    const __m256 zero = _mm256_setzero_ps();
    product01 =
        WeighRows(_mm256_add_ps(zero, _mm256_mul_ps(_mm256_permute_ps(first01, 0x00), rows[0])), first01, rows);
    product23 =
        WeighRows(_mm256_add_ps(zero, _mm256_mul_ps(_mm256_permute_ps(first23, 0x00), rows[0])), first23, rows);
}

// MultiplyMatrices4x4 two rows at a time.
[[gnu::target("avx"), gnu::always_inline]] inline void MultiplyWide(NuMatrix& result, const NuMatrix& first,
                                                                    const NuMatrix& second)
{
    __m256 product01;
    __m256 product23;
    // Eight floats from Data[0] take in rows 0 and 1, which relies on the rows lying back to back.
    // Both stores come after all loads, so result may be either operand.
    ProductsWide(_mm256_loadu_ps(first.Data[0]), _mm256_loadu_ps(first.Data[2]), second, product01, product23);
    _mm256_storeu_ps(result.Data[0], product01);
    _mm256_storeu_ps(result.Data[2], product23);
}

[[gnu::target("avx")]] void MultiplyMatrices4x4Wide(NuMatrix& result, const NuMatrix& first, const NuMatrix& second)
{
    MultiplyWide(result, first, second);
}

void MultiplyMatrices4x4(NuMatrix& result, const NuMatrix& first, const NuMatrix& second)
{
    if (g_WideProducts.load(std::memory_order_relaxed)) {
        MultiplyMatrices4x4Wide(result, first, second);
        return;
    }
    const __m128 row0 = _mm_loadu_ps(second.Data[0]);
    const __m128 row1 = _mm_loadu_ps(second.Data[1]);
    const __m128 row2 = _mm_loadu_ps(second.Data[2]);
    const __m128 row3 = _mm_loadu_ps(second.Data[3]);
    // All four rows are computed before the first store, so result may share storage with first or
    // second.
    const __m128 product0 = ProductRow(_mm_loadu_ps(first.Data[0]), row0, row1, row2, row3);
    const __m128 product1 = ProductRow(_mm_loadu_ps(first.Data[1]), row0, row1, row2, row3);
    const __m128 product2 = ProductRow(_mm_loadu_ps(first.Data[2]), row0, row1, row2, row3);
    const __m128 product3 = ProductRow(_mm_loadu_ps(first.Data[3]), row0, row1, row2, row3);
    _mm_storeu_ps(result.Data[0], product0);
    _mm_storeu_ps(result.Data[1], product1);
    _mm_storeu_ps(result.Data[2], product2);
    _mm_storeu_ps(result.Data[3], product3);
}

// The rows of a matrix, loaded once.
struct MatrixRows
{
    __m128 Row[4];

    explicit MatrixRows(const NuMatrix& m)
        : Row{ _mm_loadu_ps(m.Data[0]), _mm_loadu_ps(m.Data[1]), _mm_loadu_ps(m.Data[2]), _mm_loadu_ps(m.Data[3]) }
    {
    }

    // From two rows a vector, as loaded or as just made.
    [[gnu::target("avx"), gnu::always_inline]] MatrixRows(__m256 rows01, __m256 rows23)
        : Row{ _mm256_castps256_ps128(rows01), _mm256_extractf128_ps(rows01, 1), _mm256_castps256_ps128(rows23),
               _mm256_extractf128_ps(rows23, 1) }
    {
    }

    // The scalar test's == on thirteen elements: -0 counts as 0, a NaN as
    // different.
    bool HasIdentityAxes() const
    {
        // The three axis rows must match in all four lanes; of row 3 just the w lane counts. A row
        // 3 of (5, 6, 7, 1) gives mask 0x8 and passes, while (1, 1, 1, 0) gives 0x7 and fails.
        const __m128 axes = _mm_and_ps(_mm_and_ps(_mm_cmpeq_ps(Row[0], _mm_setr_ps(1.0f, 0.0f, 0.0f, 0.0f)),
                                                  _mm_cmpeq_ps(Row[1], _mm_setr_ps(0.0f, 1.0f, 0.0f, 0.0f))),
                                       _mm_cmpeq_ps(Row[2], _mm_setr_ps(0.0f, 0.0f, 1.0f, 0.0f)));
        return _mm_movemask_ps(axes) == 0xF && (_mm_movemask_ps(_mm_cmpeq_ps(Row[3], _mm_set1_ps(1.0f))) & 0x8);
    }
};

} // namespace

namespace {

// The last row of the model-view product of two matrices with identity
// axes: the translations summed.
[[gnu::always_inline]] inline __m128 IdentityAxesTranslation(__m128 viewRow3, __m128 worldRow3)
{
    // Adding the two rows would make w 1 + 1 = 2, so w is masked off and 1 put in its place: (1,
    // 2, 3, 1) and (10, 0, 0, 1) give (11, 2, 3, 1).
    const __m128 keepXYZ = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 unitW = _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f);
    return _mm_or_ps(_mm_and_ps(_mm_add_ps(viewRow3, worldRow3), keepXYZ), unitW);
}

// Nu3DMultiplyMatrix(result, view, world) to the bit: the same two ways,
// the same products and sums in the same order, with the rows kept in
// registers between the tests and the product.
[[gnu::always_inline]] inline void MultiplyModelView(NuMatrix& result, const NuMatrix& view, const NuMatrix& world)
{
    const MatrixRows a(view);
    const MatrixRows b(world);
    const __m128 keepXYZ = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 unitW = _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f);
    // With identity axes on both sides the product is a plain translation, so the four weighted
    // row sums can be skipped.
    if (a.HasIdentityAxes() && b.HasIdentityAxes()) {
        _mm_storeu_ps(result.Data[0], _mm_setr_ps(1.0f, 0.0f, 0.0f, 0.0f));
        _mm_storeu_ps(result.Data[1], _mm_setr_ps(0.0f, 1.0f, 0.0f, 0.0f));
        _mm_storeu_ps(result.Data[2], _mm_setr_ps(0.0f, 0.0f, 1.0f, 0.0f));
        _mm_storeu_ps(result.Data[3], IdentityAxesTranslation(a.Row[3], b.Row[3]));
        return;
    }
    __m128 product[4];
    for (int i = 0; i < 4; ++i) {
        // World rows weigh the view rows, because a row vector goes through the world matrix
        // first.
        const __m128 weights = b.Row[i];
        __m128 sum = _mm_mul_ps(_mm_shuffle_ps(weights, weights, 0x00), a.Row[0]);
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(weights, weights, 0x55), a.Row[1]));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(weights, weights, 0xAA), a.Row[2]));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(weights, weights, 0xFF), a.Row[3]));
        // The fourth column is cleared here and row 3 gets its 1 below, so the result's fourth
        // column is 0, 0, 0, 1 whatever the operands hold there.
        product[i] = _mm_and_ps(sum, keepXYZ);
    }
    _mm_storeu_ps(result.Data[0], product[0]);
    _mm_storeu_ps(result.Data[1], product[1]);
    _mm_storeu_ps(result.Data[2], product[2]);
    _mm_storeu_ps(result.Data[3], _mm_or_ps(product[3], unitW));
}

} // namespace

namespace {

// The vector core kernel's TransformBox2D (which ComputeBoxVisibility calls
// while that table is current) with its answer, eight corners a vector:
// the same corner sums in the same order (two corners a vector, each the
// kernel's sum of edges), the same six tests on every corner, the same
// screen positions and reciprocals. The bounds meet in another order, which
// changes no bit for the reason the kernel gives: a NaN position drops out
// against the search start first, and no position is -0. A box flat in z
// takes its four corners twice. Extents are written only with a screen.
// (Here on the matrix's rows, as loaded or as just made.)
[[gnu::target("avx"), gnu::always_inline]] inline int WideBoxVisibilityOfRows(__m128 row0, __m128 row1, __m128 row2,
                                                                              __m128 row3, const NuBbox& box,
                                                                              const NuRect* screen, NuRect* extents)
{
    constexpr float searchStart = NuCoreKernelsCommon::kSearchStart;
    // Set before the early return below, so an empty box leaves the extents at their search start
    // rather than at old values.
    if (screen)
        *extents = NuRect(searchStart, searchStart, -searchStart, -searchStart);
    // A minimum above its maximum on one axis marks an empty box, which is answered as not
    // visible.
    if (box.Min.x > box.Max.x || box.Min.y > box.Max.y || box.Min.z > box.Max.z)
        return 0;
    // Only the minimum corner goes through the whole matrix. The other corners are reached by
    // adding transformed edges, which works because the transform is linear before the divide by
    // w.
    __m128 origin = _mm_mul_ps(_mm_set1_ps(box.Min.x), row0);
    origin = _mm_add_ps(origin, _mm_mul_ps(_mm_set1_ps(box.Min.y), row1));
    origin = _mm_add_ps(origin, _mm_mul_ps(_mm_set1_ps(box.Min.z), row2));
    origin = _mm_add_ps(origin, row3);
    const __m128 edgeX = _mm_mul_ps(_mm_set1_ps(box.Max.x - box.Min.x), row0);
    const __m128 edgeY = _mm_mul_ps(_mm_set1_ps(box.Max.y - box.Min.y), row1);
    const bool deep = box.Max.z - box.Min.z != 0.0f;
    // Corners 0 and 1, 2 and 3 (each of 0 and 1 plus the Y edge), then 4 to
    // 7 (each of 0 to 3 plus the Z edge).
    const __m256 corners01 = _mm256_insertf128_ps(_mm256_castps128_ps256(origin), _mm_add_ps(origin, edgeX), 1);
    const __m256 corners23 = _mm256_add_ps(corners01, _mm256_set_m128(edgeY, edgeY));
    __m256 corners45 = corners01;
    __m256 corners67 = corners23;
    if (deep) {
        const __m128 edgeZ = _mm_mul_ps(_mm_set1_ps(box.Max.z - box.Min.z), row2);
        const __m256 edgesZ = _mm256_set_m128(edgeZ, edgeZ);
        corners45 = _mm256_add_ps(corners01, edgesZ);
        corners67 = _mm256_add_ps(corners23, edgesZ);
    }
    // x, y, z and w of the corners 0, 2, 4, 6 | 1, 3, 5, 7.
    const __m256 low0123 = _mm256_unpacklo_ps(corners01, corners23);
    const __m256 high0123 = _mm256_unpackhi_ps(corners01, corners23);
    const __m256 low4567 = _mm256_unpacklo_ps(corners45, corners67);
    const __m256 high4567 = _mm256_unpackhi_ps(corners45, corners67);
    // The unpacks left x0 x2 y0 y2 and x4 x6 y4 y6 in the low halves; 0x44 joins the first pairs
    // into x0 x2 x4 x6, and 0xEE the second pairs into y0 y2 y4 y6.
    const __m256 x = _mm256_shuffle_ps(low0123, low4567, 0x44);
    const __m256 y = _mm256_shuffle_ps(low0123, low4567, 0xEE);
    const __m256 z = _mm256_shuffle_ps(high0123, high4567, 0x44);
    const __m256 w = _mm256_shuffle_ps(high0123, high4567, 0xEE);
    const __m256 negativeW = _mm256_xor_ps(w, _mm256_set1_ps(-0.0f));
    // The ordered compares are false for NaN, so such a corner counts as inside the plane, as in
    // VertexClipFlags.
    const __m256 left = _mm256_cmp_ps(x, negativeW, _CMP_LT_OQ);
    const __m256 right = _mm256_cmp_ps(x, w, _CMP_GT_OQ);
    const __m256 top = _mm256_cmp_ps(y, w, _CMP_GT_OQ);
    const __m256 bottom = _mm256_cmp_ps(y, negativeW, _CMP_LT_OQ);
    const __m256 nearOut = _mm256_cmp_ps(z, _mm256_setzero_ps(), _CMP_LT_OQ);
    const __m256 farOut = _mm256_cmp_ps(z, w, _CMP_GT_OQ);
    // Each plane's corners beyond it, a bit a corner, in the clip flags'
    // order: read plane by plane only where some corner lies beyond one.
    unsigned orFlags = 0;
    unsigned andFlags = 0;
    const __m256 anyPlane =
        _mm256_or_ps(_mm256_or_ps(_mm256_or_ps(left, right), _mm256_or_ps(top, bottom)), _mm256_or_ps(nearOut, farOut));
    // When no corner is beyond a plane both words stay 0, which the end of the function reads as
    // wholly inside.
    if (_mm256_movemask_ps(anyPlane)) {
        // Corners beyond each plane, a bit a corner; the plane's flag in
        // orFlags where some corner is, in andFlags where all eight are.
        const int beyondLeft = _mm256_movemask_ps(left);
        const int beyondRight = _mm256_movemask_ps(right);
        const int beyondTop = _mm256_movemask_ps(top);
        const int beyondBottom = _mm256_movemask_ps(bottom);
        const int beyondNear = _mm256_movemask_ps(nearOut);
        const int beyondFar = _mm256_movemask_ps(farOut);
        // A mask of 0x0F for the right plane means four corners beyond it: NUCLIP_OUT_RIGHT goes
        // into orFlags but not into andFlags, which needs 0xFF.
        orFlags = (beyondLeft ? NUCLIP_OUT_LEFT : 0u) | (beyondRight ? NUCLIP_OUT_RIGHT : 0u) |
                  (beyondTop ? NUCLIP_OUT_TOP : 0u) | (beyondBottom ? NUCLIP_OUT_BOTTOM : 0u) |
                  (beyondNear ? NUCLIP_OUT_NEAR : 0u) | (beyondFar ? NUCLIP_OUT_FAR : 0u);
        andFlags = (beyondLeft == 0xFF ? NUCLIP_OUT_LEFT : 0u) | (beyondRight == 0xFF ? NUCLIP_OUT_RIGHT : 0u) |
                   (beyondTop == 0xFF ? NUCLIP_OUT_TOP : 0u) | (beyondBottom == 0xFF ? NUCLIP_OUT_BOTTOM : 0u) |
                   (beyondNear == 0xFF ? NUCLIP_OUT_NEAR : 0u) | (beyondFar == 0xFF ? NUCLIP_OUT_FAR : 0u);
    }
    if (screen) {
        // For a box wholly beyond one plane no positions are computed, and the extents go to
        // WidenExtentsForNearClip still at their search start.
        if (andFlags == 0) {
            // On a screen of 0 to 640 by 0 to 480, x/w = 0.5 lands at about 320 + 160 = 480 and
            // y/w = 0.5 at about 240 - 120 = 120, as y points up before and down after.
            const float halfWidth = (screen->right - screen->left) / 2;
            const float halfHeight = (screen->bottom - screen->top) / 2;
            // The kernel's four-lane reciprocal, on each half.
            const __m256 reciprocal = _mm256_set_m128(_mm_rcp_ps(_mm256_extractf128_ps(w, 1)),
                                                      _mm_rcp_ps(_mm256_castps256_ps128(w)));
            // Clearing the sign uses the size of 1/w, so a corner with negative w keeps its side
            // instead of being mirrored through the centre.
            const __m256 scale = _mm256_and_ps(reciprocal, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
            const __m256 screenX = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(scale, x), _mm256_set1_ps(halfWidth)),
                                                 _mm256_set1_ps(screen->left + halfWidth));
            const __m256 screenY = _mm256_sub_ps(_mm256_set1_ps(screen->top + halfHeight),
                                                 _mm256_mul_ps(_mm256_mul_ps(scale, y), _mm256_set1_ps(halfHeight)));
            // The search start must stay the second operand: the min and max instructions return
            // the second one when either is NaN, which is how a NaN position drops out.
            const __m256 minimumX = _mm256_min_ps(screenX, _mm256_set1_ps(searchStart));
            const __m256 maximumX = _mm256_max_ps(screenX, _mm256_set1_ps(-searchStart));
            const __m256 minimumY = _mm256_min_ps(screenY, _mm256_set1_ps(searchStart));
            const __m256 maximumY = _mm256_max_ps(screenY, _mm256_set1_ps(-searchStart));
            // x and y side by side, then the halves, then the lanes.
            __m256 minimum = _mm256_min_ps(_mm256_unpacklo_ps(minimumX, minimumY), _mm256_unpackhi_ps(minimumX, minimumY));
            __m256 maximum = _mm256_max_ps(_mm256_unpacklo_ps(maximumX, maximumY), _mm256_unpackhi_ps(maximumX, maximumY));
            __m128 low = _mm_min_ps(_mm256_castps256_ps128(minimum), _mm256_extractf128_ps(minimum, 1));
            __m128 high = _mm_max_ps(_mm256_castps256_ps128(maximum), _mm256_extractf128_ps(maximum, 1));
            low = _mm_min_ps(low, _mm_movehl_ps(low, low));
            high = _mm_max_ps(high, _mm_movehl_ps(high, high));
            alignas(16) float bounds[4];
            _mm_store_ps(bounds, _mm_movelh_ps(low, high));
            extents->left = bounds[0];
            extents->top = bounds[1];
            extents->right = bounds[2];
            extents->bottom = bounds[3];
        }
        NuCoreKernelsCommon::WidenExtentsForNearClip(*screen, *extents, orFlags);
    }
    // Answers 0 when some plane has the whole box beyond it, 1 when some corner lies beyond a
    // plane and 2 when the box is wholly inside. The test is conservative: a box outside near a
    // corner of the view, with no one plane shutting out all eight corners, still gives 1.
    if (andFlags & ClipOutMask)
        return 0;
    return (orFlags & ClipOutMask) ? 1 : 2;
}

[[gnu::target("avx"), gnu::always_inline]] inline int WideBoxVisibility(const NuMatrix& matrix, const NuBbox& box,
                                                                        const NuRect* screen, NuRect* extents)
{
    return WideBoxVisibilityOfRows(_mm_loadu_ps(matrix.Data[0]), _mm_loadu_ps(matrix.Data[1]),
                                   _mm_loadu_ps(matrix.Data[2]), _mm_loadu_ps(matrix.Data[3]), box, screen, extents);
}

// ComputeBoxVisibility where the box test is WideBoxVisibility, in one
// call: the same product, made where it is not valid, and the same screen.
[[gnu::target("avx")]] int WideComputeBoxVisibility(OXRasterizerContext& context, const NuBbox& box, int worldSpace,
                                                    NuRect* extents)
{
    const uint32_t wanted = worldSpace ? OX_MATRIX_VIEWPROJ_VALID : OX_MATRIX_WORLDVIEWPROJ_VALID;
    if (!(context.m_MatrixValid & wanted)) {
        if (worldSpace)
            MultiplyWide(context.m_ViewProjectionMatrix, context.m_ViewMatrix, context.m_ProjectionMatrix);
        else
            MultiplyWide(context.m_TotalMatrix, context.m_ModelViewMatrix, context.m_ProjectionMatrix);
        // Marking the product valid lets later tests, and UpdateMatrices, reuse it until
        // SetTransformMatrix clears the bit.
        context.m_MatrixValid |= wanted;
    }
    const NuMatrix& matrix = worldSpace ? context.m_ViewProjectionMatrix : context.m_TotalMatrix;
    if (!extents)
        return WideBoxVisibility(matrix, box, nullptr, nullptr);
    const OXViewportData& viewport = context.m_ViewportData;
    const NuRect screen(static_cast<float>(viewport.ViewX), static_cast<float>(viewport.ViewY),
                        static_cast<float>(viewport.ViewX + viewport.ViewWidth),
                        static_cast<float>(viewport.ViewY + viewport.ViewHeight));
    return WideBoxVisibility(matrix, box, &screen, extents);
}

// SetTransformMatrix(OX_MATRIX_WORLD, world) and WideComputeBoxVisibility(
// box, 0, extents) in one: the model-view product two rows a vector, the
// same steps as MultiplyModelView's on each element, and each product taken
// on from registers, not read back from what was just stored.
[[gnu::target("avx")]] int WideSendWorldAndComputeBoxVisibility(OXRasterizerContext& context, const NuMatrix& world,
                                                                const NuBbox& box, NuRect* extents)
{
    // Loaded before the store, so world may be m_WorldMatrix itself; both halves stay in registers
    // for the products below.
    const __m256 world01 = _mm256_loadu_ps(world.Data[0]);
    const __m256 world23 = _mm256_loadu_ps(world.Data[2]);
    _mm256_storeu_ps(context.m_WorldMatrix.Data[0], world01);
    _mm256_storeu_ps(context.m_WorldMatrix.Data[2], world23);
    const NuMatrix& view = context.m_ViewMatrix;
    __m256 modelView01;
    __m256 modelView23;
    const MatrixRows viewRows(view);
    if (viewRows.HasIdentityAxes() && MatrixRows(world01, world23).HasIdentityAxes()) {
        // MultiplyModelView's shortcut, kept in registers: a load of the
        // rows just stored would span two stores, which are not forwarded.
        modelView01 = _mm256_setr_ps(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        modelView23 =
            _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_setr_ps(0.0f, 0.0f, 1.0f, 0.0f)),
                                 IdentityAxesTranslation(viewRows.Row[3], _mm256_extractf128_ps(world23, 1)), 1);
        _mm256_storeu_ps(context.m_ModelViewMatrix.Data[0], modelView01);
        _mm256_storeu_ps(context.m_ModelViewMatrix.Data[2], modelView23);
    } else {
        __m256 viewRows[4];
        BroadcastRows(viewRows, view);
        const __m256 keepXYZ = _mm256_castsi256_ps(_mm256_setr_epi32(-1, -1, -1, 0, -1, -1, -1, 0));
        const __m256 unitW = _mm256_setr_ps(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        // This sum starts from the first product, not from zero, to match MultiplyModelView down
        // to the sign of a zero.
        const __m256 product01 =
            WeighRows(_mm256_mul_ps(_mm256_permute_ps(world01, 0x00), viewRows[0]), world01, viewRows);
        const __m256 product23 =
            WeighRows(_mm256_mul_ps(_mm256_permute_ps(world23, 0x00), viewRows[0]), world23, viewRows);
        modelView01 = _mm256_and_ps(product01, keepXYZ);
        modelView23 = _mm256_or_ps(_mm256_and_ps(product23, keepXYZ), unitW);
        _mm256_storeu_ps(context.m_ModelViewMatrix.Data[0], modelView01);
        _mm256_storeu_ps(context.m_ModelViewMatrix.Data[2], modelView23);
    }
    // MultiplyWide's steps on the rows at hand.
    __m256 total01;
    __m256 total23;
    ProductsWide(modelView01, modelView23, context.m_ProjectionMatrix, total01, total23);
    _mm256_storeu_ps(context.m_TotalMatrix.Data[0], total01);
    _mm256_storeu_ps(context.m_TotalMatrix.Data[2], total23);
    // The total was just made from the new world matrix, so its bit is set, not cleared as
    // SetTransformMatrix does. The view-projection bit stays as it was, since no world matrix
    // enters that product.
    context.m_MatrixValid |= OX_MATRIX_WORLDVIEWPROJ_VALID;
    const __m128 row0 = _mm256_castps256_ps128(total01);
    const __m128 row1 = _mm256_extractf128_ps(total01, 1);
    const __m128 row2 = _mm256_castps256_ps128(total23);
    const __m128 row3 = _mm256_extractf128_ps(total23, 1);
    if (!extents)
        return WideBoxVisibilityOfRows(row0, row1, row2, row3, box, nullptr, nullptr);
    const OXViewportData& viewport = context.m_ViewportData;
    const NuRect screen(static_cast<float>(viewport.ViewX), static_cast<float>(viewport.ViewY),
                        static_cast<float>(viewport.ViewX + viewport.ViewWidth),
                        static_cast<float>(viewport.ViewY + viewport.ViewHeight));
    return WideBoxVisibilityOfRows(row0, row1, row2, row3, box, &screen, extents);
}

} // namespace

// Sent world matrices take the product inline; this is it for other callers.
void OXRasterizerContext::ModelViewProduct(NuMatrix& result, const NuMatrix& view, const NuMatrix& world)
{
    MultiplyModelView(result, view, world);
}

// Nonzero only for an object of exactly this class. SendWorldAndComputeBoxVisibility writes the
// matrices itself without calling SetTransformMatrix, so a derived class's version of that method
// would not run.
int OXRasterizerContext::TakesOwnWorldBoxTest() const { return typeid(*this) == typeid(OXRasterizerContext); }

namespace {

// SendWorldAndComputeBoxVisibility without AVX, out of line: the usual way
// then saves no registers.
[[gnu::noinline]] int SendWorldAndComputeBoxVisibilityNarrow(OXRasterizerContext& context, const NuMatrix& world,
                                                              const NuBbox& box, NuRect* extents)
{
    context.m_WorldMatrix = world;
    MultiplyModelView(context.m_ModelViewMatrix, context.m_ViewMatrix, context.m_WorldMatrix);
    // Must come before the test, which would otherwise reuse a total still marked valid from the
    // previous world matrix.
    context.m_MatrixValid &= ~OX_MATRIX_WORLDVIEWPROJ_VALID;
    return context.OXRasterizerContext::ComputeBoxVisibility(box, 0, extents);
}

} // namespace

int OXRasterizerContext::SendWorldAndComputeBoxVisibility(const NuMatrix& world, const NuBbox& box, NuRect* extents)
{
    // The wide test reproduces the arithmetic of the vector kernels, so it stands in for them only
    // while that table is the current one; another table goes through the kernel call.
    if (&NuCoreKernelsInline() == &NuCoreKernelsVector && g_WideProducts.load(std::memory_order_relaxed))
        return WideSendWorldAndComputeBoxVisibility(*this, world, box, extents);
    return SendWorldAndComputeBoxVisibilityNarrow(*this, world, box, extents);
}

// Tables only grow here, so an index that was in range stays in range. New slots are set to null
// because FlushTable, DeleteTableEntry and ValidEntry act on whatever a slot holds.
template <class Desc>
void OXRasterizerContext::GrowTable(XArray<Desc*>& table, int size)
{
    const int oldSize = table.Size();
    if (oldSize >= size)
        return;
    table.Resize(size);
    for (int i = oldSize; i < size; ++i)
        table[i] = nullptr;
}

// The table owns its descriptors. Clearing the slot after the delete keeps a later delete or flush
// from freeing it twice; an empty slot in range also returns 1, since deleting null does nothing.
template <class Desc>
int OXRasterizerContext::DeleteTableEntry(XArray<Desc*>& table, int index)
{
    if (index < 0 || index >= table.Size())
        return 0;
    delete table[index];
    table[index] = nullptr;
    return 1;
}

template <class Desc>
void OXRasterizerContext::FlushTable(XArray<Desc*>& table)
{
    for (Desc*& entry : table) {
        delete entry;
        entry = nullptr;
    }
}

// Hides descriptors that exist but lack the valid bit; each kind of table passed here is tested
// with the same bit, OX_TEXTURE_VALID. LoadSprite reads its table directly and so takes a sprite
// not yet marked valid.
template <class Desc>
Desc* OXRasterizerContext::ValidEntry(const XArray<Desc*>& table, int index)
{
    if (index < 0 || index >= table.Size())
        return nullptr;
    Desc* desc = table[index];
    return desc && (desc->Flags & OX_TEXTURE_VALID) ? desc : nullptr;
}

OXRasterizerContext::OXRasterizerContext(OXRasterizerDriver* driver) : m_Driver(driver)
{
    m_ModelViewMatrix.Clear();
    m_ViewProjectionMatrix.Clear();
    GrowTable(m_Textures, InitialObjectTableSize);
    GrowTable(m_Sprites, InitialObjectTableSize);
    GrowTable(m_VertexBuffers, InitialObjectTableSize);
    GrowTable(m_IndexBuffers, InitialObjectTableSize);
    GrowTable(m_VertexShaders, InitialObjectTableSize);
    GrowTable(m_PixelShaders, InitialObjectTableSize);
    // Has to run before the loop below, which copies each default into the value.
    InitDefaultRenderStates();
    for (OXRenderStateEntry& entry : m_StateCache) {
        entry.Value = entry.Default;
        // With Valid at 0 the first SetRenderState of a state counts as a change even if it sends
        // the default.
        entry.Valid = 0;
        entry.Locked = 0;
    }
}

OXRasterizerContext::~OXRasterizerContext()
{
    FlushObjects(OX_RASTERIZER_OBJ_ALL);
    OXRasterizer* rasterizer = GetRasterizer();
    // The rasterizer must not keep a pointer to a dead context. GetRasterizer reads through
    // m_Driver, so the driver and its owner have to be alive at this point.
    if (rasterizer && rasterizer->m_FullscreenContext == this)
        rasterizer->m_FullscreenContext = nullptr;
}

OXRasterizer* OXRasterizerContext::GetRasterizer() const
{
    return m_Driver ? m_Driver->m_Owner : nullptr;
}

// Records the window and mode without opening anything, so it always returns 1. A windowed Create
// leaves an earlier fullscreen claim in the rasterizer as it is.
int OXRasterizerContext::Create(void* window, int x, int y, int width, int height, int bpp, int fullscreen,
                                int refreshRate, int zbpp, int stencilBpp)
{
    m_Window = window;
    m_PosX = x;
    m_PosY = y;
    m_Width = width;
    m_Height = height;
    m_Bpp = bpp;
    m_ZBpp = zbpp;
    m_StencilBpp = stencilBpp;
    m_RefreshRate = refreshRate;
    m_Fullscreen = fullscreen ? 1 : 0;
    OXRasterizer* rasterizer = GetRasterizer();
    if (fullscreen && rasterizer)
        rasterizer->m_FullscreenContext = this;
    return 1;
}

int OXRasterizerContext::Resize(int x, int y, int width, int height, uint32_t flags)
{
    // Bit 0 of flags keeps both the position and the size; there is no flag here to keep only one
    // of them.
    if (!(flags & 0x1)) {
        m_PosX = x;
        m_PosY = y;
        m_Width = width;
        m_Height = height;
    }
    return 1;
}

int OXRasterizerContext::Clear(uint32_t, uint32_t, float, uint32_t, int, NuRect*) { return 0; }
int OXRasterizerContext::BackToFront(int) { return 0; }
int OXRasterizerContext::BeginScene() { return 0; }
int OXRasterizerContext::EndScene() { return 0; }

int OXRasterizerContext::SetLight(uint32_t light, OXLightData* data)
{
    if (light < LightCount && data)
        m_CurrentLightData[light] = *data;
    return 0;
}

int OXRasterizerContext::EnableLight(uint32_t, int) { return 0; }

int OXRasterizerContext::SetMaterial(OXMaterialData* material)
{
    if (material)
        m_CurrentMaterialData = *material;
    return 0;
}

// No valid bit needs clearing, because the viewport comes in after the projection and is part of
// none of the products.
int OXRasterizerContext::SetViewport(OXViewportData* viewport)
{
    if (!viewport)
        return 0;
    m_ViewportData = *viewport;
    return 1;
}

// Model-view depends on world and view, the total on all three, and view-projection on the last
// two, so each case clears just the bits of the products it affects. An unknown type changes
// nothing and still returns 1.
int OXRasterizerContext::SetTransformMatrix(int type, const NuMatrix& matrix)
{
    switch (type) {
    case OX_MATRIX_WORLD:
        m_WorldMatrix = matrix;
        // Made at once, not on demand: this code keeps no valid bit for the model-view product, so
        // the box tests and UpdateMatrices take it as current.
        MultiplyModelView(m_ModelViewMatrix, m_ViewMatrix, m_WorldMatrix);
        m_MatrixValid &= ~OX_MATRIX_WORLDVIEWPROJ_VALID;
        break;
    case OX_MATRIX_VIEW:
        ReadWideProducts();
        m_ViewMatrix = matrix;
        ModelViewProduct(m_ModelViewMatrix, m_ViewMatrix, m_WorldMatrix);
        m_MatrixValid &= ~(OX_MATRIX_WORLDVIEWPROJ_VALID | OX_MATRIX_VIEWPROJ_VALID);
        // Goes up with every view or projection sent, even an identical one; world matrices leave
        // it alone.
        ++m_ViewProjectionStamp;
        break;
    case OX_MATRIX_PROJECTION:
        ReadWideProducts();
        m_ProjectionMatrix = matrix;
        m_MatrixValid &= ~(OX_MATRIX_WORLDVIEWPROJ_VALID | OX_MATRIX_VIEWPROJ_VALID);
        ++m_ViewProjectionStamp;
        break;
    default:
        break;
    }
    return 1;
}

// Makes only those products asked for in flags that are stale. Ten world matrices sent in a row
// cost ten model-view products but a single total, made when it is first asked for.
void OXRasterizerContext::UpdateMatrices(uint32_t flags)
{
    // Points are row vectors: the left matrix of a product applies first.
    if ((flags & OX_MATRIX_WORLDVIEWPROJ_VALID) && !(m_MatrixValid & OX_MATRIX_WORLDVIEWPROJ_VALID)) {
        MultiplyMatrices4x4(m_TotalMatrix, m_ModelViewMatrix, m_ProjectionMatrix);
        m_MatrixValid |= OX_MATRIX_WORLDVIEWPROJ_VALID;
    }
    if ((flags & OX_MATRIX_VIEWPROJ_VALID) && !(m_MatrixValid & OX_MATRIX_VIEWPROJ_VALID)) {
        MultiplyMatrices4x4(m_ViewProjectionMatrix, m_ViewMatrix, m_ProjectionMatrix);
        m_MatrixValid |= OX_MATRIX_VIEWPROJ_VALID;
    }
}

// Returns 1 when nothing had to change, because the state is locked or already holds the value,
// and 0 when the value was stored or the state is out of range. Sending 1 twice to a fresh state
// gives 0, counted as applied, then 1, counted as redundant.
int OXRasterizerContext::SetRenderState(int state, uint32_t value)
{
    if (state < 0 || state >= RenderStateCount)
        return 0;
    OXRenderStateEntry& entry = m_StateCache[state];
    if (entry.Locked)
        return 1;
    if (entry.Valid && entry.Value == value) {
        ++m_RedundantRenderStateChanges;
        return 1;
    }
    ++m_AppliedRenderStateChanges;
    entry.Value = value;
    entry.Valid = 1;
    return 0;
}

// A state never set returns 0 but still writes its default to *value; a bad state or a null
// pointer returns 0 and writes nothing.
int OXRasterizerContext::GetRenderState(int state, uint32_t* value)
{
    if (state < 0 || state >= RenderStateCount || !value)
        return 0;
    const OXRenderStateEntry& entry = m_StateCache[state];
    *value = entry.Valid ? entry.Value : entry.Default;
    return entry.Valid ? 1 : 0;
}

// The base class draws nothing: both only keep what the stage was given.
int OXRasterizerContext::SetTexture(int texture, int stage)
{
    if (stage >= 0 && stage < StageCount)
        m_StageRecords[stage].Texture = texture;
    return 0;
}

int OXRasterizerContext::SetTextureStageState(int stage, int state, uint32_t value)
{
    if (stage < 0 || stage >= StageCount || state < 0 || state >= NU_TSS_MAXSTATE)
        return 0;
    StageRecord& record = m_StageRecords[stage];
    record.States[state] = value;
    // One bit per state tells a set value from one never given. The 64-bit 1 is needed for states
    // from 32 up, and the shift holds only while NU_TSS_MAXSTATE is at most 64.
    record.Known |= uint64_t(1) << state;
    return 0;
}

int OXRasterizerContext::GetTextureStageState(int stage, int state, uint32_t* value) const
{
    if (!value || stage < 0 || stage >= StageCount || state < 0 || state >= NU_TSS_MAXSTATE)
        return 0;
    const StageRecord& record = m_StageRecords[stage];
    // A state never set returns 0 and leaves *value alone, unlike GetRenderState, which supplies a
    // default.
    if (!(record.Known & (uint64_t(1) << state)))
        return 0;
    *value = record.States[state];
    return 1;
}

// Gives -1 for a stage out of range, so a caller can tell that from texture index 0.
int OXRasterizerContext::GetStageTexture(int stage) const
{
    return stage >= 0 && stage < StageCount ? m_StageRecords[stage].Texture : -1;
}
int OXRasterizerContext::SetVertexShader(int) { return 0; }
int OXRasterizerContext::SetPixelShader(int) { return 0; }
int OXRasterizerContext::SetVertexShaderConstant(int, const void*, int) { return 0; }
int OXRasterizerContext::SetPixelShaderConstant(int, const void*, int) { return 0; }
int OXRasterizerContext::DrawPrimitive(NU_PRIMITIVE_TYPE, uint16_t*, int, OXDrawPrimitiveData*) { return 0; }
int OXRasterizerContext::DrawPrimitiveVB(NU_PRIMITIVE_TYPE, int, int, int, uint16_t*, int) { return 0; }
int OXRasterizerContext::DrawPrimitiveVBIB(NU_PRIMITIVE_TYPE, int, int, int, int, int, int) { return 0; }
int OXRasterizerContext::CreateObject(int, uint32_t, void*) { return 0; }

// Takes exactly one type: a mask of several falls to the default and deletes nothing, unlike
// FlushObjects. OXRasterizer::ReleaseObjectIndex reaches the contexts of its drivers through it.
int OXRasterizerContext::DeleteObject(int index, uint32_t objectType)
{
    switch (objectType) {
    case OX_RASTERIZER_OBJ_TEXTURE:
        return DeleteTableEntry(m_Textures, index);
    case OX_RASTERIZER_OBJ_SPRITE:
        return DeleteTableEntry(m_Sprites, index);
    case OX_RASTERIZER_OBJ_VERTEXBUFFER:
        return DeleteTableEntry(m_VertexBuffers, index);
    case OX_RASTERIZER_OBJ_INDEXBUFFER:
        return DeleteTableEntry(m_IndexBuffers, index);
    case OX_RASTERIZER_OBJ_VERTEXSHADER:
        return DeleteTableEntry(m_VertexShaders, index);
    case OX_RASTERIZER_OBJ_PIXELSHADER:
        return DeleteTableEntry(m_PixelShaders, index);
    default:
        return 0;
    }
}

// The rasterizer's index table is not told, so the indices remain allocated and their slots can be
// filled again.
int OXRasterizerContext::FlushObjects(uint32_t typeMask)
{
    if (typeMask & OX_RASTERIZER_OBJ_TEXTURE)
        FlushTable(m_Textures);
    if (typeMask & OX_RASTERIZER_OBJ_SPRITE)
        FlushTable(m_Sprites);
    if (typeMask & OX_RASTERIZER_OBJ_VERTEXBUFFER)
        FlushTable(m_VertexBuffers);
    if (typeMask & OX_RASTERIZER_OBJ_INDEXBUFFER)
        FlushTable(m_IndexBuffers);
    if (typeMask & OX_RASTERIZER_OBJ_VERTEXSHADER)
        FlushTable(m_VertexShaders);
    if (typeMask & OX_RASTERIZER_OBJ_PIXELSHADER)
        FlushTable(m_PixelShaders);
    return 1;
}

// Called when the index table has grown. All six tables take the same length because one index
// range serves every type.
void OXRasterizerContext::UpdateObjectArrays(OXRasterizer* rasterizer)
{
    if (!rasterizer)
        return;
    const int size = rasterizer->GetObjectIndexTableSize();
    GrowTable(m_Textures, size);
    GrowTable(m_Sprites, size);
    GrowTable(m_VertexBuffers, size);
    GrowTable(m_IndexBuffers, size);
    GrowTable(m_VertexShaders, size);
    GrowTable(m_PixelShaders, size);
}

int OXRasterizerContext::LoadTexture(int, const NuImageDescEx&, int) { return 0; }

OXTextureDesc* OXRasterizerContext::GetTextureData(int texture) { return ValidEntry(m_Textures, texture); }

int OXRasterizerContext::CopyToTexture(int, NuRect*, NuRect*, int) { return 0; }
int OXRasterizerContext::SetTargetTexture(int, int, int, int) { return 0; }

// Cuts the image into the sprite's tiles and loads each into its own texture through the shared
// scratch buffer. A tile whose texture has no area is skipped; a missing descriptor, tile list,
// rasterizer or image fails the whole call.
int OXRasterizerContext::LoadSprite(int sprite, const NuImageDescEx& surface)
{
    if (sprite < 0 || sprite >= m_Sprites.Size())
        return 0;
    OXSpriteDesc* desc = m_Sprites[sprite];
    OXRasterizer* rasterizer = GetRasterizer();
    if (!desc || desc->Tiles.IsEmpty() || !rasterizer || !surface.Image)
        return 0;
    const int bytesPerPixel = surface.BitsPerPixel / 8;
    // The scratch buffer holds one 32-bit word per texel.
    if (bytesPerPixel < 1 || bytesPerPixel > 4)
        return 0;
    for (const OXSpriteTile& tile : desc->Tiles) {
        const int textureWidth = tile.TextureWidth;
        const int textureHeight = tile.TextureHeight;
        if (textureWidth <= 0 || textureHeight <= 0)
            continue;
        // Asked for in texels, so a 64 by 32 texture takes 2048 words or 8192 bytes, enough for up
        // to 4 bytes per pixel. The pointer is fetched for each tile because a larger request
        // replaces the buffer.
        uint8_t* buffer = static_cast<uint8_t*>(rasterizer->GetScratchBuffer(textureWidth * textureHeight));
        if (!buffer)
            return 0;
        const int texturePitch = textureWidth * bytesPerPixel;
        // A tile reaching past the image or its texture copies only the common part.
        int columns = tile.Width < textureWidth ? tile.Width : textureWidth;
        int rows = tile.Height < textureHeight ? tile.Height : textureHeight;
        // A tile starting left of or above the image is not copied in part; its texture is just
        // cleared.
        if (tile.x < 0 || tile.y < 0)
            columns = rows = 0;
        // With an image 100 wide, a tile at x 64 that is 64 wide keeps 36 columns. A tile at x 120
        // gets -20, which the copy loop's test on columns turns into no copy.
        if (tile.x + columns > surface.Width)
            columns = surface.Width - tile.x;
        if (tile.y + rows > surface.Height)
            rows = surface.Height - tile.y;
        // The texels the tile does not cover would show the buffer's last use.
        if (columns < textureWidth || rows < textureHeight)
            std::memset(buffer, 0, static_cast<size_t>(textureWidth) * textureHeight * 4);
        for (int row = 0; row < rows && columns > 0; ++row) {
            const uint8_t* source = surface.Image + static_cast<ptrdiff_t>(tile.y + row) * surface.BytesPerLine +
                                    static_cast<ptrdiff_t>(tile.x) * bytesPerPixel;
            std::memcpy(buffer + static_cast<ptrdiff_t>(row) * texturePitch, source,
                        static_cast<size_t>(columns) * bytesPerPixel);
        }
        NuImageDescEx tileImage = surface;
        tileImage.Width = textureWidth;
        tileImage.Height = textureHeight;
        tileImage.BytesPerLine = texturePitch;
        tileImage.Image = buffer;
        // The next tile overwrites the buffer, so LoadTexture has to finish with the texels before
        // it returns.
        LoadTexture(tile.TextureIndex, tileImage, -1);
    }
    return 1;
}

OXSpriteDesc* OXRasterizerContext::GetSpriteData(int sprite) { return ValidEntry(m_Sprites, sprite); }

int OXRasterizerContext::DrawSprite(int, NuRect*, NuRect*) { return 0; }
void* OXRasterizerContext::LockVertexBuffer(int, int, int, uint32_t) { return nullptr; }
int OXRasterizerContext::UnlockVertexBuffer(int) { return 0; }

OXVertexBufferDesc* OXRasterizerContext::GetVertexBufferData(int vertexBuffer)
{
    return ValidEntry(m_VertexBuffers, vertexBuffer);
}

int OXRasterizerContext::CopyToMemory(NuRect*, int, NuImageDescEx&) { return 0; }
int OXRasterizerContext::CopyFromMemory(NuRect*, int, const NuImageDescEx&) { return 0; }
void* OXRasterizerContext::GetDriverData() { return nullptr; }

// Multiplies each vertex by the total matrix, then fills clip flags and screen positions where the
// caller gave arrays for them. Vertices need four floats, as w is read and not taken as 1.
int OXRasterizerContext::TransformVertices(int vertexCount, OXTransformVertexData* data)
{
    if (!data || !data->InVertices)
        return 0;
    UpdateMatrices(OX_MATRIX_WORLDVIEWPROJ_VALID);
    const NuMatrix& m = m_TotalMatrix;
    uint8_t* output = static_cast<uint8_t*>(data->OutVertices);
    // A stride of 0 means packed vectors of four floats, 16 bytes; InStride has no such default
    // and is used as given.
    int outputStride = data->OutStride ? data->OutStride : 16;
    if (!output) {
        OXRasterizer* rasterizer = GetRasterizer();
        // The scratch size is in 32-bit words, so four per vertex: 100 vertices take 400 words, or
        // 1600 bytes.
        output = rasterizer ? static_cast<uint8_t*>(rasterizer->GetScratchBuffer(vertexCount * 4)) : nullptr;
        outputStride = 16;
        if (!output && vertexCount > 0)
            return 0;
    }
    const int screenStride = data->ScreenStride ? data->ScreenStride : 16;
    const float halfWidth = static_cast<float>(m_ViewportData.ViewWidth) * 0.5f;
    const float halfHeight = static_cast<float>(m_ViewportData.ViewHeight) * 0.5f;
    const float centerX = static_cast<float>(m_ViewportData.ViewX) + halfWidth;
    const float centerY = static_cast<float>(m_ViewportData.ViewY) + halfHeight;
    // All ones is neutral for the & below. With clip flags wanted but no vertices, the result
    // therefore has every bit of ClipOutMask set.
    uint32_t andFlags = 0xFFFFFFFF;
    const uint8_t* input = static_cast<const uint8_t*>(data->InVertices);
    for (int i = 0; i < vertexCount; ++i) {
        const float* in = reinterpret_cast<const float*>(input + static_cast<ptrdiff_t>(i) * data->InStride);
        float* out = reinterpret_cast<float*>(output + static_cast<ptrdiff_t>(i) * outputStride);
        // The product goes into v first, so a vertex can be written over its own input, and the
        // later steps need not read the output back.
        float v[4];
        for (int column = 0; column < 4; ++column)
            v[column] = in[0] * m.Data[0][column] + in[1] * m.Data[1][column] + in[2] * m.Data[2][column] +
                        in[3] * m.Data[3][column];
        std::memcpy(out, v, sizeof(v));
        if (data->ClipFlags) {
            const uint32_t flags = VertexClipFlags(v);
            data->ClipFlags[i] = flags;
            andFlags &= flags;
        }
        if (data->ScreenVertices) {
            float* screen = reinterpret_cast<float*>(static_cast<uint8_t*>(data->ScreenVertices) +
                                                     static_cast<ptrdiff_t>(i) * screenStride);
            // Trace for a 640 by 480 viewport at 0, 0 and v = (1, 1, 1, 2): rhw is 0.5, so x is
            // 320 + 160 = 480, y is 240 - 120 = 120, and z is 0.5. Unlike the wide box test, this
            // divides fully and keeps the sign of w.
            const float rhw = 1.0f / v[3];
            screen[0] = centerX + v[0] * rhw * halfWidth;
            screen[1] = centerY - v[1] * rhw * halfHeight;
            screen[2] = v[2] * rhw;
            screen[3] = rhw;
        }
    }
    // Bits left here mark planes that every vertex lies beyond. Without a ClipFlags array nothing
    // was tested, so 0 then says nothing about visibility.
    data->ResultClipFlags = data->ClipFlags ? (andFlags & ClipOutMask) : 0;
    return 1;
}

// Tests a box given in world space or, with worldSpace 0, in the space of the current world
// matrix, and fills extents with its screen bounds if asked. It may rebuild a stale product, so it
// changes the context.
int OXRasterizerContext::ComputeBoxVisibility(const NuBbox& box, int worldSpace, NuRect* extents)
{
    // Where the vector kernels are current and AVX is at hand, all of it
    // eight corners at a time.
    const NuCoreKernelTable& kernels = NuCoreKernelsInline();
    if (&kernels == &NuCoreKernelsVector && g_WideProducts.load(std::memory_order_relaxed))
        return WideComputeBoxVisibility(*this, box, worldSpace, extents);
    // UpdateMatrices' one product this test needs, made here: each object
    // tested after its world matrix was sent needs it anew.
    const uint32_t wanted = worldSpace ? OX_MATRIX_VIEWPROJ_VALID : OX_MATRIX_WORLDVIEWPROJ_VALID;
    if (!(m_MatrixValid & wanted)) {
        if (worldSpace)
            MultiplyMatrices4x4(m_ViewProjectionMatrix, m_ViewMatrix, m_ProjectionMatrix);
        else
            MultiplyMatrices4x4(m_TotalMatrix, m_ModelViewMatrix, m_ProjectionMatrix);
        m_MatrixValid |= wanted;
    }
    const NuMatrix& matrix = worldSpace ? m_ViewProjectionMatrix : m_TotalMatrix;
    // NuTransformBox2D's kernel, called without its wrapper: the clip words
    // are NUCLIP_FLAGS bits. The screen is read only with extents.
    unsigned orFlags = 0;
    unsigned andFlags = 0;
    if (extents) {
        const NuRect screen(static_cast<float>(m_ViewportData.ViewX), static_cast<float>(m_ViewportData.ViewY),
                            static_cast<float>(m_ViewportData.ViewX + m_ViewportData.ViewWidth),
                            static_cast<float>(m_ViewportData.ViewY + m_ViewportData.ViewHeight));
        kernels.TransformBox2D(matrix, box, &screen, extents, orFlags, andFlags);
    } else {
        kernels.TransformBox2D(matrix, box, nullptr, nullptr, orFlags, andFlags);
    }
    if (andFlags & ClipOutMask)
        return 0;
    return (orFlags & ClipOutMask) ? 1 : 2;
}

// Leaving transparent mode throws away the collected dirty areas; entering it keeps whatever is
// there.
void OXRasterizerContext::SetTransparentMode(int transparent)
{
    m_TransparentMode = transparent;
    if (!transparent) {
        m_DirtyRects.Clear();
        m_DirtyWholeScreen = 0;
    }
}

// A null rectangle stands for the whole screen. Rectangles already in the list stay, so the flag
// and the list can both be set.
void OXRasterizerContext::AddDirtyRect(NuRect* rect)
{
    if (!rect)
        m_DirtyWholeScreen = 1;
    else
        m_DirtyRects.PushBack(*rect);
}

void OXRasterizerContext::RestoreScreenBackup() {}
int OXRasterizerContext::SetUserClipPlane(uint32_t, const float*) { return 0; }
int OXRasterizerContext::GetUserClipPlane(uint32_t, float*) { return 0; }

int OXRasterizerContext::InitDefaultRenderStates()
{
    // Only Default is written here; the current Value and Valid are left alone, which is why the
    // constructor copies the defaults itself.
    for (OXRenderStateEntry& entry : m_StateCache)
        entry.Default = 0;
    struct DefaultState {
        int State;
        uint32_t Value;
    };
    // Every state not listed defaults to 0; colour writes (168, outside the
    // named states) start with all four channels on.
    constexpr int ColorWriteEnable = 168;
    static constexpr DefaultState defaults[] = {
        {NU_RS_ZENABLE, 1},
        {NU_RS_FILLMODE, 3},
        {NU_RS_SHADEMODE, 2},
        {NU_RS_ZWRITEENABLE, 1},
        {NU_RS_SRCBLEND, 2},
        {NU_RS_DESTBLEND, 1},
        {NU_RS_CULLMODE, 3},
        {NU_RS_ZFUNC, 4},
        {NU_RS_ALPHAFUNC, 8},
        {NU_RS_STENCILFAIL, 1},
        {NU_RS_STENCILZFAIL, 1},
        {NU_RS_STENCILPASS, 1},
        {NU_RS_STENCILFUNC, 8},
        {NU_RS_STENCILMASK, 0xFFFFFFFF},
        {NU_RS_STENCILWRITEMASK, 0xFFFFFFFF},
        {NU_RS_TEXTUREFACTOR, 0xFF000000},
        {NU_RS_CLIPPING, 1},
        {NU_RS_LIGHTING, 1},
        {NU_RS_LOCALVIEWER, 1},
        {NU_RS_NORMALIZENORMALS, 1},
        {ColorWriteEnable, 0xF},
    };
    // State numbers index m_StateCache unchecked, so RenderStateCount has to exceed every number
    // listed, 168 included.
    for (const DefaultState& state : defaults)
        m_StateCache[state.State].Default = state.Value;
    return 0;
}

int OXRasterizerContext::LoadCubeMapTexture(int, const NuImageDescEx&, int, int) { return 0; }
int OXRasterizerContext::SetDrawBuffer(int) { return 0; }
void* OXRasterizerContext::LockIndexBuffer(int, int, int, uint32_t) { return nullptr; }
int OXRasterizerContext::UnlockIndexBuffer(int) { return 0; }

OXIndexBufferDesc* OXRasterizerContext::GetIndexBufferData(int indexBuffer)
{
    return ValidEntry(m_IndexBuffers, indexBuffer);
}

// Returns a reusable buffer slot for the format and clip mode, or 0, the index for no object, when
// the driver has no vertex buffers. These slots are fixed by calculation and do not pass through
// CreateObjectIndex.
int OXRasterizerContext::GetDynamicVertexBuffer(NU_VERTEX_FORMAT format, uint32_t vertexCount, uint32_t vertexSize,
                                                uint32_t clip)
{
    if (!m_Driver || !(m_Driver->m_RasterizerCaps & OX_RASTERIZER_VERTEXBUFFERS))
        return 0;
    const uint32_t clipBit = clip ? 1 : 0;
    // For format 0x112: 0x112 >> 3 is 0x22, masked to 0x20; 0x112 & 0x14 is 0x10; together 0x30,
    // and >> 2 gives 12. Adding 1 makes slot 13, or 141 with the clip bit, 128. The 1 keeps slot 0
    // unused.
    const int slot = static_cast<int>(((((format >> 3) & 0x1F8) | (format & 0x14)) >> 2 | clipBit << 7) + 1);
    OXVertexBufferDesc* existing = GetVertexBufferData(slot);
    // Formats that share a slot (a normal or a specular colour) would be
    // written with the wrong layout, so a buffer of another format or vertex
    // size is made anew.
    if (existing && existing->MaxVertexCount >= vertexCount && existing->VertexFormat == format &&
        existing->VertexSize == vertexSize)
        return slot;
    DeleteObject(slot, OX_RASTERIZER_OBJ_VERTEXBUFFER);
    OXVertexBufferDesc desc;
    desc.Flags = clipBit ? (OX_BUFFER_WRITEONLY | OX_BUFFER_DYNAMIC | OX_BUFFER_DOCLIP)
                         : (OX_BUFFER_WRITEONLY | OX_BUFFER_DYNAMIC);
    desc.VertexFormat = format;
    desc.VertexSize = vertexSize;
    // At least 4096 vertices, or 100 more than asked: 10 gives 4096 and 5000 gives 5100. The slack
    // lets somewhat larger requests reuse the buffer.
    desc.MaxVertexCount = vertexCount + 100 > 4096 ? vertexCount + 100 : 4096;
    desc.CurrentVCount = 0;
    CreateObject(slot, OX_RASTERIZER_OBJ_VERTEXBUFFER, &desc);
    return slot;
}
