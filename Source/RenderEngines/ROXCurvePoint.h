/*
 * Gives curve points a class identity on top of ROX3dEntity, which supplies their position.
 */
#pragma once
// A control point of a 3D curve.
#include "ROX3dEntity.h"

class ROXCurvePoint : public ROX3dEntity
{
public:
    explicit ROXCurvePoint(OXContext* context, const char* name = nullptr)
        : OXRenderObject(context, name), ROX3dEntity(context, name)
    {
    }

    OX_CLASSID GetClassID() override { return m_ClassID; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Curve Point"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    // ROXCurve registers for notifications with the literal 36, so both must change together.
    static inline OX_CLASSID m_ClassID = 36;
};
