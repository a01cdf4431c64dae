/*
 * Remaps the target id of a target light after a copy and registers the class with its single
 * dependency. The base class remaps first, and an error from it ends the work before the target is
 * touched.
 */
#include "ROXTargetLight.h"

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

constexpr const char* DependencyNames[] = { "Target" };

} // namespace

// Dependencies

OXERROR ROXTargetLight::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR error = ROXTargetedEntity::RemapDependencies(context);
    if (error != OX_OK)
        return error;
    // A target without a remapped counterpart is dropped by setting the id to 0, unlike in
    // ROXTargetCamera, which keeps the id. An id of 0 means no target and skips the lookup.
    if (m_TargetId) {
        OXObject* remapped = context.Remap(GetTarget());
        m_TargetId = remapped ? remapped->GetID() : 0;
    }
    return OX_OK;
}

// Registration

OXObject* ROXTargetLight::CreateInstance(OXContext* context) { return new (std::nothrow) ROXTargetLight(context); }

void ROXTargetLight::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, 33);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x4E5F22FC, 0x194709D4));
    OXClassRegisterDefaultDependencies(m_ClassID, TargetDependency, OX_DEPENDENCIES_COPY);
}

const char* ROXTargetLight::GetDependencies(int index, int) { return ROXDependencyName(DependencyNames, index); }

int ROXTargetLight::GetDependenciesCount(int mode) { return ROXDependencyCount(DependencyNames, mode); }

ROXTargetLight* ROXTargetLight::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? OXSceneCast<ROXTargetLight>(object) : nullptr;
}
