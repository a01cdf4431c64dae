/*
 * Declares the operation class by its id, factory, registration and cast; it adds no fields to
 * OXObject.
 */
#pragma once
// Computes one output parameter from two inputs with an operation function.
#include "OXObject.h"

class OXParameterOperation : public OXObject
{
public:
    explicit OXParameterOperation(OXContext* context, const char* name = nullptr);
    ~OXParameterOperation() override;

    OX_CLASSID GetClassID() override;

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    // Gives null when the object's class is neither this one nor derived from it.
    static OXParameterOperation* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;
};
