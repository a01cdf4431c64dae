#pragma once
// A host interface callback that keeps each console line in the
// std::vector<std::string> given as its user data.
#include <string>
#include <vector>

#include "OXContext.h"

// Whether a recorded line holds the text.
inline bool ConsoleLinesHold(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

inline int RecordConsoleLine(OXUICallbackStruct& parameters, void* lines)
{
    if (parameters.Reason == OXUIM_OUTTOCONSOLE && parameters.Param2)
        static_cast<std::vector<std::string>*>(lines)->push_back(reinterpret_cast<const char*>(parameters.Param2));
    return 0;
}
