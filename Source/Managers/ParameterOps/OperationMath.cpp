/*
 * Builds a rotation matrix from Euler angles, reads the angles back from one, and divides
 * quaternions; the functions share no state. Points are row vectors turned about x, then y, then
 * z: z = pi/2 alone gives row 0 = (0, 1, 0) and row 1 = (-1, 0, 0).
 */
#include "OperationMath.h"

#include <cmath>

namespace {

// Below 2^-23 the cosine rounds to 1 and the sine to the angle.
void CosineAndSine(float angle, float& cosine, float& sine)
{
    if (std::fabs(angle) <= NuEpsilon) {
        cosine = 1.0f;
        sine = angle;
        return;
    }
    cosine = std::cos(angle);
    sine = std::sin(angle);
}

} // namespace

void EulerToMatrix(NuMatrix& out, float x, float y, float z)
{
    float cx, sx, cy, sy, cz, sz;
    CosineAndSine(x, cx, sx);
    CosineAndSine(y, cy, sy);
    CosineAndSine(z, cz, sz);
    const float rows[4][4] = {
        { cz * cy, sz * cy, -sy, 0.0f },
        { sy * sx * cz - sz * cx, sy * sx * sz + cz * cx, cy * sx, 0.0f },
        { sy * cx * cz + sz * sx, sy * cx * sz - cz * sx, cy * cx, 0.0f },
        { 0.0f, 0.0f, 0.0f, 1.0f },
    };
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out.Data[row][column] = rows[row][column];
}

NuVector MatrixToEuler(const NuMatrix& m)
{
    // For an unscaled rotation e is |cos y|, never negative, so y comes out between -pi/2 and
    // pi/2.
    const float e = std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1]);
    const float y = std::atan2(-m[0][2], e);
    // At |y| = pi/2 the x and z turns share one axis and row 0 no longer tells them apart, so z is
    // set to 0 and x carries the whole turn.
    if (e < NuEpsilon)
        return NuVector(std::atan2(-m[2][1], m[1][1]), y, 0.0f);
    return NuVector(std::atan2(m[1][2], m[2][2]), y, std::atan2(m[0][1], m[0][0]));
}

void QuaternionDivide(NuQuaternion& out, const NuQuaternion& p, const NuQuaternion& q)
{
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (n <= NuEpsilon) {
        out = NuQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    // The quotient is finished in locals before out is assigned, so out may be p or q itself.
    const float x = (q.w * p.x - q.z * p.y + q.y * p.z - q.x * p.w) / n;
    const float y = (q.z * p.x + q.w * p.y - q.x * p.z - q.y * p.w) / n;
    const float z = (-q.y * p.x + q.x * p.y + q.w * p.z - q.z * p.w) / n;
    const float w = (q.x * p.x + q.y * p.y + q.z * p.z + q.w * p.w) / n;
    out = NuQuaternion(x, y, z, w);
}
