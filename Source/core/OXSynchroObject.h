/*
 * Declares a class derived directly from OXObject, whose static functions cover creation,
 * registration and checked casting, while the virtual GetClassID identifies an instance held by
 * base pointer.
 */
#pragma once
// A rendez-vous of behavioural objects.
#include "OXObject.h"

class OXSynchroObject : public OXObject
{
public:
    explicit OXSynchroObject(OXContext* context, const char* name = nullptr);
    ~OXSynchroObject() override;

    OX_CLASSID GetClassID() override;

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXSynchroObject* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;
};
