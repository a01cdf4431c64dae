/*
 * Declares the link class together with the static functions that describe, create and cast it.
 */
#pragma once
// A link between two pins of a behaviour graph.
#include "OXObject.h"

class OXBehaviorLink : public OXObject
{
public:
    explicit OXBehaviorLink(OXContext* context, const char* name = nullptr);
    ~OXBehaviorLink() override;

    OX_CLASSID GetClassID() override;

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXBehaviorLink* Cast(OXObject* object);

    // One value serves GetClassID, Register and Cast, so they agree on the class.
    static OX_CLASSID m_ClassID;
};
