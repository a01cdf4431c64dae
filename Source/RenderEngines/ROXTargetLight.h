/*
 * Inherits the type number of ROXLight, so a target light also starts as type 1; the target is not
 * stored in this class.
 */
#pragma once
// A light that keeps pointing at its target.
#include "ROXLight.h"

class ROXTargetLight : public ROXLight
{
public:
    explicit ROXTargetLight(OXContext* context, const char* name = nullptr)
        : OXRenderObject(context, name), ROXLight(context, name)
    {
    }

    OX_CLASSID GetClassID() override { return m_ClassID; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Target Light"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    // Hides ROXLight::m_ClassID, which stays 38, so the static functions here register and report
    // 39.
    static inline OX_CLASSID m_ClassID = 39;
};
