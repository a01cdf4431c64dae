/*
 * Builds on ROX3dEntity, not on the 2D ROXSprite, and adds only its class ID and static registry
 * functions.
 */
#pragma once
// A textured rectangle placed in 3D.
#include "ROX3dEntity.h"

class ROXSprite3D : public ROX3dEntity
{
public:
    // Names the virtual base OXRenderObject because the most derived class is the one that
    // constructs it.
    explicit ROXSprite3D(OXContext* context, const char* name = nullptr)
        : OXRenderObject(context, name), ROX3dEntity(context, name)
    {
    }

    OX_CLASSID GetClassID() override { return m_ClassID; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "3D Sprite"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    static inline OX_CLASSID m_ClassID = 37;
};
