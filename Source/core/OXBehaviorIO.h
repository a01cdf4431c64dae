/*
 * Declares the pin class together with the static functions that describe, create and cast it.
 */
#pragma once
// An input or output pin of a behaviour.
#include "OXObject.h"

class OXBehaviorIO : public OXObject
{
public:
    explicit OXBehaviorIO(OXContext* context, const char* name = nullptr);
    ~OXBehaviorIO() override;

    OX_CLASSID GetClassID() override;

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXBehaviorIO* Cast(OXObject* object);

    // GetClassID, Register and Cast all read this value, so they agree on the class.
    static OX_CLASSID m_ClassID;
};
