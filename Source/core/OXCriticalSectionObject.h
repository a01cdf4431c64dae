/*
 * Declares the critical section class together with the static functions that describe, create and
 * cast it.
 */
#pragma once
// A section that one behavioural object holds at a time.
#include "OXObject.h"

class OXCriticalSectionObject : public OXObject
{
public:
    explicit OXCriticalSectionObject(OXContext* context, const char* name = nullptr);
    ~OXCriticalSectionObject() override;

    OX_CLASSID GetClassID() override;

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXCriticalSectionObject* Cast(OXObject* object);

    // Read by GetClassID, Register and Cast alike, so they agree on the class.
    static OX_CLASSID m_ClassID;
};
