/*
 * Keeps a scene as a table of descriptors, one per member object, holding its flags and an
 * optional saved state that the scene owns. Membership is recorded twice, in the table and as a
 * mark on the object itself, and most lookups need both, so code that changes one has to change
 * the other. Adding, removing and activating work on single descriptors, while Init, Stop and
 * ResetSceneObjects walk them all to start, detach or restore the scene. Managers hear of added
 * and removed objects singly or in batches. Save and Load must agree on the order of the stored
 * words.
 */
#include "OXScene.h"

#include <new>
#include <string>

#include "OXAttributeManager.h"
#include "OXBehavior.h"
#include "OXBehaviorManager.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OX3dEntity.h"
#include "OXCamera.h"
#include "OXLevel.h"
#include "OXMaterial.h"
#include "OXObjectArray.h"
#include "OXObjectManager.h"
#include "OXRenderContext.h"
#include "OXRenderObject.h"
#include "OXScriptHelpers.h"
#include "OXStateChunk.h"
#include "OXTexture.h"
#include "OXUtilities.h"

OX_CLASSID OXScene::m_ClassID = OXCID_SCENE;

namespace {

constexpr int ScenePriority = 30000;

// Classes the scene refers to that the core does not define.
constexpr OX_CLASSID CameraClassId = 34;

// Chunk identifiers.
constexpr uint32_t DescriptorsIdentifier = 0x20000;
constexpr uint32_t SceneFlagsIdentifier = 0x40000;
constexpr uint32_t EnvironmentIdentifier = 0x80000;
constexpr uint32_t AttributesIdentifier = 0x11;

// Descriptor flags are stored as they are from this data version on.
constexpr int16_t CurrentFlagsVersion = 8;
// Files of older product builds meant the linear fog by modes 1 and 2.
constexpr uint32_t LinearFogBuild = 0x02010000;
// Load puts this mode in place of 1 and 2 when the file comes from a build below LinearFogBuild.
constexpr int LinearFogMode = 3;

// Flag a start-activity value has when the current state must become the
// initial value.
constexpr uint32_t SaveStateActivity = 0x80;

// Behaviour flags that the behaviour manager applies at its next frame.
constexpr uint32_t ActivateNextFrame = 0x10000000;
constexpr uint32_t ResetNextFrame = 0x00800000;
constexpr uint32_t DeactivateNextFrame = 0x00400000;

// Callback messages of the blocks of a script.
constexpr uint32_t ActivateScriptMessage = 16;
constexpr uint32_t DeactivateScriptMessage = 17;

// These three sizes feed the estimate in GetMemoryOccupation. They are written out as numbers, so
// they do not follow a change to the types.
constexpr int DescriptorNodeSize = 40;
constexpr int BucketSize = 8;
constexpr int SceneOwnSize = 184;

int RemainingWords(const OXStateChunk* chunk)
{
    // The data size is divided by four to compare it with a position counted in words: a size of
    // 40 at position 7 leaves 10 - 7 = 3. A position past the end gives 0 rather than a negative
    // count.
    const int remaining = chunk->GetDataSize() / 4 - chunk->GetCurrentPos();
    return remaining > 0 ? remaining : 0;
}

// Accepts a null context, so callers can pass m_Context unchecked and test just the result.
OXBehaviorManager* BehaviorManagerOf(OXContext* context) { return context ? context->GetBehaviorManager() : nullptr; }

// A behavioural object the behaviour manager should run.
OXBeObject* WithScripts(OXObject* object)
{
    OXBeObject* beObject = OXBeObject::Cast(object);
    return beObject && beObject->GetScriptCount() > 0 ? beObject : nullptr;
}

// Older chunks kept start activity in two bits of their own.
uint32_t ConvertOlderFlags(uint32_t flags)
{
    // The active bit is carried over, bit 0x2 becomes the start-reset flag, and bit 0x1 chooses
    // between start-activate and start-deactivate. A value with 0x2 but not 0x1 thus comes out as
    // reset plus deactivate.
    uint32_t converted = flags & OX_SCENEOBJECT_ACTIVE;
    if (flags & 0x2)
        converted += OX_SCENEOBJECT_START_RESET;
    converted += (flags & 0x1) ? OX_SCENEOBJECT_START_ACTIVATE : OX_SCENEOBJECT_START_DEACTIVATE;
    return converted;
}

} // namespace

// ---------------------------------------------------------------------------
// Descriptors

void OXSceneObjectDesc::Init(OXObject* object)
{
    m_Object = object ? object->GetID() : 0;
    // The old pointer is overwritten, not freed, so Init belongs on a descriptor that owns no
    // chunk. Clear is the way to empty one that does.
    m_InitialValue = nullptr;
    m_Flags = OX_SCENEOBJECT_START_ACTIVATE | OX_SCENEOBJECT_START_RESET;
}

void OXSceneObjectDesc::Clear()
{
    // The chunk has to be deleted before Init drops the pointer to it. Afterwards the pointer is
    // null, so clearing the same descriptor again cannot free the chunk twice, which happens when
    // PreDelete is followed by the destructor.
    DeleteOXStateChunk(m_InitialValue);
    Init(nullptr);
}

// ---------------------------------------------------------------------------
// Construction

OXScene::OXScene(OXContext* context, const char* name) : OXBeObject(context, name), m_SceneObjects(16)
{
    m_Priority = ScenePriority;
    if (OXObjectManager* objects =
            context ? static_cast<OXObjectManager*>(context->GetManagerByGuid(OBJECT_MANAGER_GUID)) : nullptr)
        m_SceneIndex = objects->GetSceneGlobalIndex();
    // A scene counts as being in itself.
    if (m_SceneIndex >= 0)
        m_SceneInMask.Set(m_SceneIndex);
}

OXScene::~OXScene()
{
    // Members give up their mark while the scene still holds its global index. The constructor
    // uses that index as a bit in a membership mask, so it should be handed back after the marks
    // are gone.
    RemoveAllObjects();
    if (!m_Context)
        return;
    if (OXObjectManager* objects = static_cast<OXObjectManager*>(m_Context->GetManagerByGuid(OBJECT_MANAGER_GUID));
        objects && m_SceneIndex >= 0)
        objects->ReleaseSceneGlobalIndex(m_SceneIndex);
    // The behaviour context keeps plain pointers to scenes. Both are reset if they point here,
    // since they would otherwise outlive the object.
    OXBehaviorContext& behaviorContext = m_Context->GetBehaviorContext();
    if (behaviorContext.CurrentScene == this)
        behaviorContext.CurrentScene = nullptr;
    if (behaviorContext.PreviousScene == this)
        behaviorContext.PreviousScene = nullptr;
}

OX_CLASSID OXScene::GetClassID() { return m_ClassID; }

int OXScene::IsCurrentScene() { return m_Context && m_Context->GetCurrentScene() == this ? 1 : 0; }

// ---------------------------------------------------------------------------
// Membership

OXSceneObjectDesc* OXScene::AddObjectDesc(OXSceneObject* object)
{
    if (!object)
        return nullptr;
    OXLevel* owningLevel = nullptr;
    if (object->GetClassID() == OXCID_BEHAVIOR) {
        OXBehavior* behavior = static_cast<OXBehavior*>(object);
        // A behaviour is accepted only with type 1, the type ActivateScript also demands, and with
        // an owner. Anything else gets no descriptor, and callers must handle the null result.
        if (behavior->GetType() != 1 || !behavior->GetOwner())
            return nullptr;
        if (behavior->GetOwner()->GetClassID() == OXCID_LEVEL)
            owningLevel = static_cast<OXLevel*>(behavior->GetOwner());
    }
    // A second add creates no second descriptor and leaves the flags and initial value as they
    // are. It still renews the mark on the object, which brings the two records of membership back
    // together if the mark was missing.
    if (OXSceneObjectDesc* existing = FindDesc(object->GetID())) {
        object->AddSceneIn(this);
        return existing;
    }
    OXSceneObjectDesc desc;
    desc.Init(object);
    // A level's scripts start reset only in the level's own scene.
    if (owningLevel && owningLevel->GetLevelScene() != this)
        desc.m_Flags &= ~OX_SCENEOBJECT_START_RESET;
    // The result points at the copy inside the table, because the local descriptor ends with this
    // call. AddObject and Merge write through that pointer.
    OXSceneObjectDesc* stored = &*m_SceneObjects.Insert(object->GetID(), desc);
    object->AddSceneIn(this);
    return stored;
}

void OXScene::ApplyStartActivity(OXSceneObject* object, OXSceneObjectDesc* desc)
{
    OXObjectManager* objects =
        m_Context ? static_cast<OXObjectManager*>(m_Context->GetManagerByGuid(OBJECT_MANAGER_GUID)) : nullptr;
    uint32_t activity = 0;
    // With no activity recorded for the object, the descriptor keeps the start flags from
    // AddObjectDesc and the object is not activated here.
    if (!objects || !objects->GetSingleObjectActivity(object, activity))
        return;
    // This bit is a request and not a start flag, so it is stripped before the value is stored.
    // The state saved here finds its descriptor through the mark on the object, which is why
    // AddObjectDesc must have run first.
    if (activity & SaveStateActivity) {
        activity &= ~SaveStateActivity;
        SetObjectInitialValue(object, OXSaveObjectState(object, 0xFFFFFFFF));
    }
    // The active bit is taken out so that Activate below sees an inactive object. If it were left
    // in, the object would seem to be active already, and its activation callbacks would be
    // skipped.
    desc->m_Flags = activity & ~OX_SCENEOBJECT_ACTIVE;
    if (activity & OX_SCENEOBJECT_START_ACTIVATE)
        Activate(object, (activity & OX_SCENEOBJECT_START_RESET) ? 1 : 0);
    else if (activity & OX_SCENEOBJECT_START_DEACTIVATE)
        DeActivate(object);
}

void OXScene::NotifyAdded(OX_ID id)
{
    // Inside an add sequence the id is collected once, however often it is reported, and the
    // managers get the whole list when the outermost sequence ends.
    if (m_AddSequenceDepth > 0) {
        m_AddedObjects.AddIfNotHere(id);
        return;
    }
    if (m_Context)
        m_Context->ExecuteManagersOnSequenceAddedToScene(this, &id, 1);
}

void OXScene::NotifyRemoved(OX_ID id)
{
    // Removals are held back in the same way, with a counter and list of their own, so an add
    // sequence and a remove sequence can be open together.
    if (m_RemoveSequenceDepth > 0) {
        m_RemovedObjects.AddIfNotHere(id);
        return;
    }
    if (m_Context)
        m_Context->ExecuteManagersOnSequenceRemovedFromScene(this, &id, 1);
}

void OXScene::AddObject(OXSceneObject* object)
{
    if (!object || object->GetClassID() == OXCID_SCENE)
        return;
    // An object is skipped only if it has both the mark and the descriptor. If one is missing, the
    // add goes on and AddObjectDesc supplies it.
    if (object->IsInScene(this) && FindDesc(object->GetID()))
        return;
    OXSceneObjectDesc* desc = AddObjectDesc(object);
    if (!desc)
        return;
    ApplyStartActivity(object, desc);
    NotifyAdded(object->GetID());
}

void OXScene::AddObjectToScene(OXSceneObject* object, int dependencies)
{
    if (!object)
        return;
    // Objects derived from OXCID_BEOBJECT decide for themselves what comes along, so the
    // dependencies argument goes to them. For other objects it has no effect.
    if (OXIsChildClassOf(object, OXCID_BEOBJECT))
        object->AddToScene(this, dependencies);
    else
        AddObject(object);
}

void OXScene::RemoveObject(OXSceneObject* object)
{
    if (!object || !object->IsInScene(this))
        return;
    const OX_ID id = object->GetID();
    OXSceneObjectDesc* desc = FindDesc(id);
    if (!desc)
        return;
    // Removing a table entry does not free its chunk, as descriptors are plain copies that
    // RemapDependencies moves between tables. The chunk must therefore be released while the
    // descriptor can still be reached.
    desc->Clear();
    m_SceneObjects.Remove(id);
    object->RemoveSceneIn(this);
    // Managers are told last, when the descriptor and the mark are both gone. The id was copied
    // beforehand for this.
    NotifyRemoved(id);
}

void OXScene::RemoveObjectFromScene(OXSceneObject* object, int dependencies)
{
    if (!object)
        return;
    if (OXIsChildClassOf(object, OXCID_BEOBJECT))
        object->RemoveFromScene(this, dependencies);
    else
        RemoveObject(object);
}

void OXScene::RemoveAllObjects()
{
    // During a clear-all, or without a context, the member objects are not touched and just the
    // descriptors are emptied. Neither path reports the removals to the managers, unlike
    // RemoveObject.
    const bool clearing = !m_Context || m_Context->IsInClearAll();
    for (OXSceneObjectDesc& desc : m_SceneObjects) {
        if (!clearing)
            if (OXSceneObject* object = OXSceneObject::Cast(m_Context->GetObjectA(desc.m_Object)))
                object->RemoveSceneIn(this);
        desc.Clear();
    }
    m_SceneObjects.Clear();
}

void OXScene::CheckSceneObjectList()
{
    // Ids are collected first because entries cannot be removed from the table while the loop
    // walks it. Without a context every descriptor counts as gone. There is no object left to
    // unmark, and no manager is notified.
    XArray<OX_ID> gone;
    for (const OXSceneObjectDesc& desc : m_SceneObjects)
        if (!m_Context || !m_Context->GetObjectA(desc.m_Object))
            gone.PushBack(desc.m_Object);
    for (OX_ID id : gone) {
        if (OXSceneObjectDesc* desc = FindDesc(id))
            desc->Clear();
        m_SceneObjects.Remove(id);
    }
}

void OXScene::BeginAddSequence(int begin)
{
    // Sequences nest, and the outermost end does the reporting. Begin, begin, end leaves a depth
    // of 1 and reports nothing; the next end reaches 0 and sends the list.
    if (begin) {
        if (m_AddSequenceDepth == 0)
            m_AddedObjects.Resize(0);
        ++m_AddSequenceDepth;
        return;
    }
    if (--m_AddSequenceDepth > 0)
        return;
    // An end without a begin takes the depth to -1. Setting it to 0 keeps the next begin from
    // being miscounted.
    m_AddSequenceDepth = 0;
    // The depth is already 0 here, so an object that a manager adds during this call, outside a
    // new sequence, is reported on its own and not appended to the list being read.
    if (m_AddedObjects.Size() > 0 && m_Context)
        m_Context->ExecuteManagersOnSequenceAddedToScene(this, m_AddedObjects.Begin(), m_AddedObjects.Size());
    m_AddedObjects.Resize(0);
}

void OXScene::BeginRemoveSequence(int begin)
{
    // Works like BeginAddSequence: the first begin empties the list, inner pairs only move the
    // counter, and the last end reports the collected ids in one call.
    if (begin) {
        if (m_RemoveSequenceDepth == 0)
            m_RemovedObjects.Resize(0);
        ++m_RemoveSequenceDepth;
        return;
    }
    if (--m_RemoveSequenceDepth > 0)
        return;
    m_RemoveSequenceDepth = 0;
    if (m_RemovedObjects.Size() > 0 && m_Context)
        m_Context->ExecuteManagersOnSequenceRemovedFromScene(this, m_RemovedObjects.Begin(), m_RemovedObjects.Size());
    m_RemovedObjects.Resize(0);
}

// ---------------------------------------------------------------------------
// Queries

OXSceneObjectDesc* OXScene::GetSceneObjectDesc(OXSceneObject* object)
{
    // The mark on the object is tested before the table. A descriptor whose object lacks the mark
    // is thus invisible to the flag, initial value and activation methods, so Copy and
    // RemapDependencies have to call MarkAllMembers.
    return object && object->IsInScene(this) ? FindDesc(object->GetID()) : nullptr;
}

int OXScene::IsObjectHere(OXObject* object)
{
    OXSceneObject* sceneObject = OXSceneObject::Cast(object);
    return sceneObject && sceneObject->IsInScene(this) ? 1 : 0;
}

int OXScene::IsObjectActive(OXSceneObject* object)
{
    // The scene answers for itself here, since AddObject refuses scenes and it has no descriptor
    // in its own table.
    if (object == this)
        return 1;
    const OXSceneObjectDesc* desc = GetSceneObjectDesc(object);
    return desc ? desc->IsActive() : 0;
}

const XObjectPointerArray& OXScene::ComputeObjectList(OX_CLASSID classId, int derived)
{
    // The result is the scene's own list, which the next call empties and refills. A caller that
    // needs it for longer must copy it.
    m_ObjectList.Resize(0);
    for (const OXSceneObjectDesc& desc : m_SceneObjects) {
        OXObject* object = m_Context ? m_Context->GetObjectA(desc.m_Object) : nullptr;
        if (!object)
            continue;
        if (derived ? OXIsChildClassOf(object, classId) : object->GetClassID() == classId)
            m_ObjectList.PushBack(object);
    }
    return m_ObjectList;
}

int OXScene::ComputeObjectList(OXObjectArray* array, OX_CLASSID classId, int derived)
{
    if (!array)
        return OXERR_INVALIDPARAMETER;
    // Objects are appended, so whatever the array held before stays in it.
    for (OXObject* object : ComputeObjectList(classId, derived))
        array->InsertRear(object);
    return OX_OK;
}

OX_SCENEOBJECT_FLAGS OXScene::GetObjectFlags(OXSceneObject* object)
{
    const OXSceneObjectDesc* desc = GetSceneObjectDesc(object);
    return desc ? desc->m_Flags : 0;
}

void OXScene::SetObjectFlags(OXSceneObject* object, OX_SCENEOBJECT_FLAGS flags)
{
    // The whole value is replaced, the active bit included, and no callback or manager is
    // involved. Activate and DeActivate are the methods that carry out a change of state.
    if (OXSceneObjectDesc* desc = GetSceneObjectDesc(object))
        desc->m_Flags = flags;
}

OX_SCENEOBJECT_FLAGS OXScene::ModifyObjectFlags(OXSceneObject* object, uint32_t add, uint32_t remove)
{
    OXSceneObjectDesc* desc = GetSceneObjectDesc(object);
    if (!desc)
        return 0;
    // Removal is applied after adding, so a bit named in both ends up cleared: starting from 0,
    // add 0x3 with remove 0x1 gives 0x2.
    desc->m_Flags = (desc->m_Flags | add) & ~remove;
    return desc->m_Flags;
}

OXStateChunk* OXScene::GetObjectInitialValue(OXSceneObject* object)
{
    const OXSceneObjectDesc* desc = GetSceneObjectDesc(object);
    return desc ? desc->m_InitialValue : nullptr;
}

int OXScene::SetObjectInitialValue(OXSceneObject* object, OXStateChunk* chunk)
{
    OXSceneObjectDesc* desc = GetSceneObjectDesc(object);
    // With a result of 0 the chunk was not taken over. With 1 the scene owns it and will delete
    // it.
    if (!desc)
        return 0;
    // Passing the chunk that is already stored must not delete it, hence the comparison. Passing
    // null drops the stored value.
    if (desc->m_InitialValue != chunk)
        DeleteOXStateChunk(desc->m_InitialValue);
    if (chunk)
        chunk->CloseChunk();
    desc->m_InitialValue = chunk;
    return 1;
}

// ---------------------------------------------------------------------------
// Activity

void OXScene::ActivateScript(OXBehavior* script, int activate, int reset)
{
    if (!script || script->GetType() != 1)
        return;
    OXSceneObjectDesc* desc = GetSceneObjectDesc(script);
    if (!desc)
        return;
    // In a scene that is not current, the wish is recorded in the flag alone. The script, its
    // owner and the behaviour manager are left untouched.
    if (!IsCurrentScene()) {
        desc->m_Flags = activate ? (desc->m_Flags | OX_SCENEOBJECT_ACTIVE) : (desc->m_Flags & ~OX_SCENEOBJECT_ACTIVE);
        return;
    }
    if (activate) {
        OXBeObject* owner = script->GetOwner();
        // The owner is queued only if it is active in this scene or is a level. A script of an
        // inactive owner still gets its flags, but this call does not list the owner.
        if (owner && (owner->IsActiveInScene(this) || owner->GetClassID() == OXCID_LEVEL))
            if (OXBehaviorManager* behaviors = BehaviorManagerOf(m_Context))
                behaviors->AddObjectNextFrame(owner);
        // The first argument sets flags and the second clears them. Withdrawing the opposite
        // request lets the latest call before the next frame win.
        script->ModifyFlags(ActivateNextFrame | (reset ? ResetNextFrame : 0), DeactivateNextFrame);
        // The callback runs only when the state flips. A reset asked for on a script that is
        // already active has still been requested by the flags above.
        if (!desc->IsActive()) {
            desc->m_Flags |= OX_SCENEOBJECT_ACTIVE;
            script->CallSubBehaviorsCallbackFunction(ActivateScriptMessage);
        }
        return;
    }
    script->ModifyFlags(DeactivateNextFrame, ActivateNextFrame | ResetNextFrame);
    if (desc->IsActive()) {
        desc->m_Flags &= ~OX_SCENEOBJECT_ACTIVE;
        script->CallSubBehaviorsCallbackFunction(DeactivateScriptMessage);
    }
}

void OXScene::ActivateBeObject(OXBeObject* object, int activate, int reset)
{
    if (!object)
        return;
    OXSceneObjectDesc* desc = GetSceneObjectDesc(object);
    if (!desc)
        return;
    // Full activation needs the current scene and a real change of state. Activating an object
    // that is already active compares 1 with 1, so it ends in the short branch with no callback
    // and no reset, even if reset was passed.
    const bool changes = IsCurrentScene() && desc->IsActive() != (activate ? 1 : 0);
    if (!changes) {
        desc->m_Flags = activate ? (desc->m_Flags | OX_SCENEOBJECT_ACTIVE) : (desc->m_Flags & ~OX_SCENEOBJECT_ACTIVE);
        return;
    }
    OXBehaviorManager* behaviors = BehaviorManagerOf(m_Context);
    // Characters are put on the behaviour manager's list even if they have no scripts.
    const bool listed = object->GetScriptCount() > 0 || OXIsChildClassOf(object, OXCID_CHARACTER);
    if (activate) {
        desc->m_Flags |= OX_SCENEOBJECT_ACTIVE;
        if (listed && behaviors)
            behaviors->AddObjectNextFrame(object);
        // Three things must agree before the saved state is loaded: the caller asks for a reset,
        // the start-reset flag is set and an initial value exists. It is loaded ahead of the
        // callback, so the scripts are called with the object already restored.
        if (reset && (desc->m_Flags & OX_SCENEOBJECT_START_RESET) && desc->m_InitialValue)
            object->Load(desc->m_InitialValue, nullptr);
        object->CallBehaviorCallbackFunction(ActivateScriptMessage);
        return;
    }
    desc->m_Flags &= ~OX_SCENEOBJECT_ACTIVE;
    if (listed && behaviors)
        behaviors->RemoveObjectNextFrame(object);
    object->CallBehaviorCallbackFunction(DeactivateScriptMessage);
}

void OXScene::Activate(OXSceneObject* object, int reset)
{
    if (!object)
        return;
    // Behaviours are tested first because they are switched through their own next-frame flags. An
    // object that is neither a behaviour nor a behavioural object is ignored.
    if (OXIsChildClassOf(object, OXCID_BEHAVIOR))
        ActivateScript(static_cast<OXBehavior*>(object), 1, reset);
    else if (OXBeObject* beObject = OXBeObject::Cast(object))
        ActivateBeObject(beObject, 1, reset);
}

void OXScene::DeActivate(OXSceneObject* object)
{
    if (!object)
        return;
    if (OXIsChildClassOf(object, OXCID_BEHAVIOR))
        ActivateScript(static_cast<OXBehavior*>(object), 0, 0);
    else if (OXBeObject* beObject = OXBeObject::Cast(object))
        ActivateBeObject(beObject, 0, 0);
}

// ---------------------------------------------------------------------------
// Start and stop

void OXScene::InitObject(OXSceneObjectDesc& desc, OXObject* object, OX_SCENEOBJECTACTIVITY_FLAGS activity,
                         OX_SCENEOBJECTRESET_FLAGS reset)
{
    // An explicit reset argument decides alone, and the descriptor's start-reset flag counts only
    // for the scene default. The initial value is loaded further down only if there is one.
    int doReset = reset == OX_SCENEOBJECTRESET_RESET ? 1
                  : reset != OX_SCENEOBJECTRESET_SCENEDEFAULT
                      ? 0
                      : ((desc.m_Flags & OX_SCENEOBJECT_START_RESET) ? 1 : 0);
    bool unchanged = activity == OX_SCENEOBJECTACTIVITY_DONOTHING;
    int active = activity == OX_SCENEOBJECTACTIVITY_ACTIVATE ? 1 : 0;
    // For the scene default the start-leave flag outranks start-activate: with both set, unchanged
    // is true and the active bit stays as it was.
    if (activity == OX_SCENEOBJECTACTIVITY_SCENEDEFAULT) {
        unchanged = (desc.m_Flags & OX_SCENEOBJECT_START_LEAVE) != 0;
        active = (desc.m_Flags & OX_SCENEOBJECT_START_ACTIVATE) ? 1 : 0;
    }
    if (doReset && desc.m_InitialValue)
        object->Load(desc.m_InitialValue, nullptr);
    if (!unchanged)
        desc.m_Flags = active ? (desc.m_Flags | OX_SCENEOBJECT_ACTIVE) : (desc.m_Flags & ~OX_SCENEOBJECT_ACTIVE);
    if (OXIsChildClassOf(object, OXCID_BEHAVIOR)) {
        OXBehavior* behavior = static_cast<OXBehavior*>(object);
        // A behaviour that is to be left alone is activated again with the state it already has
        // and without a reset.
        if (unchanged) {
            active = behavior->IsActive() ? 1 : 0;
            doReset = 0;
        }
        // Requests still waiting for the next frame are dropped, because the line below applies
        // the state at once. A leftover request could otherwise undo it a frame later.
        behavior->ModifyFlags(0, ActivateNextFrame | ResetNextFrame | DeactivateNextFrame);
        behavior->Activate(active, doReset);
    }
    // The object joins the behaviour manager's list directly here, not at the next frame as in
    // ActivateBeObject.
    if (desc.IsActive())
        if (OXBeObject* listed = WithScripts(object))
            if (OXBehaviorManager* behaviors = BehaviorManagerOf(m_Context))
                behaviors->AddObject(listed);
}

namespace {

OXRenderContext* RenderContextAt(XObjectPointerArray* renderContexts, int index)
{
    return static_cast<OXRenderContext*>((*renderContexts)[index]);
}

template <class Operation>
void ForEachRenderContext(XObjectPointerArray* renderContexts, Operation operation)
{
    if (!renderContexts)
        return;
    // A null array means no work, and null entries are skipped, so callers need neither check.
    for (int index = 0; index < renderContexts->Size(); ++index)
        if (OXRenderContext* renderContext = RenderContextAt(renderContexts, index))
            operation(renderContext);
}

// The scene graph is rebuilt once after a whole scene is attached or detached.
void DeferSceneGraphUpdates(XObjectPointerArray* renderContexts, int defer)
{
    ForEachRenderContext(renderContexts,
                         [defer](OXRenderContext* renderContext) { renderContext->DeferSceneGraphUpdate(defer); });
}

} // namespace

void OXScene::Init(XObjectPointerArray* renderContexts, OX_SCENEOBJECTACTIVITY_FLAGS activity,
                   OX_SCENEOBJECTRESET_FLAGS reset)
{
    OXBehaviorManager* behaviors = BehaviorManagerOf(m_Context);
    // The scene is a behavioural object too, but not a member of its own table, so the loop below
    // would not list its scripts.
    if (behaviors && GetScriptCount() > 0)
        behaviors->AddObject(this);
    if (m_SceneFlags & OX_SCENE_USEENVIRONMENT)
        ApplyEnvironmentSettings(renderContexts);
    DeferSceneGraphUpdates(renderContexts, 1);
    // Loading an initial value may change the membership: walk a copy.
    XArray<OX_ID> members;
    for (const OXSceneObjectDesc& desc : m_SceneObjects)
        members.PushBack(desc.m_Object);
    for (OX_ID id : members) {
        OXObject* object = m_Context ? m_Context->GetObjectA(id) : nullptr;
        // The descriptor is looked up again for each id, as initialising an earlier member may
        // have removed this one or moved the entries.
        OXSceneObjectDesc* desc = FindDesc(id);
        if (!object || !desc)
            continue;
        if (OXRenderObject* renderObject = OXRenderObject::Cast(object))
            ForEachRenderContext(renderContexts, [&](OXRenderContext* renderContext) {
                renderContext->AddObject(renderObject);
            });
        // The object may have left the scene while it was attached.
        if ((desc = FindDesc(id)) != nullptr)
            InitObject(*desc, object, activity, reset);
    }
    DeferSceneGraphUpdates(renderContexts, 0);
    // Marks the scene as started once all members are through. Load strips this bit, so a scene
    // read from a file does not count as started.
    m_SceneFlags |= OX_SCENE_STARTED;
}

// Descriptors, activity and initial values stay as they are. Without scene
// changes the deferral stays on for the Init that follows.
void OXScene::Stop(XObjectPointerArray* renderContexts, int sceneChanges)
{
    DeferSceneGraphUpdates(renderContexts, 1);
    for (const OXSceneObjectDesc& desc : m_SceneObjects) {
        OXObject* object = m_Context ? m_Context->GetObjectA(desc.m_Object) : nullptr;
        OXRenderObject* renderObject = OXRenderObject::Cast(object);
        if (!renderObject)
            continue;
        ForEachRenderContext(renderContexts, [&](OXRenderContext* renderContext) {
            renderContext->RemoveObject(renderObject);
        });
        // Children of a place need not be members of the scene, so walking the descriptors alone
        // could leave them attached.
        if (object->GetClassID() == OXCID_PLACE)
            RemovePlaceChildren(OX3dEntity::Cast(object), renderContexts);
    }
    if (sceneChanges)
        DeferSceneGraphUpdates(renderContexts, 0);
}

void OXScene::ResetSceneObjects()
{
    XArray<OX_ID> members;
    for (const OXSceneObjectDesc& desc : m_SceneObjects)
        members.PushBack(desc.m_Object);
    OXBehaviorManager* behaviors = BehaviorManagerOf(m_Context);
    for (OX_ID id : members) {
        OXObject* object = m_Context ? m_Context->GetObjectA(id) : nullptr;
        if (!object) {
            // The purge changes the table during the walk, which is possible because the loop runs
            // over a copy of the ids.
            CheckSceneObjectList();
            continue;
        }
        OXSceneObjectDesc* desc = FindDesc(id);
        if (!desc)
            continue;
        bool list = false;
        // Start-activate is tested first, then start-deactivate, and start-leave matters only if
        // neither is set; an object under start-leave is listed if it is active already. The
        // active bit is changed directly, without the callbacks that Activate would run.
        if (desc->m_Flags & OX_SCENEOBJECT_START_ACTIVATE) {
            desc->m_Flags |= OX_SCENEOBJECT_ACTIVE;
            list = true;
        } else if (desc->m_Flags & OX_SCENEOBJECT_START_DEACTIVATE) {
            desc->m_Flags &= ~OX_SCENEOBJECT_ACTIVE;
        } else if ((desc->m_Flags & OX_SCENEOBJECT_START_LEAVE) && (desc->m_Flags & OX_SCENEOBJECT_ACTIVE)) {
            list = true;
        }
        if (list && behaviors)
            if (OXBeObject* listed = WithScripts(object))
                behaviors->AddObject(listed);
        // The saved state is restored whatever the activity became, so an object that starts
        // inactive is reset as well.
        if ((desc->m_Flags & OX_SCENEOBJECT_START_RESET) && desc->m_InitialValue)
            object->Load(desc->m_InitialValue, nullptr);
    }
}

// ---------------------------------------------------------------------------
// Environment

OXObject* OXScene::GetBackgroundTexture() { return m_Context ? m_Context->GetObjectA(m_BackgroundTexture) : nullptr; }

void OXScene::SetBackgroundTexture(OXObject* texture) { m_BackgroundTexture = texture ? texture->GetID() : 0; }

OXObject* OXScene::GetStartingCamera() { return m_Context ? m_Context->GetObjectA(m_StartingCamera) : nullptr; }

void OXScene::SetStartingCamera(OXObject* camera)
{
    // A camera that is not a member of the scene is refused, and the starting camera is then
    // cleared instead of keeping its former value. Members must therefore be added first.
    m_StartingCamera = camera && IsObjectHere(camera) ? camera->GetID() : 0;
}

void OXScene::UseEnvironmentSettings(int use)
{
    // This just records the choice. Init reads it and applies the settings when the scene is
    // started.
    if (use)
        m_SceneFlags |= OX_SCENE_USEENVIRONMENT;
    else
        m_SceneFlags &= ~OX_SCENE_USEENVIRONMENT;
}

// A place's children are attached with it and leave with it.
void OXScene::RemovePlaceChildren(OX3dEntity* place, XObjectPointerArray* renderContexts)
{
    if (!place)
        return;
    // Reaches the direct children and goes no deeper.
    for (int index = 0; index < place->GetChildrenCount(); ++index)
        if (OX3dEntity* child = place->GetChild(index))
            ForEachRenderContext(renderContexts, [&](OXRenderContext* renderContext) {
                renderContext->RemoveObject(child);
            });
}

void OXScene::AttachStartingCamera(OXRenderContext* renderContext)
{
    if (OXCamera* camera = OXCamera::Cast(GetStartingCamera()))
        renderContext->AttachViewpointToCamera(camera);
}

void OXScene::ApplyEnvironmentSettings(XObjectPointerArray* renderContexts)
{
    // Without an array, the render contexts of the current level are used. If there is no current
    // level either, nothing is applied.
    if (!renderContexts) {
        OXLevel* level = m_Context ? m_Context->GetCurrentLevel() : nullptr;
        if (!level)
            return;
        renderContexts = level->GetRenderContextArray();
    }
    OXObject* textureObject = GetBackgroundTexture();
    // An id that leads to no texture yields null, and that null is still set below, so the
    // background is left without a texture.
    OXTexture* texture = textureObject && OXIsChildClassOf(textureObject, OXCID_TEXTURE)
                             ? static_cast<OXTexture*>(textureObject)
                             : nullptr;
    ForEachRenderContext(renderContexts, [&](OXRenderContext* renderContext) {
        AttachStartingCamera(renderContext);
        if (OXMaterial* background = renderContext->GetBackgroundMaterial()) {
            // The colour is packed with alpha in the top byte, then red, green and blue.
            // 0xFF804000 gives red 128/255, about 0.50, green 64/255, about 0.25, blue 0 and alpha
            // 1.
            const uint32_t color = m_BackgroundColor;
            background->SetDiffuse(NuColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                                           static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                                           static_cast<float>(color & 0xFF) / 255.0f,
                                           static_cast<float>((color >> 24) & 0xFF) / 255.0f));
            background->SetTexture0(texture);
        }
        // Fog and ambient light belong to the render context, so they are set even when it has no
        // background material.
        renderContext->SetFogColor(m_FogColor);
        renderContext->SetFogMode(m_FogMode);
        renderContext->SetFogStart(m_FogStart);
        renderContext->SetFogEnd(m_FogEnd);
        renderContext->SetFogDensity(m_FogDensity);
        renderContext->SetAmbientLight(m_AmbientLight);
    });
}

// The level is held by id and looked up on each call, so the result is null when the id no longer
// leads to a level.
OXLevel* OXScene::GetLevel() { return m_Context ? OXLevel::Cast(m_Context->GetObjectA(m_Level)) : nullptr; }

void OXScene::SetLevel(OXLevel* level) { m_Level = level ? level->GetID() : 0; }

// ---------------------------------------------------------------------------
// Merging and copying

OXERROR OXScene::Merge(OXScene* other, OXLevel* fromLevel)
{
    // On success the other scene is destroyed at the end, so the caller must not use its pointer
    // afterwards. The arguments are checked before anything is moved.
    if (!other || other == this || !m_Context)
        return OXERR_INVALIDPARAMETER;
    OXMoveAllScripts(other, this);
    OXCopyAllAttributes(other, this);
    OXLevel* currentLevel = m_Context->GetCurrentLevel();
    for (OXSceneObjectDesc& source : other->m_SceneObjects) {
        OXSceneObject* object = OXSceneObject::Cast(m_Context->GetObjectA(source.m_Object));
        // An object already in this scene keeps the descriptor it has here. The other scene's
        // flags and initial value for it are not taken over and go when that scene is destroyed.
        if (!object || FindDesc(source.m_Object))
            continue;
        OXSceneObjectDesc* desc = AddObjectDesc(object);
        if (!desc)
            continue;
        desc->m_Flags = source.m_Flags;
        desc->m_InitialValue = source.m_InitialValue;
        // Ownership of the chunk passes to this scene. If the source kept its pointer, destroying
        // the other scene would delete a chunk that is still in use here.
        source.m_InitialValue = nullptr;
        if (desc->m_InitialValue) {
            // References stored inside the saved state are redirected as well: from the old level
            // to the current one if they differ, and from the other scene to this one.
            if (fromLevel && currentLevel && fromLevel != currentLevel)
                desc->m_InitialValue->RemapObject(fromLevel->GetID(), currentLevel->GetID());
            desc->m_InitialValue->RemapObject(other->GetID(), GetID());
        }
        m_AddedObjects.AddIfNotHere(source.m_Object);
    }
    // Parameters that refer to the other scene are redirected to this one while it still exists.
    OXRemapObjectParameterValue(m_Context, other->GetID(), GetID(), OXCID_OBJECT, 1);
    // The merged objects are reported together. Inside an open add sequence they stay in the list
    // and are sent when that sequence ends.
    if (m_AddSequenceDepth == 0 && m_AddedObjects.Size() > 0) {
        m_Context->ExecuteManagersOnSequenceAddedToScene(this, m_AddedObjects.Begin(), m_AddedObjects.Size());
        m_AddedObjects.Resize(0);
    }
    m_Context->DestroyObject(other);
    return OX_OK;
}

void OXScene::MarkAllMembers(int member)
{
    if (!m_Context)
        return;
    // Changes just the marks on the objects and leaves the descriptors alone. It reads the ids
    // from the table, so they must still be valid when marks are taken away.
    for (const OXSceneObjectDesc& desc : m_SceneObjects) {
        OXSceneObject* object = OXSceneObject::Cast(m_Context->GetObjectA(desc.m_Object));
        if (object && member)
            object->AddSceneIn(this);
        else if (object)
            object->RemoveSceneIn(this);
    }
}

OXERROR OXScene::Copy(OXObject& sourceObject, OXDependenciesContext& context)
{
    const OXERROR error = OXBeObject::Copy(sourceObject, context);
    if (error != OX_OK)
        return error;
    OXScene* source = OXScene::Cast(&sourceObject);
    if (!source || source == this)
        return OX_OK;
    // The old members are released before the source's are taken over, so the copy does not end up
    // with a mixture of both.
    RemoveAllObjects();
    for (const OXSceneObjectDesc& sourceDesc : source->m_SceneObjects) {
        OXSceneObjectDesc desc;
        desc.m_Object = sourceDesc.m_Object;
        desc.m_Flags = sourceDesc.m_Flags;
        // Each scene deletes its own chunks, so the saved state is duplicated and not shared.
        desc.m_InitialValue = sourceDesc.m_InitialValue ? CreateOXStateChunk(sourceDesc.m_InitialValue) : nullptr;
        m_SceneObjects.Insert(desc.m_Object, desc);
    }
    m_Level = source->m_Level;
    m_SceneFlags = source->m_SceneFlags;
    m_BackgroundColor = source->m_BackgroundColor;
    m_BackgroundTexture = source->m_BackgroundTexture;
    m_StartingCamera = source->m_StartingCamera;
    m_AmbientLight = source->m_AmbientLight;
    m_FogMode = source->m_FogMode;
    m_FogStart = source->m_FogStart;
    m_FogEnd = source->m_FogEnd;
    m_FogColor = source->m_FogColor;
    m_FogDensity = source->m_FogDensity;
    // The copied descriptors still name the source's members, and these are marked as being in
    // this scene too. RemapDependencies later moves the marks to the objects that replace them.
    MarkAllMembers(1);
    return OX_OK;
}

OXERROR OXScene::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR error = OXBeObject::RemapDependencies(context);
    if (error != OX_OK)
        return error;
    context.RemapID(m_Level);
    context.RemapID(m_BackgroundTexture);
    context.RemapID(m_StartingCamera);
    // The marks come off while the table still holds the old ids. Once the ids are replaced, the
    // former members could no longer be found through it.
    MarkAllMembers(0);
    OXSceneObjectDescTable remapped(16);
    for (OXSceneObjectDesc& desc : m_SceneObjects) {
        OX_ID id = desc.m_Object;
        context.RemapID(id);
        // An id that maps to 0 is dropped, and when two ids map to the same object the first one
        // keeps its place. Clear frees the chunk of the one left out, since no table will own it.
        if (id == 0 || remapped.IsHere(id)) {
            desc.Clear();
            continue;
        }
        // From here both descriptors point at one chunk. The old one must not be cleared, because
        // the new table takes the chunk over.
        OXSceneObjectDesc moved = desc;
        moved.m_Object = id;
        if (moved.m_InitialValue)
            moved.m_InitialValue->RemapObjects(m_Context, &context);
        remapped.Insert(id, moved);
    }
    // The chunks now belong to the new table's descriptors.
    m_SceneObjects = remapped;
    MarkAllMembers(1);
    return OX_OK;
}

OXERROR OXScene::PrepareDependencies(OXDependenciesContext& context)
{
    const OXERROR error = OXBeObject::PrepareDependencies(context);
    if (error != OX_OK)
        return error;
    // Members and background texture are drawn in for a copy; in other modes the scene adds
    // nothing beyond what its base class prepares.
    if (context.IsInMode(OX_DEPENDENCIES_COPY) && m_Context) {
        // The ids are copied first, so the walk does not depend on the table staying unchanged
        // while objects are prepared.
        XArray<OX_ID> members;
        for (const OXSceneObjectDesc& desc : m_SceneObjects)
            members.PushBack(desc.m_Object);
        for (OX_ID id : members)
            if (OXObject* object = m_Context->GetObjectA(id))
                context.PrepareObject(object);
        if (OXObject* texture = GetBackgroundTexture())
            context.PrepareObject(texture);
    }
    return context.FinishPrepareDependencies(this, m_ClassID);
}

// ---------------------------------------------------------------------------
// Deletion

void OXScene::ClearAllDescs()
{
    // The entries stay in the table, emptied and with object id 0, until RemoveAllObjects drops
    // them.
    for (OXSceneObjectDesc& desc : m_SceneObjects)
        desc.Clear();
}

void OXScene::PreDelete()
{
    OXBeObject::PreDelete();
    // Unmarking has to come before clearing, because clearing sets the ids to 0 and the members
    // could then no longer be found.
    MarkAllMembers(0);
    ClearAllDescs();
}

void OXScene::CheckPostDeletion()
{
    // Drops descriptors of objects that are gone; the two single references below are then tested
    // the same way and set to 0.
    CheckSceneObjectList();
    if (!m_Context)
        return;
    if (m_BackgroundTexture && !m_Context->GetObjectA(m_BackgroundTexture))
        m_BackgroundTexture = 0;
    if (m_StartingCamera && !m_Context->GetObjectA(m_StartingCamera))
        m_StartingCamera = 0;
}

int OXScene::GetMemoryOccupation()
{
    // With 16 buckets and 3 members this adds 16 * 8 + 3 * 40 + 184 = 432 to the base size. The
    // chunks of the initial values are not counted.
    return OXBeObject::GetMemoryOccupation() + m_SceneObjects.GetBucketCount() * BucketSize +
           m_SceneObjects.Size() * DescriptorNodeSize + SceneOwnSize;
}

int OXScene::IsObjectUsed(OXObject* object, OX_CLASSID classId)
{
    // Looks at the table and not at the mark, so an object with just a descriptor counts as used
    // too.
    if (object && FindDesc(object->GetID()))
        return 1;
    return OXBeObject::IsObjectUsed(object, classId);
}

// ---------------------------------------------------------------------------
// Saving

void OXScene::PreSave(OXFile* file, uint32_t flags)
{
    OXBeObject::PreSave(file, flags);
    if (!file || !m_Context)
        return;
    // Members are handed to the file along with the scene, so the ids written by SaveDescriptors
    // have objects to refer to.
    for (const OXSceneObjectDesc& desc : m_SceneObjects)
        if (OXObject* object = m_Context->GetObjectA(desc.m_Object))
            file->SaveObject(object, 0xFFFFFFFF);
}

void OXScene::SaveDescriptors(OXStateChunk* chunk)
{
    // Private, dynamic and vanished objects are filtered out first, because the count and the
    // three lists below must all have the same length.
    XArray<const OXSceneObjectDesc*> saved;
    for (const OXSceneObjectDesc& desc : m_SceneObjects) {
        OXObject* object = m_Context ? m_Context->GetObjectA(desc.m_Object) : nullptr;
        if (object && !object->IsPrivate() && !object->IsDynamic())
            saved.PushBack(&desc);
    }
    chunk->WriteObject(GetLevel());
    chunk->WriteDword(static_cast<uint32_t>(saved.Size()));
    if (saved.Size() == 0)
        return;
    chunk->StartObjectIDSequence(saved.Size());
    for (const OXSceneObjectDesc* desc : saved)
        chunk->WriteObjectSequence(m_Context->GetObjectA(desc->m_Object));
    // Each descriptor takes two places, its initial value and an empty one that LoadDescriptors
    // reads and discards. Three descriptors give 3 ids, 6 sub-chunks and 3 flag words.
    chunk->StartSubChunkSequence(2 * saved.Size());
    for (const OXSceneObjectDesc* desc : saved) {
        chunk->WriteSubChunkSequence(desc->m_InitialValue);
        chunk->WriteSubChunkSequence(nullptr);
    }
    for (const OXSceneObjectDesc* desc : saved)
        chunk->WriteDword(desc->m_Flags);
}

OXStateChunk* OXScene::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, OXBeObject::Save(file, flags));
    if (!chunk)
        return nullptr;
    chunk->WriteIdentifier(DescriptorsIdentifier);
    SaveDescriptors(chunk);
    chunk->WriteIdentifier(SceneFlagsIdentifier);
    chunk->WriteDword(m_SceneFlags);
    chunk->WriteIdentifier(EnvironmentIdentifier);
    // These values carry no labels of their own, so Load must read them in exactly this order. New
    // data is better placed under an identifier of its own.
    chunk->WriteDword(m_BackgroundColor);
    chunk->WriteDword(m_AmbientLight);
    chunk->WriteDword(static_cast<uint32_t>(m_FogMode));
    chunk->WriteDword(m_FogColor);
    chunk->WriteFloat(m_FogStart);
    chunk->WriteFloat(m_FogEnd);
    chunk->WriteFloat(m_FogDensity);
    chunk->WriteObject(GetBackgroundTexture());
    chunk->WriteObject(GetStartingCamera());
    chunk->CloseChunk();
    CheckSceneObjectList();
    return chunk;
}

// ---------------------------------------------------------------------------
// Loading

// A sequence whose length disagrees with the count drops every descriptor.
bool OXScene::LoadDescriptors(OXStateChunk* chunk, int count)
{
    // Load returns early without a context, so m_Context can be used here unchecked.
    OXAttributeManager* attributes = m_Context->GetAttributeManager();
    XArray<OX_ID> ids;
    XArray<OXStateChunk*> values;
    XArray<uint32_t> flags;
    if (count > 0) {
        // The length is compared before the arrays are sized or anything enters the table, so a
        // mismatch returns with no descriptor loaded.
        if (chunk->StartReadSequence() != count)
            return false;
        ids.Resize(count);
        for (OX_ID& id : ids)
            id = chunk->ReadObjectID();
        // The sequence holds two sub-chunks per object, and each needs at least a word. With 5
        // objects, 10 entries must be announced and 10 words must remain.
        if (chunk->StartReadSequence() != 2 * count || 2 * count > RemainingWords(chunk))
            return false;
        values.Resize(count);
        for (OXStateChunk*& value : values) {
            value = chunk->ReadSubChunk();
            // Attribute data in saved states of behavioural objects below version 6 is adapted
            // before use, if the chunk carries no managers. StartRead comes first so that the
            // identifier is sought from the beginning.
            if (value && attributes && OXIsChildClassOf(value->GetChunkClassID(), OXCID_BEOBJECT) &&
                value->GetChunkVersion() < 6 && !value->GetManagers()) {
                value->StartRead();
                if (value->SeekIdentifier(AttributesIdentifier))
                    attributes->PatchRemapBeObjectStateChunk(value);
            }
            DeleteOXStateChunk(chunk->ReadSubChunk());
        }
        const bool current = chunk->GetDataVersion() >= CurrentFlagsVersion;
        flags.Resize(count);
        for (uint32_t& value : flags) {
            // From data version 8 on the word is taken as it is; a chunk of version 7 goes through
            // ConvertOlderFlags.
            const uint32_t stored = chunk->ReadDword();
            value = current ? stored : ConvertOlderFlags(stored);
        }
    }
    for (int index = 0; index < count; ++index) {
        OXSceneObject* object = OXSceneObject::Cast(m_Context->GetObjectA(ids[index]));
        // An object that was not loaded, or whose id occurs twice, gets no new descriptor. Its
        // chunk has no owner then and is deleted on the spot.
        if (!object || FindDesc(ids[index])) {
            DeleteOXStateChunk(values[index]);
            continue;
        }
        OXSceneObjectDesc desc;
        desc.m_Object = ids[index];
        desc.m_InitialValue = values[index];
        desc.m_Flags = flags[index];
        m_SceneObjects.Insert(ids[index], desc);
        object->AddSceneIn(this);
    }
    // The level is added after the loop, when the descriptors from the file are in place.
    // AddObject leaves such members alone, so their stored flags are not replaced by default ones.
    if (OXLevel* level = GetLevel())
        level->AddToScene(this, 1);
    return true;
}

OXERROR OXScene::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    chunk->StartRead();
    m_SceneFlags &= ~OX_SCENE_STARTED;
    if (chunk->GetDataVersion() < 1)
        return OXERR_INVALIDVERSION;
    const OXERROR error = OXBeObject::Load(chunk, file);
    if (error != OX_OK)
        return error;
    // Stored ids cannot be turned into objects without a context, so the scene's own sections are
    // left unread.
    if (!m_Context)
        return OX_OK;
    const std::string named = GetName() && GetName()[0] ? std::string("scene \"") + GetName() + "\"" : "the scene";
    if (const int sectionBytes = chunk->SeekIdentifierAndReturnSize(DescriptorsIdentifier); sectionBytes >= 0) {
        const int sectionWords = sectionBytes / 4;
        OXObject* level = chunk->ReadObjectOfClass(m_Context, OXCID_LEVEL);
        m_Level = level ? level->GetID() : 0;
        // Members are dropped only once the section has been found. A chunk without it leaves the
        // present membership as it is.
        RemoveAllObjects();
        // Every descriptor takes at least a word: a larger count cannot be right.
        const int count = static_cast<int>(chunk->ReadDword());
        // A count above the range of int turns negative and is refused too. This fault ends the
        // load, while the two noted below let the flags and environment still be read.
        if (count < 0 || count > RemainingWords(chunk)) {
            if (file)
                file->NoteDamage("%s announces %d objects, more than its chunk holds", named.c_str(), count);
            return OXERR_INVALIDPARAMETER;
        }
        // The level id and the count alone make an empty list; more words
        // after a count of 0 are descriptors the count lost. Either fault
        // loads no descriptor and is noted with the file being read.
        constexpr int EmptyListWords = 2;
        // A section of 12 bytes is 3 words; with a count of 0, one word is left over beyond the
        // level id and the count, and that is noted.
        if (count == 0 && sectionWords > EmptyListWords) {
            if (file)
                file->NoteDamage("%s announces no objects, but its list of them holds %d more words", named.c_str(),
                                 sectionWords - EmptyListWords);
        } else if (!LoadDescriptors(chunk, count) && file) {
            file->NoteDamage("%s announces %d objects, but its lists of them differ in length", named.c_str(), count);
        }
    }
    // Sections are found by identifier, so one that is absent leaves its fields unchanged.
    if (chunk->SeekIdentifier(SceneFlagsIdentifier))
        m_SceneFlags = chunk->ReadDword() & ~OX_SCENE_STARTED;
    if (chunk->SeekIdentifier(EnvironmentIdentifier)) {
        m_BackgroundColor = chunk->ReadDword();
        m_AmbientLight = chunk->ReadDword();
        m_FogMode = static_cast<int>(chunk->ReadDword());
        m_FogColor = chunk->ReadDword();
        m_FogStart = chunk->ReadFloat();
        m_FogEnd = chunk->ReadFloat();
        m_FogDensity = chunk->ReadFloat();
        OXObject* texture = chunk->ReadObjectOfClass(m_Context, OXCID_TEXTURE);
        m_BackgroundTexture = texture ? texture->GetID() : 0;
        OXObject* camera = chunk->ReadObjectOfClass(m_Context, CameraClassId);
        m_StartingCamera = camera ? camera->GetID() : 0;
        // The build number comes from the file, so a chunk loaded from memory keeps its fog mode.
        // In a file from an older build, mode 2 becomes 3.
        if (file && file->GetFileInfo().ProductBuild < LinearFogBuild && (m_FogMode == 1 || m_FogMode == 2))
            m_FogMode = LinearFogMode;
    }
    // The scene's own scripts need descriptors to be activated, so those without one in the chunk
    // get one now. AddObjectDesc gives them default start flags without activating them or
    // notifying managers.
    for (int index = 0; index < GetScriptCount(); ++index)
        if (OXBehavior* script = GetScript(index); script && !FindDesc(script->GetID()))
            AddObjectDesc(script);
    return OX_OK;
}

// ---------------------------------------------------------------------------
// Class functions

OXObject* OXScene::CreateInstance(OXContext* context) { return new (std::nothrow) OXScene(context); }

const char* OXScene::GetClassNameA() { return "Scene"; }

void OXScene::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, OXTYPE_SCENE);
    OXClassNeedNotificationFrom(m_ClassID, OXCID_SCENEOBJECT);
}

// The class adds no dependency options of its own.
const char* OXScene::GetDependencies(int index, int mode) { return OXObject::GetDependencies(index, mode); }

int OXScene::GetDependenciesCount(int mode) { return OXObject::GetDependenciesCount(mode); }

OXScene* OXScene::Cast(OXObject* object)
{
    // The class test accepts derived classes and guards the static cast, which checks nothing by
    // itself.
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXScene*>(object) : nullptr;
}
