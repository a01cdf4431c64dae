// Destroying objects through the context: a destruction gathers its objects
// first and deletes the gathered set at once; while the behaviours of a
// frame run, requests are recorded and carried out by the object manager's
// PostProcess of the same frame.
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependencies.h"
#include "OXDependenciesContext.h"
#include "OXObject.h"
#include "OXObjectManager.h"
#include "OXRenderContext.h"
#include "OXSceneObject.h"

OXERROR OXContext::DestroyObject(OX_ID id, uint32_t options, OXDependencies* dependencies)
{
    if (id == 0)
        return OXERR_INVALIDPARAMETER;
    return DestroyObjects(&id, 1, options, dependencies);
}

OXERROR OXContext::DestroyObject(OXObject* object, uint32_t options, OXDependencies* dependencies)
{
    if (!object)
        return OXERR_INVALIDPARAMETER;
    OX_ID id = object->GetID();
    return DestroyObjects(&id, 1, options, dependencies);
}

OXERROR OXContext::DestroyObjects(OX_ID* ids, int count, uint32_t options, OXDependencies* dependencies)
{
    if (m_DeferredDestroyPhase) {
        DeferredDestroyObjects(ids, count, dependencies, options);
        return OX_OK;
    }
    if (PrepareDestroyObjects(ids, count, options, dependencies) == OX_OK && m_DependenciesContext)
        FinishDestroyObjects(m_DependenciesContext->GetCreationOptions());
    return OX_OK;
}

// A preparation inside another one (an object's PrepareDependencies that
// destroys further objects) only adds to the set being gathered, whose
// options become the AND of both requests; only the outermost one finishes.
OXERROR OXContext::PrepareDestroyObjects(OX_ID* ids, int count, uint32_t options, OXDependencies* dependencies)
{
    if (!ids || count <= 0 || !m_ObjectManager || !m_DependenciesContext)
        return OXERR_INVALIDPARAMETER;
    OXDependenciesContext& gathering = *m_DependenciesContext;
    const bool nested = gathering.GetGatheredCount() > 0;
    gathering.SetCreationOptions(nested ? (gathering.GetCreationOptions() & options) : options);
    gathering.SetOperationMode(OX_DEPENDENCIES_DELETE);
    if (dependencies)
        gathering.StartDependencies(dependencies);
    for (int index = 0; index < count; ++index)
        if (OXObject* object = m_ObjectManager->GetObjectA(ids[index]))
            gathering.PrepareObject(object);
    if (dependencies)
        gathering.StopDependencies();
    return nested ? OXERR_INVALIDPARAMETER : OX_OK;
}

OXERROR OXContext::FinishDestroyObjects(uint32_t options)
{
    if (!m_ObjectManager || !m_DependenciesContext || m_DependenciesContext->GetGatheredCount() == 0)
        return OX_OK;
    XObjectArray ids = m_DependenciesContext->FillDependencies();
    m_DependenciesContext->Clear();
    m_ObjectManager->DeleteObjects(ids.Begin(), ids.Size(), 0, options);
    return OX_OK;
}

void OXContext::DeferredDestroyObjects(OX_ID* ids, int count, OXDependencies* dependencies, uint32_t options)
{
    if (!m_ObjectManager || !ids || count <= 0)
        return;
    // Only the two low bits mean anything; a record under other options
    // would never be carried out.
    options &= OX_DESTROY_REUSEID | OX_DESTROY_NONOTIFY;
    OXDeferredDeletion* deletion = m_ObjectManager->MatchDeletion(dependencies, options);
    if (!deletion) {
        deletion = new OXDeferredDeletion;
        deletion->m_Options = options;
        m_ObjectManager->RegisterDeletion(deletion);
    }
    for (int index = 0; index < count; ++index)
        deletion->m_Ids.PushBack(ids[index]);
    // The caller's set may be gone by the time the record is carried out.
    if (dependencies && !deletion->m_Dependencies)
        deletion->m_Dependencies = new OXDependencies(*dependencies);
}

OXObject* OXContext::CopyObject(OXObject* source, OXDependencies* dependencies, const char* appendName,
                                OX_OBJECTCREATION_OPTIONS options)
{
    if (!source)
        return nullptr;
    OXDependenciesContext copying(this);
    copying.SetOperationMode(OX_DEPENDENCIES_COPY);
    copying.SetCreationOptions(options);
    if (dependencies)
        copying.StartDependencies(dependencies);
    const OX_ID id = source->GetID();
    copying.AddObjects(&id, 1);
    copying.Copy(appendName);
    if (dependencies)
        copying.StopDependencies();
    return copying.Remap(source);
}

const XObjectArray& OXContext::CopyObjects(const XObjectArray& sourceObjects, OXDependencies* dependencies,
                                           OX_OBJECTCREATION_OPTIONS options, const char* appendName)
{
    OXDependenciesContext copying(this);
    copying.SetOperationMode(OX_DEPENDENCIES_COPY);
    copying.SetCreationOptions(options);
    if (dependencies)
        copying.StartDependencies(dependencies);
    copying.AddObjects(sourceObjects.Begin(), sourceObjects.Size());
    copying.Copy(appendName);
    if (dependencies)
        copying.StopDependencies();
    m_CopyResult.Resize(0);
    for (int index = 0; index < copying.GetObjectsCount(); ++index)
        if (OXObject* copy = copying.GetObjects(index))
            m_CopyResult.PushBack(copy->GetID());
    return m_CopyResult;
}

const XObjectPointerArray& OXContext::OXFillObjectsUnused()
{
    // The walk that a save would make, following every dependency.
    constexpr int FindUsedMode = 5;
    OXDependenciesContext used(this);
    used.SetOperationMode(FindUsedMode);
    OXDependencies everything;
    everything.SetFlags(OX_DEPENDENCIES_ALL);
    used.StartDependencies(&everything);
    if (OXRenderContext* renderContext = GetPlayerRenderContext())
        used.PrepareObject(renderContext);
    const OX_CLASSID users[] = { OXCID_DATAARRAY, OXCID_GROUP, OXCID_BEHAVIOR };
    for (OX_CLASSID classId : users) {
        const int count = GetObjectsCountByClassID(classId);
        const OX_ID* ids = GetObjectsListByClassID(classId);
        // Copied first: a walk is free to create objects of these classes.
        XObjectArray listed;
        for (int index = 0; ids && index < count; ++index)
            listed.PushBack(ids[index]);
        for (OX_ID id : listed)
            if (OXObject* object = GetObjectA(id))
                used.PrepareObject(object);
    }
    used.StopDependencies();

    OXScene* currentScene = GetCurrentScene();
    m_ObjectListResult.Resize(0);
    // Ids run from 1 to the object count: the highest id is an object too.
    const int objectCount = GetObjectCount();
    for (int id = 1; id <= objectCount; ++id) {
        OXObject* object = GetObjectA(static_cast<OX_ID>(id));
        if (!object || used.IsGathered(static_cast<OX_ID>(id)))
            continue;
        if (OXIsChildClassOf(object, OXCID_SCENEOBJECT) &&
            !(currentScene && static_cast<OXSceneObject*>(object)->IsInScene(currentScene)))
            continue;
        m_ObjectListResult.PushBack(object);
    }
    return m_ObjectListResult;
}
