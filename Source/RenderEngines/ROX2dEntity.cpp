/*
 * Keeps the parent and child links of 2D entities in step on both sides, and registers the class.
 * Links change only through SetParent and the destructor.
 */
#include "ROX2dEntity.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXDependencies.h"
#include "ROXDependencyNames.h"

namespace {

constexpr const char* DependencyNames[] = {"Material", "Children"};

} // namespace

ROX2dEntity::~ROX2dEntity()
{
    // Leaving the parent's list first means the parent holds no pointer to a dead entity. The
    // children survive as roots.
    SetParent(nullptr);
    for (ROX2dEntity* child : m_Children)
        child->m_Parent = nullptr;
}

void ROX2dEntity::SetRect(const NuRect& rect, int) { m_Rect = rect; }

int ROX2dEntity::SetParent(ROX2dEntity* parent)
{
    if (parent == this)
        return 0;
    // Refuses a parent that lies below this entity. If A is the parent of B, A.SetParent(B) walks
    // B, then A, and returns 0.
    for (ROX2dEntity* ancestor = parent; ancestor; ancestor = ancestor->m_Parent)
        if (ancestor == this)
            return 0;
    // Setting the current parent again therefore moves the entity to the end of its child list.
    if (m_Parent)
        m_Parent->m_Children.Remove(this);
    m_Parent = parent;
    if (parent)
        parent->m_Children.PushBack(this);
    return 1;
}

ROX2dEntity* ROX2dEntity::GetChild(int index) const
{
    return index >= 0 && index < m_Children.Size() ? m_Children[index] : nullptr;
}

OXObject* ROX2dEntity::CreateInstance(OXContext* context) { return new (std::nothrow) ROX2dEntity(context); }

void ROX2dEntity::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, 30);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x181671E3, 0x1BDC1503));
    OXClassRegisterDefaultDependencies(m_ClassID, 3, OX_DEPENDENCIES_COPY);
    OXClassRegisterDefaultDependencies(m_ClassID, 3, OX_DEPENDENCIES_SAVE);
}

const char* ROX2dEntity::GetDependencies(int index, int) { return ROXDependencyName(DependencyNames, index); }

int ROX2dEntity::GetDependenciesCount(int mode) { return ROXDependencyCount(DependencyNames, mode); }
