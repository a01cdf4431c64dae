#pragma once
// A part of a level with its portals.
#include "NuRect.h"
#include "ROX3dEntity.h"

class ROXPlace : public ROX3dEntity
{
public:
    explicit ROXPlace(OXContext* context, const char* name = nullptr)
        : OXRenderObject(context, name), ROX3dEntity(context, name)
    {
    }

    OX_CLASSID GetClassID() override { return m_ClassID; }

    // The screen part the place's portals leave visible, in homogeneous
    // 0..1 coordinates; all zero restricts nothing.
    virtual NuRect GetClipRect() { return m_ClipRect; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Place"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    static inline OX_CLASSID m_ClassID = 22;

protected:
    NuRect m_ClipRect;
};
