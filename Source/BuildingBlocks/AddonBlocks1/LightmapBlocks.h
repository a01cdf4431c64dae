#pragma once
// "Lightmap" computes lightmaps on request, draws them over the receiving
// objects every frame it stays active and saves them with the composition;
// "Static Lightmap" computes once and turns them into lightmapped copies of
// the receiving objects. Each block owns one generator in its first local.
#include "OXBehaviorPrototype.h"
#include "OXDefines.h"

struct OXBehaviorContext;

constexpr OXGUID LightmapBlockGuid(0x4A797D21, 0x214D37F9);
constexpr OXGUID StaticLightmapBlockGuid(0x4A797D21, 0x214D37FA);

// The callback messages on which a behaviour is deleted and created.
constexpr uint32_t BehaviorDeletedMessage = 2;
constexpr uint32_t BehaviorCreatedMessage = 7;

OXERROR CreateLightmapPrototype(OXBehaviorPrototype** result);
OXERROR CreateStaticLightmapPrototype(OXBehaviorPrototype** result);

int RunLightmap(const OXBehaviorContext& context);
int LightmapCallback(const OXBehaviorContext& context);
int RunStaticLightmap(const OXBehaviorContext& context);
int StaticLightmapCallback(const OXBehaviorContext& context);
