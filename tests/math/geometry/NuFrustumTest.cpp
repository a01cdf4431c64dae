/*
 * Builds one tilted NuFrustum and checks its derived terms and its six planes. The plane normals
 * point outwards, so Classify is negative inside and positive beyond a plane. The member pointers
 * in kPlanes let the same check run over each plane.
 */
#include "NuFrustum.h"

#include <gtest/gtest.h>

namespace {

const NuPlane NuFrustum::*const kPlanes[] = { &NuFrustum::LeftPlane,   &NuFrustum::RightPlane, &NuFrustum::TopPlane,
                                              &NuFrustum::BottomPlane, &NuFrustum::NearPlane,  &NuFrustum::FarPlane };

NuFrustum TiltedFrustum()
{
    // Looking along -X from (5, 1, 2), up +Y, right +Z (a left-handed view basis).
    return NuFrustum(NuVector(5, 1, 2), NuVector(0, 0, 1), NuVector(0, 1, 0), NuVector(-1, 0, 0), 2.0f, 1.0f, 1.0f,
                     50.0f);
}

} // namespace

TEST(NuFrustum, UpdateDerivesTermsAndUnitPlanes)
{
    const NuFrustum frustum = TiltedFrustum();
    EXPECT_FLOAT_EQ(frustum.FarNearRatio, 50.0f);
    EXPECT_FLOAT_EQ(frustum.FarWidthTerm, -200.0f);
    EXPECT_FLOAT_EQ(frustum.FarHeightTerm, -100.0f);
    for (auto plane : kPlanes)
        EXPECT_NEAR((frustum.*plane).Normal.Magnitude(), 1.0f, 1e-6f);
    // The view starts at x = 5 and looks along -X, so x = 4 is 1 ahead, on the near plane, and x =
    // -45 is 50 ahead, on the far plane.
    EXPECT_NEAR(frustum.NearPlane.Classify(NuVector(4, 1, 2)), 0.0f, 1e-5f);
    EXPECT_NEAR(frustum.FarPlane.Classify(NuVector(-45, 1, 2)), 0.0f, 1e-4f);
}

TEST(NuFrustum, InsidePointsAreBehindAllPlanesAndEachOutsideFacesOne)
{
    const NuFrustum frustum = TiltedFrustum();
    const NuVector inside(-5, 1.5f, 3); // 10 along Dir: half sizes 20 (right) and 10 (up)
    for (auto plane : kPlanes)
        EXPECT_LT((frustum.*plane).Classify(inside), 0.0f);

    struct Case
    {
        NuVector point;
        const NuPlane NuFrustum::*plane;
    };
    // Ten units ahead, z = -30 lies 32 from the axis against a half width of 20, and y = 15 lies
    // 14 above it against 10. The last two points are 0.5 and 65 ahead, outside the range 1 to 50.
    const Case outside[] = {
        { NuVector(-5, 1, -30), &NuFrustum::LeftPlane }, { NuVector(-5, 1, 30), &NuFrustum::RightPlane },
        { NuVector(-5, 15, 2), &NuFrustum::TopPlane },   { NuVector(-5, -15, 2), &NuFrustum::BottomPlane },
        { NuVector(4.5f, 1, 2), &NuFrustum::NearPlane }, { NuVector(-60, 1, 2), &NuFrustum::FarPlane },
    };
    for (const Case& c : outside)
        EXPECT_GT((frustum.*c.plane).Classify(c.point), 0.0f) << c.point.x << "," << c.point.y << "," << c.point.z;
}
