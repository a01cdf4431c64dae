#pragma once
// The composition the player plays to show the visual blocks: a red cube
// over a white floor casting a planar shadow from a point lamp; an orange
// caster over a grey receiver darkened by "ShadowCaster"; a yellow ball
// straddling two grounds, each carrying its part of a "Simple Shadow"; a
// green box over a half-transparent mirror of "Planar Reflection"; and
// "Display Score" showing 42 with ten digit sprites. Probe entities mark
// where each effect shows and, beside it, the same surface without it; the
// test library's "Visuals Watch" reports them and the render states.
#include <cmath>
#include <string>
#include <vector>

#include "NuColor.h"
#include "NuVector.h"

namespace visualscomposition {

constexpr int ScoreShown = 42;
constexpr int ScoreX = 12;
constexpr int ScoreY = 10;
constexpr int DigitWidth = 14;
constexpr int DigitHeight = 22;

// Where the scene's objects stand.
const NuVector PlaneLamp(-4.0f, 7.0f, -1.0f);
const NuVector FloorAt(-5.0f, 0.0f, 0.0f);
const NuVector CubeAt(-5.0f, 1.5f, 0.0f);
const NuVector CasterLamp(0.3f, 8.0f, 4.6f);
const NuVector ReceiverAt(0.0f, 0.0f, 4.0f);
const NuVector CasterAt(0.0f, 1.5f, 4.0f);
const NuVector BallAt(0.0f, 1.2f, -3.0f);
const NuVector MirrorAt(5.0f, 0.0f, 0.0f);
const NuVector MirroredAt(5.0f, 2.0f, 1.5f);
const NuVector EyeAt(0.0f, 11.0f, -16.0f);
const NuVector EyeLooksAt(0.0f, 0.0f, 1.0f);

// Where the ray from the lamp through the point meets the ground plane.
inline NuVector ShadowOnGround(const NuVector& lamp, const NuVector& point)
{
    const float t = lamp.y / (lamp.y - point.y);
    return lamp + (point - lamp) * t;
}

struct Probe
{
    const char* Name;
    NuVector Position;
};

// Each effect's probe beside a probe of the same surface without it.
inline std::vector<Probe> Probes()
{
    return {
        { "Probe Planar Shadow", ShadowOnGround(PlaneLamp, CubeAt) },
        { "Probe Floor Lit", NuVector(-6.5f, 0.0f, -1.5f) },
        { "Probe Caster Shadow", ShadowOnGround(CasterLamp, CasterAt) },
        { "Probe Receiver Lit", NuVector(1.6f, 0.0f, 2.6f) },
        { "Probe Ground A Shadow", NuVector(-0.3f, 0.0f, -3.0f) },
        { "Probe Ground B Shadow", NuVector(0.3f, 0.0f, -3.0f) },
        { "Probe Ground Lit", NuVector(-1.8f, 0.0f, -3.8f) },
        { "Probe Mirror Image", NuVector(MirroredAt.x, -MirroredAt.y, MirroredAt.z) },
        { "Probe Mirror Alone", NuVector(6.6f, 0.0f, -1.6f) },
    };
}

// Seven segments a digit: top, top left, top right, middle, bottom left,
// bottom right, bottom.
constexpr unsigned char DigitSegments[10] = { 0x77, 0x24, 0x5D, 0x6D, 0x2E, 0x6B, 0x7B, 0x25, 0x7F, 0x6F };

// Whether the pixel of a digit sprite is lit: segments 2 pixels thick.
inline bool DigitInk(int digit, int x, int y)
{
    const unsigned char segments = DigitSegments[digit];
    const int right = DigitWidth - 3;
    const int middle = DigitHeight / 2 - 1;
    const int bottom = DigitHeight - 3;
    const bool top = y >= 1 && y < 3 && x >= 1 && x < DigitWidth - 1;
    const bool mid = y >= middle && y < middle + 2 && x >= 1 && x < DigitWidth - 1;
    const bool low = y >= bottom && y < bottom + 2 && x >= 1 && x < DigitWidth - 1;
    const bool upper = y >= 1 && y < middle + 2;
    const bool lower = y >= middle && y < bottom + 2;
    const bool left = x >= 1 && x < 3;
    const bool rightSide = x >= right && x < right + 2;
    return ((segments & 0x01) && top) || ((segments & 0x02) && upper && left) ||
           ((segments & 0x04) && upper && rightSide) || ((segments & 0x08) && mid) ||
           ((segments & 0x10) && lower && left) || ((segments & 0x20) && lower && rightSide) ||
           ((segments & 0x40) && low);
}

} // namespace visualscomposition
