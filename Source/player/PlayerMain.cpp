// The Player program. Without a screen it plays its frames headless and
// ends as a closed window ends it; with one it plays until its window is
// closed.
#include "CommandLineArgs.h"
#include "GamePlayer.h"
#include "PlayerEntry.h"
#include "PlayerMainJob.h"

#include <string>
#include <vector>

int main(int argumentCount, char** arguments)
{
    std::vector<std::string> tokens;
    for (int index = 1; index < argumentCount; ++index)
        tokens.emplace_back(arguments[index]);
    CommandLineArgs args(std::move(tokens));
    PlayerMainJob job(args);
    if (!PlayerMainJob::IsHeadless())
        return RunPlayer(args);
    return RunPlayer(args, [&job](GamePlayer& player) { job.Attach(player); });
}
