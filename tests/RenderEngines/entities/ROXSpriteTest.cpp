/*
 * Exercises a sprite that keeps its image in system memory and makes a copy in the rasterizer when
 * drawn. The fixture replaces the render context's rasterizer context with a recording one that
 * also stores sprite descriptors, so a second draw can find the copy made by the first. Tests draw
 * through that context, then read the call log, the last render states and the sprite's getters.
 * They cover sizing, upload after a pixel change, the choice of video format, and what a state
 * chunk or Copy carries over.
 */
#include "ROXRenderFrameFixture.h"

#include "OXDependenciesContext.h"
#include "OXStateChunk.h"
#include "ROXSprite.h"

#include <vector>

namespace {

// Keeps the sprite objects it is asked to create, so that the engine finds
// its video copies again, and the first pixel of every upload.
class SpriteRecordingContext : public RecordingRasterizerContext
{
public:
    using RecordingRasterizerContext::RecordingRasterizerContext;

    // Each call is logged by the base class first. Other object types, a null description and a
    // negative index also return 1, but nothing is stored for them.
    int CreateObject(int index, uint32_t objectType, void* desc) override
    {
        RecordingRasterizerContext::CreateObject(index, objectType, desc);
        if (objectType != OX_RASTERIZER_OBJ_SPRITE || !desc || index < 0)
            return 1;
        // Pads with null up to the index: index 5 on an empty array gives six entries, so the
        // assignment below stays in range.
        while (m_Sprites.Size() <= index)
            m_Sprites.PushBack(nullptr);
        // Deleting null does nothing, so a first creation and a repeated one at the same index
        // share this path.
        delete m_Sprites[index];
        auto* sprite = new OXSpriteDesc;
        const auto& asked = *static_cast<OXTextureDesc*>(desc);
        // The stored descriptor gets the valid flag on top of the requested ones, while
        // m_CreatedFlags keeps the request unaltered for the tests to compare.
        sprite->Flags = asked.Flags | OX_TEXTURE_VALID;
        sprite->Format = asked.Format;
        m_Sprites[index] = sprite;
        m_CreatedFlags = asked.Flags;
        return 1;
    }
    int LoadSprite(int sprite, const NuImageDescEx& surface) override
    {
        RecordingRasterizerContext::LoadSprite(sprite, surface);
        // Reads the first four bytes as one 32-bit pixel; a null image is recorded as 0.
        m_FirstUploadedPixel = surface.Image ? *reinterpret_cast<const uint32_t*>(surface.Image) : 0;
        return 1;
    }

    uint32_t m_CreatedFlags = 0;
    uint32_t m_FirstUploadedPixel = 0;
};

class ROXSpriteTest : public ROXRenderFrameFixture
{
protected:
    void SetUp() override
    {
        ROXRenderFrameFixture::SetUp();
        // PushBack appends, so any formats the base SetUp has listed stay in front of these three.
        for (NU_PIXELFORMAT format : {_16_RGB565, _16_ARGB4444, _32_ARGB8888}) {
            OXTextureDesc desc;
            NuPixelFormat2ImageDesc(format, desc.Format);
            m_Driver.m_TextureFormats.PushBack(desc);
        }
        m_Sprites = new SpriteRecordingContext(&m_Driver);
        m_RenderContext->m_RasterizerContext = m_Sprites;
    }
    void TearDown() override
    {
        // The order matters: the manager forgets the context while it is still installed, then the
        // base fixture's own context goes back in, and only then is this one deleted. Deleting it
        // earlier would leave the render context with a dangling pointer.
        m_Manager->ForgetRasterizerContext(m_RenderContext);
        m_RenderContext->m_RasterizerContext = m_Recording;
        delete m_Sprites;
        ROXRenderFrameFixture::TearDown();
    }
    // A width of 0 skips CreateImage and gives a sprite without any image.
    ROXSprite* Sprite(int width = 8, int height = 4)
    {
        auto* sprite = ROXSprite::Cast(m_Context->CreateObject(ROXSprite::m_ClassID, "sprite"));
        // EXPECT is used because the ASSERT macros return void and do not compile in a function
        // that returns a value.
        EXPECT_NE(sprite, nullptr);
        if (width > 0) {
            EXPECT_EQ(sprite->CreateImage(width, height), 1);
        }
        sprite->ModifyObjectFlags(OX_OBJECT_INTERFACEOBJ, 0);
        return sprite;
    }

    SpriteRecordingContext* m_Sprites = nullptr;
};

TEST_F(ROXSpriteTest, CreateImageSizesTheRectAndTheSourceRect)
{
    ROXSprite* sprite = Sprite(0);
    NuRect rect;
    sprite->GetSourceRect(rect);
    EXPECT_EQ(rect, NuRect());
    EXPECT_EQ(sprite->Draw(m_RenderContext), OXERR_INVALIDPARAMETER);
    sprite->SetRect(NuRect(5, 6, 7, 8));
    ASSERT_EQ(sprite->CreateImage(64, 32, 32, 0), 1);
    EXPECT_EQ(sprite->GetWidth(), 64);
    EXPECT_EQ(sprite->GetHeight(), 32);
    // 64 pixels of 4 bytes each make 256.
    EXPECT_EQ(sprite->GetBytesPerLine(), 256);
    sprite->GetRect(rect);
    // The top left corner set before is kept and the size comes from the image: 5 + 64 = 69 and 6
    // + 32 = 38.
    EXPECT_EQ(rect, NuRect(5, 6, 69, 38));
    sprite->GetSourceRect(rect);
    EXPECT_EQ(rect, NuRect(0, 0, 64, 32));
    EXPECT_EQ(sprite->CreateImage(0, 32), 0);

    sprite->SetRect(NuRect(1, 1, 2, 2));
    sprite->RestoreInitialSize();
    sprite->GetRect(rect);
    // Again only the corner (1, 1) survives; the 2 by 2 extent gives way to 64 by 32.
    EXPECT_EQ(rect, NuRect(1, 1, 65, 33));
    sprite->SetTransparent(1);
    // The answer is 2, not 1, so callers should test for non-zero.
    EXPECT_EQ(sprite->IsTransparent(), 2);
    EXPECT_EQ(sprite->ToRestore(), 4);
}

TEST_F(ROXSpriteTest, DrawMakesTheVideoCopyOnceAndUploadsChangedImages)
{
    ROXSprite* sprite = Sprite();
    sprite->UpdateClippedRects(m_RenderContext);
    const int index = sprite->GetObjectIndex();
    EXPECT_EQ(sprite->Draw(m_RenderContext), 1);
    EXPECT_EQ(m_Sprites->CountCalls("CreateObject", {index, OX_RASTERIZER_OBJ_SPRITE}), 1);
    EXPECT_EQ(m_Sprites->m_CreatedFlags, 0x1C81u);
    EXPECT_EQ(m_Sprites->CountCalls("LoadSprite", {index, 8, 4}), 1);
    EXPECT_EQ(m_Sprites->CountCalls("DrawSprite", {index, 1, 1}), 1);
    EXPECT_EQ(m_Sprites->LastRenderState(NU_RS_ALPHATESTENABLE), 0);
    EXPECT_EQ(sprite->IsInVideoMemory(), 1);
    EXPECT_EQ(sprite->GetVideoPixelFormat(), _16_ARGB1555);

    // Clearing the log makes the counts below belong to the second draw alone.
    m_Sprites->ResetLog();
    sprite->Draw(m_RenderContext);
    EXPECT_EQ(m_Sprites->CountCalls("CreateObject"), 0);
    EXPECT_EQ(m_Sprites->CountCalls("LoadSprite"), 0);
    sprite->SetPixel(0, 0, 0xFF123456);
    // The pixel write followed by this release leads to exactly one new upload at the next draw.
    sprite->ReleaseSurfacePtr(-1);
    sprite->Draw(m_RenderContext);
    EXPECT_EQ(m_Sprites->CountCalls("LoadSprite"), 1);

    // The same format keeps the copy; another one throws it away.
    m_Sprites->ResetLog();
    sprite->SetDesiredVideoFormat(_16_ARGB1555);
    EXPECT_EQ(m_Sprites->CountCalls("DeleteObject"), 0);
    sprite->SetDesiredVideoFormat(_16_RGB565);
    EXPECT_EQ(m_Sprites->CountCalls("DeleteObject", {index, OX_RASTERIZER_OBJ_SPRITE}), 1);
    // Dropping the copy does not make a new one; that waits for the next draw.
    EXPECT_EQ(sprite->IsInVideoMemory(), 0);

    m_RenderContext->m_RasterizerContext = nullptr;
    EXPECT_EQ(sprite->Draw(m_RenderContext), OXERR_NORASTERIZERCONTEXT);
    // Put back because TearDown still hands this render context to the manager.
    m_RenderContext->m_RasterizerContext = m_Sprites;
}

TEST_F(ROXSpriteTest, TransparentSpriteGetsAFormatWithAlphaAndTheAlphaTest)
{
    ROXSprite* sprite = Sprite();
    sprite->SetDesiredVideoFormat(_16_RGB565);
    sprite->Draw(m_RenderContext);
    EXPECT_EQ(sprite->GetVideoPixelFormat(), _16_RGB565);

    // A copy without alpha cannot hold the colour key: it is made again.
    sprite->SetTransparentColor(0xFF00FF00);
    // The first pixel takes the key colour because it is the one the recording context remembers
    // from an upload.
    sprite->SetPixel(0, 0, 0xFF00FF00);
    sprite->SetTransparent(1);
    m_Sprites->ResetLog();
    sprite->Draw(m_RenderContext);
    EXPECT_EQ(m_Sprites->CountCalls("DeleteObject", {sprite->GetObjectIndex(), OX_RASTERIZER_OBJ_SPRITE}), 1);
    EXPECT_EQ(sprite->GetVideoPixelFormat(), _16_ARGB4444);
    EXPECT_EQ(m_Sprites->CountCalls("LoadSprite"), 1);
    // The pixel was written as 0xFF00FF00. A top byte of 0 after the shift shows that the key was
    // turned into zero alpha on its way to the video copy.
    EXPECT_EQ(m_Sprites->m_FirstUploadedPixel >> 24, 0u);
    EXPECT_EQ(m_Sprites->LastRenderState(NU_RS_ALPHAREF), 0);
    EXPECT_EQ(m_Sprites->LastRenderState(NU_RS_ALPHAFUNC), 6);
    EXPECT_EQ(m_Sprites->LastRenderState(NU_RS_ALPHATESTENABLE), 1);

    // An unknown desired format falls back to 16 bits with one alpha bit.
    sprite->SetDesiredVideoFormat(UNKNOWN_PF);
    sprite->Draw(m_RenderContext);
    EXPECT_EQ(sprite->GetVideoPixelFormat(), _16_ARGB1555);
}

TEST_F(ROXSpriteTest, ChunkWithoutFileKeepsTheImageAndCopyTakesItOver)
{
    ROXSprite* source = Sprite(4, 2);
    source->SetPixel(1, 1, 0xFFABCDEF);
    source->SetTransparentColor(0xFF010203);
    source->SetTransparent(1);
    ASSERT_EQ(source->SetSlotCount(2), 1);
    // The last argument picks the slot, so the second slot gets an image of its own before it
    // becomes current.
    ASSERT_EQ(source->CreateImage(4, 2, 32, 1), 1);
    ASSERT_EQ(source->SetCurrentSlot(1), 1);

    ROXSprite* loaded = Sprite(3, 3);
    OXStateChunk* chunk = source->Save(nullptr, 0x00030000);
    ASSERT_NE(chunk, nullptr);
    ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    // The image size stays that of the loading sprite, while the key colour and transparency come
    // from the chunk.
    EXPECT_EQ(loaded->GetWidth(), 3);
    EXPECT_EQ(loaded->GetTransparentColor(), 0xFF010203u);
    EXPECT_EQ(loaded->IsTransparent(), 2);
    // The chunk names slot 1, which this sprite lacks.
    EXPECT_EQ(loaded->GetCurrentSlot(), 0);

    OXDependenciesContext dependencies(m_Context);
    ROXSprite* copy = Sprite(16, 16);
    // Gives the target a 16 by 16 video copy first, so that the later check for its absence proves
    // something.
    copy->Draw(m_RenderContext);
    ASSERT_EQ(copy->Copy(*source, dependencies), OX_OK);
    EXPECT_EQ(copy->GetWidth(), 4);
    EXPECT_EQ(copy->GetSlotCount(), 2);
    EXPECT_EQ(copy->GetCurrentSlot(), 1);
    // Slot 0 is named explicitly because the copy's current slot is now 1, and the pixel was
    // written before the second slot existed.
    EXPECT_EQ(copy->GetPixel(1, 1, 0), 0xFFABCDEFu);
    EXPECT_EQ(copy->IsTransparent(), 2);
    // The copy of the old size is gone with it.
    EXPECT_EQ(copy->IsInVideoMemory(), 0);
    EXPECT_EQ(copy->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
}

} // namespace
