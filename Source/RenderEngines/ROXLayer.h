/*
 * Gives OXObject a separate type with its own ID and static entry points; no grid values are held
 * in this class.
 */
#pragma once
// One layer of values of a grid.
#include "OXObject.h"

class ROXLayer : public OXObject
{
public:
    explicit ROXLayer(OXContext* context, const char* name = nullptr) : OXObject(context, name) {}

    OX_CLASSID GetClassID() override { return m_ClassID; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Layer"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    // Register passes this value to every registry call it makes.
    static inline OX_CLASSID m_ClassID = 51;
};
