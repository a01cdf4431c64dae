#pragma once
// A context with the input manager as its plug-in makes it (the "Keyboard
// Key" type, the mouse operations, then the manager), over the input layer
// linked into the test, with the layer's clock driven by the test and the
// manager's debug output recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DInputKeyboardKeyType.h"
#include "DInputManager.h"
#include "DInputMouseOperations.h"
#include "InputTestSupport.h"
#include "NuDebugOutput.h"
#include "OXContext.h"
#include "OXGlobals.h"

namespace inputtest {

inline void RecordDebugText(const char* text, void* lines)
{
    static_cast<std::vector<std::string>*>(lines)->push_back(text);
}

class DInputManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NuSetDebugOutputHandler(RecordDebugText, &m_Debug);
        ASSERT_EQ(OXStartUp(), OX_OK);
        LoadPlugins();
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
        ASSERT_EQ(RegisterKeyboardKeyType(m_Context), OX_OK);
        RegisterMouseOperations(m_Context);
    }

    // Plug-ins the context is to initialise, parsed before it is created.
    virtual void LoadPlugins() {}

    void TearDown() override
    {
        if (m_Context)
            OXCloseContext(m_Context);
        OXShutdown();
        NuSetDebugOutputHandler(nullptr, nullptr);
    }

    // The manager as its plug-in makes it; the context owns it. Playing, it
    // reads every device in the background.
    DInputManager* CreateManager(bool playing = true)
    {
        m_Manager = new DInputManager(m_Context);
        EXPECT_EQ(m_Context->GetManagerByGuid(INPUT_MANAGER_GUID), m_Manager);
        if (playing)
            m_Manager->OnOXPlay();
        return m_Manager;
    }

    void BeginFrame() { m_Manager->PreProcess(); }
    void EndFrame() { m_Manager->PostProcess(); }

    bool Logged(const std::string& text) const
    {
        for (const std::string& line : m_Debug)
            if (line == text)
                return true;
        return false;
    }

    SdlInput m_Sdl;
    FakeClock m_Clock;
    OXContext* m_Context = nullptr;
    DInputManager* m_Manager = nullptr;
    std::vector<std::string> m_Debug;
};

} // namespace inputtest
