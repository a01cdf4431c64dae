// 1,000 sprites a frame through the Direct3D 9 rasterizer on OpenGL, of one
// to twelve tiles each (textures of at most 512 texels a side), beside raw
// OpenGL drawing the same textured quads, in the same order, from one
// buffer filled once a frame.
#include "BenchDX9Rasterizer.h"
#include "BenchRatio.h"
#include "NuD3D9TestHooks.h"
#include "OXDX9SpriteSplit.h"

#include "RawOpenGL.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace {

constexpr int SpritesPerFrame = 1000;
// The raw vertex shader has half of this, 256.0, written into its text, so the two have to change
// together.
constexpr int TargetSize = 512;
constexpr UINT MaxTextureSize = 512;
// 2 to the power 9 is 512, so this must stay in step with MaxTextureSize: the rasterizer is
// limited by one and the raw side's cutting by the other.
constexpr int MaxTextureExponent = 9;
constexpr int MinimumTextureSize = 8;
constexpr double TargetRatio = 1.5;

// Sprite sizes of 1, 6, 2 and 12 tiles.
struct SpriteSize {
    int Width, Height;
};
constexpr SpriteSize SpriteSizes[] = {{64, 64}, {700, 64}, {1024, 128}, {800, 600}};
constexpr int SpriteKinds = static_cast<int>(std::size(SpriteSizes));

// Maps kinds 0 to 3 to rasterizer objects 1 to 4. Creating, loading, drawing and querying a sprite
// all go through it.
int SpriteIndex(int kind)
{
    return kind + 1;
}

// ARGB with alpha 0x80, so the sprites really blend. Red and green hold the low bytes of x and y:
// the texel at (300, 5) is 0x802C0540. The pattern repeats every 256 texels.
uint32_t Texel(int x, int y)
{
    return 0x80000000u | static_cast<uint32_t>(x & 0xFF) << 16 | static_cast<uint32_t>(y & 0xFF) << 8 | 0x40;
}

std::vector<uint32_t> SpritePixels(const SpriteSize& size)
{
    // Rows follow one another without padding. The cast makes the product a size_t before it is
    // computed.
    std::vector<uint32_t> pixels(static_cast<size_t>(size.Width) * size.Height);
    for (int y = 0; y < size.Height; ++y)
        for (int x = 0; x < size.Width; ++x)
            pixels[static_cast<size_t>(y) * size.Width + x] = Texel(x, y);
    return pixels;
}

// Where each sprite of the frame goes: its whole picture at a quarter of
// its size, spread over the target.
NuRect DestinationOf(int sprite)
{
    const SpriteSize& size = SpriteSizes[sprite % SpriteKinds];
    // The multiplication wraps at 32 bits and scatters neighbouring numbers, yet gives the same
    // places in each frame and on both sides. Sprite 1 hashes to 2654435761, so left is 101 and
    // top 327; at 700 by 64 it covers 175 by 16 pixels. Large sprites can reach past the target's
    // edge and are clipped there.
    const uint32_t hash = static_cast<uint32_t>(sprite) * 2654435761u;
    const float left = static_cast<float>(hash % (TargetSize - 100));
    const float top = static_cast<float>((hash >> 16) % (TargetSize - 80));
    return NuRect(left, top, left + static_cast<float>(size.Width / 4), top + static_cast<float>(size.Height / 4));
}

// The machine's adapter with textures of at most MaxTextureSize texels a
// side, for as long as the object lives.
struct SmallTextures {
    // Lowers the limit of the first adapter only and hands the whole list back. With no adapters
    // it changes nothing.
    SmallTextures()
    {
        std::vector<NuD3D9AdapterProfile> adapters = NuD3D9TestHooks::MachineAdapterProfiles();
        if (adapters.empty())
            return;
        adapters[0].Caps.MaxTextureWidth = adapters[0].Caps.MaxTextureHeight = MaxTextureSize;
        NuD3D9TestHooks::SetAdapterProfiles(adapters);
    }
    ~SmallTextures() { NuD3D9TestHooks::SetAdapterProfiles({}); }
};

// The rasterizer and one context on OpenGL, with the sprites loaded.
struct RasterizerSprites : SmallTextures, BenchDX9Rasterizer {
    // Becomes true only once all the sprites are created and loaded. The benchmark checks it
    // before it draws or asks for sprite data.
    bool Loaded = false;

    // SmallTextures is the first base, so the texture limit is set before BenchDX9Rasterizer is
    // constructed and lifted after that is destroyed.
    RasterizerSprites() : BenchDX9Rasterizer(TargetSize)
    {
        if (!Context)
            return;
        for (int kind = 0; kind < SpriteKinds; ++kind) {
            OXTextureDesc desc;
            desc.Flags = OX_TEXTURE_VALID | OX_TEXTURE_MANAGED | OX_TEXTURE_ALPHA;
            NuPixelFormat2ImageDesc(_32_ARGB8888, desc.Format);
            desc.Format.Width = SpriteSizes[kind].Width;
            desc.Format.Height = SpriteSizes[kind].Height;
            // The image description below only points at this vector's memory, so the vector has
            // to live through the LoadSprite call.
            std::vector<uint32_t> pixels = SpritePixels(SpriteSizes[kind]);
            NuImageDescEx image = NuArgb32ImageDesc(desc.Format.Width, desc.Format.Height);
            image.Image = reinterpret_cast<uint8_t*>(pixels.data());
            // The sprite must exist before it can be loaded. If either step fails the constructor
            // stops here and Loaded stays false.
            if (!Context->CreateObject(SpriteIndex(kind), OX_RASTERIZER_OBJ_SPRITE, &desc) ||
                !Context->LoadSprite(SpriteIndex(kind), image))
                return;
        }
        Loaded = true;
    }

    // Gives up at the first sprite that cannot be drawn, before EndScene. The benchmark tests this
    // result on its untimed first frame and ignores it in the timed loop.
    bool Frame()
    {
        Context->Clear(OX_CLEAR_COLOR | OX_CLEAR_DEPTH, 0xFF000000, 1.0f, 0, 0, nullptr);
        for (int sprite = 0; sprite < SpritesPerFrame; ++sprite) {
            const SpriteSize& size = SpriteSizes[sprite % SpriteKinds];
            NuRect source(0.0f, 0.0f, static_cast<float>(size.Width), static_cast<float>(size.Height));
            NuRect destination = DestinationOf(sprite);
            if (!Context->DrawSprite(SpriteIndex(sprite % SpriteKinds), &source, &destination))
                return false;
        }
        Context->EndScene();
        ReadBack();
        Context->BackToFront(0);
        return true;
    }
};

// The rate and invert flags together give time divided by iterations and by 1,000: a 3 ms frame
// shows as 3 microseconds per sprite. Both benchmarks report their quads, so a difference in how
// the sprites were cut would show.
void Counters(benchmark::State& state, int tilesPerFrame)
{
    // Seconds per sprite, shown in microseconds.
    state.counters["per_sprite"] = benchmark::Counter(SpritesPerFrame, benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
    state.counters["quads"] = tilesPerFrame;
}

void BM_SpritesOnOpenGL(benchmark::State& state)
{
    RasterizerSprites scene;
    if (!scene.Loaded) {
        state.SkipWithError("no OpenGL context or sprites");
        return;
    }
    // Adds up the tiles the rasterizer really made. Each of the four kinds is drawn 250 times, so
    // with 1, 6, 2 and 12 tiles the sum is 250 * 21 = 5,250.
    int quads = 0;
    for (int sprite = 0; sprite < SpritesPerFrame; ++sprite)
        quads += scene.Context->GetSpriteData(SpriteIndex(sprite % SpriteKinds))->Tiles.Size();
    if (!scene.Frame()) {
        state.SkipWithError("DrawSprite failed");
        return;
    }
    for (auto _ : state)
        scene.Frame();
    Counters(state, quads);
}
// Wall-clock time, because the frame also waits for the GPU and CPU time alone can miss that. It
// adds "/real_time" to the name that main looks up.
BENCHMARK(BM_SpritesOnOpenGL)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// A tile of a sprite as raw OpenGL keeps it: its place and its texture.
struct RawTile {
    // Place and size are in texels of the sprite. The texture can be larger than the part of the
    // picture it holds, hence its separate size.
    int x, y, Width, Height, TextureWidth, TextureHeight;
    GLuint Texture = 0;
};

// The rasterizer's vertex: screen position with rhw, diffuse, specular, one set of coordinates.
struct SpriteVertex {
    // The raw shader reads only the position and the coordinates. The other fields are there so
    // that a vertex costs as many bytes to upload as the rasterizer's.
    float x, y, z, rhw;
    uint32_t Diffuse, Specular;
    float u, v;
};
static_assert(sizeof(SpriteVertex) == 32);

// The sprites cut as the rasterizer cuts them (rows of tiles), each tile
// in a texture of its own, and the quads of the whole frame.
struct RawSprites {
    RawOpenGL::RawContext Context;
    RawOpenGL::RawTarget Target;
    GLuint Buffer = 0, Vao = 0, Program = 0;
    std::vector<RawTile> Tiles[SpriteKinds];
    // Four vertices per quad, in drawing order, while QuadTextures has one entry per quad: quad q
    // owns vertices 4q to 4q + 3. AddQuads must extend both together.
    std::vector<SpriteVertex> Vertices;
    std::vector<GLuint> QuadTextures;
    std::vector<uint32_t> Pixels = std::vector<uint32_t>(TargetSize * TargetSize);

    RawSprites()
    {
        Context.MakeCurrent();
        Target.Create(TargetSize);
        // The tiles come first, since AddQuads reads them, and the context is already current
        // because cutting creates textures.
        for (int kind = 0; kind < SpriteKinds; ++kind)
            CutSprite(kind);
        for (int sprite = 0; sprite < SpritesPerFrame; ++sprite)
            AddQuads(sprite);
        // Maps target pixels to clip space with y pointing down: x from 0 to 512 becomes -1 to 1,
        // y becomes 1 to -1. The pixel (101, 327) lands near (-0.605, -0.277). The position's
        // fourth component is ignored and w is 1.
        const char* vertex = "#version 450 core\n"
                             "layout(location=0) in vec4 p; layout(location=1) in vec2 t; out vec2 c;\n"
                             "void main() {\n"
                             "  gl_Position = vec4(p.x / 256.0 - 1.0, 1.0 - p.y / 256.0, p.z, 1.0); c = t;\n"
                             "}";
        const char* fragment = "#version 450 core\n uniform sampler2D s; in vec2 c; out vec4 o;\n"
                               "void main() { o = texture(s, c); }";
        Program = RawOpenGL::Compile(vertex, fragment);
        glGenVertexArrays(1, &Vao);
        glBindVertexArray(Vao);
        glGenBuffers(1, &Buffer);
        glBindBuffer(GL_ARRAY_BUFFER, Buffer);
        // Sized from the finished vertex list, so the quads have to be complete by now. Only
        // storage is made here; Frame fills it.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(Vertices.size() * sizeof(SpriteVertex)), nullptr,
                     GL_STREAM_DRAW);
        // The vertex array records the buffer bound at this moment, so both have to be bound
        // before these calls.
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                              reinterpret_cast<void*>(offsetof(SpriteVertex, u)));
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        // Program, blending and the disabled tests stay in force for all frames; Frame sets none
        // of them again. With no depth test the quads blend in the order they are drawn.
        glUseProgram(Program);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glActiveTexture(GL_TEXTURE0);
    }
    ~RawSprites()
    {
        Context.MakeCurrent();
        for (std::vector<RawTile>& tiles : Tiles)
            for (RawTile& tile : tiles)
                glDeleteTextures(1, &tile.Texture);
        glDeleteBuffers(1, &Buffer);
        glDeleteVertexArrays(1, &Vao);
        glDeleteProgram(Program);
        Target.Destroy();
    }

    // Cuts width and height independently and makes one tile for each pair of pieces, row by row.
    // The exponent and minimum size passed to Split bound the pieces for textures of up to 512
    // texels a side.
    void CutSprite(int kind)
    {
        const SpriteSize& size = SpriteSizes[kind];
        OXDX9SpriteSplit across;
        OXDX9SpriteSplit down;
        across.Split(size.Width, MaxTextureExponent, MinimumTextureSize);
        down.Split(size.Height, MaxTextureExponent, MinimumTextureSize);
        const std::vector<uint32_t> pixels = SpritePixels(size);
        for (int row = 0; row < down.Count; ++row)
            for (int column = 0; column < across.Count; ++column) {
                const OXDX9SpritePiece& horizontal = across.Pieces[column];
                const OXDX9SpritePiece& vertical = down.Pieces[row];
                RawTile tile{horizontal.Position, vertical.Position, horizontal.Size,
                             vertical.Size,       horizontal.TextureSize, vertical.TextureSize};
                // The vector starts out zeroed, so texels beyond the picture's part are
                // transparent black.
                std::vector<uint32_t> texels(static_cast<size_t>(tile.TextureWidth) * tile.TextureHeight);
                for (int y = 0; y < tile.Height; ++y)
                    for (int x = 0; x < tile.Width; ++x)
                        texels[static_cast<size_t>(y) * tile.TextureWidth + x] =
                            pixels[static_cast<size_t>(tile.y + y) * size.Width + tile.x + x];
                glGenTextures(1, &tile.Texture);
                glBindTexture(GL_TEXTURE_2D, tile.Texture);
                glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, tile.TextureWidth, tile.TextureHeight);
                // On a little-endian machine an ARGB value lies in memory as blue, green, red,
                // alpha, which is what GL_BGRA with unsigned bytes reads.
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tile.TextureWidth, tile.TextureHeight, GL_BGRA,
                                GL_UNSIGNED_BYTE, texels.data());
                // Nearest filtering takes a single texel, so the empty padding is not mixed into a
                // tile's edge.
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                Tiles[kind].push_back(tile);
            }
    }
    void AddQuads(int sprite)
    {
        const int kind = sprite % SpriteKinds;
        const SpriteSize& size = SpriteSizes[kind];
        const NuRect destination = DestinationOf(sprite);
        // Target pixels per sprite texel, 0.25 for all four sizes, since each side divides evenly
        // by 4. In sprite 1, whose left is 101, a tile starting at texel 512 would begin at 512 *
        // 0.25 + 101 = 229.
        const float sx = (destination.right - destination.left) / static_cast<float>(size.Width);
        const float sy = (destination.bottom - destination.top) / static_cast<float>(size.Height);
        for (const RawTile& tile : Tiles[kind]) {
            const float x0 = static_cast<float>(tile.x) * sx + destination.left;
            const float y0 = static_cast<float>(tile.y) * sy + destination.top;
            // Computed by the same formula as x0, so a tile's right edge equals the left edge of a
            // neighbour that starts there, and no gap opens between them.
            const float x1 = static_cast<float>(tile.x + tile.Width) * sx + destination.left;
            const float y1 = static_cast<float>(tile.y + tile.Height) * sy + destination.top;
            // The quad stops where the picture ends inside the texture: 60 used texels of 64 give
            // 0.9375.
            const float u1 = static_cast<float>(tile.Width) / static_cast<float>(tile.TextureWidth);
            const float v1 = static_cast<float>(tile.Height) / static_cast<float>(tile.TextureHeight);
            // Corners go round the quad, top left, bottom left, bottom right, top right, as the
            // triangle fan in Frame needs.
            for (const auto& [x, y, u, v] : {std::array{x0, y0, 0.0f, 0.0f}, std::array{x0, y1, 0.0f, v1},
                                             std::array{x1, y1, u1, v1}, std::array{x1, y0, u1, 0.0f}})
                Vertices.push_back(SpriteVertex{x, y, 0.0f, 1.0f, 0xFFFFFFFF, 0xFF000000, u, v});
            QuadTextures.push_back(tile.Texture);
        }
    }

    void Frame()
    {
        Context.MakeCurrent();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const auto bytes = static_cast<GLsizeiptr>(Vertices.size() * sizeof(SpriteVertex));
        // The vertices are the same in each frame but are uploaded again, so the cost of streaming
        // is measured. Asking for new storage first spares waiting for draws that still read the
        // old.
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, Vertices.data());
        // Zero is no tile's texture, so the first quad binds its own. After that a bind is skipped
        // when the texture is already bound.
        GLuint bound = 0;
        for (size_t quad = 0; quad < QuadTextures.size(); ++quad) {
            if (QuadTextures[quad] != bound) {
                bound = QuadTextures[quad];
                glBindTexture(GL_TEXTURE_2D, bound);
            }
            // Quad 3 starts at vertex 12. There is one draw call per tile, as each tile has its
            // own texture.
            glDrawArrays(GL_TRIANGLE_FAN, static_cast<GLint>(quad * 4), 4);
        }
        // Makes the frame last until the GPU has finished, as in the rasterizer's frame with its
        // read back.
        glReadPixels(0, 0, TargetSize, TargetSize, GL_BGRA, GL_UNSIGNED_BYTE, Pixels.data());
    }
};

void BM_RawOpenGL(benchmark::State& state)
{
    RawSprites scene;
    // Runs once untimed, as on the rasterizer's side, to keep first-use costs out of the loop.
    scene.Frame();
    for (auto _ : state)
        scene.Frame();
    Counters(state, static_cast<int>(scene.QuadTextures.size()));
}
BENCHMARK(BM_RawOpenGL)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The suffixes come from MinTime(1.0) and UseRealTime(), in that order. Both names have to
    // match the registrations for the times to be found.
    BenchRatio::PrintRatio("BM_SpritesOnOpenGL/min_time:1.000/real_time", "BM_RawOpenGL/min_time:1.000/real_time",
                           "raw OpenGL drawing the same textured quads from one buffer", TargetRatio);
    benchmark::Shutdown();
    return 0;
}
