#pragma once
// The text of the error a block raises to stop itself, which the engine
// reports only by the block's name: the block's function called as the
// engine calls it, outside the engine's guard.
#include <string>

#include "LogicsError.h"
#include "OXBehavior.h"
#include "OXContext.h"

namespace logicstest {

// Empty when the block returns without raising one.
inline std::string RaisedError(OXContext* context, OXBehavior* block)
{
    OXBehaviorContext& record = context->GetBehaviorContext();
    OXBehavior* previous = record.Behavior;
    record.Behavior = block;
    std::string text;
    try {
        block->GetFunction()(record);
    } catch (const LogicsBlockError& error) {
        text = error.what();
    }
    record.Behavior = previous;
    return text;
}

} // namespace logicstest
