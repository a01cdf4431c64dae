#pragma once
// The first core manager of every context: maps ids to objects, hands ids
// out and takes them back, keeps one id list per class, translates file
// indices into ids while a file loads, deletes sets of objects in a fixed
// order of notifications, runs deferred deletions and clears everything
// between compositions.
#include <atomic>
#include <cstdint>

#include "OXBaseManager.h"
#include "OXObject.h"
#include "XBitArray.h"
#include "XClassArray.h"
#include "XHashTable.h"
#include "XObjectArray.h"

class OXSceneObject;
class OXDependencies;
class XObjectPointerArray;

// A destruction asked for while the behaviours of a frame run, carried out
// by the object manager's PostProcess.
struct OXDeferredDeletion
{
    OXDeferredDeletion() = default;
    ~OXDeferredDeletion();
    OXDeferredDeletion(const OXDeferredDeletion&) = delete;
    OXDeferredDeletion& operator=(const OXDeferredDeletion&) = delete;

    XObjectArray m_Ids;
    OXDependencies* m_Dependencies = nullptr; // owned copy, or null
    uint32_t m_Options = 0;
};

class OXObjectManager : public OXBaseManager
{
public:
    explicit OXObjectManager(OXContext* context);
    ~OXObjectManager() override;

    OXERROR PostProcess() override;
    OXERROR OnOXReset() override;
    uint32_t GetValidFunctionsMask() override;

    // Registration. Every object made passes here: the common step of each
    // is inline, the rest out of line.
    OX_ID RegisterObject(OXObject* object)
    {
        if (m_FreeIds.IsEmpty() && m_LastID + 1 < m_TableCapacity) {
            m_ObjectTable[++m_LastID] = object;
            return m_LastID;
        }
        return RegisterObjectElsewhere(object);
    }
    // A static object of a class whose list has room is listed here; the
    // rest goes out of line.
    [[gnu::always_inline]] void FinishRegisterObject(OXObject* object)
    {
        if (object && !object->IsDynamic()) {
            const OX_CLASSID classId = object->GetClassID();
            if (classId >= 0 && classId < m_ClassLists.End() - m_ClassLists.Begin()) {
                XObjectArray& list = m_ClassLists.Begin()[classId];
                if (list.Size() < list.Capacity()) {
                    list.PushBack(object->GetID());
                    return;
                }
            }
            ListInClass(object, classId);
            return;
        }
        FinishRegisterObjectElsewhere(object);
    }
    void UnRegisterObject(OX_ID id);
    // Counted over the whole process, never 0: a serial kept beyond its
    // context matches no object of a later one. A thread that has reserved
    // serials takes them first.
    static uint32_t NextCreationSerial()
    {
        SerialRun& run = s_ReservedSerials;
        while (run.Left > 0) {
            --run.Left;
            if (const uint32_t serial = run.Next++)
                return serial;
        }
        const uint32_t serial = s_LastCreationSerial.fetch_add(1, std::memory_order_relaxed) + 1;
        return serial != 0 ? serial : s_LastCreationSerial.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    // A load makes its objects from one thread: their serials are taken from
    // the process's counter in one step instead of one each, until the run
    // is used up or ended. Serials stay unique; those a thread takes while
    // others make objects no longer follow the order of the makings across
    // threads, which nothing compares.
    static void ReserveCreationSerials(uint32_t count)
    {
        s_ReservedSerials.Next = count > 0 ? s_LastCreationSerial.fetch_add(count, std::memory_order_relaxed) + 1 : 0;
        s_ReservedSerials.Left = count;
    }
    static void EndReservedCreationSerials() { s_ReservedSerials = SerialRun(); }

    // Lookup.
    // Id 0 names no object: ids are handed out from 1.
    OXObject* GetObjectA(OX_ID id) const { return m_ObjectTable && id <= m_LastID ? m_ObjectTable[id] : nullptr; }
    // Counts the objects taken out of the id table. While it stands still,
    // an id looked up earlier still names the object it named then.
    uint64_t TableRemovals() const { return m_TableRemovals; }
    // The same over every context, for readers that keep objects without
    // knowing the manager: moves on with every object taken out of any id
    // table and with every table destroyed, so that while it stands still a
    // kept object is alive and in its table under its id. Never 0; once it
    // reaches RemovalStampSpent it stays there and matches nothing kept.
    static uint32_t RemovalStamp() { return s_RemovalStamp.load(std::memory_order_relaxed); }
    static constexpr uint32_t RemovalStampSpent = 0xFFFFFFFF;
    int IsObjectSafe(OXObject* object) const;
    int GetObjectsCount() const { return static_cast<int>(m_LastID); }
    int GetObjectsCountByClassID(OX_CLASSID classId) const;
    OX_ID* GetObjectsListByClassID(OX_CLASSID classId);
    int ObjectsByClass(OX_CLASSID classId, int derived, OX_ID* objects);
    OXERROR GetObjectListByType(OX_CLASSID classId, XObjectPointerArray& objects, int derived);
    // The 3D entities without a parent, class by class.
    OXERROR GetRootEntities(XObjectPointerArray& entities);
    OXObject* GetObjectByName(const char* name, OXObject* previous);
    OXObject* GetObjectByName(const char* name, OX_CLASSID classId, OXObject* previous);
    OXObject* GetObjectByNameAndParentClass(const char* name, OX_CLASSID classId, OXObject* previous);
    // While open (a load creating its objects), the first object of a class
    // list with a name is found by a hash of that list, made when it is
    // first asked about; a rename, a removal or an id taken again keeps it
    // what a scan of the list would answer. Opened and closed in pairs.
    void OpenNameIndex();
    void CloseNameIndex();
    // Told by an object before its name changes.
    void NoteNameChange(OXObject* object, const char* name, int shared)
    {
        if (m_NameIndexBuilt)
            ForgetRenamed(object, name, shared);
    }
    int CheckIDArray(OX_ID* ids, int count);
    int CheckIDArrayPredeleted(OX_ID* ids, int count);

    // Dynamic objects.
    void SetDynamic(OXObject* object);
    void UnSetDynamic(OXObject* object);
    int GetDynamicIDCount() const { return m_DynamicObjects.Size(); }
    OX_ID GetDynamicID(int index) const;
    void DeleteAllDynamicObjects() { m_NeedDeleteAllDynamicObjects = 1; }

    // Load sessions.
    void StartLoadSession(uint32_t count);
    inline void RegisterLoadObject(OXObject* object, uint32_t fileIndex);
    // The same for an object of that id.
    void RegisterLoadId(OX_ID id, uint32_t fileIndex)
    {
        if (m_LoadTable && fileIndex < m_LoadTableSize)
            m_LoadTable[fileIndex] = id;
    }
    OX_ID RealId(uint32_t fileIndex) const;
    int InLoadSession() const { return m_InLoadSession; }
    void EndLoadSession();

    // Global scene and group indices.
    int GetSceneGlobalIndex();
    void ReleaseSceneGlobalIndex(int index);
    uint32_t GetGroupGlobalIndex();
    void ReleaseGroupGlobalIndex(uint32_t index);

    // Per-object tables.
    void SetObjectAppData(OX_ID id, void* data);
    void* GetObjectAppData(OX_ID id) const;
    void AddSingleObjectActivity(OXSceneObject* object, uint32_t flags);
    int GetSingleObjectActivity(OXSceneObject* object, uint32_t& flags) const;

    // Deferred deletions.
    void RegisterDeletion(OXDeferredDeletion* deletion);
    OXDeferredDeletion* MatchDeletion(OXDependencies* dependencies, uint32_t options) const;

    // Deletion and clearing.
    OXERROR DeleteObjects(OX_ID* ids, int count, int unused, uint32_t options);
    OXERROR ClearAllObjects();
    OXERROR DeleteAllObjects();

private:
    friend class OXContext;

    void GrowObjectTable(uint32_t wanted);
    OX_ID RegisterObjectElsewhere(OXObject* object);
    void FinishRegisterObjectElsewhere(OXObject* object);
    void ListInClass(OXObject* object, OX_CLASSID classId);
    XObjectArray* ClassList(OX_CLASSID classId);
    void MarkForDeletion(OX_ID* ids, int count, uint32_t options, XBitArray& classMask);
    void CompactMarkedClassLists(const XBitArray& classMask);
    void NotifyClasses(const XBitArray& classMask, bool afterDeletion);
    void PreDeleteObjects(const OX_ID* ids, int count);
    void DestroyListed(const OX_ID* ids, int count);
    void RunDeferredDeletions();
    void DestroyDynamicObjects();
    void KeepObject(OXObject* object, XBitArray& keep);
    void KeepRenderContexts(XBitArray& keep);
    void DestroyObjectsNotKept(const XBitArray& keep, bool behaviorsOnly);
    void RebuildClassLists();
    OXObject* FindNamed(const XObjectArray& list, int start, const char* name) const;
    struct NameIndex;
    OXObject* FindIndexed(OX_CLASSID classId, const XObjectArray& list, const char* name);
    void ForgetRenamed(OXObject* object, const char* name, int shared);
    void DropNameIndexes();
    static void NoteTableRemoval();

    uint32_t m_LastID = 0;
    OXObject** m_ObjectTable = nullptr;
    XClassArray<XObjectArray> m_ClassLists;
    OX_ID* m_LoadTable = nullptr;
    uint32_t m_TableCapacity = 0;
    uint64_t m_TableRemovals = 0;
    int m_NeedDeleteAllDynamicObjects = 0;
    int m_InLoadSession = 0;
    uint32_t m_LoadTableSize = 0;
    XHashTable<void*, OX_ID> m_ObjectAppData;
    XHashTable<uint32_t, OX_ID> m_SingleObjectActivity;
    XArray<OX_ID> m_FreeIds;
    XArray<OXDeferredDeletion*> m_DeferredDeletions[4];
    XObjectArray m_DynamicObjects;
    XBitArray m_SceneGlobalIndices;
    XBitArray m_GroupGlobalIndices;
    NameIndex* m_NameIndex = nullptr;
    int m_NameIndexOpenings = 0;
    // Some list of the open index is indexed.
    bool m_NameIndexBuilt = false;
    static std::atomic<uint32_t> s_RemovalStamp;
    static std::atomic<uint32_t> s_LastCreationSerial;
    struct SerialRun
    {
        uint32_t Next = 0;
        uint32_t Left = 0;
    };
    // Used by this library alone, so that its reads are direct.
    static thread_local SerialRun s_ReservedSerials __attribute__((tls_model("initial-exec")));
};

void OXObjectManager::RegisterLoadObject(OXObject* object, uint32_t fileIndex)
{
    if (m_LoadTable && fileIndex < m_LoadTableSize)
        m_LoadTable[fileIndex] = object ? object->GetID() : 0;
}
