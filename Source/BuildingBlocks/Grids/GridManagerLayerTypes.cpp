// The layer types of the grid manager: their names, colours, parameter
// types and the Float attribute each added type gets under its name.
#include <cstdio>
#include <cstring>
#include <string>

#include "GridManager.h"
#include "GridsTypes.h"
#include "NuRandom.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterManager.h"

namespace {

constexpr const char* PathFindingCategory = "Grid Path Finding";
constexpr OX_ATTRIBUT_FLAGS TypeAttributeFlags = OX_ATTRIBUT_SYSTEM;
constexpr float ByteScale = 1.0f / 255.0f;

} // namespace

void GridManager::InitLayerTypes()
{
    // The order of the two Append calls fixes the numbering: 0 is the invalid type, which
    // GetTypeFromName also returns for "not found", and 1 is the default type. The save table is
    // indexed by type, so it is dropped along with the old types.
    m_Types.Clear();
    m_Types.SetName(m_Types.Append(NuColor(0.0f, 0.0f, 0.0f, 1.0f), OXTYPE_NONE, -1), "invalid layer type");
    // The default type's yellow, as bytes over 255.
    const NuColor yellow(232.0f / 255.0f, 232.0f / 255.0f, 49.0f / 255.0f, 1.0f);
    m_Types.SetName(m_Types.Append(yellow, OXTYPE_INT, -1), "xxx");
    m_SaveTable.clear();
    m_SaveTableSize = 0;
}

void GridManager::ClearLayerTypes(int withAttributes)
{
    OXAttributeManager* attributes = withAttributes ? Attributes() : nullptr;
    // The attributes are found through the names in the table, so they must be unregistered before
    // the table is cleared.
    if (attributes)
        for (int type = 1; type < m_Types.Count(); ++type)
            if (const char* name = m_Types.Name(type))
                attributes->UnRegisterAttribute(name);
    m_Types.Clear();
}

int GridManager::GetTypeFromName(const char* name)
{
    if (!name)
        return 0;
    // The search stops before type 0, so the invalid type's own name gives 0 as well. A name can
    // be null here: RegisterType appends a type first, and SetTypeName then searches the table
    // before the new type is named.
    for (int type = m_Types.Count() - 1; type >= 1; --type) {
        const char* typeName = m_Types.Name(type);
        if (typeName && std::strcmp(typeName, name) == 0)
            return type;
    }
    return 0;
}

const char* GridManager::GetTypeName(int type) { return m_Types.Holds(type) ? m_Types.Name(type) : nullptr; }

// Names must stay unique because types are looked up by them; even a type's own current name is
// refused. An attribute the type already has is renamed with it, since ClearLayerTypes unregisters
// attributes by type name.
int GridManager::SetTypeName(int type, const char* name)
{
    if (!m_Types.Holds(type) || !name)
        return OXERR_NOTFOUND;
    if (GetTypeFromName(name) != 0)
        return OXERR_ALREADYPRESENT;
    OXAttributeManager* attributes = Attributes();
    const int attribute = m_Types.AttributeType(type);
    if (attributes && attributes->IsAttributeIndexValid(attribute))
        attributes->SetAttributeNameByType(attribute, name);
    m_Types.SetName(type, name);
    DeclareLayerTypeEnum();
    return OX_OK;
}

// "Layer Type" lists every type but the invalid one, by its index.
void GridManager::DeclareLayerTypeEnum()
{
    OXParameterManager* parameters = Parameters();
    if (!parameters || m_Types.Count() < 2)
        return;
    std::string text;
    // Each name is followed by its type index, so the enum's values are the types themselves: with
    // a second type "Wall" the text is "xxx=1,Wall=2".
    for (int type = 1; type < m_Types.Count(); ++type) {
        if (type > 1)
            text += ',';
        const char* name = m_Types.Name(type);
        text += name ? name : "";
        text += '=';
        text += std::to_string(type);
    }
    parameters->ChangeEnumDeclaration(OXTYPE_LAYERTYPE, text.c_str());
}

// Two draws pick the channel kept below 128, then one draw per channel, in
// the generator's order, so a seeded context repeats its colours.
NuColor GridManager::DrawTypeColor()
{
    // With even random bits the sum is 1 half of the time and 0 or 2 a quarter each, so red is
    // darkened as often as green and blue together. The mask below clears the top bit: 200 becomes
    // 72, while 100 stays 100.
    const int selector = (NuRand() & 1) + (NuRand() & 1);
    int channels[3];
    for (int& channel : channels)
        channel = NuRand() & 0xFF;
    constexpr int Red = 0;
    constexpr int Green = 1;
    constexpr int Blue = 2;
    const int darkened[3] = { Green, Red, Blue };
    channels[darkened[selector]] &= 0x7F;
    return NuColor(static_cast<float>(channels[Red]) * ByteScale, static_cast<float>(channels[Green]) * ByteScale,
                   static_cast<float>(channels[Blue]) * ByteScale, 1.0f);
}

int GridManager::RegisterType(const char* name)
{
    if (!name)
        return 0;
    // A known name returns before DrawTypeColor, so registering it again uses up no random numbers
    // and shifts no later type's colour.
    if (const int existing = GetTypeFromName(name))
        return existing;
    const int type = m_Types.Append(DrawTypeColor(), OXTYPE_INT, -1);
    if (SetTypeName(type, name) != OX_OK)
        return type;
    // This has to follow SetTypeName, because the attribute takes its name from the table.
    RegisterTypeAttribute(type);
    return type;
}

void GridManager::RegisterTypeAttribute(int type)
{
    OXAttributeManager* attributes = Attributes();
    if (!attributes)
        return;
    const int attribute =
        attributes->RegisterNewAttributeType(m_Types.Name(type), OXTYPE_FLOAT, OXCID_BEOBJECT, TypeAttributeFlags);
    attributes->SetAttributeDefaultValue(attribute, "1");
    attributes->AddCategory(PathFindingCategory, 0);
    attributes->SetAttributeCategory(attribute, PathFindingCategory);
    // Kept with the type so that SetTypeName can rename the attribute later.
    m_Types.AttributeType(type) = attribute;
}

// Types go only all together, when the context is cleared.
int GridManager::UnRegisterType(const char*) { return OX_OK; }

int GridManager::SetAssociatedParam(int type, OXGUID parameterType)
{
    if (!m_Types.Holds(type))
        return -1;
    m_Types.ParameterType(type) = parameterType;
    return OX_OK;
}

OXGUID GridManager::GetAssociatedParam(int type)
{
    return m_Types.Holds(type) ? m_Types.ParameterType(type) : OXTYPE_NONE;
}

int GridManager::SetAssociatedColor(int type, NuColor* color)
{
    if (!m_Types.Holds(type) || !color)
        return -1;
    m_Types.Color(type) = *color;
    return OX_OK;
}

int GridManager::GetAssociatedColor(int type, NuColor* color)
{
    if (!m_Types.Holds(type) || !color)
        return -1;
    *color = m_Types.Color(type);
    return OX_OK;
}
