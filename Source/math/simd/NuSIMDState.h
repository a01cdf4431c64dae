#pragma once
// The process's SIMD back-end state: created on first use, destroyed at exit.
#include "NuMutex.h"

#include <atomic>

struct NuSIMDState
{
    NuMutex Mutex;
    std::atomic<int> Override{ 0 };  // "auto"
    std::atomic<int> Effective{ 1 }; // "none" until detection
    std::atomic<int> Detected{ 0 };

    static NuSIMDState& Instance();
};
