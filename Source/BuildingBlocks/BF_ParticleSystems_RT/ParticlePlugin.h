#pragma once
// The library's two plug-in records, the block library and the particle
// manager, and the manager's init and exit callbacks, which make and
// delete the manager and register and remove the ten parameter types.
#include "OXErrors.h"
#include "XArray.h"

class OXContext;
class OXObjectDeclaration;
struct OXPluginInfo;

int GetParticleInfoCount();
OXPluginInfo* GetParticleInfo(int index);
void RegisterParticleDeclarations(XArray<OXObjectDeclaration*>* declarations);

OXERROR InitParticleManager(OXContext* context);
OXERROR ExitParticleManager(OXContext* context);
