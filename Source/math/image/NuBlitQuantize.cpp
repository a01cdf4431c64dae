// The process-wide sampling factor of the neural quantizer.
#include "NuBlitEngine.h"

#include <atomic>

namespace {

// Read once per quantization without the engine's lock.
std::atomic<int> samplingFactor{ 15 };

} // namespace

int GetQuantizationSamplingFactor() { return samplingFactor.load(std::memory_order_relaxed); }

void SetQuantizationSamplingFactor(int factor) { samplingFactor.store(factor, std::memory_order_relaxed); }
