#pragma once
// The library's two plug-in records (the block library and the grid
// manager), the manager plug-in's callbacks and the parameter operation
// they register, which the module exports and a host may register in-process.
#include "OXDefines.h"

class OXContext;
class OXParameterIn;
class OXParameterOut;
struct OXPluginInfo;

constexpr OXGUID GRIDS_BLOCKS_PLUGIN_GUID(0x2D854713, 0x52771D50);

int GetGridsPluginInfoCount();
// Both records are filled again on every call; null for another index.
OXPluginInfo* GetGridsPluginInfo(int index);

// Creates the grid manager and registers the library's types.
OXERROR GridsPluginInit(OXContext* context);
OXERROR GridsPluginExit(OXContext* context);

// "Get Layer By Name": the layer type of the operand's name, 0 when unknown.
void GetLayerByNameOperation(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second);
