/*
 * Reads and writes the x87 control word and the SSE register MXCSR, singly or as a saved pair.
 * MXCSR holds exception flags beside its rounding and mask bits, so restoring it brings back the
 * flags of that moment too.
 */
#include "OxFloatingPoint.h"

#include <fpu_control.h>
#include <xmmintrin.h>

namespace OxPlatform {

uint16_t GetX87ControlWord()
{
    fpu_control_t word;
    _FPU_GETCW(word);
    return static_cast<uint16_t>(word);
}

void SetX87ControlWord(uint16_t word)
{
    fpu_control_t value = word;
    _FPU_SETCW(value);
}

uint32_t GetMxcsr()
{
    return _mm_getcsr();
}

void SetMxcsr(uint32_t value)
{
    _mm_setcsr(value);
}

FloatingPointState SaveFloatingPointState()
{
    return FloatingPointState{GetX87ControlWord(), GetMxcsr()};
}

void RestoreFloatingPointState(const FloatingPointState& state)
{
    SetX87ControlWord(state.x87ControlWord);
    SetMxcsr(state.mxcsr);
}

} // namespace OxPlatform
