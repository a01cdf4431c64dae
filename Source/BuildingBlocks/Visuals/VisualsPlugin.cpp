/*
 * Sets up and tears down what the visual blocks need in an engine context besides the blocks
 * themselves: parameter types and object attributes. Two constant tables drive both directions, so
 * a new row is registered by VisualsInit and removed by VisualsExit without further code. The
 * group-and-mesh structure does not fit the table and is handled separately in both. The plug-in
 * record carries the two callbacks to the host.
 */
#include "VisualsPlugin.h"

#include <array>

#include "MarkSystem.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterManager.h"
#include "OXParameterTypeDesc.h"
#include "OXPluginManager.h"
#include "OXSceneParameterTypes.h"
#include "PluginInfoRecord.h"
#include "RenderOrderBlocks.h"
#include "ShadowCaster.h"
#include "VisualsClasses.h"

namespace {

const PluginInfoFields VisualsInfo[] = {
    { VISUALS_PLUGIN_GUID, "Visual building blocks", LumivoreAuthorName, "Visuals", OX_PLUGIN_BUILDINGBLOCKS,
      VisualsInit, VisualsExit },
};

enum class TypeKind { Enumeration, Flags };

struct ValuesType
{
    OXGUID Guid;
    const char* Name;
    TypeKind Kind;
    // Pairs of label and number, separated by commas. In the flags rows each number is a single
    // bit, so choices add up: Position with Size in SpriteEdition is 1 + 8 = 9.
    const char* Values;
    bool Hidden;
};

// In the order of registration; the texts are part of the composition format.
constexpr ValuesType ValuesTypes[] = {
    { VISUALS_TYPE_TEXTALIGNMENT, "Text Alignment", TypeKind::Enumeration, "Left=1,Right=2,Center=3", false },
    { VISUALS_TYPE_CURVERENDERING, "Curve Rendering", TypeKind::Enumeration, "Plane=0,Cross=1,Tube=2,2D=3,Line=4",
      false },
    { VISUALS_TYPE_SPRITEEDITION, "SpriteEdition", TypeKind::Flags,
      "Position=1,Z Ordering=2,Background=4,Size=8,Pickable=16,Clip To Parent=32,Parent Alignment=64", true },
    { VISUALS_TYPE_GENERALTIMESTATISTICS, "General Time Statistics", TypeKind::Flags,
      "Interface=1,Processing=2,Rendering=4,Parametric Operation=8,Animation Management=16,IK Management=32,"
      "Total Behavior=64,Behavior Execution=128",
      true },
    { VISUALS_TYPE_BEHAVIORALSTATISTICS, "Behavioral Statistics", TypeKind::Flags,
      "Active Objects Executed=1,Behaviors Executed=2,Building Blocks Executed=4,Links Parsed=8,Links Delayed=16",
      true },
    { VISUALS_TYPE_RENDERALSTATISTICS, "Renderal Statistics", TypeKind::Flags,
      "Faces Drawn=1, Lines Drawn=2, Points Drawn=4, Objects Drawn=8, Vertices Processed=16", true },
};

struct AttributeType
{
    const char* Name;
    OXGUID ParameterType;
    OX_CLASSID CompatibleClass;
    // Decides which setup a row gets: with a text here the default is set and Callback is ignored,
    // with null the Callback is installed instead.
    const char* DefaultValue;
    OXAttributeCallback Callback;
};

// Attributes of this library are system attributes: a loaded composition
// listing them under another category does not move them.
constexpr OX_ATTRIBUT_FLAGS VisualsAttributeFlags = OX_ATTRIBUT_SYSTEM;

const AttributeType AttributeTypes[] = {
    { ReflectedObjectAttribute, VISUALS_TYPE_GROUPMESH, OXCID_3DENTITY, "1;NULL", nullptr },
    { PlanarShadowObjectAttribute, VISUALS_TYPE_GROUPMESH, OXCID_3DENTITY, "1;NULL", nullptr },
    { ZBufferOnlyAttribute, OXTYPE_NONE, OXCID_3DENTITY, nullptr, ZBufferOnlyAttributeCallback },
    { ShadowCasterReceiverAttribute, OXTYPE_NONE, OXCID_3DOBJECT, nullptr, ShadowReceiverAttributeCallback },
};

void Hide(OXParameterManager& parameters, OXGUID guid)
{
    // A GUID without a description yields null and is skipped. The flag is added with an OR so
    // that the type's other flags survive.
    if (OXParameterTypeDesc* description = parameters.GetParameterTypeDescription(guid))
        description->TypeFlags |= OX_PTYPE_HIDDEN;
}

void RegisterParameterTypes(OXParameterManager& parameters)
{
    for (const ValuesType& type : ValuesTypes) {
        if (type.Kind == TypeKind::Enumeration)
            parameters.RegisterNewEnum(type.Guid, type.Name, type.Values);
        else
            parameters.RegisterNewFlags(type.Guid, type.Name, type.Values);
    }
    // Hiding edits the description of a registered type, so it has to come after the registrations
    // above.
    for (const ValuesType& type : ValuesTypes)
        if (type.Hidden)
            Hide(parameters, type.Guid);
    // The trailing types pair with the member names in order, and the attribute default "1;NULL"
    // lists its two values in that same order, so reordering the members means changing the
    // defaults too.
    parameters.RegisterNewStructure(VISUALS_TYPE_GROUPMESH, "", "Group,Mesh", OXTYPE_FILTER, OXTYPE_MESH);
    Hide(parameters, VISUALS_TYPE_GROUPMESH);
}

void RegisterAttributeTypes(OXAttributeManager& attributes)
{
    // The category comes first because each attribute below is assigned to it by name.
    attributes.AddCategory(VisualsAttributeCategory, 0);
    for (const AttributeType& type : AttributeTypes) {
        const int index = attributes.RegisterNewAttributeType(type.Name, type.ParameterType, type.CompatibleClass,
                                                              VisualsAttributeFlags);
        attributes.SetAttributeCategory(index, VisualsAttributeCategory);
        if (type.DefaultValue)
            attributes.SetAttributeDefaultValue(index, type.DefaultValue);
        else
            attributes.SetAttributeCallbackFunction(index, type.Callback, nullptr);
    }
}

} // namespace

// Has to match the number of entries in VisualsInfo, which is not derived here.
int GetVisualsInfoCount() { return 1; }

OXPluginInfo* GetVisualsInfo(int index) { return PluginInfoOf<VisualsInfo>(index, InfoIndexRule::SameForAll); }

OXERROR VisualsInit(OXContext* context)
{
    if (!context)
        return OX_OK;
    // Parameter types go before attributes: Reflected Object and Planar Shadow Object are
    // registered with VISUALS_TYPE_GROUPMESH as their parameter type.
    if (OXParameterManager* parameters = context->GetParameterManager())
        RegisterParameterTypes(*parameters);
    if (OXAttributeManager* attributes = context->GetAttributeManager())
        RegisterAttributeTypes(*attributes);
    return OX_OK;
}

OXERROR VisualsExit(OXContext* context)
{
    if (!context)
        return OX_OK;
    ForgetMarkSystems(context);
    if (OXParameterManager* parameters = context->GetParameterManager()) {
        for (const ValuesType& type : ValuesTypes)
            parameters->UnRegisterParameterType(type.Guid);
        // This type is not in ValuesTypes, so the loop above does not reach it.
        parameters->UnRegisterParameterType(VISUALS_TYPE_GROUPMESH);
    }
    if (OXAttributeManager* attributes = context->GetAttributeManager())
        for (const AttributeType& type : AttributeTypes)
            attributes->UnRegisterAttribute(type.Name);
    return OX_OK;
}
