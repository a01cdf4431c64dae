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

