#pragma once
// The switch of the debug blocks and the writer of their log file: the
// first successful write of a context's life starts the file afresh, every
// later one appends to it.
#include <cstdio>

#include "ToolboxManager.h"

constexpr OXGUID BF_DEBUG_MANAGER_GUID(0x47510373, 0x711473D7);

class DebugManager : public ToolboxManager
{
public:
    explicit DebugManager(OXContext* context) : ToolboxManager(context, BF_DEBUG_MANAGER_GUID, "BF_DebugManager")
    {
    }

    // Writes nothing and reports nothing when the file cannot be opened.
    void WriteLog(const char* path, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Open only during one WriteLog call.
    FILE* LogFile = nullptr;
    bool DebugEnabled = false;
    bool FirstWrite = true;
};
