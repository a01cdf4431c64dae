// Any text as the player's command line: its tokens, quoted again, give the
// same tokens, and the options apply to a settings record without trouble,
// leaving the cursor at the start.
#include "CommandLineArgs.h"
#include "PlayerSettings.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const std::string text = raw.substr(0, raw.find('\0'));
    const std::vector<std::string> tokens = CommandLineArgs::Tokenize(text.c_str());

    std::string quoted;
    for (const std::string& token : tokens) {
        if (token.find('"') != std::string::npos)
            std::abort(); // quotes never stay in a token
        quoted += "\"" + token + "\" ";
    }
    if (CommandLineArgs::Tokenize(quoted.c_str()) != tokens)
        std::abort();

    CommandLineArgs args(tokens);
    PlayerSettings settings;
    settings.ApplyOptions(args);
    if (args.GetCursor() != 0)
        std::abort();
    CommandLineArgs::MatchResult result;
    if (args.Find("--frames", 0, -1, result)) {
        int frames = 0;
        result.GetInt(0, frames);
        std::string value;
        for (int index = 0; index < result.GetCount(); ++index)
            if (!result.GetValue(index, value))
                std::abort();
    }
    return 0;
}
