/*
 * Sends debug text to the installed handler, or to standard error without one. The mutex guards
 * handler and user data as a pair.
 */
#include "NuDebugOutput.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::mutex debugOutputMutex;
NuDebugOutputHandler debugOutputHandler = nullptr;
void* debugOutputUserData = nullptr;

} // namespace

void NuOutputDebugString(const char* text)
{
    if (!text)
        return;
    NuDebugOutputHandler handler = nullptr;
    void* userData = nullptr;
    {
        std::lock_guard<std::mutex> lock(debugOutputMutex);
        handler = debugOutputHandler;
        userData = debugOutputUserData;
    }
    // Called unlocked, so that a handler may write debug output itself.
    if (handler) {
        handler(text, userData);
        return;
    }
    const size_t length = std::strlen(text);
    std::fputs(text, stderr);
    // Empty text still writes a line end.
    if (length == 0 || text[length - 1] != '\n')
        std::fputc('\n', stderr);
}

void NuSetDebugOutputHandler(NuDebugOutputHandler handler, void* userData)
{
    // A call that has already copied the old pair may still run the old handler after this
    // returns, so its user data must outlive such calls.
    std::lock_guard<std::mutex> lock(debugOutputMutex);
    debugOutputHandler = handler;
    debugOutputUserData = userData;
}
