#pragma once
// Reading a parameter's value into a value a block function preset, and
// filling a plug-in info record, as the building-block libraries do.
#include "OXDefines.h"
#include "OXPluginManager.h"

class OXParameter;

// Copies the smaller of the value's size and size bytes into buffer (an
// author may retype a parameter to a type of another size); false, buffer
// unchanged, when the parameter has no value.
bool ReadParameterBytes(OXParameter* parameter, void* buffer, int size);

// One plug-in info of a library by the libraries' author, version 1 and
// without a file extension.
void FillPluginInfo(OXPluginInfo& info, OXGUID guid, const char* description, const char* summary,
                    OX_PLUGIN_TYPE type, OXPLUGININITFCT init = nullptr, OXPLUGININITFCT exit = nullptr);
