#pragma once
// 4x4 matrix of single floats stored row after row. Points are row vectors:
// p' = p.x*row0 + p.y*row1 + p.z*row2 + row3, so rows 0 to 2 are the images
// of the X, Y and Z axes and row 3 holds the translation. The product a*b
// transforms by b first, then by a (world = parent world * local).
#include "NuVector.h"

#include <xmmintrin.h>

#include <cmath>

struct NuMatrix
{
    float Data[4][4];

    NuMatrix() { SetIdentity(); }
    NuMatrix(const NuVector& row0, const NuVector& row1, const NuVector& row2, const NuVector& row3)
    {
        SetRow(0, row0, 0.0f);
        SetRow(1, row1, 0.0f);
        SetRow(2, row2, 0.0f);
        SetRow(3, row3, 1.0f);
    }

    float* operator[](int row) { return Data[row]; }
    const float* operator[](int row) const { return Data[row]; }

    void SetIdentity()
    {
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                Data[row][column] = row == column ? 1.0f : 0.0f;
    }
    void Clear()
    {
        for (auto& row : Data)
            for (float& element : row)
                element = 0.0f;
    }
    static NuMatrix Identity() { return NuMatrix(); }

    // The first three elements of a row: an axis image, or the translation for row 3.
    NuVector GetRow(int row) const { return NuVector(Data[row][0], Data[row][1], Data[row][2]); }
    void SetRow(int row, const NuVector& value, float w)
    {
        Data[row][0] = value.x;
        Data[row][1] = value.y;
        Data[row][2] = value.z;
        Data[row][3] = w;
    }
    NuVector GetPosition() const { return GetRow(3); }
    void SetPosition(const NuVector& position)
    {
        Data[3][0] = position.x;
        Data[3][1] = position.y;
        Data[3][2] = position.z;
    }
};
static_assert(sizeof(NuMatrix) == 64, "NuMatrix crosses deliverables as 16 floats, row after row");

inline bool operator==(const NuMatrix& a, const NuMatrix& b)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            if (a.Data[row][column] != b.Data[row][column])
                return false;
    return true;
}
inline bool operator!=(const NuMatrix& a, const NuMatrix& b) { return !(a == b); }

// The point p transformed by m (row vector, translation included).
inline NuVector NuMultiplyVector(const NuMatrix& m, const NuVector& p)
{
    return NuVector(p.x * m.Data[0][0] + p.y * m.Data[1][0] + p.z * m.Data[2][0] + m.Data[3][0],
                    p.x * m.Data[0][1] + p.y * m.Data[1][1] + p.z * m.Data[2][1] + m.Data[3][1],
                    p.x * m.Data[0][2] + p.y * m.Data[1][2] + p.z * m.Data[2][2] + m.Data[3][2]);
}

// The direction d transformed by m (rows 0 to 2 only).
inline NuVector NuRotateVector(const NuMatrix& m, const NuVector& d)
{
    return NuVector(d.x * m.Data[0][0] + d.y * m.Data[1][0] + d.z * m.Data[2][0],
                    d.x * m.Data[0][1] + d.y * m.Data[1][1] + d.z * m.Data[2][1],
                    d.x * m.Data[0][2] + d.y * m.Data[1][2] + d.z * m.Data[2][2]);
}

inline NuVector operator*(const NuVector& p, const NuMatrix& m) { return NuMultiplyVector(m, p); }

namespace NuMatrixDetail {

inline bool HasIdentityAxes(const NuMatrix& m)
{
    return m.Data[0][0] == 1.0f && m.Data[0][1] == 0.0f && m.Data[0][2] == 0.0f && m.Data[0][3] == 0.0f &&
           m.Data[1][0] == 0.0f && m.Data[1][1] == 1.0f && m.Data[1][2] == 0.0f && m.Data[1][3] == 0.0f &&
           m.Data[2][0] == 0.0f && m.Data[2][1] == 0.0f && m.Data[2][2] == 1.0f && m.Data[2][3] == 0.0f &&
           m.Data[3][3] == 1.0f;
}

// Row i of a*b = sum over k of b[i][k] * row k of a, over all four columns.
// The rows of a are loaded first and row i of b is read before row i of the
// result is written, so result may be a or b.
inline void MultiplyRows(NuMatrix& result, const NuMatrix& a, const NuMatrix& b)
{
    const __m128 row0 = _mm_loadu_ps(a.Data[0]);
    const __m128 row1 = _mm_loadu_ps(a.Data[1]);
    const __m128 row2 = _mm_loadu_ps(a.Data[2]);
    const __m128 row3 = _mm_loadu_ps(a.Data[3]);
    for (int i = 0; i < 4; ++i) {
        const __m128 weights = _mm_loadu_ps(b.Data[i]);
        __m128 sum = _mm_mul_ps(_mm_shuffle_ps(weights, weights, 0x00), row0);
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(weights, weights, 0x55), row1));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(weights, weights, 0xAA), row2));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(weights, weights, 0xFF), row3));
        _mm_storeu_ps(result.Data[i], sum);
    }
}

} // namespace NuMatrixDetail

// result = a*b for affine matrices (column 3 forced to 0, 0, 0, 1); result may alias a or b.
inline void Nu3DMultiplyMatrix(NuMatrix& result, const NuMatrix& a, const NuMatrix& b)
{
    if (NuMatrixDetail::HasIdentityAxes(a) && NuMatrixDetail::HasIdentityAxes(b)) {
        const float x = a.Data[3][0] + b.Data[3][0];
        const float y = a.Data[3][1] + b.Data[3][1];
        const float z = a.Data[3][2] + b.Data[3][2];
        result.SetIdentity();
        result.Data[3][0] = x;
        result.Data[3][1] = y;
        result.Data[3][2] = z;
        return;
    }
    NuMatrixDetail::MultiplyRows(result, a, b);
    result.Data[0][3] = 0.0f;
    result.Data[1][3] = 0.0f;
    result.Data[2][3] = 0.0f;
    result.Data[3][3] = 1.0f;
}

// result = a*b over all sixteen elements (projections included); result may alias a or b.
inline void NuMultiplyMatrix4x4(NuMatrix& result, const NuMatrix& a, const NuMatrix& b)
{
    NuMatrixDetail::MultiplyRows(result, a, b);
}

inline NuMatrix operator*(const NuMatrix& a, const NuMatrix& b)
{
    NuMatrix result;
    NuMultiplyMatrix4x4(result, a, b);
    return result;
}

inline void NuTransposeMatrix(NuMatrix& result, const NuMatrix& source)
{
    float transposed[4][4];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            transposed[column][row] = source.Data[row][column];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            result.Data[row][column] = transposed[row][column];
}

namespace NuMatrixDetail {

// (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x) lane by lane,
// the products and differences of NuVector::Cross; lane 3 is left over.
inline __m128 CrossRows(__m128 a, __m128 b)
{
    const __m128 ayzx = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 azxy = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 byzx = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 bzxy = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
    return _mm_sub_ps(_mm_mul_ps(ayzx, bzxy), _mm_mul_ps(azxy, byzx));
}

} // namespace NuMatrixDetail

// Inverse of an affine matrix; a singular 3x3 part (|det| < 2^-23) gives the identity.
// result may alias source. The inverse 3x3 part is the cofactor rows scaled
// by 1/det; each element rounds as the scalar sums and products written out
// in x, y, z order would.
inline void Nu3DInverseMatrix(NuMatrix& result, const NuMatrix& source)
{
    using NuMatrixDetail::CrossRows;
    const __m128 row0 = _mm_loadu_ps(source.Data[0]);
    const __m128 row1 = _mm_loadu_ps(source.Data[1]);
    const __m128 row2 = _mm_loadu_ps(source.Data[2]);
    const __m128 translation = _mm_loadu_ps(source.Data[3]);
    const __m128 cross12 = CrossRows(row1, row2);
    const __m128 product = _mm_mul_ps(row0, cross12);
    const float determinant = (_mm_cvtss_f32(product) + _mm_cvtss_f32(_mm_shuffle_ps(product, product, 0x55))) +
                              _mm_cvtss_f32(_mm_movehl_ps(product, product));
    if (std::fabs(determinant) < NuEpsilon) {
        result.SetIdentity();
        return;
    }
    // A float quotient is the double quotient rounded to float: no second rounding error.
    const __m128 inverse = _mm_set1_ps(1.0f / determinant);
    __m128 column0 = _mm_mul_ps(cross12, inverse);
    __m128 column1 = _mm_mul_ps(CrossRows(row2, row0), inverse);
    __m128 column2 = _mm_mul_ps(CrossRows(row0, row1), inverse);
    __m128 column3 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(column0, column1, column2, column3);
    // Row 3 is -(t transformed as a direction by the inverse 3x3 part).
    __m128 moved = _mm_mul_ps(_mm_shuffle_ps(translation, translation, 0x00), column0);
    moved = _mm_add_ps(moved, _mm_mul_ps(_mm_shuffle_ps(translation, translation, 0x55), column1));
    moved = _mm_add_ps(moved, _mm_mul_ps(_mm_shuffle_ps(translation, translation, 0xAA), column2));
    moved = _mm_xor_ps(moved, _mm_set1_ps(-0.0f));
    const __m128 last = _mm_movelh_ps(moved, _mm_unpackhi_ps(moved, _mm_set1_ps(1.0f)));
    _mm_storeu_ps(result.Data[0], column0);
    _mm_storeu_ps(result.Data[1], column1);
    _mm_storeu_ps(result.Data[2], column2);
    _mm_storeu_ps(result.Data[3], last);
}

// Rotation by angle (radians) about axis; a near-zero axis turns about Z.
inline void MatrixFromAxisAngle(NuMatrix& result, const NuVector& axis, float angle)
{
    result.SetIdentity();
    if (std::fabs(angle) < NuEpsilon)
        return;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    float x = 0.0f;
    float y = 0.0f;
    float z = 1.0f;
    const float squared = axis.SquareMagnitude();
    if (squared > NuEpsilon) {
        const float length = std::sqrt(squared);
        x = axis.x / length;
        y = axis.y / length;
        z = axis.z / length;
    }
    result.Data[0][0] = x * x * t + c;
    result.Data[0][1] = x * y * t + z * s;
    result.Data[0][2] = x * z * t - y * s;
    result.Data[1][0] = x * y * t - z * s;
    result.Data[1][1] = y * y * t + c;
    result.Data[1][2] = y * z * t + x * s;
    result.Data[2][0] = x * z * t + y * s;
    result.Data[2][1] = y * z * t - x * s;
    result.Data[2][2] = z * z * t + c;
}
