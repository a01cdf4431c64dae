/*
 * Checks the conversions of linear gains and pans to DirectSound's hundredths of a decibel and
 * back, and the truncation of a float to a DWORD. Tables of cases cover ordinary values, the
 * clamped ends and NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DSoundUnits.h"

namespace {

TEST(DSoundUnitsTest, GainsBecomeVolumesAndBack)
{
    struct Case {
        float gain;
        int32_t volume;
    };
    // Gain maps to 2000 * log10(gain): 0.5 gives -602.06, hence -602. Zero, negative and NaN gains
    // land on the floor of -10000, and gains above 1 on 0, as DirectSound cannot amplify.
    const Case cases[] = {
        {0.5f, -602}, {0.001f, -6000}, {0.0f, -10000}, {-1.0f, -10000}, {1.0f, 0}, {3.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), -10000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GainToVolume(c.gain), c.volume) << c.gain;

    struct Back {
        int32_t volume;
        float gain;
    };
    const Back backs[] = {{-602, 0.5f}, {-6000, 0.001f}, {-10000, 0.0f}, {-9999, 1.0e-5f}, {0, 1.0f}, {250, 1.0f}};
    for (const Back& b : backs)
        EXPECT_NEAR(VolumeToGain(b.volume), b.gain, 1e-4f) << b.volume;
}

TEST(DSoundUnitsTest, PansBecomeDirectSoundPansAndBack)
{
    struct Case {
        float pan;
        int32_t directSound;
    };
    // The sign names the louder side and the size is the attenuation of the other: a pan of 0.999
    // leaves 0.001 there, which is 6000 hundredths of a decibel.
    const Case cases[] = {
        {0.5f, 602}, {-0.5f, -602}, {1.0f, 10000}, {-1.0f, -10000}, {0.0f, 0}, {4.0f, 10000}, {-4.0f, -10000},
        {0.999f, 6000}, {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanToDirectSoundPan(c.pan), c.directSound) << c.pan;

    struct Back {
        int32_t directSound;
        float pan;
    };
    const Back backs[] = {{602, 0.5f}, {-602, -0.5f}, {10000, 1.0f}, {12000, 1.0f}, {-10000, -1.0f}, {0, 0.0f}};
    for (const Back& b : backs)
        EXPECT_NEAR(DirectSoundPanToPan(b.directSound), b.pan, 1e-4f) << b.directSound;
}

TEST(DSoundUnitsTest, TruncationToADwordRefusesWhatHasNoValue)
{
    EXPECT_EQ(TruncateToDword(44100.9f), 44100u);
    EXPECT_EQ(TruncateToDword(0.0f), 0u);
    EXPECT_EQ(TruncateToDword(-1.0f), 0xFFFFFFFFu);
    // 1e10 lies above 2^32 - 1, so no DWORD can hold it.
    EXPECT_EQ(TruncateToDword(1.0e10f), 0xFFFFFFFFu);
    EXPECT_EQ(TruncateToDword(std::numeric_limits<float>::quiet_NaN()), 0xFFFFFFFFu);
}

} // namespace
