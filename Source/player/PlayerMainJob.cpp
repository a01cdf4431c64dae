#include "PlayerMainJob.h"

#include "CommandLineArgs.h"
#include "GamePlayer.h"
#include "NuWindowMessages.h"
#include "OXContext.h"
#include "OXRenderContext.h"
#include "OXRenderStats.h"
#include "OXTimeManager.h"
#include "PlayerPaths.h"

#include <cstdlib>
#include <strings.h>

PlayerMainJob::PlayerMainJob(CommandLineArgs& args)
{
    CommandLineArgs::MatchResult frames;
    int count = 0;
    if (args.Find("--frames", 0, 1, frames) && frames.GetInt(0, count) && count > 0)
        m_Frames = count;
    CommandLineArgs::MatchResult screenshot;
    if (args.Find("--screenshot", 0, 1, screenshot) && screenshot.GetValue(0, m_Screenshot) &&
        !m_Screenshot.empty())
        // Named from where the program was started: the player moves to its
        // own folder before it plays.
        PlayerPaths::MakeAbsolute(m_Screenshot, m_Screenshot);
}

bool PlayerMainJob::IsHeadless()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (strcasecmp(driver, "offscreen") == 0 || strcasecmp(driver, "dummy") == 0))
        return true;
    return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

void PlayerMainJob::Attach(GamePlayer& player, std::FILE* output)
{
    m_Output = output;
    player.SetFrameObserver([this, &player](int frame) { OnFrame(player, frame); });
}

void PlayerMainJob::OnFrame(GamePlayer& player, int frame)
{
    if (frame > m_Frames)
        return;
    OXRenderStats render;
    if (player.renderContext)
        player.renderContext->GetStats(&render);
    OXStats behaviour;
    if (player.context)
        player.context->GetProfileStats(&behaviour);
    const float time = player.timeManager ? player.timeManager->GetTime() : 0.0f;
    std::fprintf(m_Output,
                 "frame %d: %.3f ms, %.1f fps, %d objects, %d triangles, %d vertices, %d state changes, "
                 "%d behaviors, %d blocks\n",
                 frame, time, render.SmoothedFps, render.NbObjectDrawn, render.NbTrianglesDrawn,
                 render.NbVerticesProcessed, render.RenderStateCacheMiss, behaviour.BehaviorsExecuted,
                 behaviour.BuildingBlockExecuted);
    std::fflush(m_Output);
    if (frame < m_Frames)
        return;
    if (!m_Screenshot.empty())
        WriteScreenshot(player);
    // As the window's close button does.
    NuPostMessage(player.mainWindow, NU_WM_CLOSE, 0, 0);
}

void PlayerMainJob::WriteScreenshot(GamePlayer& player)
{
    constexpr int ColorBuffer = 1;
    const std::string path = PlayerPaths::Native(m_Screenshot);
    if (player.renderContext && player.renderContext->DumpToFile(path.c_str(), nullptr, ColorBuffer) == 0)
        std::fprintf(m_Output, "screenshot written to %s\n", path.c_str());
    else
        std::fprintf(m_Output, "no screenshot was written to %s: the rasterizer cannot read its frames back "
                               "or no picture writer is loaded\n",
                     path.c_str());
    std::fflush(m_Output);
}
