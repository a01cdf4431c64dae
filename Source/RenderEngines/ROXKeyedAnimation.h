/*
 * Ties the class to ID 18 twice over: a virtual getter for instances, and static members that work
 * without one.
 */
#pragma once
// An animation made of one object animation per body part.
#include "ROXAnimation.h"

class ROXKeyedAnimation : public ROXAnimation
{
public:
    explicit ROXKeyedAnimation(OXContext* context, const char* name = nullptr) : ROXAnimation(context, name) {}

    OX_CLASSID GetClassID() override { return m_ClassID; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Keyed Animation"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    // Both GetClassID and Register read this value, so the two stay in step.
    static inline OX_CLASSID m_ClassID = 18;
};
