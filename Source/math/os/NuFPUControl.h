#pragma once
// The C runtime's abstract floating-point control word: exception masks
// (inexact 0x01, underflow 0x02, overflow 0x04, zero-divide 0x08, invalid
// 0x10, denormal operand 0x80000), rounding 0x300, precision 0x30000 and
// denormal control 0x3000000. It is served by MXCSR and the x87 control
// word of the calling thread.
#include <cstdint>

// The current word cut to its low 16 bits.
uint16_t NuGetFPUControlWord();
// Exception masks, rounding and denormal control take the word's values; a
// 16-bit word carries no denormal control, so denormals are kept. It cannot
// carry the denormal-operand mask either, which therefore stays as it is.
void NuSetFPUControlWord(uint16_t word);
// Every exception masked, rounding to nearest, 64-bit precision, denormals kept.
void NuSetBaseFPUControlWord();
