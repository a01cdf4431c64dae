/*
 * Converts colours between red, green, blue and hue, saturation, value, with a hue of -1 marking a
 * grey in both directions.
 */
#include "HsvColor.h"

#include <algorithm>
#include <cmath>

NuVector RGBToHSV(float r, float g, float b)
{
    const float maximum = std::max({ r, g, b });
    const float minimum = std::min({ r, g, b });
    const float delta = maximum - minimum;
    const float saturation = maximum != 0.0f ? delta / maximum : 0.0f;
    // Greys and black leave here, so delta is not 0 in the divisions below.
    if (saturation == 0.0f)
        return NuVector(-1.0f, 0.0f, maximum);
    float hue;
    if (r == maximum)
        hue = (g - b) / delta;
    else if (g == maximum)
        hue = 2.0f + (b - r) / delta;
    else
        hue = 4.0f + (r - g) / delta;
    hue *= 60.0f;
    // Only the red branch can go negative: (1, 0, 0.5) gives -30, stored as 330.
    if (hue < 0.0f)
        hue += 360.0f;
    return NuVector(hue, saturation, maximum);
}

NuVector HSVToRGB(float h, float s, float v, const NuVector& fallback)
{
    if (s == 0.0f && h == -1.0f)
        return NuVector(v, v, v);
    if (h == 360.0f)
        h = 0.0f;
    // Hue 210 with saturation and value 1 gives 3.5: sector 3, fraction 0.5, p 0, q 0.5, hence (0,
    // 0.5, 1).
    const float sector = h / 60.0f;
    // Compared as a float: a hue of no sector (NaN among them) has no integer.
    const float whole = std::floor(sector);
    const float fraction = sector - whole;
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * fraction);
    const float u = v * (1.0f - s * (1.0f - fraction));
    if (whole == 0.0f)
        return NuVector(v, u, p);
    if (whole == 1.0f)
        return NuVector(q, v, p);
    if (whole == 2.0f)
        return NuVector(p, v, u);
    if (whole == 3.0f)
        return NuVector(p, q, v);
    if (whole == 4.0f)
        return NuVector(u, p, v);
    if (whole == 5.0f)
        return NuVector(v, p, q);
    return fallback;
}
