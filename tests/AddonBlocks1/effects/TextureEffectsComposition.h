#pragma once
// What the texture-effects composition holds and its probe logs, shared by
// the writer, the probe library and the check of the player's run: a
// water texture given one drop at the first frame, a gauge filling over
// twenty frames, a bitmap-font text and a texture font made from a sheet
// and written on the screen.
#include "OXDefines.h"

namespace textureeffects {

constexpr OXGUID ProbeLibraryGuid(0x7E7E0070, 0x00000001);
constexpr OXGUID EffectsProbeGuid(0x7E7E0070, 0x00000002);

constexpr int WaterSide = 32;
constexpr int DropX = 16;
constexpr int DropY = 16;
// The texels of row DropY the probe logs, from column FirstLogged on.
constexpr int FirstLogged = 8;
constexpr int LoggedCount = 17;
constexpr int Damping = 8;

// The gauge's saved rectangle in pixels and the frames it takes to fill.
constexpr float BarLeft = 20.0f;
constexpr float BarTop = 20.0f;
constexpr float BarRight = 220.0f;
constexpr float BarBottom = 40.0f;
constexpr int FillFrames = 20;

constexpr const char* BitmapText = "AB";
// The frame at which the probe saves the composition.
constexpr int SaveFrame = 30;

// Probe inputs.
enum ProbeParameters { WaterParameter = 0, BarParameter, SavePathParameter };

} // namespace textureeffects
