#pragma once
// The blocks that change how the render engine draws: the render context's
// options and global render mode, an entity's depth test and depth write,
// its place in the drawing order, and the depth-only drawing of objects
// carrying "ZBuffer Only", with that attribute's callback.
#include <cstdint>

#include "OXBehaviorPrototype.h"

class OXBeObject;

// State flags of a 3D entity these blocks write.
constexpr uint32_t RenderLastFlag = 0x10000;
constexpr uint32_t NoDepthWriteFlag = 0x80000;
constexpr uint32_t RenderFirstFlag = 0x100000;
constexpr uint32_t DepthTestAlwaysFlag = 0x200000;
constexpr uint32_t DepthOnlyFlag = 0x2000000;
// What "ZBuffer Only" puts on and takes off: depth only, never drawn last.
constexpr uint32_t ZBufferOnlyFlags = DepthOnlyFlag | RenderFirstFlag;

OXERROR CreateSetRenderOptionsPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetZBufferPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetRenderOrderPrototype(OXBehaviorPrototype** result);
OXERROR CreateUseZInformationPrototype(OXBehaviorPrototype** result);

// Event 1: the attribute was set on the object; 0: removed from it.
void ZBufferOnlyAttributeCallback(int attributeType, int event, OXBeObject* object, void* userData);
