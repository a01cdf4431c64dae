#pragma once
// The value of the parameter type "LOD Options": how an entity with the
// "LOD Object" attribute trades detail for its size on screen. Parameter
// values hold it byte for byte, so compositions store it as laid out here.
#include <cstddef>
#include <cstdint>

class OXParameter;

enum LOD_FLAGS : uint32_t {
    LOD_ALPHA = 0x1,
    LOD_MULTIPLEMESHES = 0x2,
    LOD_CHARACTERANIMATION = 0x4,
    LOD_PATCHMESH = 0x8,
};

// Ratios are fractions: screen ratios of the entity's diagonal to the width
// of the view at its depth, face ratios of faces or vertices kept.
struct LODOptions
{
    uint32_t Flags = 0;
    float ScreenMag = 0.4f;
    float ScreenMin = 0.01f;
    float FacesMag = 1.0f;
    float FacesMin = 0.02f;
    float ScreenAlphaMag = 0.1f;
    float ScreenAlphaMin = 0.05f;
};
static_assert(sizeof(LODOptions) == 28 && offsetof(LODOptions, ScreenMag) == 4 &&
                  offsetof(LODOptions, ScreenAlphaMin) == 24,
              "LOD Options values are stored as seven 32-bit fields");

// The parameter type's default-value function.
int LODOptionsDefault(OXParameter* parameter);
// The text form "Multiple:Character:Patch:Alpha:ratios in percent"; see
// OX_PARAMETERSTRINGFUNCTION for the directions.
int LODOptionsText(OXParameter* parameter, char* text, int write);

// Text form of options, and options from a text over a current value:
// false, value unchanged, when the four flag words are not there. Missing
// or unreadable ratios keep their current value.
int WriteLODOptionsText(const LODOptions& options, char* text);
bool ReadLODOptionsText(const char* text, LODOptions& options);
