#pragma once
// The shared prototype "Particle Systems" of the eleven blocks, its
// function and its callback. A block owns one emitter from Attach or Load
// to Detach; while on it emits, updates and, through the post-render
// callback it installs on its entity, draws; it can be frozen; it reports
// deflector impacts one at a time; "Exit Off" fires once it is off and its
// last particle has died. Nothing of the emitter is saved.
#include "OXBehaviorContext.h"
#include "OXBehaviorPrototype.h"
#include "OXErrors.h"

class OXBehavior;
class ParticleEmitter;

OXERROR CreateParticleSystemPrototype(OXBehaviorPrototype** prototype);
int ParticleSystemFunction(const OXBehaviorContext& context);
int ParticleSystemCallback(const OXBehaviorContext& context);
// Takes the nine renderers off the entity and, with the flag, puts the
// emitter's own back on.
void ParticleSystemInstallRenderer(OXBehavior& behavior, int install);
// The emitter the block's "Emitter" local names, or null.
ParticleEmitter* EmitterOfBlock(OXBehavior& behavior);
