#pragma once
// "Render Curve": a curve drawn right after itself, every frame the block
// is on, as geometry built from the points of its line mesh: a flat ribbon
// whose up direction follows the curve, two crossed ribbons, a tube of T
// sides, a ribbon of constant width on the screen, or the line mesh itself
// in one colour; the texture runs along the curve.
//
// A direction of no length keeps the one before it, a curve of fewer than
// two points draws nothing, and the cull mode comes back after the tube and
// the screen ribbon.
#include "OXBehaviorPrototype.h"

class OXRenderContext;
class OXRenderObject;

enum class CurveRendering { Plane = 0, Cross = 1, Tube = 2, Screen = 3, Line = 4 };

OXERROR CreateRenderCurvePrototype(OXBehaviorPrototype** result);

// The curve's post-render callback; the argument names the behaviour by id.
void DrawRenderCurve(OXRenderContext* renderContext, OXRenderObject* curve, void* argument);
