// Sprites cut into tiles by the driver's texture sizes, and drawn as
// screen-space quads clipped to the source rectangle.
#include "DX9RasterizerFixture.h"

#include "OXDX9SpriteSplit.h"
#include "OXDX9VertexBufferDesc.h"

#include <cstring>
#include <vector>

namespace {

// Checks how sprites are cut into texture-sized tiles and drawn as quads. The splitter is tested
// alone first, one axis at a time, with its result turned into Piece values that compare and print
// easily. The context tests then set texture limits in the driver's caps, create sprites through
// CreateObject and inspect their tiles. For drawing they read back the vertices DrawSprite wrote,
// found through the logged DrawPrimitive calls. Clearing the log therefore also decides which
// draws are read back.
struct Piece {
    int Position, Size, TextureSize;
    bool operator==(const Piece&) const = default;
};

std::vector<Piece> Split(int size, int maxExponent, int minimum)
{
    OXDX9SpriteSplit split;
    const bool fits = split.Split(size, maxExponent, minimum);
    std::vector<Piece> pieces;
    for (int index = 0; index < split.Count; ++index)
        pieces.push_back({split.Pieces[index].Position, split.Pieces[index].Size, split.Pieces[index].TextureSize});
    // Ties the two results together for every case: a successful split has at least one piece, a
    // failed one has none.
    EXPECT_EQ(fits, !pieces.empty());
    return pieces;
}

// Lets a failed comparison print the pieces as numbers and not as raw bytes.
std::ostream& operator<<(std::ostream& stream, const Piece& piece)
{
    return stream << "(" << piece.Position << ", " << piece.Size << ", " << piece.TextureSize << ")";
}

TEST(OXDX9SpriteSplitTest, PiecesCoverTheSizeWithinTheirTextures)
{
    struct Case {
        const char* Name;
        int Size, MaxExponent, Minimum;
        std::vector<Piece> Pieces;
    };
    // Fifteen full textures of 256 cover 3840. One more piece may follow, and it has to take
    // everything that is left.
    std::vector<Piece> fifteen;
    for (int index = 0; index < 15; ++index)
        fifteen.push_back({index * 256, 256, 256});
    std::vector<Piece> fifteenAndAHundred = fifteen;
    fifteenAndAHundred.push_back({3840, 100, 128});
    std::vector<Piece> fifteenAndFive = fifteen;
    fifteenAndFive.push_back({3840, 5, 8});
    // The exponent gives the largest texture, so 12 means 4096. A size that fits in one texture is
    // rounded up to a power of two, as 300 to 512. A larger one is cut into falling powers of two:
    // 5000 leaves 904 after 4096, then 392 after 512, 136 after 256 and 8 after 128. With exponent
    // 8, 5000 leaves 1160 after fifteen pieces, more than 256, and the split fails.
    const Case cases[] = {
        {"below the minimum", 5, 12, 8, {{0, 5, 8}}},
        {"a power of two", 256, 12, 8, {{0, 256, 256}}},
        {"the largest texture", 4096, 12, 8, {{0, 4096, 4096}}},
        {"the next power of two", 300, 11, 8, {{0, 300, 512}}},
        {"wider than a texture", 5000, 12, 8, {{0, 4096, 4096}, {4096, 512, 512}, {4608, 256, 256}, {4864, 128, 128}, {4992, 8, 8}}},
        {"a rest below the minimum", 4100, 12, 8, {{0, 4096, 4096}, {4096, 4, 8}}},
        {"a rest after fifteen pieces", 3840 + 5, 8, 8, fifteenAndFive},
        // The rest keeps a texture that holds it, not one of the minimum size.
        {"a larger rest after fifteen pieces", 3840 + 100, 8, 8, fifteenAndAHundred},
        {"a rest no texture holds", 5000, 8, 8, {}},
        {"nothing", 0, 12, 8, {{0, 0, 8}}},
        {"a negative size", -1, 12, 8, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        EXPECT_EQ(Split(test.Size, test.MaxExponent, test.Minimum), test.Pieces);
    }
}

// Follows the layout the sprite draw writes, so a locked vertex buffer can be read through a cast.
struct SpriteVertex {
    float x, y, z, rhw;
    uint32_t Diffuse, Specular;
    float u, v;
};
// Four floats, two colours and two floats make 32 bytes. Padding would shift every vertex after
// the first.
static_assert(sizeof(SpriteVertex) == 32);

// Starts a 320x240 context whose driver reports chosen texture limits. The default of 64 is small
// enough to cut even modest sprites into several tiles.
class OXDX9RasterizerContextSpritesTest : public DX9RecordingFixture
{
protected:
    void SetUp() override { Start(64); }
    void Start(UINT maxTextureSize, DWORD textureCaps = 0, DWORD aspectRatio = 0)
    {
        StartRasterizer();
        m_Context = CreateContext(320, 240);
        // The driver's own record: the back buffer may be larger than a texture.
        D3DCAPS9& caps = Driver()->m_Caps;
        // Set after the context exists and before a sprite is made, because the tiles are worked
        // out when the sprite is created.
        caps.MaxTextureWidth = caps.MaxTextureHeight = maxTextureSize;
        caps.TextureCaps |= textureCaps;
        caps.MaxTextureAspectRatio = aspectRatio;
        Log().Clear();
    }
    // Limits left out go back to their defaults, so one case does not pass its caps on to the
    // next.
    void Restart(UINT maxTextureSize, DWORD textureCaps = 0, DWORD aspectRatio = 0)
    {
        TearDown();
        Start(maxTextureSize, textureCaps, aspectRatio);
    }
    int CreateSprite(int index, int width, int height)
    {
        OXTextureDesc desc;
        desc.Flags = 0x1C81;
        NuPixelFormat2ImageDesc(_32_ARGB8888, desc.Format);
        // This is the size of the whole sprite. The context works out the tiles and their textures
        // from it.
        desc.Format.Width = width;
        desc.Format.Height = height;
        return m_Context->CreateObject(index, OX_RASTERIZER_OBJ_SPRITE, &desc);
    }
    const OXSpriteDesc* Sprite(int index) const { return m_Context->m_Sprites[index]; }
    // The vertices the last sprite draw wrote, from where it started.
    std::vector<SpriteVertex> DrawnVertices() const
    {
        // Works out the context's buffer slot for vertex format 0x1C4: 0x38 | 0x04 is 0x3C,
        // shifted right by two 15, with bit 7 set 143, and one more makes slot 144. It has to
        // agree with the slot the draw uses, or the buffer is not found.
        const int slot = ((((0x1C4 >> 3) & 0x1F8) | (0x1C4 & 0x14)) >> 2 | 1 << 7) + 1;
        auto* buffer = static_cast<OXDX9VertexBufferDesc*>(m_Context->GetVertexBufferData(slot));
        std::vector<SpriteVertex> vertices;
        const std::vector<RecordedDeviceCall> draws = CallsOf("DrawPrimitive");
        if (!buffer || draws.empty())
            return vertices;
        void* data = nullptr;
        // ASSERT cannot be used in a function that returns a value, so this is an EXPECT.
        EXPECT_EQ(buffer->Buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
        const auto* all = static_cast<const SpriteVertex*>(data);
        // Argument 1 is the draw's first vertex. Four are taken from there, since a quad is a fan
        // of four.
        for (const RecordedDeviceCall& draw : draws)
            vertices.insert(vertices.end(), all + draw.Arguments[1], all + draw.Arguments[1] + 4);
        buffer->Buffer->Unlock();
        return vertices;
    }

    OXDX9RasterizerContext* m_Context = nullptr;
};

// The four corners of a quad as the draw writes them.
void ExpectQuad(const SpriteVertex* vertices, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                float v1)
{
    // The corners run top left, bottom left, bottom right, top right, the order a triangle fan
    // needs to cover the rectangle.
    const float expected[4][4] = {{x0, y0, u0, v0}, {x0, y1, u0, v1}, {x1, y1, u1, v1}, {x1, y0, u1, v0}};
    for (int corner = 0; corner < 4; ++corner) {
        SCOPED_TRACE(corner);
        const SpriteVertex& vertex = vertices[corner];
        EXPECT_FLOAT_EQ(vertex.x, expected[corner][0]);
        EXPECT_FLOAT_EQ(vertex.y, expected[corner][1]);
        EXPECT_FLOAT_EQ(vertex.u, expected[corner][2]);
        EXPECT_FLOAT_EQ(vertex.v, expected[corner][3]);
        EXPECT_EQ(vertex.z, 0.0f);
        EXPECT_EQ(vertex.rhw, 1.0f);
        EXPECT_EQ(vertex.Diffuse, 0xFFFFFFFFu);
        EXPECT_EQ(vertex.Specular, 0xFF000000u);
    }
}

TEST_F(OXDX9RasterizerContextSpritesTest, TilesFollowTheDriversTextureSizes)
{
    struct Case {
        const char* Name;
        UINT MaxTexture;
        DWORD TextureCaps, AspectRatio;
        int Width, Height;
        std::vector<std::vector<int>> Tiles; // x, y, width, height, texture width, texture height
    };
    // In the second case 100 is cut into 64, 32 and 4, and 72 into 64 and 8, giving six tiles
    // stored row by row. With an aspect ratio of 8, a texture 4096 wide must be at least 4096 / 8
    // = 512 high. A tile 4 wide gets a texture 8 wide while one 3 high gets a texture 4 high, so
    // the two axes have different minimums.
    const Case cases[] = {
        {"one tile", 2048, 0, 0, 300, 200, {{0, 0, 300, 200, 512, 256}}},
        {"in rows", 64, 0, 0, 100, 72,
         {{0, 0, 64, 64, 64, 64}, {64, 0, 32, 64, 32, 64}, {96, 0, 4, 64, 8, 64},
          {0, 64, 64, 8, 64, 8}, {64, 64, 32, 8, 32, 8}, {96, 64, 4, 8, 8, 8}}},
        {"square textures", 2048, D3DPTEXTURECAPS_SQUAREONLY, 0, 300, 20, {{0, 0, 300, 20, 512, 512}}},
        {"an aspect ratio", 4096, 0, 8, 3000, 20, {{0, 0, 3000, 20, 4096, 512}}},
        {"narrow", 2048, 0, 0, 5, 3, {{0, 0, 5, 3, 8, 4}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        Restart(test.MaxTexture, test.TextureCaps, test.AspectRatio);
        ASSERT_EQ(CreateSprite(3, test.Width, test.Height), 1);
        const OXSpriteDesc* sprite = Sprite(3);
        // Stops the test on a wrong count, since the loop below indexes the expected tiles by the
        // sprite's own.
        ASSERT_EQ(sprite->Tiles.Size(), static_cast<int>(test.Tiles.size()));
        EXPECT_EQ(sprite->Rasterizer, m_Rasterizer.get());
        for (int index = 0; index < sprite->Tiles.Size(); ++index) {
            SCOPED_TRACE(index);
            const OXSpriteTile& tile = sprite->Tiles[index];
            EXPECT_EQ((std::vector<int>{tile.x, tile.y, tile.Width, tile.Height, tile.TextureWidth, tile.TextureHeight}),
                      test.Tiles[static_cast<size_t>(index)]);
            // The tile's index must lead to a real texture of the padded size, not the size of the
            // visible part.
            const OXTextureDesc* texture = m_Context->GetTextureData(tile.TextureIndex);
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->Format.Width, tile.TextureWidth);
            EXPECT_EQ(texture->Format.Height, tile.TextureHeight);
            // The rasterizer's index table is marked as well as the context's texture table.
            EXPECT_TRUE(m_Rasterizer->m_ObjectsIndex[tile.TextureIndex] & OX_RASTERIZER_OBJ_TEXTURE)
                << "the index is reserved";
        }
        EXPECT_EQ(sprite->Format.Width, test.Width);
        EXPECT_EQ(sprite->Format.Height, test.Height);
        EXPECT_EQ(sprite->Format.BitsPerPixel, 32) << "the first tile's format";
        EXPECT_EQ(sprite->MipMapCount, 0u);
        EXPECT_EQ(m_Context->GetSpriteData(3), sprite);
    }
}

TEST_F(OXDX9RasterizerContextSpritesTest, ASpriteNoTexturesCanHoldIsRefused)
{
    Restart(256);
    // Fifteen pieces of 256 leave 1160 pixels, which the last texture cannot hold.
    EXPECT_EQ(CreateSprite(3, 5000, 10), 0);
    EXPECT_EQ(Sprite(3), nullptr);
    // The size is judged before any texture is created, so a refusal leaves nothing to undo.
    EXPECT_EQ(Log().Count("CreateTexture"), 0u);
    Restart(16384);
    // The split alone would manage this in six pieces, two of 16384 and then 4096, 2048, 1024 and
    // 64, so another limit refuses it.
    EXPECT_EQ(CreateSprite(3, 40000, 10), 0) << "past what a tile records";
    EXPECT_EQ(CreateSprite(3, 10, -2), 0);
    // The table's size is the first index past its end.
    EXPECT_EQ(CreateSprite(m_Context->m_Sprites.Size(), 10, 10), 0);
    EXPECT_EQ(m_Context->CreateObject(3, OX_RASTERIZER_OBJ_SPRITE, nullptr), 0);
    EXPECT_EQ(Log().Count("CreateTexture"), 0u);
}

TEST_F(OXDX9RasterizerContextSpritesTest, QuadsScaleTheTilesIntoTheDestination)
{
    ASSERT_EQ(CreateSprite(3, 100, 20), 1); // tiles of 64, 32 and 4 pixels, 32 high
    NuRect source(0.0f, 0.0f, 100.0f, 20.0f);
    NuRect destination(10.0f, 5.0f, 210.0f, 45.0f);
    ASSERT_EQ(m_Context->DrawSprite(3, &source, &destination), 1);
    const std::vector<SpriteVertex> vertices = DrawnVertices();
    ASSERT_EQ(vertices.size(), 12u);
    // Both axes are scaled by 2. The first tile ends at 10 + 64 * 2 = 138, the second at 138 + 32
    // * 2 = 202 and the last at 210. Texture coordinates stop where the picture does: 20 of 32
    // rows is 0.625, and 4 of 8 columns is 0.5.
    ExpectQuad(&vertices[0], 10, 5, 138, 45, 0, 0, 1, 0.625f);
    ExpectQuad(&vertices[4], 138, 5, 202, 45, 0, 0, 1, 0.625f);
    ExpectQuad(&vertices[8], 202, 5, 210, 45, 0, 0, 0.5f, 0.625f);
    const std::vector<RecordedDeviceCall> draws = CallsOf("DrawPrimitive");
    // The quads lie one after another in the buffer, four vertices apart, and each fan has two
    // triangles. The first start is taken as found.
    for (size_t quad = 0; quad < draws.size(); ++quad)
        EXPECT_TRUE(draws[quad].Is("DrawPrimitive", {D3DPT_TRIANGLEFAN, draws[0].Arguments[1] + 4 * static_cast<int64_t>(quad), 2}));
    // Three tiles and the final call that leaves stage 0 empty.
    EXPECT_EQ(CallsOf("SetTexture").size(), 4u) << "one texture per tile, then none";
    EXPECT_EQ(Device()->Texture(0), nullptr);
    EXPECT_EQ(Device()->FVF(), 0x1C4u);
}

TEST_F(OXDX9RasterizerContextSpritesTest, QuadsAreClippedToTheSource)
{
    ASSERT_EQ(CreateSprite(3, 100, 20), 1);
    NuRect source(30.0f, 2.0f, 80.0f, 18.0f);
    NuRect destination(0.0f, 0.0f, 50.0f, 16.0f);
    ASSERT_EQ(m_Context->DrawSprite(3, &source, &destination), 1);
    std::vector<SpriteVertex> vertices = DrawnVertices();
    ASSERT_EQ(vertices.size(), 8u) << "the third tile lies right of the source";
    // The scale is 1. The first tile shows columns 30 to 64, which land at 0 to 34, and the second
    // shows 64 to 80, half of its 32 columns, at 34 to 50. Rows 2 to 18 are divided by the
    // texture's height of 32.
    ExpectQuad(&vertices[0], 0, 0, 34, 16, 30.0f / 64, 2.0f / 32, 1, 18.0f / 32);
    ExpectQuad(&vertices[4], 34, 0, 50, 16, 0, 2.0f / 32, 0.5f, 18.0f / 32);

    // A tile that ends where the source starts still gives a quad, of no width.
    Log().Clear();
    NuRect second(64.0f, 0.0f, 90.0f, 20.0f);
    NuRect there(0.0f, 0.0f, 26.0f, 20.0f);
    ASSERT_EQ(m_Context->DrawSprite(3, &second, &there), 1);
    vertices = DrawnVertices();
    ASSERT_EQ(vertices.size(), 8u);
    ExpectQuad(&vertices[0], 0, 0, 0, 20, 1, 0, 1, 0.625f);
    ExpectQuad(&vertices[4], 0, 0, 26, 20, 0, 0, 26.0f / 32, 0.625f);
    Log().Clear();
    // The first tile ends at 64, now short of the source's left edge, so even the quad without
    // width is gone. The third starts at 96, past the right edge of 90.
    NuRect inside(66.0f, 0.0f, 90.0f, 20.0f);
    ASSERT_EQ(m_Context->DrawSprite(3, &inside, &there), 1);
    EXPECT_EQ(Log().Count("DrawPrimitive"), 1u) << "wholly inside the second tile";
}

TEST_F(OXDX9RasterizerContextSpritesTest, QuadsAreDrawnByTextureInTileOrder)
{
    ASSERT_EQ(CreateSprite(3, 100, 20), 1);
    OXSpriteDesc* sprite = m_Context->m_Sprites[3];
    // After these two lines the first two tiles share the highest index and the third has the
    // lowest, so drawing by texture differs from drawing by tile.
    std::swap(sprite->Tiles[0].TextureIndex, sprite->Tiles[2].TextureIndex);
    sprite->Tiles[1].TextureIndex = sprite->Tiles[0].TextureIndex;
    NuRect source(0.0f, 0.0f, 100.0f, 20.0f);
    // Source and destination are the same, so a quad's x is its tile's position in the sprite.
    ASSERT_EQ(m_Context->DrawSprite(3, &source, &source), 1);
    const std::vector<SpriteVertex> vertices = DrawnVertices();
    ASSERT_EQ(vertices.size(), 12u);
    EXPECT_EQ(vertices[0].x, 96.0f) << "the lowest texture index first";
    EXPECT_EQ(vertices[4].x, 0.0f) << "then the two tiles of the other, in tile order";
    EXPECT_EQ(vertices[8].x, 64.0f);
    // Two runs of equal textures and the call that clears the stage.
    EXPECT_EQ(CallsOf("SetTexture").size(), 3u) << "one texture per run";
}

TEST_F(OXDX9RasterizerContextSpritesTest, TheDrawGivesItsStatesBackAndForgetsItsStream)
{
    ASSERT_EQ(CreateSprite(3, 40, 20), 1);
    ASSERT_EQ(CreateSprite(4, 40, 20), 1);
    // The recording back end keeps no state in its blocks: the stage states are set directly.
    m_Context->ReleaseStateBlocks();
    // These three states and the viewport below are given values the draw has to change or put
    // back, so a missing restore shows.
    m_Context->SetRenderState(NU_RS_ZENABLE, 1);
    m_Context->SetRenderState(NU_RS_CULLMODE, 3);
    m_Context->SetRenderState(NU_RS_SRCBLEND, 2);
    const D3DVIEWPORT9 view{10, 20, 100, 50, 0.25f, 0.75f};
    Device()->SetViewport(&view);
    Log().Clear();
    NuRect source(0.0f, 0.0f, 40.0f, 20.0f);
    ASSERT_EQ(m_Context->DrawSprite(3, &source, &source), 1);
    EXPECT_TRUE(Device()->InScene());
    // The draw covers the whole back buffer while it works, then brings back the caller's
    // viewport, which is checked further down.
    EXPECT_EQ(Log().Count("SetViewport", {0, 0, 320, 240}), 1u);
    EXPECT_EQ(Device()->RenderState(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(Device()->RenderState(D3DRS_CULLMODE), DWORD{D3DCULL_CCW});
    EXPECT_EQ(Device()->RenderState(D3DRS_SRCBLEND), 2u);
    // Blending is looked for in the log, because the device's state after the draw no longer tells
    // what was set during it.
    EXPECT_EQ(Log().Count("SetRenderState", {D3DRS_ALPHABLENDENABLE, 1}), 1u);
    EXPECT_EQ(Log().Count("SetRenderState", {D3DRS_DESTBLEND, 6}), 1u);
    D3DVIEWPORT9 after{};
    Device()->GetViewport(&after);
    EXPECT_EQ(after.X, 10u);
    EXPECT_EQ(after.Height, 50u);
    // Stage 0 keeps what the sprite set.
    EXPECT_EQ(Device()->StageState(0, D3DTSS_COLOROP), DWORD{D3DTOP_SELECTARG1});
    EXPECT_EQ(Device()->SamplerState(0, D3DSAMP_MINFILTER), DWORD{D3DTEXF_POINT});
    EXPECT_EQ(Device()->SamplerState(0, D3DSAMP_ADDRESSU), 3u);
    // The draw unbinds its vertex stream at the end. The context has to forget it too, or the next
    // sprite would take it as still bound and skip the call.
    EXPECT_EQ(m_Context->m_CurrentStream, nullptr);
    ASSERT_EQ(m_Context->DrawSprite(4, &source, &source), 1);
    EXPECT_EQ(Log().Count("SetStreamSource", {0, 0}), 2u);
    // Each of the two draws binds its buffer once and unbinds it once.
    EXPECT_EQ(Log().Count("SetStreamSource"), 4u) << "the second sprite binds the stream again";
}

TEST_F(OXDX9RasterizerContextSpritesTest, RectanglesOutsideTheSpriteOrTheScreenDrawNothing)
{
    ASSERT_EQ(CreateSprite(3, 40, 20), 1);
    Log().Clear();
    NuRect whole(0.0f, 0.0f, 40.0f, 20.0f);
    struct Case {
        const char* Name;
        NuRect Source, Destination;
    };
    // Edges that merely touch count as outside: 320 and 240 for the screen, 40 for the sprite.
    // Rectangles without width or with the bottom above the top are refused as well.
    const Case cases[] = {
        {"right of the screen", whole, NuRect(320.0f, 0.0f, 360.0f, 20.0f)},
        {"below the screen", whole, NuRect(0.0f, 240.0f, 40.0f, 260.0f)},
        {"left of the screen", whole, NuRect(-50.0f, 0.0f, -10.0f, 20.0f)},
        {"right of the sprite", NuRect(40.0f, 0.0f, 50.0f, 20.0f), whole},
        {"above the sprite", NuRect(0.0f, -30.0f, 40.0f, -1.0f), whole},
        {"no width", NuRect(10.0f, 0.0f, 10.0f, 20.0f), whole},
        {"upside down", whole, NuRect(0.0f, 20.0f, 40.0f, 0.0f)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        // DrawSprite takes pointers to rectangles, so the constant case is copied first.
        NuRect source = test.Source;
        NuRect destination = test.Destination;
        EXPECT_EQ(m_Context->DrawSprite(3, &source, &destination), 0);
    }
    EXPECT_EQ(m_Context->DrawSprite(3, nullptr, &whole), 0);
    EXPECT_EQ(m_Context->DrawSprite(4, &whole, &whole), 0) << "no sprite there";
    // Every refusal above comes before the first device call, which leaves no states to restore.
    EXPECT_TRUE(Log().Calls().empty()) << "and no state changed";
    // Neither lock succeeds: the states come back all the same.
    m_Context->SetRenderState(NU_RS_ZENABLE, 1);
    // SetResult holds for later locks too, where QueueResult serves a single call. Both attempts
    // of the draw have to fail here.
    Log().SetResult("VertexBuffer::Lock", D3DERR_INVALIDCALL);
    EXPECT_EQ(m_Context->DrawSprite(3, &whole, &whole), 0);
    EXPECT_EQ(Device()->RenderState(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(Log().Count("DrawPrimitive"), 0u);
}

} // namespace
