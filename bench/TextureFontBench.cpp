// The texture fonts' hot paths beside peers measured in the same run:
// - 200 labels of 20 characters per frame through the frame's text queue,
//   drawn directly (their texts change every frame) and replayed from their
//   compiled texts (their texts stay), with the DrawPrimitive calls per
//   frame as a counter; the ratio is replayed / direct;
// - DrawString of 10,000 characters with word wrap and justification, in
//   microseconds per character, beside HarfBuzz shaping the same text in
//   DejaVu Sans at 20 pixels and breaking it greedily into lines of the
//   same width;
// - CreateFontTexture of a full 256-character set at 1024 x 1024 beside
//   stb_truetype's stbtt_BakeFontBitmap of the same face into a 1024 x 1024
//   bitmap.
#include "BenchRatio.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <harfbuzz/hb.h>
#include <stb/stb_truetype.h>

#include "InterfacePlugin.h"
#include "OX2dEntity.h"
#include "OXContext.h"
#include "OXFontManager.h"
#include "OXGlobals.h"
#include "OXParameterManager.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "OXRasterizerTypes.h"
#include "OXTexture.h"
#include "OXTextureFont.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"
#include "StubRenderContext.h"

namespace {

constexpr int kLabels = 200;
// The label format in QueueFrame is checked against this length at compile time.
constexpr int kLabelLength = 20;
constexpr int kCharacters = 10000;
// Used for both DrawString and the HarfBuzz loop, so that the two break lines at the same width.
constexpr float kLineWidth = 400.0f;
// Replaying should take at most half the time of drawing directly.
constexpr double kReplayTarget = 0.5;
constexpr double kLayoutTarget = 1.0;
// Ours fills a 32-bit texture of 4 MB and its mip chain and draws each cell
// through a 24-bit picture as GDI does; stb bakes 8-bit coverage alone.
constexpr double kTextureTarget = 4.5;

// Hands out scratch vertices and counts the draws.
class CountingRenderContext : public StubRenderContext
{
public:
    explicit CountingRenderContext(OXContext* context) : StubRenderContext(context, "Counting") {}
    // A vertex is 12 floats, 48 bytes: position from float 0, the two 32-bit colours in floats 4
    // and 5, texture coordinates from 6 and the normal from 8. The colour of vertex 2, for
    // example, lies at float 2 * 12 + 4 = 28. The returned structure and its arrays are reused, so
    // they hold only until the next request.
    OXDrawPrimitiveData* GetDrawPrimitiveStructure(uint32_t flags, int count) override
    {
        m_Vertices.resize(static_cast<size_t>(count) * 12);
        // Clears whatever the previous request left in the fields that are not set below.
        m_Data = OXDrawPrimitiveData();
        m_Data.VertexCount = count;
        m_Data.Flags = flags;
        m_Data.PositionPtr = m_Vertices.data();
        m_Data.PositionStride = 48;
        m_Data.ColorPtr = m_Vertices.data() + 4;
        m_Data.ColorStride = 48;
        m_Data.SpecularColorPtr = m_Vertices.data() + 5;
        m_Data.SpecularColorStride = 48;
        m_Data.TexCoordPtr = m_Vertices.data() + 6;
        m_Data.TexCoordStride = 48;
        m_Data.NormalPtr = m_Vertices.data() + 8;
        m_Data.NormalStride = 48;
        return &m_Data;
    }
    // Kept apart from the vertices, so a caller can hold both at once; the next index request may
    // move or overwrite the array.
    uint16_t* GetDrawPrimitiveIndices(int count) override
    {
        m_Indices.resize(static_cast<size_t>(count));
        return m_Indices.data();
    }
    // Draws nothing and reports 1, so the benchmarks time the text code and not a rasterizer. The
    // counts run on until a caller resets them, as LabelsPerFrame does with Draws.
    int DrawPrimitive(NU_PRIMITIVE_TYPE, uint16_t*, int count, OXDrawPrimitiveData*) override
    {
        ++Draws;
        Indices += count;
        return 1;
    }
    int GetWidth() override { return 1024; }
    int GetHeight() override { return 768; }
    void GetViewRect(NuRect* rect) override { *rect = NuRect(0, 0, 1024, 768); }

    long Draws = 0;
    long Indices = 0;

private:
    OXDrawPrimitiveData m_Data;
    std::vector<float> m_Vertices;
    std::vector<uint16_t> m_Indices;
};

class Environment
{
public:
    Environment()
    {
        OXStartUp();
        RegisterRenderEngineClasses();
        // Discovery is pointed at a directory of the benchmark's own, so that it does not pick up
        // rasterizers installed elsewhere. An existing directory is kept as it is, so nothing
        // should be put into it.
        const std::filesystem::path empty = std::filesystem::temp_directory_path() / "TextureFontBench-empty";
        std::filesystem::create_directories(empty);
        GetRasterizerDiscovery().DiscoverRasterizers((empty.string() + "/").c_str());
        OXGetPluginManager()->RegisterStaticPlugin("Interface", GetInterfacePluginInfoCount, GetInterfacePluginInfo,
                                                   nullptr, RegisterInterfaceDeclarations);
        OXCreateContext(&m_Context, nullptr, 0, 0);
        new ROXRenderManager(m_Context);
        // Managers belong to a context, so the font manager can be fetched only once the context
        // has been created.
        Manager = dynamic_cast<OXFontManager*>(m_Context->GetManagerByGuid(FONT_MANAGER_GUID));
        Render = new CountingRenderContext(m_Context);
        const int face = FaceIndex("DejaVu Sans");
        OXTexture* texture = Manager->CreateFontTexture(face, 2, 0, 400, 0, 0, 0, 0, 0);
        NuRect bounds;
        const Nu2DVector grid(16, 8);
        FontIndex = Manager->CreateTextureFont("Bench", texture, &bounds, &grid, 0, 0, 0.3f);
        // One entity per label, kept for the whole run, so that label n is queued under the same
        // ID in every frame.
        for (int label = 0; label < kLabels; ++label)
            Labels.push_back(OX2dEntity::Cast(m_Context->CreateObject(OX2dEntity::ClassID)));
    }
    // Undoes the constructor in reverse: the render context goes while the context it was made
    // with still exists, then that context, then the engine.
    ~Environment()
    {
        delete Render;
        OXCloseContext(m_Context);
        OXShutdown();
    }

    // Looks the name up in the enum registered for the font name parameter type and returns the
    // value stored beside it, which need not be its position. The result is -1 when the enum is
    // missing or has no such name; the comparison is exact and case-sensitive.
    int FaceIndex(const char* name)
    {
        OXParameterManager* parameters = m_Context->GetParameterManager();
        const OXEnumStruct* faces = parameters->GetEnumDescByType(parameters->ParameterGuidToType(OXTYPE_FONTNAME));
        for (int index = 0; faces && index < faces->Count; ++index)
            if (std::strcmp(faces->Names[index], name) == 0)
                return faces->Values[index];
        return -1;
    }

    OXContext* Context() const { return m_Context; }

    OXFontManager* Manager = nullptr;
    CountingRenderContext* Render = nullptr;
    int FontIndex = 0;
    std::vector<OX2dEntity*> Labels;

private:
    OXContext* m_Context = nullptr;
};

// Built on the first call and shared by all benchmarks that use it, then destroyed after main
// returns. The callers fetch it before their timed loops, so the engine's start is not measured;
// the HarfBuzz and stb benchmarks do not need it.
Environment& Env()
{
    static Environment environment;
    return environment;
}

std::string Prose(int characters)
{
    static const char* words[] = { "the", "texture", "font", "lays", "out",      "every", "label",     "of",
                                   "a",   "game",    "menu", "with", "wrapping", "and",   "justified", "lines" };
    std::string text;
    for (int word = 0; static_cast<int>(text.size()) < characters; ++word) {
        // 7 and 16 have no common factor, so all sixteen words come up before one repeats: "the of
        // justified every wrapping" and so on. The text is the same on every call, which gives
        // both layout benchmarks equal input.
        text += words[(word * 7) % 16];
        text += ' ';
    }
    // The loop ends on a whole word and may overshoot; the cut gives the exact length, possibly in
    // the middle of a word.
    text.resize(static_cast<size_t>(characters));
    return text;
}

// One frame in the order the manager is driven: PreProcess, then all labels queued, then a single
// DrawTexts2D for the lot.
void QueueFrame(bool changing, long frame)
{
    Environment& env = Env();
    env.Manager->PreProcess();
    char text[32];
    for (int label = 0; label < kLabels; ++label) {
        // The modulo keeps the number within eight digits, so the length stays 20 however long the
        // run: label 3 in frame 12 reads "Score00003: 00000012". With changing false the number is
        // 0 and each label's text stays the same.
        std::snprintf(text, sizeof(text), "Score%05d: %08d", label, changing ? static_cast<int>(frame % 100000000) : 0);
        static_assert(sizeof("Score00000: 00000000") - 1 == kLabelLength);
        // Four columns 250 apart and fifty rows of 15, which fit the 1024 x 768 view. Label 7 is
        // in column 3, row 1: left 760, top 15, right 1000, bottom 30.
        const NuRect rect(10.0f + static_cast<float>(label % 4) * 250.0f, static_cast<float>(label / 4) * 15.0f,
                          250.0f + static_cast<float>(label % 4) * 250.0f,
                          static_cast<float>(label / 4) * 15.0f + 15.0f);
        env.Manager->QueueText(env.Labels[static_cast<size_t>(label)]->GetID(), env.FontIndex, text, Nu2DVector(1, 1),
                               0xFFFFFFFF, 0xFF000000, ALIGN_LEFT | ALIGN_TOP, &rect, nullptr, 0);
    }
    env.Manager->DrawTexts2D(env.Render);
}

void LabelsPerFrame(benchmark::State& state, bool changing)
{
    Environment& env = Env();
    long frame = 0;
    // Untimed frames first, so that one-time work on new labels is over before timing starts.
    // Draws is cleared after them, or they would raise the per-frame count.
    for (int warm = 0; warm < 3; ++warm)
        QueueFrame(changing, ++frame);
    env.Render->Draws = 0;
    for (auto _ : state)
        QueueFrame(changing, ++frame);
    // The lower bound of 1 avoids a division by zero when no iteration ran.
    state.counters["draws_per_frame"] =
        static_cast<double>(env.Render->Draws) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}

void BM_LabelsDirect(benchmark::State& state) { LabelsPerFrame(state, true); }
void BM_LabelsReplayed(benchmark::State& state) { LabelsPerFrame(state, false); }

void BM_DrawStringWrappedJustified(benchmark::State& state)
{
    Environment& env = Env();
    OXTextureFont* font = env.Manager->GetFont(env.FontIndex);
    const std::string text = Prose(kCharacters);
    for (auto _ : state) {
        // Made anew in each iteration because DrawString takes it by pointer. The height leaves
        // ample room for all the lines.
        NuRect rect(0, 0, kLineWidth, 100000);
        font->DrawString(env.Render, nullptr, text.c_str(), ALIGN_LEFT | ALIGN_TOP, &rect, nullptr,
                         TEXT_WORDWRAP | TEXT_JUSTIFIED, 1);
    }
    // The rate is characters per second and kInvert turns it into seconds per character: 100
    // iterations in 0.5 s are 1,000,000 characters, 2,000,000 per second, so 0.5 microseconds
    // each.
    state.counters["time_per_char"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCharacters,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

std::string FaceFile()
{
    std::string path;
    // The format has no newline, so the output is the bare path, joined from as many reads as it
    // takes. When the pipe cannot be opened the path stays empty, and FaceBytes then returns no
    // bytes.
    if (FILE* pipe = popen("fc-match -f '%{file}' 'DejaVu Sans'", "r")) {
        char buffer[1024];
        while (std::fgets(buffer, sizeof(buffer), pipe))
            path += buffer;
        pclose(pipe);
    }
    return path;
}

std::vector<unsigned char> FaceBytes()
{
    std::ifstream file(FaceFile(), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void BM_HarfBuzzShapeAndBreak(benchmark::State& state)
{
    const std::vector<unsigned char> bytes = FaceBytes();
    // Read-only mode lets HarfBuzz use the vector's memory in place, so bytes must outlive the
    // blob.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    // Sets 20 pixels per em in units of 1/64 pixel, which is why the advances are divided by 64
    // below: 640 units are 10 pixels.
    hb_font_set_scale(font, 20 * 64, 20 * 64);
    const std::string text = Prose(kCharacters);
    hb_buffer_t* buffer = hb_buffer_create();
    for (auto _ : state) {
        // Reset also drops the segment properties, so text and guess are both supplied again each
        // time.
        hb_buffer_reset(buffer);
        hb_buffer_add_utf8(buffer, text.c_str(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        // Greedy breaking at spaces into lines of the same width.
        float line = 0.0f;
        // Width from the last space on, that space included; it is what moves to the next line on
        // overflow. With line at 395 and sinceBreak at 30, an advance of 10 gives 405, over 400,
        // so a new line starts at 40.
        float sinceBreak = 0.0f;
        int lines = 1;
        for (unsigned glyph = 0; glyph < count; ++glyph) {
            const float advance = static_cast<float>(positions[glyph].x_advance) / 64.0f;
            // A cluster is a byte offset into the UTF-8 input. It can index text directly because
            // the prose is plain ASCII.
            if (text[infos[glyph].cluster] == ' ')
                sinceBreak = 0.0f;
            line += advance;
            sinceBreak += advance;
            if (line > kLineWidth) {
                ++lines;
                line = sinceBreak;
            }
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["time_per_char"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCharacters,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    // The objects are released in the reverse of their creation, all before bytes goes out of
    // scope.
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}

void BM_CreateFontTexture1024(benchmark::State& state)
{
    Environment& env = Env();
    const int face = env.FaceIndex("DejaVu Sans");
    for (auto _ : state) {
        OXTexture* texture = env.Manager->CreateFontTexture(face, 8, 1, 400, 0, 0, 0, 1, 0);
        // Only the creation is timed. The clean-up keeps fonts and textures from piling up over
        // the iterations, and the font goes first because its name is read from the texture.
        state.PauseTiming();
        if (texture) {
            env.Manager->DeleteSystemFont(texture->GetName());
            env.Context()->DestroyObject(texture);
        }
        state.ResumeTiming();
    }
}

void BM_StbBakeFontBitmap1024(benchmark::State& state)
{
    const std::vector<unsigned char> bytes = FaceBytes();
    std::vector<unsigned char> pixels(1024 * 1024);
    // One entry for each of the 256 characters baked from code 0; the call below writes that many.
    stbtt_bakedchar characters[256];
    for (auto _ : state)
        benchmark::DoNotOptimize(
            stbtt_BakeFontBitmap(bytes.data(), 0, 40.0f, pixels.data(), 1024, 1024, 0, 256, characters));
}

BENCHMARK(BM_LabelsDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelsReplayed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawStringWrappedJustified)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HarfBuzzShapeAndBreak)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateFontTexture1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbBakeFontBitmap1024)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchRatio::PrintRatio("BM_LabelsReplayed", "BM_LabelsDirect", "the same labels drawn directly", kReplayTarget);
    // Both sides lay out the same 10,000 characters per iteration, so the ratio of iteration times
    // is also the ratio per character.
    BenchRatio::PrintRatio("BM_DrawStringWrappedJustified", "BM_HarfBuzzShapeAndBreak",
                           "HarfBuzz shaping with greedy line breaking", kLayoutTarget);
    BenchRatio::PrintRatio("BM_CreateFontTexture1024", "BM_StbBakeFontBitmap1024",
                           "stb_truetype's stbtt_BakeFontBitmap", kTextureTarget);
    benchmark::Shutdown();
    return 0;
}
