#include <cmath>
#include <cstring>

#include "NuMatrix.h"
#include "NuStridedCopy.h"
#include "NuTransformPoints.h"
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

bool ProjectShadowPoints(const NuMatrix& m, bool directional, const void* points, uint32_t pointStride, int count,
                         void* destination, uint32_t destinationStride)
{
    if (!points || !destination || count <= 0)
        return false;
    if (directional) {
        TransformPointsStrided(destination, destinationStride, points, pointStride, m, count);
        return true;
    }
    const auto* in = static_cast<const unsigned char*>(points);
    auto* out = static_cast<unsigned char*>(destination);
    for (int index = 0; index < count; ++index, in += pointStride, out += destinationStride) {
        float p[3];
        std::memcpy(p, in, sizeof(p));
        const float w = p[0] * m.Data[0][3] + p[1] * m.Data[1][3] + p[2] * m.Data[2][3] + m.Data[3][3];
        if (!(w > 0.0f))
            return false;
        const float inverse = 1.0f / w;
        float q[3];
        for (int axis = 0; axis < 3; ++axis)
            q[axis] = (p[0] * m.Data[0][axis] + p[1] * m.Data[1][axis] + p[2] * m.Data[2][axis] + m.Data[3][axis]) *
                      inverse;
        std::memcpy(out, q, sizeof(q));
    }
    return true;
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
