/*
 * Declares a 3D object that takes its behaviour from ROX3dEntity and adds class identity, creation
 * and a checked cast.
 */
#pragma once
// A 3D entity drawn with its meshes; body parts build on it.
#include "OX3dObject.h"
#include "ROX3dEntity.h"

class ROX3dObject : public ROX3dEntity, public virtual OX3dObject
{
public:
    // OXRenderObject is a virtual base, so the most derived class must initialise it; the call
    // made by ROX3dEntity's constructor is skipped here.
    explicit ROX3dObject(OXContext* context, const char* name = nullptr)
        : OXRenderObject(context, name), ROX3dEntity(context, name)
    {
    }
    ~ROX3dObject() override = default;

    OX_CLASSID GetClassID() override { return m_ClassID; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "3D Object"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROX3dObject* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = OXCID_3DOBJECT;
};
