/*
 * Measures a run of a set number of frames and ends it. Once attached, the job is called by the
 * player for its frames; it times each one, prints its statistics and, on the last, takes the
 * screenshot and asks the window to close. That lets the player's loop end by its usual way, after
 * which the summary is printed from the job's own records and the exit code is settled.
 */
#include "PlayerMainJob.h"

#include "GamePlayer.h"
#include "NuMemory.h"
#include "NuWindowMessages.h"
#include "OXContext.h"
#include "OXRenderContext.h"
#include "OXRenderStats.h"
#include "PlayerEntry.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <system_error>

namespace {

constexpr int ColorBuffer = 1;
constexpr double SummaryPercentile = 0.95;
constexpr double BytesPerMebibyte = 1024.0 * 1024.0;

// Why a picture writer that reported failure could not write the file: the
// system's answer to opening it for writing, which creates nothing that
// was not there.
std::string WriteFailureReason(const std::string& path)
{
    std::error_code error;
    // Noted before the probe, because opening for appending creates a missing file; that file is
    // removed again below. Appending also leaves the contents of an existing picture alone.
    const bool existed = std::filesystem::exists(path, error);
    errno = 0;
    std::FILE* probe = std::fopen(path.c_str(), "ab");
    // Saved at once, before another call can change errno. It was cleared beforehand, so a zero
    // here means the system gave no reason and EIO stands in.
    const int reason = errno;
    if (!probe)
        return std::strerror(reason ? reason : EIO);
    std::fclose(probe);
    if (!existed)
        std::filesystem::remove(path, error);
    return "the picture writer refused it";
}

} // namespace

PlayerMainJob::PlayerMainJob(int frames, std::string screenshot) : m_Frames(frames), m_Screenshot(std::move(screenshot))
{
}

bool PlayerMainJob::IsHeadless()
{
    // The driver setting wins over the displays: "dummy" is headless even with DISPLAY set. With
    // another driver named, a missing display still counts as headless.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (strcasecmp(driver, "offscreen") == 0 || strcasecmp(driver, "dummy") == 0))
        return true;
    return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

void PlayerMainJob::Attach(GamePlayer& player, std::FILE* output)
{
    m_Output = output;
    m_Clock.Reset();
    m_LastFrameEnd = 0.0f;
    m_Durations.clear();
    // The observer keeps a pointer to this job and a reference to the player, so both must live
    // for as long as frames are reported.
    player.SetFrameObserver([this, &player](int frame) { OnFrame(player, frame); });
}

void PlayerMainJob::OnFrame(GamePlayer& player, int frame)
{
    // The close request is only posted, so further frames may be reported before the loop acts on
    // it. With three frames asked for, a fourth is neither timed nor printed.
    if (frame > m_Frames)
        return;
    // Durations run from one frame end to the next: ends at 16.0 and 33.5 ms give 16.0 and 17.5.
    // Time spent below on printing therefore counts towards the next frame.
    const float now = m_Clock.Current();
    const float duration = now - m_LastFrameEnd;
    m_LastFrameEnd = now;
    m_Durations.push_back(duration);
    OXRenderStats render;
    if (player.renderContext)
        player.renderContext->GetStats(&render);
    OXStats behaviour;
    if (player.context)
        player.context->GetProfileStats(&behaviour);
    std::fprintf(m_Output,
                 "frame %d: %.3f ms (%.3f ms elapsed), %.1f fps, %d objects, %d triangles, %d vertices, "
                 "%d state changes, %d behaviors, %d blocks\n",
                 frame, duration, now, render.SmoothedFps, render.NbObjectDrawn, render.NbTrianglesDrawn,
                 render.NbVerticesProcessed, render.RenderStateCacheMiss, behaviour.BehaviorsExecuted,
                 behaviour.BuildingBlockExecuted);
    std::fflush(m_Output);
    if (frame < m_Frames)
        return;
    // Taken before the close request is posted, while the player still has its render context.
    if (!m_Screenshot.empty())
        m_ScreenshotFailed = !WriteScreenshot(player);
    // As the window's close button does.
    NuPostMessage(player.mainWindow, NU_WM_CLOSE, 0, 0);
}

bool PlayerMainJob::WriteScreenshot(GamePlayer& player)
{
    const int result = player.renderContext ? player.renderContext->DumpToFile(m_Screenshot.c_str(), nullptr, ColorBuffer)
                                            : -1;
    if (result == 0) {
        std::fprintf(m_Output, "screenshot written to %s\n", m_Screenshot.c_str());
    } else {
        // DumpToFile answers -1 when the frame cannot be read back and -21
        // when no picture writer wrote it.
        constexpr int NotWritten = -21;
        const std::string reason = result == NotWritten ? WriteFailureReason(m_Screenshot)
                                                        : "the rasterizer cannot read its frames back";
        std::fprintf(m_Output, "no screenshot was written to %s: %s\n", m_Screenshot.c_str(), reason.c_str());
    }
    std::fflush(m_Output);
    return result == 0;
}

int PlayerMainJob::Finish(int exitCode)
{
    // A run that failed before its first frame has no durations; skipping the summary also keeps
    // the average from dividing by zero.
    if (!m_Durations.empty()) {
        std::vector<float> sorted = m_Durations;
        std::sort(sorted.begin(), sorted.end());
        double total = 0.0;
        for (float duration : sorted)
            total += duration;
        // The nearest rank: the smallest duration that at least 95 % of the frames do not exceed.
        const size_t rank = static_cast<size_t>(std::ceil(SummaryPercentile * static_cast<double>(sorted.size())));
        // Ranks count from 1 and indexes from 0. For 30 frames, 0.95 * 30 = 28.5 rounds up to rank
        // 29, which is index 28. The bounds keep the rank within 1 and the number of frames.
        const float percentile = sorted[std::min(sorted.size(), std::max<size_t>(rank, 1)) - 1];
        std::fprintf(m_Output,
                     "%zu frames in %.1f ms: %.3f ms per frame on average, %.3f ms at the 95th percentile, "
                     "peak memory %.1f MiB\n",
                     sorted.size(), m_LastFrameEnd, total / static_cast<double>(sorted.size()), percentile,
                     static_cast<double>(NuGetPeakMemoryUsage()) / BytesPerMebibyte);
        std::fflush(m_Output);
    }
    // Only a successful run is turned into a screenshot failure; an earlier error keeps its own
    // code.
    if (exitCode == PlayerExitSuccess && m_ScreenshotFailed)
        return PlayerExitScreenshotFailed;
    return exitCode;
}
