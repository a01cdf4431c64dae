/*
 * Checks that a 16-bit control word sets rounding and exception masks while denormal numbers keep
 * working. The tests change the thread's real MXCSR and x87 registers and read them back directly,
 * so the fixture saves both before each test and restores them afterwards.
 */
#include "NuFPUControl.h"

#include <gtest/gtest.h>

#include <fpu_control.h>
#include <xmmintrin.h>

namespace {

// Bits of MXCSR, the SSE control and status register. The first two make the processor replace
// denormal results or inputs with zero; the third masks the denormal exception.
constexpr unsigned MxcsrFlushToZero = 0x8000;
constexpr unsigned MxcsrDenormalsAreZero = 0x40;
constexpr unsigned MxcsrDenormalMask = 0x100;

// Each case leaves the thread as it found it.
class NuFPUControl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Mxcsr = _mm_getcsr();
        _FPU_GETCW(m_X87);
    }
    void TearDown() override
    {
        _mm_setcsr(m_Mxcsr);
        _FPU_SETCW(m_X87);
    }

private:
    unsigned m_Mxcsr = 0;
    fpu_control_t m_X87 = 0;
};

} // namespace

TEST_F(NuFPUControl, BaseStateMasksEverythingRoundsToNearestAndKeepsDenormals)
{
    // Starts from the opposite state, with both flush bits set and the rounding field (0x6000) at
    // truncation, so the base state has to clear them.
    _mm_setcsr(_mm_getcsr() | MxcsrFlushToZero | MxcsrDenormalsAreZero | 0x6000u);
    NuSetBaseFPUControlWord();
    EXPECT_EQ(NuGetFPUControlWord(), 0x001F);
    EXPECT_EQ(_mm_getcsr() & (MxcsrFlushToZero | MxcsrDenormalsAreZero | 0x6000u), 0u);
    fpu_control_t x87;
    _FPU_GETCW(x87);
    EXPECT_EQ(x87 & 0x0F3F, 0x033F) << "x87: extended precision, nearest, all masked";
}

TEST_F(NuFPUControl, WordSetsRoundingAndMasksAndClearsFlushToZero)
{
    NuSetBaseFPUControlWord();
    _mm_setcsr(_mm_getcsr() | MxcsrFlushToZero);
    // The first three words change only the bits above 0x1F, which hold the rounding; 0x0017
    // clears 0x08 and so unmasks one exception.
    const uint16_t cases[] = { 0x011F, 0x021F, 0x031F, 0x0017, 0x001F };
    for (uint16_t word : cases) {
        NuSetFPUControlWord(word);
        EXPECT_EQ(NuGetFPUControlWord(), word);
        EXPECT_EQ(_mm_getcsr() & (MxcsrFlushToZero | MxcsrDenormalsAreZero), 0u) << word;
        // Masks the SSE exceptions again once the word has been checked, so the one unmasked by
        // 0x0017 does not stay live.
        _MM_SET_EXCEPTION_MASK(_MM_MASK_MASK);
    }
}

TEST_F(NuFPUControl, SixteenBitWordNeverUnmasksTheDenormalException)
{
    NuSetBaseFPUControlWord();
    NuSetFPUControlWord(NuGetFPUControlWord());
    EXPECT_NE(_mm_getcsr() & MxcsrDenormalMask, 0u);
    // 1e-40 lies below the smallest normal float, about 1.18e-38. The volatile variables keep the
    // addition at run time, where flushing would give 0 and an unmasked exception would trap.
    volatile float tiny = 1e-40f;
    volatile float sum = tiny + tiny;
    EXPECT_GT(sum, 0.0f);
}
