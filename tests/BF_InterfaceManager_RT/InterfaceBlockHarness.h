#pragma once
// Blocks of the game's interface library run in a context made for a main
// window of a recording class, with a render context on a child window of
// the same class: each message that reaches either window is kept with the
// window it reached. Posted messages are taken from the queue by Deliver.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "BlockHarness.h"
#include "InterfaceManager.h"
#include "NuWindow.h"
#include "NuWindowMessages.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterOut.h"
#include "OXDataArray.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"

namespace interfacetests {

struct ReceivedMessage
{
    void* Window = nullptr;
    uint32_t Message = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    bool Sent = false;
};

class InterfaceBlockHarness : public blockharness::BlockHarness
{
protected:
    std::vector<std::string> Libraries() const override { return {INTERFACE_MANAGER_PATH}; }

    void* MainWindow() override
    {
        if (!NuRegisterWindowClass(ClassName, 0, Record))
            ADD_FAILURE() << "window class";
        mainWindow = NuCreateWindowEx(0, ClassName, "Player", 0, 0, 0, 320, 240, nullptr, nullptr);
        renderWindow = NuCreateWindowEx(0, ClassName, "Render", NU_WS_CHILD, 0, 0, 320, 240, mainWindow, nullptr);
        received().clear();
        return mainWindow;
    }

    void SetUp() override
    {
        BlockHarness::SetUp();
        OXRECT area{0, 0, 320, 240};
        renderContext = context->GetRenderManager()->CreateRenderContext(renderWindow, 0, &area);
        ASSERT_NE(renderContext, nullptr);
        manager = static_cast<InterfaceManager*>(context->GetManagerByGuid(BF_INTERFACE_MANAGER_GUID));
        ASSERT_NE(manager, nullptr);
        received().clear();
    }

    void TearDown() override
    {
        BlockHarness::TearDown();
        NuDestroyWindow(renderWindow);
        NuDestroyWindow(mainWindow);
        Deliver();
        NuUnregisterWindowClass(ClassName);
    }

    // Takes what was posted to the queue to the windows' procedure.
    // Messages that arrived before are the sent ones.
    std::vector<ReceivedMessage> Deliver()
    {
        for (ReceivedMessage& kept : received())
            kept.Sent = true;
        NuWindowMessage message;
        while (NuPeekMessage(&message, 1))
            if (message.Message != NU_WM_QUIT)
                NuDispatchMessage(&message);
        std::vector<ReceivedMessage> taken;
        for (ReceivedMessage& kept : received())
            if (kept.Message >= NU_WM_USER)
                taken.push_back(kept);
        received().clear();
        return taken;
    }

    // Deletes the manager, as a context without the library has none.
    void RemoveManager()
    {
        delete manager;
        manager = nullptr;
        ASSERT_EQ(context->GetManagerByGuid(BF_INTERFACE_MANAGER_GUID), nullptr);
    }

    // Made in the harness's script, as an array a composition holds.
    OXDataArray* Array(const char* name)
    {
        return OXDataArray::Cast(context->CreateObject(OXCID_DATAARRAY, name));
    }

    bool Logged(const std::string& line) const
    {
        for (const std::string& kept : console)
            if (kept.find(line) != std::string::npos)
                return true;
        return false;
    }

    static std::vector<ReceivedMessage>& received()
    {
        static std::vector<ReceivedMessage> messages;
        return messages;
    }
    // What a sent ChangeScreenMode answers.
    static intptr_t& answer()
    {
        static intptr_t value = 1;
        return value;
    }

    static intptr_t Record(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
    {
        if (message >= NU_WM_USER) {
            received().push_back({window, message, wParam, lParam, false});
            return message == 1533 ? answer() : 0;
        }
        return NuDefWindowProc(window, message, wParam, lParam);
    }

    static constexpr const char* ClassName = "InterfaceRecorder";
    void* mainWindow = nullptr;
    void* renderWindow = nullptr;
    OXRenderContext* renderContext = nullptr;
    InterfaceManager* manager = nullptr;
};

} // namespace interfacetests
