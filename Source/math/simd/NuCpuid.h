#pragma once
// The CPUID leaves and the XCR0 word that processor detection reads, taken
// in one snapshot so that the decisions made from them can be checked for
// any processor, not only the one running.
#include <cstdint>

struct NuCpuidSnapshot
{
    uint32_t MaxBasicLeaf = 0;
    uint32_t Leaf1Ecx = 0;
    uint32_t Leaf1Edx = 0;
    uint32_t Leaf7Ebx = 0;
    uint32_t Leaf7Ecx = 0;
    uint32_t Leaf7Edx = 0;
    uint32_t Leaf7Subleaf1Eax = 0;
    uint32_t MaxExtendedLeaf = 0;
    uint32_t Extended1Ecx = 0;
    uint32_t Extended7Edx = 0; // leaf 0x80000007: bit 8 is the invariant time-stamp counter
    char Brand[48] = {};       // leaves 0x80000002 to 0x80000004, unterminated
    uint64_t Xcr0 = 0;         // 0 without OSXSAVE
};

// Reads the running processor. Leaves above the reported maxima are left 0.
NuCpuidSnapshot NuReadCpuid();
