#pragma once
// The main job of a run: the same start-up and loop for a fixed number of
// frames, a line of statistics per frame and one summary line at the end,
// a screenshot on request, then the shutdown a closed window makes. It
// always runs without a screen; with one, when "--frames" or
// "--screenshot" asks for it.
#include "NuTimeProfiler.h"

#include <cstdio>
#include <string>
#include <vector>

class GamePlayer;

class PlayerMainJob
{
public:
    // screenshot: the absolute path of the picture, empty for none.
    PlayerMainJob(int frames, std::string screenshot);

    // No screen to open a window on: SDL's offscreen or dummy video driver,
    // or neither an X nor a Wayland display.
    static bool IsHeadless();

    // Hooks the job on the player's frames; the clock starts here.
    void Attach(GamePlayer& player, std::FILE* output = stdout);
    // After the run: the summary line when frames were played, and the
    // exit code the run ends with (a screenshot not written fails it).
    int Finish(int exitCode);

    int GetFrames() const { return m_Frames; }
    const std::string& GetScreenshot() const { return m_Screenshot; }

private:
    void OnFrame(GamePlayer& player, int frame);
    bool WriteScreenshot(GamePlayer& player);

    int m_Frames;
    std::string m_Screenshot;
    std::FILE* m_Output = stdout;
    NuTimeProfiler m_Clock;
    float m_LastFrameEnd = 0.0f;
    std::vector<float> m_Durations;
    bool m_ScreenshotFailed = false;
};
