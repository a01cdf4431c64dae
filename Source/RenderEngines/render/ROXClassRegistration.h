#pragma once
// The render engine's 27 scene classes in the core's class table.

// Registers them in table order, then rebuilds the class hierarchy. Run on
// every plug-in info request; the ids are fixed, so a repeat registers the
// same classes again.
void RegisterRenderEngineClasses();
