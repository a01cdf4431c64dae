#pragma once
// "BF_LensFlare": textured, coloured screen quads along the line from the
// screen centre through a light entity's screen position, which fade in
// while the light is in view and out when it leaves; one data-array row
// per flare.
#include <cstdint>
#include <vector>

#include "OXBehaviorPrototype.h"

class OXBehavior;
class OXDataArray;
class OXRenderContext;

enum FlareState : int32_t { FlareHidden = 0, FlareFadingIn = 1, FlareFadingOut = 2, FlareShown = 4 };

struct FlareRecord
{
    float Position = 0.0f;
    float Intensity = 0.0f;
    float Size[2] = { 1.0f, 1.0f };
    uint16_t FadeInFrames = 100;
    uint16_t FadeOutFrames = 100;
    float Rotation = 0.0f;
    int32_t State = FlareHidden;
    float Color[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    float MaxIntensity = 0.0f;
    // Left, top, right, bottom, in texture units or in pixels.
    float SourceRect[4] = {};
};
static_assert(sizeof(FlareRecord) == 64, "a flare record is sixteen 32-bit fields");

struct FlareList
{
    std::vector<FlareRecord> Records;
};

// Sizes the list to the array's rows (the same count keeps the records,
// fade states included; another count starts them afresh) and fills each
// record from the columns of the expected kind.
void ReadFlareArray(FlareList& list, OXDataArray& array);

// One frame's fade of a flare towards its state; false when it is not
// drawn this frame.
bool AdvanceFlareFade(FlareRecord& flare);

// The view test of one frame: the light near the left, right or top edge
// fades every flare out; otherwise a flare fades in while the view measure
// exceeds its full intensity and out once it does not.
void UpdateFlareStates(FlareList& list, float screenX, float screenY, int width, float viewMeasure);

// Quads drawn in one call: their 16-bit indices always reach.
constexpr int FlareBatchVertices = 4000;

// What the block's draw callback does at the target's rendering: the view
// test from the pick at the light's screen position, the fades and one
// draw of the flares under the block's states.
void DrawLensFlares(OXRenderContext& renderContext, OXBehavior& behavior);

OXERROR CreateLensFlarePrototype(OXBehaviorPrototype** result);

// The list the block holds from Attach or Load; null otherwise.
FlareList* FindFlareList(OXBehavior& behavior);
