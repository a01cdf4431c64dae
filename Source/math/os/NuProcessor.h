#pragma once
// Processor information, measured once when NuMath loads.
#include <cstdint>

struct NuCpuidSnapshot;

enum ProcessorsType : int {
    PROCESSOR_TYPE_X86_64 = 10,
};

const char* GetProcessorDescription();
int GetProcessorFrequency(); // MHz
ProcessorsType GetProcessorType();
unsigned GetProcessorFeatures();
void ModifyProcessorFeatures(unsigned add, unsigned remove);
unsigned GetInstructionSetExtensions();

// Milliseconds per time-stamp-counter tick (NuTimeProfiler's factor).
float NuGetProcessorTickFactor();
// The time-stamp counter keeps one rate in every power state.
bool NuHasInvariantTimeStampCounter();
// Counts per second of the monotonic clock that the measurement is made against.
int64_t NuGetPerformanceCounterFrequency();

// Runs the measurement once per process; later calls return at once.
void NuDetectProcessor();

// The instruction-set extension word of a given set of CPUID leaves.
uint32_t NuComputeInstructionSetExtensions(const NuCpuidSnapshot& cpuid);

// "<name> 2.40 GHz" from 1000 MHz up, else "<name> 950 MHz"; at most 62
// characters and the terminator. description may be the same buffer as name.
void NuFormatProcessorDescription(char (&description)[64], const char* name, int frequencyMHz);
