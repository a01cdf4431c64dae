/*
 * Edge-based rectangles whose top is the smaller y, with width and height derived from the edges.
 * NuRect does not sort or check its edges: crossed edges are a valid value that stands for an
 * empty area, and Clip relies on this to report that nothing is shared.
 */
#pragma once
// Rectangles: NuRect in floats, OXRECT and OXPOINT in signed 32-bit window
// and screen coordinates.
#include <cstdint>

struct NuRect
{
    float left;
    float top;
    float right;
    float bottom;

    constexpr NuRect() : left(0.0f), top(0.0f), right(0.0f), bottom(0.0f) {}
    constexpr NuRect(float leftValue, float topValue, float rightValue, float bottomValue)
        : left(leftValue), top(topValue), right(rightValue), bottom(bottomValue)
    {}

    void Set(float leftValue, float topValue, float rightValue, float bottomValue)
    {
        left = leftValue;
        top = topValue;
        right = rightValue;
        bottom = bottomValue;
    }

    constexpr float GetWidth() const { return right - left; }
    constexpr float GetHeight() const { return bottom - top; }
    // All four edges count as inside, so a rectangle of zero width and height still holds its
    // single point although IsEmpty is true for it.
    constexpr bool IsInside(float x, float y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    // The common part; empty (IsEmpty) when the rectangles do not overlap.
    constexpr NuRect Clip(const NuRect& other) const
    {
        // Takes the larger left and top and the smaller right and bottom. Clipping (0, 0, 10, 10)
        // with (20, 0, 30, 10) gives (20, 0, 10, 10), whose width of -10 makes it empty.
        return NuRect(left > other.left ? left : other.left, top > other.top ? top : other.top,
                      right < other.right ? right : other.right, bottom < other.bottom ? bottom : other.bottom);
    }
    void Translate(float dx, float dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
};
static_assert(sizeof(NuRect) == 16, "NuRect crosses deliverables as left, top, right, bottom");

constexpr bool operator==(const NuRect& a, const NuRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
constexpr bool operator!=(const NuRect& a, const NuRect& b) { return !(a == b); }

struct OXRECT
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
static_assert(sizeof(OXRECT) == 16, "OXRECT is four signed 32-bit coordinates");

struct OXPOINT
{
    int32_t x;
    int32_t y;
};
static_assert(sizeof(OXPOINT) == 8, "OXPOINT is two signed 32-bit coordinates");
