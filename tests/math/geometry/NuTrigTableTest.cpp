/*
 * Checks table-driven sine, cosine and radian conversion, then the compressed direction built on
 * whole-degree angles. Sines are compared bit for bit with a rebuilt table entry where an angle
 * falls on a step, and within a tolerance between steps. The compression tests expand angles to
 * vectors and compress vectors to angles.
 */
#include "NuTrigTable.h"
#include "NuCompressedVector.h"
#include "NuVector.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// The table entry of a step, computed the way the table builder does.
float SineOfStep(int step) { return std::sin((static_cast<float>(step) * 6.2831855f) * (1.0f / 4096.0f)); }
float CosineOfStep(int step) { return std::cos((static_cast<float>(step) * 6.2831855f) * (1.0f / 4096.0f)); }

} // namespace

// A turn has 4096 steps, so 90 degrees is step 1024, and -90 wraps to 4096 - 1024 = 3072.
TEST(NuTrigTable, WholeStepAnglesReturnTableEntries)
{
    EXPECT_EQ(Tsin(0), 0.0f);
    EXPECT_EQ(Tsin(90), SineOfStep(1024));
    EXPECT_FLOAT_EQ(Tsin(90), 1.0f);
    EXPECT_EQ(Tsin(360), Tsin(0));
    EXPECT_EQ(Tsin(-90), SineOfStep(3072));
    EXPECT_FLOAT_EQ(Tsin(-90), -1.0f);
    EXPECT_EQ(Tsin(45), SineOfStep(512));
    EXPECT_EQ(Tcos(45), CosineOfStep(512));
}

TEST(NuTrigTable, CosineOfRightAngleIsTheFloatCosineNotZero)
{
    // The float angle of step 1024 lies just above a quarter turn, so its cosine is slightly
    // negative.
    EXPECT_EQ(Tcos(90), CosineOfStep(1024));
    EXPECT_NE(Tcos(90), 0.0f);
    EXPECT_NEAR(Tcos(90), -4.37e-8f, 1e-9f);
}

TEST(NuTrigTable, InterpolatesBetweenStepsAndWrapsNegativeAngles)
{
    // Seven degrees is about 79.64 steps, so most of these angles need interpolation; negative
    // ones must wrap.
    for (int angle = -1080; angle <= 1080; angle += 7) {
        const double radians = angle * 3.14159265358979 / 180.0;
        EXPECT_NEAR(Tsin(angle), std::sin(radians), 2e-6) << angle;
        EXPECT_NEAR(Tcos(angle), std::cos(radians), 2e-6) << angle;
    }
    // Angles whose step count leaves the int range still land in the table.
    for (int angle : { INT_MAX, INT_MIN, INT_MAX / 2, INT_MIN / 3 }) {
        EXPECT_LE(std::fabs(Tsin(angle)), 1.0f) << angle;
        EXPECT_LE(std::fabs(Tcos(angle)), 1.0f) << angle;
    }
}

TEST(NuTrigTable, RadiansToAngleTruncatesTowardsZero)
{
    EXPECT_EQ(radToAngle(-0.5f), -28);
    EXPECT_EQ(radToAngle(0.5f), 28);
    EXPECT_EQ(radToAngle(-3.0f), -171);
    // NaN and values too large for an int give INT_MIN, as the x86 conversion instruction does.
    EXPECT_EQ(radToAngle(std::numeric_limits<float>::quiet_NaN()), INT_MIN);
    EXPECT_EQ(radToAngle(1e20f), INT_MIN);
}

TEST(NuCompressedVector, ExpandsToUnitDirections)
{
    struct Case
    {
        int16_t elevation;
        int16_t heading;
        NuVector expected;
    };
    // Positive elevation points towards -y, and heading turns from +z towards +x.
    const Case cases[] = {
        { 0, 0, NuVector(0, 0, 1) },   { 90, 0, NuVector(0, -1, 0) },  { 0, 90, NuVector(1, 0, 0) },
        { -90, 0, NuVector(0, 1, 0) }, { 0, 180, NuVector(0, 0, -1) },
    };
    for (const Case& c : cases) {
        NuVector v;
        v = NuCompressedVector(c.elevation, c.heading);
        EXPECT_NEAR(v.x, c.expected.x, 1e-6f) << c.elevation << "," << c.heading;
        EXPECT_NEAR(v.y, c.expected.y, 1e-6f) << c.elevation << "," << c.heading;
        EXPECT_NEAR(v.z, c.expected.z, 1e-6f) << c.elevation << "," << c.heading;
    }
}

TEST(NuCompressedVector, RoundTripKeepsWholeDegrees)
{
    // Heading 40.6 is cut to 40, an error of about 0.01 radians, hence the 0.02 tolerance.
    const float radians = 40.6f * 3.14159265f / 180.0f;
    const NuVector normal(std::sin(radians) * std::cos(0.3f), -std::sin(0.3f), std::cos(radians) * std::cos(0.3f));
    const NuCompressedVector compressed(normal);
    NuVector expanded;
    expanded = compressed;
    EXPECT_NEAR(expanded.x, normal.x, 0.02f);
    EXPECT_NEAR(expanded.y, normal.y, 0.02f);
    EXPECT_NEAR(expanded.z, normal.z, 0.02f);
    EXPECT_EQ(compressed.Elevation, 17); // 0.3 rad is 17.19 degrees
    EXPECT_EQ(compressed.Heading, 40);
}

TEST(NuCompressedVector, NormalSlightlyPastThePoleStillCompresses)
{
    // An arc sine is undefined past 1, so rounding noise in a normal must not spoil the angle.
    const NuCompressedVector up(NuVector(0.0f, 1.0000001f, 0.0f));
    EXPECT_LE(std::abs(up.Elevation + 90), 1);
}
