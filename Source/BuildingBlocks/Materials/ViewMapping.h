#pragma once
// The render callbacks of the view-dependent mappings, each given the id of
// the behaviour whose inputs it reads as its argument: the environment
// mapping run just before its object is drawn, and the drawing of an object
// in screen space that replaces its own for one frame.
class OXBehavior;
class OXRenderContext;
class OXRenderObject;

void* BehaviorIdArgument(const OXBehavior& behavior);

void MapEnvironmentBeforeDrawing(OXRenderContext* renderContext, OXRenderObject* object, void* behaviorId);

void DrawMappedOnScreen(OXRenderContext* renderContext, OXRenderObject* object, void* behaviorId);
