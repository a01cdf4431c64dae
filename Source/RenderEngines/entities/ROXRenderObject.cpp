/*
 * Tracks which render contexts an object belongs to and which callbacks run around its rendering.
 * Membership is a bit mask; each change is passed on to the entity's scene-graph node, which is
 * created on the first addition. Callbacks live in a list allocated on demand and owned by the
 * object. Temporary callbacks also involve the render manager, so it must be told before that list
 * is freed.
 */
#include "ROXRenderObject.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependencies.h"
#include "OXSceneCast.h"
#include "ROX3dEntity.h"
#include "ROXRenderContext.h"
#include "ROXRenderManager.h"
#include "ROXSceneGraph.h"

namespace {

ROXRenderManager* RenderManagerOf(OXContext* context)
{
    return context ? static_cast<ROXRenderManager*>(context->GetRenderManager()) : nullptr;
}

// Adding and removing both convert through here, so the address given for removal compares equal
// to the one that was stored.
void* FunctionAddress(OXRenderCallback function) { return reinterpret_cast<void*>(function); }

} // namespace

ROXRenderObject::~ROXRenderObject() { RemoveAllCallbacks(); }

int ROXRenderObject::GetMemoryOccupation()
{
    // Counts the fields this class adds, including the pointer to the callback list but not the
    // list behind it.
    return OXBeObject::GetMemoryOccupation() + static_cast<int>(sizeof(ROXRenderObject) - sizeof(OXBeObject));
}

int ROXRenderObject::IsInRenderContext(OXRenderContext* renderContext)
{
    auto* context = static_cast<ROXRenderContext*>(renderContext);
    return context && (m_RenderContextMask & context->GetRenderContextMask()) ? 1 : 0;
}

void ROXRenderObject::AddToRenderContext(ROXRenderContext* renderContext)
{
    if (!renderContext)
        return;
    // Each context owns bits of the mask: adding a context with mask 4 to a mask of 1 gives 5, and
    // removing the first leaves 4. The mask changes before the graph update, which hands over the
    // whole value.
    m_RenderContextMask |= renderContext->GetRenderContextMask();
    UpdateSceneGraphMask(renderContext, 1);
}

void ROXRenderObject::RemoveFromRenderContext(ROXRenderContext* renderContext)
{
    if (!renderContext)
        return;
    m_RenderContextMask &= ~renderContext->GetRenderContextMask();
    UpdateSceneGraphMask(renderContext, 0);
}

// A clear-all resets the graph wholesale, so nodes are left alone meanwhile.
void ROXRenderObject::UpdateSceneGraphMask(ROXRenderContext* renderContext, int create)
{
    // Only 3D entities have graph nodes; for other objects the mask alone is kept.
    if (!OXIsChildClassOf(this, ROX3dEntity::m_ClassID) || !m_Context || m_Context->IsInClearAll())
        return;
    auto* entity = dynamic_cast<ROX3dEntity*>(this);
    if (!entity)
        return;
    OXSceneCullNode* node = entity->GetSceneGraphNode();
    // Only an addition creates or relinks a node. Removing from a context when there is no node
    // ends at the null test below.
    if (create) {
        ROXRenderManager* renderManager = RenderManagerOf(m_Context);
        if (!node && renderManager) {
            node = renderManager->CreateSceneGraphNode(entity);
            entity->SetSceneGraphNode(node);
        } else if (node && renderManager && !node->GetParent() && !entity->GetParentEntity()) {
            // A node that a clear-all cut loose is linked again, so that every
            // attached entity stays reachable from the root.
            renderManager->GetSceneGraphRoot()->AddNode(node);
        }
    }
    if (!node)
        return;
    if (renderContext->m_DeferSceneGraphUpdate)
        node->SetOwnMask(m_RenderContextMask);
    else
        node->SetRenderContextMask(m_RenderContextMask, 0);
}

// The list is made at the first request, so an object without callbacks carries only a null
// pointer.
OXRenderCallbackList* ROXRenderObject::EnsureCallbacks()
{
    if (!m_Callbacks)
        m_Callbacks = new OXRenderCallbackList;
    return m_Callbacks;
}

int ROXRenderObject::AddPreRenderCallback(OXRenderCallback function, void* argument, int temporary)
{
    OXRenderCallbackList* callbacks = EnsureCallbacks();
    if (!function)
        return 0;
    return callbacks->AddPreCallback(FunctionAddress(function), argument, temporary, RenderManagerOf(m_Context));
}

// Needs the same function and argument as the addition; the list is not created just to search it.
int ROXRenderObject::RemovePreRenderCallback(OXRenderCallback function, void* argument)
{
    if (!m_Callbacks || !function)
        return 0;
    return m_Callbacks->RemovePreCallback(FunctionAddress(function), argument);
}

int ROXRenderObject::SetRenderCallback(OXRenderCallback function, void* argument)
{
    return EnsureCallbacks()->SetCallback(FunctionAddress(function), argument);
}

int ROXRenderObject::RemoveRenderCallback() { return m_Callbacks ? m_Callbacks->RemoveCallback() : 0; }

int ROXRenderObject::AddPostRenderCallback(OXRenderCallback function, void* argument, int temporary)
{
    OXRenderCallbackList* callbacks = EnsureCallbacks();
    if (!function)
        return 0;
    return callbacks->AddPostCallback(FunctionAddress(function), argument, temporary, RenderManagerOf(m_Context));
}

int ROXRenderObject::RemovePostRenderCallback(OXRenderCallback function, void* argument)
{
    if (!m_Callbacks || !function)
        return 0;
    return m_Callbacks->RemovePostCallback(FunctionAddress(function), argument);
}

void ROXRenderObject::RemoveAllCallbacks()
{
    if (!m_Callbacks)
        return;
    // The manager has to drop its temporary callbacks for this list while the list still exists,
    // or it would keep a pointer to freed memory.
    if (ROXRenderManager* renderManager = RenderManagerOf(m_Context))
        renderManager->RemoveTemporaryCallbacks(m_Callbacks);
    delete m_Callbacks;
    // Cleared so that a later call, such as the one from the destructor, finds nothing to free and
    // new callbacks can start a fresh list.
    m_Callbacks = nullptr;
}

OXObject* ROXRenderObject::CreateInstance(OXContext* context) { return new (std::nothrow) ROXRenderObject(context); }

void ROXRenderObject::Register() { OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x65706358, 0x63627B50)); }

const char* ROXRenderObject::GetDependencies(int, int) { return nullptr; }

int ROXRenderObject::GetDependenciesCount(int) { return 0; }

ROXRenderObject* ROXRenderObject::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? OXSceneCast<ROXRenderObject>(object) : nullptr;
}
