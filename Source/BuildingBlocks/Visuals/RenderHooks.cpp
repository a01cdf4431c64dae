/*
 * Connects behaviours to the callback lists of a render context. A hook's argument carries the
 * behaviour's id, which BehaviorOfArgument turns back into the object when the callback runs.
 * FollowHookMessages decides from the behaviour's messages when AddHook and RemoveHook are called.
 */
#include "RenderHooks.h"

#include "OXBehavior.h"
#include "OXContext.h"

// Passing the id rather than the address means a callback that outlives its behaviour does a
// lookup instead of following a stale pointer.
void* BehaviorArgument(const OXBehavior& behavior)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(behavior.GetID()));
}

OXBehavior* BehaviorOfArgument(OXObject& inContext, void* argument)
{
    OXContext* context = inContext.GetOXContext();
    const auto id = static_cast<OX_ID>(reinterpret_cast<uintptr_t>(argument));
    // Id 0 stands for no behaviour and is not looked up.
    return context && id ? OXBehavior::Cast(context->GetObjectA(id)) : nullptr;
}

// Starts from the owner's context and replaces only the behaviour and the render context, so that
// code written for a running block also works inside a callback.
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

// Must name the same function, argument and list as AddHook, or the hook would stay in place.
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

// The optional steps run before the hook is added or removed, and only when there is a render
// context.
void FollowHookMessages(const OXBehaviorContext& context, const RenderHook& hook, const HookCompanionSteps* steps)
{
    OXBehavior* behavior = context.Behavior;
    if (!behavior)
        return;
    OXRenderContext* renderContext = context.CurrentRenderContext;
    const auto start = [&] {
        if (steps && steps->Start && renderContext)
            steps->Start(*renderContext);
        AddHook(renderContext, hook, *behavior);
    };
    const auto stop = [&] {
        if (steps && steps->Stop && renderContext)
            steps->Stop(*renderContext);
        RemoveHook(renderContext, hook, *behavior);
    };
    switch (context.CallbackMessage) {
    case OXCB_DETACH:
    case OXCB_PAUSE:
    case OXCB_RESET:
    case OXCB_DEACTIVATESCRIPT:
        stop();
        break;
    case OXCB_RESUME:
    case OXCB_ACTIVATESCRIPT:
        // A script may resume while this block is off; then no hook is added.
        if (behavior->IsActive())
            start();
        break;
    case OXCB_NEWSCENE:
        // The playing test applies only if the steps ask for it. The behaviour must also be active
        // and its script active in the new scene; otherwise the hook is removed.
        if ((!steps || !steps->NewSceneWhilePlaying || (context.Context && context.Context->IsPlaying())) &&
            behavior->IsActive() && behavior->IsParentScriptActiveInScene(context.CurrentScene))
            start();
        else
            stop();
        break;
    default:
        break;
    }
}
