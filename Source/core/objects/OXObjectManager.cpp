/*
 * Maps ids to live objects through a table indexed by id, and keeps a list of ids per class for
 * queries by class, type and name. Registration fills the table and the lists; deletion marks
 * objects, takes them out of the class lists, notifies, and then destroys them. Ids can outlive
 * their objects in these lists, so lookups resolve each id again and pass over the ones that name
 * nothing. An optional name index speeds up searches by name and class, and is dropped whenever a
 * change could make its positions wrong. Deletions queued during a frame are carried out in
 * PostProcess.
 */
#include "OXObjectManager.h"

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "OXBehavior.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependencies.h"
#include "OXObject.h"
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OXMaterial.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"
#include "OXSceneObject.h"
#include "XObjectPointerArray.h"

namespace {

constexpr uint32_t InitialTableCapacity = 1000;
// Ids stay sequential whatever the storage does; the table grows at least by
// this many entries and otherwise doubles, so filling it is linear.
constexpr uint32_t MinimumTableGrowth = 100;

bool SameName(const OXObject* object, const char* name)
{
    const char* objectName = object->GetName();
    return objectName && std::strcmp(objectName, name) == 0;
}

// Shorter lists are scanned: their scan costs less than a hash.
constexpr int SmallestIndexedList = 32;
// A rename is looked for among this many entries not yet indexed before the
// list's index is dropped instead.
constexpr int LongestSearchedTail = 16;

// Equal hashes do not prove equal names, so the lookups compare the text as well. The cast keeps
// bytes above 127 from being sign-extended, which would make the result depend on the platform's
// char.
uint32_t NameHash(const char* name)
{
    uint32_t hash = 2166136261u;
    for (; *name; ++name)
        hash = (hash ^ static_cast<uint8_t>(*name)) * 16777619u;
    return hash;
}

} // namespace

// The table starts zeroed, so an id not handed out yet reads as null. Class lists are sized from
// the classes known now; ListInClass adds room for later ones.
OXObjectManager::OXObjectManager(OXContext* context)
    : OXBaseManager(context, OBJECT_MANAGER_GUID, "Object Manager"), m_ObjectAppData(16), m_SingleObjectActivity(16)
{
    m_ObjectTable = new OXObject*[InitialTableCapacity]();
    m_TableCapacity = InitialTableCapacity;
    const int classCount = OXGetClassIdentifierBound();
    m_ClassLists.Resize(classCount > 0 ? classCount : 0);
    if (m_Context)
        m_Context->RegisterNewManager(this);
}

// Each list asked about holds, for every name, the first position of a
// live object with that name among its first Indexed entries; the entries
// after them are indexed when the list is next asked about.
struct OXObjectManager::NameIndex
{
    // Position is an index into the class list, not an id. The stored hash lets most mismatches be
    // rejected without comparing text, and lets the slots be enlarged without reading the names
    // again.
    struct Slot
    {
        uint32_t Hash;
        int32_t Position; // -1: empty
    };

    struct OfList
    {
        bool Built = false;
        // The list holds an object with a shared name, or one of another
        // class under a stale id: it is scanned until the index is dropped.
        bool Scanned = false;
        // Entries of the class list before this position have been looked at; a search has only to
        // index those from here on.
        int Indexed = 0;
        // Distinct names held in Slots, which decides when the slots must grow.
        int Count = 0;
        std::vector<Slot> Slots;

        // Setting Indexed back to 0 makes the next search index the list from its start.
        void Drop()
        {
            Built = Scanned = false;
            Indexed = Count = 0;
            Slots.clear();
        }
    };

    std::vector<OfList> Lists;

    void DropAll()
    {
        for (OfList& list : Lists)
            list.Drop();
    }
};

// Frees the queued deletions without carrying them out, and the table without deleting the objects
// it names. Objects have to be destroyed beforehand, for instance by DeleteAllObjects.
OXObjectManager::~OXObjectManager()
{
    delete m_NameIndex;
    for (XArray<OXDeferredDeletion*>& deletions : m_DeferredDeletions) {
        for (OXDeferredDeletion* deletion : deletions)
            delete deletion;
        deletions.Clear();
    }
    delete[] m_LoadTable;
    delete[] m_ObjectTable;
    NoteTableRemoval();
}

std::atomic<uint32_t> OXObjectManager::s_RemovalStamp{ 1 };

// The stamp is shared by all managers and moves on with every call until it reaches
// RemovalStampSpent, where it stays rather than wrapping round to a value seen before. A failed
// exchange reloads the stamp, so the loop tries again from the current value. Relaxed order makes
// the count itself atomic but orders no other memory.
void OXObjectManager::NoteTableRemoval()
{
    uint32_t stamp = s_RemovalStamp.load(std::memory_order_relaxed);
    while (stamp != RemovalStampSpent &&
           !s_RemovalStamp.compare_exchange_weak(stamp, stamp + 1, std::memory_order_relaxed)) {
    }
}

uint32_t OXObjectManager::GetValidFunctionsMask() { return OXMANAGER_FUNC_PostProcess | OXMANAGER_FUNC_OnOXReset; }

// Registration

void OXObjectManager::GrowObjectTable(uint32_t wanted)
{
    // The capacity must end up above the wanted id, since the id is used directly as an index:
    // with 1000 entries, id 999 fits and id 1000 makes the table 2000. The added entries are
    // zeroed and read as null.
    uint32_t capacity = m_TableCapacity;
    while (capacity <= wanted)
        capacity += capacity > MinimumTableGrowth ? capacity : MinimumTableGrowth;
    OXObject** table = new OXObject*[capacity]();
    if (m_ObjectTable)
        std::memcpy(table, m_ObjectTable, m_TableCapacity * sizeof(OXObject*));
    delete[] m_ObjectTable;
    m_ObjectTable = table;
    m_TableCapacity = capacity;
}

// An id given back, or a table that must grow first.
OX_ID OXObjectManager::RegisterObjectElsewhere(OXObject* object)
{
    OX_ID id = 0;
    if (!m_FreeIds.IsEmpty()) {
        // The id given back last is taken first. m_LastID stays as it is, because a reused id
        // already lies within its range.
        id = m_FreeIds.Back();
        m_FreeIds.PopBack();
        // A stale entry of some list may name the id again.
        DropNameIndexes();
    } else {
        id = m_LastID + 1;
        if (id >= m_TableCapacity)
            GrowObjectTable(id);
        // Raised only after the table has grown, so an allocation that throws leaves both the
        // table and the last id as they were.
        m_LastID = id;
    }
    m_ObjectTable[id] = object;
    return id;
}

std::atomic<uint32_t> OXObjectManager::s_LastCreationSerial{0};
thread_local OXObjectManager::SerialRun OXObjectManager::s_ReservedSerials;

// The pointer goes into m_ClassLists, so do not hold it across a Resize of that array, which may
// move the lists.
XObjectArray* OXObjectManager::ClassList(OX_CLASSID classId)
{
    if (classId < 0 || classId >= m_ClassLists.Size())
        return nullptr;
    return &m_ClassLists[classId];
}

// The object must already have its id, since both lists store ids and not pointers.
void OXObjectManager::FinishRegisterObjectElsewhere(OXObject* object)
{
    if (!object)
        return;
    if (object->IsDynamic())
        m_DynamicObjects.PushBack(object->GetID());
    ListInClass(object, object->GetClassID());
}

// A negative class id is not listed at all: it passes the size check and ClassList then answers
// null.
void OXObjectManager::ListInClass(OXObject* object, OX_CLASSID classId)
{
    // A class registered after the context was built has no list yet.
    if (classId >= m_ClassLists.Size())
        m_ClassLists.Resize(classId + 1);
    if (XObjectArray* list = ClassList(classId))
        list->PushBack(object->GetID());
}

// Clears the table entry and the per-object data, but does not delete the object. The id also
// stays in its class list and the dynamic list until those are compacted, which is why their
// readers must expect ids that name nothing.
void OXObjectManager::UnRegisterObject(OX_ID id)
{
    if (id == 0 || id >= m_TableCapacity || !m_ObjectTable)
        return;
    OXObject* object = m_ObjectTable[id];
    // No id is queued during a clear, because ClearAllObjects lowers m_LastID itself. If id 50
    // were queued and m_LastID fell to 10, 50 would be handed out once from the queue and again
    // when counting reached it.
    if (object && (object->GetObjectFlags() & OX_OBJECT_REUSEID) && !(m_Context && m_Context->IsInClearAll()))
        m_FreeIds.PushBack(id);
    m_ObjectTable[id] = nullptr;
    ++m_TableRemovals;
    NoteTableRemoval();
    DropNameIndexes();
    // Most objects have neither: an empty table is not searched.
    if (m_ObjectAppData.Size() > 0)
        m_ObjectAppData.Remove(id);
    if (m_SingleObjectActivity.Size() > 0)
        m_SingleObjectActivity.Remove(id);
}

// Lookup

int OXObjectManager::IsObjectSafe(OXObject* object) const
{
    // Compares addresses without reading the object, so the pointer may already be dangling. The
    // cost is a scan of the whole table, and a new object at the same address also answers 1.
    if (!object || !m_ObjectTable)
        return 0;
    for (uint32_t id = 0; id <= m_LastID; ++id)
        if (m_ObjectTable[id] == object)
            return 1;
    return 0;
}

int OXObjectManager::GetObjectsCountByClassID(OX_CLASSID classId) const
{
    if (classId < 0 || classId >= m_ClassLists.Size())
        return 0;
    return m_ClassLists[classId].Size();
}

// Returns the list's own storage rather than a copy. Registering or deleting objects of the class
// can move or shorten it, so do not hold the pointer across either.
OX_ID* OXObjectManager::GetObjectsListByClassID(OX_CLASSID classId)
{
    XObjectArray* list = ClassList(classId);
    return list ? list->Begin() : nullptr;
}

// With a null buffer this just counts, so a caller can ask for the size first and then pass a
// buffer with that much room; nothing here checks the room. The ids are copied unresolved and may
// include some whose object is gone.
int OXObjectManager::ObjectsByClass(OX_CLASSID classId, int derived, OX_ID* objects)
{
    if (classId < 0 || classId >= m_ClassLists.Size())
        return 0;
    if (!derived) {
        const XObjectArray& list = m_ClassLists[classId];
        if (objects && list.Size() > 0)
            std::memcpy(objects, list.Begin(), static_cast<size_t>(list.Size()) * sizeof(OX_ID));
        return list.Size();
    }
    int count = 0;
    for (OX_CLASSID candidate = 1; candidate < m_ClassLists.Size(); ++candidate) {
        if (!OXIsChildClassOf(candidate, classId))
            continue;
        const XObjectArray& list = m_ClassLists[candidate];
        if (objects && list.Size() > 0)
            std::memcpy(objects + count, list.Begin(), static_cast<size_t>(list.Size()) * sizeof(OX_ID));
        count += list.Size();
    }
    return count;
}

// Unlike ObjectsByClass, this resolves the ids and leaves out those that name nothing. Results are
// added behind whatever the array already holds.
OXERROR OXObjectManager::GetObjectListByType(OX_CLASSID classId, XObjectPointerArray& objects, int derived)
{
    if (classId < 0 || classId >= m_ClassLists.Size())
        return OXERR_INVALIDPARAMETER;
    for (OX_CLASSID candidate = derived ? 0 : classId; candidate < m_ClassLists.Size(); ++candidate) {
        if (candidate != classId && (!derived || !OXIsChildClassOf(candidate, classId)))
            continue;
        for (OX_ID id : m_ClassLists[candidate])
            if (OXObject* object = GetObjectA(id))
                objects.PushBack(object);
        if (!derived)
            break;
    }
    return OX_OK;
}

OXERROR OXObjectManager::GetRootEntities(XObjectPointerArray& entities)
{
    for (OX_CLASSID classId = 1; classId < m_ClassLists.Size(); ++classId) {
        if (!OXIsChildClassOf(classId, OXCID_3DENTITY))
            continue;
        for (OX_ID id : m_ClassLists[classId])
            if (OX3dEntity* entity = OX3dEntity::Cast(GetObjectA(id)); entity && !entity->GetParent())
                entities.PushBack(entity);
    }
    return OX_OK;
}

// Passing the previous result continues the search at the next id, so repeated calls walk through
// all objects of that name in id order. Objects without a name do not match.
OXObject* OXObjectManager::GetObjectByName(const char* name, OXObject* previous)
{
    if (!name || !m_ObjectTable)
        return nullptr;
    for (OX_ID id = previous ? previous->GetID() + 1 : 1; id <= m_LastID; ++id) {
        OXObject* object = m_ObjectTable[id];
        if (object && SameName(object, name))
            return object;
    }
    return nullptr;
}

OXObject* OXObjectManager::FindNamed(const XObjectArray& list, int start, const char* name) const
{
    for (int index = start; index < list.Size(); ++index) {
        OXObject* object = GetObjectA(list[index]);
        if (object && SameName(object, name))
            return object;
    }
    return nullptr;
}

OXObject* OXObjectManager::GetObjectByName(const char* name, OX_CLASSID classId, OXObject* previous)
{
    const XObjectArray* list = ClassList(classId);
    if (!name || !list)
        return nullptr;
    // The index knows just the first position of a name, so a search that continues after an
    // earlier result has to scan the list.
    if (m_NameIndex && !previous)
        return FindIndexed(classId, *list, name);
    const int previousIndex = previous ? list->GetPosition(previous->GetID()) : -1;
    return FindNamed(*list, previousIndex + 1, name);
}

// Openings nest: the first creates the index and the close that matches it frees it. The lists are
// indexed later, when first searched.
void OXObjectManager::OpenNameIndex()
{
    if (m_NameIndexOpenings++ == 0)
        m_NameIndex = new NameIndex;
}

void OXObjectManager::CloseNameIndex()
{
    if (m_NameIndexOpenings > 0 && --m_NameIndexOpenings == 0) {
        delete m_NameIndex;
        m_NameIndex = nullptr;
        m_NameIndexBuilt = false;
    }
}

// The index stays open but empty, so the next search of a list builds it afresh from the current
// entries.
void OXObjectManager::DropNameIndexes()
{
    if (m_NameIndex)
        m_NameIndex->DropAll();
    m_NameIndexBuilt = false;
}

// Brings the list's index up to date with the entries added since the last search, then looks the
// name up. It must give the same answer as FindNamed from the start of the list, so it falls back
// to that scan wherever the index cannot promise this.
OXObject* OXObjectManager::FindIndexed(OX_CLASSID classId, const XObjectArray& list, const char* name)
{
    if (list.Size() < SmallestIndexedList)
        return FindNamed(list, 0, name);
    std::vector<NameIndex::OfList>& lists = m_NameIndex->Lists;
    if (static_cast<size_t>(classId) >= lists.size())
        lists.resize(static_cast<size_t>(classId) + 1);
    NameIndex::OfList& index = lists[static_cast<size_t>(classId)];
    if (index.Scanned)
        return FindNamed(list, 0, name);

    // Open addressing with linear probing. The slot count is 64 doubled some number of times, so
    // the mask stands in for a modulo, and since at most half the slots are filled the probe
    // always reaches an empty one.
    auto insert = [&index](uint32_t hash, int32_t position) {
        const size_t mask = index.Slots.size() - 1;
        size_t slot = hash & mask;
        while (index.Slots[slot].Position >= 0)
            slot = (slot + 1) & mask;
        index.Slots[slot] = { hash, position };
    };
    if (!index.Built) {
        index.Built = true;
        m_NameIndexBuilt = true;
        // Room for twice the list's size keeps the slots at most half full at first: a list of 100
        // gets 256 slots, since 128 is still below 200.
        size_t capacity = 64;
        while (capacity < static_cast<size_t>(list.Size()) * 2)
            capacity *= 2;
        index.Slots.assign(capacity, { 0, -1 });
    }
    for (int position = index.Indexed; position < list.Size(); ++position) {
        OXObject* object = GetObjectA(list[position]);
        if (!object)
            continue;
        if ((object->GetObjectFlags() & OX_OBJECT_NAMESHARED) || object->GetClassID() != classId) {
            index.Drop();
            // Has to follow Drop, which clears this flag too.
            index.Scanned = true;
            return FindNamed(list, 0, name);
        }
        const char* objectName = object->GetName();
        if (!objectName)
            continue;
        const uint32_t hash = NameHash(objectName);
        const size_t mask = index.Slots.size() - 1;
        bool known = false;
        // A name already present keeps its earlier position, so the index returns the first object
        // of that name as a scan would. The object at an indexed position can be read without a
        // null check because UnRegisterObject drops the index whenever an entry leaves the table.
        for (size_t slot = hash & mask; index.Slots[slot].Position >= 0 && !known; slot = (slot + 1) & mask)
            known = index.Slots[slot].Hash == hash &&
                    std::strcmp(GetObjectA(list[index.Slots[slot].Position])->GetName(), objectName) == 0;
        if (known)
            continue;
        // With 64 slots, the 33rd name doubles them to 128. After the swap, old holds the former
        // entries and index.Slots the larger empty array they are inserted into again.
        if (static_cast<size_t>(index.Count + 1) * 2 > index.Slots.size()) {
            std::vector<NameIndex::Slot> old(index.Slots.size() * 2, { 0, -1 });
            old.swap(index.Slots);
            for (const NameIndex::Slot& entry : old)
                if (entry.Position >= 0)
                    insert(entry.Hash, entry.Position);
        }
        insert(hash, position);
        ++index.Count;
    }
    index.Indexed = list.Size();

    const uint32_t hash = NameHash(name);
    const size_t mask = index.Slots.size() - 1;
    // An empty slot ends the search. Entries are not removed one by one, so no gap can cut a chain
    // short.
    for (size_t slot = hash & mask; index.Slots[slot].Position >= 0; slot = (slot + 1) & mask) {
        if (index.Slots[slot].Hash != hash)
            continue;
        OXObject* object = GetObjectA(list[index.Slots[slot].Position]);
        if (object && SameName(object, name))
            return object;
    }
    return nullptr;
}

// Must be called while an index is open and before the object takes the new name, because it
// compares the name the object still has with the one it is about to get.
void OXObjectManager::ForgetRenamed(OXObject* object, const char* name, int shared)
{
    const OX_CLASSID classId = object->GetClassID();
    std::vector<NameIndex::OfList>& lists = m_NameIndex->Lists;
    // A list marked Scanned is not Built and also returns here: its scans read the names as they
    // are, so a rename cannot mislead them.
    if (classId < 0 || static_cast<size_t>(classId) >= lists.size() || !lists[static_cast<size_t>(classId)].Built)
        return;
    const char* current = object->GetName();
    // A rename to the same text changes nothing in the index, unless the old or the new name is
    // shared.
    if (!shared && !(object->GetObjectFlags() & OX_OBJECT_NAMESHARED) &&
        (current && name ? std::strcmp(current, name) == 0 : current == name))
        return;
    NameIndex::OfList& index = lists[static_cast<size_t>(classId)];
    // An object not indexed yet is indexed under the name it has then.
    const XObjectArray& list = m_ClassLists[classId];
    // With 100 entries of which 90 are indexed, the last 10 are searched for the object. With 80
    // indexed, the 20 left exceed the limit and the index is dropped without looking.
    if (list.Size() - index.Indexed <= LongestSearchedTail)
        for (int position = index.Indexed; position < list.Size(); ++position)
            if (list[position] == object->GetID())
                return;
    index.Drop();
}

OXObject* OXObjectManager::GetObjectByNameAndParentClass(const char* name, OX_CLASSID classId, OXObject* previous)
{
    if (!name || classId < 0 || classId >= m_ClassLists.Size())
        return nullptr;
    // The search goes class by class, so continuing after an earlier result starts in that
    // object's class, just behind it. The classes before it were exhausted by the earlier calls.
    const OX_CLASSID firstClass = previous ? previous->GetClassID() : 0;
    for (OX_CLASSID candidate = firstClass < 0 ? 0 : firstClass; candidate < m_ClassLists.Size(); ++candidate) {
        if (!OXIsChildClassOf(candidate, classId))
            continue;
        const XObjectArray& list = m_ClassLists[candidate];
        int start = 0;
        if (previous && candidate == firstClass)
            start = list.GetPosition(previous->GetID()) + 1;
        if (OXObject* object = FindNamed(list, start, name))
            return object;
    }
    return nullptr;
}

// Compacts the array in place, in order, and returns how many ids resolved. Entries beyond that
// count are leftovers to be cut off by the caller: 4, 9, 6 with 9 gone becomes 4, 6, 6 and returns
// 2.
int OXObjectManager::CheckIDArray(OX_ID* ids, int count)
{
    if (!ids || count <= 0)
        return 0;
    int kept = 0;
    for (int index = 0; index < count; ++index)
        if (GetObjectA(ids[index]))
            ids[kept++] = ids[index];
    return kept;
}

// Also drops objects that are marked but still alive, so lists can be compacted before the objects
// are destroyed.
int OXObjectManager::CheckIDArrayPredeleted(OX_ID* ids, int count)
{
    if (!ids || count <= 0)
        return 0;
    int kept = 0;
    for (int index = 0; index < count; ++index) {
        OXObject* object = GetObjectA(ids[index]);
        if (object && !object->IsToBeDeleted())
            ids[kept++] = ids[index];
    }
    return kept;
}

// Dynamic objects

void OXObjectManager::SetDynamic(OXObject* object)
{
    // The flag and the list change together, and the flag check keeps an id from being listed
    // twice.
    if (!object || object->IsDynamic())
        return;
    object->ModifyObjectFlags(OX_OBJECT_DYNAMIC, 0);
    m_DynamicObjects.PushBack(object->GetID());
}

void OXObjectManager::UnSetDynamic(OXObject* object)
{
    if (!object || !object->IsDynamic())
        return;
    object->ModifyObjectFlags(0, OX_OBJECT_DYNAMIC);
    m_DynamicObjects.Remove(object->GetID());
}

OX_ID OXObjectManager::GetDynamicID(int index) const
{
    if (index < 0 || index >= m_DynamicObjects.Size())
        return 0;
    return m_DynamicObjects[index];
}

// Load sessions

void OXObjectManager::StartLoadSession(uint32_t count)
{
    // A session already running keeps its table; a second start does not replace it.
    if (m_InLoadSession)
        return;
    delete[] m_LoadTable;
    m_LoadTable = nullptr;
    m_LoadTableSize = 0;
    if (count > 0) {
        // Entries start at 0, so an index not yet mapped resolves to no object. If the allocation
        // fails the session still opens, with size 0, and RealId answers 0 for every index.
        m_LoadTable = new (std::nothrow) OX_ID[count]();
        if (m_LoadTable)
            m_LoadTableSize = count;
    }
    m_InLoadSession = 1;
}

// Outside a load session the value is taken to be an id already and comes back unchanged.
OX_ID OXObjectManager::RealId(uint32_t fileIndex) const
{
    if (!m_InLoadSession)
        return fileIndex;
    if (!m_LoadTable || fileIndex >= m_LoadTableSize)
        return 0;
    return m_LoadTable[fileIndex];
}

void OXObjectManager::EndLoadSession()
{
    delete[] m_LoadTable;
    m_LoadTable = nullptr;
    m_LoadTableSize = 0;
    m_InLoadSession = 0;
}

// Global indices

int OXObjectManager::GetSceneGlobalIndex()
{
    const int index = m_SceneGlobalIndices.GetUnsetBitPosition(0);
    m_SceneGlobalIndices.Set(index);
    return index;
}

void OXObjectManager::ReleaseSceneGlobalIndex(int index) { m_SceneGlobalIndices.Unset(index); }

uint32_t OXObjectManager::GetGroupGlobalIndex()
{
    const int index = m_GroupGlobalIndices.GetUnsetBitPosition(0);
    m_GroupGlobalIndices.Set(index);
    return static_cast<uint32_t>(index);
}

void OXObjectManager::ReleaseGroupGlobalIndex(uint32_t index)
{
    if (index < static_cast<uint32_t>(m_GroupGlobalIndices.Size()))
        m_GroupGlobalIndices.Unset(static_cast<int>(index));
}

// Per-object tables

void OXObjectManager::SetObjectAppData(OX_ID id, void* data) { m_ObjectAppData.Insert(id, data); }

// Null means either no entry or a stored null. The manager keeps just the pointer: removing an
// entry does not free what it points to.
void* OXObjectManager::GetObjectAppData(OX_ID id) const
{
    void* const* data = m_ObjectAppData.FindPtr(id);
    return data ? *data : nullptr;
}

void OXObjectManager::AddSingleObjectActivity(OXSceneObject* object, uint32_t flags)
{
    if (object)
        m_SingleObjectActivity.Insert(object->GetID(), flags);
}

int OXObjectManager::GetSingleObjectActivity(OXSceneObject* object, uint32_t& flags) const
{
    if (!object)
        return 0;
    return m_SingleObjectActivity.LookUp(object->GetID(), flags) ? 1 : 0;
}

// Deferred deletions

OXDeferredDeletion::~OXDeferredDeletion() { delete m_Dependencies; }

// The options value picks one of four queues. A queued record belongs to the manager, which
// deletes it after running it; one with larger options is not taken and stays with its caller.
void OXObjectManager::RegisterDeletion(OXDeferredDeletion* deletion)
{
    if (deletion && deletion->m_Options < 4)
        m_DeferredDeletions[deletion->m_Options].PushBack(deletion);
}

// Matches the same dependencies object by address, not one with equal contents.
OXDeferredDeletion* OXObjectManager::MatchDeletion(OXDependencies* dependencies, uint32_t options) const
{
    if (options >= 4)
        return nullptr;
    for (OXDeferredDeletion* deletion : m_DeferredDeletions[options])
        if (deletion->m_Dependencies == dependencies)
            return deletion;
    return nullptr;
}

// Deletion

void OXObjectManager::MarkForDeletion(OX_ID* ids, int count, uint32_t options, XBitArray& classMask)
{
    // The reuse mark is set now and read later by UnRegisterObject, when it decides whether to
    // queue the id.
    const uint32_t marks = OX_OBJECT_TOBEDELETED | ((options & OX_DESTROY_REUSEID) ? OX_OBJECT_REUSEID : 0);
    for (int index = 0; index < count; ++index) {
        OXObject* object = GetObjectA(ids[index]);
        if (!object)
            continue;
        classMask.Set(object->GetClassID());
        object->ModifyObjectFlags(marks, 0);
    }
}

void OXObjectManager::CompactMarkedClassLists(const XBitArray& classMask)
{
    // Compacting shifts the positions the name indexes rely on. It comes before the notifications,
    // so that queries by class made from them no longer list the dying objects, although their ids
    // still resolve.
    DropNameIndexes();
    for (OX_CLASSID classId = 0; classId < m_ClassLists.Size(); ++classId) {
        if (!classMask.IsSet(classId))
            continue;
        XObjectArray& list = m_ClassLists[classId];
        list.Resize(CheckIDArrayPredeleted(list.Begin(), list.Size()));
    }
}

// Objects of the classes that asked to hear about the deleted classes are
// told once each, however many objects of those classes go.
void OXObjectManager::NotifyClasses(const XBitArray& classMask, bool afterDeletion)
{
    for (OX_CLASSID classId = 1; classId < m_ClassLists.Size(); ++classId) {
        const OXClassDesc* description = OXGetClassDesc(classId);
        if (!description || !description->CommonToBeNotify.CheckCommon(classMask))
            continue;
        // A notification may change the list, so it is read afresh each time.
        for (int index = 0; index < m_ClassLists[classId].Size(); ++index) {
            OXObject* object = GetObjectA(m_ClassLists[classId][index]);
            if (!object)
                continue;
            if (afterDeletion)
                object->CheckPostDeletion();
            else
                object->CheckPreDeletion();
        }
    }
}

// Only objects marked at the start go: an id that named nothing then may
// have been handed to a new object by a notification since.
void OXObjectManager::PreDeleteObjects(const OX_ID* ids, int count)
{
    // Runs for the whole set before DestroyListed deletes the first object, so PreDelete can still
    // reach the others that are going.
    for (int index = 0; index < count; ++index) {
        OXObject* object = GetObjectA(ids[index]);
        if (object && object->IsToBeDeleted())
            object->PreDelete();
    }
}

void OXObjectManager::DestroyListed(const OX_ID* ids, int count)
{
    for (int index = 0; index < count; ++index) {
        // Looked up afresh for each id, so one whose entry was cleared meanwhile, or that occurs
        // twice, is not deleted again.
        OXObject* object = GetObjectA(ids[index]);
        if (object && object->IsToBeDeleted())
            delete object;
    }
}

// Steps depend on their order: marking fills the class mask that compaction and both notifications
// use, and the marks tell the later steps which objects to touch. OX_DESTROY_NONOTIFY skips
// managers and classes before and after, but PreDelete still runs.
OXERROR OXObjectManager::DeleteObjects(OX_ID* ids, int count, int, uint32_t options)
{
    // During a clear the objects are already being destroyed by ClearAllObjects, so a request made
    // from a destructor is answered with success and no work.
    if (m_Context && m_Context->IsInClearAll())
        return OX_OK;
    if (!ids || count <= 0)
        return OXERR_INVALIDPARAMETER;
    const bool notify = !(options & OX_DESTROY_NONOTIFY);

    XBitArray classMask;
    MarkForDeletion(ids, count, options, classMask);
    CompactMarkedClassLists(classMask);
    if (notify) {
        if (m_Context)
            m_Context->ExecuteManagersOnSequenceToBeDeleted(ids, count);
        NotifyClasses(classMask, false);
    }
    PreDeleteObjects(ids, count);
    DestroyListed(ids, count);
    // Comes after the destruction because CheckIDArray drops just the ids that no longer resolve.
    m_DynamicObjects.Resize(CheckIDArray(m_DynamicObjects.Begin(), m_DynamicObjects.Size()));
    if (notify) {
        NotifyClasses(classMask, true);
        if (m_Context)
            m_Context->ExecuteManagersOnSequenceDeleted(ids, count);
    }
    return OX_OK;
}

// Clearing

void OXObjectManager::KeepObject(OXObject* object, XBitArray& keep)
{
    if (!object)
        return;
    keep.Set(static_cast<int>(object->GetID()));
    object->ModifyObjectFlags(0, OX_OBJECT_TOBEDELETED);
}

// The render engine's contexts outlive every composition.
void OXObjectManager::KeepRenderContexts(XBitArray& keep)
{
    OXRenderManager* renderManager = m_Context ? m_Context->GetRenderManager() : nullptr;
    if (!renderManager)
        return;
    const int count = renderManager->GetRenderContextCount();
    for (int index = 0; index < count; ++index) {
        OXRenderContext* renderContext = renderManager->GetRenderContext(index);
        // A context whose id does not lead back to it in this table is not this manager's to keep.
        if (!renderContext || GetObjectA(renderContext->GetID()) != renderContext)
            continue;
        KeepObject(renderContext, keep);
        KeepObject(renderContext->GetViewpoint(), keep);
        // The background keeps no texture: every texture is about to go.
        if (OXMaterial* background = renderContext->GetBackgroundMaterial()) {
            background->SetTexture0(nullptr);
            KeepObject(background, keep);
        }
        KeepObject(renderContext->Get2dRoot(0), keep);
        KeepObject(renderContext->Get2dRoot(1), keep);
    }
}

void OXObjectManager::DestroyObjectsNotKept(const XBitArray& keep, bool behaviorsOnly)
{
    // Goes from the highest id down and resolves each one as it gets there, since deleting one
    // object may take others with it.
    for (OX_ID id = m_LastID; id >= 1; --id) {
        OXObject* object = GetObjectA(id);
        if (!object || keep.IsSet(static_cast<int>(id)))
            continue;
        if (behaviorsOnly) {
            if (!OXIsChildClassOf(object, OXCID_BEHAVIOR))
                continue;
            // Behaviors hear of the detachment just before they go.
            static_cast<OXBehavior*>(object)->CallCallbackFunction(OXCB_DETACH);
        }
        delete object;
    }
}

void OXObjectManager::RebuildClassLists()
{
    DropNameIndexes();
    for (OX_ID id = 1; id <= m_LastID; ++id) {
        OXObject* object = GetObjectA(id);
        if (!object)
            continue;
        // A clear sends no class notifications, so the kept render contexts are told here that the
        // deletion is over.
        if (OXIsChildClassOf(object, OXCID_RENDERCONTEXT))
            object->CheckPostDeletion();
        const OX_CLASSID classId = object->GetClassID();
        if (classId >= m_ClassLists.Size())
            m_ClassLists.Resize(classId + 1);
        if (XObjectArray* list = ClassList(classId))
            list->PushBack(id);
    }
}

OXERROR OXObjectManager::ClearAllObjects()
{
    XBitArray keep;
    keep.CheckSize(static_cast<int>(m_LastID));
    // Set before anything is destroyed: from here on DeleteObjects returns at once and
    // UnRegisterObject queues no ids.
    if (m_Context)
        m_Context->SetInClearAll(1);

    // Everything is marked first and KeepRenderContexts then takes the mark off what stays; the
    // other way round the kept objects would end up marked.
    for (OX_ID id = m_LastID; id >= 1; --id)
        if (OXObject* object = GetObjectA(id))
            object->ModifyObjectFlags(OX_OBJECT_TOBEDELETED, 0);
    KeepRenderContexts(keep);

    for (XObjectArray& list : m_ClassLists)
        list.Clear();
    DropNameIndexes();
    m_FreeIds.Clear();
    m_DynamicObjects.Clear();

    // Behaviors go in a first pass, so their detach callbacks run before the second pass destroys
    // the remaining objects.
    DestroyObjectsNotKept(keep, true);
    DestroyObjectsNotKept(keep, false);
    // Ends at the highest kept id; stopping at the highest live entry also
    // keeps an object that a destructor made during the clear reachable.
    while (m_LastID > 0 && !m_ObjectTable[m_LastID])
        --m_LastID;

    if (m_Context)
        m_Context->SetInClearAll(0);
    RebuildClassLists();
    m_ObjectAppData.Clear();
    m_SingleObjectActivity.Clear();
    return OX_OK;
}

// Deletes everything in the table, kept render contexts included, without marks, notifications or
// PreDelete. The table keeps its capacity and numbering starts again at 1.
OXERROR OXObjectManager::DeleteAllObjects()
{
    for (XObjectArray& list : m_ClassLists)
        list.Clear();
    DropNameIndexes();
    ++m_TableRemovals;
    NoteTableRemoval();
    if (m_ObjectTable) {
        for (OX_ID id = 0; id <= m_LastID; ++id) {
            delete m_ObjectTable[id];
            m_ObjectTable[id] = nullptr;
        }
    }
    m_LastID = 0;
    // Emptied after the loop, since ids may be queued while objects go; one left here would be
    // handed out twice now that counting restarts.
    m_FreeIds.Clear();
    m_ObjectAppData.Clear();
    return OX_OK;
}

// Events

void OXObjectManager::RunDeferredDeletions()
{
    // A deletion queued meanwhile for a later options value still runs in this pass; one for the
    // same or an earlier value waits for the next PostProcess.
    for (uint32_t options = 0; options < 4; ++options) {
        if (m_DeferredDeletions[options].IsEmpty())
            continue;
        // Taken out first: carrying them out may queue further deletions.
        XArray<OXDeferredDeletion*> deletions;
        deletions.Swap(m_DeferredDeletions[options]);
        if (m_Context) {
            // All records of one options value are prepared before a single finish. They are freed
            // after it, so the ids and dependencies handed over stay valid throughout.
            for (OXDeferredDeletion* deletion : deletions)
                m_Context->PrepareDestroyObjects(deletion->m_Ids.Begin(), deletion->m_Ids.Size(), options,
                                                 deletion->m_Dependencies);
            m_Context->FinishDestroyObjects(options);
        }
        for (OXDeferredDeletion* deletion : deletions)
            delete deletion;
    }
}

void OXObjectManager::DestroyDynamicObjects()
{
    if (m_DynamicObjects.IsEmpty())
        return;
    XObjectArray dynamicObjects;
    // Works on a list of its own, because DeleteObjects resizes m_DynamicObjects while the ids
    // passed in are still being read.
    dynamicObjects.Swap(m_DynamicObjects);
    if (m_Context)
        m_Context->DestroyObjects(dynamicObjects.Begin(), dynamicObjects.Size(), 0, nullptr);
}

OXERROR OXObjectManager::PostProcess()
{
    // Queued deletions go first, so dynamic objects they already removed are no longer in the list
    // that DestroyDynamicObjects takes.
    RunDeferredDeletions();
    if (m_NeedDeleteAllDynamicObjects)
        DestroyDynamicObjects();
    m_NeedDeleteAllDynamicObjects = 0;
    return OX_OK;
}

OXERROR OXObjectManager::OnOXReset()
{
    DestroyDynamicObjects();
    return OX_OK;
}
