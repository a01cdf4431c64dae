/*
 * Runs a texture class against a rasterizer context that logs its calls instead of drawing. The
 * fixture creates one texture through the manager fixture's context and a recording device beside
 * it; the tests fill images, bind or upload them, then check the call log, the descriptors the
 * device kept and the pixels. Other tests write a texture to a state chunk, in some cases with
 * hand-made sections appended, and load it into a second texture. Both textures refer to the
 * device by pointer, so they have to be detached before it is destroyed.
 */
#include <gtest/gtest.h>

#include "OXDependenciesContext.h"
#include "OXStateChunk.h"
#include "OXUtilities.h"
#include "RecordingRasterizer.h"
#include "ROXRenderManagerFixture.h"
#include "ROXTexture.h"

#include <cstring>

namespace {

// A recording context that also keeps the texture descriptors it is asked
// to create, so the texture can look its device texture up again.
class TextureRecordingContext : public RecordingRasterizerContext
{
public:
    using RecordingRasterizerContext::RecordingRasterizerContext;

    // Setting this to 0 makes CreateObject fail, though the base class still sees the request
    // first.
    int m_CreateResult = 1;
    // The mip-map count the device reports for a full chain.
    uint32_t m_FullChainLevels = 9;

    // Returns 0 for objects that are not textures, even though the base class has handled them,
    // because only textures have a descriptor to keep.
    int CreateObject(int index, uint32_t objectType, void* desc) override
    {
        RecordingRasterizerContext::CreateObject(index, objectType, desc);
        if (objectType != OX_RASTERIZER_OBJ_TEXTURE || !desc || index < 0 || !m_CreateResult)
            return 0;
        // The resolved level count is written through the caller's descriptor, so the texture sees
        // what the device settled on. The copy kept below is taken afterwards and holds the same
        // number.
        auto* asked = static_cast<OXTextureDesc*>(desc);
        if (asked->MipMapCount == 0xFFFFFFFFu)
            asked->MipMapCount = m_FullChainLevels;
        // Indexes may arrive in any order. Asking for index 5 on an empty array adds six null
        // entries, and those not yet created stay null.
        while (m_Textures.Size() <= index)
            m_Textures.PushBack(nullptr);
        // A texture made again under the same index replaces its old descriptor, so pointers
        // obtained earlier from Created are dangling after a second creation.
        delete m_Textures[index];
        m_Textures[index] = new OXTextureDesc(*asked);
        return 1;
    }
    int LoadCubeMapTexture(int texture, const NuImageDescEx& surface, int face, int mipLevel) override
    {
        // The log keeps the face's width but not its height; tests count these entries to tell
        // cube uploads from plain ones.
        m_Calls.push_back(RecordedCall{"LoadCubeMapTexture", {texture, surface.Width, face, mipLevel}});
        return 1;
    }
    const OXTextureDesc* Created(int index)
    {
        return GetTextureData(index);
    }
};

// Fills in just the Format part of the descriptor. It also serves for formats without alpha, such
// as _16_RGB565, where the alpha mask comes out as 0.
OXTextureDesc AlphaFormat(NU_PIXELFORMAT format)
{
    OXTextureDesc desc;
    NuPixelFormat2ImageDesc(format, desc.Format);
    return desc;
}

} // namespace

// Owns the fake driver and device and tracks at most two textures, which belong to the context and
// are referred to here by plain pointers.
class ROXTextureTest : public ROXRenderManagerFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because m_Context, used on the next line, is set up there. The
        // device is made last, so it stays null if the texture could not be created.
        ROXRenderManagerFixture::SetUp();
        m_Texture = static_cast<ROXTexture*>(m_Context->CreateObject(ROXTexture::m_ClassID, "Texture"));
        ASSERT_NE(m_Texture, nullptr);
        m_Device = std::make_unique<TextureRecordingContext>(&m_Driver);
    }

    void TearDown() override
    {
        // The texture must not reach the recording context once it is gone.
        for (ROXTexture* texture : {m_Texture, m_Other})
            if (texture)
                texture->SetRasterizerContext(nullptr);
        // The base is torn down after the loop because the loop still calls into the textures. The
        // fixture's own members, m_Device among them, live until after this method.
        ROXRenderManagerFixture::TearDown();
    }

    // Just the latest texture is remembered for TearDown. A test that makes several has to destroy
    // each one and reset m_Other before asking for the next.
    ROXTexture* NewTexture(const char* name)
    {
        m_Other = static_cast<ROXTexture*>(m_Context->CreateObject(ROXTexture::m_ClassID, name));
        return m_Other;
    }

    // Writes width times height 32-bit pixels in one run, so rows are taken to follow each other
    // without padding. The default slot of -1 is passed on unchanged to both the lock and the
    // release. A failed assertion here ends this helper but not the calling test.
    void Fill(ROXTexture* texture, uint32_t colour, int slot = -1)
    {
        auto* pixels = reinterpret_cast<uint32_t*>(texture->LockSurfacePtr(slot));
        ASSERT_NE(pixels, nullptr);
        for (int index = 0; index < texture->GetWidth() * texture->GetHeight(); ++index)
            pixels[index] = colour;
        // The release has to follow the writing: BindingRecreatesRestoresOrJustBinds relies on a
        // refilled image being uploaded at the next bind.
        texture->ReleaseSurfacePtr(slot);
    }

    // The texture's chunk read back from its buffer form, as a file gives it.
    OXStateChunk* SavedAndReread(ROXTexture* texture)
    {
        OXStateChunk* saved = texture->Save(nullptr, 0x2FF000);
        EXPECT_NE(saved, nullptr);
        return Reread(saved);
    }

    // Consumes the chunk it is given and returns a new one that the caller must delete. The old
    // pointer is invalid afterwards, which is why callers overwrite it with the result.
    OXStateChunk* Reread(OXStateChunk* saved)
    {
        // With a null buffer the call just returns the number of bytes needed; the second call
        // does the writing.
        std::vector<uint8_t> bytes(static_cast<size_t>(saved->ConvertToBuffer(nullptr)));
        saved->ConvertToBuffer(bytes.data());
        DeleteOXStateChunk(saved);
        OXStateChunk* read = CreateOXStateChunk(0);
        EXPECT_TRUE(read->ConvertFromBuffer(bytes.data(), static_cast<int>(bytes.size())));
        return read;
    }

    // Declared before m_Device, which holds its address: members are destroyed in reverse order,
    // so the driver outlives the device.
    RecordingRasterizerDriver m_Driver{0};
    std::unique_ptr<TextureRecordingContext> m_Device;
    ROXTexture* m_Texture = nullptr;
    ROXTexture* m_Other = nullptr;
};

TEST_F(ROXTextureTest, TransparentTextureTakesNearestAlphaFormatAndKeysItsPixels)
{
    // The order of this list decides the result. The desired format has 16 bits and no alpha, so
    // _16_RGB565 is passed over and _32_ARGB8888 is further away in depth. _16_ARGB4444 and
    // _16_ARGB1555 are equally near, and swapping them would change the expected alpha mask from
    // 0xF000 to 0x8000.
    m_Driver.m_TextureFormats.PushBack(AlphaFormat(_16_RGB565));
    m_Driver.m_TextureFormats.PushBack(AlphaFormat(_32_ARGB8888));
    m_Driver.m_TextureFormats.PushBack(AlphaFormat(_16_ARGB4444));
    m_Driver.m_TextureFormats.PushBack(AlphaFormat(_16_ARGB1555));
    m_Texture->SetDesiredVideoFormat(_16_RGB565);
    ASSERT_EQ(m_Texture->Create(4, 4), 1);
    Fill(m_Texture, 0xFF102030);
    // One pixel takes the key colour at full alpha, so an alpha of 0 after the bind can come from
    // keying alone.
    m_Texture->SetPixel(1, 1, 0xFF00FF00);
    m_Texture->SetTransparentColor(0xFF00FF00);
    m_Texture->SetTransparent(1);

    // A bind that turns the alpha test on answers 2, where a plain opaque bind answers 1.
    EXPECT_EQ(m_Texture->SetAsCurrentOn(m_Device.get(), 0, 2), 2);

    const int index = m_Texture->GetRstTextureIndex();
    const OXTextureDesc* device = m_Device->Created(index);
    ASSERT_NE(device, nullptr);
    // Of the two 16-bit alpha formats the first listed wins.
    EXPECT_EQ(device->Format.BitsPerPixel, 16);
    EXPECT_EQ(device->Format.AlphaMask, 0xF000u);
    // The managed flag depends on a render option, so it is masked out here and compared with that
    // option separately.
    EXPECT_EQ(device->Flags & ~OX_TEXTURE_MANAGED, OX_TEXTURE_VALID | OX_TEXTURE_ENGINE | OX_TEXTURE_ALPHA);
    EXPECT_EQ((device->Flags & OX_TEXTURE_MANAGED) != 0,
              m_Manager->GetRenderOption(ROX_OPTION_TEXTURECACHEMANAGEMENT) != 0);
    EXPECT_EQ(device->Format.Width, 4);
    // Keying changes the system image itself: the matching pixel loses its alpha while its
    // neighbours keep theirs.
    EXPECT_EQ(m_Texture->GetPixel(1, 1) >> 24, 0u);
    EXPECT_EQ(m_Texture->GetPixel(0, 0) >> 24, 0xFFu);
    EXPECT_EQ(m_Device->LastRenderState(NU_RS_ALPHAREF), 0);
    EXPECT_EQ(m_Device->LastRenderState(NU_RS_ALPHAFUNC), 5);
    EXPECT_EQ(m_Device->LastRenderState(NU_RS_ALPHATESTENABLE), 1);
    EXPECT_EQ(m_Device->m_Calls.back().Text(), RecordedCall({"SetTexture", {index, 2}}).Text());
    // The upload is handed the 32-bit system image although the device texture has 16 bits per
    // pixel.
    EXPECT_EQ(m_Device->CountCalls("LoadTexture", {index, 4, 4, 32, -1}), 1);
    EXPECT_EQ(m_Texture->GetVideoPixelFormat(), _16_ARGB4444);
}

// The driver offers no format with alpha at all. Transparency then has to do without it, and the
// upload must still succeed.
TEST_F(ROXTextureTest, FormatWithoutNearbyAlphaKeepsTheDesiredOne)
{
    m_Driver.m_TextureFormats.PushBack(AlphaFormat(_16_RGB565));
    m_Texture->SetDesiredVideoFormat(_32_RGB888);
    ASSERT_EQ(m_Texture->Create(2, 2), 1);
    m_Texture->SetTransparent(1);
    ASSERT_EQ(m_Texture->SystemToVideoMemoryOn(m_Device.get(), 0), 1);
    const OXTextureDesc* device = m_Device->Created(m_Texture->GetRstTextureIndex());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->Format.AlphaMask, 0u);
    EXPECT_EQ(device->Flags & OX_TEXTURE_ALPHA, 0u);
}

// Six equal faces are not enough for a cube texture; they must be square as well. The 8x4 case
// falls back to an ordinary texture and uploads a single image instead of six.
TEST_F(ROXTextureTest, OnlySquareCubeMapsBecomeCubeTextures)
{
    struct Case {
        int Width, Height;
        bool Cube;
    } cases[] = {{8, 8, true}, {8, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Width);
        ROXTexture* texture = NewTexture("Cube");
        ASSERT_NE(texture, nullptr);
        texture->SetDesiredVideoFormat(_32_ARGB8888);
        texture->SetCubeMap(1);
        // The faces are stored as slots 0 to 5 of the same texture.
        for (int face = 0; face < 6; ++face)
            ASSERT_EQ(texture->Create(c.Width, c.Height, 32, face), 1);
        // The device is shared by both cases, so its log is emptied to keep the first case's
        // uploads out of the second count.
        m_Device->ResetLog();
        ASSERT_EQ(texture->SystemToVideoMemoryOn(m_Device.get(), 0), 1);
        const OXTextureDesc* device = m_Device->Created(texture->GetRstTextureIndex());
        ASSERT_NE(device, nullptr);
        EXPECT_EQ((device->Flags & OX_TEXTURE_CUBEMAP) != 0, c.Cube);
        EXPECT_EQ(m_Device->CountCalls("LoadCubeMapTexture"), c.Cube ? 6 : 0);
        EXPECT_EQ(m_Device->CountCalls("LoadTexture"), c.Cube ? 0 : 1);
        // This texture goes before TearDown runs, so it is detached here and m_Other is cleared. A
        // stale pointer there would make TearDown call into a destroyed object.
        texture->SetRasterizerContext(nullptr);
        m_Context->DestroyObject(texture);
        m_Other = nullptr;
    }
}

TEST_F(ROXTextureTest, UseMipmapFreesVideoMemoryOnlyOnChange)
{
    m_Texture->SetRasterizerContext(m_Device.get());
    const int index = m_Texture->GetRstTextureIndex();
    // The count starts at 0, so this request changes nothing and frees nothing.
    EXPECT_EQ(m_Texture->UseMipmap(0), 1);
    EXPECT_EQ(m_Device->CountCalls("DeleteObject"), 0);
    EXPECT_EQ(m_Texture->UseMipmap(1), 1);
    EXPECT_EQ(m_Texture->GetMipmapCount(), -1);
    // 1 is not -1, so asking again frees once more.
    EXPECT_EQ(m_Texture->UseMipmap(1), 1);
    // The two deletions come from the two requests with 1. The stored count is -1 after the first,
    // and the second compares 1 with -1 and sees a change. The request with 0 below comes after
    // this count.
    EXPECT_EQ(m_Device->CountCalls("DeleteObject", {index, OX_RASTERIZER_OBJ_TEXTURE}), 2);
    EXPECT_EQ(m_Texture->UseMipmap(0), 1);
    EXPECT_EQ(m_Texture->GetMipmapCount(), 0);
}

TEST_F(ROXTextureTest, UserMipMapLevelsNeedOneSlotOfPowerOfTwoSides)
{
    struct Case {
        // Levels leaves out the full-size image: 256x256 gives sides 128, 64, 32, 16, 8, 4, 2 and
        // 1, which is 8. For 256x64 the longer side sets the count and the shorter one stops at 1,
        // so the chain runs 128x32 down to 4x1, 2x1 and 1x1. A side of 100 and a second slot are
        // both refused.
        int Width, Height, Slots, Result, Levels, LastWidth, LastHeight;
    } cases[] = {
        {256, 256, 1, 1, 8, 1, 1},
        {100, 64, 1, 0, 0, 0, 0},
        {256, 64, 1, 1, 8, 1, 1},
        {16, 16, 2, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << " slots " << c.Slots);
        ROXTexture* texture = NewTexture("Levels");
        for (int slot = 0; slot < c.Slots; ++slot)
            ASSERT_EQ(texture->Create(c.Width, c.Height, 32, slot), 1);
        EXPECT_EQ(texture->SetUserMipMapMode(1), c.Result);
        NuImageDescEx level;
        // Levels is one past the last valid index. For refused cases it is 0, so this also shows
        // that no level exists.
        EXPECT_EQ(texture->GetUserMipMapLevel(c.Levels, level), 0);
        if (c.Levels) {
            ASSERT_EQ(texture->GetUserMipMapLevel(0, level), 1);
            EXPECT_EQ(level.Width, c.Width / 2);
            // Half the width at four bytes per pixel is twice the width: 256 gives 128 pixels and
            // 512 bytes.
            EXPECT_EQ(level.BytesPerLine, 2 * c.Width);
            ASSERT_EQ(texture->GetUserMipMapLevel(c.Levels - 1, level), 1);
            EXPECT_EQ(level.Width, c.LastWidth);
            EXPECT_EQ(level.Height, c.LastHeight);
            EXPECT_EQ(level.AlphaMask, 0xFF000000u);
            ASSERT_NE(level.Image, nullptr);
            // Writes through the whole smallest level, so a memory checker would notice storage
            // that is too short.
            std::memset(level.Image, 0x7F, static_cast<size_t>(level.BytesPerLine) * level.Height);
        }
        // Switching the mode off succeeds even where switching it on was refused.
        EXPECT_EQ(texture->SetUserMipMapMode(0), 1);
        EXPECT_EQ(texture->GetUserMipMapLevel(0, level), 0);
        m_Context->DestroyObject(texture);
        m_Other = nullptr;
    }
}

TEST_F(ROXTextureTest, UserMipMapLevelsAreUploadedAfterTheImage)
{
    ASSERT_EQ(m_Texture->Create(4, 4), 1);
    ASSERT_EQ(m_Texture->SetUserMipMapMode(1), 1);
    // A 4x4 image has three levels in all: 4, 2 and 1. The default of 9 would match a side of 256.
    m_Device->m_FullChainLevels = 3;
    ASSERT_EQ(m_Texture->SystemToVideoMemoryOn(m_Device.get(), 0), 1);
    const int index = m_Texture->GetRstTextureIndex();
    const std::vector<RecordedCall> loads = m_Device->Calls("LoadTexture");
    ASSERT_EQ(loads.size(), 3u);
    // With user levels the image is loaded explicitly as level 0, where an upload without them
    // passes -1. The levels follow in order of shrinking size.
    EXPECT_TRUE(loads[0].Is("LoadTexture", {index, 4, 4, 32, 0}));
    EXPECT_TRUE(loads[1].Is("LoadTexture", {index, 2, 2, 32, 1}));
    EXPECT_TRUE(loads[2].Is("LoadTexture", {index, 1, 1, 32, 2}));
    EXPECT_EQ(m_Texture->GetMipmapCount(), 3);
}

// Takes one texture through each outcome of a bind in turn: creation, plain binding, a reload of
// changed pixels, re-creation, and a render target. Each step relies on the state left by the one
// before, so the order matters.
TEST_F(ROXTextureTest, BindingRecreatesRestoresOrJustBinds)
{
    m_Texture->SetDesiredVideoFormat(_16_RGB565);
    ASSERT_EQ(m_Texture->Create(2, 2), 1);
    EXPECT_EQ(m_Texture->SetAsCurrentOn(m_Device.get(), 0, 0), 1);
    EXPECT_EQ(m_Device->LastRenderState(NU_RS_ALPHATESTENABLE), 0);
    const int index = m_Texture->GetRstTextureIndex();
    EXPECT_EQ(m_Texture->IsInVideoMemory(), 1);

    m_Device->ResetLog();
    EXPECT_EQ(m_Texture->SetAsCurrentOn(m_Device.get(), 0, 0), 1);
    EXPECT_EQ(m_Device->CountCalls("LoadTexture"), 0);
    EXPECT_EQ(m_Device->CountCalls("CreateObject"), 0);

    Fill(m_Texture, 0xFF123456);
    EXPECT_EQ(m_Texture->SetAsCurrentOn(m_Device.get(), 0, 0), 1);
    // The log has not been emptied since the previous bind, which loaded nothing, so this single
    // load belongs to the refill.
    EXPECT_EQ(m_Device->CountCalls("LoadTexture"), 1);
    EXPECT_EQ(m_Device->CountCalls("CreateObject"), 0);

    // Transparency needs alpha the device texture lacks: it is made again.
    m_Device->ResetLog();
    m_Texture->SetTransparent(1);
    EXPECT_EQ(m_Texture->SetAsCurrentOn(m_Device.get(), 0, 0), 2);
    // The device texture is deleted and created under the same index, so the index read earlier
    // stays valid.
    EXPECT_EQ(m_Device->CountCalls("DeleteObject", {index, OX_RASTERIZER_OBJ_TEXTURE}), 1);
    EXPECT_EQ(m_Device->CountCalls("CreateObject", {index, OX_RASTERIZER_OBJ_TEXTURE}), 1);

    m_Device->ResetLog();
    // The kept descriptor is edited directly to pose as a render target without alpha. The texture
    // is still transparent, and the missing alpha alone would cause another re-creation as above;
    // the flag must prevent that and leave SetTexture as the sole call.
    m_Device->m_Textures[index]->Flags |= OX_TEXTURE_RENDERTARGET;
    m_Device->m_Textures[index]->Format.AlphaMask = 0;
    EXPECT_EQ(m_Texture->SetAsCurrentOn(m_Device.get(), 0, 1), 1);
    EXPECT_EQ(m_Device->LogText(), RecordedCall({"SetTexture", {index, 1}}).Text() + "\n");
}

// In a 3x3 image the border is everything but the centre, so (0, 0) must lose its alpha while (1,
// 1) keeps it.
TEST_F(ROXTextureTest, ClampBorderIsPreparedOnceWhereTheDriverNeedsIt)
{
    m_Driver.m_RasterizerCaps = OX_RASTERIZER_CLAMPNEEDSALPHATEST;
    m_Texture->SetDesiredVideoFormat(_32_ARGB8888);
    ASSERT_EQ(m_Texture->Create(3, 3), 1);
    Fill(m_Texture, 0xFFFFFFFF);
    EXPECT_EQ(m_Texture->SetAsCurrentOn(m_Device.get(), 1, 0), 2);
    EXPECT_EQ(m_Texture->GetPixel(0, 0) >> 24, 0u);
    EXPECT_EQ(m_Texture->GetPixel(1, 1) >> 24, 0xFFu);
    m_Device->ResetLog();
    // A second clamped bind finds the border already prepared. Preparing it again would change the
    // image and show up as another load.
    EXPECT_EQ(m_Texture->SetAsCurrentOn(m_Device.get(), 1, 0), 2);
    EXPECT_EQ(m_Device->CountCalls("LoadTexture"), 0);
}

// The first part needs a texture with neither images nor device, so the checks come before any
// Create and before the first bind to m_Device.
TEST_F(ROXTextureTest, OperationsWithoutDeviceAnswerZero)
{
    EXPECT_EQ(m_Texture->SetAsCurrentOn(nullptr, 0, 0), 0);
    EXPECT_EQ(m_Texture->SetAsCurrent(nullptr, 0, 0), 0);
    EXPECT_EQ(m_Texture->SystemToVideoMemory(nullptr, 0), 0);
    EXPECT_EQ(m_Texture->CopyContext(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(m_Texture->Restore(0), 0);
    EXPECT_EQ(m_Texture->FreeVideoMemory(), 0);
    EXPECT_EQ(m_Texture->IsInVideoMemory(), 0);
    NuImageDescEx desc;
    EXPECT_EQ(m_Texture->GetVideoTextureDesc(desc), 0);
    EXPECT_EQ(m_Texture->GetVideoPixelFormat(), UNKNOWN_PF);
    // Without images the stage is emptied.
    EXPECT_EQ(m_Texture->SetAsCurrentOn(m_Device.get(), 0, 3), 0);
    EXPECT_EQ(m_Device->LogText(), RecordedCall({"SetTexture", {0, 3}}).Text() + "\n");
    // A failed creation leaves no device texture; the next bind tries again.
    ASSERT_EQ(m_Texture->Create(2, 2), 1);
    m_Device->m_CreateResult = 0;
    EXPECT_EQ(m_Texture->SystemToVideoMemoryOn(m_Device.get(), 0), 0);
    m_Device->m_CreateResult = 1;
    EXPECT_EQ(m_Texture->SetAsCurrentOn(m_Device.get(), 0, 0), 1);
    EXPECT_EQ(m_Texture->IsInVideoMemory(), 1);
    EXPECT_EQ(m_Texture->LoadImage(nullptr), 0);
    EXPECT_EQ(m_Texture->LoadMovie(nullptr), 0);
}

// Eight bytes is the short form of the section; SaveAndLoadKeepEverySetting, which sets a format,
// expects sixteen.
TEST_F(ROXTextureTest, SingleSlotWithoutFormatSavesAnEightByteSettingsSection)
{
    m_Texture->SetDesiredVideoFormat(UNKNOWN_PF);
    ASSERT_EQ(m_Texture->Create(2, 2), 1);
    m_Texture->SetTransparentColor(0x00ABCDEF);
    OXStateChunk* chunk = SavedAndReread(m_Texture);
    chunk->StartRead();
    EXPECT_EQ(chunk->SeekIdentifierAndReturnSize(0x2FF000), 8);
    EXPECT_EQ(chunk->SeekIdentifierAndReturnSize(0x200000), -1);

    ROXTexture* copy = NewTexture("Loaded");
    // Read before Load, since afterwards a changed format could no longer be told from the
    // texture's own.
    const NU_PIXELFORMAT ownFormat = copy->GetDesiredVideoFormat();
    ASSERT_EQ(copy->Load(chunk, nullptr), OX_OK);
    EXPECT_EQ(copy->GetTransparentColor(), 0x00ABCDEFu);
    EXPECT_EQ(copy->GetCurrentSlot(), 0);
    // No format was stored: the loaded texture keeps its own.
    EXPECT_EQ(copy->GetDesiredVideoFormat(), ownFormat);
    EXPECT_EQ(copy->GetWidth(), 2);
    DeleteOXStateChunk(chunk);
}

TEST_F(ROXTextureTest, SaveAndLoadKeepEverySetting)
{
    for (int slot = 0; slot < 3; ++slot) {
        ASSERT_EQ(m_Texture->Create(4, 4, 32, slot), 1);
        // Each slot gets its own colour, 0xFF000010 to 0xFF000012, so the check of slot 1 against
        // 0xFF000011 would catch slots stored in the wrong order.
        Fill(m_Texture, 0xFF000010u + static_cast<uint32_t>(slot), slot);
    }
    m_Texture->SetCurrentSlot(2);
    m_Texture->SetTransparent(1);
    m_Texture->SetTransparentColor(0x00112233);
    m_Texture->SetDesiredVideoFormat(_32_ARGB8888);
    m_Texture->SetPickThreshold(7);
    m_Texture->UseMipmap(1);
    OXBitmapProperties format;
    format.m_Ext[0] = 'b';
    m_Texture->SetSaveFormat(&format);

    OXStateChunk* chunk = SavedAndReread(m_Texture);
    chunk->StartRead();
    EXPECT_EQ(chunk->SeekIdentifierAndReturnSize(0x2FF000), 16);
    ROXTexture* copy = NewTexture("Loaded");
    ASSERT_EQ(copy->Load(chunk, nullptr), OX_OK);
    EXPECT_EQ(copy->GetSlotCount(), 3);
    EXPECT_EQ(copy->GetCurrentSlot(), 2);
    EXPECT_EQ(copy->IsTransparent(), 1);
    EXPECT_EQ(copy->GetTransparentColor(), 0x00112233u);
    EXPECT_EQ(copy->GetDesiredVideoFormat(), _32_ARGB8888);
    EXPECT_EQ(copy->GetPickThreshold(), 7);
    // UseMipmap(1) is kept as -1, and that stored value is what has to come back.
    EXPECT_EQ(copy->GetMipmapCount(), -1);
    EXPECT_EQ(copy->GetPixel(3, 3, 1), 0xFF000011u);
    ASSERT_NE(copy->GetSaveFormat(), nullptr);
    EXPECT_EQ(copy->GetSaveFormat()->m_Ext[0], 'b');
    DeleteOXStateChunk(chunk);
}

TEST_F(ROXTextureTest, UserMipMapLevelsSurviveSaveAndLoad)
{
    ASSERT_EQ(m_Texture->Create(4, 4), 1);
    ASSERT_EQ(m_Texture->SetUserMipMapMode(1), 1);
    NuImageDescEx level;
    // Level 0 of a 4x4 image is 2x2, so four pixels cover it. Blue above and red below make both a
    // vertical flip and swapped colour channels visible after loading.
    ASSERT_EQ(m_Texture->GetUserMipMapLevel(0, level), 1);
    auto* pixels = reinterpret_cast<uint32_t*>(level.Image);
    pixels[0] = pixels[1] = 0xFF0000FF; // top row
    pixels[2] = pixels[3] = 0xFFFF0000; // bottom row
    OXStateChunk* chunk = SavedAndReread(m_Texture);
    ROXTexture* copy = NewTexture("Loaded");
    ASSERT_EQ(copy->Load(chunk, nullptr), OX_OK);
    ASSERT_EQ(copy->GetUserMipMapLevel(0, level), 1);
    pixels = reinterpret_cast<uint32_t*>(level.Image);
    // Colour planes are stored lossily: compare the dominant channel.
    EXPECT_GT(pixels[0] & 0xFF, 0xF0u);
    EXPECT_LT((pixels[0] >> 16) & 0xFF, 0x10u);
    EXPECT_GT((pixels[3] >> 16) & 0xFF, 0xF0u);
    EXPECT_LT(pixels[3] & 0xFF, 0x10u);
    // Alpha is compared exactly, unlike the colours.
    EXPECT_EQ(pixels[3] >> 24, 0xFFu);
    // A 4x4 image has levels 0 (2x2) and 1 (1x1), so index 2 must be refused after loading too.
    EXPECT_EQ(copy->GetUserMipMapLevel(2, level), 0);
    DeleteOXStateChunk(chunk);
}

TEST_F(ROXTextureTest, LoadDropsWhatDoesNotFit)
{
    ASSERT_EQ(m_Texture->Create(4, 4), 1);
    // Load is expected to replace this number with _16_ARGB1555 instead of keeping it.
    m_Texture->SetDesiredVideoFormat(static_cast<NU_PIXELFORMAT>(30));
    // Sections appended to the saved chunk as a damaged file could hold them.
    OXStateChunk* chunk = StartDerivedStateChunk(ROXTexture::m_ClassID, nullptr, m_Texture->Save(nullptr, 0x2FF000));
    ASSERT_NE(chunk, nullptr);
    chunk->WriteIdentifier(0x400000);
    // Two bitmaps follow, for levels 0 and 1 in that order.
    chunk->WriteInt(2);
    std::vector<uint32_t> big(16, 0xFF00FF00), small(1, 0xFF0000FF);
    // Claims 4x4 for level 0, where 2x2 is expected. The 16 pixels of big really back that size,
    // so the bitmap is valid in itself and is dropped for its size alone.
    NuImageDescEx tooLarge = {};
    tooLarge.Width = tooLarge.Height = 4;
    tooLarge.BitsPerPixel = 32;
    tooLarge.BytesPerLine = 16;
    tooLarge.RedMask = 0xFF0000;
    tooLarge.GreenMask = 0xFF00;
    tooLarge.BlueMask = 0xFF;
    tooLarge.AlphaMask = 0xFF000000;
    tooLarge.Image = reinterpret_cast<uint8_t*>(big.data());
    // Copies depth and masks; size, line length and pixels are then set for level 1, which is 1x1
    // and takes 4 bytes.
    NuImageDescEx fitting = tooLarge;
    fitting.Width = fitting.Height = 1;
    fitting.BytesPerLine = 4;
    fitting.Image = reinterpret_cast<uint8_t*>(small.data());
    chunk->WriteRawBitmap(tooLarge);
    chunk->WriteRawBitmap(fitting);
    OXBitmapProperties format;
    format.m_Size = 200; // more than was stored
    chunk->WriteIdentifier(0x80000);
    chunk->WriteBuffer(static_cast<int>(sizeof(format)), &format);
    chunk->CloseChunk();
    chunk = Reread(chunk);

    ROXTexture* copy = NewTexture("Loaded");
    ASSERT_EQ(copy->Load(chunk, nullptr), OX_OK);
    EXPECT_EQ(copy->GetDesiredVideoFormat(), _16_ARGB1555);
    EXPECT_EQ(copy->GetSaveFormat(), nullptr);
    NuImageDescEx level;
    // The refused bitmap leaves level 0 at its own 2x2 size. Level 1 still gets its pixel, so the
    // reader must step over the refused data to find the next bitmap.
    ASSERT_EQ(copy->GetUserMipMapLevel(0, level), 1);
    EXPECT_EQ(level.Width, 2);
    ASSERT_EQ(copy->GetUserMipMapLevel(1, level), 1);
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(level.Image), 0xFF0000FFu);
    DeleteOXStateChunk(chunk);
}

TEST_F(ROXTextureTest, OlderLayoutReadsItsOwnSections)
{
    ASSERT_EQ(m_Texture->Create(2, 2, 32, 0), 1);
    ASSERT_EQ(m_Texture->Create(2, 2, 32, 1), 1);
    OXStateChunk* chunk = StartDerivedStateChunk(ROXTexture::m_ClassID, nullptr, m_Texture->Save(nullptr, 0x2FF000));
    ASSERT_NE(chunk, nullptr);
    // The version makes Load take the older path, where the sections below carry settings that the
    // current layout groups in one.
    chunk->SetDataVersion(4);
    chunk->WriteIdentifier(0x8000);
    chunk->WriteDword(0x00445566);
    chunk->WriteDword(1);
    chunk->WriteIdentifier(0x2000);
    chunk->WriteInt(1);
    // Here this identifier introduces the mip-map switch and a format description; in
    // LoadDropsWhatDoesNotFit it introduces a level count and bitmaps. The stored 1 has to read
    // back as -1, as after UseMipmap(1).
    chunk->WriteIdentifier(0x400000);
    chunk->WriteInt(1);
    // A description as 32-bit builds wrote it: 52 bytes.
    NuImageDescEx format;
    NuPixelFormat2ImageDesc(_16_RGB565, format);
    uint8_t stored[52] = {};
    std::memcpy(stored, static_cast<void*>(&format), sizeof(stored));
    chunk->WriteBuffer(static_cast<int>(sizeof(stored)), stored);
    chunk->CloseChunk();

    ROXTexture* copy = NewTexture("Loaded");
    ASSERT_EQ(copy->Load(chunk, nullptr), OX_OK);
    EXPECT_EQ(copy->GetTransparentColor(), 0x00445566u);
    EXPECT_EQ(copy->IsTransparent(), 1);
    EXPECT_EQ(copy->GetCurrentSlot(), 1);
    EXPECT_EQ(copy->GetMipmapCount(), -1);
    EXPECT_EQ(copy->GetDesiredVideoFormat(), _16_RGB565);
    DeleteOXStateChunk(chunk);
}

TEST_F(ROXTextureTest, CopyTakesImagesAndSettings)
{
    ASSERT_EQ(m_Texture->Create(2, 2, 32, 0), 1);
    ASSERT_EQ(m_Texture->Create(2, 2, 32, 1), 1);
    Fill(m_Texture, 0xFF0A0B0C, 1);
    m_Texture->SetSlotFileName(0, "first.bmp");
    m_Texture->SetCurrentSlot(1);
    m_Texture->SetDesiredVideoFormat(_16_ARGB4444);
    m_Texture->SetTransparentColor(0x00010203);
    ROXTexture* copy = NewTexture("Copy");
    // The target starts with an 8x8 image of its own, so Copy has to replace existing contents and
    // not just fill an empty texture.
    ASSERT_EQ(copy->Create(8, 8), 1);
    OXDependenciesContext dependencies(m_Context);
    ASSERT_EQ(copy->Copy(*m_Texture, dependencies), OX_OK);
    EXPECT_EQ(copy->GetWidth(), 2);
    EXPECT_EQ(copy->GetSlotCount(), 2);
    EXPECT_EQ(copy->GetCurrentSlot(), 1);
    EXPECT_STREQ(copy->GetSlotFileName(0), "first.bmp");
    EXPECT_EQ(copy->GetPixel(1, 1, 1), 0xFF0A0B0Cu);
    EXPECT_EQ(copy->GetDesiredVideoFormat(), _16_ARGB4444);
    EXPECT_EQ(copy->GetTransparentColor(), 0x00010203u);
    // The copied images have not reached a device yet, and the copy has its own index, so
    // uploading it does not overwrite the original's device texture.
    EXPECT_EQ(copy->ToRestore(), 1);
    EXPECT_NE(copy->GetRstTextureIndex(), m_Texture->GetRstTextureIndex());
    // Two slots of 2x2 pixels at four bytes each make 32 bytes, so the total must be above 136.
    EXPECT_GT(copy->GetMemoryOccupation(), 2 * 2 * 4 * 2 + 104);
}

TEST_F(ROXTextureTest, LoadedSaveFormatCarriesNoPointers)
{
    ASSERT_EQ(m_Texture->Create(2, 2), 1);
    OXStateChunk* chunk = StartDerivedStateChunk(ROXTexture::m_ClassID, nullptr, m_Texture->Save(nullptr, 0x2FF000));
    ASSERT_NE(chunk, nullptr);
    OXBitmapProperties format;
    format.m_Ext[0] = 'j';
    // These addresses mean something only while this local object exists. Both must be null after
    // loading, or the loaded texture would point at memory it does not own. The extension must
    // survive, which shows that the record itself was accepted.
    format.m_Data = &format;
    format.m_Format.Image = reinterpret_cast<uint8_t*>(&format);
    chunk->WriteIdentifier(0x80000);
    chunk->WriteBuffer(static_cast<int>(sizeof(format)), &format);
    chunk->CloseChunk();
    chunk = Reread(chunk);

    ROXTexture* copy = NewTexture("Loaded");
    ASSERT_EQ(copy->Load(chunk, nullptr), OX_OK);
    ASSERT_NE(copy->GetSaveFormat(), nullptr);
    EXPECT_EQ(copy->GetSaveFormat()->m_Ext[0], 'j');
    EXPECT_EQ(copy->GetSaveFormat()->m_Data, nullptr);
    EXPECT_EQ(copy->GetSaveFormat()->m_Format.Image, nullptr);
    DeleteOXStateChunk(chunk);
}

TEST_F(ROXTextureTest, FailedLoadsKeepTheNameAndTheDeviceTexture)
{
    ASSERT_EQ(m_Texture->Create(2, 2), 1);
    ASSERT_EQ(m_Texture->SystemToVideoMemoryOn(m_Device.get(), 0), 1);
    ASSERT_EQ(m_Texture->SetUserMipMapMode(1), 1);
    // Emptied after the upload and the mode change, so the counts below cover the two failed loads
    // alone.
    m_Device->ResetLog();
    EXPECT_EQ(m_Texture->LoadImage("NoSuchPicture.bmp"), 0);
    EXPECT_STREQ(m_Texture->GetSlotFileName(0), "NoSuchPicture.bmp");
    NuImageDescEx level;
    // The failed load still drops the user mip-map levels.
    EXPECT_EQ(m_Texture->GetUserMipMapLevel(0, level), 0);
    // The size did not change, so the device texture stays.
    EXPECT_EQ(m_Device->CountCalls("DeleteObject"), 0);
    EXPECT_EQ(m_Texture->LoadMovie("NoSuchMovie.avi"), 0);
    // Unlike the failed image load, the failed movie load does free the device texture, taking the
    // count from 0 to 1.
    EXPECT_EQ(m_Device->CountCalls("DeleteObject"), 1);
}
