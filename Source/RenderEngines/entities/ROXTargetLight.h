#pragma once
// A light that keeps pointing at its target. The render context turns it
// towards the target before every frame unless it is a point light.
#include "OXTargetLight.h"
#include "ROXLight.h"
#include "ROXTargetedEntity.h"

class ROXTargetLight : public ROXTargetedEntity<ROXTargetLight, ROXLight, OXTargetLight, OX_3DENTITY_TARGETOFLIGHT>
{
public:
    explicit ROXTargetLight(OXContext* context, const char* name = nullptr)
        : OXRenderObject(context, name), ROXTargetedEntity(context, name)
    {
    }

    OX_CLASSID GetClassID() override { return m_ClassID; }
    OXERROR RemapDependencies(OXDependenciesContext& context) override;

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Target Light"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXTargetLight* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = 39;

    static constexpr uint32_t SaveFlags = 0xF0000000;
    static constexpr uint32_t TargetIdentifier = 0x80000000;
};
