#pragma once
// The generators alive in the process. The engine tells a block's callback
// when its behaviour is loaded but not when it is deleted, so the
// generators a context's blocks still hold are released when the library
// leaves that context or the context closes; their textures go with the
// context's objects.
class LightmapGenerator;
class OXContext;

void RegisterLightmapGenerator(LightmapGenerator* generator);
void UnregisterLightmapGenerator(LightmapGenerator* generator);
void ReleaseLightmapGenerators(OXContext* context);
