/*
 * Declares a class derived directly from OXObject, with static members that work without an
 * instance and a virtual GetClassID that tells its class through a base pointer.
 */
#pragma once
// A state that behavioural objects enter and leave.
#include "OXObject.h"

class OXStateObject : public OXObject
{
public:
    explicit OXStateObject(OXContext* context, const char* name = nullptr);
    ~OXStateObject() override;

    OX_CLASSID GetClassID() override;

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXStateObject* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;
};
