/*
 * Pins the byte layout of the vertex, colour and texture coordinate records, and the zero state of
 * a new vertex, so that a moved, widened or padded field fails here.
 */
#include "OXMeshTextureCoordinate.h"
#include "OXMeshVertex.h"
#include "OXMeshVertexColor.h"

#include <gtest/gtest.h>

#include <cstddef>

TEST(OXMeshVertexTest, RecordsKeepTheStridesAndOffsetsTheDrawDataUses)
{
    struct Layout {
        const char* field;
        size_t offset;
        size_t expectedOffset;
        size_t size;
        size_t expectedSize;
    };
    // A vertex is eight packed floats: position takes bytes 0 to 11, normal 12 to 23, then U and V
    // four each, 32 in all.
    const Layout layouts[] = {
        {"vertex position", offsetof(OXMeshVertex, Position), 0, sizeof(OXMeshVertex), 32},
        {"vertex normal", offsetof(OXMeshVertex, Normal), 12, sizeof(OXMeshVertex), 32},
        {"vertex u", offsetof(OXMeshVertex, U), 24, sizeof(OXMeshVertex), 32},
        {"vertex v", offsetof(OXMeshVertex, V), 28, sizeof(OXMeshVertex), 32},
        {"diffuse colour", offsetof(OXMeshVertexColor, Color), 0, sizeof(OXMeshVertexColor), 8},
        {"specular colour", offsetof(OXMeshVertexColor, Specular), 4, sizeof(OXMeshVertexColor), 8},
        {"channel u", offsetof(OXMeshTextureCoordinate, U), 0, sizeof(OXMeshTextureCoordinate), 8},
        {"channel v", offsetof(OXMeshTextureCoordinate, V), 4, sizeof(OXMeshTextureCoordinate), 8},
    };
    for (const Layout& layout : layouts) {
        // EXPECT lets the later rows run after a mismatch, and the streamed name tells which row
        // failed.
        EXPECT_EQ(layout.offset, layout.expectedOffset) << layout.field;
        EXPECT_EQ(layout.size, layout.expectedSize) << layout.field;
    }
}

TEST(OXMeshVertexTest, NewVertexIsAllZero)
{
    // Const without an initializer compiles only while the record has a constructor or member
    // defaults of its own.
    const OXMeshVertex vertex;
    const float fields[] = {vertex.Position.x, vertex.Position.y, vertex.Position.z, vertex.Normal.x,
                            vertex.Normal.y,   vertex.Normal.z,   vertex.U,          vertex.V};
    for (float field : fields)
        EXPECT_EQ(field, 0.0f);
}
