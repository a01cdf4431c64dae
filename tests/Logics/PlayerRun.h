#pragma once
// The build's Player on a composition, headless: the number of blocks it
// executed in each frame, read from its statistics lines.
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace logicstest {

// Its log and settings beside the composition, away from the build's
// player folder. The player renders at its own pace: a frame drawn without
// a behaviour step before it counts no block, and is left out.
inline std::vector<int> PlayerBlockCounts(const std::string& composition, int frames, int& exitCode)
{
    const std::string command = std::string(PLAYER_PATH) + " --olc " + composition + " --frames " +
                                std::to_string(frames) + " --log " + composition + ".log --config " + composition +
                                ".ini 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<int> counts;
    if (!pipe)
        return counts;
    std::string output;
    char buffer[4096];
    while (size_t read = std::fread(buffer, 1, sizeof(buffer), pipe))
        output.append(buffer, read);
    exitCode = pclose(pipe);
    const std::regex line("frame ([0-9]+): [^\n]*, ([0-9]+) blocks\n");
    for (auto match = std::sregex_iterator(output.begin(), output.end(), line); match != std::sregex_iterator();
         ++match)
        if (const int blocks = std::stoi((*match)[2]); blocks > 0)
            counts.push_back(blocks);
    return counts;
}

} // namespace logicstest
