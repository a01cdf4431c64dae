#pragma once
// Hand-overs between threads that ordered atomics make, told to the race
// detectors that see only locks (helgrind): a release store is preceded by
// NuHappensBefore of its flag, an acquire load that sees it followed by
// NuHappensAfter. The atomics themselves, which such detectors take for
// plain memory, are left out of their checks with NuAtomicVariable.
// Without valgrind's headers, and outside valgrind, they do nothing.
#include <cstddef>

#if __has_include(<valgrind/helgrind.h>)
#include <valgrind/helgrind.h>

inline void NuHappensBefore(const volatile void* flag) { ANNOTATE_HAPPENS_BEFORE(flag); }
inline void NuHappensAfter(const volatile void* flag) { ANNOTATE_HAPPENS_AFTER(flag); }
inline void NuAtomicVariable(const volatile void* variable, size_t size)
{
    VALGRIND_HG_DISABLE_CHECKING(variable, size);
}
#else
inline void NuHappensBefore(const volatile void*) {}
inline void NuHappensAfter(const volatile void*) {}
inline void NuAtomicVariable(const volatile void*, size_t) {}
#endif
