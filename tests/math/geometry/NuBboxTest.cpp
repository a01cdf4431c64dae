/*
 * Checks when a NuBbox counts as empty, how Merge grows one and how TransformBoxAABB carries one
 * through a matrix. A default box is empty, which is what lets merging start from it without a
 * special first step.
 */
#include "NuBbox.h"
#include "NuMatrix.h"

#include <gtest/gtest.h>

TEST(NuBbox, MinAboveMaxOnAnyAxisIsEmpty)
{
    EXPECT_TRUE(NuBbox(NuVector(0, 0, 0), NuVector(1, 1, 1)).IsValid());
    EXPECT_TRUE(NuBbox(NuVector(1, 1, 1), NuVector(1, 1, 1)).IsValid());
    for (int axis = 0; axis < 3; ++axis) {
        NuBbox box(NuVector(0, 0, 0), NuVector(1, 1, 1));
        box.Min[axis] = 2.0f;
        EXPECT_FALSE(box.IsValid()) << axis;
    }
    EXPECT_FALSE(NuBbox().IsValid());
}

TEST(NuBbox, MergeGrowsFromEmptyAndIgnoresEmptyBoxes)
{
    NuBbox box;
    box.Merge(NuVector(1, -2, 3));
    EXPECT_EQ(box, NuBbox(NuVector(1, -2, 3), NuVector(1, -2, 3)));
    box.Merge(NuVector(-1, 0, 5));
    EXPECT_EQ(box, NuBbox(NuVector(-1, -2, 3), NuVector(1, 0, 5)));
    box.Merge(NuBbox());
    EXPECT_EQ(box, NuBbox(NuVector(-1, -2, 3), NuVector(1, 0, 5)));
    EXPECT_EQ(box.GetCenter(), NuVector(0, -1, 4));
    EXPECT_EQ(box.GetHalfSize(), NuVector(1, 1, 1));
}

TEST(NuBbox, TransformEnclosesEveryTransformedCorner)
{
    NuMatrix m;
    MatrixFromAxisAngle(m, NuVector(1, 1, 0), 0.6f);
    for (int column = 0; column < 3; ++column)
        m.Data[1][column] *= 2.0f;
    m.SetPosition(NuVector(3, -1, 2));
    const NuBbox source(NuVector(-1, 0, 2), NuVector(2, 1, 5));
    NuBbox expected;
    // The three bits of corner choose Max or Min for each axis: corner 5, binary 101, takes Max.x,
    // Min.y and Max.z.
    for (int corner = 0; corner < 8; ++corner)
        expected.Merge(NuMultiplyVector(m, NuVector(corner & 1 ? source.Max.x : source.Min.x,
                                                    corner & 2 ? source.Max.y : source.Min.y,
                                                    corner & 4 ? source.Max.z : source.Min.z)));
    NuBbox result;
    TransformBoxAABB(result, source, m);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(result.Min[axis], expected.Min[axis], 1e-5f) << axis;
        EXPECT_NEAR(result.Max[axis], expected.Max[axis], 1e-5f) << axis;
    }
}

TEST(NuBbox, TransformOfEmptyBoxStaysEmpty)
{
    NuMatrix m;
    MatrixFromAxisAngle(m, NuVector(0, 0, 1), 1.0f);
    // Empty in y alone, where 2 is above 1. The result starts as a valid box, so the check passes
    // only if the call overwrites it.
    const NuBbox empty(NuVector(0, 2, 0), NuVector(1, 1, 1));
    NuBbox result(NuVector(0, 0, 0), NuVector(1, 1, 1));
    TransformBoxAABB(result, empty, m);
    EXPECT_FALSE(result.IsValid());
}
