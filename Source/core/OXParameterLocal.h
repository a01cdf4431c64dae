/*
 * Declares a parameter class that adds no fields to OXParameter and is told apart from it by class
 * id.
 */
#pragma once
// A parameter local to a behaviour, or one of its settings.
#include "OXParameter.h"

class OXParameterLocal : public OXParameter
{
public:
    explicit OXParameterLocal(OXContext* context, const char* name = nullptr);
    ~OXParameterLocal() override;

    OX_CLASSID GetClassID() override;

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXParameterLocal* Cast(OXObject* object);

    // Separate from OXParameter::m_ClassID; sharing one would make both classes register under one
    // id.
    static OX_CLASSID m_ClassID;
};
