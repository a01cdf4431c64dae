#pragma once
// The drawing functions the interface blocks register as render callbacks,
// each with the behaviour's id as its argument (BehaviorCallbackArgument):
// the render engine calls them during the frame, and once the behaviour is
// gone they draw nothing.
class OXRenderContext;
class OXRenderObject;

// Post-render callbacks of the text block's target.
void Draw2dText(OXRenderContext* renderContext, OXRenderObject* entity, void* behaviorId);
void Draw3dText(OXRenderContext* renderContext, OXRenderObject* entity, void* behaviorId);
// Pre-render callback of the button's 2D entity.
void DrawPushButton(OXRenderContext* renderContext, OXRenderObject* entity, void* behaviorId);
// Render-context callbacks.
void DrawBitmapText(OXRenderContext* renderContext, void* behaviorId);
void DrawMouseCursor(OXRenderContext* renderContext, void* behaviorId);
void DrawAdditionalView(OXRenderContext* renderContext, void* behaviorId);
