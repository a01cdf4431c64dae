#pragma once
// The SIMD back end: the vector instruction set that NuMath's kernels may
// use. It follows a process-wide override (only NuSetSIMDOverride sets it)
// and what the processor and the operating system offer.

struct NuSIMDFeatures;

enum NU_SIMD_BACKEND : int {
    NU_SIMD_BACKEND_AUTO = 0, // as an override only: the best supported level
    NU_SIMD_BACKEND_NONE = 1, // reference kernels everywhere
    NU_SIMD_BACKEND_SSE2 = 2,
    NU_SIMD_BACKEND_SSSE3 = 3,
    NU_SIMD_BACKEND_SSE4_1 = 4,
    NU_SIMD_BACKEND_AVX = 5,
    NU_SIMD_BACKEND_AVX2 = 6,
};

// "auto", "none", "sse2", "ssse3", "sse4_1", "avx", "avx2"; "unknown" otherwise.
const char* NuGetSIMDBackendName(int backend);

int NuGetSIMDOverride();
int NuGetSIMDEffectiveBackend();

// 0 (nothing changed) for values outside 0..6; otherwise 1, after
// re-selecting every module's kernels when the override changed.
int NuSetSIMDOverride(int backend);

// The effective back end that an override gives on a processor with the
// given features: the first supported entry of the override's candidates.
int NuChooseSIMDBackend(int override, const NuSIMDFeatures& features);

// The load-time step: runs every module's selector with the effective back end.
void NuApplyEffectiveSIMDBackend();
