// One frame of base.olc's level while the demo plays, at 640 x 480
// headless, as the player makes it: the behaviours and managers of a
// process, then the render context's frame. It runs twice in the same
// program: once over the GL rasterizer (llvmpipe), the frame's total, and
// once with the render engine alone in its folder, so that the null
// rasterizer takes the draw calls: what is left is the engine's share
// (behaviours, managers, physics, culling and the draw calls issued),
// without the driver's time. The counters give the frame's process and
// render parts and the render context's own split of its frame. After the
// run one line gives the engine's share against its target of 1 ms and
// the share of the whole frame.
#include "BenchRatio.h"
#include "GamePlayer.h"
#include "GameParts.h"
#include "NuWindowMessages.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXRenderContext.h"
#include "OXRenderStats.h"
#include "OXTimeManager.h"
#include "PlayerSettings.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string Runtime = PLAYER_RUNTIME_DIR;
constexpr double TargetMs = 1.0;
// How many frames of 1/30 s the intro and the menu may take before the
// demo must play (they take 4.5 s).
constexpr int DemoStartLimitFrames = 600;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The player on base.olc in a folder of its own, stepped one frame at a
// time as its loop steps it, without the loop's waits for the frame cap.
class GameRun
{
public:
    explicit GameRun(bool nullDevice)
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/GameFrameBench-XXXXXX";
        if (char* made = mkdtemp(pattern.data()))
            m_Folder = made;
        for (const char* leaf : {"Sounds", "Textures"})
            fs::create_directories(m_Folder / leaf);
        std::error_code error;
        for (const auto& sound : fs::directory_iterator(Runtime + "/Sounds", error))
            fs::copy_file(sound.path(), m_Folder / "Sounds" / sound.path().filename(), error);
        // The render engine finds its rasterizers beside itself: alone in a
        // folder, it has only the null one.
        std::string engines = Runtime + "/RenderEngines";
        if (nullDevice) {
            fs::create_directories(m_Folder / "RenderEngines");
            fs::copy_file(engines + "/OX2_3D.so", m_Folder / "RenderEngines" / "OX2_3D.so", error);
            engines = (m_Folder / "RenderEngines").string();
        }
        m_Settings.SetPath(PlayerPathConfig, (m_Folder / "Player.ini").c_str());
        m_Settings.SetPath(PlayerPathRenderEngines, engines.c_str());
        m_Settings.SetPath(PlayerPathPlugins, (Runtime + "/Plugins").c_str());
        m_Settings.SetPath(PlayerPathManagers, (Runtime + "/Managers").c_str());
        m_Settings.SetPath(PlayerPathBuildingBlocks, (Runtime + "/BuildingBlocks").c_str());
        m_Settings.SetPath(PlayerPathSounds, (m_Folder / "Sounds").c_str());
        m_Settings.SetPath(PlayerPathBitmaps, (m_Folder / "Textures").c_str());
        m_Settings.SetPath(PlayerPathData, m_Folder.c_str());
        // The game keeps its high scores in the current folder.
        m_Previous = fs::current_path(error);
        fs::current_path(m_Folder, error);
        m_Settings.Width = 640;
        m_Settings.Height = 480;
        m_Settings.UnlockFramerate = true;
        m_Ready = m_Player.Init(m_Settings, m_Settings, nullptr) && m_Player.Load((Runtime + "/base.olc").c_str());
        if (m_Ready) {
            m_Player.Play();
            m_Ready = ReachDemo();
        }
    }
    ~GameRun()
    {
        m_Player.Shutdown();
        std::error_code error;
        if (!m_Previous.empty())
            fs::current_path(m_Previous, error);
        if (!m_Folder.empty())
            fs::remove_all(m_Folder, error);
    }
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    bool Ready() const { return m_Ready; }

    // One frame: the messages waiting, the behaviours, the render; the
    // seconds of the last two kept.
    void Frame()
    {
        NuWindowMessage message;
        while (NuPeekMessage(&message, 1))
            if (message.Message != NU_WM_QUIT)
                NuDispatchMessage(&message);
        // Every frame 1/30 s of the game, however fast it is made: both runs
        // step the physics and the script alike (the game's scripts may set
        // the time settings, so this is kept each frame).
        m_Player.timeManager->SetMinimumDeltaTime(1000.0f / 30.0f);
        m_Player.timeManager->SetMaximumDeltaTime(1000.0f / 30.0f);
        const Clock::time_point start = Clock::now();
        m_Player.timeManager->ResetChronos(0, 1);
        m_Player.context->Process();
        const Clock::time_point processed = Clock::now();
        m_Player.timeManager->ResetChronos(1, 0);
        m_Player.renderContext->Render(0);
        const Clock::time_point rendered = Clock::now();
        ProcessSeconds = Seconds(start, processed);
        RenderSeconds = Seconds(processed, rendered);
    }

    OXRenderStats Stats()
    {
        OXRenderStats stats;
        m_Player.renderContext->GetStats(&stats);
        return stats;
    }

    int Cell(int column)
    {
        auto* state = OXDataArray::Cast(
            m_Player.context->GetObjectByNameAndClass(game::StateName, OXCID_DATAARRAY));
        int value = -1;
        if (state)
            state->GetElementValue(0, column, &value);
        return value;
    }

    double ProcessSeconds = 0.0;
    double RenderSeconds = 0.0;

private:
    // Plays the intro and the menu until the menu starts the demo.
    bool ReachDemo()
    {
        for (int frame = 0; frame < DemoStartLimitFrames; ++frame) {
            Frame();
            if (Cell(game::PhaseColumn) == game::PlayingPhase && Cell(game::DemoColumn) == 1) {
                // A second of the demo, for the caches and the physics to settle.
                for (int playing = 0; playing < 30; ++playing)
                    Frame();
                return true;
            }
        }
        return false;
    }

    fs::path m_Folder;
    fs::path m_Previous;
    PlayerSettings m_Settings;
    GamePlayer m_Player;
    bool m_Ready = false;
};

void RunFrames(benchmark::State& state, bool nullDevice)
{
    GameRun run(nullDevice);
    if (!run.Ready()) {
        state.SkipWithError("the player does not reach base.olc's demo");
        return;
    }
    double process = 0.0, render = 0.0, culling = 0.0, drawing = 0.0, sprites = 0.0, drawn = 0.0;
    for (auto _ : state) {
        run.Frame();
        process += run.ProcessSeconds;
        render += run.RenderSeconds;
        const OXRenderStats stats = run.Stats();
        culling += stats.SceneTraversalTime;
        drawing += stats.ObjectsRenderTime;
        sprites += stats.SpriteTime;
        drawn += stats.NbObjectDrawn;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["process_ms"] = process * 1e3 / frames;
    state.counters["render_ms"] = render * 1e3 / frames;
    // The render context's own split of its frame, in milliseconds.
    state.counters["culling_ms"] = culling / frames;
    state.counters["drawing_ms"] = drawing / frames;
    state.counters["sprites_ms"] = sprites / frames;
    state.counters["drawn"] = drawn / frames;
    // Still the demo's level at the end (2), not the menu after the goal.
    state.counters["phase"] = run.Cell(game::PhaseColumn);
}

void BM_GameFrameEngineShare(benchmark::State& state) { RunFrames(state, true); }

void BM_GameFrameLlvmpipe(benchmark::State& state) { RunFrames(state, false); }

// 15 s of the demo: it reaches the goal after about 20 s.
constexpr int LevelFrames = 450;
BENCHMARK(BM_GameFrameEngineShare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(LevelFrames);
BENCHMARK(BM_GameFrameLlvmpipe)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(LevelFrames);

// The time per frame of a benchmark by its name without the arguments
// the library adds to it; negative when it did not run.
double FrameTime(const std::string& name)
{
    for (const auto& [run, time] : BenchRatio::Times())
        if (run.compare(0, name.size() + 1, name + "/") == 0 || run == name)
            return time;
    return -1.0;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double share = FrameTime("BM_GameFrameEngineShare");
    const double total = FrameTime("BM_GameFrameLlvmpipe");
    if (share >= 0)
        std::printf("BM_GameFrameEngineShare: %.3f ms per frame (target \u2264 %g ms)\n", share, TargetMs);
    if (total > 0)
        std::printf("BM_GameFrameLlvmpipe: %.3f ms per frame\n", total);
    if (share >= 0 && total > 0)
        std::printf("BM_GameFrameEngineShare ratio vs the whole frame under llvmpipe: %.3f\n", share / total);
    return 0;
}
