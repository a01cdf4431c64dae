/*
 * Describes the library's three plug-ins and sets up and tears down what each needs in a context.
 * The two manager infos create their managers, and the collision manager and building block infos
 * also register parameter types. Each exit undoes its own init, using the same type ids, manager
 * ids and attribute name, so a type added to one must be added to the other. Every callback
 * accepts a null context and answers OK without doing anything.
 */
#include "CollisionsPlugin.h"

#include <new>

#include "CollisionManager.h"
#include "FloorManager.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXGroup.h"
#include "OXParameterManager.h"
#include "OXParameterTypeDesc.h"
#include "OXPluginManager.h"
#include "PluginInfoRecord.h"

namespace {

// Kept when the attribute manager clears its types; bit 0x4 comes with it.
constexpr OX_ATTRIBUT_FLAGS NodalPathAttributeFlags = 0x24;

// The position is the index GetCollisionsInfo answers to, and each row pairs an init with its own
// exit.
constexpr PluginInfoFields Infos[] = {
    { COLLISION_MANAGER_GUID, "Collision Manager", LumivoreAuthorName, "Collision Manager", OX_PLUGIN_MANAGER,
      InitCollisionManager, ExitCollisionManager },
    { FLOOR_MANAGER_GUID, "Floor Manager", LumivoreAuthorName, "Floor Manager", OX_PLUGIN_MANAGER, InitFloorManager,
      ExitFloorManager },
    { COLLISION_BLOCKS_PLUGIN_GUID, "Collision Building Blocks", LumivoreAuthorName, "Collision Building Blocks",
      OX_PLUGIN_BUILDINGBLOCKS, InitCollisionBlocks, ExitCollisionBlocks },
};

// Left out of the engine's list of registered types.
void HideType(OXParameterManager& parameters, OXGUID type)
{
    // A type that was never registered has no description and is skipped, so hiding has to follow
    // registration.
    if (OXParameterTypeDesc* description = parameters.GetParameterTypeDescription(type))
        description->TypeFlags |= OX_PTYPE_HIDDEN;
}

} // namespace

// Taken from the array, so the count follows any row added to the table.
int GetCollisionsInfoCount() { return static_cast<int>(std::size(Infos)); }

OXPluginInfo* GetCollisionsInfo(int index) { return PluginInfoOf<Infos>(index, InfoIndexRule::OneRecord); }

OXERROR InitCollisionManager(OXContext* context)
{
    if (!context)
        return OX_OK;
    OXParameterManager* parameters = context->GetParameterManager();
    // Registered before the obstacle structure, which names this enum as the type of its first
    // member.
    parameters->RegisterNewEnum(OXTYPE_GEOMETRYPRECISION, "Geometry Precision", "BoundingBox=1,Faces=2");
    // The same choices plus Automatic=0. This variant stays listed, while the plain one is hidden
    // below.
    parameters->RegisterNewEnum(OXTYPE_GEOMETRYPRECISIONBEHAVIORAL, "Geometry Precision (Behavioral)",
                                "Automatic=0,BoundingBox=1,Faces=2");
    parameters->RegisterNewStructure(OXTYPE_OBSTACLE, "Obstacle", "Obstacle Type,Use Hierarchy?",
                                     OXTYPE_GEOMETRYPRECISION, OXTYPE_BOOL);
    HideType(*parameters, OXTYPE_GEOMETRYPRECISION);
    // The manager registers itself with the context, which owns it from then on.
    new (std::nothrow) CollisionManager(context);
    // The allocation does not throw, so running out of memory still ends here with OK and no
    // manager. Blocks must therefore check the lookup for null.
    return OX_OK;
}

OXERROR ExitCollisionManager(OXContext* context)
{
    if (!context)
        return OX_OK;
    OXParameterManager* parameters = context->GetParameterManager();
    parameters->UnRegisterParameterType(OXTYPE_GEOMETRYPRECISION);
    parameters->UnRegisterParameterType(OXTYPE_GEOMETRYPRECISIONBEHAVIORAL);
    parameters->UnRegisterParameterType(OXTYPE_OBSTACLE);
    // Deleting null does nothing, so this also holds when the context has already removed the
    // manager.
    delete context->GetManagerByGuid(COLLISION_MANAGER_GUID);
    return OX_OK;
}

OXERROR InitFloorManager(OXContext* context)
{
    // The manager registers itself with the context, which owns it from then on.
    if (context)
        new (std::nothrow) FloorManager(context);
    // Floors need no parameter types of their own from this callback, so its exit has only the
    // manager to remove.
    return OX_OK;
}

OXERROR ExitFloorManager(OXContext* context)
{
    if (context)
        delete context->GetManagerByGuid(FLOOR_MANAGER_GUID);
    return OX_OK;
}

OXERROR InitCollisionBlocks(OXContext* context)
{
    if (!context)
        return OX_OK;
    OXParameterManager* parameters = context->GetParameterManager();
    // Each value is a separate bit, so choices add up: matrix, point and normal together are 64 +
    // 128 + 256 = 448.
    parameters->RegisterNewFlags(OXTYPE_IMPACTDATA, "Impact Data",
                                 "Touched Obstacle=1,Touched Sub Obstacle=2,Touched Face=4,Touching Face=8,"
                                 "Touched Vertex=16,Touching Vertex=32,Impact World Matrix=64,Impact Point=128,"
                                 "Impact Normal=256,Object Part=512");
    parameters->RegisterNewEnum(OXTYPE_OBJECTEXTENTS, "Object Extents", "Point=1,BoundingBox=2");
    HideType(*parameters, OXTYPE_IMPACTDATA);
    HideType(*parameters, OXTYPE_OBJECTEXTENTS);
    // Lets a group carry its nodal path as a buffer attribute.
    context->GetAttributeManager()->RegisterNewAttributeType(NodalPathAttributeName, OXTYPE_BUFFER, OXCID_GROUP,
                                                             NodalPathAttributeFlags);
    return OX_OK;
}

OXERROR ExitCollisionBlocks(OXContext* context)
{
    if (!context)
        return OX_OK;
    OXParameterManager* parameters = context->GetParameterManager();
    parameters->UnRegisterParameterType(OXTYPE_IMPACTDATA);
    parameters->UnRegisterParameterType(OXTYPE_OBJECTEXTENTS);
    // Removed by name, so it must be the same constant the init registered.
    context->GetAttributeManager()->UnRegisterAttribute(NodalPathAttributeName);
    return OX_OK;
}
