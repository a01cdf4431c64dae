#pragma once
// The parameter operations plug-in: a manager-category library that creates
// no manager. For every context it declares the standard operation types
// and binds their typed functions with the context's parameter manager.
#include "OXDefines.h"

class OXContext;
struct OXPluginInfo;

extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int index);

// The init callback of the plug-in info: the types, then the functions.
OXERROR InitParameterOps(OXContext* context);
// Declares the operation types in table order; declaring them again finds them declared.
void RegisterParameterOperationTypes(OXContext* context);
