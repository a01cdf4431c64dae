#pragma once
// The main job of a run without a screen: the same start-up and loop for a
// fixed number of frames, a line of statistics per frame, a screenshot on
// request, then the shutdown a closed window makes. Its choices, read
// beside the player's own options (which skip them): "--frames N" (300 by
// default) and "--screenshot NAME".
#include <cstdio>
#include <string>

class CommandLineArgs;
class GamePlayer;

class PlayerMainJob
{
public:
    static constexpr int DefaultFrames = 300;

    explicit PlayerMainJob(CommandLineArgs& args);

    // No screen to open a window on: SDL's offscreen or dummy video driver,
    // or neither an X nor a Wayland display.
    static bool IsHeadless();

    // Hooks the job on the player's frames.
    void Attach(GamePlayer& player, std::FILE* output = stdout);

    int GetFrames() const { return m_Frames; }
    const std::string& GetScreenshot() const { return m_Screenshot; }

private:
    void OnFrame(GamePlayer& player, int frame);
    void WriteScreenshot(GamePlayer& player);

    int m_Frames = DefaultFrames;
    std::string m_Screenshot;
    std::FILE* m_Output = stdout;
};
