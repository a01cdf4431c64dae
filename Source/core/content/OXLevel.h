#pragma once
// The root of a composition: its scenes, its own level scene holding the
// global objects, the render contexts that show it, and the scene that is
// active.
#include <cstdint>

#include "OXBeObject.h"
#include "OXScene.h"
#include "XObjectPointerArray.h"

class OXRenderContext;

class OXLevel : public OXBeObject
{
public:
    explicit OXLevel(OXContext* context, const char* name = nullptr);
    ~OXLevel() override;

    OX_CLASSID GetClassID() override;
    void PreSave(OXFile* file, uint32_t flags) override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void CheckPreDeletion() override;
    void CheckPostDeletion() override;
    int GetMemoryOccupation() override;
    int IsObjectUsed(OXObject* object, OX_CLASSID classId) override;
    OXERROR PrepareDependencies(OXDependenciesContext& context) override;
    void ApplyPatchForOlderVersion(int version, OXFileObject* fileObject) override;

    // Objects of the level scene.
    int AddObject(OXObject* object);
    int RemoveObject(OXObject* object);
    int RemoveObject(OX_ID id);
    // Places are scene objects of class 22 or derived.
    int AddPlace(OXSceneObject* place);
    int RemovePlace(OXSceneObject* place);
    OXSceneObject* RemovePlace(int index);
    int GetPlaceCount();
    OXSceneObject* GetPlace(int index);

    // Scenes.
    int AddScene(OXScene* scene);
    int RemoveScene(OXScene* scene);
    OXScene* RemoveScene(int index);
    OXScene* GetScene(int index);
    int GetSceneCount() const { return m_SceneArray.Size(); }
    OXScene* GetCurrentScene();
    OXScene* GetLevelScene();
    void CreateLevelScene();

    OXERROR LaunchScene(OXScene* scene, OX_SCENEOBJECTACTIVITY_FLAGS activity = OX_SCENEOBJECTACTIVITY_SCENEDEFAULT,
                        OX_SCENEOBJECTRESET_FLAGS reset = OX_SCENEOBJECTRESET_RESET);
    // Records a scene that the next PreProcess launches (null: none).
    int SetNextActiveScene(OXScene* scene, OX_SCENEOBJECTACTIVITY_FLAGS activity = OX_SCENEOBJECTACTIVITY_SCENEDEFAULT,
                           OX_SCENEOBJECTRESET_FLAGS reset = OX_SCENEOBJECTRESET_RESET);
    OXERROR PreProcess();

    // Render contexts; the first one is the main one.
    void AddRenderContext(OXRenderContext* renderContext, int main = 0);
    void RemoveRenderContext(OXRenderContext* renderContext);
    OXRenderContext* GetRenderContext(int index);
    int GetRenderContextCount() const { return m_RenderContextArray.Size(); }
    XObjectPointerArray* GetRenderContextArray() { return &m_RenderContextArray; }

    void BeginAddSequence(int begin);
    void BeginRemoveSequence(int begin);
    const XObjectPointerArray& ComputeObjectList(OX_CLASSID classId, int derived = 1);

    OXERROR Merge(OXLevel* level, int asScene);

    // Restarts every script and relaunches the current scene with reset.
    void ActivateAllScript();
    // Sets the reset mark.
    void Reset() { m_ResetPending = 1; }
    int IsResetPending() const { return m_ResetPending; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXLevel* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

protected:
    OXScene* SceneOf(OX_ID id);
    void SaveManagerStates(OXStateChunk* chunk);
    void LoadManagerStates(OXStateChunk* chunk);
    void DropUnownedBehaviors();

    XObjectPointerArray m_SceneArray;
    XObjectPointerArray m_RenderContextArray;
    OX_ID m_CurrentScene = 0;
    OX_ID m_LevelScene = 0;
    OX_ID m_NextActiveScene = 0;
    OX_SCENEOBJECTACTIVITY_FLAGS m_NextActivityFlags = OX_SCENEOBJECTACTIVITY_SCENEDEFAULT;
    OX_SCENEOBJECTRESET_FLAGS m_NextResetFlags = OX_SCENEOBJECTRESET_SCENEDEFAULT;
    int m_ResetPending = 0;
};
