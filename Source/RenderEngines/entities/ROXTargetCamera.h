/*
 * Builds the camera by layering ROXTargetedEntity over ROXCamera and the OXTargetCamera interface,
 * with the class itself as first template argument. The overrides add target handling to
 * dependency remapping and scene changes.
 */
#pragma once
// A camera that keeps looking at its target. The render context turns it
// towards the target before every frame.
#include "OXTargetCamera.h"
#include "ROXCamera.h"
#include "ROXTargetedEntity.h"

class ROXTargetCamera : public ROXTargetedEntity<ROXTargetCamera, ROXCamera, OXTargetCamera, OX_3DENTITY_TARGETOFCAMERA>
{
public:
    explicit ROXTargetCamera(OXContext* context, const char* name = nullptr)
        : OXRenderObject(context, name), ROXTargetedEntity(context, name)
    {
    }

    OX_CLASSID GetClassID() override { return m_ClassID; }
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    void AddToScene(OXScene* scene, int dependencies = 1) override;
    void RemoveFromScene(OXScene* scene, int dependencies = 1) override;

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Target Camera"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXTargetCamera* Cast(OXObject* object);

    // GetClassID, Register and Cast read this one value, so the id an object reports matches the
    // one registered.
    static inline OX_CLASSID m_ClassID = 35;

    // TargetIdentifier is one of the three bits set in SaveFlags.
    static constexpr uint32_t SaveFlags = 0x70000000;
    static constexpr uint32_t TargetIdentifier = 0x10000000;
};
