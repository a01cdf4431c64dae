// The collision manager's life cycle, its events and the obstacle lists;
// the tests are in CollisionIntersections.cpp, the detection in
// CollisionDetection.cpp and the queries in CollisionQueries.cpp.
#include "CollisionManager.h"

#include "CollisionsPlugin.h"
#include "NamedEntities.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXContext.h"
#include "OXParameterOut.h"
#include "OXStructHelper.h"
#include "XObjectPointerArray.h"

namespace {

constexpr const char* ObstacleCategory = "Collision Manager";
// Kept when the attribute manager clears its types.
constexpr OX_ATTRIBUT_FLAGS ObstacleAttributeFlags = 0x20;
// The fields follow the member order below: precision 2, then hierarchy on. An attribute set
// without further values starts with these, whereas ObstacleSettings' own defaults apply only
// where no value can be read.
constexpr const char* ObstacleDefaultValue = "2;TRUE";
// Earlier versions stored the faces precision as 4.
constexpr int OldFacesPrecision = 4;

// Positions of the members inside the obstacle struct parameter. SettingsOf reads and AddObstacle
// writes through them, so they must keep the order of ObstacleDefaultValue.
constexpr int ObstacleTypeMember = 0;
constexpr int UseHierarchyMember = 1;

// Writes one struct member as a raw int. A member the struct does not have is skipped without a
// report.
void WriteMember(const OXStructHelper& members, int member, int value)
{
    if (OXParameter* parameter = members.GetMember(member))
        parameter->SetValue(&value, static_cast<int>(sizeof(int)));
}

} // namespace

CollisionManager::CollisionManager(OXContext* context)
    : OXCollisionManager(context, COLLISION_MANAGER_GUID, "Collision Manager")
{
    context->RegisterNewManager(this);
}

// The manager owns the snapshot array. Deleting it is also fine before OnOXInit has run, as the
// pointer is still null then.
CollisionManager::~CollisionManager() { delete[] m_Snapshot; }

// Names the events this class overrides. A new event override needs its bit here as well.
uint32_t CollisionManager::GetValidFunctionsMask()
{
    return OXMANAGER_FUNC_PostProcess | OXMANAGER_FUNC_PreClearAll | OXMANAGER_FUNC_OnOXInit | OXMANAGER_FUNC_OnOXEnd |
           OXMANAGER_FUNC_OnOXPlay | OXMANAGER_FUNC_PostLaunchScene | OXMANAGER_FUNC_OnOXReset |
           OXMANAGER_FUNC_PostLoad;
}

// Replaces the array without copying, so all records are lost. m_SnapshotCount is left as it was,
// and both callers set it to 0 straight afterwards; otherwise GetSnapshot would search blank
// records.
void CollisionManager::ResetSnapshot(int capacity)
{
    delete[] m_Snapshot;
    m_Snapshot = new MovingObstacleRecord[capacity];
    m_SnapshotCapacity = capacity;
}

// Runs at start-up and again from PreClearAll, so each step has to bear repetition: the attribute
// ids are overwritten and the snapshot array is replaced by one of the initial capacity.
OXERROR CollisionManager::OnOXInit()
{
    OXAttributeManager* attributes = m_Context->GetAttributeManager();
    attributes->AddCategory(ObstacleCategory, 0);
    m_FixedAttribute =
        attributes->RegisterNewAttributeType("Fixed Obstacle", OXTYPE_OBSTACLE, OXCID_3DENTITY, ObstacleAttributeFlags);
    m_MovingAttribute = attributes->RegisterNewAttributeType("Moving Obstacle", OXTYPE_OBSTACLE, OXCID_3DENTITY,
                                                             ObstacleAttributeFlags);
    for (int attribute : { m_FixedAttribute, m_MovingAttribute }) {
        attributes->SetAttributeCategory(attribute, ObstacleCategory);
        attributes->SetAttributeDefaultValue(attribute, ObstacleDefaultValue);
    }
    // The last argument comes back as the callbacks' manager pointer, which is how the static
    // functions reach this object.
    attributes->SetAttributeCallbackFunction(m_FixedAttribute, FixedCallback, this);
    attributes->SetAttributeCallbackFunction(m_MovingAttribute, MovingCallback, this);
    ResetSnapshot(InitialSnapshotCapacity);
    m_SnapshotCount = 0;
    m_Index.EmptyLists();
    m_FixedObstaclesChanged = 0;
    return OX_OK;
}

// Only the contents go: the snapshot array and the attribute ids stay until the next OnOXInit or
// the destructor.
OXERROR CollisionManager::OnOXEnd()
{
    m_Index.Clear();
    m_SnapshotCount = 0;
    return OX_OK;
}

// Empties the index before the objects go, which lets AttributeChanged ignore the removals that
// arrive during the clearing. The attribute types and callbacks are then set up anew.
OXERROR CollisionManager::PreClearAll()
{
    m_Index.Clear();
    m_SnapshotCount = 0;
    return OnOXInit();
}

// Touches the moving obstacles only. The flag is or-ed in, so the entity's other flags survive.
OXERROR CollisionManager::OnOXReset()
{
    for (OXObject* object : ListOf(m_MovingAttribute, 0))
        if (OX3dEntity* entity = OX3dEntity::Cast(object))
            entity->SetEntityFlags(entity->GetEntityFlags() | OX_3DENTITY_KEEPSLASTFRAMEMATRIX);
    return OX_OK;
}

// Rebuilds the index from the attribute lists rather than from the difference between the two
// scenes, so neither argument is used.
OXERROR CollisionManager::PostLaunchScene(OXScene*, OXScene*)
{
    m_Index.Clear();
    // Pass 0 takes the fixed obstacles and pass 1 the moving ones; the same number tells the index
    // which kind it is adding.
    for (int moving = 0; moving < 2; ++moving) {
        // The index reads the hierarchy flag for the box, so it goes first.
        for (OXObject* object : ListOf(moving ? m_MovingAttribute : m_FixedAttribute, 0)) {
            OX3dEntity* entity = OX3dEntity::Cast(object);
            if (!entity)
                continue;
            const uint32_t flags = entity->GetEntityFlags();
            // The flag is cleared as well as set, so an entity whose setting was switched off does
            // not keep an old hierarchy flag.
            entity->SetEntityFlags(SettingsOf(entity).UseHierarchy ? flags | OX_3DENTITY_HIERARCHICALOBSTACLE
                                                                   : flags & ~OX_3DENTITY_HIERARCHICALOBSTACLE);
            m_Index.Add(entity, moving);
        }
    }
    return OX_OK;
}

OXERROR CollisionManager::OnOXPlay()
{
    m_Index.Refresh();
    return OX_OK;
}

// Brings loaded precision parameters up to the current numbering. Both local and output parameters
// are searched, since either class can hold a precision value, and parameters of other types are
// passed over even if they hold a 4.
OXERROR CollisionManager::PostLoad()
{
    for (OX_CLASSID classId : { OXCID_PARAMETERLOCAL, OXCID_PARAMETEROUT }) {
        const int count = m_Context->GetObjectsCountByClassID(classId);
        const OX_ID* ids = m_Context->GetObjectsListByClassID(classId);
        for (int index = 0; ids && index < count; ++index) {
            OXParameter* parameter = OXParameter::Cast(m_Context->GetObjectA(ids[index]));
            if (!parameter || (parameter->GetGUID() != OXTYPE_GEOMETRYPRECISION &&
                               parameter->GetGUID() != OXTYPE_GEOMETRYPRECISIONBEHAVIORAL))
                continue;
            int value = 0;
            // A value that cannot be read is left alone, like any value other than the old one.
            if (parameter->GetValue(&value, 0) == OX_OK && value == OldFacesPrecision) {
                const int faces = OX_GEOMETRY_FACES;
                parameter->SetValue(&faces, static_cast<int>(sizeof(int)));
            }
        }
    }
    return OX_OK;
}

// Closes the frame: records where each moving obstacle stands, for GetSnapshot to answer from
// during the next frame, then brings the index up to date.
OXERROR CollisionManager::PostProcess()
{
    const XObjectPointerArray& moving = ListOf(m_MovingAttribute, 0);
    if (moving.Size() > m_SnapshotCapacity) {
        // Doubles until the list fits: with capacity 8 and 20 moving obstacles it goes to 16, then
        // 32. The array does not shrink here; only OnOXInit returns it to the initial size.
        int capacity = m_SnapshotCapacity > 0 ? m_SnapshotCapacity : InitialSnapshotCapacity;
        while (capacity < moving.Size())
            capacity *= 2;
        ResetSnapshot(capacity);
    }
    m_SnapshotCount = 0;
    for (OXObject* object : moving) {
        OX3dEntity* entity = OX3dEntity::Cast(object);
        if (!entity)
            continue;
        // The count rises only for objects that are 3D entities, so it can stay below the list's
        // size but not pass the capacity checked above.
        MovingObstacleRecord& record = m_Snapshot[m_SnapshotCount++];
        record.ObjectId = entity->GetID();
        record.WorldMatrix = entity->GetWorldMatrix();
        record.Box = entity->GetHierarchicalBox(0);
    }
    // However many fixed obstacles were added during the frame, the index is refreshed for them
    // once.
    if (m_FixedObstaclesChanged) {
        m_FixedObstaclesChanged = 0;
        m_Index.Refresh();
    }
    // Counterpart of the GrowMovingBoxes calls that the queries make before they read the index.
    m_Index.ResetMovingBoxes();
    return OX_OK;
}

// Linear search by id. Null means the entity was not a moving obstacle at the last PostProcess,
// for instance because it became one since. The pointer leads into the snapshot array, so do not
// keep it past the next PostProcess or OnOXInit.
const MovingObstacleRecord* CollisionManager::GetSnapshot(OX_ID id) const
{
    for (int index = 0; index < m_SnapshotCount; ++index)
        if (m_Snapshot[index].ObjectId == id)
            return &m_Snapshot[index];
    return nullptr;
}

void CollisionManager::FixedCallback(int attributeType, int event, OXBeObject* object, void* manager)
{
    static_cast<CollisionManager*>(manager)->AttributeChanged(attributeType, event, object);
}

void CollisionManager::MovingCallback(int attributeType, int event, OXBeObject* object, void* manager)
{
    static_cast<CollisionManager*>(manager)->AttributeChanged(attributeType, event, object);
}

// Keeps the index in step with the attributes, whoever sets or removes them. Event 0 is a removal;
// any other value means the attribute was set.
void CollisionManager::AttributeChanged(int attributeType, int event, OXBeObject* object)
{
    OX3dEntity* entity = OX3dEntity::Cast(object);
    if (!entity)
        return;
    if (!event) {
        // During a clear-all PreClearAll has already emptied the index, so there is nothing to
        // take out.
        if (!m_Context->IsInClearAll())
            m_Index.Remove(entity);
        return;
    }
    const bool moving = attributeType == m_MovingAttribute;
    if (!moving)
        m_FixedObstaclesChanged = 1;
    // An entity is one kind of obstacle at a time; losing the other
    // attribute takes it out of the index first.
    const int other = moving ? m_FixedAttribute : m_MovingAttribute;
    if (entity->HasAttribute(other))
        entity->RemoveAttribute(other);
    // Has to come after the removal above: the removal event takes the entity out of the index
    // whichever attribute it lost, and would undo an earlier Add.
    m_Index.Add(entity, moving ? 1 : 0);
}

// Returns the attribute manager's own list, not a copy. A loop that removes attributes must not
// run over it; RemoveAllObstacles works on a separate array for that reason.
const XObjectPointerArray& CollisionManager::ListOf(int attributeType, int global)
{
    OXAttributeManager* attributes = m_Context->GetAttributeManager();
    return global ? attributes->GetGlobalAttributeListPtr(attributeType)
                  : attributes->GetAttributeListPtr(attributeType);
}

// A null entity, one without either attribute or a parameter of another type yields the default
// settings. A single missing member leaves just its own field at the default.
ObstacleSettings CollisionManager::SettingsOf(OX3dEntity* entity)
{
    ObstacleSettings settings;
    OXParameterOut* parameter = nullptr;
    if (entity) {
        parameter = entity->GetAttributeParameter(m_MovingAttribute);
        if (!parameter)
            parameter = entity->GetAttributeParameter(m_FixedAttribute);
    }
    if (!parameter || parameter->GetGUID() != OXTYPE_OBSTACLE)
        return settings;
    const OXStructHelper members(parameter);
    if (OXParameter* precision = members.GetMember(ObstacleTypeMember))
        precision->GetValue(&settings.Precision, 1);
    if (OXParameter* hierarchy = members.GetMember(UseHierarchyMember))
        hierarchy->GetValue(&settings.UseHierarchy, 1);
    return settings;
}

void CollisionManager::AddObstacle(OX3dEntity* entity, int moving, int geometryPrecision, int useHierarchy)
{
    if (!entity)
        return;
    const int attribute = moving ? m_MovingAttribute : m_FixedAttribute;
    // Set first, because the parameter filled below belongs to the attribute. Indexing and
    // dropping the other kind are left to AttributeChanged.
    entity->SetAttribute(attribute, 0);
    OXParameterOut* parameter = entity->GetAttributeParameter(attribute);
    if (!parameter || parameter->GetGUID() != OXTYPE_OBSTACLE)
        return;
    const OXStructHelper members(parameter);
    WriteMember(members, ObstacleTypeMember, geometryPrecision);
    WriteMember(members, UseHierarchyMember, useHierarchy);
}

// Returns how many entities matched the name, including those that were obstacles already.
int CollisionManager::AddObstaclesByName(OXLevel* level, const char* substring, int moving, int geometryPrecision,
                                         int useHierarchy)
{
    if (!level)
        return 0;
    const std::vector<OX3dEntity*> entities = NamedEntities(*level, substring);
    for (OX3dEntity* entity : entities)
        AddObstacle(entity, moving, geometryPrecision, useHierarchy);
    return static_cast<int>(entities.size());
}

// One branch is enough because AttributeChanged lets an entity carry only one of the two
// attributes. The index entry goes through the removal callback.
void CollisionManager::RemoveObstacle(OX3dEntity* entity)
{
    if (!entity)
        return;
    if (entity->HasAttribute(m_FixedAttribute))
        entity->RemoveAttribute(m_FixedAttribute);
    else if (entity->HasAttribute(m_MovingAttribute))
        entity->RemoveAttribute(m_MovingAttribute);
}

void CollisionManager::RemoveAllObstacles(int global)
{
    OXAttributeManager* attributes = m_Context->GetAttributeManager();
    int types[2] = { m_FixedAttribute, m_MovingAttribute };
    // Held by value, since each removal below changes the attribute manager's lists.
    const XObjectPointerArray obstacles =
        global ? attributes->FillListByGlobalAttributes(types, 2) : attributes->FillListByAttributes(types, 2);
    for (OXObject* object : obstacles)
        RemoveObstacle(OX3dEntity::Cast(object));
}

// Asks about one kind only: a fixed obstacle gives 0 when moving is set. A null entity gives 0
// too.
int CollisionManager::IsObstacle(OX3dEntity* entity, int moving)
{
    return entity && entity->HasAttribute(moving ? m_MovingAttribute : m_FixedAttribute) ? 1 : 0;
}

int CollisionManager::GetFixedObstacleCount(int global) { return ListOf(m_FixedAttribute, global).Size(); }

OX3dEntity* CollisionManager::GetFixedObstacle(int index, int global)
{
    const XObjectPointerArray& list = ListOf(m_FixedAttribute, global);
    return index >= 0 && index < list.Size() ? OX3dEntity::Cast(list[index]) : nullptr;
}

int CollisionManager::GetMovingObstacleCount(int global) { return ListOf(m_MovingAttribute, global).Size(); }

OX3dEntity* CollisionManager::GetMovingObstacle(int index, int global)
{
    const XObjectPointerArray& list = ListOf(m_MovingAttribute, global);
    return index >= 0 && index < list.Size() ? OX3dEntity::Cast(list[index]) : nullptr;
}

int CollisionManager::GetObstacleCount(int global)
{
    return GetFixedObstacleCount(global) + GetMovingObstacleCount(global);
}

// Numbers the fixed obstacles first and the moving ones after them. With 3 fixed and 2 moving,
// index 4 is moving obstacle 1, while index 5 becomes moving index 2 and gives null. A negative
// index goes to GetFixedObstacle, which also returns null.
OX3dEntity* CollisionManager::GetObstacle(int index, int global)
{
    const int fixed = GetFixedObstacleCount(global);
    return index < fixed ? GetFixedObstacle(index, global) : GetMovingObstacle(index - fixed, global);
}
