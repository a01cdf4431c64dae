#pragma once
// Quaternion (x, y, z) vector part, w scalar part; the identity is (0, 0, 0, 1).
#include "NuMatrix.h"
#include "NuVector.h"

#include <cmath>

struct NuQuaternion
{
    float x;
    float y;
    float z;
    float w;

    constexpr NuQuaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr NuQuaternion(float xValue, float yValue, float zValue, float wValue)
        : x(xValue), y(yValue), z(zValue), w(wValue)
    {}
    constexpr NuQuaternion(const NuVector& vector, float scalar) : x(vector.x), y(vector.y), z(vector.z), w(scalar) {}

    float& operator[](int index) { return (&x)[index]; }
    const float& operator[](int index) const { return (&x)[index]; }

    void Set(float xValue, float yValue, float zValue, float wValue)
    {
        x = xValue;
        y = yValue;
        z = zValue;
        w = wValue;
    }

    // (axis * sin(angle / 2), cos(angle / 2)) for a unit axis.
    static NuQuaternion FromRotation(const NuVector& unitAxis, float angle)
    {
        const float halfAngle = angle * 0.5f;
        return NuQuaternion(unitAxis * std::sin(halfAngle), std::cos(halfAngle));
    }

    constexpr NuVector GetVector() const { return NuVector(x, y, z); }
    constexpr float Dot(const NuQuaternion& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
    constexpr float SquareMagnitude() const { return Dot(*this); }
    float Magnitude() const { return std::sqrt(SquareMagnitude()); }
    // clang-format off
    // Unit length; a near-zero quaternion becomes the identity.
    NuQuaternion& Normalize()
    {
        const float squared = SquareMagnitude();
        if (squared < NuEpsilon) {
            *this = NuQuaternion();
            return *this;
        }
        const float inverse = 1.0f / std::sqrt(squared);
        x *= inverse; y *= inverse; z *= inverse; w *= inverse;
        return *this;
    }

    constexpr NuQuaternion operator-() const { return NuQuaternion(-x, -y, -z, -w); }
    NuQuaternion& operator+=(const NuQuaternion& q) { x += q.x; y += q.y; z += q.z; w += q.w; return *this; }
    NuQuaternion& operator-=(const NuQuaternion& q) { x -= q.x; y -= q.y; z -= q.z; w -= q.w; return *this; }
    NuQuaternion& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
};
static_assert(sizeof(NuQuaternion) == 16, "NuQuaternion crosses deliverables as x, y, z, w");

// Hamilton product p (x) q.
constexpr NuQuaternion NuQuaternionMultiply(const NuQuaternion& p, const NuQuaternion& q)
{
    return NuQuaternion(p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
                        p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                        p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w,
                        p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z);
}

constexpr NuQuaternion NuQuaternionConjugate(const NuQuaternion& q) { return NuQuaternion(-q.x, -q.y, -q.z, q.w); }

constexpr NuQuaternion operator*(const NuQuaternion& p, const NuQuaternion& q) { return NuQuaternionMultiply(p, q); }
constexpr NuQuaternion operator+(const NuQuaternion& p, const NuQuaternion& q) { return NuQuaternion(p.x + q.x, p.y + q.y, p.z + q.z, p.w + q.w); }
constexpr NuQuaternion operator-(const NuQuaternion& p, const NuQuaternion& q) { return NuQuaternion(p.x - q.x, p.y - q.y, p.z - q.z, p.w - q.w); }
constexpr NuQuaternion operator*(const NuQuaternion& q, float s) { return NuQuaternion(q.x * s, q.y * s, q.z * s, q.w * s); }
constexpr NuQuaternion operator*(float s, const NuQuaternion& q) { return q * s; }
constexpr bool operator==(const NuQuaternion& p, const NuQuaternion& q) { return p.x == q.x && p.y == q.y && p.z == q.z && p.w == q.w; }
// clang-format on
constexpr bool operator!=(const NuQuaternion& p, const NuQuaternion& q) { return !(p == q); }

// Rotation matrix of q, which need not be of unit length. For the same axis
// and angle it turns in the opposite sense to MatrixFromAxisAngle.
inline void QuaternionToMatrix(const NuQuaternion& q, NuMatrix& result)
{
    const float norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (norm < NuEpsilon) {
        result.SetIdentity();
        return;
    }
    const float s = 2.0f / norm;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float rotation[4][4] = {
        // clang-format off
        {1.0f - s * (y * y + z * z), s * (x * y - w * z), s * (x * z + w * y), 0.0f},
        {s * (x * y + w * z), 1.0f - s * (x * x + z * z), s * (y * z - w * x), 0.0f},
        {s * (x * z - w * y), s * (y * z + w * x), 1.0f - s * (x * x + y * y), 0.0f},
        {0.0f, 0.0f, 0.0f, 1.0f},
        // clang-format on
    };
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            result.Data[row][column] = rotation[row][column];
}

// Unit quaternion of the rotation of m. Unless matrixIsOrthonormal, rows 0
// and 1 are normalised first and row 2 rebuilt as their cross product.
inline void QuaternionFromMatrix(NuQuaternion& result, const NuMatrix& matrix, int matrixIsOrthonormal)
{
    float m[3][3];
    if (matrixIsOrthonormal) {
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                m[row][column] = matrix.Data[row][column];
    } else {
        const NuVector row0 = Normalize(matrix.GetRow(0));
        const NuVector row1 = Normalize(matrix.GetRow(1));
        const NuVector row2 = NuVector::Cross(row0, row1);
        for (int column = 0; column < 3; ++column) {
            m[0][column] = row0[column];
            m[1][column] = row1[column];
            m[2][column] = row2[column];
        }
    }
    const float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        const float t = 0.5f / s;
        result.w = s * 0.5f;
        result.x = (m[2][1] - m[1][2]) * t;
        result.y = (m[0][2] - m[2][0]) * t;
        result.z = (m[1][0] - m[0][1]) * t;
        return;
    }
    int i = 0;
    if (m[1][1] > m[0][0])
        i = 1;
    if (m[2][2] > m[i][i])
        i = 2;
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const float s = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
    result[i] = s * 0.5f;
    if (s > NuEpsilon) {
        const float t = 0.5f / s;
        result.w = (m[k][j] - m[j][k]) * t;
        result[j] = (m[i][j] + m[j][i]) * t;
        result[k] = (m[i][k] + m[k][i]) * t;
    } else {
        result.w = 1.0f;
        result[j] = 0.0f;
        result[k] = 0.0f;
    }
}

// a at t = 0, b at t = 1, along the shorter arc; not renormalised.
inline NuQuaternion QuaternionSlerp(float t, const NuQuaternion& a, const NuQuaternion& b)
{
    float cosom = a.Dot(b);
    NuQuaternion target = b;
    if (cosom < 0.0f) {
        cosom = -cosom;
        target = -b;
    }
    float k0;
    float k1;
    if (1.0f - cosom < 0.01f) {
        k0 = 1.0f - t;
        k1 = t;
    } else {
        const float omega = std::acos(cosom);
        const float sine = std::sin(omega);
        k0 = std::sin((1.0f - t) * omega) / sine;
        k1 = std::sin(t * omega) / sine;
    }
    return NuQuaternion(k0 * a.x + k1 * target.x, k0 * a.y + k1 * target.y, k0 * a.z + k1 * target.z,
                        k0 * a.w + k1 * target.w);
}
