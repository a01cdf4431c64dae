/*
 * Measures the processor once per process and serves the results through small getters. Each
 * getter that needs the measurements first calls NuDetectProcessor, so no caller has to start
 * detection itself; the first call pays for a busy measurement of about 2 ms. Detection times the
 * time-stamp counter against the steady clock, reads CPUID, and fills one shared record. After
 * that only the feature word can change, through ModifyProcessorFeatures.
 */
#include "NuProcessor.h"

#include "NuCpuid.h"

#include <x86intrin.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

struct ProcessorInformation
{
    char Description[64] = "Unknown Processor";
    int Frequency = 0;
    // Atomic because it can be changed while other threads read it. The other fields are written
    // only during detection, and call_once makes those writes visible to each caller that returns
    // from it.
    std::atomic<unsigned> Features{ 0 };
    unsigned Extensions = 0;
    float TickFactor = 0.0f;
    int64_t CounterFrequency = 0;
    bool InvariantTimeStampCounter = false;
};

ProcessorInformation& Information()
{
    // Built on first use, so it is ready even when a static constructor in another source file
    // asks for processor data.
    static ProcessorInformation information;
    return information;
}

std::once_flag detectionOnce;

constexpr bool Bit(uint32_t word, int bit) { return ((word >> bit) & 1u) != 0; }

struct TickRate
{
    double TicksPerSecond;
    // Milliseconds per tick, the inverse of the rate above apart from the factor of 1000.
    float TickFactor;
};

// One reading of both clocks, taken between two monotonic readings close
// enough together that a preemption cannot hide between them.
struct ClockPair
{
    double Nanoseconds;
    uint64_t Ticks;
};

ClockPair ReadClockPair()
{
    using Clock = std::chrono::steady_clock;
    ClockPair best{ 0.0, 0 };
    // Negative means that no reading has been taken yet, so the first attempt is always accepted.
    double bestWidth = -1.0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const Clock::time_point before = Clock::now();
        const uint64_t ticks = __rdtsc();
        const Clock::time_point after = Clock::now();
        const double width = std::chrono::duration<double, std::nano>(after - before).count();
        // The narrowest of 16 brackets wins, since an interruption between the two clock readings
        // widens the bracket. The ticks are paired with the bracket's middle, which limits the
        // error to half its width.
        if (bestWidth < 0.0 || width < bestWidth) {
            bestWidth = width;
            const double middle =
                std::chrono::duration<double, std::nano>(before.time_since_epoch()).count() + width / 2;
            best = { middle, ticks };
        }
    }
    return best;
}

// The time-stamp rate against the monotonic clock. A short busy comparison
// keeps the load of every process that links NuMath quick; bracketing each
// end keeps the rate good to a few parts in 100,000 on a busy machine, which
// the stopwatches counting these ticks rely on. The thread's priority is
// left alone.
TickRate MeasureTickRate(int64_t counterFrequency)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kMeasureTime = std::chrono::milliseconds(2);
    const ClockPair first = ReadClockPair();
    const Clock::time_point start = Clock::now();
    // Spins instead of sleeping, so the wait ends close to the chosen time and does not depend on
    // the scheduler's wake-up delay.
    while (Clock::now() - start < kMeasureTime) {
    }
    const ClockPair last = ReadClockPair();

    const double seconds = (last.Nanoseconds - first.Nanoseconds) * 1.0e-9;
    const uint64_t ticks = last.Ticks - first.Ticks;
    // With 6,000,000 ticks in 0.002 s the rate is 3,000,000,000 per second and the factor 2 /
    // 6,000,000, about 0.00000033 ms. If either clock failed to advance, the steady clock's
    // nominal frequency is used instead, which also avoids a division by zero.
    if (seconds > 0.0 && ticks > 0)
        return { static_cast<double>(ticks) / seconds,
                 static_cast<float>(seconds * 1000.0 / static_cast<double>(ticks)) };
    return { static_cast<double>(counterFrequency),
             static_cast<float>(1000.0 / static_cast<double>(counterFrequency)) };
}

void ProcessorName(char (&name)[64], const NuCpuidSnapshot& cpuid)
{
    // The brand string occupies extended leaves 0x80000002 to 0x80000004, so it is complete only
    // if the last of them exists.
    if (cpuid.MaxExtendedLeaf < 0x80000004u) {
        std::snprintf(name, sizeof name, "%s", "Unknown Processor");
        return;
    }
    // One zeroed byte more than the brand itself guarantees a terminator even if the processor
    // fills the whole field.
    char brand[sizeof cpuid.Brand + 1] = {};
    std::memcpy(brand, cpuid.Brand, sizeof cpuid.Brand);
    const char* start = brand;
    while (*start == ' ')
        ++start;
    std::snprintf(name, sizeof name, "%s", start);
}

void DetectProcessor()
{
    // Works on the record directly. Calling a public getter from here would enter call_once again
    // on the same thread while it is still running, and deadlock.
    ProcessorInformation& information = Information();
    // Ticks per second from the clock's period: a period of 1/1,000,000,000 s gives 1,000,000,000.
    information.CounterFrequency = std::chrono::steady_clock::period::den / std::chrono::steady_clock::period::num;
    const TickRate rate = MeasureTickRate(information.CounterFrequency);
    information.TickFactor = rate.TickFactor;
    // Whole megahertz, with the fraction cut off: 2,999,900,000 ticks per second become 2999.
    information.Frequency = static_cast<int>(rate.TicksPerSecond / 1000000.0);

    const NuCpuidSnapshot cpuid = NuReadCpuid();
    char name[64];
    ProcessorName(name, cpuid);
    // Bit 0 is set whatever CPUID reports, so the stored word is never 0 after detection.
    information.Features.store(cpuid.Leaf1Edx | 1u, std::memory_order_relaxed);
    information.InvariantTimeStampCounter = (cpuid.Extended7Edx & (1u << 8)) != 0;
    information.Extensions = NuComputeInstructionSetExtensions(cpuid);
    NuFormatProcessorDescription(information.Description, name, information.Frequency);
}

} // namespace

// Threads that arrive during detection wait for it to finish; later calls return at once.
void NuDetectProcessor() { std::call_once(detectionOnce, DetectProcessor); }

uint32_t NuComputeInstructionSetExtensions(const NuCpuidSnapshot& cpuid)
{
    const uint32_t ecx1 = cpuid.Leaf1Ecx;
    const uint32_t edx1 = cpuid.Leaf1Edx;
    const bool osxsave = Bit(ecx1, 27);
    // XCR0 can be read only when the system has enabled XSAVE, which OSXSAVE reports. Without it
    // the mask is 0, and that also rules out AMX below.
    const uint64_t xcr0 = osxsave ? cpuid.Xcr0 : 0;
    // A processor feature is usable only if the system saves its registers on a thread switch.
    // Bits 1 and 2 cover the XMM and upper YMM state; AVX-512 also needs bits 5 to 7, for the mask
    // registers and the ZMM state.
    const bool avxState = osxsave && (xcr0 & 0x6) == 0x6;
    const bool avx512State = osxsave && (xcr0 & 0xE6) == 0xE6;
    // Leaves beyond the reported maximum do not hold meaningful data, so their words count as 0
    // and their features as absent.
    const bool leaf7 = cpuid.MaxBasicLeaf >= 7;
    const uint32_t ebx7 = leaf7 ? cpuid.Leaf7Ebx : 0;
    const uint32_t ecx7 = leaf7 ? cpuid.Leaf7Ecx : 0;
    const uint32_t edx7 = leaf7 ? cpuid.Leaf7Edx : 0;
    const uint32_t eax7s1 = leaf7 ? cpuid.Leaf7Subleaf1Eax : 0;
    const uint32_t ecxExtended = cpuid.MaxExtendedLeaf >= 0x80000001u ? cpuid.Extended1Ecx : 0;

    // The position in this list is the bit number in the result: AVX2 at index 7 gives 1 << 7 =
    // 0x80. Inserting or reordering entries would change the meaning of the bits after them, so a
    // new one belongs at the end.
    const bool conditions[] = {
        Bit(edx1, 25),                                                 // 0x1 SSE
        Bit(edx1, 26),                                                 // 0x2 SSE2
        Bit(ecx1, 0),                                                  // 0x4 SSE3
        Bit(ecx1, 9),                                                  // 0x8 SSSE3
        Bit(ecx1, 19),                                                 // 0x10 SSE4.1
        Bit(ecx1, 20),                                                 // 0x20 SSE4.2
        Bit(ecx1, 28) && avxState,                                     // 0x40 AVX
        Bit(ebx7, 5) && avxState,                                      // 0x80 AVX2
        Bit(ecx1, 12) && avxState,                                     // 0x100 FMA
        Bit(ebx7, 3),                                                  // 0x200 BMI1
        Bit(ebx7, 8),                                                  // 0x400 BMI2
        Bit(ebx7, 16) && avx512State,                                  // 0x800 AVX-512F
        Bit(ebx7, 17) && avx512State,                                  // 0x1000 AVX-512DQ
        Bit(ebx7, 30) && avx512State,                                  // 0x2000 AVX-512BW
        Bit(ebx7, 31) && avx512State,                                  // 0x4000 AVX-512VL
        Bit(ecx7, 11) && avx512State,                                  // 0x8000 AVX-512 VNNI
        Bit(ebx7, 28) && avx512State,                                  // 0x10000 AVX-512CD
        Bit(eax7s1, 4) && avxState,                                    // 0x20000 AVX-VNNI
        Bit(edx7, 24) && Bit(edx7, 25) && (xcr0 & 0x60000) == 0x60000, // 0x40000 AMX
        Bit(ecx1, 25),                                                 // 0x80000 AES
        Bit(ebx7, 29),                                                 // 0x100000 SHA
        Bit(ecx1, 1),                                                  // 0x200000 PCLMULQDQ
        Bit(ecx1, 23),                                                 // 0x400000 POPCNT
        Bit(ecxExtended, 5),                                           // 0x800000 LZCNT
        Bit(ecx1, 29) && avxState,                                     // 0x1000000 F16C
        Bit(ecx1, 22),                                                 // 0x2000000 MOVBE
        Bit(ecx1, 30),                                                 // 0x4000000 RDRAND
        Bit(ebx7, 18),                                                 // 0x8000000 RDSEED
    };
    uint32_t word = 0;
    for (unsigned index = 0; index < sizeof conditions / sizeof conditions[0]; ++index)
        if (conditions[index])
            word |= 1u << index;
    return word;
}

void NuFormatProcessorDescription(char (&description)[64], const char* name, int frequencyMHz)
{
    char frequency[32];
    // 2999 MHz is written as "3.00 GHz" because of the rounding to two decimals, and 800 as "800
    // MHz".
    if (frequencyMHz >= 1000)
        std::snprintf(frequency, sizeof frequency, "%.2f GHz", frequencyMHz / 1000.0);
    else
        std::snprintf(frequency, sizeof frequency, "%d MHz", frequencyMHz);
    // "<name> <frequency>", cut to 62 characters; the name is copied aside
    // first because it may live in the description buffer.
    constexpr size_t kMaximumLength = 62;
    // Holds the longest case before the cut: 63 characters of name, a space and 31 of frequency
    // make 95, within the 97 bytes.
    char text[64 + sizeof frequency + 1];
    size_t length = 0;
    for (const char* c = name ? name : ""; *c && length < 63; ++c)
        text[length++] = *c;
    text[length++] = ' ';
    for (const char* c = frequency; *c; ++c)
        text[length++] = *c;
    // The cut falls on the end, so a long name costs the frequency: 60 characters of name plus "
    // 3.00 GHz" make 69, and only the "3" of the number survives.
    if (length > kMaximumLength)
        length = kMaximumLength;
    std::memcpy(description, text, length);
    description[length] = '\0';
}

const char* GetProcessorDescription()
{
    NuDetectProcessor();
    return Information().Description;
}

int GetProcessorFrequency()
{
    NuDetectProcessor();
    return Information().Frequency;
}

ProcessorsType GetProcessorType() { return PROCESSOR_TYPE_X86_64; }

unsigned GetProcessorFeatures()
{
    NuDetectProcessor();
    return Information().Features.load(std::memory_order_relaxed);
}

void ModifyProcessorFeatures(unsigned add, unsigned remove)
{
    NuDetectProcessor();
    std::atomic<unsigned>& features = Information().Features;
    unsigned word = features.load(std::memory_order_relaxed);
    // Adding comes before removing, so a bit in both masks ends up cleared: 5 with add 2 and
    // remove 1 becomes 7, then 6. A failed exchange reloads word with the current value, and the
    // retry therefore keeps a change made by another thread. The extension word is not affected.
    while (!features.compare_exchange_weak(word, (word | add) & ~remove, std::memory_order_relaxed)) {
    }
}

unsigned GetInstructionSetExtensions()
{
    NuDetectProcessor();
    return Information().Extensions;
}

float NuGetProcessorTickFactor()
{
    NuDetectProcessor();
    // Multiplying a tick count by this gives milliseconds.
    return Information().TickFactor;
}

bool NuHasInvariantTimeStampCounter()
{
    NuDetectProcessor();
    return Information().InvariantTimeStampCounter;
}

int64_t NuGetPerformanceCounterFrequency()
{
    NuDetectProcessor();
    return Information().CounterFrequency;
}
