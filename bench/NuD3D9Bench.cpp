// The Direct3D-9-shaped layer beside raw OpenGL doing the same work in the
// same run: 5,000 draws a frame of 100-vertex lists with texture, blend,
// cull and lighting changes; 1024x1024 texture uploads through a lock; the
// fixed-function program cache's lookup.
#include "BenchRatio.h"
#include "NuD3D9.h"
#include "NuD3D9Formats.h"
#include "NuGLFixedFunction.h"

#include "RawOpenGL.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using RawOpenGL::Compile;
using RawOpenGL::RawContext;

// Each subject is timed beside a peer that does matching work, and main prints the ratio of the
// two times. LayerScene and RawScene draw the shared Geometry with matching state changes, stream
// it through a buffer of 4096 vertices and end a frame by reading the target back. The upload pair
// replaces the texels of a single texture, and the lookup pair cycles through sixteen keys. Setup
// stays ahead of the timed loops, and the ratios are asked for after the run, by the exact names
// under which the benchmarks are registered.
constexpr int DrawsPerFrame = 5000;
constexpr int VerticesPerDraw = 99; // 33 triangles
constexpr int TargetSize = 256;

// The member order has to follow VertexFVF: position, normal, then one pair of texture
// coordinates. Eight floats make 32 bytes, which is also the stream's stride.
struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};
constexpr DWORD VertexFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// Places a circle of radius 0.03 in one cell of a 50 by 50 grid, so that the vertices can serve as
// clip-space positions without a transform. Draw 53 falls in column 3 of row 1, which gives baseX
// = -0.9 + 1.8 * 3 / 50 = -0.792 and baseY = -0.864.
std::vector<Vertex> MakeGeometry(int draw)
{
    std::vector<Vertex> vertices(VerticesPerDraw);
    const float baseX = -0.9f + 1.8f * static_cast<float>(draw % 50) / 50.0f;
    const float baseY = -0.9f + 1.8f * static_cast<float>((draw / 50) % 50) / 50.0f;
    for (int index = 0; index < VerticesPerDraw; ++index) {
        // Steps of 0.7 radians make every three successive vertices a counterclockwise triangle
        // with y up. D3DCULL_CW and OpenGL's default back-face culling both keep that winding, so
        // culling changes the state but not the picture.
        const float angle = static_cast<float>(index) * 0.7f;
        vertices[index] = Vertex{baseX + 0.03f * std::cos(angle), baseY + 0.03f * std::sin(angle), 0.5f, 0, 0, -1,
                                 std::cos(angle), std::sin(angle)};
    }
    return vertices;
}

const std::vector<std::vector<Vertex>>& Geometry()
{
    // Built on the first call, which comes from the untimed first frame, so the timed frames only
    // read it.
    static const std::vector<std::vector<Vertex>> geometry = [] {
        std::vector<std::vector<Vertex>> all;
        // Both Frame methods index this with draw % 64, so the count here and that divisor have to
        // change together.
        for (int draw = 0; draw < 64; ++draw)
            all.push_back(MakeGeometry(draw));
        return all;
    }();
    return geometry;
}

// Owns one reference to each interface it holds. If no device can be created, Device stays null,
// and callers must test it before they call Frame or use the device.
struct LayerScene {
    IDirect3D9* Direct3D = nullptr;
    IDirect3DDevice9* Device = nullptr;
    IDirect3DTexture9* Textures[2] = {};
    IDirect3DVertexBuffer9* Buffer = nullptr;
    IDirect3DSurface9* Copy = nullptr;
    // Next free place in Buffer, counted in vertices rather than bytes, and carried over from one
    // frame to the next.
    UINT Position = 0;

    LayerScene()
    {
        Direct3D = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS parameters{};
        parameters.BackBufferWidth = TargetSize;
        parameters.BackBufferHeight = TargetSize;
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        parameters.Windowed = TRUE;
        parameters.EnableAutoDepthStencil = TRUE;
        parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
        // A null Direct3D short-circuits the call. Returning here leaves the textures, Buffer and
        // Copy null, which the destructor allows for.
        if (!Direct3D || FAILED(Direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                                       &parameters, &Device)))
            return;
        for (IDirect3DTexture9*& texture : Textures) {
            Device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
            D3DLOCKED_RECT locked{};
            texture->LockRect(0, &locked, nullptr, 0);
            // The size comes from Pitch because a locked row may be longer than 64 * 4 bytes. One
            // repeated byte gives all four channels the same value, and alpha below 255 makes
            // blending have an effect.
            std::memset(locked.pBits, &texture == &Textures[0] ? 0x80 : 0xC0, 64 * static_cast<size_t>(locked.Pitch));
            texture->UnlockRect(0);
        }
        // The 4096 vertices take 131,072 bytes, and Frame wraps at the same number. The discard
        // and no-overwrite locks used there need a dynamic buffer.
        Device->CreateVertexBuffer(4096 * sizeof(Vertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, VertexFVF,
                                   D3DPOOL_DEFAULT, &Buffer, nullptr);
        // GetRenderTargetData needs a system-memory surface of the same size and format as the
        // render target.
        Device->CreateOffscreenPlainSurface(TargetSize, TargetSize, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &Copy, nullptr);
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
        // The light shines along +z and the normals point along -z, so the diffuse factor is 1, as
        // it is in the dot product of RawScene's lit shader.
        light.Direction = D3DVECTOR{0, 0, 1};
        Device->SetLight(0, &light);
        Device->LightEnable(0, TRUE);
        Device->SetFVF(VertexFVF);
        Device->SetStreamSource(0, Buffer, 0, sizeof(Vertex));
        Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
    // Resources go before the device that made them, and the device before the Direct3D object.
    // The null tests cover a constructor that returned early.
    ~LayerScene()
    {
        if (Copy)
            Copy->Release();
        if (Buffer)
            Buffer->Release();
        for (IDirect3DTexture9* texture : Textures)
            if (texture)
                texture->Release();
        if (Device)
            Device->Release();
        if (Direct3D)
            Direct3D->Release();
    }

    // The low four bits of the draw number choose texture, blending, culling and lighting, so the
    // states repeat every 16 draws. Draw 13, binary 1101, uses the second texture with blending
    // off, culling on and lighting on. RawScene::Frame decodes the same bits, and a change to one
    // must be made in the other.
    void Frame()
    {
        Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        Device->BeginScene();
        for (int draw = 0; draw < DrawsPerFrame; ++draw) {
            Device->SetTexture(0, Textures[draw & 1]);
            Device->SetRenderState(D3DRS_ALPHABLENDENABLE, (draw >> 1) & 1);
            Device->SetRenderState(D3DRS_CULLMODE, (draw >> 2) & 1 ? D3DCULL_CW : D3DCULL_NONE);
            Device->SetRenderState(D3DRS_LIGHTING, (draw >> 3) & 1);
            D3DMATERIAL9 material{};
            // Red steps through sevenths, so the material differs between successive draws. As 7
            // and 16 share no factor, material and states repeat together only after 112 draws.
            material.Diffuse = D3DCOLORVALUE{static_cast<float>(draw % 7) / 7.0f, 0.5f, 0.5f, 0.7f};
            Device->SetMaterial(&material);
            // 41 draws fill 4059 vertices. The next would end at 4158, past 4096, so it starts
            // again at 0.
            const bool fits = Position + VerticesPerDraw <= 4096;
            if (!fits)
                Position = 0;
            void* data = nullptr;
            // No-overwrite promises to leave alone the vertices that earlier draws may still be
            // reading. Once the position wraps that promise would be false, so discard asks for
            // fresh contents instead.
            Buffer->Lock(Position * sizeof(Vertex), VerticesPerDraw * sizeof(Vertex), &data,
                         fits ? D3DLOCK_NOOVERWRITE : D3DLOCK_DISCARD);
            std::memcpy(data, Geometry()[draw % 64].data(), VerticesPerDraw * sizeof(Vertex));
            Buffer->Unlock();
            Device->DrawPrimitive(D3DPT_TRIANGLELIST, Position, VerticesPerDraw / 3);
            Position += VerticesPerDraw;
        }
        Device->EndScene();
        IDirect3DSurface9* backBuffer = nullptr;
        // The readback makes the frame's time include the drawing itself, not just the queuing of
        // commands. GetBackBuffer adds a reference, which has to be released in every frame.
        Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
        Device->GetRenderTargetData(backBuffer, Copy);
        backBuffer->Release();
    }
};

// Context is declared first, so it is constructed before the other members and destroyed after
// them.
struct RawScene {
    RawContext Context;
    RawOpenGL::RawTarget Target;
    RawOpenGL::RawMeshStream Stream;
    GLuint Programs[2] = {};
    GLuint Textures[2] = {};
    GLint MaterialLocation[2] = {};
    // Counted in bytes here, unlike the vertex count in LayerScene.
    GLsizeiptr Position = 0;
    // Allocated once, so that reading back does not allocate memory inside the timed loop.
    std::vector<uint32_t> Pixels = std::vector<uint32_t>(TargetSize * TargetSize);

    RawScene()
    {
        Context.MakeCurrent();
        Target.Create(TargetSize);
        const char* vertex = "#version 450 core\n"
                             "layout(location=0) in vec3 p; layout(location=1) in vec3 n; layout(location=4) in vec2 t;\n"
                             "uniform vec4 uMaterial; out vec4 c; out vec2 uv;\n"
                             "void main() { gl_Position = vec4(p, 1.0); c = uMaterial * max(dot(n, vec3(0,0,-1)), 0.0); uv = t; }";
        // The output does not depend on uMaterial, so the linker may drop the uniform. Its
        // location is then -1, and glUniform4f silently ignores that value, which lets Frame set
        // the material for either program.
        const char* unlitVertex = "#version 450 core\n"
                                  "layout(location=0) in vec3 p; layout(location=4) in vec2 t; uniform vec4 uMaterial;\n"
                                  "out vec4 c; out vec2 uv; void main() { gl_Position = vec4(p, 1.0); c = vec4(1.0); uv = t; }";
        const char* fragment = "#version 450 core\n in vec4 c; in vec2 uv; uniform sampler2D s; out vec4 o;\n"
                               "void main() { o = texture(s, uv) * c; }";
        // The index is the lighting bit that Frame computes: 0 is unlit, 1 is lit.
        Programs[0] = Compile(unlitVertex, fragment);
        Programs[1] = Compile(vertex, fragment);
        for (int index = 0; index < 2; ++index)
            MaterialLocation[index] = glGetUniformLocation(Programs[index], "uMaterial");
        glGenTextures(2, Textures);
        std::vector<uint32_t> texels(64 * 64);
        for (int index = 0; index < 2; ++index) {
            std::fill(texels.begin(), texels.end(), index ? 0xC0C0C0C0u : 0x80808080u);
            glBindTexture(GL_TEXTURE_2D, Textures[index]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
            // Only level 0 exists. The default minifying filter expects mipmaps and would leave
            // the texture incomplete.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        }
        // Frame binds neither a buffer nor a vertex array, so it depends on the bindings in force
        // once construction is done.
        Stream.Create(4096 * sizeof(Vertex));
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_DEPTH_TEST);
    }
    ~RawScene()
    {
        // The deletions act on the current context, which may be another one by now.
        Context.MakeCurrent();
        Stream.Destroy();
        glDeleteTextures(2, Textures);
        glDeleteProgram(Programs[0]);
        glDeleteProgram(Programs[1]);
        Target.Destroy();
    }

    void Frame()
    {
        Context.MakeCurrent();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int draw = 0; draw < DrawsPerFrame; ++draw) {
            glBindTexture(GL_TEXTURE_2D, Textures[draw & 1]);
            if ((draw >> 1) & 1)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            if ((draw >> 2) & 1)
                glEnable(GL_CULL_FACE);
            else
                glDisable(GL_CULL_FACE);
            const int lit = (draw >> 3) & 1;
            glUseProgram(Programs[lit]);
            glUniform4f(MaterialLocation[lit], static_cast<float>(draw % 7) / 7.0f, 0.5f, 0.5f, 0.7f);
            const GLsizeiptr bytes = VerticesPerDraw * sizeof(Vertex);
            // A draw takes 99 * 32 = 3168 bytes. After 41 draws Position is 129,888, and one more
            // would reach 133,056, past 131,072. Giving the buffer new storage leaves the old
            // contents to draws still in flight, as the discard lock does.
            if (Position + bytes > static_cast<GLsizeiptr>(4096 * sizeof(Vertex))) {
                Position = 0;
                glBufferData(GL_ARRAY_BUFFER, 4096 * sizeof(Vertex), nullptr, GL_STREAM_DRAW);
            }
            glBufferSubData(GL_ARRAY_BUFFER, Position, bytes, Geometry()[draw % 64].data());
            // The first vertex is the byte offset divided by the stride: 3168 / 32 = 99 for the
            // second draw in the buffer.
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(Position / static_cast<GLsizeiptr>(sizeof(Vertex))), VerticesPerDraw);
            Position += bytes;
        }
        // Reading into client memory waits for the drawing to finish, matching the layer's
        // readback.
        glReadPixels(0, 0, TargetSize, TargetSize, GL_BGRA, GL_UNSIGNED_BYTE, Pixels.data());
    }
};

void PerDrawCounter(benchmark::State& state)
{
    // Seconds per draw, shown in microseconds.
    state.counters["per_draw"] = benchmark::Counter(DrawsPerFrame, benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
}

void BM_LayerDraws(benchmark::State& state)
{
    LayerScene scene;
    if (!scene.Device) {
        state.SkipWithError("no device");
        return;
    }
    // An untimed frame builds Geometry and takes the cost of first use out of the measurement.
    scene.Frame();
    for (auto _ : state)
        scene.Frame();
    PerDrawCounter(state);
}
// MinTime adds "/min_time:1.000" to the registered name, and main spells that suffix out when it
// asks for the ratio.
BENCHMARK(BM_LayerDraws)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_RawOpenGLDraws(benchmark::State& state)
{
    RawScene scene;
    scene.Frame();
    for (auto _ : state)
        scene.Frame();
    PerDrawCounter(state);
}
BENCHMARK(BM_RawOpenGLDraws)->Unit(benchmark::kMillisecond)->MinTime(1.0);

constexpr int UploadSide = 1024;

void BM_LayerUpload(benchmark::State& state)
{
    // The argument is the format's numeric value, 21 for A8R8G8B8 and 23 for R5G6B5, and it
    // becomes the suffix of the benchmark's name.
    const D3DFORMAT format = static_cast<D3DFORMAT>(state.range(0));
    const int bytesPerPixel = format == D3DFMT_R5G6B5 ? 2 : 4;
    LayerScene scene;
    IDirect3DTexture9* texture = nullptr;
    if (!scene.Device || FAILED(scene.Device->CreateTexture(UploadSide, UploadSide, 1, 0, format, D3DPOOL_MANAGED,
                                                            &texture, nullptr))) {
        state.SkipWithError("no texture");
        return;
    }
    std::vector<uint8_t> image(static_cast<size_t>(UploadSide) * UploadSide * bytesPerPixel, 0x5A);
    // Neither upload benchmark waits for the GPU, so the times are what the calls cost the caller.
    for (auto _ : state) {
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        // A single copy for all rows relies on the pitch being exactly the row size: 4096 bytes at
        // four bytes per pixel, 2048 at two.
        std::memcpy(locked.pBits, image.data(), image.size());
        texture->UnlockRect(0);
    }
    texture->Release();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(image.size()));
}
BENCHMARK(BM_LayerUpload)->Arg(D3DFMT_A8R8G8B8)->Arg(D3DFMT_R5G6B5)->Unit(benchmark::kMillisecond);

// With a second argument of 1 the pixels are first written into memory of
// its own, as a locked rectangle makes the caller do: the copy that no
// upload through a lock can avoid, measured beside the layer.
void BM_RawOpenGLUpload(benchmark::State& state)
{
    const bool sixteen = state.range(0) == D3DFMT_R5G6B5;
    const bool copyFirst = state.range(1) != 0;
    RawContext context;
    context.MakeCurrent();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The storage is allocated once, so the loop measures only the replacement of its contents.
    glTexStorage2D(GL_TEXTURE_2D, 1, sixteen ? GL_RGB565 : GL_RGBA8, UploadSide, UploadSide);
    std::vector<uint8_t> image(static_cast<size_t>(UploadSide) * UploadSide * (sixteen ? 2 : 4), 0x5A);
    std::vector<uint8_t> staging(copyFirst ? image.size() : 0);
    for (auto _ : state) {
        const uint8_t* pixels = image.data();
        if (copyFirst) {
            std::memcpy(staging.data(), image.data(), image.size());
            pixels = staging.data();
        }
        // These format and type pairs describe the same bytes in memory as the two Direct3D
        // formats, so both sides upload identical images.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, UploadSide, UploadSide, sixteen ? GL_RGB : GL_BGRA,
                        sixteen ? GL_UNSIGNED_SHORT_5_6_5 : GL_UNSIGNED_BYTE, pixels);
    }
    glDeleteTextures(1, &texture);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(image.size()));
}
BENCHMARK(BM_RawOpenGLUpload)
    ->Args({D3DFMT_A8R8G8B8, 0})
    ->Args({D3DFMT_R5G6B5, 0})
    ->Args({D3DFMT_R5G6B5, 1})
    ->Unit(benchmark::kMillisecond);

// The lookup of a program by the key of the current state, against a hash
// map keyed by a plain integer.
void BM_ProgramCacheLookup(benchmark::State& state)
{
    RawContext context;
    context.MakeCurrent();
    NuGLProgramCache cache;
    NuGLDeviceState deviceState{};
    deviceState.SetDefaults(true, 64, 64);
    NuGLVertexLayout layout{};
    layout.Valid = NuD3D9DeclarationFromFVF(VertexFVF, layout.Elements);
    std::vector<NuGLShaderKey> keys;
    // Each bit of variant drives one render state. Variant 5, binary 0101, turns on lighting and
    // specular and leaves fog and alpha test off.
    for (int variant = 0; variant < 16; ++variant) {
        deviceState.RenderStates[D3DRS_LIGHTING] = variant & 1;
        deviceState.RenderStates[D3DRS_FOGENABLE] = (variant >> 1) & 1;
        deviceState.RenderStates[D3DRS_SPECULARENABLE] = (variant >> 2) & 1;
        deviceState.RenderStates[D3DRS_ALPHATESTENABLE] = (variant >> 3) & 1;
        keys.push_back(NuGLBuildShaderKey(deviceState, layout));
        // Looks each key up once ahead of the loop, so the timed calls repeat lookups already
        // made.
        cache.Find(keys.back());
    }
    size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.Find(keys[index]));
        // The mask wraps 15 back to 0 and works because the number of keys is a power of two.
        index = (index + 1) & 15;
    }
    // Runs while the context is still current, since context is destroyed only when the function
    // returns.
    cache.Clear(true);
}
BENCHMARK(BM_ProgramCacheLookup);

void BM_StringMapLookup(benchmark::State& state)
{
    // Keys of the program key's size, in a standard hash map.
    std::unordered_map<std::string, int> map;
    std::vector<std::string> keys;
    for (int key = 0; key < 16; ++key) {
        // The keys share a long prefix and differ only in their last one or two characters, so a
        // comparison has to read to the end to tell them apart.
        keys.push_back(std::string(sizeof(NuGLShaderKey), 'k') + std::to_string(key));
        map[keys.back()] = key;
    }
    size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(keys[index]));
        index = (index + 1) & 15;
    }
}
BENCHMARK(BM_StringMapLookup);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered ones character for character, arguments and suffixes
    // included.
    BenchRatio::PrintRatio("BM_LayerDraws/min_time:1.000", "BM_RawOpenGLDraws/min_time:1.000",
                           "raw OpenGL (target 1.5 or less)");
    BenchRatio::PrintRatio("BM_LayerUpload/21", "BM_RawOpenGLUpload/21/0", "glTexSubImage2D, A8R8G8B8 (target 1.5 or less)");
    BenchRatio::PrintRatio("BM_LayerUpload/23", "BM_RawOpenGLUpload/23/0", "glTexSubImage2D, R5G6B5 (target 1.5 or less)");
    BenchRatio::PrintRatio("BM_LayerUpload/23", "BM_RawOpenGLUpload/23/1",
                           "a copy and glTexSubImage2D, R5G6B5 (no target: the lower bound of an upload through a lock)");
    BenchRatio::PrintRatio("BM_ProgramCacheLookup", "BM_StringMapLookup",
                           "std::unordered_map<std::string> of keys as long (target 1.5 or less)");
    benchmark::Shutdown();
    return 0;
}
