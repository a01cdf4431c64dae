#pragma once
// The build's Player on a composition, headless: the number of blocks it
// executed in each frame, read from its statistics lines.
#include <cstdio>
#include <cctype>
#include <sstream>
#include <string>
#include <string_view>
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
    // What the Player said shows beside a failed run.
    if (exitCode != 0)
        std::fprintf(stderr, "%s", output.c_str());
    // Lines "... frame F: ..., N blocks".
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const size_t frame = line.find("frame ");
        const size_t colon = frame == std::string::npos ? frame : line.find(": ", frame);
        const size_t comma = line.rfind(", ");
        constexpr std::string_view Ending = " blocks";
        if (colon == std::string::npos || comma == std::string::npos || comma < colon || !line.ends_with(Ending))
            continue;
        const std::string number = line.substr(comma + 2, line.size() - Ending.size() - comma - 2);
        const std::string frameNumber = line.substr(frame + 6, colon - frame - 6);
        const auto digits = [](const std::string& text) {
            for (const char character : text)
                if (!std::isdigit(static_cast<unsigned char>(character)))
                    return false;
            return !text.empty();
        };
        if (digits(number) && digits(frameNumber))
            if (const int blocks = std::stoi(number); blocks > 0)
                counts.push_back(blocks);
    }
    return counts;
}

} // namespace logicstest
