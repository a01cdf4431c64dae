#pragma once
// The handful of global functions a host drives the engine with: start-up
// and shut-down once per process, and the contexts in between.
#include <cstdint>

#include "OXDefines.h"

class OXContext;
class OXPluginManager;

OXERROR OXStartUp();
OXERROR OXShutdown();
OXERROR OXCreateContext(OXContext** context, void* mainWindow, int renderEngine = 0, uint32_t startOptions = 0);
OXERROR OXCloseContext(OXContext* context);
// The index-th open context in creation order, null outside.
OXContext* GetOXContext(int index);
uint32_t OXGetVersion();
const char* OXGetStartPath();
const char* OXGetPluginsPath();
OXPluginManager* OXGetPluginManager();
const char* OXErrorToString(OXERROR error);
