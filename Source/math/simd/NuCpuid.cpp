/*
 * Collects the raw CPUID words and the XCR0 value that feature detection works from. NuReadCpuid
 * asks for the highest basic and extended leaves first and guards the later reads with them. XCR0
 * comes last, since reading it depends on a bit of leaf 1 already stored in the snapshot.
 */
#include "NuCpuid.h"

#include <cpuid.h>

#include <cstring>

namespace {

constexpr uint32_t kOsxsaveBit = 1u << 27;

struct CpuidRegisters
{
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

CpuidRegisters Cpuid(uint32_t leaf, uint32_t subleaf = 0)
{
    CpuidRegisters registers;
    __cpuid_count(leaf, subleaf, registers.eax, registers.ebx, registers.ecx, registers.edx);
    return registers;
}

// XGETBV faults unless the operating system has set OSXSAVE; callers check first.
uint64_t ReadXcr0()
{
    uint32_t low = 0;
    uint32_t high = 0;
    // ECX = 0 selects XCR0; the value comes back split over EDX and EAX and is joined below.
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<uint64_t>(high) << 32) | low;
}

} // namespace

NuCpuidSnapshot NuReadCpuid()
{
    NuCpuidSnapshot snapshot;
    snapshot.MaxBasicLeaf = Cpuid(0).eax;
    if (snapshot.MaxBasicLeaf >= 1) {
        const CpuidRegisters leaf1 = Cpuid(1);
        snapshot.Leaf1Ecx = leaf1.ecx;
        snapshot.Leaf1Edx = leaf1.edx;
    }
    if (snapshot.MaxBasicLeaf >= 7) {
        const CpuidRegisters leaf7 = Cpuid(7, 0);
        snapshot.Leaf7Ebx = leaf7.ebx;
        snapshot.Leaf7Ecx = leaf7.ecx;
        snapshot.Leaf7Edx = leaf7.edx;
        snapshot.Leaf7Subleaf1Eax = Cpuid(7, 1).eax;
    }
    snapshot.MaxExtendedLeaf = Cpuid(0x80000000u).eax;
    if (snapshot.MaxExtendedLeaf >= 0x80000001u)
        snapshot.Extended1Ecx = Cpuid(0x80000001u).ecx;
    if (snapshot.MaxExtendedLeaf >= 0x80000007u)
        snapshot.Extended7Edx = Cpuid(0x80000007u).edx;
    // Testing for the last of the three brand leaves means the string is read whole or not at all.
    if (snapshot.MaxExtendedLeaf >= 0x80000004u) {
        for (uint32_t part = 0; part < 3; ++part) {
            const CpuidRegisters brand = Cpuid(0x80000002u + part);
            const uint32_t words[4] = { brand.eax, brand.ebx, brand.ecx, brand.edx };
            // Each leaf yields 16 characters in EAX, EBX, ECX, EDX order; part 2 fills bytes 32 to
            // 47, the end of Brand.
            std::memcpy(snapshot.Brand + part * 16, words, sizeof words);
        }
    }
    if (snapshot.Leaf1Ecx & kOsxsaveBit)
        snapshot.Xcr0 = ReadXcr0();
    return snapshot;
}
