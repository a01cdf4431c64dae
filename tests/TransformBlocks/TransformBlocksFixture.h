/*
 * Sets up block tests against the transformation library and adds what they share: access to a
 * block's 2D curve input, a builder for 3D curves, and comparisons with a tolerance. The helpers
 * work on the context and the Source lookup that come from the harness.
 */
#pragma once
// The block harness over the transformation library.
#include <cmath>

#include <cstring>
#include <initializer_list>

#include "BlockHarness.h"
#include "NuMatrix.h"
#include "OX2dCurve.h"
#include "OXCurve.h"
#include "OXCurvePoint.h"
#include "TransformBlockGuids.h"

namespace transformtest {

class TransformBlocksTest : public blockharness::BlockHarness
{
protected:
    std::vector<std::string> Libraries() const override { return { TRANSFORM_BLOCKS_PATH }; }

    // The 2D curve an input's source holds (from (0, 0) to (1, 1) at first).
    OX2dCurve* ProgressionCurve(OXBehavior* block, int input)
    {
        // The source's buffer holds a pointer to the curve, not the curve itself, so the pointer
        // is copied out bytewise. Without a source or data the result stays null.
        OXParameterLocal* source = Source(block, input);
        OX2dCurve* curve = nullptr;
        if (const void* value = source ? source->GetReadDataPtr(0) : nullptr)
            std::memcpy(&curve, value, sizeof(curve));
        return curve;
    }

    // A curve through the points, with straight segments when asked.
    OXCurve* Curve(std::initializer_list<NuVector> positions, int linear = 0)
    {
        OXCurve* curve = OXCurve::Cast(context->CreateObject(OXCID_CURVE, "Curve"));
        // Points join the curve in list order, each with its position and linear flag already set.
        for (const NuVector& position : positions) {
            OXCurvePoint* point = OXCurvePoint::Cast(context->CreateObject(OXCID_CURVEPOINT, "Point"));
            point->SetPosition(&position);
            point->SetLinear(linear);
            curve->AddControlPoint(point);
        }
        return curve;
    }
};

inline void ExpectNear(const NuVector& actual, const NuVector& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void ExpectNear(const NuMatrix& actual, const NuMatrix& expected, float tolerance = 1e-5f)
{
    // All 16 elements are compared one by one, so a failure names its row and column.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(actual.Data[row][column], expected.Data[row][column], tolerance)
                << "row " << row << ", column " << column;
}

// For example, Degrees(180) gives about 3.14159 radians.
constexpr float Degrees(float degrees) { return degrees * 3.14159265358979f / 180.0f; }

} // namespace transformtest
