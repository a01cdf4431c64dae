/*
 * Adds no state to OXObject, just a class ID and the static functions for creation and
 * registration.
 */
#pragma once
// A chain of body parts solved together by inverse kinematics.
#include "OXObject.h"

class ROXKinematicChain : public OXObject
{
public:
    explicit ROXKinematicChain(OXContext* context, const char* name = nullptr) : OXObject(context, name) {}

    // Virtual, so a caller holding an OXObject pointer still gets 13.
    OX_CLASSID GetClassID() override { return m_ClassID; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Kinematic Chain"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    static inline OX_CLASSID m_ClassID = 13;
};
