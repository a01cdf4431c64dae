/*
 * Builds unit face normals from vertex positions and 16-bit corner indices, gathers them into one
 * sum per vertex, and turns those sums into vertex normals or into a measure of how far the stored
 * normals lie from them. Work runs eight lanes at a time where AVX2 is available and allowed, then
 * four, then one by one, each width doing the same arithmetic in the same order. A caller fills
 * the sums through a face pass first, and only then normalises or compares them.
 * MeshNormalSumBuffer supplies the memory for the sums and hands one block on from use to use
 * through a shared atomic pointer.
 */
#include "ROXMeshNormals.h"

#include "OXMeshVertex.h"
#include "ROXMesh.h"
#include "ROXMeshStoredFaces.h"

#include "NuSIMDFeatures.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Compared with the squared length, so vectors up to about 0.000345 long stay as they are:
// (0.0003, 0, 0) squares to 9e-8 and is kept, (0.001, 0, 0) squares to 1e-6 and is normalised.
constexpr float NormalizeThreshold = 1.1920929e-7f;
// Also the number of vector pairs that make up one eight-lane batch, which is why the wide code
// loops over Lanes as well.
constexpr int Lanes = 4;
constexpr int WideLanes = 8;

// Read again at each UseWideLanes call, so a change counts from the next public call that asks.
bool wideLanesAllowed = true;

// Functions built for AVX2 may run only after this returned true, as their instructions fault on a
// processor without them.
bool UseWideLanes()
{
    // The processor is asked once and the answer kept; the switch stays outside the static so that
    // it can still change.
    static const bool available = NuGetSIMDFeatures().AVX2 != 0;
    return available && wideLanesAllowed;
}

// x, y and z of four vectors, one per lane.
struct LaneVectors
{
    __m128 x;
    __m128 y;
    __m128 z;
};

// The lane helpers are forced inline: called apart, every vector goes
// through memory.
[[gnu::always_inline]] inline __m128 Select(__m128 mask, __m128 whenSet, __m128 otherwise)
{
    // Works bit by bit, so each mask lane must be all ones or all zeros, as the compare
    // instructions leave it. The andnot inverts its first operand, which is the mask.
    return _mm_or_ps(_mm_and_ps(mask, whenSet), _mm_andnot_ps(mask, otherwise));
}

// The positions of four vertices; each load takes the position and the
// normal's x behind it, inside the vertex record.
[[gnu::always_inline]] inline LaneVectors LoadPositions(const OXMeshVertex* vertices, int first, int second, int third,
                                                        int fourth)
{
    __m128 a = _mm_loadu_ps(&vertices[first].Position.x);
    __m128 b = _mm_loadu_ps(&vertices[second].Position.x);
    __m128 c = _mm_loadu_ps(&vertices[third].Position.x);
    __m128 d = _mm_loadu_ps(&vertices[fourth].Position.x);
    // After the transpose d holds the four words loaded behind the positions, and is dropped.
    _MM_TRANSPOSE4_PS(a, b, c, d);
    return { a, b, c };
}

// The loads are the aligned kind, so every sum must start on a 16-byte boundary; AddToSum relies
// on the same.
[[gnu::always_inline]] inline LaneVectors LoadSums(const OXMeshNormalSum* sums)
{
    __m128 a = _mm_load_ps(&sums[0].x);
    __m128 b = _mm_load_ps(&sums[1].x);
    __m128 c = _mm_load_ps(&sums[2].x);
    __m128 d = _mm_load_ps(&sums[3].x);
    _MM_TRANSPOSE4_PS(a, b, c, d);
    return { a, b, c };
}

// Each load also takes the word behind the normal, which lands in the fourth row and is dropped.
[[gnu::always_inline]] inline LaneVectors LoadNormals(const OXMeshVertex* vertices)
{
    __m128 a = _mm_loadu_ps(&vertices[0].Normal.x);
    __m128 b = _mm_loadu_ps(&vertices[1].Normal.x);
    __m128 c = _mm_loadu_ps(&vertices[2].Normal.x);
    __m128 d = _mm_loadu_ps(&vertices[3].Normal.x);
    _MM_TRANSPOSE4_PS(a, b, c, d);
    return { a, b, c };
}

// Back to one vector (x, y, z, 0) a lane.
[[gnu::always_inline]] inline void Unpack(const LaneVectors& lanes, __m128* vectors)
{
    __m128 a = lanes.x;
    __m128 b = lanes.y;
    __m128 c = lanes.z;
    // The zero row becomes the fourth word of every vector, so adding such a vector to a sum
    // leaves the sum's fourth word unchanged.
    __m128 d = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(a, b, c, d);
    vectors[0] = a;
    vectors[1] = b;
    vectors[2] = c;
    vectors[3] = d;
}

// Writes exactly twelve bytes, x and y together and then z moved down from the upper half, so the
// field behind the vector in a face or vertex record is untouched.
[[gnu::always_inline]] inline void StoreVector(float* target, __m128 vector)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(target), vector);
    _mm_store_ss(target + 2, _mm_movehl_ps(vector, vector));
}

// The face formula of the scalar code, lane by lane.
[[gnu::always_inline]] inline LaneVectors FaceNormals(const LaneVectors& p0, const LaneVectors& p1,
                                                      const LaneVectors& p2)
{
    const __m128 ax = _mm_sub_ps(p1.x, p0.x);
    const __m128 ay = _mm_sub_ps(p1.y, p0.y);
    const __m128 az = _mm_sub_ps(p1.z, p0.z);
    const __m128 bx = _mm_sub_ps(p2.x, p0.x);
    const __m128 by = _mm_sub_ps(p2.y, p0.y);
    const __m128 bz = _mm_sub_ps(p2.z, p0.z);
    // Cross product of the edges p1 - p0 and p2 - p0, so corner order decides which way the normal
    // points. With p0 (0, 0, 0), p1 (2, 0, 0) and p2 (0, 2, 0) it is (0, 0, 4), the length is 4,
    // and the result is (0, 0, 1).
    const __m128 nx = _mm_sub_ps(_mm_mul_ps(ay, bz), _mm_mul_ps(az, by));
    const __m128 ny = _mm_sub_ps(_mm_mul_ps(az, bx), _mm_mul_ps(ax, bz));
    const __m128 nz = _mm_sub_ps(_mm_mul_ps(ax, by), _mm_mul_ps(ay, bx));
    // Added as (x + y) + z like the scalar code; float addition is not associative, so another
    // grouping could change the last bits.
    const __m128 squared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, nx), _mm_mul_ps(ny, ny)), _mm_mul_ps(nz, nz));
    const __m128 length = _mm_sqrt_ps(squared);
    // A face without area divides by zero here and gives infinity, and zero times infinity is NaN.
    // The mask below discards those lanes and returns the unscaled cross product instead.
    const __m128 reciprocal = _mm_div_ps(_mm_set1_ps(1.0f), length);
    const __m128 positive = _mm_cmpgt_ps(length, _mm_setzero_ps());
    return { Select(positive, _mm_mul_ps(nx, reciprocal), nx), Select(positive, _mm_mul_ps(ny, reciprocal), ny),
             Select(positive, _mm_mul_ps(nz, reciprocal), nz) };
}

// The mesh normalisation, lane by lane.
[[gnu::always_inline]] inline LaneVectors Normalized(const LaneVectors& v)
{
    const __m128 squared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(v.x, v.x), _mm_mul_ps(v.y, v.y)), _mm_mul_ps(v.z, v.z));
    // Lanes set here keep their input, which also hides the infinite estimate and NaN step that a
    // zero vector produces below.
    const __m128 small = _mm_cmple_ps(squared, _mm_set1_ps(NormalizeThreshold));
    const __m128 estimate = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(squared));
    // For a squared length of 4 the estimate is 0.5, the step is 0.5 * 4 * 0.5 * 0.5 = 0.5 and the
    // factor is 0.5 * (1.5 - 0.5) = 0.5. An exact estimate passes through unchanged; one that is
    // slightly off is pulled towards the true value.
    const __m128 step = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f), squared), estimate), estimate);
    const __m128 factor = _mm_mul_ps(estimate, _mm_sub_ps(_mm_set1_ps(1.5f), step));
    return { Select(small, v.x, _mm_mul_ps(v.x, factor)), Select(small, v.y, _mm_mul_ps(v.y, factor)),
             Select(small, v.z, _mm_mul_ps(v.z, factor)) };
}

// The same formulas eight lanes wide: AVX2 without FMA, so every lane still
// does the scalar operations in their order.
struct WideVectors
{
    __m256 x;
    __m256 y;
    __m256 z;
};

// Select for eight lanes, under the same demand for masks of all ones or all zeros.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 WideSelect(__m256 mask, __m256 whenSet, __m256 otherwise)
{
    return _mm256_or_ps(_mm256_and_ps(mask, whenSet), _mm256_andnot_ps(mask, otherwise));
}

// Must stay in step with FaceNormals and the scalar FaceNormal: one mesh can pass through all
// three, and a change in only one would make a face's normal depend on its place in the list.
[[gnu::target("avx2"), gnu::always_inline]] inline WideVectors
WideFaceNormals(const WideVectors& p0, const WideVectors& p1, const WideVectors& p2)
{
    const __m256 ax = _mm256_sub_ps(p1.x, p0.x);
    const __m256 ay = _mm256_sub_ps(p1.y, p0.y);
    const __m256 az = _mm256_sub_ps(p1.z, p0.z);
    const __m256 bx = _mm256_sub_ps(p2.x, p0.x);
    const __m256 by = _mm256_sub_ps(p2.y, p0.y);
    const __m256 bz = _mm256_sub_ps(p2.z, p0.z);
    const __m256 nx = _mm256_sub_ps(_mm256_mul_ps(ay, bz), _mm256_mul_ps(az, by));
    const __m256 ny = _mm256_sub_ps(_mm256_mul_ps(az, bx), _mm256_mul_ps(ax, bz));
    const __m256 nz = _mm256_sub_ps(_mm256_mul_ps(ax, by), _mm256_mul_ps(ay, bx));
    const __m256 squared =
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(nx, nx), _mm256_mul_ps(ny, ny)), _mm256_mul_ps(nz, nz));
    const __m256 length = _mm256_sqrt_ps(squared);
    const __m256 reciprocal = _mm256_div_ps(_mm256_set1_ps(1.0f), length);
    // The ordered compare is false for NaN, as in the four-lane and scalar tests, so such a lane
    // keeps its cross product.
    const __m256 positive = _mm256_cmp_ps(length, _mm256_setzero_ps(), _CMP_GT_OS);
    return { WideSelect(positive, _mm256_mul_ps(nx, reciprocal), nx),
             WideSelect(positive, _mm256_mul_ps(ny, reciprocal), ny),
             WideSelect(positive, _mm256_mul_ps(nz, reciprocal), nz) };
}

// Eight-lane twin of Normalized, with the same threshold and order of multiplications; the three
// versions have to be changed together.
[[gnu::target("avx2"), gnu::always_inline]] inline WideVectors WideNormalized(const WideVectors& v)
{
    const __m256 squared =
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(v.x, v.x), _mm256_mul_ps(v.y, v.y)), _mm256_mul_ps(v.z, v.z));
    const __m256 small = _mm256_cmp_ps(squared, _mm256_set1_ps(NormalizeThreshold), _CMP_LE_OS);
    const __m256 estimate = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_sqrt_ps(squared));
    const __m256 step = _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(0.5f), squared), estimate), estimate);
    const __m256 factor = _mm256_mul_ps(estimate, _mm256_sub_ps(_mm256_set1_ps(1.5f), step));
    return { WideSelect(small, v.x, _mm256_mul_ps(v.x, factor)), WideSelect(small, v.y, _mm256_mul_ps(v.y, factor)),
             WideSelect(small, v.z, _mm256_mul_ps(v.z, factor)) };
}

// Eight vectors loaded as four pairs, vector i and i + 4 in the two halves
// of pair i, transposed within the halves: lane i of the result is vector i.
// This takes half the shuffles of two four-lane transposes joined.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 LoadPair(const float* low, const float* high)
{
    // The cast leaves the upper half undefined, and the insert fills it at once with high. Both
    // loads read four floats and need no alignment.
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)), _mm_loadu_ps(high), 1);
}

[[gnu::target("avx2"), gnu::always_inline]] inline WideVectors Transposed(__m256 a, __m256 b, __m256 c, __m256 d)
{
    // In the lower half ab becomes x0 x1 y0 y1 and cd becomes x2 x3 y2 y3, so the first shuffle
    // below yields x0 x1 x2 x3 and the second y0 y1 y2 y3. The upper half does the same for
    // vectors 4 to 7. The high unpacks carry z and the fourth words, of which only z is kept.
    const __m256 ab = _mm256_unpacklo_ps(a, b);
    const __m256 cd = _mm256_unpacklo_ps(c, d);
    const __m256 abHigh = _mm256_unpackhi_ps(a, b);
    const __m256 cdHigh = _mm256_unpackhi_ps(c, d);
    return { _mm256_shuffle_ps(ab, cd, _MM_SHUFFLE(1, 0, 1, 0)), _mm256_shuffle_ps(ab, cd, _MM_SHUFFLE(3, 2, 3, 2)),
             _mm256_shuffle_ps(abHigh, cdHigh, _MM_SHUFFLE(1, 0, 1, 0)) };
}

// Sums 0 to 3 go to the lower halves and 4 to 7 to the upper ones, so that lane i is sum i and the
// results can be stored in vertex order.
[[gnu::target("avx2"), gnu::always_inline]] inline WideVectors LoadWideSums(const OXMeshNormalSum* sums)
{
    return Transposed(LoadPair(&sums[0].x, &sums[4].x), LoadPair(&sums[1].x, &sums[5].x),
                      LoadPair(&sums[2].x, &sums[6].x), LoadPair(&sums[3].x, &sums[7].x));
}

[[gnu::target("avx2"), gnu::always_inline]] inline WideVectors LoadWideNormals(const OXMeshVertex* vertices)
{
    return Transposed(
        LoadPair(&vertices[0].Normal.x, &vertices[4].Normal.x), LoadPair(&vertices[1].Normal.x, &vertices[5].Normal.x),
        LoadPair(&vertices[2].Normal.x, &vertices[6].Normal.x), LoadPair(&vertices[3].Normal.x, &vertices[7].Normal.x));
}

// Back to one vector (x, y, z, 0) a lane: pair i holds lanes i and i + 4.
[[gnu::target("avx2"), gnu::always_inline]] inline void UnpackWide(const WideVectors& lanes, __m256* pairs)
{
    const __m256 zero = _mm256_setzero_ps();
    // In the lower half this gives x0 y0 x1 y1, and the z row gives z0 0 z1 0; their low parts
    // join to x0 y0 z0 0 for pair 0 and their high parts to x1 y1 z1 0 for pair 1. Vectors 2 and 3
    // come from the high unpacks.
    const __m256 xy = _mm256_unpacklo_ps(lanes.x, lanes.y);
    const __m256 z0 = _mm256_unpacklo_ps(lanes.z, zero);
    const __m256 xyHigh = _mm256_unpackhi_ps(lanes.x, lanes.y);
    const __m256 z0High = _mm256_unpackhi_ps(lanes.z, zero);
    pairs[0] = _mm256_shuffle_ps(xy, z0, _MM_SHUFFLE(1, 0, 1, 0));
    pairs[1] = _mm256_shuffle_ps(xy, z0, _MM_SHUFFLE(3, 2, 3, 2));
    pairs[2] = _mm256_shuffle_ps(xyHigh, z0High, _MM_SHUFFLE(1, 0, 1, 0));
    pairs[3] = _mm256_shuffle_ps(xyHigh, z0High, _MM_SHUFFLE(3, 2, 3, 2));
}

// x, y and z of vector to target, in one store with the word behind them.
[[gnu::target("avx2"), gnu::always_inline]] inline void StoreKeepingFourth(float* target, __m128 vector)
{
    // Mask 0x8 takes the fourth word from memory and writes it back unchanged. All sixteen bytes
    // at target must therefore belong to the record, and no other thread may change that fourth
    // word meanwhile.
    _mm_storeu_ps(target, _mm_blend_ps(vector, _mm_loadu_ps(target), 0x8));
}

// Single-face form for the faces left over after the lanes, and for every face of a mesh without
// vertices.
NuVector FaceNormal(const uint16_t* corners, const OXMeshVertex* vertices, int vertexCount)
{
    // Tested before any position is read; with a vertexCount of 0 every corner fails and the face
    // gets zero.
    if (corners[0] >= vertexCount || corners[1] >= vertexCount || corners[2] >= vertexCount)
        return NuVector(0.0f, 0.0f, 0.0f);
    const NuVector& p0 = vertices[corners[0]].Position;
    const NuVector a = vertices[corners[1]].Position - p0;
    const NuVector b = vertices[corners[2]].Position - p0;
    const NuVector n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return length > 0.0f ? n * (1.0f / length) : n;
}

// Serves the vertices left over after the lanes and must match the lane versions step for step.
NuVector Normalized(const NuVector& vector)
{
    const float squared = vector.x * vector.x + vector.y * vector.y + vector.z * vector.z;
    if (squared <= NormalizeThreshold)
        return vector;
    const float estimate = 1.0f / std::sqrt(squared);
    return vector * (estimate * (1.5f - 0.5f * squared * estimate * estimate));
}

NuVector ScalarNormalized(const OXMeshNormalSum& sum) { return Normalized(NuVector(sum.x, sum.y, sum.z)); }

// Both sides are normalised first, so only direction counts, not the stored normal's length. Equal
// directions give about 0, opposite ones about 2, and a zero sum against a unit normal about 1.
float ScalarDifference(const OXMeshNormalSum& sum, const OXMeshVertex& vertex)
{
    const NuVector delta = ScalarNormalized(sum) - Normalized(vertex.Normal);
    return std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
}

// An aligned read, add and write through memory, so that neighbouring faces sharing a vertex each
// build on the sum the one before left.
[[gnu::always_inline]] inline void AddToSum(OXMeshNormalSum& sum, __m128 normal)
{
    _mm_store_ps(&sum.x, _mm_add_ps(_mm_load_ps(&sum.x), normal));
}

// Adds a face's normal to its three corners' sums, in corner order; corners
// past the vertices take nothing unless every corner is known to be named.
template <bool AllNamed>
[[gnu::always_inline]] inline void AddToCornerSums(OXMeshNormalSum* sums, const uint16_t* corners, int vertexCount,
                                                   __m128 normal)
{
#pragma GCC unroll 3
    // A face naming one vertex twice has no area when its positions are finite, so the repeated
    // addition adds zero.
    for (int corner = 0; corner < 3; ++corner)
        if (AllNamed || corners[corner] < vertexCount)
            AddToSum(sums[corners[corner]], normal);
}

// Here indices and faces are the whole arrays and face is an absolute number, unlike the lane
// stores, which get pointers already moved to their first face.
template <bool WithSums>
void ScalarFace(OXMeshFace* faces, const uint16_t* indices, int face, const OXMeshVertex* vertices, int vertexCount,
                OXMeshNormalSum* sums)
{
    const uint16_t* corners = indices + 3 * face;
    const NuVector normal = FaceNormal(corners, vertices, vertexCount);
    faces[face].Normal = normal;
    // Without sums the pointer is null, and this branch is not compiled in.
    if constexpr (WithSums)
        AddToCornerSums<false>(sums, corners, vertexCount, _mm_setr_ps(normal.x, normal.y, normal.z, 0.0f));
}

// True when every corner names one of vertexCount vertices (at least 1),
// eight corners at a time.
bool AllCornersNamed(const uint16_t* indices, int cornerCount, int vertexCount)
{
    // Every 16-bit corner names one of 65536 vertices or more.
    if (vertexCount >= 65536)
        return true;
    // Counts above 32768 turn negative as a short, but the subtraction below treats the bits as
    // unsigned, so 40000 vertices still compare as 39999. A count of 0 would wrap to 65535 and
    // accept everything, hence the need for at least one vertex.
    const __m128i last = _mm_set1_epi16(static_cast<short>(vertexCount - 1));
    __m128i beyond = _mm_setzero_si128();
    int corner = 0;
    // The saturating subtraction leaves 0 for a corner up to last and a positive rest beyond it:
    // with 100 vertices corner 99 gives 0 and corner 100 gives 1. The rests are ORed together, so
    // a single test after the loop covers all blocks.
    for (; corner + 8 <= cornerCount; corner += 8)
        beyond = _mm_or_si128(
            beyond, _mm_subs_epu16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + corner)), last));
    // All sixteen byte flags are set only when no corner left a rest.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(beyond, _mm_setzero_si128())) != 0xFFFF)
        return false;
    for (; corner < cornerCount; ++corner)
        if (indices[corner] >= vertexCount)
            return false;
    return true;
}

// Stores four faces' normals and adds each to its corners' sums, in face
// and corner order.
template <bool WithSums, bool AllNamed>
[[gnu::always_inline]] inline void StoreFaces(OXMeshFace* faces, const uint16_t* stored, int vertexCount,
                                              OXMeshNormalSum* sums, const LaneVectors& normals)
{
    // The normals are unpacked back to one vector a face because the corner sums are scattered and
    // have to be updated one after another.
    __m128 vectors[Lanes];
    Unpack(normals, vectors);
#pragma GCC unroll 4
    for (int lane = 0; lane < Lanes; ++lane) {
        StoreVector(&faces[lane].Normal.x, vectors[lane]);
        if constexpr (WithSums)
            AddToCornerSums<AllNamed>(sums, stored + 3 * lane, vertexCount, vectors[lane]);
    }
}

// Four faces' corners, which (0, 1 or 2) of each, as vertex positions; a
// corner past the end reads vertex 0, and its face gets zero afterwards.
template <bool AllNamed>
[[gnu::always_inline]] inline LaneVectors CornerPositions(const OXMeshVertex* vertices, const uint16_t* stored,
                                                          int vertexCount, int which)
{
    auto corner = [&](int lane) -> int {
        const int index = stored[3 * lane + which];
        // Vertex 0 can stand in because ComputeFaces enters the lanes only with at least one
        // vertex.
        return AllNamed || index < vertexCount ? index : 0;
    };
    return LoadPositions(vertices, corner(0), corner(1), corner(2), corner(3));
}

// Zero for the faces of four that name a vertex past the end.
[[gnu::always_inline]] inline LaneVectors ZeroFacesPastTheEnd(const LaneVectors& normals, const uint16_t* stored,
                                                              int vertexCount)
{
    // Gives -1, all bits set, for a face whose three corners exist and 0 otherwise. One bad corner
    // clears the whole face, since vertex 0 in its place could have produced a plausible but
    // meaningless normal.
    auto named = [&](int lane) {
        const uint16_t* own = stored + 3 * lane;
        return own[0] < vertexCount && own[1] < vertexCount && own[2] < vertexCount ? -1 : 0;
    };
    const __m128 validMask = _mm_castsi128_ps(_mm_setr_epi32(named(0), named(1), named(2), named(3)));
    return { _mm_and_ps(validMask, normals.x), _mm_and_ps(validMask, normals.y), _mm_and_ps(validMask, normals.z) };
}

// Eight faces' corners, which of each, as vertex positions (as CornerPositions).
template <bool AllNamed>
[[gnu::target("avx2"), gnu::always_inline]] inline WideVectors
WideCornerPositions(const OXMeshVertex* vertices, const uint16_t* stored, int vertexCount, int which)
{
    // Returns addresses rather than indices, because LoadPair joins two unrelated vertices, those
    // of faces lane and lane + 4.
    auto corner = [&](int lane) -> const float* {
        const int index = stored[3 * lane + which];
        return &vertices[AllNamed || index < vertexCount ? index : 0].Position.x;
    };
    return Transposed(LoadPair(corner(0), corner(4)), LoadPair(corner(1), corner(5)), LoadPair(corner(2), corner(6)),
                      LoadPair(corner(3), corner(7)));
}

// Zero for the faces of eight that name a vertex past the end.
[[gnu::target("avx2"), gnu::always_inline]] inline WideVectors
WideZeroFacesPastTheEnd(const WideVectors& normals, const uint16_t* stored, int vertexCount)
{
    auto named = [&](int lane) {
        const uint16_t* own = stored + 3 * lane;
        return own[0] < vertexCount && own[1] < vertexCount && own[2] < vertexCount ? -1 : 0;
    };
    // Each lane's flag has to sit at its face's own position; setr lists them from lane 0 upwards.
    const __m256 validMask = _mm256_castsi256_ps(
        _mm256_setr_epi32(named(0), named(1), named(2), named(3), named(4), named(5), named(6), named(7)));
    return { _mm256_and_ps(validMask, normals.x), _mm256_and_ps(validMask, normals.y),
             _mm256_and_ps(validMask, normals.z) };
}

// The normals of eight faces from first on.
template <bool AllNamed>
[[gnu::target("avx2"), gnu::always_inline]] inline WideVectors
WideFaceNormalsAt(const OXMeshVertex* vertices, const uint16_t* indices, int vertexCount, int first)
{
    // Three corners a face, so the batch starting at face 8 reads from index 24 on.
    const uint16_t* stored = indices + 3 * first;
    WideVectors normals = WideFaceNormals(WideCornerPositions<AllNamed>(vertices, stored, vertexCount, 0),
                                          WideCornerPositions<AllNamed>(vertices, stored, vertexCount, 1),
                                          WideCornerPositions<AllNamed>(vertices, stored, vertexCount, 2));
    if constexpr (!AllNamed)
        normals = WideZeroFacesPastTheEnd(normals, stored, vertexCount);
    return normals;
}

// Stores eight faces' normals and adds each to its corners' sums, in face
// and corner order.
template <bool WithSums, bool AllNamed>
[[gnu::target("avx2"), gnu::always_inline]] inline void StoreWideFaces(OXMeshFace* faces, const uint16_t* stored,
                                                                       int vertexCount, OXMeshNormalSum* sums,
                                                                       const WideVectors& normals)
{
    __m256 pairs[Lanes];
    UnpackWide(normals, pairs);
    __m128 vectors[WideLanes];
    // The lower half of pair i is face i and the upper half face i + 4, so vectors ends up in face
    // order, which the sums' order of additions depends on.
    for (int lane = 0; lane < Lanes; ++lane) {
        vectors[lane] = _mm256_castps256_ps128(pairs[lane]);
        vectors[lane + Lanes] = _mm256_extractf128_ps(pairs[lane], 1);
    }
#pragma GCC unroll 8
    for (int lane = 0; lane < WideLanes; ++lane) {
        // One store taking the word behind along measured faster alone, no
        // faster beside the sums' read-modify-writes.
        if constexpr (WithSums)
            StoreVector(&faces[lane].Normal.x, vectors[lane]);
        else
            StoreKeepingFourth(&faces[lane].Normal.x, vectors[lane]);
        if constexpr (WithSums)
            AddToCornerSums<AllNamed>(sums, stored + 3 * lane, vertexCount, vectors[lane]);
    }
}

// Faces from first on, four at a time; where it stopped.
template <bool WithSums, bool AllNamed>
int ComputeFaceLanes(OXMeshFace* faces, const uint16_t* indices, int first, int faceCount, const OXMeshVertex* vertices,
                     int vertexCount, OXMeshNormalSum* sums)
{
    int face = first;
    // With 14 faces and first at 8 this handles 8 to 11 and returns 12, leaving two faces to the
    // scalar loop.
    for (; face + Lanes <= faceCount; face += Lanes) {
        const uint16_t* stored = indices + 3 * face;
        LaneVectors normals = FaceNormals(CornerPositions<AllNamed>(vertices, stored, vertexCount, 0),
                                          CornerPositions<AllNamed>(vertices, stored, vertexCount, 1),
                                          CornerPositions<AllNamed>(vertices, stored, vertexCount, 2));
        if constexpr (!AllNamed)
            normals = ZeroFacesPastTheEnd(normals, stored, vertexCount);
        StoreFaces<WithSums, AllNamed>(faces + face, stored, vertexCount, sums, normals);
    }
    return face;
}

// Faces eight at a time; where it stopped.
template <bool WithSums, bool AllNamed>
[[gnu::target("avx2")]] int ComputeWideFaceLanes(OXMeshFace* faces, const uint16_t* indices, int faceCount,
                                                 const OXMeshVertex* vertices, int vertexCount, OXMeshNormalSum* sums)
{
    // The first batch is computed before the loop tests anything, so eight whole faces must exist.
    if (faceCount < WideLanes)
        return 0;
    // The next eight normals are started before this eight's stores and
    // sums, so that their square roots and divisions run beside them.
    int face = 0;
    WideVectors normals = WideFaceNormalsAt<AllNamed>(vertices, indices, vertexCount, 0);
    // Goes on only while a full batch follows the current one. With 27 faces it computes the batch
    // at 8 and stores the one at 0, computes 16 and stores 8, then leaves, as 32 exceeds 27; the
    // store below finishes 16 and the result is 24. Computing ahead is possible because normals
    // depend on positions alone, which the stores do not write.
    for (; face + 2 * WideLanes <= faceCount; face += WideLanes) {
        const WideVectors next = WideFaceNormalsAt<AllNamed>(vertices, indices, vertexCount, face + WideLanes);
        StoreWideFaces<WithSums, AllNamed>(faces + face, indices + 3 * face, vertexCount, sums, normals);
        normals = next;
    }
    // The last computed batch is still waiting when the loop ends, even if the loop never ran.
    StoreWideFaces<WithSums, AllNamed>(faces + face, indices + 3 * face, vertexCount, sums, normals);
    return face + WideLanes;
}

template <bool WithSums, bool AllNamed>
int ComputeAllFaceLanes(OXMeshFace* faces, const uint16_t* indices, int faceCount, const OXMeshVertex* vertices,
                        int vertexCount, OXMeshNormalSum* sums)
{
    // After the wide pass fewer than eight faces remain, so the four-lane pass runs at most once;
    // without it the four-lane pass starts at face 0.
    const int first = UseWideLanes() ? ComputeWideFaceLanes<WithSums, AllNamed>(faces, indices, faceCount, vertices,
                                                                                vertexCount, sums)
                                     : 0;
    return ComputeFaceLanes<WithSums, AllNamed>(faces, indices, first, faceCount, vertices, vertexCount, sums);
}

template <bool WithSums>
void ComputeFaces(OXMeshFace* faces, const uint16_t* indices, int faceCount, const OXMeshVertex* vertices,
                  int vertexCount, OXMeshNormalSum* sums)
{
    // Without a vertex there is nothing to load from: every face is past the end.
    int face = 0;
    // One scan in advance lets a mesh with valid corners skip all tests inside the lanes. A single
    // bad corner anywhere sends the whole mesh through the checking variant, which zeroes just the
    // faces concerned.
    if (vertexCount > 0)
        face = AllCornersNamed(indices, 3 * faceCount, vertexCount)
                   ? ComputeAllFaceLanes<WithSums, true>(faces, indices, faceCount, vertices, vertexCount, sums)
                   : ComputeAllFaceLanes<WithSums, false>(faces, indices, faceCount, vertices, vertexCount, sums);
    // Takes up to three faces after the lanes, or all of them when there are no vertices.
    for (; face < faceCount; ++face)
        ScalarFace<WithSums>(faces, indices, face, vertices, vertexCount, sums);
}

// Corner which (0, 1 or 2) of a stored face: its two words hold corners 0
// and 1, then corner 2 and the material.
[[gnu::always_inline]] inline int StoredCorner(const uint32_t* words, int face, int which)
{
    // Corners 0 and 1 shift down to word 0 and corner 2 to word 1; odd corners use the upper half.
    // The words 0x00020001 and 0x00050003 hold corners 1, 2 and 3 and material 5.
    const uint32_t word = words[2 * face + (which >> 1)];
    return static_cast<int>((which & 1) ? word >> 16 : word & 0xFFFF);
}

// The normals of the eight stored faces from first on.
[[gnu::target("avx2"), gnu::always_inline]] inline WideVectors WideStoredFaceNormals(const OXMeshVertex* vertices,
                                                                                     const uint32_t* words, int first)
{
    WideVectors corners[3];
#pragma GCC unroll 3
    for (int which = 0; which < 3; ++which) {
        // Corners are used unchecked, so WideStoredFacesInRange must have accepted these eight
        // faces first.
        auto corner = [&](int lane) { return &vertices[StoredCorner(words, first + lane, which)].Position.x; };
        corners[which] = Transposed(LoadPair(corner(0), corner(4)), LoadPair(corner(1), corner(5)),
                                    LoadPair(corner(2), corner(6)), LoadPair(corner(3), corner(7)));
    }
    return WideFaceNormals(corners[0], corners[1], corners[2]);
}

// Whether the eight stored faces from first on are in range: each 16-bit
// value at most its lane of last (corners, then the material).
[[gnu::target("avx2"), gnu::always_inline]] inline bool WideStoredFacesInRange(const uint32_t* words, int first,
                                                                               __m256i last)
{
    const auto* block = reinterpret_cast<const __m256i*>(words + 2 * first);
    // Same saturating test as in AllCornersNamed: a value within its limit leaves 0. Eight faces
    // of eight bytes fill exactly two 32-byte blocks.
    const __m256i beyond = _mm256_or_si256(_mm256_subs_epu16(_mm256_loadu_si256(block), last),
                                           _mm256_subs_epu16(_mm256_loadu_si256(block + 1), last));
    // True only when no bit at all is left over.
    return _mm256_testz_si256(beyond, beyond);
}

// Stores eight stored faces' corners, materials and normals, and adds each
// normal to its corners' sums, in face and corner order. Each face record
// takes its normal and material in one store that keeps its channel mask.
template <bool WithSums, bool Maps>
[[gnu::target("avx2"), gnu::always_inline]] inline void
StoreWideStoredFaces(const uint32_t* words, int first, bool nearTheEnd, const StoredMaterialMap& materials,
                     uint16_t* indices, OXMeshFace* faces, OXMeshNormalSum* sums, bool& outside,
                     const WideVectors& normals)
{
    // The corners: six of each face's eight bytes, packed to 48 bytes.
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1, 0, 1, 2, 3, 4, 5, 8,
                                          9, 10, 11, 12, 13, -1, -1, -1, -1);
    // The byte shuffle packs two faces' twelve corner bytes at the front of each half and zeroes
    // the rest. This order then closes the gap between the halves, giving 24 bytes of corners
    // followed by eight zero bytes.
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    const auto* block = reinterpret_cast<const __m256i*>(words + 2 * first);
    const __m256i low = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(_mm256_loadu_si256(block), pack), join);
    const __m256i high = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(_mm256_loadu_si256(block + 1), pack), join);
    uint16_t* corners = indices + 3 * first;
    // Its last eight bytes are zeros that fall on corners 12 to 15, so this store must come before
    // the second one, which fills them.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(corners), low);
    // The last eight bytes of the second store lie past these faces: the
    // next faces' corners overwrite them, and near the end they are not written.
    if (!nearTheEnd) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(corners + 12), high);
    } else {
        // Sixteen bytes for corners 12 to 19 and eight for 20 to 23 end exactly at the last corner
        // of these faces.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(corners + 12), _mm256_castsi256_si128(high));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(corners + 20), _mm256_extracti128_si256(high, 1));
    }
    __m256 pairs[Lanes];
    UnpackWide(normals, pairs);
    __m128 vectors[WideLanes];
    for (int lane = 0; lane < Lanes; ++lane) {
        vectors[lane] = _mm256_castps256_ps128(pairs[lane]);
        vectors[lane + Lanes] = _mm256_extractf128_ps(pairs[lane], 1);
    }
#pragma GCC unroll 8
    for (int lane = 0; lane < WideLanes; ++lane) {
        const int face = first + lane;
        const uint32_t stored = words[2 * face + 1] >> 16;
        // Without a map the stored value is the material index itself and has already passed the
        // range check. With one, Group supplies the index and is given outside to work on.
        const uint16_t material = Maps ? materials.Group(stored, outside) : static_cast<uint16_t>(stored);
        auto* record = reinterpret_cast<__m128i*>(&faces[face]);
        // Word 6 is the lower half of the fourth float, right behind z. The store relies on the
        // normal opening the face record with the material index next to it.
        const __m128i normal = _mm_insert_epi16(_mm_castps_si128(vectors[lane]), material, 6);
        // Mask 0x80 takes only the last two bytes from the record as it was; otherwise the
        // vector's zero fourth word would clear them.
        _mm_storeu_si128(record, _mm_blend_epi16(normal, _mm_loadu_si128(record), 0x80));
        if constexpr (WithSums)
#pragma GCC unroll 3
            for (int corner = 0; corner < 3; ++corner)
                AddToSum(sums[StoredCorner(words, face, corner)], vectors[lane]);
    }
}

// The stored faces eight at a time, the next eight's normals started before
// this eight's stores (as ComputeWideFaceLanes), then the faces past the
// last eight one by one; false at the first face out of range.
template <bool WithSums, bool Maps>
[[gnu::target("avx2")]] bool ReadWideStoredFaces(const uint32_t* words, int faceCount, const OXMeshVertex* vertices,
                                                 int vertexCount, const StoredMaterialMap& materials, uint16_t* indices,
                                                 OXMeshFace* faces, OXMeshNormalSum* sums, bool& outside)
{
    static_assert(std::endian::native == std::endian::little, "stored words are little-endian");
    // Clamping first makes any count from 65536 up give 65535, the highest value a corner can
    // have, so every corner passes. The caller has excluded counts below 1, which would wrap.
    const short lastVertex = static_cast<short>(std::min(vertexCount, 65536) - 1);
    // With a map the limit is 65535, so the range check lets every material through and leaves it
    // to Group.
    const short lastGroup = Maps ? short(-1) : static_cast<short>(std::min(materials.Groups, 65536u) - 1);
    // Three corner limits and one material limit, repeated four times, match the order of the
    // 16-bit values in a little-endian face.
    const __m256i last =
        _mm256_setr_epi16(lastVertex, lastVertex, lastVertex, lastGroup, lastVertex, lastVertex, lastVertex, lastGroup,
                          lastVertex, lastVertex, lastVertex, lastGroup, lastVertex, lastVertex, lastVertex, lastGroup);
    int face = 0;
    if (faceCount >= WideLanes) {
        // Has to precede the normals, which load positions through these corners unchecked.
        if (!WideStoredFacesInRange(words, 0, last))
            return false;
        WideVectors normals = WideStoredFaceNormals(vertices, words, 0);
        for (; face + 2 * WideLanes <= faceCount; face += WideLanes) {
            if (!WideStoredFacesInRange(words, face + WideLanes, last))
                return false;
            const WideVectors next = WideStoredFaceNormals(vertices, words, face + WideLanes);
            // Another full batch follows, so corners written past this one are overwritten by its
            // store.
            StoreWideStoredFaces<WithSums, Maps>(words, face, false, materials, indices, faces, sums, outside, normals);
            normals = next;
        }
        // The last full batch may end exactly at the end of the index array, so it takes the store
        // that does not run over.
        StoreWideStoredFaces<WithSums, Maps>(words, face, true, materials, indices, faces, sums, outside, normals);
        face += WideLanes;
    }
    for (; face < faceCount; ++face) {
        const uint32_t material = words[2 * face + 1] >> 16;
        // The same limits as the wide check, tested before anything of this face is written.
        if (StoredCorner(words, face, 0) >= vertexCount || StoredCorner(words, face, 1) >= vertexCount ||
            StoredCorner(words, face, 2) >= vertexCount || (!Maps && material >= materials.Groups))
            return false;
        // Six bytes are the three corners, in order on a little-endian machine. ScalarFace reads
        // them back from indices, so the copy must come first.
        std::memcpy(indices + 3 * face, words + 2 * face, 6);
        faces[face].MaterialIndex = Maps ? materials.Group(material, outside) : static_cast<uint16_t>(material);
        ScalarFace<WithSums>(faces, indices, face, vertices, vertexCount, sums);
    }
    return true;
}

// Goes through StoreVector, so only the normals change and the word behind each one stays.
[[gnu::always_inline]] inline void StoreNormals(OXMeshVertex* vertices, const LaneVectors& normals)
{
    __m128 vectors[Lanes];
    Unpack(normals, vectors);
    for (int lane = 0; lane < Lanes; ++lane)
        StoreVector(&vertices[lane].Normal.x, vectors[lane]);
}

// Vertices eight at a time; where it stopped.
[[gnu::target("avx2")]] int NormalizeWide(const OXMeshNormalSum* sums, OXMeshVertex* vertices, int count)
{
    int vertex = 0;
    for (; vertex + WideLanes <= count; vertex += WideLanes) {
        __m256 pairs[Lanes];
        UnpackWide(WideNormalized(LoadWideSums(sums + vertex)), pairs);
        for (int lane = 0; lane < Lanes; ++lane) {
            // Vertex lane comes from the lower half and vertex lane + 4 from the upper; each store
            // keeps the word behind the normal.
            StoreKeepingFourth(&vertices[vertex + lane].Normal.x, _mm256_castps256_ps128(pairs[lane]));
            StoreKeepingFourth(&vertices[vertex + lane + Lanes].Normal.x, _mm256_extractf128_ps(pairs[lane], 1));
        }
    }
    return vertex;
}

// Adds the lengths of eight vertices at a time to difference, one by one in
// vertex order; where it stopped.
[[gnu::target("avx2")]] int SumWideDifferences(const OXMeshNormalSum* sums, const OXMeshVertex* vertices, int count,
                                               float& difference)
{
    int vertex = 0;
    for (; vertex + WideLanes <= count; vertex += WideLanes) {
        const WideVectors rebuilt = WideNormalized(LoadWideSums(sums + vertex));
        // The stored normals are normalised as well, so a normal saved at another length does not
        // count as a difference.
        const WideVectors stored = WideNormalized(LoadWideNormals(vertices + vertex));
        const __m256 dx = _mm256_sub_ps(rebuilt.x, stored.x);
        const __m256 dy = _mm256_sub_ps(rebuilt.y, stored.y);
        const __m256 dz = _mm256_sub_ps(rebuilt.z, stored.z);
        const __m256 lengths = _mm256_sqrt_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)), _mm256_mul_ps(dz, dz)));
        // The aligned store below requires a 32-byte boundary.
        alignas(32) float laneLengths[WideLanes];
        _mm256_store_ps(laneLengths, lengths);
        // Summing across the lanes at once would be shorter, but would round differently from the
        // narrower loops.
        for (float length : laneLengths)
            difference += length;
    }
    return vertex;
}

} // namespace

// Writes only the Normal of each face; the material index and the vertices stay as they are. A
// face naming a vertex past the end gets zero.
void ComputeMeshFaceNormals(OXMeshFace* faces, const uint16_t* indices, int faceCount, const OXMeshVertex* vertices,
                            int vertexCount)
{
    ComputeFaces<false>(faces, indices, faceCount, vertices, vertexCount, nullptr);
}

// Fills sums for NormalizeMeshNormalSums or SumMeshNormalDifferences, and needs room for
// vertexCount entries. The sums are reset first because a reused buffer still holds the last
// mesh's values, and a vertex no face names has to end at zero.
void ComputeMeshFaceNormalsAndSums(OXMeshFace* faces, const uint16_t* indices, int faceCount,
                                   const OXMeshVertex* vertices, int vertexCount, OXMeshNormalSum* sums)
{
    for (int vertex = 0; vertex < vertexCount; ++vertex)
        sums[vertex] = OXMeshNormalSum();
    ComputeFaces<true>(faces, indices, faceCount, vertices, vertexCount, sums);
}

// Unpacks stored faces into indices and face records while computing their normals, and the corner
// sums too when sums is given. False does not always mean a bad face: it also comes back, with
// nothing written, when wide lanes are off or a count is zero. After a later failure the outputs
// may be partly filled, so they must not be used.
bool ReadStoredFacesWithNormals(const uint32_t* words, int faceCount, const OXMeshVertex* vertices, int vertexCount,
                                const StoredMaterialMap& materials, uint16_t* indices, OXMeshFace* faces,
                                OXMeshNormalSum* sums, bool& outside)
{
    if (!UseWideLanes() || faceCount <= 0 || vertexCount <= 0 || materials.Groups == 0)
        return false;
    // All-zero bytes are 0.0f in each float, so clearing the memory starts every sum at zero.
    if (sums)
        std::memset(static_cast<void*>(sums), 0, sizeof(OXMeshNormalSum) * static_cast<size_t>(vertexCount));
    // Both choices are made once here, so that the loops over the faces carry no test for them.
    const auto read = sums ? (materials.Maps ? ReadWideStoredFaces<true, true> : ReadWideStoredFaces<true, false>)
                           : (materials.Maps ? ReadWideStoredFaces<false, true> : ReadWideStoredFaces<false, false>);
    return read(words, faceCount, vertices, vertexCount, materials, indices, faces, sums, outside);
}

// Reads the finished sums, so the face pass must be complete. Normals (0, 0, 1) and (1, 0, 0)
// summed at one vertex give (1, 0, 1), squared length 2, and about (0.707, 0, 0.707). A zero sum
// is stored as zero. Fifteen vertices run as eight, four and three.
void NormalizeMeshNormalSums(const OXMeshNormalSum* sums, OXMeshVertex* vertices, int count)
{
    int vertex = UseWideLanes() ? NormalizeWide(sums, vertices, count) : 0;
    for (; vertex + Lanes <= count; vertex += Lanes)
        StoreNormals(vertices + vertex, Normalized(LoadSums(sums + vertex)));
    for (; vertex < count; ++vertex)
        vertices[vertex].Normal = ScalarNormalized(sums[vertex]);
}

// Returns a total, not an average, so it grows with the vertex count and a limit on it has to
// allow for that; no vertices give 0.
float SumMeshNormalDifferences(const OXMeshNormalSum* sums, const OXMeshVertex* vertices, int count)
{
    float difference = 0.0f;
    // The wide pass adds into difference by reference, and the loops below carry on from its total
    // in vertex order.
    int vertex = UseWideLanes() ? SumWideDifferences(sums, vertices, count, difference) : 0;
    for (; vertex + Lanes <= count; vertex += Lanes) {
        const LaneVectors rebuilt = Normalized(LoadSums(sums + vertex));
        const LaneVectors stored = Normalized(LoadNormals(vertices + vertex));
        const __m128 dx = _mm_sub_ps(rebuilt.x, stored.x);
        const __m128 dy = _mm_sub_ps(rebuilt.y, stored.y);
        const __m128 dz = _mm_sub_ps(rebuilt.z, stored.z);
        const __m128 lengths =
            _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz)));
        alignas(16) float laneLengths[Lanes];
        _mm_store_ps(laneLengths, lengths);
        for (float length : laneLengths)
            difference += length;
    }
    for (; vertex < count; ++vertex)
        difference += ScalarDifference(sums[vertex], vertices[vertex]);
    return difference;
}

struct MeshNormalSumBuffer::Block
{
    // Number of sums allocated, which can be more than the current user asked for.
    int Capacity = 0;
    std::unique_ptr<OXMeshNormalSum[]> Sums;
};

namespace {

// The block the last rebuild gave back; freed with the module.
std::atomic<MeshNormalSumBuffer::Block*> keptSumBlock{ nullptr };

// Deletes the waiting block when static objects are destroyed. Taking it out by exchange leaves
// null behind, so nothing else can pick up the deleted block.
struct KeptSumBlockRelease
{
    ~KeptSumBlockRelease() { delete keptSumBlock.exchange(nullptr); }
} keptSumBlockRelease;

} // namespace

// Takes the kept block out of the shared pointer in one atomic step, so two buffers alive
// together, even on different threads, cannot hold the same one: the second finds null and
// allocates its own.
MeshNormalSumBuffer::MeshNormalSumBuffer(int count) : m_Block(keptSumBlock.exchange(nullptr))
{
    // Zero or negative counts become 1, so the block always has an element.
    if (count < 1)
        count = 1;
    // A kept block of 5000 serves a request for 3000 as it is; a request for 8000 replaces it. A
    // reused block keeps its old contents, so the sums have to be cleared before they are added
    // to.
    if (!m_Block || m_Block->Capacity < count) {
        delete m_Block;
        m_Block = new Block{ count, std::make_unique<OXMeshNormalSum[]>(static_cast<size_t>(count)) };
    }
}

// Gives this block back for the next buffer and deletes the one it displaces, if any. When several
// buffers overlap, the block of the last one destroyed stays, whatever its size.
MeshNormalSumBuffer::~MeshNormalSumBuffer() { delete keptSumBlock.exchange(m_Block); }

// The pointer is good only while this buffer lives; afterwards the block may belong to another
// buffer or be deleted.
OXMeshNormalSum* MeshNormalSumBuffer::Sums() const { return m_Block->Sums.get(); }

// Applies to the whole process and cannot enable AVX2 where the processor lacks it. With false the
// computing functions fall back to four lanes, while ReadStoredFacesWithNormals returns false at
// once.
void AllowWideMeshNormalLanes(bool allow) { wideLanesAllowed = allow; }
