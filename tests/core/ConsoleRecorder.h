#pragma once
// A host interface callback that keeps each console line in the
// std::vector<std::string> given as its user data.
#include <string>
#include <vector>

#include "OXContext.h"

inline int RecordConsoleLine(OXUICallbackStruct& parameters, void* lines)
{
    if (parameters.Reason == OXUIM_OUTTOCONSOLE && parameters.Param2)
        static_cast<std::vector<std::string>*>(lines)->push_back(reinterpret_cast<const char*>(parameters.Param2));
    return 0;
}
