/*
 * Declares the data array class together with the static functions that describe, create and cast
 * it.
 */
#pragma once
// A table of typed columns.
#include "OXBeObject.h"

class OXDataArray : public OXBeObject
{
public:
    explicit OXDataArray(OXContext* context, const char* name = nullptr);
    ~OXDataArray() override;

    OX_CLASSID GetClassID() override;

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXDataArray* Cast(OXObject* object);

    // GetClassID, Register and Cast share this value.
    static OX_CLASSID m_ClassID;
};
