/*
 * Declares a parameter class with the fields of OXParameter and a class id, factory, registration
 * and cast of its own.
 */
#pragma once
// A parameter that pushes its value to its destinations.
#include "OXParameter.h"

class OXParameterOut : public OXParameter
{
public:
    explicit OXParameterOut(OXContext* context, const char* name = nullptr);
    ~OXParameterOut() override;

    // Lets code that holds an OXParameter pointer tell an output from a local parameter.
    OX_CLASSID GetClassID() override;

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXParameterOut* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;
};
