#include <xmmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "NuMatrix.h"
#include "NuSIMDBackend.h"
#include "NuTransformPoints.h"
#include "NuStridedCopy.h"
#include "OX3dEntity.h"
#include "OXLight.h"
#include "OXMesh.h"
#include "OXRasterizerEnums.h"
#include "OXRasterizerTypes.h"
#include "OXRenderContext.h"
#include "PlanarEffects.h"
#include "PlanarShadow.h"

namespace {

constexpr float SmallSquare = 1.1920929e-07f; // 2^-23
// The cosine under which a direction counts as lying along the plane: an
// orientation set along the plane comes back with rounding of about 1e-6.
constexpr float ParallelLimit = 1e-5f;
constexpr int DirectionalLight = 3;
// Positions carried by the world matrix, clipped, one colour a vertex.
constexpr uint32_t ShadowDrawFlags = OX_DP_TRANSFORM | OX_DP_DOCLIP | OX_DP_COLOR;
constexpr uint32_t CullNone = 1;
constexpr uint32_t BlendSourceAlpha = 5;
constexpr uint32_t BlendInverseSourceAlpha = 6;

} // namespace

bool ShadowMatrix(bool directional, const NuVector& n, float e, const NuVector& light, const NuVector& d,
                  NuMatrix& matrix)
{
    if (directional) {
        // A light along the plane casts nowhere.
        const float k = n.Dot(d);
        if (!(std::fabs(k) > ParallelLimit) || !std::isfinite(k))
            return false;
        // p - ((n.p - e) / k) d: along d onto the plane.
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column)
                matrix.Data[row][column] = (row == column ? 1.0f : 0.0f) - n[row] * d[column] / k;
            matrix.Data[row][3] = 0.0f;
        }
        for (int column = 0; column < 3; ++column)
            matrix.Data[3][column] = e * d[column] / k;
        matrix.Data[3][3] = 1.0f;
        return true;
    }
    // From the light's origin: w is the point's height below the light.
    const float delta = n.Dot(light) - e;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            matrix.Data[row][column] = (row == column ? delta : 0.0f) - n[row] * light[column];
        matrix.Data[row][3] = -n[row];
    }
    for (int column = 0; column < 3; ++column)
        matrix.Data[3][column] = e * light[column];
    matrix.Data[3][3] = n.Dot(light);
    return true;
}

namespace {

// ((x m0 + y m1) + z m2) + m3 for one column of the matrix: the order of
// the vector path below, so both give the same floats.
inline float Column(const float p[3], const NuMatrix& m, int column)
{
    return ((p[0] * m.Data[0][column] + p[1] * m.Data[1][column]) + p[2] * m.Data[2][column]) + m.Data[3][column];
}

// One point divided by its w; false when w is 0 or less (or not a number).
inline bool ProjectOne(const unsigned char* in, unsigned char* out, const NuMatrix& m)
{
    float p[3];
    std::memcpy(p, in, sizeof(p));
    const float w = Column(p, m, 3);
    if (!(w > 0.0f))
        return false;
    const float inverse = 1.0f / w;
    float q[3];
    for (int axis = 0; axis < 3; ++axis)
        q[axis] = Column(p, m, axis) * inverse;
    std::memcpy(out, q, sizeof(q));
    return true;
}

bool ProjectScalar(const NuMatrix& m, const unsigned char* in, uint32_t inStride, unsigned char* out,
                   uint32_t outStride, int first, int count)
{
    for (int index = first; index < count; ++index)
        if (!ProjectOne(in + static_cast<size_t>(inStride) * index, out + static_cast<size_t>(outStride) * index, m))
            return false;
    return true;
}

// Four points at a time from any stride, divided by their w: each point is
// loaded as four floats, so the last point of the array is left to the
// scalar path, whose reads stop at its three.
bool ProjectVector(const NuMatrix& m, const unsigned char* in, uint32_t inStride, unsigned char* out,
                   uint32_t outStride, int count)
{
    __m128 column[4][4];
    for (int row = 0; row < 4; ++row)
        for (int axis = 0; axis < 4; ++axis)
            column[row][axis] = _mm_set1_ps(m.Data[row][axis]);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    int index = 0;
    for (; index + 4 < count; index += 4) {
        __m128 x = _mm_loadu_ps(reinterpret_cast<const float*>(in + static_cast<size_t>(inStride) * index));
        __m128 y = _mm_loadu_ps(reinterpret_cast<const float*>(in + static_cast<size_t>(inStride) * (index + 1)));
        __m128 z = _mm_loadu_ps(reinterpret_cast<const float*>(in + static_cast<size_t>(inStride) * (index + 2)));
        __m128 unused = _mm_loadu_ps(reinterpret_cast<const float*>(in + static_cast<size_t>(inStride) * (index + 3)));
        _MM_TRANSPOSE4_PS(x, y, z, unused);
        __m128 result[4];
        for (int axis = 0; axis < 4; ++axis) {
            __m128 sum = _mm_add_ps(_mm_mul_ps(x, column[0][axis]), _mm_mul_ps(y, column[1][axis]));
            sum = _mm_add_ps(sum, _mm_mul_ps(z, column[2][axis]));
            result[axis] = _mm_add_ps(sum, column[3][axis]);
        }
        if (_mm_movemask_ps(_mm_cmpgt_ps(result[3], zero)) != 0xF)
            return false;
        const __m128 inverse = _mm_div_ps(one, result[3]);
        for (int axis = 0; axis < 3; ++axis)
            result[axis] = _mm_mul_ps(result[axis], inverse);
        result[3] = zero;
        _MM_TRANSPOSE4_PS(result[0], result[1], result[2], result[3]);
        for (int point = 0; point < 4; ++point) {
            float* target = reinterpret_cast<float*>(out + static_cast<size_t>(outStride) * (index + point));
            _mm_storel_pi(reinterpret_cast<__m64*>(target), result[point]);
            _mm_store_ss(target + 2, _mm_movehl_ps(result[point], result[point]));
        }
    }
    return ProjectScalar(m, in, inStride, out, outStride, index, count);
}

} // namespace

bool ProjectShadowPoints(const NuMatrix& m, bool directional, const void* points, uint32_t pointStride, int count,
                         void* destination, uint32_t destinationStride)
{
    if (!points || !destination || count <= 0 || pointStride < 12 || destinationStride < 12)
        return false;
    const auto* in = static_cast<const unsigned char*>(points);
    auto* out = static_cast<unsigned char*>(destination);
    // A parallel projection is a plain affine transform.
    if (directional) {
        TransformPointsStrided(destination, destinationStride, points, pointStride, m, count);
        return true;
    }
    if (NuGetSIMDEffectiveBackend() >= NU_SIMD_BACKEND_SSE2)
        return ProjectVector(m, in, pointStride, out, destinationStride, count);
    return ProjectScalar(m, in, pointStride, out, destinationStride, 0, count);
}

bool DrawMeshShadow(OXRenderContext& renderContext, OX3dEntity& caster, OXMesh& mesh, OXLight& light,
                    OX3dEntity& plane, uint32_t color, const NuVector& planeNormal)
{
    const int faceCount = mesh.GetFaceCount();
    const int vertexCount = mesh.GetVertexCount();
    uint16_t* faces = mesh.GetFaceIndices();
    uint32_t positionStride = 0;
    const void* positions = mesh.GetPositionsPtr(&positionStride);
    if (faceCount <= 0 || vertexCount <= 0 || !faces || !positions)
        return false;
    // A plane without a normal has no side to cast on.
    const float length = planeNormal.Magnitude();
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    const NuVector normal = planeNormal / length;

    const NuVector origin(0.0f, 0.0f, 0.0f);
    NuVector lightOrigin;
    plane.InverseTransform(&lightOrigin, &origin, &light);
    NuVector planeOrigin;
    plane.InverseTransform(&planeOrigin, &origin, &plane);
    const NuVector lightAxis(0.0f, 0.0f, 1.0f);
    NuVector direction;
    plane.InverseTransformVector(&direction, &lightAxis, &light);
    if (direction.SquareMagnitude() > SmallSquare)
        direction = direction / direction.Magnitude();
    const bool directional = light.GetType() == DirectionalLight;
    NuMatrix projection;
    if (!ShadowMatrix(directional, normal, normal.Dot(planeOrigin), lightOrigin, direction, projection))
        return false;
    NuMatrix casterToPlane;
    Nu3DMultiplyMatrix(casterToPlane, plane.GetInverseWorldMatrix(), caster.GetWorldMatrix());
    const NuMatrix flattening = projection * casterToPlane;

    OXDrawPrimitiveData* data = renderContext.GetDrawPrimitiveStructure(ShadowDrawFlags, vertexCount);
    if (!data || !data->PositionPtr)
        return false;
    if (!ProjectShadowPoints(flattening, directional, positions, positionStride, vertexCount, data->PositionPtr,
                             static_cast<uint32_t>(data->PositionStride)))
        return false;
    if (data->ColorPtr)
        NuFillStructure(vertexCount, data->ColorPtr, static_cast<unsigned>(data->ColorStride), sizeof(color), &color);
    renderContext.SetState(DepthWriteState, 0);
    renderContext.SetState(CullState, CullNone);
    renderContext.SetState(SourceBlendState, BlendSourceAlpha);
    renderContext.SetState(DestinationBlendState, BlendInverseSourceAlpha);
    renderContext.SetState(AlphaBlendState, 1);
    renderContext.SetTexture(nullptr, 0, 0);
    renderContext.DrawPrimitive(NU_TRIANGLELIST, faces, faceCount * 3, data);
    return true;
}
