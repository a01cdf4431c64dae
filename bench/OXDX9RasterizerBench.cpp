// The Direct3D 9 rasterizer drawing 5,000 client arrays of 100 vertices a
// frame with the state changes the render engine makes for each object
// (most of them repeated, which the render-state cache absorbs): on the
// recording back end, where only the rasterizer and the recording work, and
// on OpenGL beside raw OpenGL making the same changes and draws.
#include "BenchDX9Rasterizer.h"
#include "BenchRatio.h"
#include "NuD3D9.h"
#include "RecordingDirect3D9.h"

#include "RawOpenGL.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int DrawsPerFrame = 5000;
constexpr int VerticesPerDraw = 100;
constexpr int TargetSize = 256;
// The arrays form a grid of 8 by 8; draws beyond the 64th use them again through draw %
// GeometryCount.
constexpr int GeometryCount = 64;

// The engine's mesh vertex: position, normal, one set of coordinates.
struct Vertex {
    // Eight floats, 32 bytes. The rasterizer gets this size as its stride, and the raw side uses
    // it to turn byte offsets into vertex numbers.
    float x, y, z, nx, ny, nz, u, v;
};

// Built once, on the first call, then shared by the rasterizer and raw OpenGL, so both submit
// identical vertices.
const std::vector<std::vector<Vertex>>& Geometry()
{
    static const std::vector<std::vector<Vertex>> geometry = [] {
        std::vector<std::vector<Vertex>> all(GeometryCount);
        for (int draw = 0; draw < GeometryCount; ++draw) {
            // The remainder picks the column and the quotient the row. Array 10 is column 2, row
            // 1, which puts its centre at x = -0.45, y = -0.675.
            const float baseX = -0.9f + 1.8f * static_cast<float>(draw % 8) / 8.0f;
            const float baseY = -0.9f + 1.8f * static_cast<float>(draw / 8) / 8.0f;
            for (int index = 0; index < VerticesPerDraw; ++index) {
                // Steps of 0.7 radians on a circle of radius 0.05: the 100 vertices go round about
                // 11 times, so the strip's triangles overlap heavily. The normals point to -z,
                // straight against the scene's light.
                const float angle = static_cast<float>(index) * 0.7f;
                all[draw].push_back(Vertex{baseX + 0.05f * std::cos(angle), baseY + 0.05f * std::sin(angle), 0.5f, 0,
                                           0, -1, std::cos(angle), std::sin(angle)});
            }
        }
        return all;
    }();
    return geometry;
}

// Element [3][0] is the x translation in Direct3D's row-vector layout. It runs from 0 to 0.012 and
// differs between successive draws, so the world matrix is never a repeat within a frame. As 13
// and 64 share no factor, a pair of array and matrix comes back only after 832 draws.
NuMatrix WorldOf(int draw)
{
    NuMatrix world;
    world.Data[3][0] = 0.001f * static_cast<float>(draw % 13);
    return world;
}

// The rasterizer and one context with a light and the whole viewport.
struct RasterizerScene : BenchDX9Rasterizer {
    RasterizerScene() : BenchDX9Rasterizer(TargetSize)
    {
        // Context is null when the base could not make one. The benchmarks test for that before
        // they call Frame, which uses Context unchecked.
        if (!Context)
            return;
        OXLightData light;
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Direction = NuVector(0, 0, 1);
        Context->SetLight(0, &light);
        Context->EnableLight(0, 1);
        OXViewportData viewport;
        viewport.ViewWidth = TargetSize;
        viewport.ViewHeight = TargetSize;
        Context->SetViewport(&viewport);
    }
    // Draws one whole frame. The optional read back sits between EndScene and BackToFront, and
    // corresponds to the glReadPixels that closes the raw frame.
    void Frame(bool readBack)
    {
        Context->Clear(OX_CLEAR_COLOR | OX_CLEAR_DEPTH, 0, 1.0f, 0, 0, nullptr);
        OXDrawPrimitiveData data;
        data.VertexCount = VerticesPerDraw;
        data.Flags = OX_DP_TRANSFORM | OX_DP_LIGHT | OX_DP_TEXTURE0;
        // Position, normal and coordinates are interleaved in one array, so all three advance by a
        // whole vertex.
        data.PositionStride = data.NormalStride = data.TexCoordStride = sizeof(Vertex);
        // The changing states come from bits of the draw number: blending and depth writes flip
        // every 2 draws, culling every 4, lighting every 8. Draw 10 (binary 1010) has blending on,
        // depth writes off, cull mode 1 (none) and lighting on.
        for (int draw = 0; draw < DrawsPerFrame; ++draw) {
            // What changes from object to object, and what the engine sets again anyway.
            Context->SetRenderState(NU_RS_ALPHABLENDENABLE, (draw >> 1) & 1);
            Context->SetRenderState(NU_RS_CULLMODE, (draw >> 2) & 1 ? 2 : 1);
            Context->SetRenderState(NU_RS_LIGHTING, (draw >> 3) & 1);
            Context->SetRenderState(NU_RS_ZWRITEENABLE, (draw >> 1) & 1 ? 0 : 1);
            // From here to the texture factor the eight values never vary, so after the first draw
            // they are pure repeats. Of the 12 states set per draw, 1.375 change on average, which
            // makes about 89% of these calls redundant.
            Context->SetRenderState(NU_RS_SRCBLEND, D3DBLEND_SRCALPHA);
            Context->SetRenderState(NU_RS_DESTBLEND, D3DBLEND_INVSRCALPHA);
            Context->SetRenderState(NU_RS_ZENABLE, 1);
            Context->SetRenderState(NU_RS_SHADEMODE, 2);
            Context->SetRenderState(NU_RS_FOGENABLE, 0);
            Context->SetRenderState(NU_RS_SPECULARENABLE, 0);
            Context->SetRenderState(NU_RS_ALPHATESTENABLE, 0);
            Context->SetRenderState(NU_RS_TEXTUREFACTOR, 0xFFFFFFFF);
            Context->SetTransformMatrix(OX_MATRIX_WORLD, WorldOf(draw));
            OXMaterialData material;
            // The red part takes seven values in turn, so the material differs from that of the
            // draw before.
            material.Diffuse = NuColor(static_cast<float>(draw % 7) / 7.0f, 0.5f, 0.5f, 0.7f);
            Context->SetMaterial(&material);
            const Vertex* vertices = Geometry()[draw % GeometryCount].data();
            // The pointers address the members of the first vertex and the strides lead to the
            // rest. The casts only fit the structure's non-const fields; the arrays are shared by
            // later draws and must keep their contents.
            data.PositionPtr = const_cast<float*>(&vertices->x);
            data.NormalPtr = const_cast<float*>(&vertices->nx);
            data.TexCoordPtr = const_cast<float*>(&vertices->u);
            Context->DrawPrimitive(NU_TRIANGLESTRIP, nullptr, 0, &data);
        }
        Context->EndScene();
        if (readBack)
            ReadBack();
        Context->BackToFront(0);
    }
    // Share of render-state changes that were repeats: 880 redundant and 120 applied give 0.88.
    // With no changes counted it returns 0 rather than divide by zero.
    double HitRatio() const
    {
        const double hits = Context->m_RedundantRenderStateChanges;
        const double misses = Context->m_AppliedRenderStateChanges;
        return hits + misses > 0 ? hits / (hits + misses) : 0.0;
    }
};

// The rate flag multiplies 5,000 by the iterations and divides by the time, and the invert flag
// turns that into time per draw: a 10 ms frame shows as 2 microseconds. Raw OpenGL has no
// render-state cache and passes null, which leaves out the hit counter.
void Counters(benchmark::State& state, const RasterizerScene* scene)
{
    // Seconds per draw, shown in microseconds.
    state.counters["per_draw"] = benchmark::Counter(DrawsPerFrame, benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
    if (scene)
        state.counters["cache_hits"] = scene->HitRatio();
}

void BM_RasterizerOnRecording(benchmark::State& state)
{
    // Declared before the scene, so it is in force when the rasterizer is created and is destroyed
    // after it.
    RecordingDirect3D9Scope recording;
    RasterizerScene scene;
    if (!scene.Context) {
        state.SkipWithError("no context");
        return;
    }
    for (auto _ : state) {
        scene.Frame(false);
        // The log would grow with every frame.
        if (RecordingDevice9* device = recording.LastDevice())
            device->Log().Clear();
    }
    Counters(state, &scene);
}
BENCHMARK(BM_RasterizerOnRecording)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_RasterizerOnOpenGL(benchmark::State& state)
{
    RasterizerScene scene;
    if (!scene.Context) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    // An untimed frame first, so that work done once, such as building the geometry, stays out of
    // the measurement.
    scene.Frame(true);
    for (auto _ : state)
        scene.Frame(true);
    Counters(state, &scene);
}
// MinTime becomes part of the benchmark's name, as "/min_time:1.000"; main looks the result up
// under that full name.
BENCHMARK(BM_RasterizerOnOpenGL)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The same frame in plain OpenGL: the changing states as GL states, the
// material and world matrix as uniforms, the vertices streamed into one
// orphaned buffer.
struct RawScene {
    RawOpenGL::RawContext Context;
    RawOpenGL::RawTarget Target;
    RawOpenGL::RawMeshStream Stream;
    // Index 0 is the unlit program and 1 the lit one. The location arrays use the same index,
    // since uniform locations belong to a program.
    GLuint Programs[2] = {};
    GLint MaterialLocation[2] = {};
    GLint WorldLocation[2] = {};
    GLsizeiptr Position = 0;
    std::vector<uint32_t> Pixels = std::vector<uint32_t>(TargetSize * TargetSize);
    // Room for 4,096 vertices, 131,072 bytes: 40 draws of 3,200 bytes fit before the buffer is
    // started again.
    static constexpr GLsizeiptr BufferBytes = 4096 * sizeof(Vertex);

    RawScene()
    {
        Context.MakeCurrent();
        Target.Create(TargetSize);
        // The light is written into the shader as (0,0,-1), the reverse of the rasterizer scene's
        // direction (0,0,1). With normals of (0,0,-1) the dot product is 1, so lit vertices get
        // the full material colour.
        const char* lit = "#version 450 core\n"
                          "layout(location=0) in vec3 p; layout(location=1) in vec3 n; layout(location=4) in vec2 t;\n"
                          "uniform vec4 uMaterial; uniform mat4 uWorld; out vec4 c;\n"
                          "void main() { gl_Position = vec4(p, 1.0) * uWorld; c = uMaterial * max(dot(n, vec3(0,0,-1)), 0.0); }";
        const char* unlit = "#version 450 core\n"
                            "layout(location=0) in vec3 p; uniform vec4 uMaterial; uniform mat4 uWorld; out vec4 c;\n"
                            "void main() { gl_Position = vec4(p, 1.0) * uWorld; c = vec4(1.0); }";
        const char* fragment = "#version 450 core\n in vec4 c; out vec4 o; void main() { o = c; }";
        Programs[0] = RawOpenGL::Compile(unlit, fragment);
        Programs[1] = RawOpenGL::Compile(lit, fragment);
        for (int index = 0; index < 2; ++index) {
            MaterialLocation[index] = glGetUniformLocation(Programs[index], "uMaterial");
            WorldLocation[index] = glGetUniformLocation(Programs[index], "uWorld");
        }
        Stream.Create(BufferBytes);
        // Blend factors and the depth test stay the same for the whole run, so they are set here
        // and not in Frame.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_DEPTH_TEST);
    }
    // The GL objects are deleted in the body, with the context current, because the members,
    // Context among them, are destroyed only after it.
    ~RawScene()
    {
        Context.MakeCurrent();
        Stream.Destroy();
        glDeleteProgram(Programs[0]);
        glDeleteProgram(Programs[1]);
        Target.Destroy();
    }

    void Frame()
    {
        Context.MakeCurrent();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int draw = 0; draw < DrawsPerFrame; ++draw) {
            // The same bits of the draw number as in RasterizerScene::Frame, but handed to GL on
            // each draw whether or not the state already holds.
            if ((draw >> 1) & 1)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            if ((draw >> 2) & 1)
                glEnable(GL_CULL_FACE);
            else
                glDisable(GL_CULL_FACE);
            glDepthMask((draw >> 1) & 1 ? GL_FALSE : GL_TRUE);
            const int lit = (draw >> 3) & 1;
            // The program has to be current before the uniforms are set, as glUniform calls write
            // to the program in use.
            glUseProgram(Programs[lit]);
            glUniform4f(MaterialLocation[lit], static_cast<float>(draw % 7) / 7.0f, 0.5f, 0.5f, 0.7f);
            const NuMatrix world = WorldOf(draw);
            glUniformMatrix4fv(WorldLocation[lit], 1, GL_FALSE, &world.Data[0][0]);
            const GLsizeiptr bytes = VerticesPerDraw * sizeof(Vertex);
            // After 40 draws Position is 128,000 and another 3,200 bytes would pass the end. Fresh
            // storage then replaces the old, which pending draws can still read, and writing
            // restarts at 0. Position carries over between frames; 5,000 draws make 125 such
            // restarts.
            if (Position + bytes > BufferBytes) {
                Position = 0;
                glBufferData(GL_ARRAY_BUFFER, BufferBytes, nullptr, GL_STREAM_DRAW);
            }
            // Frame binds no buffer or vertex array itself; it relies on those left bound since
            // the constructor.
            glBufferSubData(GL_ARRAY_BUFFER, Position, bytes, Geometry()[draw % GeometryCount].data());
            // Position is a multiple of the vertex size, so the division is exact: byte 3,200 is
            // vertex 100.
            glDrawArrays(GL_TRIANGLE_STRIP, static_cast<GLint>(Position / static_cast<GLsizeiptr>(sizeof(Vertex))),
                         VerticesPerDraw);
            Position += bytes;
        }
        // Reading into client memory has to wait for the drawing to finish, so the GPU's work is
        // part of the frame time.
        glReadPixels(0, 0, TargetSize, TargetSize, GL_BGRA, GL_UNSIGNED_BYTE, Pixels.data());
    }
};

void BM_RawOpenGL(benchmark::State& state)
{
    RawScene scene;
    scene.Frame();
    for (auto _ : state)
        scene.Frame();
    Counters(state, nullptr);
}
BENCHMARK(BM_RawOpenGL)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These names carry the suffix that MinTime(1.0) adds; changing the minimum time means
    // changing them too.
    BenchRatio::PrintRatio("BM_RasterizerOnOpenGL/min_time:1.000", "BM_RawOpenGL/min_time:1.000",
                           "raw OpenGL with the same state changes (target 1.5 or less)");
    benchmark::Shutdown();
    return 0;
}
