#pragma once
// A named, ordered list of behavioural objects.
#include "OXSceneObject.h"

class OXGroup : public OXSceneObject
{
public:
    explicit OXGroup(OXContext* context, const char* name = nullptr);
    ~OXGroup() override;

    OX_CLASSID GetClassID() override;

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXGroup* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;
};
