/*
 * Checks how the rasterizer hands out object indices, keeps driver contexts in step with them, and
 * manages its scratch buffer. Each test builds its own rasterizer, so index counts start afresh
 * and the exact numbers expected depend on the order of calls within that test. Tests that look
 * into a context start the rasterizer first, then take a context from driver 0 and read its tables
 * directly.
 */
#include "OXRasterizer.h"
#include "OXRasterizerContext.h"
#include "OXRasterizerDriver.h"

#include <gtest/gtest.h>

TEST(OXRasterizerTest, FirstIndicesSkipZeroAndTheDynamicSlots)
{
    OXRasterizer rasterizer;
    EXPECT_EQ(rasterizer.CreateObjectIndex(OX_RASTERIZER_OBJ_TEXTURE), 1);
    EXPECT_EQ(rasterizer.CreateObjectIndex(OX_RASTERIZER_OBJ_TEXTURE), 2);
    // Each kind counts on its own: two texture indices are already out, yet index buffers still
    // begin at 1. Vertex buffers begin at 256 because the slots below are held back.
    EXPECT_EQ(rasterizer.CreateObjectIndex(OX_RASTERIZER_OBJ_VERTEXBUFFER), 256);
    EXPECT_EQ(rasterizer.CreateObjectIndex(OX_RASTERIZER_OBJ_INDEXBUFFER), 1);
    EXPECT_EQ(rasterizer.CreateObjectIndex(OX_RASTERIZER_OBJ_PIXELSHADER), 1);
}

TEST(OXRasterizerTest, ReleasedIndexIsGivenOutAgain)
{
    OXRasterizer rasterizer;
    EXPECT_EQ(rasterizer.CreateObjectIndex(OX_RASTERIZER_OBJ_TEXTURE), 1);
    EXPECT_EQ(rasterizer.CreateObjectIndex(OX_RASTERIZER_OBJ_TEXTURE), 2);
    EXPECT_EQ(rasterizer.ReleaseObjectIndex(1, OX_RASTERIZER_OBJ_TEXTURE), 1);
    // Four refusals or successes are told apart by the return value: 1 is already free, sprite 2
    // was never issued although texture 2 was, and 100000 lies beyond the table. None of them may
    // disturb the free texture slot 1.
    EXPECT_EQ(rasterizer.ReleaseObjectIndex(1, OX_RASTERIZER_OBJ_TEXTURE), 0);
    EXPECT_EQ(rasterizer.ReleaseObjectIndex(2, OX_RASTERIZER_OBJ_SPRITE), 0);
    EXPECT_EQ(rasterizer.ReleaseObjectIndex(100000, OX_RASTERIZER_OBJ_TEXTURE), 0);
    EXPECT_EQ(rasterizer.CreateObjectIndex(OX_RASTERIZER_OBJ_TEXTURE), 1);
}

TEST(OXRasterizerTest, ReservedIndicesCannotBeReleased)
{
    OXRasterizer rasterizer;
    EXPECT_EQ(rasterizer.ReleaseObjectIndex(0, OX_RASTERIZER_OBJ_VERTEXBUFFER), 0);
    EXPECT_EQ(rasterizer.ReleaseObjectIndex(17, OX_RASTERIZER_OBJ_VERTEXBUFFER), 0);
    // Had either refused release freed its slot, the search would return 0 or 17 here instead of
    // 256.
    EXPECT_EQ(rasterizer.CreateObjectIndex(OX_RASTERIZER_OBJ_VERTEXBUFFER), 256);
}

TEST(OXRasterizerTest, GrowingTheTableGrowsEveryContextsTables)
{
    OXRasterizer rasterizer;
    // A fatal check, because the next line dereferences driver 0.
    ASSERT_EQ(rasterizer.Start(nullptr), 1);
    OXRasterizerContext* context = rasterizer.GetDriver(0)->CreateContext();
    // Index 0 is never issued, so 511 creations use up a table of 512 without growing it.
    for (int i = 1; i < 512; ++i)
        ASSERT_EQ(rasterizer.CreateObjectIndex(OX_RASTERIZER_OBJ_TEXTURE), i);
    EXPECT_EQ(rasterizer.GetObjectIndexTableSize(), 512);
    EXPECT_EQ(context->m_Textures.Size(), 512);
    // Index 512 is one past the last slot, which forces the doubling to 1024.
    EXPECT_EQ(rasterizer.CreateObjectIndex(OX_RASTERIZER_OBJ_TEXTURE), 512);
    EXPECT_EQ(rasterizer.GetObjectIndexTableSize(), 1024);
    EXPECT_EQ(context->m_Textures.Size(), 1024);
    EXPECT_EQ(context->m_PixelShaders.Size(), 1024);
    EXPECT_EQ(context->m_Textures[1023], nullptr);
    // A context made after the growth starts with tables as large.
    OXRasterizerContext* later = rasterizer.GetDriver(0)->CreateContext();
    EXPECT_EQ(later->m_VertexBuffers.Size(), 1024);
}

TEST(OXRasterizerTest, LinkedRasterizersHandOutTheSameIndices)
{
    OXRasterizer first;
    OXRasterizer second;
    first.LinkRasterizer(&second);
    EXPECT_EQ(first.CreateObjectIndex(OX_RASTERIZER_OBJ_TEXTURE), 1);
    EXPECT_EQ(first.CreateObjectIndex(OX_RASTERIZER_OBJ_TEXTURE), 2);
    EXPECT_EQ(first.ReleaseObjectIndex(1, OX_RASTERIZER_OBJ_TEXTURE), 1);
    // The release made through the first rasterizer also freed 1 in the second, while 2 stays
    // taken there, so the next index is 3.
    EXPECT_EQ(second.CreateObjectIndex(OX_RASTERIZER_OBJ_TEXTURE, 0), 1);
    EXPECT_EQ(second.CreateObjectIndex(OX_RASTERIZER_OBJ_TEXTURE, 0), 3);
}

TEST(OXRasterizerTest, ReleasingAnIndexDeletesItsObjectInEveryContext)
{
    OXRasterizer rasterizer;
    ASSERT_EQ(rasterizer.Start(nullptr), 1);
    OXRasterizerContext* context = rasterizer.GetDriver(0)->CreateContext();
    const int index = rasterizer.CreateObjectIndex(OX_RASTERIZER_OBJ_TEXTURE);
    context->m_Textures[index] = new OXTextureDesc;
    context->m_Textures[index]->Flags = OX_TEXTURE_VALID;
    EXPECT_NE(context->GetTextureData(index), nullptr);
    EXPECT_EQ(rasterizer.ReleaseObjectIndex(index, OX_RASTERIZER_OBJ_TEXTURE), 1);
    EXPECT_EQ(context->m_Textures[index], nullptr);
}

TEST(OXRasterizerTest, ScratchBufferGrowsButNeverShrinks)
{
    OXRasterizer rasterizer;
    void* hundred = rasterizer.GetScratchBuffer(100);
    ASSERT_NE(hundred, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(hundred) % 16, 0u);
    EXPECT_EQ(rasterizer.GetScratchBuffer(10), hundred);
    EXPECT_EQ(rasterizer.GetScratchBuffer(-5), hundred);
    void* larger = rasterizer.GetScratchBuffer(200);
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(rasterizer.m_ScratchBufferSize, 200);
    // Sizes count 32-bit elements, not bytes: a request for 200 must provide 800 bytes for this
    // write to stay in bounds.
    static_cast<uint32_t*>(larger)[199] = 1;
}
