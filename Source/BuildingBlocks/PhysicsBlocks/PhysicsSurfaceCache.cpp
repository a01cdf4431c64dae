/*
 * Stores shared surfaces under a name and scale pair and hands out shared ownership; a miss gives
 * null.
 */
#include "PhysicsSurfaceCache.h"

#include "OxPhysicsSurface.h"

std::shared_ptr<const OxPlatform::PhysicsSurface> PhysicsSurfaceCache::Find(const char* name,
                                                                           const NuVector& scale) const
{
    // The hash covers only the name, so equality on the scale separates entries of one name.
    const std::shared_ptr<const OxPlatform::PhysicsSurface>* found = m_Surfaces.FindPtr({ XString(name), scale });
    return found ? *found : nullptr;
}

void PhysicsSurfaceCache::Insert(const char* name, const NuVector& scale,
                                 std::shared_ptr<const OxPlatform::PhysicsSurface> surface)
{
    m_Surfaces.Insert({ XString(name), scale }, std::move(surface));
}
