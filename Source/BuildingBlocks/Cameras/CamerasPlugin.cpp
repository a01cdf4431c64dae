/*
 * Supplies the plug-in record of the library and the two callbacks it names. CamerasInit registers
 * the enumeration types and CamerasExit removes the same ones, so a type added to one belongs in
 * the other. Both return OX_OK without doing anything when there is no context or no parameter
 * manager.
 */
#include "CamerasPlugin.h"

#include "OXContext.h"
#include "OXParameterManager.h"
#include "OXPluginManager.h"
#include "PluginInfoRecord.h"

namespace {

const PluginInfoFields Infos[] = {
    { CAMERAS_PLUGIN_GUID, "Camera building blocks", LumivoreAuthorName, "Cameras", OX_PLUGIN_BUILDINGBLOCKS,
      CamerasInit, CamerasExit },
};

} // namespace

int GetCamerasInfoCount() { return 1; }

OXPluginInfo* GetCamerasInfo(int index) { return PluginInfoOf<Infos>(index, InfoIndexRule::SameForAll); }

// The enumerations stay visible to authors; "Mouse Button" is offered to
// compositions, no block of the library uses it.
OXERROR CamerasInit(OXContext* context)
{
    OXParameterManager* parameters = context ? context->GetParameterManager() : nullptr;
    if (!parameters)
        return OX_OK;
    parameters->RegisterNewEnum(CAMERAS_TYPE_PROJECTIONMODE, "Projection Mode", "Perspective=1,Orthographic=2");
    // The numbers do not follow the listed order: Right is 1 and Middle is 2.
    parameters->RegisterNewEnum(CAMERAS_TYPE_MOUSEBUTTON, "Mouse Button", "Left=0,Middle=2,Right=1");
    return OX_OK;
}

OXERROR CamerasExit(OXContext* context)
{
    OXParameterManager* parameters = context ? context->GetParameterManager() : nullptr;
    if (!parameters)
        return OX_OK;
    parameters->UnRegisterParameterType(CAMERAS_TYPE_PROJECTIONMODE);
    parameters->UnRegisterParameterType(CAMERAS_TYPE_MOUSEBUTTON);
    return OX_OK;
}
