/*
 * Computes texture coordinates for planar, cylindrical and spherical projections and reads a
 * mesh's arrays as strided views. Positions first pass through TransformPositions into the
 * projection's frame; the cylinder and sphere formulas then turn each result into u and v, sharing
 * AroundY for u. PlanarMatrix folds its whole formula into the matrix, so the transform alone
 * yields the coordinates.
 */
#include "MappingFormulas.h"

#include <algorithm>
#include <cmath>

#include "OXMesh.h"

namespace {

constexpr float HalfPi = 1.5707964f;
constexpr float InverseTwoPi = 0.15915494f;
constexpr float InversePi = 0.31830987f;

} // namespace

StridedCoordinates CoordinatesOf(OXMesh& mesh, int channel)
{
    StridedCoordinates coordinates;
    coordinates.Data = static_cast<unsigned char*>(mesh.GetTextureCoordinatesPtr(&coordinates.Stride, channel));
    return coordinates;
}

StridedVectors PositionsOf(OXMesh& mesh)
{
    StridedVectors positions;
    positions.Data = static_cast<const unsigned char*>(mesh.GetPositionsPtr(&positions.Stride));
    return positions;
}

StridedVectors NormalsOf(OXMesh& mesh)
{
    StridedVectors normals;
    normals.Data = static_cast<const unsigned char*>(mesh.GetNormalsPtr(&normals.Stride));
    return normals;
}

std::vector<NuVector> TransformPositions(const NuMatrix& matrix, StridedVectors positions, int count)
{
    // A negative count gives an empty result; missing positions still give count elements.
    std::vector<NuVector> projected(static_cast<size_t>(std::max(count, 0)));
    if (!positions)
        return projected;
    for (int index = 0; index < count; ++index)
        projected[static_cast<size_t>(index)] = NuMultiplyVector(matrix, positions[index]);
    return projected;
}

NuMatrix PlanarMatrix(const NuMatrix& frame, float tileU, float tileV)
{
    const float halfU = tileU * 0.5f;
    // Negative because v grows downwards while Y grows upwards.
    const float halfV = -tileV * 0.5f;
    NuMatrix matrix = frame;
    for (int row = 0; row < 3; ++row) {
        matrix[row][0] *= halfU;
        matrix[row][1] *= halfV;
    }
    // The offset is added after scaling, so tiling stays centred: tileU 2 and X 0.5 give u = 1.
    matrix[3][0] = matrix[3][0] * halfU + 0.5f;
    matrix[3][1] = matrix[3][1] * halfV + 0.5f;
    return matrix;
}

float AroundY(const NuVector& direction, float tileU, bool wrapCorrection)
{
    // Direction +Z gives tileU / 4, +X gives 0.
    const float u = (HalfPi - std::atan2(direction.x, direction.z)) * (tileU * InverseTwoPi);
    return wrapCorrection ? u - std::trunc(u) : u;
}

TextureCoordinate CylindricalCoordinate(NuVector projected, float tileU, float tileV, bool wrapCorrection)
{
    const float v = 0.5f - tileV * 0.5f * projected.y;
    // Cleared only after v has used the height.
    projected.y = 0.0f;
    projected.Normalize();
    return { AroundY(projected, tileU, wrapCorrection), v };
}

TextureCoordinate SphericalCoordinate(NuVector projected, float tileU, float tileV, bool wrapCorrection)
{
    projected.Normalize();
    // Rounding may push y just past 1, where asin gives NaN.
    const float height = std::clamp(projected.y, -1.0f, 1.0f);
    return { AroundY(projected, tileU, wrapCorrection), (HalfPi - std::asin(height)) * (tileV * InversePi) };
}

NuVector Reflect(const NuVector& e, const NuVector& n) { return e - 2.0f * n.Dot(e) * n; }
