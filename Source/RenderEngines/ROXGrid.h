/*
 * Gives grids a class identity on top of ROX3dEntity.
 */
#pragma once
// A grid of cells with value layers.
#include "ROX3dEntity.h"

class ROXGrid : public ROX3dEntity
{
public:
    explicit ROXGrid(OXContext* context, const char* name = nullptr)
        : OXRenderObject(context, name), ROX3dEntity(context, name)
    {
    }

    // A derived class must override this too, or its objects would report the grid's ID 50.
    OX_CLASSID GetClassID() override { return m_ClassID; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Grid"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    static inline OX_CLASSID m_ClassID = 50;
};
