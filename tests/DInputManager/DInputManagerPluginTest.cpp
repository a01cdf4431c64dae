// The input manager as the player meets it: a plug-in found in the build
// tree's "Managers" folder, initialised for a new context and found there by
// its GUID, with a building block reading what SDL delivered in its frame.
#include "InputTestSupport.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXInputManager.h"
#include "OXLevel.h"
#include "OXParameterManager.h"
#include "OXPluginManager.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace inputtest;

namespace {

// The manager's own code for the key that SDL calls SDL_SCANCODE_A. The two numberings differ, so
// neither can stand in for the other.
constexpr unsigned keyA = 0x1E;
constexpr OXGUID getMousePositionGuid(0x06EA0201, 0x680E3A62);

// The -1 marks a value the block has never written, which fails an expectation of 0 as well as one
// of 1.
struct SeenInput {
    int keyDown = -1;
    int keyReleased = -1;
    int buttonDown = -1;
    int clicked = -1;
    int buttonReleased = -1;
};

// The block function receives only its behavior context, so it hands its readings to the test
// through this one static record. Each run of the block overwrites the last.
SeenInput& Seen()
{
    static SeenInput seen;
    return seen;
}

// A block that finds the manager by its GUID on every run, as blocks do.
int ReadInputBlock(const OXBehaviorContext& context)
{
    auto* input = static_cast<OXInputManager*>(context.Context->GetManagerByGuid(INPUT_MANAGER_GUID));
    // Without a manager the record stays as it was, and the test's expectations report the
    // failure.
    if (!input)
        return 1;
    Seen().keyDown = input->IsKeyDown(keyA);
    Seen().keyReleased = input->IsKeyReleased(keyA);
    Seen().buttonDown = input->IsMouseButtonDown(0);
    Seen().clicked = input->IsMouseClicked(0);
    Seen().buttonReleased = input->IsMouseButtonReleased(0);
    return 1;
}

class DInputManagerPluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        m_Plugins = OXGetPluginManager();
        // The plug-ins must be parsed before the context is created, since it is at its creation
        // that the context initialises their managers.
        ASSERT_GE(m_Plugins->ParsePlugins(OX_MANAGERS_DIR), 1);
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
    }
    void TearDown() override
    {
        OXCloseContext(m_Context);
        OXShutdown();
    }

    // A level whose one object runs the reading block every frame.
    void PlayReadingBlock()
    {
        auto* level = static_cast<OXLevel*>(m_Context->CreateObject(OXCID_LEVEL, "Level"));
        m_Context->SetCurrentLevel(level);
        OXBeObject* owner = OXBeObject::Cast(m_Context->CreateObject(OXCID_BEOBJECT, "Owner"));
        level->AddObject(owner);
        OXBehavior* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Read Input"));
        block->SetFunction(ReadInputBlock);
        block->CreateInput("In");
        block->Activate(1);
        OXBehavior* script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Script"));
        script->UseGraph();
        script->SetType(1);
        ASSERT_EQ(script->AddSubBehavior(block), OX_OK);
        ASSERT_EQ(owner->AddScript(script), OX_OK);
        script->Activate(1);
        m_Context->Reset();
        // A failed assertion here only leaves this helper; the calling test would go on.
        ASSERT_EQ(m_Context->Play(), OX_OK);
        // Activated once more after Reset and Play, so that the block is active for the first
        // Process whatever those two did to the earlier activation.
        block->Activate(1);
    }

    // As a member it is built before SetUp runs and destroyed after TearDown, so it outlives the
    // context and its managers.
    SdlInput m_Sdl;
    OXPluginManager* m_Plugins = nullptr;
    OXContext* m_Context = nullptr;
};

TEST_F(DInputManagerPluginTest, ContextFindsTheInputManagerByItsGuid)
{
    const OXPluginEntry* entry = m_Plugins->FindComponent(INPUT_MANAGER_GUID);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->Info.Description.CStr(), "DirectX Keyboard/Mouse/Joystick Manager");
    EXPECT_STREQ(entry->Info.Author.CStr(), "Lumivore");
    EXPECT_STREQ(entry->Info.Summary.CStr(), "DirectX Input Manager");
    EXPECT_EQ(entry->Info.Version, 2u);
    EXPECT_EQ(entry->Info.Type, OX_PLUGIN_MANAGER);
    EXPECT_NE(entry->Info.ExitFunction, nullptr);

    OXBaseManager* manager = m_Context->GetManagerByGuid(INPUT_MANAGER_GUID);
    ASSERT_NE(manager, nullptr);
    EXPECT_STREQ(manager->GetName(), "DirectX Input Manager");
    EXPECT_EQ(manager->GetValidFunctionsMask(), 0x43CCu);
    OXParameterManager* parameters = m_Context->GetParameterManager();
    // A type or operation nobody registered gives -1, as the unloading test shows, so 0 and above
    // means the plug-in added it.
    EXPECT_GE(parameters->ParameterGuidToType(OXTYPE_KEYBOARDKEY), 0);
    EXPECT_GE(parameters->OperationGuidToCode(getMousePositionGuid), 0);
}

TEST_F(DInputManagerPluginTest, BlockSeesPushedKeysAndButtonsInTheirFrame)
{
    PlayReadingBlock();
    // Pushed before Process, so the manager picks the events up at the start of that frame and the
    // block, which runs later in it, already sees them.
    PushKey(SDL_SCANCODE_A, true);
    PushButton(SDL_BUTTON_LEFT, true);
    m_Context->Process();
    EXPECT_EQ(Seen().keyDown, 1);
    EXPECT_EQ(Seen().buttonDown, 1);
    EXPECT_EQ(Seen().clicked, 1);

    PushKey(SDL_SCANCODE_A, false);
    PushButton(SDL_BUTTON_LEFT, false);
    m_Context->Process();
    EXPECT_EQ(Seen().keyReleased, 1);
    EXPECT_EQ(Seen().buttonReleased, 1);
    // A click belongs to the frame of the press alone.
    EXPECT_EQ(Seen().clicked, 0);

    // A frame without new events: the release, too, was reported for one frame only.
    m_Context->Process();
    EXPECT_EQ(Seen().keyDown, 0);
    EXPECT_EQ(Seen().keyReleased, 0);
    EXPECT_EQ(Seen().buttonDown, 0);
}

TEST_F(DInputManagerPluginTest, UnloadingThePluginDeletesTheManagerAndItsTypes)
{
    // The plug-in's place in the list depends on what else the folder holds, so it is looked up by
    // its path. The -1 remains if none matches, and the assertion stops the test.
    int index = -1;
    for (int dll = 0; dll < m_Plugins->GetPluginDllCount(); ++dll)
        if (std::strstr(m_Plugins->GetPluginDllInfo(dll)->Path.CStr(), "DInputManager"))
            index = dll;
    ASSERT_GE(index, 0);
    // The context is still alive here, so unloading has to remove the manager, its parameter type
    // and its operations from a context in use. TearDown then closes that context without them.
    ASSERT_EQ(m_Plugins->UnLoadPluginDll(index), OX_OK);
    EXPECT_EQ(m_Context->GetManagerByGuid(INPUT_MANAGER_GUID), nullptr);
    OXParameterManager* parameters = m_Context->GetParameterManager();
    EXPECT_EQ(parameters->ParameterGuidToType(OXTYPE_KEYBOARDKEY), -1);
    EXPECT_EQ(parameters->OperationGuidToCode(getMousePositionGuid), -1);
}

} // namespace
