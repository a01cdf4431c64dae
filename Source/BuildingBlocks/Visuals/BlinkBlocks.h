#pragma once
// One-shot blocks that change how an object looks without a render
// callback: "Blink" alternates its target between hidden and shown on a
// frame count, "Make Transparent" sets the blending of every material an
// entity (and its hierarchy) is drawn with, and the alpha of prelit
// vertex colours.
#include <cstdint>

#include "OXBehaviorPrototype.h"

class OXMaterial;
class OXRenderObject;

// What "Make Transparent" gives each material and vertex.
struct Transparency
{
    int SourceBlend = 5;
    int DestinationBlend = 6;
    float Alpha = 0.5f;
};

// The low byte of the integer part of alpha x 255, as vertex colours take it
// (1.5 gives 126); 0 for values past the integers.
uint32_t VertexAlphaByte(float alpha);
void ApplyMaterialTransparency(OXMaterial& material, const Transparency& transparency);
// The object alone, or children before parents through the whole hierarchy.
void ApplyTransparency(OXRenderObject& object, const Transparency& transparency, bool hierarchy);

OXERROR CreateBlinkPrototype(OXBehaviorPrototype** result);
OXERROR CreateMakeTransparentPrototype(OXBehaviorPrototype** result);
