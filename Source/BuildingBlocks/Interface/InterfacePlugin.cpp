/*
 * Describes two plug-ins, the interface building blocks and the font manager, and hands the block
 * declarations to the engine. The font manager's row carries the init and exit functions: init
 * creates the manager and then registers the parameter types, and exit deletes the manager and
 * unregisters most of those types. The GUIDs link the two, since nothing is kept here between the
 * calls.
 */
#include "InterfacePlugin.h"

#include <new>

#include "InterfaceBlockDeclarations.h"
#include "InterfaceTypes.h"
#include "OXContext.h"
#include "OXFontManager.h"
#include "OXParameterManager.h"
#include "OXParameterTypeDesc.h"
#include "OXPluginManager.h"
#include "PluginInfoRecord.h"

namespace {

struct TypeRegistration
{
    // True registers the values as flags that can be combined, such as Shadow and Lighting as 2 +
    // 4 = 6; false registers an enumeration.
    bool Flags;
    OXGUID Guid;
    // Empty for the two types that InterfacePluginInit hides after registering them.
    const char* Name;
    const char* Values;
};

// In registration order; the value texts are part of the composition format.
const TypeRegistration Types[] = {
    { false, OXTYPE_ALIGNMENT, "Alignment",
      "Top-Left=5,Top=4,Top-Right=6,Left=1,Center=0,Right=2,Bottom-Left=9,Bottom=8,Bottom-Right=10" },
    { true, FONT_PROPERTIES_GUID, "", "Gradient=1,Shadow=2,Lighting=4,Disable Filter=8" },
    { true, TEXT_PROPERTIES_GUID, "",
      "Screen Proportionnal=1,Background=2,Clip To Dimension=4,Resize Verticaly=8,Resize Horizontaly=16,"
      "WordWrap=32,Justified=64,Compiled=128,Multiple=256,Show Caret=512" },
    { false, OXTYPE_FONTWEIGHT, "Font Weight",
      "THIN=100,EXTRALIGHT=200,LIGHT=300,NORMAL=400,MEDIUM=500,DEMIBOLD=600,BOLD=700,EXTRABOLD=800,HEAVY=900" },
    { false, OXTYPE_FONTRESOLUTION, "Font Resolution", "128x128=1,256x256=2,512x512=4,1024x1024=8" },
    { false, OXTYPE_FONTNAME, "Font Name", "" },
    { false, OXTYPE_MOUSEPOINTERS, "Mouse Pointers", "Normal Select=1,Busy=2,Move=3,Link Select=4" },
    { false, OXTYPE_FLOWDIRECTION, "Flow Direction", "Left/Right=1,Up/Down=2,Rear/Front=4" },
    { false, OXTYPE_FLOWALIGNMENT, "Flow Alignment", "Left=1,Center=2,Right=4" },
    { false, OXTYPE_FLOWSUPPORT, "Flow Support", "Front=1, In=2, Rear=4" },
    { true, OXTYPE_BUTTONEVENTS, "Button Events",
      "Pressed=1,Released=2,Active=4,Enter Button=8,Exit Button=16,In Button=32" },
};

// "Font Resolution", "Font Name" and "Button Events" stay registered after the exit.
const OXGUID UnregisteredAtExit[] = { OXTYPE_ALIGNMENT,     FONT_PROPERTIES_GUID, TEXT_PROPERTIES_GUID,
                                      OXTYPE_FLOWDIRECTION, OXTYPE_FLOWALIGNMENT, OXTYPE_FLOWSUPPORT,
                                      OXTYPE_FONTWEIGHT,    OXTYPE_MOUSEPOINTERS };

} // namespace

namespace {

// The row's position is the index GetInterfacePluginInfo takes, and the count follows the array,
// so a new plug-in needs only a new row.
const PluginInfoFields Infos[] = {
    { INTERFACE_BLOCKS_PLUGIN_GUID, "Interface Building Blocks", LumivoreAuthorName, "Interface Building Blocks",
      OX_PLUGIN_BUILDINGBLOCKS },
    { FONT_MANAGER_GUID, "Textured Font Manager", LumivoreAuthorName, FontManagerName, OX_PLUGIN_MANAGER,
      InterfacePluginInit, InterfacePluginExit },
};

} // namespace

int GetInterfacePluginInfoCount() { return static_cast<int>(std::size(Infos)); }

OXPluginInfo* GetInterfacePluginInfo(int index) { return PluginInfoOf<Infos>(index, InfoIndexRule::EachRow); }

// The manager's constructor throws when it cannot measure fonts; nothing
// above this callback would catch it, so the failure is reported here and
// no manager is left registered.
OXERROR InterfacePluginInit(OXContext* context)
{
    if (!context)
        return OX_OK;
    OXFontManager* manager = nullptr;
    try {
        // Created before any type is registered, so that both failure returns below leave the
        // parameter manager untouched.
        manager = new OXFontManager(context);
    } catch (const char* failure) {
        context->OutputToConsole(failure, 1);
        return OXERR_NOTINITIALIZED;
    } catch (const std::bad_alloc&) {
        context->OutputToConsole("Font Manager -- Out of memory", 1);
        return OXERR_NOTINITIALIZED;
    }
    // The pointer is not stored; InterfacePluginExit finds the manager again by FONT_MANAGER_GUID
    // and deletes it there.
    static_cast<void>(manager);
    OXParameterManager* parameters = context->GetParameterManager();
    // Without a parameter manager the start still succeeds, with the font manager in place and no
    // types registered.
    if (!parameters)
        return OX_OK;
    for (const TypeRegistration& type : Types) {
        if (type.Flags)
            parameters->RegisterNewFlags(type.Guid, type.Name, type.Values);
        else
            parameters->RegisterNewEnum(type.Guid, type.Name, type.Values);
    }
    // Has to follow the registration loop, because the descriptions are looked up by the GUIDs
    // registered there. The flag is or-ed in to keep those already set, and a type without a
    // description is skipped.
    for (const OXGUID hidden : { FONT_PROPERTIES_GUID, TEXT_PROPERTIES_GUID })
        if (OXParameterTypeDesc* description = parameters->GetParameterTypeDescription(hidden))
            description->TypeFlags |= OX_PTYPE_HIDDEN;
    return OX_OK;
}

OXERROR InterfacePluginExit(OXContext* context)
{
    if (!context)
        return OX_OK;
    // Deleting null does nothing, so an exit after a failed init passes through here unharmed.
    delete context->GetManagerByGuid(FONT_MANAGER_GUID);
    // Goes by its own list and not by Types, so a type added there stays registered after the exit
    // unless it is listed here too.
    if (OXParameterManager* parameters = context->GetParameterManager())
        for (const OXGUID guid : UnregisteredAtExit)
            parameters->UnRegisterParameterType(guid);
    return OX_OK;
}

void RegisterInterfaceDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterDeclarationRows(declarations, InterfaceDeclarationRows());
}
