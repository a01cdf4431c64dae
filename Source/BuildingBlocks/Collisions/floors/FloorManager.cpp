// The floor manager's life cycle, its events and the floor declarations;
// the queries are in FloorQueries.cpp and the border constraints in
// FloorBorders.cpp.
#include "FloorManager.h"

#include <cmath>

#include "NamedEntities.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXMesh.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "OXStructHelper.h"
#include "XObjectPointerArray.h"

namespace {

constexpr float RightAngle = 1.5707964f;
// Must match the members of the Floor structure registered in OnOXInit; the value arrays below use
// the same order.
constexpr int MemberCount = 5;
constexpr const char* FloorCategory = "Floor Manager";

// Kept when the attribute manager clears its types.
constexpr OX_ATTRIBUT_FLAGS FloorAttributeFlags = 0x20;

// Earlier versions wrote "Floor Geometry" 2 for the bounding box.
constexpr int OldBoundingBoxGeometry = 2;

} // namespace

FloorManager::FloorManager(OXContext* context)
    : OXFloorManager(context, FLOOR_MANAGER_GUID, "Floor Manager"), m_AngleLimitCosine(std::cos(DefaultAngleLimit))
{
    context->RegisterNewManager(this);
}

FloorManager::~FloorManager() { ClearBorderCache(); }

// An event handler added to the manager needs its flag here as well in order to be called.
uint32_t FloorManager::GetValidFunctionsMask()
{
    return OXMANAGER_FUNC_OnSequenceToBeDeleted | OXMANAGER_FUNC_PreClearAll | OXMANAGER_FUNC_OnOXInit |
           OXMANAGER_FUNC_OnOXPlay | OXMANAGER_FUNC_PostLoad;
}

// Registration goes from the inside out: the enum before the structure that uses it, the structure
// before the attribute type. The other floor functions depend on m_FloorAttribute, so they need
// this to have run.
OXERROR FloorManager::OnOXInit()
{
    OXParameterManager* parameters = m_Context->GetParameterManager();
    parameters->RegisterNewEnum(OXTYPE_FLOORGEOMETRY, "Geometry", "Faces=0,Bounding Box=1");
    parameters->RegisterNewStructure(OXTYPE_FLOOR, "Floor",
                                     "Floor Geometry,Moving Floor,Floor Type,Use Hierarchy?,First Contact?",
                                     OXTYPE_FLOORGEOMETRY, OXTYPE_BOOL, OXTYPE_INT, OXTYPE_BOOL, OXTYPE_BOOL);
    OXAttributeManager* attributes = m_Context->GetAttributeManager();
    attributes->AddCategory(FloorCategory, 0);
    m_FloorAttribute = attributes->RegisterNewAttributeType("Floor", OXTYPE_FLOOR, OXCID_3DENTITY, FloorAttributeFlags);
    attributes->SetAttributeCategory(m_FloorAttribute, FloorCategory);
    // Values are in member order: faces, moving, type 0, no hierarchy, first contact.
    attributes->SetAttributeDefaultValue(m_FloorAttribute, "0;TRUE;0;FALSE;TRUE");
    return OX_OK;
}

OXERROR FloorManager::PreClearAll()
{
    SetAngleLimit(DefaultAngleLimit);
    // The cache keys are raw pointers to floors and meshes, so no entry may outlive a clear.
    ClearBorderCache();
    return OX_OK;
}

// Goes through the output parameters of the whole context, not just newly loaded ones. That does
// no harm on a second run, because a converted value no longer matches the old number.
OXERROR FloorManager::PostLoad()
{
    const int count = m_Context->GetObjectsCountByClassID(OXCID_PARAMETEROUT);
    const OX_ID* ids = m_Context->GetObjectsListByClassID(OXCID_PARAMETEROUT);
    for (int index = 0; ids && index < count; ++index) {
        OXParameterOut* parameter = OXParameterOut::Cast(m_Context->GetObjectA(ids[index]));
        if (!parameter || parameter->GetGUID() != OXTYPE_FLOORGEOMETRY)
            continue;
        auto* value = static_cast<int*>(parameter->GetWriteDataPtr());
        // The size is checked before the data is read as an int.
        if (value && parameter->GetDataSize() >= static_cast<int>(sizeof(int)) && *value == OldBoundingBoxGeometry)
            *value = OX_FLOOR_BOUNDINGBOX;
    }
    ClearBorderCache();
    return OX_OK;
}

// Must run while the doomed objects still exist, because the flags are read through the raw
// pointers in the keys. It relies on those flags and ignores the list it is given.
OXERROR FloorManager::SequenceToBeDeleted(OX_ID*, int)
{
    // Keys are collected first because removing entries during the walk would disturb the
    // iterator.
    XArray<FloorMeshKey> doomed;
    for (auto it = m_BorderCache.Begin(); it != m_BorderCache.End(); ++it) {
        const FloorMeshKey& key = it.GetKey();
        if (key.Mesh->IsToBeDeleted() || key.Floor->IsToBeDeleted())
            doomed.PushBack(key);
    }
    for (const FloorMeshKey& key : doomed) {
        // The border is deleted before its entry goes, since the entry holds the only pointer to
        // it.
        delete *m_BorderCache.FindPtr(key);
        m_BorderCache.Remove(key);
    }
    return OX_OK;
}

void FloorManager::ClearBorderCache()
{
    for (FloorBorder* border : m_BorderCache)
        delete border;
    m_BorderCache.Clear();
}

void FloorManager::SetAngleLimit(float angle)
{
    // Keeps the angle between 0 and a right angle, so 2.0 becomes about 1.571 with a cosine near
    // 0. The angle and its cosine must change together, so later changes should go through this
    // method.
    m_AngleLimit = angle < 0.0f ? 0.0f : (angle > RightAngle ? RightAngle : angle);
    m_AngleLimitCosine = std::cos(m_AngleLimit);
}

int FloorManager::AddFloorObjectsByName(OXLevel* level, const char* substring, int geometry, int moving, int floorType,
                                        int useHierarchy, int firstContact)
{
    if (!level)
        return 0;
    const std::vector<OX3dEntity*> entities = NamedEntities(*level, substring);
    for (OX3dEntity* entity : entities)
        AddFloorObject(entity, geometry, moving, floorType, useHierarchy, firstContact);
    // Counts the entities whose name matched, whether or not each one received the attribute
    // parameter.
    return static_cast<int>(entities.size());
}

void FloorManager::AddFloorObject(OX3dEntity* entity, int geometry, int moving, int floorType, int useHierarchy,
                                  int firstContact)
{
    if (!entity)
        return;
    // The attribute has to be set first, because its parameter is what the five values are then
    // written to.
    entity->SetAttribute(m_FloorAttribute, 0);
    OXParameterOut* parameter = entity->GetAttributeParameter(m_FloorAttribute);
    if (!parameter)
        return;
    const OXStructHelper members(parameter);
    const int values[MemberCount] = { geometry, moving, floorType, useHierarchy, firstContact };
    // A structure member that cannot be found is skipped and the others are still written.
    for (int member = 0; member < MemberCount; ++member)
        if (OXParameter* value = members.GetMember(member))
            value->SetValue(&values[member], static_cast<int>(sizeof(int)));
}

int FloorManager::RemoveFloorObject(OX3dEntity* entity)
{
    return entity ? entity->RemoveAttribute(m_FloorAttribute) : 0;
}

int FloorManager::GetFloorObjectCount()
{
    return m_Context->GetAttributeManager()->GetAttributeListPtr(m_FloorAttribute).Size();
}

// An index follows the attribute manager's list, so it may name another floor once floors are
// added or removed. Out of range gives null.
OX3dEntity* FloorManager::GetFloorObject(int index)
{
    const XObjectPointerArray& floors = m_Context->GetAttributeManager()->GetAttributeListPtr(m_FloorAttribute);
    return index >= 0 && index < floors.Size() ? OX3dEntity::Cast(floors[index]) : nullptr;
}

int FloorManager::GetFloorObjectParameters(OX3dEntity* entity, int* geometry, int* moving, int* floorType,
                                           int* useHierarchy, int* firstContact)
{
    OXParameterOut* parameter = entity ? entity->GetAttributeParameter(m_FloorAttribute) : nullptr;
    if (!parameter)
        return 0;
    // Returns 1 without writing any output when the parameter has another type, so callers should
    // give the outputs starting values.
    if (parameter->GetGUID() != OXTYPE_FLOOR)
        return 1;
    const OXStructHelper members(parameter);
    int* values[MemberCount] = { geometry, moving, floorType, useHierarchy, firstContact };
    for (int member = 0; member < MemberCount; ++member) {
        OXParameter* value = members.GetMember(member);
        // Null output pointers are allowed, so a caller can ask for some of the values only.
        if (values[member] && value)
            value->GetValue(values[member], 1);
    }
    return 1;
}
