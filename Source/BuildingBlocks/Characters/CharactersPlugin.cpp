/*
 * Describes the library as a single plug-in record, whose init and exit functions add two
 * enumeration types to a context's parameter manager and take them out again. Both functions walk
 * the same CharactersTypes table, so a type added there is also removed. Without a context or a
 * parameter manager they do nothing and still return OX_OK.
 */
#include "CharactersPlugin.h"

#include "OXContext.h"
#include "OXParameterManager.h"
#include "OXParameterTypeDesc.h"
#include "OXPluginManager.h"
#include "PluginInfoRecord.h"

namespace {

const PluginInfoFields CharactersInfo[] = {
    { CHARACTERS_PLUGIN_GUID, "Character building blocks", LumivoreAuthorName, "Character", OX_PLUGIN_BUILDINGBLOCKS,
      CharactersInit, CharactersExit },
};

struct EnumerationType
{
    OXGUID Guid;
    const char* Name;
    // Comma-separated Name=number pairs, handed to RegisterNewEnum as one string.
    const char* Values;
};

// The transition modes of OXCharacter::SetNextActiveAnimation and the play
// modes of OXCharacter::PlaySecondaryAnimation, in registration order.
constexpr EnumerationType CharactersTypes[] = {
    { OXTYPE_ANIMATIONTRANSITION, "Animation Transition", "Break=1,Warp to start=18,Warp best=34,Warp same pos=258" },
    { OXTYPE_SECONDARYANIMATIONPLAYMODE, "Secondary Animation Play Mode",
      "Stop=0,Play Once=4,Play Loop=8,Play Loop N=64" },
};

} // namespace

int GetCharactersInfoCount() { return 1; }

OXPluginInfo* GetCharactersInfo(int index) { return PluginInfoOf<CharactersInfo>(index, InfoIndexRule::SameForAll); }

OXERROR CharactersInit(OXContext* context)
{
    OXParameterManager* parameters = context ? context->GetParameterManager() : nullptr;
    if (!parameters)
        return OX_OK;
    for (const EnumerationType& type : CharactersTypes) {
        parameters->RegisterNewEnum(type.Guid, type.Name, type.Values);
        // Hiding works on the registered description, so it has to follow the registration; if no
        // description is found, the step is skipped.
        if (OXParameterTypeDesc* description = parameters->GetParameterTypeDescription(type.Guid))
            description->TypeFlags |= OX_PTYPE_HIDDEN;
    }
    return OX_OK;
}

OXERROR CharactersExit(OXContext* context)
{
    OXParameterManager* parameters = context ? context->GetParameterManager() : nullptr;
    if (!parameters)
        return OX_OK;
    for (const EnumerationType& type : CharactersTypes)
        parameters->UnRegisterParameterType(type.Guid);
    return OX_OK;
}
