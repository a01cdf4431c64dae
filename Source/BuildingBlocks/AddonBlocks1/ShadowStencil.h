#pragma once
// "ShadowStencil", on a light: every visible 3D object carrying "Shadow
// Stencil Caster" casts a shadow volume counted in the stencil buffer
// (front faces add, back faces take away), and the pixels left with a
// count are covered with the "Shadow Material". The two render callbacks
// are registered anew each frame the block runs, for the next render only,
// with the behaviour's id: they do nothing once it is gone, and leave the
// render context's states and matrices as they found them.
#include "OXBehaviorPrototype.h"
#include "OXDefines.h"

class OXRenderContext;
struct OXBehaviorContext;

constexpr OXGUID ShadowStencilBlockGuid(0x60A873C5, 0x51245A67);

OXERROR CreateShadowStencilPrototype(OXBehaviorPrototype** result);
int RunShadowStencil(const OXBehaviorContext& context);

// Marks the casters' silhouettes to be looked at again before the scene is drawn.
void ShadowStencilPreRender(OXRenderContext* renderContext, void* behaviorId);
// Draws the volumes into the stencil buffer and the shadow over the view.
void ShadowStencilRender(OXRenderContext* renderContext, void* behaviorId);
