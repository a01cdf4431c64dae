#pragma once
// The program's command line checked before anything runs: every token
// must be an option of the player or of its main job, with a value of the
// kind and range the option takes. The settings then apply the same tokens
// by their own, lenient rules (PlayerSettings::ApplyCommandLine).
#include <string>

class CommandLineArgs;

class PlayerCommandLine
{
public:
    static constexpr int DefaultFrames = 300;

    // Checks the tokens; screenshot names are taken from the start folder.
    PlayerCommandLine(const CommandLineArgs& args, const std::string& startFolder);

    // "--help", "-h" alone: the options are to be shown and nothing run.
    bool WantsHelp() const { return m_Help; }
    // The first fault, naming the option and what it accepts; empty when
    // the command line holds none.
    const std::string& GetError() const { return m_Error; }

    // "--frames N" and "--screenshot NAME", the main job's own options.
    bool FramesGiven() const { return m_FramesGiven; }
    int GetFrames() const { return m_Frames; }
    // Absolute; empty when none was asked for.
    const std::string& GetScreenshot() const { return m_Screenshot; }

    // The text "--help" prints: every option, the Player.ini key it sets,
    // what it accepts, and the exit codes.
    static std::string HelpText();

private:
    void Check(const CommandLineArgs& args, const std::string& startFolder);
    void CheckScreenshot(const std::string& value, const std::string& startFolder);

    bool m_Help = false;
    std::string m_Error;
    bool m_FramesGiven = false;
    int m_Frames = DefaultFrames;
    std::string m_Screenshot;
};
