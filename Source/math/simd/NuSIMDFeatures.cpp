/*
 * Turns raw CPUID leaf words and the XCR0 mask into byte flags; the set for the running processor
 * is computed once, in a function-local static, and then handed out by reference.
 */
#include "NuSIMDFeatures.h"

#include "NuCpuid.h"

namespace {

constexpr uint8_t Bit(uint32_t word, int bit) { return static_cast<uint8_t>((word >> bit) & 1u); }

} // namespace

NuSIMDFeatures NuComputeSIMDFeatures(const NuCpuidSnapshot& cpuid)
{
    NuSIMDFeatures features;
    if (cpuid.MaxBasicLeaf > 0) {
        const uint32_t ecx = cpuid.Leaf1Ecx;
        const uint32_t edx = cpuid.Leaf1Edx;
        features.SSE = Bit(edx, 25);
        features.SSE2 = Bit(edx, 26);
        features.SSE3 = Bit(ecx, 0);
        features.SSSE3 = Bit(ecx, 9);
        features.SSE41 = Bit(ecx, 19);
        features.SSE42 = Bit(ecx, 20);
        features.XSAVE = Bit(ecx, 26);
        features.OSXSAVE = Bit(ecx, 27);
        // XCR0 bits 1 and 2 say that the system saves the XMM and YMM registers; AVX, FMA and AVX2
        // depend on both.
        const bool avxState = features.OSXSAVE && (cpuid.Xcr0 & 0x6) == 0x6;
        features.AVX = Bit(ecx, 28) && avxState;
        features.FMA = Bit(ecx, 12) && features.AVX;
    }
    if (cpuid.MaxBasicLeaf > 6) {
        const uint32_t ebx = cpuid.Leaf7Ebx;
        features.AVX2 = Bit(ebx, 5) && features.AVX;
        // 0xE6 adds XCR0 bits 5 to 7, the AVX-512 register state.
        features.AVX512F = Bit(ebx, 16) && features.OSXSAVE && (cpuid.Xcr0 & 0xE6) == 0xE6;
    }
    return features;
}

const NuSIMDFeatures& NuGetSIMDFeatures()
{
    static const NuSIMDFeatures features = NuComputeSIMDFeatures(NuReadCpuid());
    return features;
}
