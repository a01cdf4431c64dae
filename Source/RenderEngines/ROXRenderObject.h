#pragma once
// Base of every object a render context draws.
#include "OXBeObject.h"

class ROXRenderObject : public OXBeObject
{
public:
    explicit ROXRenderObject(OXContext* context, const char* name = nullptr) : OXBeObject(context, name) {}

    OX_CLASSID GetClassID() override { return m_ClassID; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Render Object"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    static inline OX_CLASSID m_ClassID = 47;
};
