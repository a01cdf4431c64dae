// The world around the track: a sky of six pictures drawn here that moves
// with the camera, a haze of the horizon's colour that swallows the far
// track, a cool ambient light and a warm sun high above.
#include "CompositionBuilder.h"
#include "DressingParts.h"
#include "GameParts.h"
#include "OXLevel.h"
#include "NuColor.h"
#include "OXBehavior.h"
#include "OXLight.h"
#include "OXTexture.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace game::dressing {
namespace {

constexpr int SkySide = 64;
// Colours as 0xAARRGGBB.
constexpr uint32_t Zenith = 0xFF2A5CB8u;
constexpr uint32_t Horizon = 0xFFC8DCEEu;
constexpr uint32_t Ground = 0xFF8CA0A8u;
// Pale, not white: white texts drawn over the sky stay readable.
constexpr uint32_t Cloud = 0xFFC6D6F0u;

enum SkySides { BackSide = 0, RightSide, FrontSide, LeftSide, UpSide, DownSide, SkySideCount };
enum SkyInputs { DistortionInput = SkySideCount, FilteringColorInput, AdditionalColorInput };
enum FogInputs { FogModeInput = 0, FogStartInput, FogEndInput, FogDensityInput, FogColorInput };
constexpr int LinearFog = 3;
constexpr float FogStart = 30.0f;
constexpr float FogEnd = 140.0f;
constexpr float SunRange = 1000.0f;

uint32_t Blend(uint32_t from, uint32_t to, float share)
{
    share = std::clamp(share, 0.0f, 1.0f);
    uint32_t result = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const float a = static_cast<float>((from >> shift) & 0xFF);
        const float b = static_cast<float>((to >> shift) & 0xFF);
        result |= static_cast<uint32_t>(std::lround(a + (b - a) * share)) << shift;
    }
    return result;
}

NuColor ColorOf(uint32_t argb) { return NuColor::FromARGB(argb); }

// A wall of the sky: the zenith's blue falling to the pale horizon at the
// bottom row, with two soft bands of cloud whose waves differ per side.
uint32_t WallPixel(int side, int x, int y)
{
    const float height = 1.0f - static_cast<float>(y) / (SkySide - 1); // 1 at the top
    uint32_t sky = Blend(Horizon, Zenith, std::pow(height, 0.7f));
    const float phase = static_cast<float>(side) * 1.7f;
    for (const float band : {0.35f, 0.6f}) {
        const float wave = band + 0.06f * std::sin(static_cast<float>(x) * 0.2f + phase + band * 9.0f);
        const float distance = std::fabs(height - wave) * 18.0f;
        if (distance < 1.0f)
            sky = Blend(sky, Cloud, 0.7f * (1.0f - distance * distance));
    }
    return sky;
}

uint32_t SidePixel(int side, int x, int y)
{
    switch (side) {
    case UpSide:
        return Zenith;
    case DownSide:
        return Ground;
    default:
        return WallPixel(side, x, y);
    }
}

} // namespace

bool DressWorld(compose::CompositionBuilder& composition, Parts&, std::vector<std::string>& faults)
{
    OXTexture* sides[SkySideCount] = {};
    static const char* const names[SkySideCount] = {"Sky Back", "Sky Right", "Sky Front",
                                                    "Sky Left", "Sky Up",    "Sky Down"};
    for (int side = 0; side < SkySideCount; ++side) {
        sides[side] = composition.Picture(names[side], SkySide, SkySide,
                                          [side](int x, int y) { return SidePixel(side, x, y); });
        if (!sides[side]) {
            faults.push_back(std::string("no sky picture ") + names[side]);
            return false;
        }
    }
    OXLight* sun = composition.Lamp("Sun", NuVector(40.0f, 120.0f, -60.0f));
    if (!sun) {
        faults.push_back("no sun");
        return false;
    }

    compose::GraphBuilder world = composition.Script(composition.Level(), "Dressing World");
    OXBehavior* sky = world.Block(SkyAroundGuid, "Sky Around");
    OXBehavior* fog = world.Block(SetFogGuid, "Set Fog");
    OXBehavior* background = world.Block(SetBackgroundColorGuid, "Set Background Color");
    OXBehavior* ambient = world.Block(SetAmbientLightColorGuid, "Set Ambient Light Color");
    OXBehavior* sunColor = world.Block(SetLightColorGuid, "Set Light Color");
    OXBehavior* sunRange = world.Block(SetLightRangeGuid, "Set Light Range");
    if (!world.IsComplete()) {
        faults.insert(faults.end(), world.Faults().begin(), world.Faults().end());
        return false;
    }
    for (int side = 0; side < SkySideCount; ++side)
        world.Object(sky, side, sides[side]);
    // Undistorted and unfiltered: the pictures as drawn.
    world.Value(sky, DistortionInput, 0.0f);
    world.Value(sky, FilteringColorInput, NuColor(1.0f, 1.0f, 1.0f, 1.0f));
    world.Value(fog, FogModeInput, LinearFog);
    world.Value(fog, FogStartInput, FogStart);
    world.Value(fog, FogEndInput, FogEnd);
    world.Value(fog, FogColorInput, ColorOf(Horizon));
    world.Value(background, 0, ColorOf(Horizon));
    world.Value(ambient, 0, ColorOf(0xFF505A6Eu));
    world.Target(sunColor, sun);
    world.Value(sunColor, 0, ColorOf(0xFFFFF0D8u));
    world.Target(sunRange, sun);
    world.Value(sunRange, 0, SunRange);
    for (OXBehavior* block : {sky, fog, background, ambient, sunColor, sunRange})
        world.Start(block);
    if (!world.IsComplete()) {
        faults.insert(faults.end(), world.Faults().begin(), world.Faults().end());
        return false;
    }
    return true;
}

} // namespace game::dressing
