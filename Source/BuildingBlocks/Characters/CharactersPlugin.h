#pragma once
// The library's one plug-in info and the two enumerations it registers with
// each context: hidden from the list of types offered to authors, yet
// usable by name and GUID, as the values that "Unlimited Controller" reads
// from the input parameters its records name.
#include "OXDefines.h"
#include "OXErrors.h"

class OXContext;
struct OXPluginInfo;

constexpr OXGUID CHARACTERS_PLUGIN_GUID(0x32DE5087, 0x0CA56355);
constexpr OXGUID OXTYPE_ANIMATIONTRANSITION(0x70E63B54, 0x23C4347C);
constexpr OXGUID OXTYPE_SECONDARYANIMATIONPLAYMODE(0x0C763303, 0x2B8F4F38);

int GetCharactersInfoCount();
// The same record for every index, refilled on each call.
OXPluginInfo* GetCharactersInfo(int index);

// Registers the two enumerations and hides them; a type already registered
// keeps its first definition.
OXERROR CharactersInit(OXContext* context);
// Removes them, "Animation Transition" first.
OXERROR CharactersExit(OXContext* context);
