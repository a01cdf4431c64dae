#pragma once
// How the visual blocks hook their drawing into a render context. A hook's
// argument is the behaviour's object id, never its address: a behaviour
// destroyed while its callback is still listed is then not found, and the
// callback does nothing.
#include <cstdint>

#include "OXBehaviorContext.h"
#include "OXDefines.h"
#include "OXRenderContext.h"

class OXBehavior;
class OXObject;

void* BehaviorArgument(const OXBehavior& behavior);
// The behaviour the argument names in the object's context, or null.
OXBehavior* BehaviorOfArgument(OXObject& inContext, void* argument);
// A behaviour context for reading the behaviour's parameters from a render
// callback: the context's own record with the behaviour and the drawing
// render context put in.
OXBehaviorContext CallbackContextFor(OXBehavior& behavior, OXRenderContext* renderContext);

// A render-context callback of one of the three lists.
struct RenderHook
{
    enum class List { PreRender, PostRender, PostSpriteRender };
    List Where;
    OXRenderContextCallback Function;
};

// Nothing without a render context; a pair already listed is not listed
// again.
void AddHook(OXRenderContext* renderContext, const RenderHook& hook, const OXBehavior& behavior);
void RemoveHook(OXRenderContext* renderContext, const RenderHook& hook, const OXBehavior& behavior);

// What a block changes on the render context for as long as its hook is
// listed, beside the hook: Start runs when the hook is added, Stop when it
// is removed. Either may be null.
struct HookCompanionSteps
{
    void (*Start)(OXRenderContext& renderContext) = nullptr;
    void (*Stop)(OXRenderContext& renderContext) = nullptr;
    // A new scene brings the hook back only while the context plays.
    bool NewSceneWhilePlaying = false;
};

// The rule of blocks drawn while they are on: the hook goes on Detach,
// Pause, Reset and DeactivateScript; comes back on Resume and ActivateScript
// while the behaviour is active, and on NewScene while it is active and its
// script is active in the new scene (it goes otherwise). Other messages
// change nothing. The steps, when given, go and come with the hook.
void FollowHookMessages(const OXBehaviorContext& context, const RenderHook& hook,
                        const HookCompanionSteps* steps = nullptr);
