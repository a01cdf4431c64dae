#pragma once
// The render engine library's entry points: the plug-in info, and the init
// and exit callbacks it names.
#include "OXDefines.h"

class OXContext;
struct OXPluginInfo;

extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int index);

// Creates the context's render manager.
OXERROR RenderEngineInit(OXContext* context);
// Releases the rasterizer libraries; their records stay listed.
OXERROR RenderEngineExit(OXContext* context);
