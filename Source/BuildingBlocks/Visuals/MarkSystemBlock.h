#pragma once
// "Mark System": each "Mark" adds a square mark on a surface or, in
// continuous mode, the next point of a trail that "End Mark" closes. The
// marks live in the block's mark system, kept in the library's table by the
// behaviour's id and made on Create, Load or first use; while the block is
// on they age and are drawn every frame, after the supporting entity when
// there is one, else after the scene.
#include "OXBehaviorPrototype.h"

class OXRenderContext;
class OXRenderObject;

OXERROR CreateMarkSystemPrototype(OXBehaviorPrototype** result);

// The frame's update and drawing; the argument names the behaviour by id.
void DrawMarks(OXRenderContext* renderContext, void* argument);
void DrawMarksAfterEntity(OXRenderContext* renderContext, OXRenderObject* entity, void* argument);
