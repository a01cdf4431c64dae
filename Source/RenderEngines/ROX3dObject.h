/*
 * Gives mesh-drawn entities a class ID and registration of their own on top of ROX3dEntity.
 */
#pragma once
// A 3D entity drawn with its meshes.
#include "ROX3dEntity.h"

class ROX3dObject : public ROX3dEntity
{
public:
    // OXRenderObject is a virtual base, so each most derived class must initialise it itself; the
    // initialiser in ROX3dEntity is skipped here.
    explicit ROX3dObject(OXContext* context, const char* name = nullptr)
        : OXRenderObject(context, name), ROX3dEntity(context, name)
    {
    }

    OX_CLASSID GetClassID() override { return m_ClassID; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "3D Object"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    static inline OX_CLASSID m_ClassID = 41;
};
