#pragma once
// A light source placed in the scene.
#include "ROX3dEntity.h"

class ROXLight : public ROX3dEntity
{
public:
    explicit ROXLight(OXContext* context, const char* name = nullptr) : ROX3dEntity(context, name) {}

    OX_CLASSID GetClassID() override { return m_ClassID; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Light"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    static inline OX_CLASSID m_ClassID = 38;
};
