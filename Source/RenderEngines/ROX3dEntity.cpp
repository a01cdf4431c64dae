#include "ROX3dEntity.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXDependencies.h"
#include "ROXDependencyNames.h"

namespace {

constexpr const char* DependencyNames[] = {"Meshes", "Children", "Animation"};

} // namespace

ROX3dEntity::ROX3dEntity(OXContext* context, const char* name) : ROXRenderObject(context, name) {}

ROX3dEntity::~ROX3dEntity() { delete m_LastFrameMatrix; }

uint32_t ROX3dEntity::ModifyStateFlags(uint32_t add, uint32_t remove)
{
    m_StateFlags = (m_StateFlags | add) & ~remove;
    return m_StateFlags;
}

void ROX3dEntity::StoreLastFrameMatrix()
{
    if (!m_LastFrameMatrix)
        m_LastFrameMatrix = new NuMatrix;
    *m_LastFrameMatrix = m_WorldMatrix;
}

OXObject* ROX3dEntity::CreateInstance(OXContext* context) { return new (std::nothrow) ROX3dEntity(context); }

void ROX3dEntity::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, 15);
    OXClassNeedNotificationFrom(m_ClassID, 32);
    OXClassNeedNotificationFrom(m_ClassID, 33);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x5B8A05D5, 0x31EA28D4));
    OXClassRegisterDefaultDependencies(m_ClassID, 6, OX_DEPENDENCIES_COPY);
    OXClassRegisterDefaultDependencies(m_ClassID, 4, OX_DEPENDENCIES_DELETE);
    OXClassRegisterDefaultDependencies(m_ClassID, 7, OX_DEPENDENCIES_SAVE);
}

const char* ROX3dEntity::GetDependencies(int index, int) { return ROXDependencyName(DependencyNames, index); }

int ROX3dEntity::GetDependenciesCount(int mode) { return ROXDependencyCount(DependencyNames, mode); }

ROX3dEntity* ROX3dEntity::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<ROX3dEntity*>(object) : nullptr;
}
