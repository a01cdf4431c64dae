/*
 * Adds a type number to a 3D entity, starting as a point light, along with the class ID and static
 * registry functions.
 */
#pragma once
// A light source placed in the scene.
#include "ROX3dEntity.h"

class ROXLight : public ROX3dEntity
{
public:
    // OXRenderObject is a virtual base, so the most derived class constructs it; without this
    // entry it would not receive the context and name.
    explicit ROXLight(OXContext* context, const char* name = nullptr)
        : OXRenderObject(context, name), ROX3dEntity(context, name)
    {
    }

    OX_CLASSID GetClassID() override { return m_ClassID; }

    // 1 point, 2 spot, 3 directional.
    int GetType() const { return m_Type; }
    // Stored as given, with no range check.
    void SetType(int type) { m_Type = type; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Light"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);

    static inline OX_CLASSID m_ClassID = 38;

private:
    int m_Type = 1;
};
