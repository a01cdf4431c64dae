#pragma once
// The vector extensions that the processor offers and the operating system
// has enabled: twelve byte flags (0 or 1). Filled once per process and shared
// by the back-end choice and the blitter.
#include <cstdint>

struct NuCpuidSnapshot;

struct NuSIMDFeatures
{
    uint8_t SSE = 0;
    uint8_t SSE2 = 0;
    uint8_t SSE3 = 0;
    uint8_t SSSE3 = 0;
    uint8_t SSE41 = 0;
    uint8_t SSE42 = 0;
    uint8_t AVX = 0;
    uint8_t AVX2 = 0;
    uint8_t FMA = 0;
    uint8_t AVX512F = 0;
    uint8_t XSAVE = 0;
    uint8_t OSXSAVE = 0;
};
static_assert(sizeof(NuSIMDFeatures) == 12, "twelve byte flags");

// The features of the running processor, detected on first call (thread-safe).
const NuSIMDFeatures& NuGetSIMDFeatures();

// The features that a given set of CPUID leaves describes.
NuSIMDFeatures NuComputeSIMDFeatures(const NuCpuidSnapshot& cpuid);
