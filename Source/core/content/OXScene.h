/*
 * Declares the scene as a hash table of descriptors keyed by object id, each holding start flags
 * and an optional initial-value chunk. The descriptor flags are the shared state: membership calls
 * create or drop the entries, the accessors read or edit them, and the launch modes given to Init
 * say how activity and reset are treated. Level, background texture and starting camera are held
 * as ids too, so callers get them as objects through getters. Iterators and descriptor pointers
 * refer straight into the table, which ties them to the scene's lifetime.
 */
#pragma once
// A set of scene objects with what each must be when the scene starts:
// active or not, reset to a stored initial state or not. It also carries the
// environment settings that render contexts take when the scene starts.
#include <cstdint>

#include "OXBeObject.h"
#include "XArray.h"
#include "XNodeHashTable.h"
#include "XObjectPointerArray.h"

class OX3dEntity;
class OXBehavior;
class OXLevel;
class OXObjectArray;
class OXRenderContext;
class OXStateChunk;

// The parameter type whose value is the id of a scene.
constexpr OXGUID OXTYPE_SCENE(0x25AE6BD7, 0x7C8F73A2);

// What a scene records of each member.
typedef uint32_t OX_SCENEOBJECT_FLAGS;
// These are separate bits that combine in one word. The START bits describe the launch, while
// ACTIVE is the one IsActive tests.
constexpr OX_SCENEOBJECT_FLAGS OX_SCENEOBJECT_START_ACTIVATE = 0x01;
constexpr OX_SCENEOBJECT_FLAGS OX_SCENEOBJECT_ACTIVE = 0x08;
constexpr OX_SCENEOBJECT_FLAGS OX_SCENEOBJECT_START_DEACTIVATE = 0x10;
constexpr OX_SCENEOBJECT_FLAGS OX_SCENEOBJECT_START_LEAVE = 0x20;
constexpr OX_SCENEOBJECT_FLAGS OX_SCENEOBJECT_START_RESET = 0x40;

// How a launch treats the activity of the scene's objects.
typedef int OX_SCENEOBJECTACTIVITY_FLAGS;
// Plain alternatives, not bits: DONOTHING is 3, which equals ACTIVATE | DEACTIVATE, so compare
// with == and do not test with &.
constexpr OX_SCENEOBJECTACTIVITY_FLAGS OX_SCENEOBJECTACTIVITY_SCENEDEFAULT = 0;
constexpr OX_SCENEOBJECTACTIVITY_FLAGS OX_SCENEOBJECTACTIVITY_ACTIVATE = 1;
constexpr OX_SCENEOBJECTACTIVITY_FLAGS OX_SCENEOBJECTACTIVITY_DEACTIVATE = 2;
constexpr OX_SCENEOBJECTACTIVITY_FLAGS OX_SCENEOBJECTACTIVITY_DONOTHING = 3;

// Whether a launch loads the objects' initial values.
typedef int OX_SCENEOBJECTRESET_FLAGS;
// Also plain alternatives. DONOTHING is 2 here but 3 in the activity modes, so the two sets must
// not be swapped; both types are int and the compiler will not notice.
constexpr OX_SCENEOBJECTRESET_FLAGS OX_SCENEOBJECTRESET_SCENEDEFAULT = 0;
constexpr OX_SCENEOBJECTRESET_FLAGS OX_SCENEOBJECTRESET_RESET = 1;
constexpr OX_SCENEOBJECTRESET_FLAGS OX_SCENEOBJECTRESET_DONOTHING = 2;

// Scene flags.
constexpr uint32_t OX_SCENE_STARTED = 0x1;
constexpr uint32_t OX_SCENE_USEENVIRONMENT = 0x2;

// One member of a scene. The scene owns the initial value.
struct OXSceneObjectDesc
{
    // 0 stands for no object, the same answer an iterator gives past the end.
    OX_ID m_Object = 0;
    // A raw pointer in a struct without a destructor: copying a descriptor shares the chunk, and
    // destroying one frees nothing. Clear has to run before an entry is dropped, on one copy only.
    OXStateChunk* m_InitialValue = nullptr;
    // The default is 0x01 | 0x40 = 0x41. ACTIVE (0x08) is not in it, so a new descriptor reports
    // inactive until that bit is set.
    uint32_t m_Flags = OX_SCENEOBJECT_START_ACTIVATE | OX_SCENEOBJECT_START_RESET;

    void Init(OXObject* object = nullptr);
    // Frees the initial value and starts over.
    void Clear();
    // Reduces the bit to 0 or 1: flags of 0x49 give 0x08 after the mask, and the answer is 1.
    int IsActive() const { return (m_Flags & OX_SCENEOBJECT_ACTIVE) ? 1 : 0; }
};

// The key is repeated in the descriptor's m_Object. Both must hold the same id, since lookups use
// the key and iterators read the field.
typedef XNodeHashTable<OXSceneObjectDesc, OX_ID> OXSceneObjectDescTable;

// Walks a scene's descriptors in table order.
class OXSceneObjectIterator
{
public:
    // Without a table the iterator is at its end at once, and Rewind leaves it there.
    OXSceneObjectIterator() = default;
    // A null table is accepted and gives an empty walk.
    explicit OXSceneObjectIterator(const OXSceneObjectDescTable* table)
        : m_Node(table ? table->Begin() : OXSceneObjectDescTable::Iterator()), m_Table(table)
    {
    }

    OX_ID GetObjectID() const { return m_Node.GetNode() ? m_Node->m_Object : 0; }
    // Points at the descriptor inside the table, not at a copy, so writes through it change the
    // scene. Do not keep it after the entry is removed.
    OXSceneObjectDesc* GetObjectDesc() const { return m_Node.GetNode() ? &*m_Node : nullptr; }
    void Rewind() { m_Node = m_Table ? m_Table->Begin() : OXSceneObjectDescTable::Iterator(); }
    // Tells whether the walk is over; it is not an end position to compare with. Loop while End()
    // is 0 and read the entry before advancing.
    int End() const { return m_Node.GetNode() ? 0 : 1; }
    OXSceneObjectIterator& operator++()
    {
        // Advancing at the end does nothing, so one step too many does no harm.
        if (m_Node.GetNode())
            ++m_Node;
        return *this;
    }

private:
    OXSceneObjectDescTable::Iterator m_Node;
    // Borrowed, not owned: the table must outlive the iterator.
    const OXSceneObjectDescTable* m_Table = nullptr;
};

class OXScene : public OXBeObject
{
public:
    explicit OXScene(OXContext* context, const char* name = nullptr);
    ~OXScene() override;

    OX_CLASSID GetClassID() override;
    void PreSave(OXFile* file, uint32_t flags) override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void PreDelete() override;
    void CheckPostDeletion() override;
    int GetMemoryOccupation() override;
    int IsObjectUsed(OXObject* object, OX_CLASSID classId) override;
    OXERROR PrepareDependencies(OXDependenciesContext& context) override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;

    int GetSceneIndex() const { return m_SceneIndex; }

    // Membership.
    void AddObject(OXSceneObject* object);
    void AddObjectToScene(OXSceneObject* object, int dependencies = 1);
    OXSceneObjectDesc* AddObjectDesc(OXSceneObject* object);
    void RemoveObject(OXSceneObject* object);
    void RemoveObjectFromScene(OXSceneObject* object, int dependencies = 1);
    void RemoveAllObjects();
    void CheckSceneObjectList();
    void BeginAddSequence(int begin);
    void BeginRemoveSequence(int begin);

    // Queries.
    int GetObjectCount() const { return m_SceneObjects.Size(); }
    // The iterator works on the live table, so it must not outlast the scene.
    OXSceneObjectIterator GetObjectIterator() const { return OXSceneObjectIterator(&m_SceneObjects); }
    OXSceneObjectDesc* GetSceneObjectDesc(OXSceneObject* object);
    int IsObjectHere(OXObject* object);
    int IsObjectActive(OXSceneObject* object);
    // Hands out a reference, whereas the overload below fills an array the caller supplies. Copy
    // the result if it must survive another call.
    const XObjectPointerArray& ComputeObjectList(OX_CLASSID classId, int derived = 1);
    int ComputeObjectList(OXObjectArray* array, OX_CLASSID classId, int derived = 1);

    // Descriptor values of members; others answer 0 or null.
    OX_SCENEOBJECT_FLAGS GetObjectFlags(OXSceneObject* object);
    void SetObjectFlags(OXSceneObject* object, OX_SCENEOBJECT_FLAGS flags);
    OX_SCENEOBJECT_FLAGS ModifyObjectFlags(OXSceneObject* object, uint32_t add, uint32_t remove);
    // The chunk still belongs to the scene, so the caller must not delete it.
    OXStateChunk* GetObjectInitialValue(OXSceneObject* object);
    // The scene owns the chunk from then on.
    int SetObjectInitialValue(OXSceneObject* object, OXStateChunk* chunk);

    // Activity.
    void Activate(OXSceneObject* object, int reset);
    void DeActivate(OXSceneObject* object);
    void ActivateBeObject(OXBeObject* object, int activate, int reset);
    void ActivateScript(OXBehavior* script, int activate, int reset);

    // Start and stop.
    void Init(XObjectPointerArray* renderContexts, OX_SCENEOBJECTACTIVITY_FLAGS activity,
              OX_SCENEOBJECTRESET_FLAGS reset);
    void Stop(XObjectPointerArray* renderContexts, int sceneChanges);
    void ResetSceneObjects();

    // Environment. Textures and cameras are taken as objects and kept by id.
    uint32_t GetAmbientLight() const { return m_AmbientLight; }
    // Like the other plain value setters here, this only stores the number. Render contexts see no
    // change until the settings are applied to them.
    void SetAmbientLight(uint32_t color) { m_AmbientLight = color; }
    uint32_t GetBackgroundColor() const { return m_BackgroundColor; }
    void SetBackgroundColor(uint32_t color) { m_BackgroundColor = color; }
    OXObject* GetBackgroundTexture();
    void SetBackgroundTexture(OXObject* texture);
    uint32_t GetFogColor() const { return m_FogColor; }
    void SetFogColor(uint32_t color) { m_FogColor = color; }
    int GetFogMode() const { return m_FogMode; }
    void SetFogMode(int mode) { m_FogMode = mode; }
    float GetFogStart() const { return m_FogStart; }
    void SetFogStart(float start) { m_FogStart = start; }
    float GetFogEnd() const { return m_FogEnd; }
    // Stored as given, with no check against the fog start.
    void SetFogEnd(float end) { m_FogEnd = end; }
    float GetFogDensity() const { return m_FogDensity; }
    void SetFogDensity(float density) { m_FogDensity = density; }
    OXObject* GetStartingCamera();
    void SetStartingCamera(OXObject* camera);
    int EnvironmentSettings() const { return (m_SceneFlags & OX_SCENE_USEENVIRONMENT) ? 1 : 0; }
    void UseEnvironmentSettings(int use);
    void ApplyEnvironmentSettings(XObjectPointerArray* renderContexts = nullptr);
    // The raw word: a started scene that uses its environment settings reads 0x1 | 0x2 = 0x3, so
    // test single bits instead of comparing the whole.
    uint32_t GetSceneFlags() const { return m_SceneFlags; }

    OXLevel* GetLevel();
    void SetLevel(OXLevel* level);

    OXERROR Merge(OXScene* scene, OXLevel* fromLevel = nullptr);

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXScene* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

protected:
    // The method is const but the descriptor it returns is writable, so a const scene does not
    // protect what is recorded of its members.
    OXSceneObjectDesc* FindDesc(OX_ID id) const { return m_SceneObjects.FindPtr(id); }
    int IsCurrentScene();
    void ApplyStartActivity(OXSceneObject* object, OXSceneObjectDesc* desc);
    void NotifyAdded(OX_ID id);
    void NotifyRemoved(OX_ID id);
    void RemovePlaceChildren(OX3dEntity* place, XObjectPointerArray* renderContexts);
    void AttachStartingCamera(OXRenderContext* renderContext);
    void InitObject(OXSceneObjectDesc& desc, OXObject* object, OX_SCENEOBJECTACTIVITY_FLAGS activity,
                    OX_SCENEOBJECTRESET_FLAGS reset);
    // Since descriptors free nothing on destruction, each initial value has to be released before
    // the table is emptied.
    void ClearAllDescs();
    void MarkAllMembers(int member);
    // False, with nothing stored, when a sequence disagrees with the count.
    bool LoadDescriptors(OXStateChunk* chunk, int count);
    // LoadDescriptors reads back what this writes, so a change of layout must be made in both.
    void SaveDescriptors(OXStateChunk* chunk);

    // Stays -1 until an index has been assigned.
    int m_SceneIndex = -1;
    OXSceneObjectDescTable m_SceneObjects;
    // Environment settings are on by default, and the started bit is clear.
    uint32_t m_SceneFlags = OX_SCENE_USEENVIRONMENT;
    OX_ID m_Level = 0;
    uint32_t m_BackgroundColor = 0;
    OX_ID m_BackgroundTexture = 0;
    OX_ID m_StartingCamera = 0;
    // Each of the three colour bytes is 0x0F, 15 out of 255: a very dark grey.
    uint32_t m_AmbientLight = 0x000F0F0F;
    uint32_t m_FogColor = 0;
    int m_FogMode = 0;
    float m_FogStart = 1.0f;
    float m_FogEnd = 100.0f;
    float m_FogDensity = 1.0f;
    // Adding and removing have separate depth counters, each with its own array of ids below, so
    // one kind of sequence does not disturb the other.
    int m_AddSequenceDepth = 0;
    int m_RemoveSequenceDepth = 0;
    XArray<OX_ID> m_AddedObjects;
    XArray<OX_ID> m_RemovedObjects;
    XObjectPointerArray m_ObjectList;
};
