/*
 * Declares the scene object type with class ID 15; the keys are not stored in this class.
 */
#pragma once
// Keys that move one 3D entity.
#include "OXSceneObject.h"

class ROXObjectAnimation : public OXSceneObject
{
public:
    explicit ROXObjectAnimation(OXContext* context, const char* name = nullptr) : OXSceneObject(context, name) {}

    OX_CLASSID GetClassID() override { return m_ClassID; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "ObjectAnimation"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    // Register here and in ROXKeyedAnimation repeat this value as a literal 15, so they must
    // change together.
    static inline OX_CLASSID m_ClassID = 15;
};
