#pragma once
// The game clock that toolbox blocks share within one context: "BF_Timer"
// advances it while it runs, "BF_GetTime" reads it.
#include "ToolboxManager.h"

constexpr OXGUID BF_TIME_MANAGER_GUID(0x60632E28, 0x7D3B3C7D);

class TimeManager : public ToolboxManager
{
public:
    explicit TimeManager(OXContext* context) : ToolboxManager(context, BF_TIME_MANAGER_GUID, "BF Time Manager") {}

    bool Running = true;
    // Milliseconds.
    float ElapsedTime = 0.0f;
};
