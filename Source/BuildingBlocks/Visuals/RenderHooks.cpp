#include "RenderHooks.h"

#include "OXBehavior.h"
#include "OXContext.h"

void* BehaviorArgument(const OXBehavior& behavior)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(behavior.GetID()));
}

OXBehavior* BehaviorOfArgument(OXObject& inContext, void* argument)
{
    OXContext* context = inContext.GetOXContext();
    const auto id = static_cast<OX_ID>(reinterpret_cast<uintptr_t>(argument));
    return context && id ? OXBehavior::Cast(context->GetObjectA(id)) : nullptr;
}

OXBehaviorContext CallbackContextFor(OXBehavior& behavior, OXRenderContext* renderContext)
{
    OXBehaviorContext context;
    if (OXContext* owner = behavior.GetOXContext())
        context = owner->GetBehaviorContext();
    context.Behavior = &behavior;
    context.CurrentRenderContext = renderContext;
    return context;
}

void AddHook(OXRenderContext* renderContext, const RenderHook& hook, const OXBehavior& behavior)
{
    if (!renderContext)
        return;
    void* argument = BehaviorArgument(behavior);
    switch (hook.Where) {
    case RenderHook::List::PreRender:
        renderContext->AddPreRenderCallback(hook.Function, argument, 0);
        break;
    case RenderHook::List::PostRender:
        renderContext->AddPostRenderCallback(hook.Function, argument, 0, 0);
        break;
    case RenderHook::List::PostSpriteRender:
        renderContext->AddPostSpriteRenderCallback(hook.Function, argument, 0);
        break;
    }
}

void RemoveHook(OXRenderContext* renderContext, const RenderHook& hook, const OXBehavior& behavior)
{
    if (!renderContext)
        return;
    void* argument = BehaviorArgument(behavior);
    switch (hook.Where) {
    case RenderHook::List::PreRender:
        renderContext->RemovePreRenderCallback(hook.Function, argument);
        break;
    case RenderHook::List::PostRender:
        renderContext->RemovePostRenderCallback(hook.Function, argument);
        break;
    case RenderHook::List::PostSpriteRender:
        renderContext->RemovePostSpriteRenderCallback(hook.Function, argument);
        break;
    }
}

void FollowHookMessages(const OXBehaviorContext& context, const RenderHook& hook)
{
    OXBehavior* behavior = context.Behavior;
    if (!behavior)
        return;
    OXRenderContext* renderContext = context.CurrentRenderContext;
    switch (context.CallbackMessage) {
    case OXCB_DETACH:
    case OXCB_PAUSE:
    case OXCB_RESET:
    case OXCB_DEACTIVATESCRIPT:
        RemoveHook(renderContext, hook, *behavior);
        break;
    case OXCB_RESUME:
    case OXCB_ACTIVATESCRIPT:
        if (behavior->IsActive())
            AddHook(renderContext, hook, *behavior);
        break;
    case OXCB_NEWSCENE:
        if (behavior->IsActive() && behavior->IsParentScriptActiveInScene(context.CurrentScene))
            AddHook(renderContext, hook, *behavior);
        else
            RemoveHook(renderContext, hook, *behavior);
        break;
    default:
        break;
    }
}
