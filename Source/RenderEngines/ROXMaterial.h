/*
 * Declares class ID 30, which ROXMesh, ROXPatchMesh and ROXSprite3D ask for notifications from.
 */
#pragma once
// How a surface is lit and textured.
#include "OXBeObject.h"

class ROXMaterial : public OXBeObject
{
public:
    explicit ROXMaterial(OXContext* context, const char* name = nullptr) : OXBeObject(context, name) {}

    OX_CLASSID GetClassID() override { return m_ClassID; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Material"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    // Those classes write it as a literal 30, so a change here has to be repeated in their
    // Register functions.
    static inline OX_CLASSID m_ClassID = 30;
};
