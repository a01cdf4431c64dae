// The player program on base.olc headless with its frame cap lifted, for
// 2,000 and for 10,000 frames: its frames per second and its peak resident
// memory (the kernel's high-water mark of the child). The game plays the
// intro, the menu and the demo over and over, so a leak per frame or per
// game shows as a higher peak in the longer run. After the run one line
// gives the growth against its bound; the program fails when it is beyond.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string Runtime = PLAYER_RUNTIME_DIR;
constexpr double GrowthBoundMiB = 8.0;

struct PlayerRun
{
    bool Ok = false;
    double Seconds = 0.0;
    double PeakMiB = 0.0;
};

std::map<int, PlayerRun>& Runs()
{
    static std::map<int, PlayerRun> runs;
    return runs;
}

double Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The program for so many frames in a folder of its own (its settings,
// log and high scores), headless and silent.
PlayerRun Play(int frames)
{
    PlayerRun run;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/PlayerFramesBench-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return run;
    const fs::path folder = pattern;
    std::vector<std::string> arguments = {Runtime + "/Player",
                                          "--olc", Runtime + "/base.olc",
                                          "--config", (folder / "Player.ini").string(),
                                          "--log", (folder / "Player.log").string(),
                                          "--data-path", folder.string(),
                                          "--unlock-framerate",
                                          "--frames", std::to_string(frames)};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double start = Now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) {
        int status = 0;
        rusage usage = {};
        if (wait4(child, &status, 0, &usage) == child) {
            run.Seconds = Now() - start;
            run.PeakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
            run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
    }
    std::error_code error;
    fs::remove_all(folder, error);
    return run;
}

void BM_PlayerFrames(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    PlayerRun run;
    for (auto _ : state)
        run = Play(frames);
    if (!run.Ok) {
        state.SkipWithError("the player did not play its frames");
        return;
    }
    // Repetitions keep the lowest peak and the fastest run.
    PlayerRun& kept = Runs()[frames];
    if (!kept.Ok || run.PeakMiB < kept.PeakMiB)
        kept.PeakMiB = run.PeakMiB;
    if (!kept.Ok || run.Seconds < kept.Seconds)
        kept.Seconds = run.Seconds;
    kept.Ok = true;
    state.counters["fps"] = frames / run.Seconds;
    state.counters["peak_MiB"] = run.PeakMiB;
}

BENCHMARK(BM_PlayerFrames)->Arg(2000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto shorter = Runs().find(2000);
    const auto longer = Runs().find(10000);
    if (shorter == Runs().end() || longer == Runs().end())
        return 0;
    for (const auto& [frames, run] : Runs())
        std::printf("Player, %d frames: %.0f frames per second (start-up included), peak memory %.1f MiB\n",
                    frames, frames / run.Seconds, run.PeakMiB);
    // The 8,000 frames between the two runs, without the start-up either has.
    const double between = longer->second.Seconds - shorter->second.Seconds;
    if (between > 0)
        std::printf("Player, frames 2000 to 10000: %.0f frames per second\n", 8000.0 / between);
    const double growth = longer->second.PeakMiB - shorter->second.PeakMiB;
    std::printf("Peak memory growth from 2000 to 10000 frames: %.1f MiB (bound \u2264 %g MiB)\n", growth,
                GrowthBoundMiB);
    return growth <= GrowthBoundMiB ? 0 : 1;
}
