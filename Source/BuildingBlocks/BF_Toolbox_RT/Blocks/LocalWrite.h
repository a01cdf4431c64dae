#pragma once
// The writes of locals a block makes on every run, always inline.
#include <cstring>

#include "BlockAccess.h"

// BlockAccess::SetLocal, always inline: the value's constant size then folds
// the size test of the write, and the call goes.
template <class T>
[[gnu::always_inline]] inline void WriteLocal(BlockAccess& block, int index, const T& value)
{
    if (OXParameter* local = block.Behavior().GetLocalParameter(index))
        local->WriteValue(&value, static_cast<int>(sizeof(T)));
}

// A local read to be written again soon after, looked up once: where its
// value is held in the object the read runs nothing, so the list it came
// from is unchanged at the write, and the local is answered for
// WriteLocalAgain. Anywhere else the read is BlockAccess::Local and the
// answer null, so that the write looks the local up as WriteLocal does.
template <class T>
[[gnu::always_inline]] inline OXParameter* ReadLocalToWriteAgain(const BlockAccess& block, int index, T& value)
{
    OXParameter* local = block.Behavior().GetLocalParameter(index);
    if (const void* held = local ? local->HeldValueFor(static_cast<int>(sizeof(T))) : nullptr) [[likely]] {
        std::memcpy(&value, held, sizeof(T));
        return local;
    }
    value = block.Local(index, value);
    return nullptr;
}

// WriteLocal through the local ReadLocalToWriteAgain answered, with nothing
// run between the two that could edit the block's locals.
template <class T>
[[gnu::always_inline]] inline void WriteLocalAgain(BlockAccess& block, OXParameter* kept, int index, const T& value)
{
    if (kept) [[likely]]
        kept->WriteValue(&value, static_cast<int>(sizeof(T)));
    else
        WriteLocal(block, index, value);
}
