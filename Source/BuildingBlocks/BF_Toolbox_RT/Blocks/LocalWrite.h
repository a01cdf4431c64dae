#pragma once
// The writes of locals a block makes on every run, always inline.
#include "BlockAccess.h"

// BlockAccess::SetLocal, always inline: the value's constant size then folds
// the size test of the write, and the call goes.
template <class T>
[[gnu::always_inline]] inline void WriteLocal(BlockAccess& block, int index, const T& value)
{
    if (OXParameter* local = block.Behavior().GetLocalParameter(index))
        local->WriteValue(&value, static_cast<int>(sizeof(T)));
}
