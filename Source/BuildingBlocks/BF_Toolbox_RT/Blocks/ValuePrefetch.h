#pragma once
// Starts the loads of the values a block is about to read, so that the
// misses of its parameters' separate objects overlap instead of following
// one another. A hint only: nothing is read, so no result can change.
#include "OXBehavior.h"
#include "OXParameter.h"

// The line of the size and access kind with a one-word value starts 48
// bytes into the object, which starts on 16 bytes, so that a one-word value
// lies on it; a value of three words may reach the next line. Always
// inline: the compiler drops the hints of a wrapper it has not inlined.
template <int Bytes>
__attribute__((always_inline)) inline void PrefetchValue(const OXParameter* parameter)
{
    if (!parameter)
        return;
    const char* bytes = reinterpret_cast<const char*>(parameter);
    __builtin_prefetch(bytes + 48);
    if constexpr (Bytes > 4)
        __builtin_prefetch(bytes + 55 + Bytes);
}

template <int Bytes, int... Locals>
__attribute__((always_inline)) inline void PrefetchLocals(const OXBehavior& behavior)
{
    (PrefetchValue<Bytes>(behavior.GetLocalParameter(Locals)), ...);
}

