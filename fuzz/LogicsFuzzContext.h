#pragma once
// A started engine whose context has the logic library registered, as the
// player's plug-in manager would hold it.
#include "FuzzEngineContext.h"
#include "LogicsDeclarations.h"
#include "LogicsPlugin.h"
#include "OXPluginManager.h"

class LogicsFuzzContext : public FuzzEngineContext
{
public:
    LogicsFuzzContext()
    {
        // The library's types come with a context made after it is registered.
        OXGetPluginManager()->RegisterStaticPlugin("Logics", GetLogicsPluginInfoCount, GetLogicsPluginInfo, nullptr,
                                                   RegisterLogicsDeclarations);
        if (m_Context)
            OXCloseContext(m_Context);
        m_Context = nullptr;
        OXCreateContext(&m_Context, nullptr, 0, 0);
    }
};
