#pragma once
// Heads-up displays: a progression bar of two sprites (the full one cut to
// a percentage over the empty one), a score drawn with ten digit sprites
// found by name, and the frame rate. The two drawing blocks keep their
// sprites hidden and draw them from a render callback of the current render
// context, each sprite shown only for the moment of its own draw.
#include "OXBehaviorPrototype.h"

class OXRenderContext;

OXERROR CreateDisplayProgressionBarPrototype(OXBehaviorPrototype** result);
OXERROR CreateDisplayScorePrototype(OXBehaviorPrototype** result);
OXERROR CreateFPSPrototype(OXBehaviorPrototype** result);

// The render callbacks, whose argument names the behaviour by id.
void DrawProgressionBar(OXRenderContext* renderContext, void* argument);
void DrawScore(OXRenderContext* renderContext, void* argument);
