/*
 * Supplies the vector arithmetic that the other geometry types build on, as members that change a
 * vector in place and free functions that return a new one. Most of it is inline and works
 * component by component; only the compressed assignment and the axis constants are defined
 * elsewhere. Normalize takes a fast approximate route, while Magnitude uses the true square root,
 * so a normalised vector may measure slightly off 1.
 */
#pragma once
// Three-component vector of single floats (x, y, z). Points are transformed
// by matrices as row vectors (see NuMatrix.h).
#include <xmmintrin.h>

#include <cmath>

struct NuCompressedVector;

// The near-zero threshold of every inline operation: the single-precision
// epsilon 2^-23.
inline constexpr float NuEpsilon = 1.1920929e-7f;

// One Newton-Raphson step on the hardware reciprocal square root estimate.
inline float NuFastReciprocalSquareRoot(float value)
{
    // The value must be above zero: for 0 the estimate is infinite and the step below turns it
    // into NaN. Normalize filters such values out first.
    const float estimate = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(value)));
    // For value 4 and an estimate of 0.499 this gives 0.499 * (1.5 - 2 * 0.249001), about
    // 0.499997, against the exact 0.5.
    return estimate * (1.5f - 0.5f * value * estimate * estimate);
}

struct NuVector
{
    float x;
    float y;
    float z;

    constexpr NuVector() : x(0.0f), y(0.0f), z(0.0f) {}
    // Explicit, so that a lone float is not silently taken for a vector with three equal
    // components.
    constexpr explicit NuVector(float value) : x(value), y(value), z(value) {}
    constexpr NuVector(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}

    // Expands a compressed direction (exported by NuMath).
    NuVector& operator=(const NuCompressedVector& compressed);

    // Index 0 to 2 stands for x, y, z and is not checked; it relies on the three floats lying next
    // to each other in that order.
    float& operator[](int index) { return (&x)[index]; }
    const float& operator[](int index) const { return (&x)[index]; }

    void Set(float xValue, float yValue, float zValue)
    {
        x = xValue;
        y = yValue;
        z = zValue;
    }

    // clang-format off
    NuVector& operator+=(const NuVector& v) { x += v.x; y += v.y; z += v.z; return *this; }
    NuVector& operator-=(const NuVector& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    // Component by component, neither a dot nor a cross product.
    NuVector& operator*=(const NuVector& v) { x *= v.x; y *= v.y; z *= v.z; return *this; }
    NuVector& operator/=(const NuVector& v) { x /= v.x; y /= v.y; z /= v.z; return *this; }
    NuVector& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    NuVector& operator/=(float s)
    {
        // One division and three multiplications; the last bit can differ from dividing each
        // component.
        const float inverse = 1.0f / s;
        x *= inverse; y *= inverse; z *= inverse;
        return *this;
    }
    // clang-format on

    constexpr NuVector operator+() const { return *this; }
    constexpr NuVector operator-() const { return NuVector(-x, -y, -z); }

    constexpr float Dot(const NuVector& v) const { return x * v.x + y * v.y + z * v.z; }
    constexpr float SquareMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SquareMagnitude()); }

    // Scales to unit length; a vector of squared length at most 2^-23 stays as it is.
    NuVector& Normalize()
    {
        const float squared = SquareMagnitude();
        // The limit on the squared length is a length of about 0.000345, so (0.0003, 0, 0) comes
        // back unchanged. Callers cannot assume a unit result for tiny input.
        if (squared > NuEpsilon) {
            const float scale = NuFastReciprocalSquareRoot(squared);
            // clang-format off
            x *= scale; y *= scale; z *= scale;
            // clang-format on
        }
        return *this;
    }

    static constexpr NuVector Cross(const NuVector& a, const NuVector& b)
    {
        // X cross Y gives (0, 0, 1), which is Z. Swapping the operands flips the sign, and
        // parallel vectors give zero.
        return NuVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }

    // Constants owned by NuMath: (0,0,0), (1,1,1) and the three unit axes.
    static const NuVector& axis0();
    static const NuVector& axis1();
    static const NuVector& axisX();
    static const NuVector& axisY();
    static const NuVector& axisZ();
};
static_assert(sizeof(NuVector) == 12, "NuVector crosses deliverables as three floats");

constexpr NuVector operator+(const NuVector& a, const NuVector& b) { return NuVector(a.x + b.x, a.y + b.y, a.z + b.z); }
constexpr NuVector operator-(const NuVector& a, const NuVector& b) { return NuVector(a.x - b.x, a.y - b.y, a.z - b.z); }
constexpr NuVector operator*(const NuVector& a, const NuVector& b) { return NuVector(a.x * b.x, a.y * b.y, a.z * b.z); }
constexpr NuVector operator/(const NuVector& a, const NuVector& b) { return NuVector(a.x / b.x, a.y / b.y, a.z / b.z); }
constexpr NuVector operator*(const NuVector& v, float s) { return NuVector(v.x * s, v.y * s, v.z * s); }
constexpr NuVector operator*(float s, const NuVector& v) { return NuVector(v.x * s, v.y * s, v.z * s); }
inline NuVector operator/(const NuVector& v, float s)
{
    // The same reciprocal as operator/=, so both forms round alike.
    const float inverse = 1.0f / s;
    return NuVector(v.x * inverse, v.y * inverse, v.z * inverse);
}
// Exact comparison without tolerance: 0 equals -0, and a vector holding NaN does not even equal
// itself.
constexpr bool operator==(const NuVector& a, const NuVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
constexpr bool operator!=(const NuVector& a, const NuVector& b) { return !(a == b); }

constexpr float DotProduct(const NuVector& a, const NuVector& b) { return a.Dot(b); }
constexpr NuVector CrossProduct(const NuVector& a, const NuVector& b) { return NuVector::Cross(a, b); }
constexpr float SquareMagnitude(const NuVector& v) { return v.SquareMagnitude(); }
inline float Magnitude(const NuVector& v) { return v.Magnitude(); }
inline NuVector Normalize(const NuVector& v)
{
    // Works on a copy, so the argument keeps its length.
    NuVector result = v;
    return result.Normalize();
}
inline NuVector Minimize(const NuVector& a, const NuVector& b)
{
    // Taken per component, so the result may be neither input: (1, 5, 0) and (2, 3, 0) give (1, 3,
    // 0). If either component is NaN, the one from b is taken.
    return NuVector(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}
inline NuVector Maximize(const NuVector& a, const NuVector& b)
{
    return NuVector(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}
inline NuVector Absolute(const NuVector& v) { return NuVector(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }
// Factor 0.25 between 0 and 8 gives 2. The factor is not clamped, so values outside 0 to 1
// extrapolate, and rounding can keep factor 1 from giving exactly b.
constexpr NuVector Interpolate(float factor, const NuVector& a, const NuVector& b) { return a + (b - a) * factor; }
