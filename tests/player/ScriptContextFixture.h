#pragma once
// An engine context without a render engine, with the build's readers and
// the fixture libraries of the game's blocks and its interface manager, for the player's work on
// level scripts; the player's log and the context's console are kept.
#include "InterfaceManager.h"
#include "OXBehavior.h"
#include "OXContext.h"
#include "OXDeclarationRegistry.h"
#include "OXGlobals.h"
#include "OXPluginManager.h"
#include "PlayerTestSupport.h"

#include <memory>
#include <string>
#include <vector>

class ScriptContextFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Log = std::make_unique<CapturedPlayerLog>();
        ASSERT_EQ(OXStartUp(), OX_OK);
        ASSERT_GT(OXGetPluginManager()->ParsePlugins(PLAYER_FIXTURE_DIR "/BuildingBlocks"), 0);
        // The readers and writers of compositions.
        ASSERT_GT(OXGetPluginManager()->ParsePlugins((runtime + "/Plugins").c_str()), 0);
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
        m_Context->SetInterfaceMode(0, RecordConsole, &m_ConsoleLines);
    }
    void TearDown() override
    {
        if (m_Context)
            OXCloseContext(m_Context);
        OXShutdown();
        m_Log.reset();
    }

    InterfaceManager* Interface()
    {
        return static_cast<InterfaceManager*>(m_Context->GetManagerByGuid(BF_INTERFACE_MANAGER_GUID));
    }
    bool ConsoleHolds(const std::string& text) const
    {
        for (const std::string& line : m_ConsoleLines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    // A block of the fixture library.
    OXBehavior* GameBlock(OXGUID guid, int priority = 0)
    {
        OXBehavior* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        if (!block || block->InitFromGuid(guid) != OX_OK)
            return nullptr;
        block->SetPriority(priority);
        return block;
    }

    OXContext* m_Context = nullptr;
    std::unique_ptr<CapturedPlayerLog> m_Log;
    std::vector<std::string> m_ConsoleLines;

private:
    static int RecordConsole(OXUICallbackStruct& parameters, void* lines)
    {
        if (parameters.Reason == OXUIM_OUTTOCONSOLE && parameters.Param2)
            static_cast<std::vector<std::string>*>(lines)->push_back(reinterpret_cast<const char*>(parameters.Param2));
        return 0;
    }
};
