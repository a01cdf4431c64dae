#pragma once
// A script made of the logic library's blocks, for the compositions the
// host writes: a counter stepped once a frame drives a sequencer, a queue, a
// random switch and a binary switch, beside a long timer and a step-based
// progression that restarts itself. Every block is made from its
// declaration, so the library must be registered.
class OXBehavior;
class OXBeObject;
class OXContext;

// Adds the active script to the object; null (and nothing added) when a
// block of the library is not declared.
OXBehavior* BuildLogicsScript(OXContext* context, OXBeObject* object);
