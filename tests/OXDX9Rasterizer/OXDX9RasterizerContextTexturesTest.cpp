// Texture creation by the driver's rules, uploads with their mip chains,
// cube faces, the copy into a locked level and textures from image files.
#include "DX9RasterizerFixture.h"

#include "NuBlitEngine.h"
#include "OXDX9Formats.h"
#include "OXDX9TextureDesc.h"

#include <stb/stb_image_write.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Every D3DX function but one looked up: the rasterizer works without D3DX.
class WithoutD3DX
{
public:
    // The member initialiser runs before the body, so the pointer is saved before it is cleared.
    // The table is global: while a guard lives, code in the whole process finds no
    // LoadSurfaceFromMemory, which is why tests open a small block around it.
    WithoutD3DX() : m_Saved(D3DXFunctions.LoadSurfaceFromMemory) { D3DXFunctions.LoadSurfaceFromMemory = nullptr; }
    ~WithoutD3DX() { D3DXFunctions.LoadSurfaceFromMemory = m_Saved; }
    // A copy would put the function back when it is destroyed, while the first guard is still
    // meant to keep it cleared.
    WithoutD3DX(const WithoutD3DX&) = delete;
    WithoutD3DX& operator=(const WithoutD3DX&) = delete;

private:
    D3DXLoadSurfaceFromMemoryFunction m_Saved;
};

// A 32-bit ARGB image of its own pixels.
struct Image {
    // The pixels are stored row by row without padding, pixel (x, y) at y * width + x. The width
    // is widened to size_t first, so the product is not computed in int.
    Image(int width, int height, uint32_t (*pixel)(int x, int y)) : Pixels(static_cast<size_t>(width) * height)
    {
        Desc = NuArgb32ImageDesc(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                Pixels[static_cast<size_t>(y) * width + x] = pixel(x, y);
        // The descriptor borrows the vector's memory and does not own it. It is valid only while
        // this Image lives and Pixels keeps its size, and a copied Image would still point at the
        // pixels of the first one.
        Desc.Image = reinterpret_cast<uint8_t*>(Pixels.data());
    }
    std::vector<uint32_t> Pixels;
    NuImageDescEx Desc;
};

// Red follows x, green 3 * y and blue x * y, each cut to 8 bits, with full alpha. Swapped
// coordinates or a wrong pitch therefore show up as a wrong colour: Gradient(2, 1) is 0xFF020302,
// while Gradient(1, 2) is 0xFF010602.
uint32_t Gradient(int x, int y)
{
    return 0xFF000000u | static_cast<uint32_t>(x & 0xFF) << 16 | static_cast<uint32_t>((y * 3) & 0xFF) << 8 |
           static_cast<uint32_t>((x * y) & 0xFF);
}

uint32_t Red(int, int)
{
    return 0xFFFF0000u;
}

// Mean of each byte of four pixels, cut, as a box filter of 32-bit pixels.
uint32_t Box(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    // Each byte is summed on its own, at most 4 * 255 = 1020, so no carry reaches the next
    // channel. The division cuts instead of rounding: 0, 1, 0, 1 gives 2 / 4 = 0. Expected mip
    // pixels must be computed the same way to match exactly.
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + ((c >> shift) & 0xFF) + ((d >> shift) & 0xFF)) / 4)
                  << shift;
    return result;
}

class OXDX9RasterizerContextTexturesTest : public DX9RecordingFixture
{
protected:
    void SetUp() override { Start(); }
    // The capabilities have to be in the profile before StartRasterizer runs. The log is cleared
    // last, so the calls a test counts are its own and not those of the start or of CreateContext.
    void Start(DWORD textureCaps = 0)
    {
        m_Adapters = {RecordingDirect3D9::DefaultProfile()};
        m_Adapters[0].Caps.TextureCaps |= textureCaps;
        StartRasterizer();
        m_Context = CreateContext();
        Log().Clear();
    }
    // The texture capabilities are set in the adapter profile ahead of the start, so testing
    // another set takes a complete stop and start. m_Context is replaced on the way, and the
    // textures of the earlier context must not be used afterwards.
    void Restart(DWORD textureCaps)
    {
        TearDown();
        Start(textureCaps);
    }
    // Gives back the result of CreateObject, 1 for success and 0 for failure. The mip count is the
    // number of levels asked for below the top one, except that 1 means the same as 0. The size is
    // written after the pixel format, so filling in the format cannot overwrite it.
    int Create(int index, int width, int height, uint32_t flags = OX_TEXTURE_VALID | OX_TEXTURE_MANAGED,
               uint32_t mipMapCount = 0, NU_PIXELFORMAT format = _32_ARGB8888)
    {
        OXTextureDesc desc;
        desc.Flags = flags;
        desc.MipMapCount = mipMapCount;
        NuPixelFormat2ImageDesc(format, desc.Format);
        desc.Format.Width = width;
        desc.Format.Height = height;
        return m_Context->CreateObject(index, OX_RASTERIZER_OBJ_TEXTURE, &desc);
    }
    // Gives null for an index without a texture, and the cast is not checked. Callers read through
    // the result only after a creation or load that succeeded.
    OXDX9TextureDesc* Texture(int index) const { return static_cast<OXDX9TextureDesc*>(m_Context->m_Textures[index]); }
    // A pixel of a level (of a cube face), read through a lock.
    uint32_t Pixel(int index, UINT level, int x, int y, int face = -1) const
    {
        // Works for 32-bit formats alone, since it steps 4 bytes per pixel. Rows are found by the
        // pitch of the lock, which may be wider than the pixels. The casts are unchecked: a face
        // must be given for a cube map and left at -1 for a flat texture.
        IDirect3DBaseTexture9* texture = Texture(index)->Texture;
        D3DLOCKED_RECT locked{};
        uint32_t pixel = 0;
        if (face < 0) {
            auto* flat = static_cast<IDirect3DTexture9*>(texture);
            EXPECT_EQ(flat->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
            std::memcpy(&pixel, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
            flat->UnlockRect(level);
        } else {
            auto* cube = static_cast<IDirect3DCubeTexture9*>(texture);
            const auto side = static_cast<D3DCUBEMAP_FACES>(face);
            EXPECT_EQ(cube->LockRect(side, level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
            std::memcpy(&pixel, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
            cube->UnlockRect(side, level);
        }
        return pixel;
    }
    // The first 16 bits of a level: a 16-bit texel, or a compressed block's first colour.
    uint16_t FirstWord(int index, UINT level) const
    {
        // The lock description starts zeroed, so if the lock fails and leaves it alone, the null
        // check skips the copy. The result is then 0 and the test goes on with the failure already
        // reported.
        auto* texture = static_cast<IDirect3DTexture9*>(Texture(index)->Texture);
        D3DLOCKED_RECT locked{};
        uint16_t word = 0;
        EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        if (locked.pBits)
            std::memcpy(&word, locked.pBits, sizeof(word));
        texture->UnlockRect(level);
        return word;
    }

    // Set anew by each Start. The tests only borrow it and do not delete it.
    OXDX9RasterizerContext* m_Context = nullptr;
};

TEST_F(OXDX9RasterizerContextTexturesTest, SizesFollowTheDriversRules)
{
    struct Case {
        const char* Name;
        DWORD TextureCaps;
        int Width, Height;
        uint32_t Flags;
        const char* Created;
        std::vector<int64_t> Arguments;
    };
    // With the power-of-two rule 300 x 200 rises to 512 x 256, and the square rule then lifts both
    // sides to the larger, 512. A cube map has one edge, taken from the width. In the last row
    // 9000 is held at 8192 instead of rising to 16384, and a height of 0 becomes 1.
    const Case cases[] = {
        {"as asked", 0, 300, 200, 0, "CreateTexture", {300, 200}},
        {"powers of two", D3DPTEXTURECAPS_POW2, 300, 200, 0, "CreateTexture", {512, 256}},
        {"square powers of two", D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY, 300, 200, 0, "CreateTexture",
         {512, 512}},
        {"cube map", 0, 300, 200, OX_TEXTURE_CUBEMAP, "CreateCubeTexture", {300}},
        {"past the widest", D3DPTEXTURECAPS_POW2, 9000, 0, 0, "CreateTexture", {8192, 1}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        Restart(test.TextureCaps);
        ASSERT_EQ(Create(3, test.Width, test.Height, OX_TEXTURE_VALID | OX_TEXTURE_MANAGED | test.Flags), 1);
        const std::vector<RecordedDeviceCall> calls = CallsOf(test.Created);
        ASSERT_EQ(calls.size(), 1u);
        const std::vector<int64_t>& created = calls[0].Arguments;
        // Only the leading arguments are compared, as many as the row lists: width and height for
        // a flat texture, the single edge for a cube map.
        EXPECT_EQ(std::vector<int64_t>(created.begin(), created.begin() + static_cast<long>(test.Arguments.size())),
                  test.Arguments);
        EXPECT_EQ(Texture(3)->Format.Width, test.Arguments[0]) << "the descriptor has the texture's size";
        // The row's flags are either 0 or the cube map flag, so this also checks that flat
        // textures do not gain the flag.
        EXPECT_EQ(Texture(3)->Flags & OX_TEXTURE_CUBEMAP, test.Flags);
    }
}

TEST_F(OXDX9RasterizerContextTexturesTest, LevelsUsagesAndPoolsFollowTheFlags)
{
    struct Case {
        const char* Name;
        uint32_t Flags;
        uint32_t MipMapCount;
        int64_t Levels, Usage, Pool;
        uint32_t MipMapCountAfter;
        uint32_t FlagsAfter;
    };
    constexpr uint32_t valid = OX_TEXTURE_VALID;
    constexpr uint32_t managed = OX_TEXTURE_MANAGED;
    // A count of 8 becomes 9 levels because the top level comes on top of it. 0xFFFFFFFF is passed
    // on as 0, which Direct3D takes as the full chain. For 256 x 64 that is 9 levels, and the
    // descriptor then holds the real 8. Direct3D allows render targets only in the default pool,
    // so that row loses its managed flag.
    const Case cases[] = {
        {"one level", valid | managed, 0, 1, 0, D3DPOOL_MANAGED, 0, valid | managed},
        {"a count of 1 is one level", valid | managed, 1, 1, 0, D3DPOOL_MANAGED, 0, valid | managed},
        {"eight more", valid | managed, 8, 9, 0, D3DPOOL_MANAGED, 8, valid | managed},
        {"the whole chain", valid | managed, 0xFFFFFFFF, 0, 0, D3DPOOL_MANAGED, 8, valid | managed},
        {"dynamic", valid | OX_TEXTURE_DYNAMIC, 0, 1, D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, 0, valid | OX_TEXTURE_DYNAMIC},
        {"render target", valid | managed | OX_TEXTURE_RENDERTARGET, 0, 1, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, 0,
         valid | OX_TEXTURE_RENDERTARGET},
    };
    // Taken before the first creation, as the device may already hold default-pool resources of
    // its own.
    const size_t defaultPool = Device()->DefaultPoolResourceCount();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        // Without this the creations of earlier rows would still be in the log, and the count of
        // exactly one call would fail from the second row on.
        Log().Clear();
        ASSERT_EQ(Create(4, 256, 64, test.Flags, test.MipMapCount), 1);
        ASSERT_EQ(CallsOf("CreateTexture").size(), 1u);
        EXPECT_TRUE(CallsOf("CreateTexture")[0].Is("CreateTexture", {256, 64, test.Levels, test.Usage}));
        EXPECT_EQ(CallsOf("CreateTexture")[0].Arguments[5], test.Pool);
        EXPECT_EQ(Texture(4)->MipMapCount, test.MipMapCountAfter);
        EXPECT_EQ(Texture(4)->Flags, test.FlagsAfter);
    }
    // All rows use index 4 and the last two are in the default pool. Just one more resource at the
    // end means the dynamic texture went when the render target took its place. A managed row
    // placed last would change the expected number.
    EXPECT_EQ(Device()->DefaultPoolResourceCount(), defaultPool + 1) << "each creation replaced the texture before it";
}

TEST_F(OXDX9RasterizerContextTexturesTest, TheDescriptorTakesTheLevelsFormatAndPitch)
{
    // A 16-bit texture with alpha: the nearest format the driver offers.
    ASSERT_EQ(Create(5, 301, 8, OX_TEXTURE_VALID | OX_TEXTURE_MANAGED | OX_TEXTURE_ALPHA, 0, _16_ARGB1555), 1);
    // The odd width makes the two pitches differ: 301 texels of 2 bytes are 602 bytes, which is
    // what the lock reports here, while the computed pitch is rounded up to a multiple of 4,
    // giving 604.
    EXPECT_EQ(TextureDescToD3DFormat(Texture(5)), D3DFMT_A1R5G5B5);
    EXPECT_EQ(Texture(5)->Format.BitsPerPixel, 16);
    EXPECT_EQ(Texture(5)->Format.BytesPerLine, 602) << "the pitch of a read-only lock";
    EXPECT_EQ(Log().Count("Surface::LockRect"), 1u);
    // A default-pool texture does not lock: the pitch is worked out.
    ASSERT_EQ(Create(6, 301, 8, OX_TEXTURE_VALID | OX_TEXTURE_ALPHA, 0, _16_ARGB1555), 1);
    EXPECT_EQ(Texture(6)->Format.BytesPerLine, 604);
    EXPECT_EQ(Texture(6)->Flags, uint32_t{OX_TEXTURE_VALID | OX_TEXTURE_ALPHA}) << "the flags asked for";
}

TEST_F(OXDX9RasterizerContextTexturesTest, CreationUnbindsTheStagesAndEndsTheSceneForTheFirstTexture)
{
    ASSERT_EQ(Create(5, 16, 16), 1);
    // The arguments are the texture index and then the stage, so stage 2 now holds texture 5. The
    // log is cleared afterwards to keep this binding out of the counts below.
    ASSERT_EQ(m_Context->SetTexture(5, 2), 1);
    ASSERT_EQ(m_Context->BeginScene(), 1);
    Log().Clear();
    ASSERT_EQ(Create(6, 16, 16), 1);
    EXPECT_EQ(Log().Count("SetTexture", {2, 0}), 1u) << "the stage that held a texture";
    // Together with the count above, this shows that the stages without a texture are not touched.
    EXPECT_EQ(Log().Count("SetTexture"), 1u);
    EXPECT_TRUE(Device()->InScene());
    ASSERT_EQ(Create(1, 16, 16), 1);
    EXPECT_FALSE(Device()->InScene()) << "index 1 ends the scene";
    // The scene has to be opened again because index 1 has just ended it. Otherwise the last check
    // could not tell that creating a render target keeps a scene open.
    ASSERT_EQ(m_Context->BeginScene(), 1);
    Log().Clear();
    // A render target leaves the device's target and depth surface as they were.
    ASSERT_EQ(Create(7, 16, 16, OX_TEXTURE_VALID | OX_TEXTURE_RENDERTARGET), 1);
    EXPECT_EQ(Log().Count("GetRenderTarget"), 1u);
    EXPECT_EQ(Log().Count("SetRenderTarget"), 1u);
    EXPECT_EQ(Log().Count("SetDepthStencilSurface"), 1u);
    EXPECT_TRUE(Device()->InScene());
}

TEST_F(OXDX9RasterizerContextTexturesTest, AFailedCreationLeavesTheIndexEmpty)
{
    ASSERT_EQ(Create(5, 16, 16), 1);
    // This result stays in force until it is set back below. Index 5 already held a texture, so
    // the null afterwards shows that the old one is given up even though its replacement fails.
    Log().SetResult("CreateTexture", E_OUTOFMEMORY);
    EXPECT_EQ(Create(5, 16, 16), 0);
    EXPECT_EQ(m_Context->m_Textures[5], nullptr);
    Log().SetResult("CreateTexture", D3D_OK);
    // Counted while index 5 is empty. The next creation gets its texture from the device and fails
    // only at the level description, so an equal count afterwards means nothing leaked.
    const size_t live = Device()->LiveResourceCount();
    Log().QueueResult("Texture::GetLevelDesc", D3DERR_INVALIDCALL);
    EXPECT_EQ(Create(5, 16, 16), 0);
    EXPECT_EQ(m_Context->m_Textures[5], nullptr);
    EXPECT_EQ(Device()->LiveResourceCount(), live) << "the texture without description is released";
    // The size of the table is the first index past its end.
    EXPECT_EQ(Create(m_Context->m_Textures.Size(), 16, 16), 0);
}

TEST_F(OXDX9RasterizerContextTexturesTest, LevelMinusOneWritesTheChainUntilTheSidesReachOne)
{
    ASSERT_EQ(Create(5, 256, 64, OX_TEXTURE_VALID | OX_TEXTURE_MANAGED, 8), 1);
    const Image image(256, 64, &Gradient);
    Log().Clear();
    ASSERT_EQ(m_Context->LoadTexture(5, image.Desc, -1), 1);
    // The calls are copied here, before the loop below asks for level descriptions itself and adds
    // to the log.
    const std::vector<RecordedDeviceCall> descriptions = CallsOf("Texture::GetLevelDesc");
    std::vector<int64_t> levels;
    for (const RecordedDeviceCall& call : descriptions)
        levels.push_back(call.Arguments[1]);
    EXPECT_EQ(levels, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Log().Count("Surface::LockRect"), 9u);
    IDirect3DTexture9* texture = static_cast<IDirect3DTexture9*>(Texture(5)->Texture);
    // Each side halves until it reaches 1 and then stays there. The height gets to 1 at level 6,
    // but the chain goes on until the width does too, at level 8.
    const int sizes[9][2] = {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
    for (UINT level = 0; level < 9; ++level) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        EXPECT_EQ(static_cast<int>(desc.Width), sizes[level][0]);
        EXPECT_EQ(static_cast<int>(desc.Height), sizes[level][1]);
    }
    EXPECT_EQ(Pixel(5, 0, 7, 9), Gradient(7, 9));
    // The first and last pixels of the 128 x 32 level and one in between. Pixel (37, 11) is the
    // mean of the source pixels (74, 22), (75, 22), (74, 23) and (75, 23), and (127, 31) reaches
    // the last source pixel, (255, 63).
    for (const auto& at : {std::pair{0, 0}, std::pair{37, 11}, std::pair{127, 31}})
        EXPECT_EQ(Pixel(5, 1, at.first, at.second),
                  Box(Gradient(2 * at.first, 2 * at.second), Gradient(2 * at.first + 1, 2 * at.second),
                      Gradient(2 * at.first, 2 * at.second + 1), Gradient(2 * at.first + 1, 2 * at.second + 1)));
    // Level 7 is 2 x 1 and has no second row, so its only row counts twice in the mean.
    EXPECT_EQ(Pixel(5, 8, 0, 0), Box(Pixel(5, 7, 0, 0), Pixel(5, 7, 1, 0), Pixel(5, 7, 0, 0), Pixel(5, 7, 1, 0)));
}

TEST_F(OXDX9RasterizerContextTexturesTest, ChainsAreBuiltFromImagesOfAnotherSizeOrDepth)
{
    // A smaller image is stretched to the level first.
    ASSERT_EQ(Create(5, 64, 64, OX_TEXTURE_VALID | OX_TEXTURE_MANAGED, 0xFFFFFFFF), 1);
    const Image small(32, 32, &Red);
    ASSERT_EQ(m_Context->LoadTexture(5, small.Desc, -1), 1);
    // The last pixel of the level, which the 32 x 32 image reaches only when it is stretched. With
    // a single colour the result does not depend on the stretching filter.
    EXPECT_EQ(Pixel(5, 0, 63, 63), 0xFFFF0000u);
    EXPECT_EQ(Pixel(5, 3, 7, 7), 0xFFFF0000u);
    // A 16-bit image of the level's size: its smaller levels are the same colour.
    ASSERT_EQ(Create(6, 16, 16, OX_TEXTURE_VALID | OX_TEXTURE_MANAGED, 0xFFFFFFFF, _16_RGB565), 1);
    ASSERT_EQ(TextureDescToD3DFormat(Texture(6)), D3DFMT_R5G6B5);
    // Red and blue at their full 31 and green at 0 in the 5-6-5 layout. The mean of equal texels
    // is the same texel, so this value is expected on all five levels, from 16 x 16 down to 1 x 1.
    std::vector<uint16_t> magenta(16 * 16, 0xF81F);
    NuImageDescEx image;
    NuPixelFormat2ImageDesc(_16_RGB565, image);
    image.Width = 16;
    image.Height = 16;
    image.BytesPerLine = 32;
    image.Image = reinterpret_cast<uint8_t*>(magenta.data());
    ASSERT_EQ(m_Context->LoadTexture(6, image, -1), 1);
    for (UINT level = 0; level < 5; ++level)
        EXPECT_EQ(FirstWord(6, level), 0xF81F) << "level " << level;
}

TEST_F(OXDX9RasterizerContextTexturesTest, OneLevelIsWrittenAndTargetsAndCubesAreLeftAlone)
{
    ASSERT_EQ(Create(5, 32, 32, OX_TEXTURE_VALID | OX_TEXTURE_MANAGED, 5), 1);
    const Image image(16, 16, &Gradient);
    Log().Clear();
    // Level 1 of a 32 x 32 texture is 16 x 16, exactly the size of the image, so the pixels arrive
    // unscaled and can be compared one to one. The texture has levels 0 to 5, which makes 9 out of
    // range.
    EXPECT_EQ(m_Context->LoadTexture(5, image.Desc, 1), 1);
    EXPECT_EQ(Log().Count("Surface::LockRect"), 1u) << "level 1 alone";
    EXPECT_EQ(Pixel(5, 1, 3, 4), Gradient(3, 4));
    EXPECT_EQ(m_Context->LoadTexture(5, image.Desc, 9), 0) << "no such level";
    ASSERT_EQ(Create(6, 32, 32, OX_TEXTURE_VALID | OX_TEXTURE_RENDERTARGET), 1);
    ASSERT_EQ(Create(7, 32, 32, OX_TEXTURE_VALID | OX_TEXTURE_MANAGED | OX_TEXTURE_CUBEMAP), 1);
    Log().Clear();
    // Loading into a render target, or a cube map through the flat call, reports success without
    // locking anything. A flat texture given to the cube call and an empty index report 0 instead.
    // The render target is no cube map either, yet it succeeds in the cube call.
    EXPECT_EQ(m_Context->LoadTexture(6, image.Desc, -1), 1);
    EXPECT_EQ(m_Context->LoadTexture(7, image.Desc, -1), 1);
    EXPECT_EQ(m_Context->LoadCubeMapTexture(6, image.Desc, 0, -1), 1);
    EXPECT_EQ(Log().Count("Surface::LockRect"), 0u);
    EXPECT_EQ(m_Context->LoadCubeMapTexture(5, image.Desc, 0, -1), 0) << "not a cube map";
    EXPECT_EQ(m_Context->LoadTexture(8, image.Desc, -1), 0) << "no texture at the index";
}

TEST_F(OXDX9RasterizerContextTexturesTest, CubeFacesTakeTheirImagesAndChains)
{
    ASSERT_EQ(Create(5, 32, 32, OX_TEXTURE_VALID | OX_TEXTURE_MANAGED | OX_TEXTURE_CUBEMAP, 0xFFFFFFFF), 1);
    // The full chain of a 32-pixel edge has five levels below the top: 16, 8, 4, 2 and 1.
    EXPECT_EQ(Texture(5)->MipMapCount, 5u);
    const Image image(32, 32, &Gradient);
    ASSERT_EQ(m_Context->LoadCubeMapTexture(5, image.Desc, D3DCUBEMAP_FACE_NEGATIVE_Y, -1), 1);
    EXPECT_EQ(Pixel(5, 0, 5, 6, D3DCUBEMAP_FACE_NEGATIVE_Y), Gradient(5, 6));
    // Pixel (2, 3) of level 1 covers columns 4 and 5 and rows 6 and 7 of the face.
    EXPECT_EQ(Pixel(5, 1, 2, 3, D3DCUBEMAP_FACE_NEGATIVE_Y),
              Box(Gradient(4, 6), Gradient(5, 6), Gradient(4, 7), Gradient(5, 7)));
    EXPECT_EQ(Pixel(5, 0, 5, 6, D3DCUBEMAP_FACE_POSITIVE_Y), 0u) << "the other faces stay";
    // Faces run from 0 to 5, so 6 and -1 are the nearest values outside on either side.
    EXPECT_EQ(m_Context->LoadCubeMapTexture(5, image.Desc, 6, -1), 0);
    EXPECT_EQ(m_Context->LoadCubeMapTexture(5, image.Desc, -1, -1), 0);
}

TEST_F(OXDX9RasterizerContextTexturesTest, CompressedLevelsGoThroughD3DX)
{
    ASSERT_EQ(Create(5, 16, 16, OX_TEXTURE_VALID | OX_TEXTURE_MANAGED, 0xFFFFFFFF, _DXT1), 1);
    ASSERT_EQ(TextureDescToD3DFormat(Texture(5)), D3DFMT_DXT1);
    const Image red(16, 16, &Red);
    {
        WithoutD3DX bare;
        // The same load succeeds just below, once the guard has put the function back, so the
        // missing function is the only cause of this failure.
        EXPECT_EQ(m_Context->LoadTexture(5, red.Desc, -1), 0) << "no conversion into a compressed level";
    }
    ASSERT_EQ(m_Context->LoadTexture(5, red.Desc, -1), 1);
    // A DXT1 block begins with a 16-bit 5-6-5 colour, and pure red is 0xF800 there. The 2 x 2 and
    // 1 x 1 levels still take one whole block, so the first word can be read on all five levels.
    for (UINT level = 0; level < 5; ++level)
        EXPECT_EQ(FirstWord(5, level), 0xF800) << "a red block at level " << level;
}

TEST_F(OXDX9RasterizerContextTexturesTest, ImagesAreCopiedOrConvertedIntoTheLockedLevel)
{
    // The level has a pitch of 16 bytes, four pixels, while an image row has three. Each row
    // therefore ends in one pixel of padding, and copying everything in one block would shift the
    // second row.
    uint32_t level[4 * 3] = {};
    const D3DLOCKED_RECT locked{16, level};
    const Image image(3, 3, &Gradient);
    const D3DSURFACE_DESC argb{D3DFMT_A8R8G8B8, D3DRTYPE_SURFACE, 0, D3DPOOL_MANAGED, D3DMULTISAMPLE_NONE, 0, 3, 3};
    ASSERT_EQ(OXDX9RasterizerContext::CopyImageToSurface(argb, locked, image.Desc), 1);
    EXPECT_EQ(level[4 + 2], Gradient(2, 1)) << "row by row: the pitches differ";
    EXPECT_EQ(level[3], 0u) << "the level's padding is not written";
    uint16_t wide[3 * 3] = {};
    const D3DSURFACE_DESC rgb565{D3DFMT_R5G6B5, D3DRTYPE_SURFACE, 0, D3DPOOL_MANAGED, D3DMULTISAMPLE_NONE, 0, 3, 3};
    ASSERT_EQ(OXDX9RasterizerContext::CopyImageToSurface(rgb565, D3DLOCKED_RECT{6, wide}, image.Desc), 1);
    // Gradient(1, 2) is 0xFF010602. Cut to 5-6-5, red 1 and blue 2 vanish and green 6 becomes 1,
    // so the expected texel is 0x0020.
    const uint32_t source = Gradient(1, 2);
    EXPECT_EQ(wide[2 * 3 + 1], ((source >> 8) & 0xF800) | ((source >> 5) & 0x07E0) | ((source >> 3) & 0x1F));
    // Refused with 0: a compressed level, a depth format and an image without pixels.
    D3DSURFACE_DESC dxt = argb;
    dxt.Format = D3DFMT_DXT1;
    EXPECT_EQ(OXDX9RasterizerContext::CopyImageToSurface(dxt, locked, image.Desc), 0);
    D3DSURFACE_DESC unknown = argb;
    unknown.Format = D3DFMT_D16;
    EXPECT_EQ(OXDX9RasterizerContext::CopyImageToSurface(unknown, locked, image.Desc), 0);
    NuImageDescEx empty = image.Desc;
    empty.Image = nullptr;
    EXPECT_EQ(OXDX9RasterizerContext::CopyImageToSurface(argb, locked, empty), 0);
}

TEST_F(OXDX9RasterizerContextTexturesTest, TexturesFromFilesTakeTheFormatAndFlagsOfTheirLevels)
{
    // The process number keeps test runs going on at the same time out of each other's folder.
    const std::string folder = std::filesystem::temp_directory_path() / ("OXDX9Textures-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/picture.png";
    std::vector<uint8_t> rgba(16 * 8 * 4, 0xC0);
    ASSERT_NE(stbi_write_png(file.c_str(), 16, 8, 4, rgba.data(), 16 * 4), 0);
    struct Case {
        const char* Name;
        OXTextureFileLoadDesc Load;
        D3DFORMAT Format;
        uint32_t Flags;
        uint32_t MipMapCount;
        int64_t Pool;
    };
    // The second value counts all levels, the top one included: 3 leaves a count of 2 in the
    // descriptor, while 0 and 1 both leave 0. The last value asks for a dynamic texture, which
    // moves it to the default pool. Without a format the result is A8R8G8B8.
    const Case cases[] = {
        {"compressed without alpha", {_DXT1, 0, 0, 0}, D3DFMT_DXT1, 0x801 | 0x200 | OX_TEXTURE_MANAGED, 0, D3DPOOL_MANAGED},
        {"with alpha", {_32_ARGB8888, 3, 0, 0}, D3DFMT_A8R8G8B8, 0x1801 | 0x200 | OX_TEXTURE_MANAGED, 2, D3DPOOL_MANAGED},
        {"no format asked", {UNKNOWN_PF, 1, 0, 0}, D3DFMT_A8R8G8B8, 0x1801 | 0x200 | OX_TEXTURE_MANAGED, 0,
         D3DPOOL_MANAGED},
        {"compressed with alpha", {_DXT5, 1, 0, 0}, D3DFMT_DXT5, 0x1801 | 0x200 | OX_TEXTURE_MANAGED, 0, D3DPOOL_MANAGED},
        {"dynamic", {_16_RGB565, 1, 0, 1}, D3DFMT_R5G6B5, 0x801 | OX_TEXTURE_DYNAMIC, 0, D3DPOOL_DEFAULT},
    };
    // All rows load into index 9, so from the second on each load also has to replace a texture of
    // another format or pool.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        Log().Clear();
        ASSERT_EQ(m_Context->LoadTextureFromFile(9, file.c_str(), &test.Load), 1);
        EXPECT_EQ(TextureDescToD3DFormat(Texture(9)), test.Format);
        EXPECT_EQ(Texture(9)->Flags, test.Flags);
        EXPECT_EQ(Texture(9)->MipMapCount, test.MipMapCount);
        EXPECT_EQ(Texture(9)->Format.Width, 16);
        EXPECT_EQ(Texture(9)->Format.Height, 8);
        // Reading the first element of an empty list would be undefined, so the test stops here if
        // nothing was created.
        ASSERT_FALSE(CallsOf("CreateTexture").empty());
        EXPECT_EQ(CallsOf("CreateTexture")[0].Arguments[5], test.Pool);
    }
    const OXTextureFileLoadDesc plain{_32_ARGB8888, 1, 0, 0};
    EXPECT_EQ(m_Context->LoadTextureFromFile(9, (folder + "/missing.png").c_str(), &plain), 0);
    EXPECT_NE(m_Context->m_Textures[9], nullptr) << "a failed load leaves the texture that was there";
    EXPECT_EQ(m_Context->LoadTextureFromFile(9, file.c_str(), nullptr), 0);
    {
        WithoutD3DX bare;
        // The format is uncompressed, yet the load fails: files need D3DX whatever the format.
        EXPECT_EQ(m_Context->LoadTextureFromFile(10, file.c_str(), &plain), 0);
    }
    std::filesystem::remove_all(folder);
}

} // namespace
