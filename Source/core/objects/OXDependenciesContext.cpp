/*
 * Copies a set of objects together with the dependencies gathered for them. One map carries the
 * work: AddDependencies enters source ids with the value 0, CreateCopies replaces each value with
 * the copy's id, and remapping, undoing and scene placement all read it. Every copy is created
 * before the first is remapped, so references between copies resolve whatever the creation order.
 * A failure in either pass undoes the whole copy, and only a full success reaches the scenes.
 * Option words come from the set on top of a stack, or from the mode's defaults when there is
 * none.
 */
#include "OXDependenciesContext.h"

#include "OXBehavior.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependencies.h"
#include "OXLevel.h"
#include "OXObject.h"
#include "OXScene.h"

namespace {

constexpr int BehaviorScriptType = 1;

// Undoing a copy destroys the copies and nothing else: with the default
// delete options a copy would take along the objects it still shares with
// its source.
OXDependencies* NoDependencies()
{
    // One set is shared by all calls and handed out as a mutable pointer, so its flag is set again
    // each time.
    static OXDependencies none;
    none.SetFlags(OX_DEPENDENCIES_NONE);
    return &none;
}

// Scene object copy option 0, "Scenes Belonging".
constexpr uint32_t ScenesBelonging = 0x1;

// Adds the copies whose sources are in this scene, inside one add sequence that must be closed
// after the loop. A copied scene is given to the level instead of being placed in another scene.
void PlaceCopiesInScene(OXContext& context, const OXDependenciesContext& copying, const XObjectArray& gathered,
                        OXLevel& level, OXScene& scene)
{
    scene.BeginAddSequence(1);
    for (OX_ID id : gathered) {
        OXObject* source = context.GetObjectA(id);
        OXObject* copy = source ? copying.Remap(source) : nullptr;
        // Remap gives null for a source whose copy failed and the source itself for an id outside
        // the map; neither is a copy to place.
        if (!copy || copy == source)
            continue;
        if (OXScene* copiedScene = OXScene::Cast(copy)) {
            level.AddScene(copiedScene);
            continue;
        }
        OXSceneObject* copiedObject = OXSceneObject::Cast(copy);
        OXSceneObject* sourceObject = OXSceneObject::Cast(source);
        if (!copiedObject || !sourceObject || !sourceObject->IsInScene(&scene))
            continue;
        scene.AddObject(copiedObject);
        // The source's flags carry over without the active bit, so whether the copy becomes active
        // is left to the Activate call below.
        scene.SetObjectFlags(copiedObject, scene.GetObjectFlags(sourceObject) & ~OX_SCENEOBJECT_ACTIVE);
        const bool activateBeObject =
            (copying.GetCreationOptions() & OX_CREATE_ACTIVATE) && OXIsChildClassOf(copy, OXCID_BEOBJECT);
        // A copy is activated when its source is active here, or regardless of the source when the
        // creation options ask for it and the copy is a behavioural object.
        if (activateBeObject || scene.IsObjectActive(sourceObject))
            scene.Activate(copiedObject, 1);
    }
    scene.BeginAddSequence(0);
}

// Copies join the level's own scene when their source is in it, or every
// scene their source is in with "Scenes Belonging".
void PlaceCopiesInScenes(OXContext& context, const OXDependenciesContext& copying, const XObjectArray& gathered)
{
    OXLevel* level = context.GetCurrentLevel();
    if (!level)
        return;
    const bool everyScene = (copying.GetClassDependencies(OXCID_SCENEOBJECT) & ScenesBelonging) != 0;
    OXScene* levelScene = level->GetLevelScene();
    // Taken first: the level may take copied scenes meanwhile.
    const int sceneCount = context.GetObjectsCountByClassID(OXCID_SCENE);
    const OX_ID* listed = context.GetObjectsListByClassID(OXCID_SCENE);
    XObjectArray scenes;
    for (int index = 0; listed && index < sceneCount; ++index)
        scenes.PushBack(listed[index]);
    // Scenes are looked up again by id on each turn, so one that no longer resolves is skipped.
    for (OX_ID sceneId : scenes) {
        auto* scene = static_cast<OXScene*>(context.GetObjectA(sceneId));
        if (scene && (everyScene || scene == levelScene))
            PlaceCopiesInScene(context, copying, gathered, *level, *scene);
    }
}

} // namespace

OXDependenciesContext::OXDependenciesContext(OXContext* context) : m_Context(context), m_MapID(16) {}

OXDependenciesContext::OXDependenciesContext(const OXDependenciesContext& source) = default;

// The context and the dependency sets are shared by pointer, not duplicated, so both contexts rely
// on the same sets staying alive.
OXDependenciesContext& OXDependenciesContext::operator=(const OXDependenciesContext& source)
{
    if (&source == this)
        return *this;
    m_ObjectStack = source.m_ObjectStack;
    m_Context = source.m_Context;
    m_Dependencies = source.m_Dependencies;
    m_MapID = source.m_MapID;
    m_Objects = source.m_Objects;
    m_DependenciesStack = source.m_DependenciesStack;
    m_Scripts = source.m_Scripts;
    m_Mode = source.m_Mode;
    m_CreationOptions = source.m_CreationOptions;
    m_CopyAppendString = source.m_CopyAppendString;
    m_ClassMask = source.m_ClassMask;
    return *this;
}

OXDependenciesContext::~OXDependenciesContext() = default;

void OXDependenciesContext::AddObjects(const OX_ID* ids, int count)
{
    // Ids that resolve to no object are dropped, so the list may grow by less than count. Repeated
    // ids are kept.
    if (!ids || count <= 0 || !m_Context)
        return;
    m_Objects.Reserve(m_Objects.Size() + count);
    for (int index = 0; index < count; ++index)
        if (m_Context->GetObjectA(ids[index]))
            m_Objects.PushBack(ids[index]);
}

OXObject* OXDependenciesContext::GetObjects(int index) const { return m_Objects.GetObjectA(m_Context, index); }

// The pointer is stored as given, so the set must outlive the matching StopDependencies. A null
// set makes lookups use the mode's defaults until then.
void OXDependenciesContext::StartDependencies(OXDependencies* dependencies)
{
    m_DependenciesStack.PushBack(dependencies);
    m_Dependencies = dependencies;
}

// Returns to the enclosing set. With nothing left on the stack the current set is null and the
// defaults apply again.
void OXDependenciesContext::StopDependencies()
{
    if (!m_DependenciesStack.IsEmpty())
        m_DependenciesStack.PopBack();
    m_Dependencies = m_DependenciesStack.IsEmpty() ? nullptr : m_DependenciesStack.Back();
}

uint32_t OXDependenciesContext::GetClassDependencies(OX_CLASSID classId) const
{
    if (m_Dependencies)
        return m_Dependencies->GetClassDependencies(classId);
    // The defaults are read word by word: the delete set's own flag says
    // "none", yet each class's default delete word applies.
    const OXDependencies* defaults = OXGetDefaultClassDependencies(m_Mode);
    return defaults ? defaults->GetClassWord(classId) : 0;
}

OXERROR OXDependenciesContext::PrepareObject(OXObject* object)
{
    if (!object)
        return OXERR_INVALIDPARAMETER;
    // The stack is cut back to its earlier depth, so entries an object's walk leaves behind don't
    // leak into the next object's.
    const int stackSize = m_ObjectStack.Size();
    const OXERROR result = object->PrepareDependencies(*this);
    if (m_ObjectStack.Size() > stackSize)
        m_ObjectStack.Resize(stackSize);
    return result;
}

OXERROR OXDependenciesContext::FinishPrepareDependencies(OXObject* object, OX_CLASSID classId)
{
    // Only a call naming the object's exact class unwinds the stack; a call with a base class id
    // returns with the entries intact. With A, B, C stacked, finishing B resizes to 1 and leaves
    // A.
    if (!object || object->GetClassID() != classId)
        return OX_OK;
    // Entries that sub-objects of classes without their own walk left above
    // the object go with it.
    for (int index = m_ObjectStack.Size() - 1; index >= 0; --index) {
        if (m_ObjectStack[index] == object) {
            m_ObjectStack.Resize(index);
            break;
        }
    }
    return OX_OK;
}

// Returns 1 only the first time an id is entered, which lets a walk stop at objects it has already
// met. An existing entry keeps its value.
int OXDependenciesContext::AddDependencies(OX_ID id) { return m_MapID.TestInsert(id, 0).second ? 1 : 0; }

XObjectArray OXDependenciesContext::FillDependencies() const
{
    XObjectArray ids;
    ids.Reserve(m_MapID.Size());
    for (auto entry = m_MapID.Begin(); entry != m_MapID.End(); ++entry)
        ids.PushBack(entry.GetKey());
    return ids;
}

// Returns the map's values, including a 0 for each source without a copy.
XObjectArray OXDependenciesContext::FillRemappedDependencies() const
{
    XObjectArray ids;
    ids.Reserve(m_MapID.Size());
    for (auto entry = m_MapID.Begin(); entry != m_MapID.End(); ++entry)
        ids.PushBack(*entry);
    return ids;
}

int OXDependenciesContext::ContainClassID(OX_CLASSID classId) const { return m_ClassMask.IsSet(classId) ? 1 : 0; }

// With 7 mapped to 20 and 8 mapped to 0, object 7 gives object 20, object 8 gives null and an
// unmapped object 9 gives itself.
OXObject* OXDependenciesContext::Remap(const OXObject* object) const
{
    if (!object || !m_Context)
        return nullptr;
    const OX_ID id = object->GetID();
    if (const OX_ID* copy = m_MapID.FindPtr(id))
        return *copy ? m_Context->GetObjectA(*copy) : nullptr;
    return m_Context->GetObjectA(id);
}

// Rewrites the caller's id in place: an id mapped to 0 becomes 0, and an unmapped one is left
// alone.
OX_ID OXDependenciesContext::RemapID(OX_ID& id) const
{
    if (const OX_ID* copy = m_MapID.FindPtr(id))
        id = *copy;
    return id;
}

// The mode, creation options, name suffix and dependency sets survive, so the context can be
// filled again under the same settings.
void OXDependenciesContext::Clear()
{
    m_ObjectStack.Resize(0);
    m_MapID.Clear();
    m_Objects.Resize(0);
    m_Scripts.Resize(0);
    m_ClassMask.Clear();
}

OXERROR OXDependenciesContext::Copy(const char* nameSuffix)
{
    m_CopyAppendString = nameSuffix ? nameSuffix : "";
    m_Mode = OX_DEPENDENCIES_COPY;
    if (!m_Context)
        return OXERR_INVALIDPARAMETER;

    // Gathering comes first because the class mask and script list are built from the map, and
    // both are ready before the managers' pre-copy call.
    m_Objects.Prepare(*this);
    CollectCopiedClasses();
    m_Context->ExecuteManagersOnPreCopy(*this);

    // Keys are taken once: creating and copying objects must not change
    // the walk over them.
    const XObjectArray gathered = FillDependencies();
    int failed = CreateCopies(gathered);
    XObjectArray failedRemaps;
    // Remapping runs even after a failed creation; either failure leads to the same undo.
    if (RemapCopies(gathered, failedRemaps))
        failed = 1;
    if (failed)
        DestroyCopies(failedRemaps);
    else
        PlaceCopiesInScenes(*m_Context, *this, gathered);

    // The map is final here: copy ids after success, zeros after an undo. The managers' post-copy
    // call is made in both cases, before the object list itself is remapped.
    m_Scripts.Remap(*this);
    m_Context->ExecuteManagersOnPostCopy(*this);
    m_Objects.Remap(*this);
    return failed ? OXERR_INVALIDOPERATION : OX_OK;
}

void OXDependenciesContext::CollectCopiedClasses()
{
    m_ClassMask.Clear();
    m_Scripts.Resize(0);
    for (auto entry = m_MapID.Begin(); entry != m_MapID.End(); ++entry) {
        OXObject* object = m_Context->GetObjectA(entry.GetKey());
        if (!object)
            continue;
        m_ClassMask.Set(object->GetClassID());
        OXBehavior* behavior = OXBehavior::Cast(object);
        if (behavior && behavior->GetType() == BehaviorScriptType)
            m_Scripts.PushBack(entry.GetKey());
    }
}

// A failure doesn't stop the loop; the remaining sources are still copied and the caller undoes
// everything at the end.
int OXDependenciesContext::CreateCopies(const XObjectArray& gathered)
{
    int failed = 0;
    for (OX_ID id : gathered) {
        OXObject* source = m_Context->GetObjectA(id);
        if (!source)
            continue;
        OXObject* copy = m_Context->CreateObject(source->GetClassID(), nullptr, m_CreationOptions, nullptr);
        if (!copy) {
            m_MapID.Insert(id, 0);
            failed = 1;
            continue;
        }
        // The copy's id is entered before Copy runs, so the source already maps to its copy during
        // that call. If Copy fails, the copy is destroyed and the entry goes back to 0.
        m_MapID.Insert(id, copy->GetID());
        if (copy->Copy(*source, *this) != OX_OK) {
            m_Context->DestroyObject(copy, OX_DESTROY_NONOTIFY, NoDependencies());
            m_MapID.Insert(id, 0);
            failed = 1;
        }
    }
    return failed;
}

// Visits every copy even after one fails, and lists the failing ones by id for DestroyCopies.
int OXDependenciesContext::RemapCopies(const XObjectArray& gathered, XObjectArray& failedRemaps)
{
    int failed = 0;
    for (OX_ID id : gathered) {
        const OX_ID* copyId = m_MapID.FindPtr(id);
        OXObject* copy = copyId && *copyId ? m_Context->GetObjectA(*copyId) : nullptr;
        if (copy && copy->RemapDependencies(*this) != OX_OK) {
            failedRemaps.PushBack(copy->GetID());
            failed = 1;
        }
    }
    return failed;
}

// All copies go in one destruction, so none of them is left behind by
// another's deletion notifications.
void OXDependenciesContext::DestroyCopies(const XObjectArray& failedRemaps)
{
    XObjectArray copies;
    // Each entry is zeroed as its copy is collected, so later lookups of these sources give null
    // instead of a destroyed object's id.
    for (auto entry = m_MapID.Begin(); entry != m_MapID.End(); ++entry) {
        if (*entry && m_Context->GetObjectA(*entry))
            copies.AddIfNotHere(*entry);
        *entry = 0;
    }
    // AddIfNotHere keeps a copy already collected from the map from being listed twice for
    // destruction.
    for (OX_ID copyId : failedRemaps)
        if (m_Context->GetObjectA(copyId))
            copies.AddIfNotHere(copyId);
    if (!copies.IsEmpty())
        m_Context->DestroyObjects(copies.Begin(), copies.Size(), OX_DESTROY_NONOTIFY, NoDependencies());
}
