/*
 * Implements the helpers that interface blocks use while they execute and while they draw. A
 * render callback gets only a void pointer, so the behaviour's id travels in it and is looked up
 * again at each call; DrawingRecord then rebuilds a context from the behaviour that was found.
 * WindowViewport changes the view rectangle for its own lifetime and puts the saved one back on
 * destruction.
 */
#include "InterfaceBlockSupport.h"

#include "InterfaceTypes.h"
#include "OXBehavior.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXFontManager.h"
#include "OXInputManager.h"
#include "OXMaterial.h"
#include "OXRenderContext.h"

OXFontManager* FontManagerOf(OXContext* context)
{
    // A null context, or a manager of another type, gives null.
    return context ? dynamic_cast<OXFontManager*>(context->GetManagerByGuid(FONT_MANAGER_GUID)) : nullptr;
}

OXInputManager* InputManagerOf(OXContext* context)
{
    return context ? dynamic_cast<OXInputManager*>(context->GetManagerByGuid(INPUT_MANAGER_GUID)) : nullptr;
}

OXTextureFont* FontOf(OXFontManager* manager, int index) { return manager ? manager->GetFont(index) : nullptr; }

void SetRelativeSpacing(OXFontManager& manager, uint32_t version)
{
    manager.RelativeSpacing = version >= RelativeSpacingVersion ? 1 : 0;
}

void* BehaviorCallbackArgument(const OXBehavior& behavior)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(behavior.GetID()));
}

OXBehavior* BehaviorOfCallbackArgument(OXRenderContext* renderContext, void* argument, OXBehaviorFunction function)
{
    OXContext* context = renderContext ? renderContext->GetOXContext() : nullptr;
    const auto id = static_cast<OX_ID>(reinterpret_cast<uintptr_t>(argument));
    OXBehavior* behavior = OXBehavior::Cast(OXGetObject(context, id));
    return behavior && behavior->GetFunction() == function ? behavior : nullptr;
}

OXBehaviorContext DrawingRecord(OXBehavior& behavior, OXRenderContext* renderContext)
{
    OXBehaviorContext record;
    record.Behavior = &behavior;
    record.Context = behavior.GetOXContext();
    record.CurrentRenderContext = renderContext;
    return record;
}

WindowViewport::WindowViewport(OXRenderContext& renderContext, bool active)
    : m_RenderContext(active ? &renderContext : nullptr)
{
    // A null pointer marks the inactive case, in which the destructor restores nothing either.
    if (!m_RenderContext)
        return;
    renderContext.GetViewRect(&m_Saved);
    NuRect window;
    renderContext.GetWindowRect(&window, 0);
    // A window rectangle from (100, 50) to (740, 530) becomes (0, 0) to (640, 480).
    NuRect whole(0.0f, 0.0f, window.right - window.left, window.bottom - window.top);
    renderContext.SetViewRect(whole);
}

WindowViewport::~WindowViewport()
{
    if (m_RenderContext)
        m_RenderContext->SetViewRect(m_Saved);
}
