/*
 * Declares a controller block through the shared declaration fields, leaving the author and the
 * compatible class at their defaults, and adds the on/off pins.
 */
#include "ControllersDeclaration.h"

#include "BlockDeclaration.h"
#include "OXInputManager.h"

OXObjectDeclaration* DeclareControllersBlock(const char* name, const char* description, const char* category,
                                             OXGUID guid, OXPrototypeCreateFunction createPrototype,
                                             uint32_t version)
{
    BlockDeclarationFields fields;
    fields.Name = name;
    fields.Description = description;
    fields.Category = category;
    fields.Guid = guid;
    fields.Version = version;
    fields.CreatePrototype = createPrototype;
    fields.NeededManager = INPUT_MANAGER_GUID;
    return DeclareBuildingBlock(fields);
}

void DeclareOnOff(OXBehaviorPrototype& prototype)
{
    // The order gives the pins their numbers: "On" is 0 and "Off" is 1.
    prototype.DeclareInput("On");
    prototype.DeclareInput("Off");
}
