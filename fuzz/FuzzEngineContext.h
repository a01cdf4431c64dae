#pragma once
// A started engine with one context for a fuzz target's lifetime; shut down
// at exit so that the engine's tables are released.
#include "OXContext.h"
#include "OXGlobals.h"

class FuzzEngineContext
{
public:
    FuzzEngineContext()
    {
        OXStartUp();
        OXCreateContext(&m_Context, nullptr, 0, 0);
    }
    ~FuzzEngineContext()
    {
        if (m_Context)
            OXCloseContext(m_Context);
        OXShutdown();
    }
    FuzzEngineContext(const FuzzEngineContext&) = delete;
    FuzzEngineContext& operator=(const FuzzEngineContext&) = delete;

    OXContext* Context() const { return m_Context; }

protected:
    OXContext* m_Context = nullptr;
};
