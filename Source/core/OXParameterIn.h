#pragma once
// An input of a behaviour or of a parameter operation: it has a type and reads the value of its source.
#include "OXObject.h"

class OXParameterIn : public OXObject
{
public:
    explicit OXParameterIn(OXContext* context, const char* name = nullptr);
    ~OXParameterIn() override;

    OX_CLASSID GetClassID() override;

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXParameterIn* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;
};
