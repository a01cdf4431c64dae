#pragma once
// The host's own demo blocks, registered in-process as a static
// building-block plug-in, and the short script it plays with them.
class OXBehavior;
class OXBeObject;
class OXContext;
struct OXGUID;

// Registers the demo blocks with the plug-in manager; call after OXStartUp
// and before the contexts that use them are created.
void RegisterPlayerDemoBlocks();

// A block that writes its name and the text form of its one input,
// retyped to valueType; null when the blocks are not registered.
OXBehavior* CreatePlayerValueWriter(OXContext* context, const char* name, OXGUID valueType);

// Builds on the object an active script in which a counter, run every
// frame, feeds two writers: one linked at once, one a frame later. Null
// when the blocks are not registered.
OXBehavior* BuildPlayerDemoScript(OXContext* context, OXBeObject* object);
