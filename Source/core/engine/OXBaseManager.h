/*
 * Defines what OXContext needs to drive a service without knowing its class: the guid it is filed
 * under, the handlers it calls and the processing time it adds up. The context keeps one active
 * manager for a guid and sets further ones aside as inactive, outside its event lists.
 * ActivateManager calls OnOXInit and OnOXEnd as a manager enters or leaves service, and the
 * managers still held are deleted with the context.
 */
#pragma once
// Base of every per-context service. A manager picks its events with
// GetValidFunctionsMask (OXMANAGER_FUNCTIONS bits) and its place among the
// other managers with GetFunctionPriority; the context keeps one sorted
// list per bit. Derived constructors register the manager themselves.
#include "NuTimeProfiler.h"
#include "OXDefines.h"

class OXContext;
class OXFile;
class OXStateChunk;
class OXScene;
class OXObject;
class OXRenderContext;
class OXDependencies;
class OXDependenciesContext;

class OXBaseManager
{
public:
    OXBaseManager(OXContext* context, OXGUID guid, const char* name);
    // Virtual because the context deletes its managers through base pointers.
    virtual ~OXBaseManager();

    virtual OXStateChunk* SaveData(OXFile* file);
    virtual OXERROR LoadData(OXStateChunk* chunk, OXFile* file);
    virtual OXERROR PreClearAll();
    virtual OXERROR PostClearAll();
    virtual OXERROR PreProcess();
    virtual OXERROR PostProcess();
    virtual OXERROR SequenceAddedToScene(OXScene* scene, OX_ID* objectIds, int count);
    virtual OXERROR SequenceRemovedFromScene(OXScene* scene, OX_ID* objectIds, int count);
    virtual OXERROR PreLaunchScene(OXScene* oldScene, OXScene* newScene);
    virtual OXERROR PostLaunchScene(OXScene* oldScene, OXScene* newScene);
    virtual OXERROR OnOXInit();
    virtual OXERROR OnOXEnd();
    virtual OXERROR OnOXReset();
    virtual OXERROR OnOXPostReset();
    virtual OXERROR OnOXPause();
    virtual OXERROR OnOXPlay();
    virtual OXERROR SequenceToBeDeleted(OX_ID* objectIds, int count);
    virtual OXERROR SequenceDeleted(OX_ID* objectIds, int count);
    virtual OXERROR PreLoad();
    virtual OXERROR PostLoad();
    virtual OXERROR PreSave();
    virtual OXERROR PostSave();
    virtual OXERROR OnPreCopy(OXDependenciesContext& dependenciesContext);
    virtual OXERROR OnPostCopy(OXDependenciesContext& dependenciesContext);
    virtual OXERROR OnPreRender(OXRenderContext* renderContext);
    virtual OXERROR OnPostRender(OXRenderContext* renderContext);
    virtual OXERROR OnPostSpriteRender(OXRenderContext* renderContext);
    // Higher values come first, and equal ones keep the order of the context's table. The value is
    // read while the lists are built, so a later change has no effect until the next rebuild.
    virtual int GetFunctionPriority(OXMANAGER_FUNCTIONS function);
    // A manager that registers from its constructor may be asked for this mask before the
    // constructor ends; the override of the class being constructed answers then, not one of a
    // class derived from it.
    virtual uint32_t GetValidFunctionsMask();

    OXGUID GetGuid() const { return m_ManagerGuid; }
    const char* GetName() const { return m_ManagerName; }
    OXContext* GetOXContext() const { return m_Context; }

    void StartProfile();
    void StopProfile();
    float GetProcessingTime() const { return m_ProcessingTime; }
    // The context writes 0 here before each PreProcess round and then adds the time of each
    // profiled handler.
    void SetProcessingTime(float milliseconds) { m_ProcessingTime = milliseconds; }

    OXObject* OXGetObject(OX_ID id);
    OXERROR OXDestroyObject(OX_ID id, uint32_t options = 0, OXDependencies* dependencies = nullptr);
    OXERROR OXDestroyObject(OXObject* object, uint32_t options = 0, OXDependencies* dependencies = nullptr);
    OXERROR OXDestroyObjects(OX_ID* ids, int count, uint32_t options = 0, OXDependencies* dependencies = nullptr);

protected:
    // Copies own their name, so a copied manager frees only its own.
    OXBaseManager(const OXBaseManager& other);
    OXBaseManager& operator=(const OXBaseManager& other);

    OXGUID m_ManagerGuid;
    char* m_ManagerName = nullptr;
    OXContext* m_Context = nullptr;
    float m_ProcessingTime = 0.0f;
    NuTimeProfiler m_Profiler;
};
