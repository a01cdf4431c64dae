#pragma once
// The raw floating-point control registers of the calling thread.
#include <cstdint>

namespace OxPlatform {

struct FloatingPointState {
    uint16_t x87ControlWord;
    uint32_t mxcsr;
};

FloatingPointState SaveFloatingPointState();
void RestoreFloatingPointState(const FloatingPointState& state);

uint16_t GetX87ControlWord();
void SetX87ControlWord(uint16_t word);
uint32_t GetMxcsr();
void SetMxcsr(uint32_t value);

} // namespace OxPlatform
