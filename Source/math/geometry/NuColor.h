/*
 * Holds a colour as four floats and converts it to and from a 32-bit ARGB word. Packing goes
 * through NuColorChannelToByte, which limits each channel, and FromARGB scales the bytes back by
 * 1/255. The arithmetic operators limit nothing, so sums may pass 1 and differences may fall below
 * 0 until Clamp or packing brings them back.
 */
#pragma once
// Colour of four floats, nominally 0 to 1, packed as 0xAARRGGBB.
#include <cstdint>

// 0 at or below 0 (and for NaN, which colours read from files may hold),
// 255 at or above 1, otherwise the truncation of c * 255.
inline uint32_t NuColorChannelToByte(float channel)
{
    // Written as a negated test because NaN fails every ordered comparison: channel <= 0.0f would
    // let it through to the cast, whose result is then undefined.
    if (!(channel > 0.0f))
        return 0;
    if (channel >= 1.0f)
        return 255;
    // The channel is strictly between 0 and 1 here, so the product fits a byte: 0.5 gives 127.5
    // and returns 127.
    return static_cast<uint32_t>(channel * 255.0f);
}

inline uint32_t PackColorARGB(float r, float g, float b, float a)
{
    // Each byte is at most 255, so the shifted values cannot overlap and need no masks.
    return NuColorChannelToByte(a) << 24 | NuColorChannelToByte(r) << 16 | NuColorChannelToByte(g) << 8 |
           NuColorChannelToByte(b);
}

struct NuColor
{
    float r;
    float g;
    float b;
    float a;

    constexpr NuColor() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr NuColor(float red, float green, float blue, float alpha = 1.0f) : r(red), g(green), b(blue), a(alpha) {}

    static constexpr NuColor FromARGB(uint32_t argb)
    {
        constexpr float scale = 1.0f / 255.0f;
        // Alpha needs no mask, since shifting the unsigned word right by 24 leaves only its top
        // byte.
        return NuColor(static_cast<float>((argb >> 16) & 0xFF) * scale, static_cast<float>((argb >> 8) & 0xFF) * scale,
                       static_cast<float>(argb & 0xFF) * scale, static_cast<float>(argb >> 24) * scale);
    }

    void Set(float red, float green, float blue, float alpha = 1.0f)
    {
        r = red;
        g = green;
        b = blue;
        a = alpha;
    }

    uint32_t ToARGB() const { return PackColorARGB(r, g, b, a); }

    // Each channel limited to 0 to 1.
    void Clamp()
    {
        r = ClampChannel(r);
        g = ClampChannel(g);
        b = ClampChannel(b);
        a = ClampChannel(a);
    }

    // NaN fails both comparisons and comes back unchanged, unlike in NuColorChannelToByte.
    static constexpr float ClampChannel(float c) { return c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c); }

    // clang-format off
    NuColor& operator+=(const NuColor& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
    NuColor& operator-=(const NuColor& c) { r -= c.r; g -= c.g; b -= c.b; a -= c.a; return *this; }
    NuColor& operator*=(const NuColor& c) { r *= c.r; g *= c.g; b *= c.b; a *= c.a; return *this; }
    NuColor& operator*=(float s) { r *= s; g *= s; b *= s; a *= s; return *this; }
};
static_assert(sizeof(NuColor) == 16, "NuColor crosses deliverables as r, g, b, a");

constexpr NuColor operator+(const NuColor& x, const NuColor& y) { return NuColor(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a); }
constexpr NuColor operator-(const NuColor& x, const NuColor& y) { return NuColor(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a); }
constexpr NuColor operator*(const NuColor& x, const NuColor& y) { return NuColor(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a); }
constexpr NuColor operator*(const NuColor& c, float s) { return NuColor(c.r * s, c.g * s, c.b * s, c.a * s); }
constexpr NuColor operator*(float s, const NuColor& c) { return c * s; }
constexpr bool operator==(const NuColor& x, const NuColor& y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
// clang-format on
constexpr bool operator!=(const NuColor& x, const NuColor& y) { return !(x == y); }
