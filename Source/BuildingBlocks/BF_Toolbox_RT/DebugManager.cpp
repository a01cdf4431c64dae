/*
 * Formats text into a log file that is opened and closed within each call; FirstWrite stays set
 * until an open succeeds.
 */
#include "DebugManager.h"

#include <cstdarg>

void DebugManager::WriteLog(const char* path, const char* format, ...)
{
    if (!path || !format)
        return;
    LogFile = std::fopen(path, FirstWrite ? "w" : "a");
    if (!LogFile)
        return;
    FirstWrite = false;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(LogFile, format, arguments);
    va_end(arguments);
    std::fclose(LogFile);
    LogFile = nullptr;
}
