/*
 * Checks how the record sizes its arrays from the count it is built with, and that deleting it
 * frees them. Vertices, colours and source indices take the count at once. Channel coordinates
 * start empty, and the caller sizes first the list of channels, then each channel's own array.
 */
#include "OXVertexArray.h"

#include <gtest/gtest.h>

TEST(OXVertexArrayTest, EmptyCountAllocatesNothing)
{
    // A negative count has to act as zero; the null begin shows that no buffer was taken.
    for (int count : {0, -4}) {
        const OXVertexArray record(count);
        EXPECT_EQ(record.Vertices.Begin(), nullptr) << count;
        EXPECT_EQ(record.Vertices.Capacity(), 0) << count;
        EXPECT_EQ(record.Colors.Begin(), nullptr) << count;
        EXPECT_EQ(record.Colors.Capacity(), 0) << count;
        EXPECT_EQ(record.ChannelCoordinates.Begin(), nullptr) << count;
        EXPECT_EQ(record.ChannelCoordinates.Capacity(), 0) << count;
        EXPECT_EQ(record.SourceIndices.Begin(), nullptr) << count;
        EXPECT_EQ(record.SourceIndices.Capacity(), 0) << count;
    }
}

TEST(OXVertexArrayTest, PerVertexArraysHaveExactlyTheCount)
{
    const OXVertexArray record(3);
    EXPECT_EQ(record.Vertices.Size(), 3);
    // Capacity equal to size rules out spare room: three vertices reserve three places, not a
    // rounded-up four.
    EXPECT_EQ(record.Vertices.Capacity(), 3);
    EXPECT_EQ(record.Colors.Size(), 3);
    EXPECT_EQ(record.Colors.Capacity(), 3);
    EXPECT_EQ(record.SourceIndices.Size(), 3);
    EXPECT_EQ(record.SourceIndices.Capacity(), 3);
    EXPECT_EQ(record.ChannelCoordinates.Size(), 0);
    EXPECT_EQ(record.ChannelCoordinates.Capacity(), 0);
    for (const OXMeshVertex& vertex : record.Vertices) {
        EXPECT_EQ(vertex.Position.x, 0.0f);
        EXPECT_EQ(vertex.Position.y, 0.0f);
        EXPECT_EQ(vertex.Position.z, 0.0f);
        EXPECT_EQ(vertex.Normal.x, 0.0f);
        EXPECT_EQ(vertex.Normal.y, 0.0f);
        EXPECT_EQ(vertex.Normal.z, 0.0f);
        EXPECT_EQ(vertex.U, 0.0f);
        EXPECT_EQ(vertex.V, 0.0f);
    }
}

TEST(OXVertexArrayTest, ReleasesChannelCoordinatesWithTheRecord)
{
    // Under the sanitizer a leak or double release of a channel's array fails here.
    auto* record = new OXVertexArray(2);
    record->ChannelCoordinates.Resize(2);
    // Only channel 0 is filled, so the delete below meets one inner array with storage and one
    // without.
    record->ChannelCoordinates[0].Resize(2);
    record->ChannelCoordinates[0][1] = {0.25f, 0.75f};
    EXPECT_EQ(record->ChannelCoordinates[0].Size(), 2);
    EXPECT_TRUE(record->ChannelCoordinates[1].IsEmpty());
    delete record;
}
