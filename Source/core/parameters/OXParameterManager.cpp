/*
 * Keeps a table of parameter types whose slot number is the type index, beside a hash table from
 * GUID to that index. Registering puts a copy of the caller's description in the first free slot;
 * unregistering empties the slot and goes on to the types that name the removed one as parent.
 * Either change marks two derived results as stale: the derivation masks, which IsDerivedFrom
 * rebuilds on its next use, and the list of visible types, which UpdateRegisteredParameterEnum
 * writes anew. Lookups by GUID, name or class come down to a slot index, with -1 for no match.
 */
#include "OXParameterManager.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXPluginManager.h"

namespace {

// A parent equal to this GUID ends a derivation chain just as an invalid GUID does.
constexpr OXGUID NoneTypeGuid(0x1CB10760, 0x419F50C5);

// The plug-in on whose behalf a type is being registered: the one being
// initialised, else the manager plug-in whose manager is handling an event.
OXPluginEntry* FindCreatorPlugin(OXContext* context, OXBaseManager* registry)
{
    if (OXPluginManager::CurrentEntry)
        return OXPluginManager::CurrentEntry;
    OXBaseManager* current = context ? context->GetCurrentManager() : nullptr;
    if (!current || current == registry)
        return nullptr;
    OXPluginManager* plugins = OXGetPluginManager();
    return plugins ? plugins->FindComponent(current->GetGuid(), OX_PLUGIN_MANAGER) : nullptr;
}

} // namespace

OXParameterManager::OXParameterManager(OXContext* context)
    : OXBaseManager(context, PARAMETER_MANAGER_GUID, "Parameter Manager"), m_ParameterGuids(16, 0.75f)
{
    context->RegisterNewManager(this);
    RegisterBuiltinParameterTypes();
}

OXParameterManager::~OXParameterManager()
{
    m_ParameterGuids.Clear();
    FreeSubDescriptions();
    for (OXParameterTypeDesc* description : m_ParameterTypes)
        delete description;
    m_ParameterTypes.Clear();
}

OXERROR OXParameterManager::RegisterParameterType(OXParameterTypeDesc* description)
{
    if (!description)
        return OXERR_INVALIDPARAMETER;
    // A GUID can be registered once; accepting a second would leave two slots for one entry of the
    // GUID table.
    if (ParameterGuidToType(description->TypeGuid) >= 0)
        return OXERR_INVALIDPARAMETERTYPE;
    // A parent chain that loops would make every derivation walk endless.
    if (WouldCloseParentLoop(description->TypeGuid, description->ParentGuid))
        return OXERR_INVALIDPARAMETERTYPE;
    m_DerivationMasksValid = 0;

    // The first freed slot is reused: with slots 0 to 4 and slot 2 empty, the new type gets index
    // 2; with all five filled it gets 5 and the table grows. An index kept from a removed type can
    // therefore come to name a different one.
    int index = 0;
    while (index < m_ParameterTypes.Size() && m_ParameterTypes[index])
        ++index;

    auto* copy = new (std::nothrow) OXParameterTypeDesc;
    if (!copy)
        return OXERR_OUTOFMEMORY;
    copy->TypeIndex = index;
    copy->TypeGuid = description->TypeGuid;
    copy->ParentGuid = description->ParentGuid;
    copy->TypeName = description->TypeName;
    copy->Registered = 1;
    copy->DefaultSize = description->DefaultSize;
    copy->CreateFunction = description->CreateFunction;
    copy->DeleteFunction = description->DeleteFunction;
    copy->SaveLoadFunction = description->SaveLoadFunction;
    copy->CheckFunction = description->CheckFunction;
    copy->CopyFunction = description->CopyFunction;
    copy->StringFunction = description->StringFunction;
    copy->EditorFunction = description->EditorFunction;
    copy->SubDescIndex = description->SubDescIndex;
    copy->TypeFlags = description->TypeFlags;
    copy->ObjectClassId = description->ObjectClassId;
    copy->DerivedFromMask = description->DerivedFromMask;
    copy->ManagerGuid = description->ManagerGuid;
    copy->CreatorPlugin = FindCreatorPlugin(m_Context, this);
    // Without a copy function of its own, a type that can save and load is copied through a chunk
    // and others by setting the value, so the pointer is filled for every registered type.
    if (!copy->CopyFunction)
        copy->CopyFunction = copy->SaveLoadFunction ? OXCopyParameterThroughChunk : OXCopyParameterBySetValue;

    if (index == m_ParameterTypes.Size())
        m_ParameterTypes.PushBack(copy);
    else
        m_ParameterTypes[index] = copy;
    m_ParameterGuids.Insert(copy->TypeGuid, index);
    m_RegisteredEnumValid = 0;
    return OX_OK;
}

OXERROR OXParameterManager::UnRegisterParameterType(OXGUID guid)
{
    // The count is compared around the whole recursive removal, so a family of types taken out
    // together gives one warning, not one for each type.
    const int detachedBefore = m_DetachedParameterCount;
    const OXERROR result = UnRegisterParameterTypeAt(guid);
    if (m_DetachedParameterCount != detachedBefore && m_Context)
        m_Context->OutputToConsole("Warning : Some parameters are not valid any more.", 1);
    return result;
}

OXERROR OXParameterManager::UnRegisterParameterTypeAt(OXGUID guid)
{
    m_DerivationMasksValid = 0;
    int index = 0;
    while (index < m_ParameterTypes.Size() && !(m_ParameterTypes[index] && m_ParameterTypes[index]->TypeGuid == guid))
        ++index;
    if (index == m_ParameterTypes.Size()) {
        m_ParameterGuids.Remove(guid);
        return -1;
    }

    OXParameterTypeDesc* description = m_ParameterTypes[index];
    // Parameters are detached while the description still exists, and the slot and GUID entry are
    // cleared before the delete so that no lookup through them returns the freed description.
    m_DetachedParameterCount += DetachParametersOfType(description);
    m_ParameterTypes[index] = nullptr;
    m_ParameterGuids.Remove(guid);
    delete description;
    RemoveTypeFromOperations(guid);

    // Descendants go too: with B derived from A and C from B, removing A calls this for B, whose
    // own pass removes C. The slots are read afresh at each step, so those emptied by nested calls
    // are skipped.
    for (int derived = 0; derived < m_ParameterTypes.Size(); ++derived) {
        OXParameterTypeDesc* child = m_ParameterTypes[derived];
        if (child && child->ParentGuid == guid)
            UnRegisterParameterTypeAt(child->TypeGuid);
    }
    m_RegisteredEnumValid = 0;
    return OX_OK;
}

// Judges a type that is not in the table yet. An unregistered parent ends the walk with 0, so a
// child may be registered before its parent. The loop then shows when the parent arrives: if A
// names B as parent and B comes with parent A, the walk goes from A to B and returns 1.
int OXParameterManager::WouldCloseParentLoop(OXGUID guid, OXGUID parentGuid)
{
    // Registered chains are free of loops, so a walk longer than the table
    // can only mean the new type's GUID was found again.
    OXGUID current = parentGuid;
    for (int step = 0; step <= m_ParameterTypes.Size(); ++step) {
        if (!current.IsValid() || current == NoneTypeGuid)
            return 0;
        if (current == guid)
            return 1;
        const int parent = ParameterGuidToType(current);
        if (parent < 0)
            return 0;
        current = m_ParameterTypes[parent]->ParentGuid;
    }
    return 1;
}

int OXParameterManager::GetParameterTypesCount() { return m_ParameterTypes.Size(); }

int OXParameterManager::IsValidType(int type)
{
    return type >= 0 && type < m_ParameterTypes.Size() && m_ParameterTypes[type] ? 1 : 0;
}

OXParameterTypeDesc* OXParameterManager::GetParameterTypeDescription(int type)
{
    return IsValidType(type) ? m_ParameterTypes[type] : nullptr;
}

OXParameterTypeDesc* OXParameterManager::GetParameterTypeDescription(OXGUID guid)
{
    return GetParameterTypeDescription(ParameterGuidToType(guid));
}

int OXParameterManager::GetParameterSize(int type)
{
    OXParameterTypeDesc* description = GetParameterTypeDescription(type);
    return description ? description->DefaultSize : 0;
}

int OXParameterManager::ParameterGuidToType(OXGUID guid)
{
    const int* index = m_ParameterGuids.FindPtr(guid);
    return index ? *index : -1;
}

OXGUID OXParameterManager::ParameterTypeToGuid(int type)
{
    OXParameterTypeDesc* description = GetParameterTypeDescription(type);
    return description ? description->TypeGuid : OXGUID();
}

const char* OXParameterManager::ParameterGuidToName(OXGUID guid) { return ParameterTypeToName(ParameterGuidToType(guid)); }

const char* OXParameterManager::ParameterTypeToName(int type)
{
    OXParameterTypeDesc* description = GetParameterTypeDescription(type);
    return description ? description->TypeName.CStr() : nullptr;
}

OXGUID OXParameterManager::ParameterNameToGuid(const char* name)
{
    if (!name || !name[0])
        return OXGUID();
    return ParameterTypeToGuid(ParameterNameToType(name));
}

// The comparison is case-sensitive and runs in slot order; registration does not check names for
// duplicates, so the lowest slot wins when two types share one.
int OXParameterManager::ParameterNameToType(const char* name)
{
    if (!name)
        return -1;
    for (int type = 0; type < m_ParameterTypes.Size(); ++type) {
        const OXParameterTypeDesc* description = m_ParameterTypes[type];
        if (description && std::strcmp(description->TypeName.CStr(), name) == 0)
            return type;
    }
    return -1;
}

OXGUID OXParameterManager::ClassIDToGuid(OX_CLASSID classId)
{
    if (classId < 0 || classId >= OXGetClassCount())
        return OXGUID();
    const OXClassDesc* record = OXGetClassDesc(classId);
    return record ? record->ParameterGuid : OXGUID();
}

int OXParameterManager::ClassIDToType(OX_CLASSID classId) { return ParameterGuidToType(ClassIDToGuid(classId)); }

OX_CLASSID OXParameterManager::GuidToClassID(OXGUID guid) { return TypeToClassID(ParameterGuidToType(guid)); }

OX_CLASSID OXParameterManager::TypeToClassID(int type)
{
    OXParameterTypeDesc* description = GetParameterTypeDescription(type);
    return description ? description->ObjectClassId : 0;
}

int OXParameterManager::IsParameterTypeToBeShown(int type)
{
    OXParameterTypeDesc* description = GetParameterTypeDescription(type);
    return description && !(description->TypeFlags & OX_PTYPE_HIDDEN) ? 1 : 0;
}

int OXParameterManager::IsParameterTypeToBeShown(OXGUID guid) { return IsParameterTypeToBeShown(ParameterGuidToType(guid)); }

// Follows parent GUIDs upwards from type. With C derived from B and B from A, asking whether C
// reaches A first sees B, moves to it, then finds A and answers 1.
int OXParameterManager::ParentChainReaches(int type, int ancestor)
{
    if (type == ancestor)
        return 1;
    OXParameterTypeDesc* current = GetParameterTypeDescription(type);
    OXParameterTypeDesc* target = GetParameterTypeDescription(ancestor);
    if (!current || !target)
        return 0;
    // Bounded by the table size in case a plug-in edited a parent in place
    // into a loop.
    for (int step = 0; step < m_ParameterTypes.Size(); ++step) {
        const OXGUID parent = current->ParentGuid;
        if (parent == target->TypeGuid)
            return 1;
        if (!parent.IsValid() || parent == NoneTypeGuid)
            return 0;
        current = GetParameterTypeDescription(ParameterGuidToType(parent));
        if (!current)
            return 0;
    }
    return 0;
}

// Bit n of a type's mask is set when its chain reaches the type in slot n, its own bit included.
// All masks are rebuilt together because refilling a slot changes what its bit means in each of
// them.
void OXParameterManager::RebuildDerivationMasks()
{
    const int count = m_ParameterTypes.Size();
    for (int type = 0; type < count; ++type) {
        OXParameterTypeDesc* description = m_ParameterTypes[type];
        if (!description)
            continue;
        description->DerivedFromMask.Clear();
        for (int ancestor = 0; ancestor < count; ++ancestor)
            if (m_ParameterTypes[ancestor] && ParentChainReaches(type, ancestor))
                description->DerivedFromMask.Set(ancestor);
    }
    m_DerivationMasksValid = 1;
}

int OXParameterManager::IsDerivedFrom(int type, int ancestor)
{
    if (type == ancestor)
        return 1;
    // Registering a run of types costs no rebuild here; the first query afterwards pays for one.
    if (!m_DerivationMasksValid)
        RebuildDerivationMasks();
    OXParameterTypeDesc* description = GetParameterTypeDescription(type);
    // A negative ancestor, the index an unknown GUID gives, is turned away before it can serve as
    // a bit number.
    if (!description || ancestor < 0)
        return 0;
    return description->DerivedFromMask.IsSet(ancestor) ? 1 : 0;
}

int OXParameterManager::IsDerivedFrom(OXGUID type, OXGUID ancestor)
{
    return IsDerivedFrom(ParameterGuidToType(type), ParameterGuidToType(ancestor));
}

int OXParameterManager::IsTypeCompatible(int first, int second)
{
    if (first == second)
        return 1;
    if (!IsValidType(first) || !IsValidType(second))
        return 0;
    // Derivation counts in either direction, so a parent and its child are compatible both ways,
    // while two children of one parent are not compatible with each other.
    return IsDerivedFrom(first, second) || IsDerivedFrom(second, first) ? 1 : 0;
}

int OXParameterManager::IsTypeCompatible(OXGUID first, OXGUID second)
{
    return IsTypeCompatible(ParameterGuidToType(first), ParameterGuidToType(second));
}

// Joins name=index pairs with commas, as in Colour=12,Float=3, and declares the result as the
// enumeration's values. The text holds slot numbers, so it goes stale when types come or go.
void OXParameterManager::UpdateRegisteredParameterEnum()
{
    std::vector<std::string> entries;
    for (int type = 0; type < m_ParameterTypes.Size(); ++type) {
        const OXParameterTypeDesc* description = m_ParameterTypes[type];
        if (!description || !description->Registered || (description->TypeFlags & OX_PTYPE_HIDDEN))
            continue;
        entries.push_back(std::string(description->TypeName.CStr()) + "=" + std::to_string(type));
    }
    // Sorting whole entries with strcmp orders the list by name instead of slot, with capitals
    // before small letters.
    std::sort(entries.begin(), entries.end(),
              [](const std::string& left, const std::string& right) { return std::strcmp(left.c_str(), right.c_str()) < 0; });
    std::string list;
    for (const std::string& entry : entries) {
        if (!list.empty())
            list += ',';
        list += entry;
    }
    ChangeEnumDeclaration(OXTYPE_PARAMETERTYPE, list.c_str());
    m_RegisteredEnumValid = 1;
}
