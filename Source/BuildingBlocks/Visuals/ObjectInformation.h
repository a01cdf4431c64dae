#pragma once
// Diagnostic blocks. "Show Object Information" draws, over the next frame,
// wireframe aids on a 3D entity: its box (local, world or hierarchical),
// its vertex and face normals and three circles of its bounding sphere,
// drawn slightly nearer than the surfaces they lie on. "Statistics" keeps
// the engine's profiling on while it runs and copies the last frame's
// timings and counts, and the render context's drawing counts, to the
// outputs its settings enable.
#include "OXBehaviorPrototype.h"

class OXRenderContext;

OXERROR CreateShowObjectInformationPrototype(OXBehaviorPrototype** result);
OXERROR CreateStatisticsPrototype(OXBehaviorPrototype** result);

// The post-render callback of one frame; the argument names the behaviour
// by id.
void DrawObjectInformation(OXRenderContext* renderContext, void* argument);
