#include <gtest/gtest.h>

#include "ROXTransformHelpers.h"

#include <cmath>

namespace {

constexpr float Tolerance = 1e-5f;
constexpr float Pi = 3.14159265f;

void ExpectNear(const NuVector& actual, const NuVector& expected, const char* what = "")
{
    EXPECT_NEAR(actual.x, expected.x, Tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, Tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, Tolerance) << what;
}

TEST(ROX3dEntityTransformHelpersTest, AxisAngleFallsBackToZAndIgnoresTinyAngles)
{
    NuMatrix m;
    MatrixFromAxisAngle(m, NuVector(), 0.5f * Pi);
    ExpectNear(m.GetRow(0), NuVector(0.0f, 1.0f, 0.0f), "a zero axis turns about Z");
    MatrixFromAxisAngle(m, NuVector(1.0f, 0.0f, 0.0f), 1e-8f);
    EXPECT_EQ(m, NuMatrix());
}

TEST(ROX3dEntityTransformHelpersTest, QuaternionMatricesNeedNoUnitLength)
{
    for (const NuQuaternion& q : {NuQuaternion(0.0f, 0.0f, 0.0f, 2.0f), NuQuaternion(0.0f, 0.0f, 0.0f, 0.0f)}) {
        NuMatrix m;
        m.Clear();
        QuaternionToMatrix(q, m);
        EXPECT_EQ(m, NuMatrix());
    }
    // Turning opposite to the axis-angle form.
    const float a = 0.3f;
    NuMatrix m;
    QuaternionToMatrix(NuQuaternion(0.0f, 0.0f, std::sin(a / 2), std::cos(a / 2)), m);
    ExpectNear(m.GetRow(0), NuVector(std::cos(a), -std::sin(a), 0.0f));
}

TEST(ROX3dEntityTransformHelpersTest, QuaternionFromMatrixIgnoresScaleAndHandlesHalfTurns)
{
    NuMatrix rotation;
    MatrixFromAxisAngle(rotation, NuVector(0.0f, 1.0f, 1.0f), 0.8f);
    NuMatrix scaled = rotation;
    for (int row = 0; row < 3; ++row)
        scaled.SetRow(row, scaled.GetRow(row) * 3.0f, 0.0f);
    NuQuaternion plain, fromScaled;
    QuaternionFromMatrix(plain, rotation, 1);
    QuaternionFromMatrix(fromScaled, scaled, 0);
    EXPECT_NEAR(plain.x, fromScaled.x, Tolerance);
    EXPECT_NEAR(plain.y, fromScaled.y, Tolerance);
    EXPECT_NEAR(plain.z, fromScaled.z, Tolerance);
    EXPECT_NEAR(plain.w, fromScaled.w, Tolerance);

    NuMatrix halfTurn;
    halfTurn.Data[1][1] = -1.0f;
    halfTurn.Data[2][2] = -1.0f;
    NuQuaternion q;
    QuaternionFromMatrix(q, halfTurn, 1);
    EXPECT_NEAR(q.x, 1.0f, Tolerance);
    EXPECT_NEAR(q.y, 0.0f, Tolerance);
    EXPECT_NEAR(q.z, 0.0f, Tolerance);
    EXPECT_NEAR(q.w, 0.0f, Tolerance);
}

TEST(ROX3dEntityTransformHelpersTest, BoxesGrowToHoldTheirTurnedCorners)
{
    NuMatrix m;
    MatrixFromAxisAngle(m, NuVector(0.0f, 0.0f, 1.0f), 0.25f * Pi);
    m.SetPosition(NuVector(10.0f, 0.0f, 0.0f));
    NuBbox out;
    TransformBoxAABB(out, NuBbox(NuVector(-1.0f), NuVector(1.0f)), m);
    const float r = std::sqrt(2.0f);
    ExpectNear(out.Max, NuVector(10.0f + r, r, 1.0f), "max");
    ExpectNear(out.Min, NuVector(10.0f - r, -r, -1.0f), "min");
}

TEST(ROX3dEntityTransformHelpersTest, VectorArraysTransformEveryPointInPlace)
{
    NuMatrix m;
    MatrixFromAxisAngle(m, NuVector(0.0f, 0.0f, 1.0f), 0.5f * Pi);
    m.SetPosition(NuVector(0.0f, 0.0f, 1.0f));
    for (int stride : {12, 16}) {
        float storage[5 * 4] = {};
        auto at = [&](int i) { return reinterpret_cast<NuVector*>(reinterpret_cast<char*>(storage) + i * stride); };
        for (int i = 0; i < 5; ++i)
            *at(i) = NuVector(static_cast<float>(i), 0.0f, 0.0f);
        TransformVectorArray(at(0), m, at(0), 5, stride);
        for (int i = 0; i < 5; ++i)
            ExpectNear(*at(i), NuVector(0.0f, static_cast<float>(i), 1.0f), stride == 12 ? "packed" : "strided");
    }
    NuVector untouched(7.0f, 7.0f, 7.0f);
    TransformVectorArray(&untouched, m, &untouched, 0, 12);
    TransformVectorArray(nullptr, m, &untouched, 1, 12);
    EXPECT_EQ(untouched, NuVector(7.0f, 7.0f, 7.0f));
}

} // namespace
