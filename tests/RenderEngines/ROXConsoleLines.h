#pragma once
// The lines a context writes to its console, kept while attached. The
// context stays out of interface mode.
#include "OXContext.h"

#include <string>
#include <vector>

class ROXConsoleLines
{
public:
    explicit ROXConsoleLines(OXContext* context) : m_Context(context) { context->SetInterfaceMode(0, Receive, this); }
    ~ROXConsoleLines() { m_Context->SetInterfaceMode(0, nullptr, nullptr); }
    ROXConsoleLines(const ROXConsoleLines&) = delete;
    ROXConsoleLines& operator=(const ROXConsoleLines&) = delete;

    std::vector<std::string> Lines;

private:
    static int Receive(OXUICallbackStruct& parameters, void* data)
    {
        if (parameters.Reason == OXUIM_OUTTOCONSOLE && parameters.Param2)
            static_cast<ROXConsoleLines*>(data)->Lines.push_back(reinterpret_cast<const char*>(parameters.Param2));
        return 0;
    }

    OXContext* m_Context;
};
