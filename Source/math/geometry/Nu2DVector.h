/*
 * Provides component-wise arithmetic, products, length and normalisation on plain values. Compound
 * operators and Normalize change the vector in place and return it for chaining, while the free
 * operators return new vectors. Nothing reports an error: division does not test for zero, and
 * Normalize leaves very short vectors as they are.
 */
#pragma once
// Two-component vector of single floats (x, y).
#include <cmath>

struct Nu2DVector
{
    // The declaration order gives the index operators their meaning: 0 selects x, 1 selects y.
    float x;
    float y;

    constexpr Nu2DVector() : x(0.0f), y(0.0f) {}
    // Sets both components; explicit, so a bare float does not silently turn into a vector.
    constexpr explicit Nu2DVector(float value) : x(value), y(value) {}
    constexpr Nu2DVector(float xValue, float yValue) : x(xValue), y(yValue) {}

    float& operator[](int index) { return (&x)[index]; }
    const float& operator[](int index) const { return (&x)[index]; }

    void Set(float xValue, float yValue)
    {
        x = xValue;
        y = yValue;
    }

    // clang-format off
    Nu2DVector& operator+=(const Nu2DVector& v) { x += v.x; y += v.y; return *this; }
    Nu2DVector& operator-=(const Nu2DVector& v) { x -= v.x; y -= v.y; return *this; }
    Nu2DVector& operator*=(const Nu2DVector& v) { x *= v.x; y *= v.y; return *this; }
    // The factor is taken by value, so v *= v.x scales both components by the old x.
    Nu2DVector& operator*=(float s) { x *= s; y *= s; return *this; }
    Nu2DVector& operator/=(float s)
    {
        // One division serves both components, so the last bit may differ from dividing each. For
        // s = 0, (4, 0) becomes (infinity, NaN).
        const float inverse = 1.0f / s;
        x *= inverse; y *= inverse;
        return *this;
    }
    // clang-format on

    constexpr Nu2DVector operator-() const { return Nu2DVector(-x, -y); }

    constexpr float Dot(const Nu2DVector& v) const { return x * v.x + y * v.y; }
    // z component of the 3D cross product of (x, y, 0) and (v.x, v.y, 0).
    constexpr float Cross(const Nu2DVector& v) const { return x * v.y - y * v.x; }
    constexpr float SquareMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(SquareMagnitude()); }

    Nu2DVector& Normalize()
    {
        const float squared = SquareMagnitude();
        // The limit applies to the squared length, so vectors shorter than about 0.000345 stay
        // unchanged and callers cannot rely on unit length. (3, 4) has 25, scale 0.2, and becomes
        // (0.6, 0.8).
        if (squared > 1.1920929e-7f) {
            const float scale = 1.0f / std::sqrt(squared);
            // clang-format off
            x *= scale; y *= scale;
            // clang-format on
        }
        return *this;
    }
};
static_assert(sizeof(Nu2DVector) == 8, "Nu2DVector crosses deliverables as two floats");

constexpr Nu2DVector operator+(const Nu2DVector& a, const Nu2DVector& b) { return Nu2DVector(a.x + b.x, a.y + b.y); }
constexpr Nu2DVector operator-(const Nu2DVector& a, const Nu2DVector& b) { return Nu2DVector(a.x - b.x, a.y - b.y); }
constexpr Nu2DVector operator*(const Nu2DVector& a, const Nu2DVector& b) { return Nu2DVector(a.x * b.x, a.y * b.y); }
constexpr Nu2DVector operator*(const Nu2DVector& v, float s) { return Nu2DVector(v.x * s, v.y * s); }
constexpr Nu2DVector operator*(float s, const Nu2DVector& v) { return Nu2DVector(v.x * s, v.y * s); }
// Uses the same reciprocal as operator/=.
inline Nu2DVector operator/(const Nu2DVector& v, float s)
{
    const float inverse = 1.0f / s;
    return Nu2DVector(v.x * inverse, v.y * inverse);
}
// Exact comparison without tolerance; a vector holding NaN is unequal even to itself.
constexpr bool operator==(const Nu2DVector& a, const Nu2DVector& b) { return a.x == b.x && a.y == b.y; }
constexpr bool operator!=(const Nu2DVector& a, const Nu2DVector& b) { return !(a == b); }
