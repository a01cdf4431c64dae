/*
 * Keeps an object's render contexts as bits in one mask. Each context supplies its own mask, so an
 * object can be in several at once, and adding, removing and testing are single bit operations.
 */
#include "ROXRenderObject.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXDependencies.h"
#include "ROXRenderContext.h"

int ROXRenderObject::IsInRenderContext(ROXRenderContext* renderContext) const
{
    // Object bits 0101 and context bit 0100 share a bit, giving 1; a null context or one with mask
    // 0 gives 0.
    return renderContext && (m_RenderContextMask & renderContext->GetRenderContextMask()) ? 1 : 0;
}

void ROXRenderObject::AddToRenderContext(ROXRenderContext* renderContext)
{
    if (renderContext)
        m_RenderContextMask |= renderContext->GetRenderContextMask();
}

void ROXRenderObject::RemoveFromRenderContext(ROXRenderContext* renderContext)
{
    // Clears that context's bit alone: 0101 without 0100 leaves 0001.
    if (renderContext)
        m_RenderContextMask &= ~renderContext->GetRenderContextMask();
}

OXObject* ROXRenderObject::CreateInstance(OXContext* context) { return new (std::nothrow) ROXRenderObject(context); }

void ROXRenderObject::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x65706358, 0x63627B50));
}

const char* ROXRenderObject::GetDependencies(int, int) { return nullptr; }

int ROXRenderObject::GetDependenciesCount(int) { return 0; }

ROXRenderObject* ROXRenderObject::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<ROXRenderObject*>(object) : nullptr;
}
