#pragma once
// The block harness over the transformation library.
#include <cmath>

#include "BlockHarness.h"
#include "NuMatrix.h"
#include "TransformBlockGuids.h"

namespace transformtest {

class TransformBlocksTest : public blockharness::BlockHarness
{
protected:
    std::vector<std::string> Libraries() const override { return { TRANSFORM_BLOCKS_PATH }; }
};

inline void ExpectNear(const NuVector& actual, const NuVector& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void ExpectNear(const NuMatrix& actual, const NuMatrix& expected, float tolerance = 1e-5f)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(actual.Data[row][column], expected.Data[row][column], tolerance)
                << "row " << row << ", column " << column;
}

constexpr float Degrees(float degrees) { return degrees * 3.14159265358979f / 180.0f; }

} // namespace transformtest
