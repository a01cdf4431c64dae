// The Player program. Its command line is checked first: help or a fault
// ends it before anything runs. Without a screen it plays its frames
// headless and ends as a closed window ends it; with one it plays until its
// window is closed, or for the frames "--frames" asks for.
#include "CommandLineArgs.h"
#include "GamePlayer.h"
#include "PlayerCommandLine.h"
#include "PlayerEntry.h"
#include "PlayerMainJob.h"
#include "PlayerPaths.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argumentCount, char** arguments)
{
    std::vector<std::string> tokens;
    for (int index = 1; index < argumentCount; ++index)
        tokens.emplace_back(arguments[index]);
    CommandLineArgs args(std::move(tokens));
    const PlayerCommandLine commandLine(args, PlayerPaths::CurrentFolder());
    if (!commandLine.GetError().empty()) {
        std::fprintf(stderr, "Player: %s\n", commandLine.GetError().c_str());
        return PlayerExitUsage;
    }
    if (commandLine.WantsHelp()) {
        std::fputs(PlayerCommandLine::HelpText().c_str(), stdout);
        return PlayerExitSuccess;
    }
    PlayerMainJob job(commandLine.GetFrames(), commandLine.GetScreenshot());
    if (!PlayerMainJob::IsHeadless() && !commandLine.FramesGiven() && commandLine.GetScreenshot().empty())
        return RunPlayer(args);
    return job.Finish(RunPlayer(args, [&job](GamePlayer& player) { job.Attach(player); }));
}
