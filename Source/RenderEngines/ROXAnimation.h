/*
 * Gives animations a class ID and a factory. They derive straight from OXSceneObject, so they have
 * no world matrix, bounding box or scene graph node as a ROX3dEntity has.
 */
#pragma once
// Base of the animations a character plays.
#include "OXSceneObject.h"

class ROXAnimation : public OXSceneObject
{
public:
    explicit ROXAnimation(OXContext* context, const char* name = nullptr) : OXSceneObject(context, name) {}

    OX_CLASSID GetClassID() override { return m_ClassID; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Animation"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    static inline OX_CLASSID m_ClassID = 16;
};
