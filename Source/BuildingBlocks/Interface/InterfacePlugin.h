#pragma once
// The library's two plug-in records (the block library and the texture-font
// manager), the manager plug-in's callbacks, and the registration of the
// blocks in their declaration order.
#include "OXDefines.h"
#include "XArray.h"

class OXContext;
class OXObjectDeclaration;
struct OXPluginInfo;

int GetInterfacePluginInfoCount();
// Both records are filled again on every call; null for another index.
OXPluginInfo* GetInterfacePluginInfo(int index);

// Creates the texture-font manager and registers the library's types.
OXERROR InterfacePluginInit(OXContext* context);
OXERROR InterfacePluginExit(OXContext* context);

// The blocks' declarations, as rows in the order they are stored.
void RegisterInterfaceDeclarations(XArray<OXObjectDeclaration*>* declarations);
