/*
 * Picks a SIMD level from the override and the processor's features, caches it in NuSIMDState and
 * passes it to the kernel selectors. Detection runs lazily from whichever getter, setter or apply
 * call comes first, and by itself runs no selector. Changes are made under the state's mutex; once
 * detection is done, the getters read atomics without locking.
 */
#include "NuSIMDBackend.h"

#include "NuKernelSelection.h"
#include "NuSIMDFeatures.h"
#include "NuSIMDState.h"

namespace {

class StateLock
{
public:
    explicit StateLock(NuMutex& mutex) : m_Mutex(mutex) { m_Mutex.EnterMutex(); }
    ~StateLock() { m_Mutex.LeaveMutex(); }
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

private:
    NuMutex& m_Mutex;
};

bool Supports(int backend, const NuSIMDFeatures& features)
{
    switch (backend) {
    case NU_SIMD_BACKEND_NONE:
        return true;
    case NU_SIMD_BACKEND_SSE2:
        return features.SSE2;
    case NU_SIMD_BACKEND_SSSE3:
        return features.SSE2 && features.SSSE3;
    case NU_SIMD_BACKEND_SSE4_1:
        return features.SSE2 && features.SSE41;
    case NU_SIMD_BACKEND_AVX:
        return features.SSE2 && features.AVX;
    case NU_SIMD_BACKEND_AVX2:
        return features.AVX2; // only set with usable AVX state
    default:
        return false;
    }
}

// Step D1 with the state's mutex held (or from the setter, which holds it).
void EnsureDetectionLocked(NuSIMDState& state)
{
    // Checked again under the mutex, because another thread may have finished detection while this
    // one waited.
    if (state.Detected.load(std::memory_order_acquire))
        return;
    const int effective = NuChooseSIMDBackend(state.Override.load(), NuGetSIMDFeatures());
    state.Effective.store(effective);
    // Stored last, with release order, so a thread that sees Detected set also sees the Effective
    // value written before it.
    state.Detected.store(1, std::memory_order_release);
}

void EnsureDetection(NuSIMDState& state)
{
    if (state.Detected.load(std::memory_order_acquire))
        return;
    const StateLock lock(state.Mutex);
    EnsureDetectionLocked(state);
}

} // namespace

const char* NuGetSIMDBackendName(int backend)
{
    static constexpr const char* kNames[] = { "auto", "none", "sse2", "ssse3", "sse4_1", "avx", "avx2" };
    // The cast turns negative values into large ones, so one comparison rejects both ends of the
    // range.
    if (static_cast<unsigned>(backend) >= sizeof kNames / sizeof kNames[0])
        return "unknown";
    return kNames[backend];
}

int NuChooseSIMDBackend(int override, const NuSIMDFeatures& features)
{
    if (override == NU_SIMD_BACKEND_NONE)
        return NU_SIMD_BACKEND_NONE;
    // A named level is a ceiling; auto and unknown values start from AVX2. With override 5 (avx)
    // on a processor offering only SSE2 and SSSE3, the loop rejects 5 and 4 and returns 3.
    const int first =
        override >= NU_SIMD_BACKEND_SSE2 && override <= NU_SIMD_BACKEND_AVX2 ? override : NU_SIMD_BACKEND_AVX2;
    for (int candidate = first; candidate >= NU_SIMD_BACKEND_SSE2; --candidate)
        if (Supports(candidate, features))
            return candidate;
    return NU_SIMD_BACKEND_NONE;
}

int NuGetSIMDOverride()
{
    NuSIMDState& state = NuSIMDState::Instance();
    EnsureDetection(state);
    return state.Override.load();
}

int NuGetSIMDEffectiveBackend()
{
    NuSIMDState& state = NuSIMDState::Instance();
    EnsureDetection(state);
    return state.Effective.load();
}

int NuSetSIMDOverride(int backend)
{
    if (static_cast<unsigned>(backend) > NU_SIMD_BACKEND_AVX2)
        return 0;
    NuSIMDState& state = NuSIMDState::Instance();
    const StateLock lock(state.Mutex);
    EnsureDetectionLocked(state);
    // Compares overrides, not effective levels: going from auto to avx2 runs the selectors again
    // even if both resolve to the same level.
    if (backend == state.Override.load())
        return 1;
    state.Override.store(backend);
    const int effective = NuChooseSIMDBackend(backend, NuGetSIMDFeatures());
    state.Effective.store(effective);
    // Core, distance, intersection, image, then the blitter (its mutex is
    // always taken after this one).
    NuRunKernelSelectors(effective);
    return 1;
}

void NuApplyEffectiveSIMDBackend()
{
    NuSIMDState& state = NuSIMDState::Instance();
    const StateLock lock(state.Mutex);
    EnsureDetectionLocked(state);
    // Runs the selectors even if the level is unchanged. The state's mutex is taken before the
    // registry's, as in the setter; taking them in the opposite order elsewhere could deadlock.
    NuRunKernelSelectors(state.Effective.load());
}
