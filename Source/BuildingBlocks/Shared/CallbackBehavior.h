#pragma once
// Render callbacks outlive nothing: a block hands its render callbacks its
// behaviour's object id, not its address, and the callback looks the
// behaviour up when it runs, so that a behaviour destroyed between the
// registration and the render is simply not found.
#include <cstdint>

#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXClassRegistry.h"
#include "OXContext.h"

namespace BuildingBlocksShared {

inline void* CallbackArgument(const OXBehavior& behavior)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(behavior.GetID()));
}

// The behaviour of the id when it still runs the function; null otherwise
// (gone, or the id given to another object since).
inline OXBehavior* CallbackBehavior(OXContext* context, void* argument, OXBehaviorFunction function)
{
    const auto id = static_cast<OX_ID>(reinterpret_cast<uintptr_t>(argument));
    OXObject* object = context && id ? context->GetObjectA(id) : nullptr;
    if (!object || !OXIsChildClassOf(object, OXCID_BEHAVIOR))
        return nullptr;
    auto* behavior = static_cast<OXBehavior*>(object);
    return behavior->GetFunction() == function ? behavior : nullptr;
}

// The behaviour context a callback reads its block through: the
// context's own, for this behaviour and the drawing render context.
inline OXBehaviorContext CallbackContext(OXBehavior& behavior, OXRenderContext* renderContext)
{
    OXBehaviorContext context;
    if (OXContext* owner = behavior.GetOXContext())
        context = owner->GetBehaviorContext();
    context.Behavior = &behavior;
    context.Context = behavior.GetOXContext();
    if (renderContext)
        context.CurrentRenderContext = renderContext;
    return context;
}

} // namespace BuildingBlocksShared
