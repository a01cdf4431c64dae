/*
 * Checks how draw flags turn into a packed vertex layout and how vertex data moves in and out of
 * that layout. The first test fixes the format bits and vertex size, the second the pointers laid
 * over an existing buffer, and the last two the copy from separate or interleaved streams into a
 * buffer. The tests share no state. They expect one component order throughout: position, normal,
 * diffuse, specular, then texture sets of 8 bytes each.
 */
#include "OXVertexFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(OXVertexFormatTest, FormatAndSizeFollowTheDrawFlags)
{
    struct Case {
        uint32_t flags;
        uint32_t format;
        uint32_t size;
    };
    // Without OX_DP_TRANSFORM the position takes 16 bytes, with it 12. Light on a transformed
    // vertex adds a 12-byte normal and drops the diffuse colour: 12 + 12 + 8 = 32 for 0x112. Light
    // without transform adds no normal, so the case with eight sets is 16 + 4 + 64 = 84.
    const Case cases[] = {
        {0, 0x4, 16},
        {OX_DP_TRANSFORM, 0x2, 12},
        {OX_DP_TRANSFORM | OX_DP_LIGHT | OX_DP_COLOR | OX_DP_TEXTURE0, 0x112, 32},
        {OX_DP_COLOR | OX_DP_SPECULAR | OX_DP_TEXTURE0, 0x1C4, 32},
        {OX_DP_TRANSFORM | OX_DP_COLOR | (OX_DP_TEXTURE0 << 1), 0x242, 32},
        // The highest set present decides the count, gaps included.
        {OX_DP_TRANSFORM | (OX_DP_TEXTURE0 << 2), 0x302, 36},
        {OX_DP_LIGHT | OX_DP_SPECULAR | (OX_DP_TEXTURE0 << 7), 0x884, 84},
        {OX_DP_TRANSFORM | OX_DP_LIGHT | OX_DP_DOCLIP | OX_DP_VBUFFER, 0x12, 24},
    };
    for (const Case& c : cases) {
        uint32_t size = 0;
        EXPECT_EQ(GetVertexFormatFromFlags(c.flags, size), c.format) << std::hex << c.flags;
        EXPECT_EQ(size, c.size) << std::hex << c.flags;
    }
}

TEST(OXVertexFormatTest, PointersLieAtTheComponentOffsets)
{
    struct Case {
        uint32_t format;
        uint32_t size;
        int normal, diffuse, specular, texture; // offsets, -1 when absent
    };
    // The size need not match the sum of the components: 0x242 needs 12 + 4 + 16 = 32 bytes but is
    // given 36, and the strides must follow the 36. 0x0D2 has no texture set, yet its texture
    // pointer is expected just past the colours, at 32.
    const Case cases[] = {
        {0x112, 32, 12, -1, -1, 24},
        {0x1C4, 32, -1, 16, 20, 24},
        {0x242, 36, -1, 12, -1, 16},
        {0x0D2, 32, 12, 24, 28, 32},
    };
    alignas(16) uint8_t memory[64] = {};
    for (const Case& c : cases) {
        OXVertexBufferDesc desc;
        desc.VertexFormat = static_cast<NU_VERTEX_FORMAT>(c.format);
        desc.VertexSize = c.size;
        OXDrawPrimitiveData data;
        SetDrawPrimitivePointers(memory, desc, data);
        // Turns a pointer into its byte distance from the buffer start, so null and a valid offset
        // of 0 stay distinct.
        auto offset = [&](void* pointer) { return pointer ? static_cast<int>(static_cast<uint8_t*>(pointer) - memory) : -1; };
        EXPECT_EQ(offset(data.PositionPtr), 0) << std::hex << c.format;
        EXPECT_EQ(offset(data.NormalPtr), c.normal) << std::hex << c.format;
        EXPECT_EQ(offset(data.ColorPtr), c.diffuse) << std::hex << c.format;
        EXPECT_EQ(offset(data.SpecularColorPtr), c.specular) << std::hex << c.format;
        EXPECT_EQ(offset(data.TexCoordPtr), c.texture) << std::hex << c.format;
        EXPECT_EQ(data.PositionStride, static_cast<int>(c.size));
        EXPECT_EQ(data.NormalStride, c.normal < 0 ? 0 : static_cast<int>(c.size));
        // Bits 8 to 11 of the format hold the number of sets. Slot 0 of TexCoordPtrs stands for
        // the second set, hence 8 bytes past the first; with fewer than two sets the slots stay
        // null.
        const bool severalSets = ((c.format >> 8) & 0xF) >= 2;
        EXPECT_EQ(offset(data.TexCoordPtrs[0]), severalSets ? c.texture + 8 : -1) << std::hex << c.format;
        EXPECT_EQ(offset(data.TexCoordPtrs[6]), severalSets ? c.texture + 56 : -1) << std::hex << c.format;
    }
}

TEST(OXVertexFormatTest, CopyInterleavesComponentsAndFillsMissingColours)
{
    const float positions[2][4] = {{1, 2, 3, 0.5f}, {4, 5, 6, 0.25f}};
    const float uv0[2][2] = {{0.1f, 0.2f}, {0.3f, 0.4f}};
    const float uv1[2][2] = {{0.5f, 0.6f}, {0.7f, 0.8f}};
    OXDrawPrimitiveData data;
    data.VertexCount = 2;
    data.PositionPtr = const_cast<float*>(&positions[0][0]);
    data.PositionStride = 16;
    data.TexCoordPtr = const_cast<float*>(&uv0[0][0]);
    data.TexCoordStride = 8;
    data.TexCoordPtrs[0] = const_cast<float*>(&uv1[0][0]);
    data.TexCoordStrides[0] = 8;
    // rhw position, diffuse and specular absent from the record, two sets: 40 bytes.
    const auto format = static_cast<NU_VERTEX_FORMAT>(0x4 | 0x40 | 0x80 | 0x200);
    // The 0xAB fill makes a byte the copy fails to write show up as a wrong value, which zeros
    // could hide for the specular colour.
    std::vector<uint8_t> buffer(80, 0xAB);
    uint8_t* end = CopyDrawPrimitiveToVertexBuffer(buffer.data(), format, 40, data);
    EXPECT_EQ(end, buffer.data() + 80);
    float position[4];
    // The second vertex is the one read back, since it is right only if both the source strides
    // and the 40-byte output step are applied.
    std::memcpy(position, buffer.data() + 40, 16);
    EXPECT_EQ(position[0], 4.0f);
    EXPECT_EQ(position[3], 0.25f);
    uint32_t diffuse, specular;
    std::memcpy(&diffuse, buffer.data() + 40 + 16, 4);
    std::memcpy(&specular, buffer.data() + 40 + 20, 4);
    // A missing diffuse colour becomes opaque white and a missing specular colour becomes 0.
    EXPECT_EQ(diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(specular, 0u);
    float uv[4];
    std::memcpy(uv, buffer.data() + 40 + 24, 16);
    // The sets lie side by side: uv[0] is the second row of uv0, and uv[3] ends the second row of
    // uv1.
    EXPECT_EQ(uv[0], 0.3f);
    EXPECT_EQ(uv[3], 0.8f);
}

TEST(OXVertexFormatTest, MeshVerticesAreCopiedAsOneBlock)
{
    struct MeshVertex {
        float position[3], normal[3], uv[2];
    };
    // MeshVertex is 12 + 12 + 8 = 32 bytes in the order of format 0x112, so source and destination
    // layouts agree and a plain block copy is possible.
    const MeshVertex vertices[3] = {{{1, 2, 3}, {0, 1, 0}, {0.5f, 0.5f}},
                                    {{4, 5, 6}, {1, 0, 0}, {1, 0}},
                                    {{7, 8, 9}, {0, 0, 1}, {0, 1}}};
    OXDrawPrimitiveData data;
    data.VertexCount = 3;
    data.PositionPtr = const_cast<MeshVertex*>(vertices);
    data.PositionStride = 32;
    data.NormalPtr = const_cast<float*>(vertices[0].normal);
    data.NormalStride = 32;
    data.TexCoordPtr = const_cast<float*>(vertices[0].uv);
    data.TexCoordStride = 32;
    uint8_t buffer[96] = {};
    EXPECT_EQ(CopyDrawPrimitiveToVertexBuffer(buffer, static_cast<NU_VERTEX_FORMAT>(0x112), 32, data), buffer + 96);
    EXPECT_EQ(std::memcmp(buffer, vertices, sizeof(vertices)), 0);

    // The component path writes the same bytes.
    data.NormalPtr = nullptr;
    uint8_t componentwise[96] = {};
    std::memcpy(componentwise, buffer, sizeof(buffer));
    // Clearing the first position proves that the second copy writes it again. The normals come
    // from the earlier copy and must survive, because a null NormalPtr leaves their bytes
    // untouched.
    std::memset(componentwise, 0, 12);
    CopyDrawPrimitiveToVertexBuffer(componentwise, static_cast<NU_VERTEX_FORMAT>(0x112), 32, data);
    EXPECT_EQ(std::memcmp(componentwise, vertices, sizeof(vertices)), 0);
}
