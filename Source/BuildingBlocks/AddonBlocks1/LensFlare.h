#pragma once
// "Lens Flare", on a light: a row of tinted, textured quads along the line
// from the view's centre through the light's image, one per row of a data
// array, fading in while the light is in view and fading out when it is
// hidden or the camera turns away. The drawing runs in a post-render
// callback registered for the next render each frame the block runs.
#include <cstdint>
#include <vector>

#include "NuColor.h"
#include "OXBehaviorPrototype.h"
#include "OXDefines.h"

class OXDataArray;
class OXRenderContext;
struct OXBehaviorContext;

constexpr OXGUID LensFlareBlockGuid(0x76926718, 0x7EE807D5);
constexpr uint32_t LensFlareVersion = 0x00020000;

enum FlareState : int32_t { FlareHidden = 0, FlareFadingIn = 1, FlareFadingOut = 2, FlareShown = 4 };

struct FlareEntry
{
    // On the line from the view's centre (0) to the light (1).
    float Position = 1.0f;
    // The angle is (x + y) × rotation for the flare's centre (x, y).
    float Rotation = 0.0f;
    float WidthScale = 1.0f;
    float HeightScale = 1.0f;
    // Milliseconds; 0 or less changes at once.
    int16_t FadeIn = 100;
    int16_t FadeOut = 100;
    float FadeClock = 0.0f;
    // Of the half-angle of the cone about the view direction the light must lie in.
    float ConeCosine = 0.0f;
    int32_t State = FlareHidden;
    NuColor Colour = NuColor(1.0f, 1.0f, 1.0f, 1.0f);
    // In texels; all 0 for the whole texture.
    float TextureRect[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
};

struct FlareTable
{
    std::vector<FlareEntry> Entries;
};

// The flare array's rows into the table: a row count that differs gives
// that many default entries; cells of columns of another type than the
// layout's are not read, and their fields keep their values.
void ReadFlareArray(OXDataArray& array, FlareTable& table);

// c: the cosine of the angle between the view direction and the light.
void FadeFlaresByCone(FlareEntry* entries, int count, float c);
// Starts the fade-out of every flare shown; whether any was not hidden.
bool FadeOutFlares(FlareEntry* entries, int count);
// The brightness a flare is drawn with after dt milliseconds, its state and
// clock moved on; a negative value when it is not drawn.
float AdvanceFlareFade(FlareEntry& entry, float dt);

OXERROR CreateLensFlarePrototype(OXBehaviorPrototype** result);
int RunLensFlare(const OXBehaviorContext& context);
int LensFlareCallback(const OXBehaviorContext& context);
void DrawFlares(OXRenderContext* renderContext, void* behaviorId);
