#pragma once
// "Gauge" turns a 2D entity into a progress bar: while it runs, the
// entity's rectangle shrinks to the fraction "Bar Progression" from an
// edge or the centre, the picture stretched over it or cut to the part
// that matches; switched off, reset or detached, the entity gets back the
// rectangle it had when the gauge was switched on.
#include "NuRect.h"
#include "OXBehaviorPrototype.h"
#include "OXDefines.h"

class OXBehavior;
class OXObject;

constexpr OXGUID GaugeGuid(0x6A777FC4, 0x1DC17B23);
constexpr uint32_t GaugeVersion = 0x00020000;
// Behaviours saved by the first version keep its pins and locals.
constexpr uint32_t GaugeFirstVersion = 0x00010000;

OXERROR CreateGaugePrototype(OXBehaviorPrototype** result);

// The bar of a saved rectangle at progression p for an orientation of
// "Sprite Text Alignment" (Center 1, Left 2, Right 4, Top 8, Bottom 16,
// VCenter 32, HCenter 64; others keep the whole rectangle), with the
// source rectangle over a picture of the given size that shows the part
// the bar covers.
struct GaugeBar
{
    NuRect Rect;
    NuRect Source;
};
GaugeBar ComputeGaugeBar(const NuRect& saved, float progression, int orientation, float pictureWidth,
                         float pictureHeight);

// Puts a 2D entity back as it was: from the scene's initial state when it
// has one, else from the rectangle the gauge saved.
void RestoreGaugeEntity(OXBehavior& behavior, OXObject* entity);
