#pragma once
// An object that can belong to scenes. Membership is a bit mask indexed by
// each scene's global scene index; only the scene changes it.
#include "OXObject.h"
#include "XBitArray.h"

class OXScene;

class OXSceneObject : public OXObject
{
public:
    OXSceneObject(OXContext* context, const char* name = nullptr);
    OXSceneObject();
    ~OXSceneObject() override;

    OX_CLASSID GetClassID() override;
    int GetMemoryOccupation() override;
    virtual void AddToScene(OXScene* scene, int dependencies = 1);
    virtual void RemoveFromScene(OXScene* scene, int dependencies = 1);

    // Callbacks of the scene when it takes the object in or lets it go.
    void AddSceneIn(OXScene* scene);
    void RemoveSceneIn(OXScene* scene);

    int IsInScene(OXScene* scene) const;
    int GetSceneInCount() const;
    OXScene* GetSceneIn(int n);
    void RemoveFromAllScenes();
    int IsActiveInScene(OXScene* scene);
    int IsActiveInCurrentScene();
    const XBitArray& GetSceneInMask() const { return m_SceneInMask; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXSceneObject* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

protected:
    XBitArray m_SceneInMask;
};
