#pragma once
// The composition the player plays to show the lightmap at work: a white
// floor of 10 × 10 in a room, a point lamp above it and a red box hovering
// between them; a director's "Lightmap" block bakes the floor's lightmap
// when the scene starts and multiplies it over the floor from then on. The
// eye looks straight down on the floor. A "Create Decal" on the floor,
// fired when the scene starts, cuts a green decal out of it with the view
// of a second camera, the sprayer, straight above a 2 × 2 square of floor.
#include <cmath>

#include "NuVector.h"

namespace lightmapcomposition {

constexpr int ShotWidth = 640;
constexpr int ShotHeight = 480;
constexpr float FloorHalf = 5.0f;
constexpr float EyeHeight = 12.0f;
constexpr float EyeFov = 1.2f;
constexpr float BoxHalf = 1.0f;
const NuVector LampAt(2.0f, 7.0f, 0.5f);
const NuVector BoxAt(-0.5f, 3.0f, 0.0f);
const NuVector SprayerAt(3.0f, 4.0f, -3.0f);
constexpr float SprayedHalf = 1.0f;
// The sprayer's view is square; at its height it covers the half size.
constexpr float SprayerFov = 2.0f * 0.24497866f; // 2 atan(1 / 4)

inline bool InSprayedSquare(const NuVector& floor, float margin)
{
    return std::fabs(floor.x - SprayerAt.x) < SprayedHalf - margin &&
           std::fabs(floor.z - SprayerAt.z) < SprayedHalf - margin;
}

// Whether the segment from a to b passes through the box (slab test).
inline bool SegmentHitsBox(const NuVector& a, const NuVector& b)
{
    float enter = 0.0f;
    float leave = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float low = BoxAt[axis] - BoxHalf;
        const float high = BoxAt[axis] + BoxHalf;
        const float delta = b[axis] - a[axis];
        if (std::fabs(delta) < 1e-9f) {
            if (a[axis] < low || a[axis] > high)
                return false;
            continue;
        }
        float t0 = (low - a[axis]) / delta;
        float t1 = (high - a[axis]) / delta;
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
            return false;
    }
    return true;
}

// The floor point under a pixel of the shot, for the eye straight above
// the origin looking down with z up the screen and x to the right.
inline NuVector FloorUnderPixel(int x, int y)
{
    const float cotangent = 1.0f / std::tan(EyeFov * 0.5f);
    const float aspect = static_cast<float>(ShotWidth) / static_cast<float>(ShotHeight);
    const float ndcX = (x + 0.5f) / ShotWidth * 2.0f - 1.0f;
    const float ndcY = 1.0f - (y + 0.5f) / ShotHeight * 2.0f;
    return NuVector(ndcX * EyeHeight / cotangent, 0.0f, ndcY * EyeHeight / (cotangent * aspect));
}

} // namespace lightmapcomposition
