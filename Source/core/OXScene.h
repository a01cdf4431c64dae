#pragma once
// A set of scene objects with what each must be when the scene starts.
#include "OXBeObject.h"

class OXScene : public OXBeObject
{
public:
    explicit OXScene(OXContext* context, const char* name = nullptr);
    ~OXScene() override;

    OX_CLASSID GetClassID() override;

    void AddObject(OXSceneObject* object);
    void RemoveObject(OXSceneObject* object);

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXScene* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;
};
