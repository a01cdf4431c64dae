/*
 * Pins down the memory layout of the shared geometry records and the basic vector arithmetic. The
 * layout part is a compile-time check that the records can be copied as bytes, plus a run-time
 * table of field offsets. The arithmetic part covers normalization, the cross product and the axis
 * constants, with exact comparison where the results are small whole numbers.
 */
#include "NuVector.h"
#include "Nu2DVector.h"
#include "NuBbox.h"
#include "NuColor.h"
#include "NuCompressedVector.h"
#include "NuFrustum.h"
#include "NuMatrix.h"
#include "NuOBB.h"
#include "NuPlane.h"
#include "NuQuaternion.h"
#include "NuRay.h"
#include "NuRect.h"
#include "NuSphere.h"
#include "NuStridedData.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

// Containers move these records with memcpy.
static_assert(std::is_trivially_copyable_v<NuVector> && std::is_trivially_copyable_v<NuMatrix> &&
              std::is_trivially_copyable_v<NuQuaternion> && std::is_trivially_copyable_v<NuBbox> &&
              std::is_trivially_copyable_v<NuFrustum> && std::is_trivially_copyable_v<NuOBB> &&
              std::is_trivially_copyable_v<NuCompressedVector> && std::is_trivially_copyable_v<NuColor>);

// Other deliverables and saved records read these fields by offset.
TEST(NuVector, SharedTypesKeepTheirFieldOffsets)
{
    struct Case
    {
        size_t actual;
        size_t expected;
        const char* field;
    };
    // Offsets count 4-byte floats: row 3, column 1 of the matrix is (3 * 4 + 1) * 4 = 52. Max
    // comes before Min in the box. In the frustum, 140 - 76 = 64 leaves room for four 16-byte
    // planes from LeftPlane up to NearPlane. Stride follows a pointer, so its offset depends on
    // the platform.
    const Case cases[] = {
        { offsetof(NuVector, z), 8, "NuVector.z" },
        { offsetof(Nu2DVector, y), 4, "Nu2DVector.y" },
        { offsetof(NuQuaternion, w), 12, "NuQuaternion.w" },
        { offsetof(NuMatrix, Data[3][1]), 52, "NuMatrix[3][1]" },
        { offsetof(NuColor, a), 12, "NuColor.a" },
        { offsetof(NuRect, bottom), 12, "NuRect.bottom" },
        { offsetof(OXRECT, right), 8, "OXRECT.right" },
        { offsetof(OXPOINT, y), 4, "OXPOINT.y" },
        { offsetof(NuBbox, Max), 0, "NuBbox.Max" },
        { offsetof(NuBbox, Min), 12, "NuBbox.Min" },
        { offsetof(NuRay, Direction), 12, "NuRay.Direction" },
        { offsetof(NuPlane, D), 12, "NuPlane.D" },
        { offsetof(NuSphere, Radius), 12, "NuSphere.Radius" },
        { offsetof(NuOBB, Axis), 12, "NuOBB.Axis" },
        { offsetof(NuOBB, Extents), 48, "NuOBB.Extents" },
        { offsetof(NuCompressedVector, Heading), 2, "NuCompressedVector.Heading" },
        { offsetof(NuStridedData, Stride), sizeof(void*), "NuStridedData.Stride" },
        { offsetof(NuFrustum, HalfWidth), 48, "NuFrustum.HalfWidth" },
        { offsetof(NuFrustum, FarHeightTerm), 72, "NuFrustum.FarHeightTerm" },
        { offsetof(NuFrustum, LeftPlane), 76, "NuFrustum.LeftPlane" },
        { offsetof(NuFrustum, NearPlane), 140, "NuFrustum.NearPlane" },
        { offsetof(NuFrustum, FarPlane), 156, "NuFrustum.FarPlane" },
    };
    // The field name goes into the message, because the two numbers alone would not tell which
    // record moved.
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.field;
}

TEST(NuVector, NormalizeReachesUnitLengthAndLeavesNearZeroAlone)
{
    NuVector v(3.0f, 4.0f, 0.0f);
    v.Normalize();
    EXPECT_NEAR(v.x, 0.6f, 1e-6f);
    EXPECT_NEAR(v.y, 0.8f, 1e-6f);
    EXPECT_NEAR(v.Magnitude(), 1.0f, 1e-6f);

    // Below the limit the input comes back unchanged, which also keeps a zero vector from being
    // divided by its zero length.
    const NuVector tiny(1e-4f, 2e-4f, 0.0f); // squared length 5e-8, below 2^-23
    EXPECT_EQ(Normalize(tiny), tiny);
    EXPECT_EQ(Normalize(NuVector()), NuVector());
}

TEST(NuVector, CrossFollowsTheRightHandedFormula)
{
    EXPECT_EQ(NuVector::Cross(NuVector::axisX(), NuVector::axisY()), NuVector::axisZ());
    EXPECT_EQ(NuVector::Cross(NuVector::axisY(), NuVector::axisZ()), NuVector::axisX());
    // Worked out: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6, 1*5 - 2*4 = -3.
    EXPECT_EQ(CrossProduct(NuVector(1, 2, 3), NuVector(4, 5, 6)), NuVector(-3, 6, -3));
}

TEST(NuVector, AxisConstantsAreSharedConstants)
{
    EXPECT_EQ(NuVector::axis0(), NuVector(0, 0, 0));
    EXPECT_EQ(NuVector::axis1(), NuVector(1, 1, 1));
    EXPECT_EQ(NuVector::axisX(), NuVector(1, 0, 0));
    EXPECT_EQ(NuVector::axisY(), NuVector(0, 1, 0));
    EXPECT_EQ(NuVector::axisZ(), NuVector(0, 0, 1));
    // Comparing addresses shows that the accessor returns a reference to one lasting object, not a
    // new value.
    EXPECT_EQ(&NuVector::axisY(), &NuVector::axisY());
}
