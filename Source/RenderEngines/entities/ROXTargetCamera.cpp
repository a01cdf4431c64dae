/*
 * Lets a target camera carry its target along when it is copied or moved between scenes, and
 * registers the class. The target is held as an object id that GetTarget resolves, so the code
 * here checks for a null result before using it.
 */
#include "ROXTargetCamera.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependencies.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXSceneCast.h"
#include "OXStateChunk.h"
#include "ROXDependencyNames.h"

namespace {

// Both the names and the count come from this table, so a new dependency needs only a new entry
// here.
constexpr const char* DependencyNames[] = { "Target" };

} // namespace

// Dependencies

OXERROR ROXTargetCamera::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR error = ROXTargetedEntity::RemapDependencies(context);
    if (error != OX_OK)
        return error;
    // When Remap yields nothing, m_TargetId keeps the value the base class left in it.
    if (OXObject* remapped = context.Remap(GetTarget()))
        m_TargetId = remapped->GetID();
    return OX_OK;
}

// The target goes to and from scenes with the camera.
void ROXTargetCamera::AddToScene(OXScene* scene, int dependencies)
{
    if (!scene)
        return;
    ROXTargetedEntity::AddToScene(scene, dependencies);
    // With dependencies at 0 only the camera is added. Otherwise the same value is passed on, so
    // the target can bring its own dependencies.
    if (dependencies)
        if (OX3dEntity* target = GetTarget())
            target->AddToScene(scene, dependencies);
}

void ROXTargetCamera::RemoveFromScene(OXScene* scene, int dependencies)
{
    if (!scene)
        return;
    ROXTargetedEntity::RemoveFromScene(scene, dependencies);
    if (dependencies)
        if (OX3dEntity* target = GetTarget())
            target->RemoveFromScene(scene, dependencies);
}

// Registration

OXObject* ROXTargetCamera::CreateInstance(OXContext* context) { return new (std::nothrow) ROXTargetCamera(context); }

void ROXTargetCamera::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, 33);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x11D87565, 0x5D0B7989));
    OXClassRegisterDefaultDependencies(m_ClassID, TargetDependency, OX_DEPENDENCIES_COPY);
}

const char* ROXTargetCamera::GetDependencies(int index, int) { return ROXDependencyName(DependencyNames, index); }

int ROXTargetCamera::GetDependenciesCount(int mode) { return ROXDependencyCount(DependencyNames, mode); }

ROXTargetCamera* ROXTargetCamera::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? OXSceneCast<ROXTargetCamera>(object) : nullptr;
}
