#pragma once
// A viewpoint with its projection.
#include "ROX3dEntity.h"

class ROXCamera : public ROX3dEntity
{
public:
    explicit ROXCamera(OXContext* context, const char* name = nullptr) : ROX3dEntity(context, name) {}

    OX_CLASSID GetClassID() override { return m_ClassID; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Camera"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    static inline OX_CLASSID m_ClassID = 34;
};
