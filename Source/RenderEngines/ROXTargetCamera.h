/*
 * Gives a camera its own class ID, 35, and static registry functions; no target is stored in this
 * class.
 */
#pragma once
// A camera that keeps looking at its target.
#include "ROXCamera.h"

class ROXTargetCamera : public ROXCamera
{
public:
    // The context and name go to the virtual base OXRenderObject directly, as ROXCamera does not
    // construct it for a derived object.
    explicit ROXTargetCamera(OXContext* context, const char* name = nullptr)
        : OXRenderObject(context, name), ROXCamera(context, name)
    {
    }

    OX_CLASSID GetClassID() override { return m_ClassID; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Target Camera"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    static inline OX_CLASSID m_ClassID = 35;
};
