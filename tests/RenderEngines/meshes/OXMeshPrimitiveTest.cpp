/*
 * Checks that mesh primitives own their index lists. A helper builds primitives with recognisable
 * indices, and the tests then copy them singly or store them in a growing array, comparing both
 * the values and the storage addresses.
 */
#include "OXMeshPrimitive.h"
#include "XClassArray.h"

#include <gtest/gtest.h>

namespace {

// Indices run upwards from firstIndex: 7 with a count of 4 gives 7, 8, 9 and 10. They are cut to
// 16 bits.
OXMeshPrimitive MakePrimitive(NU_PRIMITIVE_TYPE type, int firstIndex, int indexCount, int32_t indexBufferStart)
{
    OXMeshPrimitive primitive;
    primitive.Type = type;
    primitive.IndexBufferStart = indexBufferStart;
    for (int i = 0; i < indexCount; ++i)
        primitive.Indices.PushBack(static_cast<uint16_t>(firstIndex + i));
    return primitive;
}

} // namespace

TEST(OXMeshPrimitiveTest, NewPrimitiveHasNoIndexStorage)
{
    const OXMeshPrimitive primitive;
    EXPECT_EQ(primitive.Indices.Size(), 0);
    EXPECT_EQ(primitive.Indices.Capacity(), 0);
    EXPECT_EQ(primitive.Indices.Begin(), nullptr);
}

TEST(OXMeshPrimitiveTest, CopyOwnsItsIndexList)
{
    const OXMeshPrimitive original = MakePrimitive(NU_TRIANGLESTRIP, 7, 4, 12);
    OXMeshPrimitive copy = original;
    EXPECT_EQ(copy.Type, NU_TRIANGLESTRIP);
    EXPECT_EQ(copy.IndexBufferStart, 12);
    ASSERT_EQ(copy.Indices.Size(), 4);
    EXPECT_NE(copy.Indices.Begin(), original.Indices.Begin());
    // Tries both an overwrite and an append, since either could reach the original if storage were
    // shared.
    copy.Indices[0] = 99;
    copy.Indices.PushBack(100);
    EXPECT_EQ(original.Indices.Size(), 4);
    EXPECT_EQ(original.Indices[0], 7);
}

TEST(OXMeshPrimitiveTest, GrowingTheGroupArrayKeepsEveryPrimitive)
{
    XClassArray<OXMeshPrimitive> primitives;
    const int count = 5;
    // Each primitive differs from the others: i = 3 is a strip with indices 30 to 33 and start 9,
    // while i = 0 has start -1.
    for (int i = 0; i < count; ++i)
        primitives.PushBack(MakePrimitive(i % 2 ? NU_TRIANGLESTRIP : NU_TRIANGLELIST, 10 * i, i + 1, i ? 3 * i : -1));
    ASSERT_EQ(primitives.Size(), count);
    for (int i = 0; i < count; ++i) {
        const OXMeshPrimitive& primitive = primitives[i];
        EXPECT_EQ(primitive.Type, i % 2 ? NU_TRIANGLESTRIP : NU_TRIANGLELIST) << i;
        EXPECT_EQ(primitive.IndexBufferStart, i ? 3 * i : -1) << i;
        ASSERT_EQ(primitive.Indices.Size(), i + 1) << i;
        for (int j = 0; j <= i; ++j)
            EXPECT_EQ(primitive.Indices[j], 10 * i + j) << i;
        // Equal addresses would mean that two elements share one list.
        for (int other = 0; other < i; ++other)
            EXPECT_NE(primitive.Indices.Begin(), primitives[other].Indices.Begin()) << i;
    }
}
