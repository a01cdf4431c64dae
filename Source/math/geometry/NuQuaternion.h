#pragma once
// Quaternion (x, y, z) vector part, w scalar part; the identity is (0, 0, 0, 1).
#include "NuMatrix.h"
#include "NuVector.h"

#include <emmintrin.h>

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

namespace NuQuaternionDetail {

// Lanes A0 and A1 of a, then lanes B2 and B3 of b.
template <int A0, int A1, int B2, int B3>
inline __m128 Shuffle(__m128 a, __m128 b)
{
    return _mm_shuffle_ps(a, b, _MM_SHUFFLE(B3, B2, A1, A0));
}

// Lanes L0 to L3 of a. The integer shuffle writes a register of its own,
// where the two-source shuffle overwrites its first operand, so a vector
// still in use is not copied before it.
template <int L0, int L1, int L2, int L3>
inline __m128 Splat(__m128 a)
{
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(a), _MM_SHUFFLE(L3, L2, L1, L0)));
}

inline __m128 Bits(int lane0, int lane1, int lane2, int lane3)
{
    return _mm_castsi128_ps(_mm_set_epi32(lane3, lane2, lane1, lane0));
}

} // namespace NuQuaternionDetail

// Rotation matrix of q, which need not be of unit length. For the same axis
// and angle it turns in the opposite sense to MatrixFromAxisAngle.
//   row 0: 1 - s(yy + zz), s(xy - wz),     s(xz + wy)
//   row 1: s(xy + wz),     1 - s(xx + zz), s(yz - wx)
//   row 2: s(xz - wy),     s(yz + wx),     1 - s(xx + yy)
// with s = 2 / |q|^2. u holds s(xy - wz), s(xy + wz) and the diagonal
// elements of rows 0 and 1; the sums and differences of row 2's terms give
// its elements and s(xz + wy) and s(yz - wx), so that rows 0 and 1 each take
// two lanes of u and two of those. Products and sums commute exactly and
// a - b rounds as a + -b, so every element rounds as written above. The
// diagonal takes 1 + (-s)(...); other lanes add -0 or nothing, either of
// which leaves any value as it is.
inline void QuaternionToMatrix(const NuQuaternion& q, NuMatrix& result)
{
    using NuQuaternionDetail::Bits;
    using NuQuaternionDetail::Shuffle;
    using NuQuaternionDetail::Splat;
    const __m128 v = _mm_loadu_ps(&q.x);      // x, y, z, w
    const __m128 next = Splat<1, 2, 0, 3>(v); // y, z, x, w
    const __m128 ws = Splat<3, 3, 3, 3>(v);   // w, w, w, w
    const __m128 squares = _mm_mul_ps(v, v);  // xx, yy, zz, ww
    // ((xx + yy) + zz) + ww in every lane, from terms spread before the sum:
    // the division waits for the sum, and every step that comes between
    // them delays the whole result.
    const __m128 xxs = Splat<0, 0, 0, 0>(squares);
    const __m128 yys = Splat<1, 1, 1, 1>(squares);
    const __m128 zzs = Splat<2, 2, 2, 2>(squares);
    const __m128 norm = _mm_add_ps(_mm_add_ps(_mm_add_ps(xxs, yys), zzs), _mm_mul_ps(ws, ws));
    if (_mm_cvtss_f32(norm) < NuEpsilon) {
        result.SetIdentity();
        return;
    }
    constexpr int sign = static_cast<int>(0x80000000u);
    // s, s, -s, -s: -2 / norm is -(2 / norm) exactly.
    const __m128 diagonalS = _mm_div_ps(_mm_setr_ps(2.0f, 2.0f, -2.0f, -2.0f), norm);
    // s, s, -s, 0: with the squares below masked to 0 in lane 3, the sums
    // and differences of row 2's terms come out 0 there whatever q holds.
    const __m128 rowS = _mm_and_ps(diagonalS, Bits(-1, -1, -1, 0));
    const __m128 squares3 = _mm_and_ps(squares, Bits(-1, -1, -1, 0));
    const __m128 mixed = _mm_mul_ps(v, next); // xy, yz, zx
    const __m128 withW = _mm_mul_ps(ws, v);   // wx, wy, wz
    // (xy - wz, xy + wz, yy + zz, xx + zz)
    const __m128 uSum = _mm_add_ps(Shuffle<0, 0, 1, 0>(mixed, squares),
                                   _mm_xor_ps(Shuffle<2, 2, 2, 2>(withW, squares), Bits(sign, 0, 0, 0)));
    const __m128 u = _mm_add_ps(_mm_mul_ps(diagonalS, uSum), _mm_set_ps(1.0f, 1.0f, -0.0f, -0.0f));
    const __m128 ab = Shuffle<2, 1, 0, 3>(mixed, squares3); // zx, yz, xx, 0
    const __m128 cd = Shuffle<1, 0, 1, 3>(withW, squares3); // wy, wx, yy, 0
    // s(xz + wy), s(yz + wx), -s(xx + yy), 0 and s(xz - wy), s(yz - wx), -, 0
    const __m128 plus = _mm_mul_ps(rowS, _mm_add_ps(ab, cd));
    const __m128 minus = _mm_mul_ps(rowS, _mm_sub_ps(ab, cd));
    _mm_storeu_ps(result.Data[0], Shuffle<2, 0, 0, 3>(u, plus));
    _mm_storeu_ps(result.Data[1], Shuffle<1, 3, 1, 3>(u, minus));
    _mm_storeu_ps(result.Data[2], _mm_move_ss(_mm_add_ps(plus, _mm_set_ps(0.0f, 1.0f, -0.0f, -0.0f)), minus));
    _mm_storeu_ps(result.Data[3], _mm_set_ps(1.0f, 0.0f, 0.0f, 0.0f));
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

// The arc from a to b along the shorter way, measured once for slerps at
// many parameters: b turned to a's side, the angle and its sine. Arcs of
// less than about 8 degrees are blended linearly.
struct NuQuaternionArc
{
    NuQuaternion From;
    NuQuaternion To;
    float Omega = 0.0f;
    float Sine = 0.0f;
    bool Blend = true;
};

inline NuQuaternionArc QuaternionArc(const NuQuaternion& a, const NuQuaternion& b)
{
    NuQuaternionArc arc;
    arc.From = a;
    arc.To = b;
    float cosom = a.Dot(b);
    if (cosom < 0.0f) {
        cosom = -cosom;
        arc.To = -b;
    }
    arc.Blend = 1.0f - cosom < 0.01f;
    if (!arc.Blend) {
        arc.Omega = std::acos(cosom);
        arc.Sine = std::sin(arc.Omega);
    }
    return arc;
}

// From at t = 0, To at t = 1; not renormalised.
inline NuQuaternion QuaternionSlerp(float t, const NuQuaternionArc& arc)
{
    float k0;
    float k1;
    if (arc.Blend) {
        k0 = 1.0f - t;
        k1 = t;
    } else {
        k0 = std::sin((1.0f - t) * arc.Omega) / arc.Sine;
        k1 = std::sin(t * arc.Omega) / arc.Sine;
    }
    const NuQuaternion& a = arc.From;
    const NuQuaternion& b = arc.To;
    return NuQuaternion(k0 * a.x + k1 * b.x, k0 * a.y + k1 * b.y, k0 * a.z + k1 * b.z, k0 * a.w + k1 * b.w);
}

// a at t = 0, b at t = 1, along the shorter arc; not renormalised.
inline NuQuaternion QuaternionSlerp(float t, const NuQuaternion& a, const NuQuaternion& b)
{
    return QuaternionSlerp(t, QuaternionArc(a, b));
}
