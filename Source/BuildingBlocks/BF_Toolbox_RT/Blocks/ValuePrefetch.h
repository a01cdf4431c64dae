#pragma once
// Starts the loads of the values a block is about to read, so that the
// misses of its parameters' separate objects overlap instead of following
// one another. A hint only: nothing is read, so no result can change.
#include "OXBehavior.h"
#include "OXParameter.h"

// A value kept in the object starts 8 bytes past its size, and one of
// three words may reach the next line: its last byte is fetched too. Always inline: the compiler drops
// the hints of a wrapper it has not inlined.
template <int Bytes>
__attribute__((always_inline)) inline void PrefetchValue(const OXParameter* parameter)
{
    if (!parameter)
        return;
    const char* line = static_cast<const char*>(parameter->ValueLine());
    __builtin_prefetch(line);
    if constexpr (Bytes > 4)
        __builtin_prefetch(line + 7 + Bytes);
}

template <int Bytes, int... Locals>
__attribute__((always_inline)) inline void PrefetchLocals(const OXBehavior& behavior)
{
    (PrefetchValue<Bytes>(behavior.GetLocalParameter(Locals)), ...);
}

// The values of inputs First to First + Count - 1, where the behaviour keeps
// their sources resolved: the peeks read and keep nothing, so the reads that
// follow answer as before. Nothing where a source is not kept; its read then
// looks it up.
template <int Bytes, int First, int Count>
__attribute__((always_inline)) inline void PrefetchInputs(const OXBehavior& behavior)
{
    OXParameter* sources[Count];
    if constexpr (First < OXInputSourceCache::Slots) {
        static_assert(First == 0 && Count <= OXInputSourceCache::Slots);
        if (!behavior.PeekInputSources(Count, sources))
            return;
    } else {
        if (!behavior.PeekMoreInputSources(First, Count, sources))
            return;
    }
#pragma GCC unroll 12
    for (int slot = 0; slot < Count; ++slot)
        PrefetchValue<Bytes>(sources[slot]);
}
