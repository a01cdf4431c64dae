// "Texture Load" of 100 textures from 1024 x 1024 TGA files, on the blocks'
// workers against the floor of loading them at once: the time the engine
// thread spends in the blocks until every texture is loaded (its processor
// time), frames of polling included and the rest of each 16 ms frame left
// out. A frame's worst time is reported beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchRatio.h"
#include "BmpReader.h"
#include "NarrativesDeclarations.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "OXTexture.h"
#include "PcxReader.h"
#include "PictureReaderInfos.h"
#include "ROXClassRegistration.h"
#include "TgaReader.h"

namespace {

constexpr OXGUID TextureLoadGuid(0x00E85AB1, 0x312A731C);
constexpr int Loads = 100;
constexpr int Side = 1024;
// Each iteration goes round the files with load % Files, so with 100 loads and 4 files every file
// is read 25 times.
constexpr int Files = 4;
// The rest of a frame, in which the workers go on.
constexpr int FrameMilliseconds = 16;

int NarrativesInfoCount() { return 1; }
int PictureInfoCount() { return PictureReaderCount; }
// Makes a new reader on each call and keeps no pointer to it; an index outside the three cases
// gives null.
OXDataReader* PictureReaderOf(int index)
{
    switch (index) {
    case BmpReaderIndex:
        return new BmpReader;
    case TgaReaderIndex:
        return new TgaReader;
    case PcxReaderIndex:
        return new PcxReader;
    default:
        return nullptr;
    }
}

// An uncompressed 24-bit TGA of a gradient.
void WriteTga(const std::filesystem::path& path, int shade)
{
    // 18 header bytes, then three bytes a pixel: 18 + 1024 * 1024 * 3 = 3,145,746 bytes. The
    // vector starts zeroed, so the header fields not set below stay 0, which means no image
    // identifier and no colour map.
    std::vector<uint8_t> bytes(18 + Side * Side * 3);
    bytes[2] = 2;
    // Width and height are 16-bit values with the low byte first: 1024 is stored as 0x00, 0x04.
    bytes[12] = Side & 0xFF;
    bytes[13] = Side >> 8;
    bytes[14] = Side & 0xFF;
    bytes[15] = Side >> 8;
    bytes[16] = 24;
    for (int pixel = 0; pixel < Side * Side; ++pixel) {
        // TGA keeps the bytes in the order blue, green, red. The casts keep the low eight bits, so
        // the blue ramp repeats every 256 pixels and the green one every 256 rows. Red is the same
        // over the whole file: 0, 40, 80 or 120 for shades 0 to 3.
        bytes[18 + 3 * pixel] = static_cast<uint8_t>(pixel + shade);
        bytes[19 + 3 * pixel] = static_cast<uint8_t>(pixel / Side);
        bytes[20 + 3 * pixel] = static_cast<uint8_t>(shade * 40);
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Holds the one engine context and the folder of pictures that both benchmarks use. The
// constructor registers the plugins and render classes before it creates the context, and the
// destructor closes the context before it shuts the engine down.
class Scene
{
public:
    Scene()
    {
        OXStartUp();
        OXPluginManager* plugins = OXGetPluginManager();
        plugins->RegisterStaticPlugin("PictureReader", PictureInfoCount, PictureReaderInfo, PictureReaderOf, nullptr);
        plugins->RegisterStaticPlugin("Narratives", NarrativesInfoCount, NarrativesPluginInfo, nullptr,
                                      RegisterNarrativesDeclarations);
        RegisterRenderEngineClasses();
        m_Folder = std::filesystem::temp_directory_path() / "TextureLoadBench";
        std::filesystem::create_directories(m_Folder / "NoRasterizers");
        // Nothing is ever put in this folder, so the discovery finds no rasterizer there and the
        // bench runs without one.
        GetRasterizerDiscovery().DiscoverRasterizers(((m_Folder / "NoRasterizers").string() + "/").c_str());
        OXCreateContext(&m_Context, nullptr, 0, 0);
        for (int file = 0; file < Files; ++file)
            WriteTga(m_Folder / ("picture" + std::to_string(file) + ".tga"), file);
    }
    ~Scene()
    {
        OXCloseContext(m_Context);
        OXShutdown();
        // With an error code remove_all reports a failure instead of throwing; an exception
        // leaving a destructor would end the program.
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
    }

    // Each block in a script of its own texture.
    std::vector<OXBehavior*> Loaders(bool thread)
    {
        std::vector<OXBehavior*> loaders;
        for (int load = 0; load < Loads; ++load) {
            auto* texture = dynamic_cast<OXTexture*>(m_Context->CreateObject(OXCID_TEXTURE, "Texture"));
            OXBehavior* script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Script"));
            script->UseGraph();
            script->SetType(1);
            texture->AddScript(script);
            OXBehavior* loader = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
            // The block is set up from its GUID before its input 0 and its local parameter 2 are
            // touched below.
            loader->InitFromGuid(TextureLoadGuid);
            script->AddSubBehavior(loader);
            OXParameterLocal* file = m_Context->CreateOXParameterLocal("File", loader->GetInputParameter(0)->GetType());
            file->SetStringValue((m_Folder / ("picture" + std::to_string(load % Files) + ".tga")).string().c_str());
            loader->GetInputParameter(0)->SetDirectSource(file);
            // The setting is handed over as the bytes of an int, 1 for the workers and 0 for
            // loading at once, so it needs a variable whose address can be passed.
            const int setting = thread ? 1 : 0;
            loader->SetLocalParameterValue(2, &setting, static_cast<int>(sizeof(setting)));
            // Sent after the value is stored, so that a handler reading the setting finds the new
            // one.
            loader->CallCallbackFunction(OXCB_SETTINGSEDITED);
            loaders.push_back(loader);
        }
        return loaders;
    }

    // LoadAll calls this once no loader is active and gets new loaders for its next iteration, so
    // pointers from an earlier Loaders call are not used again.
    void Clear() { m_Context->ClearAll(); }

private:
    std::filesystem::path m_Folder;
    OXContext* m_Context = nullptr;
};

// The scene is built on the first call, which LoadAll makes before its timed loop, and is
// destroyed after main returns. The pictures are therefore written once for both benchmarks.
Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// The engine thread's own processor time: on a machine the workers keep
// busy, its wall-clock time would count their decoding too.
double ThreadSeconds()
{
    timespec now{};
    // This clock counts the calling thread only, so both readings of a difference must come from
    // the same thread. It stands still while that thread sleeps.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One frame of every block still active; its engine-thread seconds.
double Frame(std::vector<OXBehavior*>& loaders, int& active)
{
    const double start = ThreadSeconds();
    // Counted afresh in each frame, so the loop in LoadAll ends with the frame in which the last
    // block finishes.
    active = 0;
    for (OXBehavior* loader : loaders) {
        if (!loader->IsActive())
            continue;
        // Bit 0 of the result asks for another frame. Without it the block is deactivated here,
        // and the test above passes over it from the next frame on.
        if (loader->ExecuteFunction() & 1)
            ++active;
        else
            loader->Activate(0, 0);
    }
    return ThreadSeconds() - start;
}

// Each iteration starts 100 new loaders by hand, runs frames until none is active and reports the
// summed frame times. The worst time and the totals run over all iterations, while the "frames"
// counter shows the last iteration's number.
void LoadAll(benchmark::State& state, bool thread)
{
    Scene& scene = TheScene();
    double worst = 0.0;
    double total = 0.0;
    int frames = 0;
    int allFrames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<OXBehavior*> loaders = scene.Loaders(thread);
        for (OXBehavior* loader : loaders) {
            loader->ActivateInput(0, 1);
            loader->Activate(1, 0);
        }
        state.ResumeTiming();
        double engine = 0.0;
        // Any value above 0 would do to enter the loop; Frame overwrites it with the real count.
        int active = Loads;
        frames = 0;
        while (active > 0) {
            const double frame = Frame(loaders, active);
            engine += frame;
            worst = std::max(worst, frame);
            ++frames;
            if (active > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(FrameMilliseconds));
        }
        // The benchmarks are registered with manual time, so this value is what counts as the
        // iteration's time. The sleeps lie outside Frame and do not enter it.
        state.SetIterationTime(engine);
        total += engine;
        allFrames += frames;
        state.PauseTiming();
        scene.Clear();
        state.ResumeTiming();
    }
    state.counters["worst frame ms"] = worst * 1000.0;
    state.counters["frames"] = frames;
    // The mean over the frames of all iterations: 0.5 s over 100 frames gives 5 ms. The test
    // avoids a division by zero when no frame was run.
    state.counters["ms per frame"] = allFrames ? total * 1000.0 / allFrames : 0.0;
}

void BM_TextureLoadOnWorkers(benchmark::State& state) { LoadAll(state, true); }
void BM_TextureLoadAtOnce(benchmark::State& state) { LoadAll(state, false); }

// The fixed iteration count and the manual time become part of the reported name,
// "/iterations:5/manual_time". The names given to PrintRatio in main have to change along with
// them.
BENCHMARK(BM_TextureLoadOnWorkers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TextureLoadAtOnce)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The workers take the reading and decoding; the engine thread keeps
    // making each slot's image and copying the pixels in.
    BenchRatio::PrintRatio("BM_TextureLoadOnWorkers/iterations:5/manual_time",
                           "BM_TextureLoadAtOnce/iterations:5/manual_time",
                           "loading at once, engine-thread time", 0.75);
    benchmark::Shutdown();
    return 0;
}
