/*
 * Translates between one abstract control word and the two registers that hold its settings, MXCSR
 * and the x87 control word. Reading takes exception masks, rounding and denormal handling from
 * MXCSR and only the precision from x87. Writing merges the caller's bits into the word just read,
 * then encodes the result into both registers. The public functions differ only in the value and
 * mask they pass to that merge.
 */
#include "NuFPUControl.h"

#include "OxFloatingPoint.h"

namespace {

constexpr uint32_t ExceptionMasks = 0x1F;
constexpr uint32_t DenormalOperandMask = 0x80000;
constexpr uint32_t RoundingControl = 0x300;
constexpr uint32_t PrecisionControl = 0x30000;
constexpr uint32_t DenormalControl = 0x3000000;

constexpr uint32_t Precision53 = 0x10000;
constexpr uint32_t Precision24 = 0x20000;
constexpr uint32_t FlushDenormals = 0x1000000;
constexpr uint32_t FlushOperandsSaveResults = 0x2000000;
constexpr uint32_t SaveOperandsFlushResults = 0x3000000;

constexpr uint32_t MxcsrDenormalsAreZero = 0x40;
constexpr uint32_t MxcsrFlushToZero = 0x8000;
constexpr uint32_t MxcsrRoundingShift = 13;
constexpr uint32_t X87PrecisionShift = 8;
constexpr uint32_t X87RoundingShift = 10;

// abstract bit, MXCSR mask bit, x87 mask bit
struct ExceptionBit
{
    uint32_t word;
    uint32_t mxcsr;
    uint16_t x87;
};

// The three layouts order their bits differently, so each exception needs a row rather than one
// common shift.
constexpr ExceptionBit Exceptions[] = {
    { 0x01, 0x1000, 0x20 }, // inexact (precision)
    { 0x02, 0x0800, 0x10 }, // underflow
    { 0x04, 0x0400, 0x08 }, // overflow
    { 0x08, 0x0200, 0x04 }, // zero-divide
    { 0x10, 0x0080, 0x01 }, // invalid
    { DenormalOperandMask, 0x0100, 0x02 },
};

uint32_t ReadWord()
{
    const uint32_t mxcsr = OxPlatform::GetMxcsr();
    const uint16_t x87 = OxPlatform::GetX87ControlWord();
    uint32_t word = 0;
    for (const ExceptionBit& bit : Exceptions)
        if (mxcsr & bit.mxcsr)
            word |= bit.word;
    // Both layouts number the rounding modes alike, so the field moves unchanged: MXCSR 0x4000
    // gives 2, which becomes 0x200.
    word |= ((mxcsr >> MxcsrRoundingShift) & 3u) << 8;
    switch ((x87 >> X87PrecisionShift) & 3u) {
    case 0:
        word |= Precision24;
        break;
    case 2:
        word |= Precision53;
        break;
    // Field value 3 is 64-bit precision, which the abstract word expresses as zero precision bits.
    default:
        break;
    }
    const bool flushToZero = mxcsr & MxcsrFlushToZero;
    const bool denormalsAreZero = mxcsr & MxcsrDenormalsAreZero;
    if (flushToZero && denormalsAreZero)
        word |= FlushDenormals;
    else if (denormalsAreZero)
        word |= FlushOperandsSaveResults;
    else if (flushToZero)
        word |= SaveOperandsFlushResults;
    return word;
}

void WriteWord(uint32_t value, uint32_t mask)
{
    // Bits outside the mask keep their current setting. Since the masks and rounding were read
    // from MXCSR, writing them back also brings x87 into line with MXCSR, even for bits the caller
    // left out.
    const uint32_t word = (ReadWord() & ~mask) | (value & mask);
    uint32_t mxcsr = OxPlatform::GetMxcsr();
    uint16_t x87 = OxPlatform::GetX87ControlWord();
    for (const ExceptionBit& bit : Exceptions) {
        if (word & bit.word) {
            mxcsr |= bit.mxcsr;
            x87 |= bit.x87;
        } else {
            mxcsr &= ~bit.mxcsr;
            x87 &= static_cast<uint16_t>(~bit.x87);
        }
    }
    // A word of 0x21F gives 2 here, stored as 0x4000 in MXCSR and 0x800 in x87.
    const uint32_t rounding = (word & RoundingControl) >> 8;
    mxcsr = (mxcsr & ~(3u << MxcsrRoundingShift)) | (rounding << MxcsrRoundingShift);
    x87 = static_cast<uint16_t>((x87 & ~(3u << X87RoundingShift)) | (rounding << X87RoundingShift));
    // Stays 3 (64-bit) when the precision bits are zero or both set.
    uint32_t precision = 3;
    if ((word & PrecisionControl) == Precision53)
        precision = 2;
    else if ((word & PrecisionControl) == Precision24)
        precision = 0;
    x87 = static_cast<uint16_t>((x87 & ~(3u << X87PrecisionShift)) | (precision << X87PrecisionShift));
    // Both bits are cleared first, so a word without denormal control turns flushing off.
    mxcsr &= ~(MxcsrFlushToZero | MxcsrDenormalsAreZero);
    switch (word & DenormalControl) {
    case FlushDenormals:
        mxcsr |= MxcsrFlushToZero | MxcsrDenormalsAreZero;
        break;
    case FlushOperandsSaveResults:
        mxcsr |= MxcsrDenormalsAreZero;
        break;
    case SaveOperandsFlushResults:
        mxcsr |= MxcsrFlushToZero;
        break;
    default:
        break;
    }
    OxPlatform::SetMxcsr(mxcsr);
    OxPlatform::SetX87ControlWord(x87);
}

} // namespace

// The cut drops precision, denormal control and the denormal-operand mask, which all lie above bit
// 15.
uint16_t NuGetFPUControlWord() { return static_cast<uint16_t>(ReadWord()); }

void NuSetFPUControlWord(uint16_t word)
{
    // A 16-bit word cannot hold the denormal-operand mask; taking its zero
    // would unmask that exception and trap on the first denormal, so the
    // mask stays as it is.
    WriteWord(word, (ExceptionMasks | RoundingControl | DenormalControl));
}

void NuSetBaseFPUControlWord()
{
    // Rounding, precision and denormal control are in the mask but not in the value, so they are
    // reset to zero. The control bits come out as 0x1F80 in MXCSR and 0x33F in x87.
    WriteWord(ExceptionMasks | DenormalOperandMask,
              ExceptionMasks | DenormalOperandMask | RoundingControl | PrecisionControl | DenormalControl);
}
