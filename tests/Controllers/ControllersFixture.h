#pragma once
// The block harness over the controller library, with the input manager
// made in the test over its input layer: keys and buttons reach it as SDL
// events pushed into the queue or through its injection, frame by frame,
// on a clock the test drives.
#include <linux/input-event-codes.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "BlockHarness.h"
#include "DInputKeyboardKeyType.h"
#include "DInputManager.h"
#include "InputTestSupport.h"
#include "NuKeyboard.h"
#include "OXParameterOut.h"
#include "OXBehaviorIO.h"
#include "OXMessage.h"
#include "OXMessageManager.h"

namespace controllerstest {

constexpr OXGUID JoystickControllerGuid(0x0085EBC1, 0x21935422);
constexpr OXGUID JoystickMapperGuid(0x03ED1BEA, 0x25692ECC);
constexpr OXGUID JoystickWaiterGuid(0x012D010B, 0x013D010B);
constexpr OXGUID KeyEventGuid(0x1AF2274B, 0x6B8C1524);
constexpr OXGUID KeyWaiterGuid(0x016D010B, 0x017D010B);
constexpr OXGUID KeyboardControllerGuid(0x43F1D000, 0x1A2B3C4D);
constexpr OXGUID KeyboardMapperGuid(0x053B2BDE, 0x2F8F1D74);
constexpr OXGUID SwitchOnKeyGuid(0x1F49612E, 0x6CD63DE0);
constexpr OXGUID InputStringGuid(0x693E7E4B, 0x100104C4);
constexpr OXGUID GetMousePositionGuid(0x5B1F1381, 0x5C640372);
constexpr OXGUID GetMouseDisplacementGuid(0x32D26C84, 0x3C741F89);
constexpr OXGUID MouseWaiterGuid(0x014D010B, 0x015D010B);
constexpr OXGUID MouseEventType(0x7ABE0373, 0x1C366A1B);
constexpr OXGUID JoyAxisType(0x1ED64A6A, 0x5A24059A);
constexpr OXGUID KeyboardSectionType(0x7A4347DD, 0x59A82CCE);

// What one frame of a block did: its result and the outputs it fired.
struct Frame
{
    int Result = -1;
    std::set<int> Fired;
};

class ControllersTest : public blockharness::BlockHarness
{
protected:
    std::vector<std::string> Libraries() const override { return { CONTROLLERS_PATH, LUMIVORE_LOADER_PATH }; }

    void SetUp() override
    {
        BlockHarness::SetUp();
        if (HasFatalFailure())
            return;
        StartInput();
    }

    // The "Keyboard Key" type and the manager, as the manager's plug-in makes them.
    void StartInput()
    {
        ASSERT_EQ(RegisterKeyboardKeyType(context), OX_OK);
        input = new DInputManager(context);
        input->OnOXPlay();
    }

    // A fresh context, as a player starts before it loads its game.
    void Restart()
    {
        OXCloseContext(context);
        owner = nullptr;
        script = nullptr;
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
        context->SetInterfaceMode(1, RecordConsoleLine, &console);
        StartInput();
    }

    // A key code by its "Keyboard Key" name.
    unsigned Key(const char* name)
    {
        const unsigned key = input->GetKeyFromName(name);
        EXPECT_LT(key, 256u) << name;
        return key;
    }

    // The key's event as the system's message pump would queue it.
    void Push(unsigned key, bool down = true)
    {
        inputtest::PushKey(static_cast<SDL_Scancode>(NuKeyCodeToPlatformScanCode(key)), down);
    }
    void Tap(unsigned key)
    {
        Push(key, true);
        Push(key, false);
    }

    // A block made from its prototype, with sources for its inputs and the
    // callback's Create as a host sends it.
    OXBehavior* Made(OXGUID guid)
    {
        OXBehavior* block = Block(guid);
        if (block) {
            FeedDefaults(block);
            block->CallCallbackFunction(7);
        }
        return block;
    }

    // One frame: the manager reads its events, each block runs once with
    // its outputs cleared, the messages posted are delivered and the
    // manager retires what was released.
    // What the test sets through the manager's state setters goes in
    // between, after the manager's reading.
    std::vector<Frame> Step(const std::vector<OXBehavior*>& blocks, const std::function<void()>& between = {})
    {
        if (input)
            input->PreProcess();
        if (between)
            between();
        std::vector<Frame> frames;
        for (OXBehavior* block : blocks) {
            for (int output = 0; output < block->GetOutputCount(); ++output)
                block->ActivateOutput(output, 0);
            Frame frame;
            frame.Result = block->ExecuteFunction();
            for (int output = 0; output < block->GetOutputCount(); ++output)
                if (block->IsOutputActive(output))
                    frame.Fired.insert(output);
            frames.push_back(frame);
        }
        context->GetMessageManager()->PostProcess();
        if (input)
            input->PostProcess();
        clock.Advance(16);
        return frames;
    }
    Frame Step(OXBehavior* block, const std::function<void()>& between = {})
    {
        return Step(std::vector<OXBehavior*>{ block }, between)[0];
    }

    // The names of the messages the object received in the last delivery.
    std::vector<std::string> Received(OXBeObject* object)
    {
        std::vector<std::string> names;
        OXMessageManager* messages = context->GetMessageManager();
        for (int index = 0; index < object->GetLastFrameMessageCount(); ++index) {
            const char* name = messages->GetMessageTypeName(object->GetLastFrameMessage(index)->MessageType);
            names.push_back(name ? name : "");
        }
        return names;
    }

    std::string OutputText(OXBehavior* block, int index)
    {
        OXParameterOut* parameter = block->GetOutputParameter(index);
        const char* text = parameter ? static_cast<const char*>(parameter->GetReadDataPtr(0)) : nullptr;
        return text ? text : "";
    }

    std::vector<std::string> OutputNames(OXBehavior* block)
    {
        std::vector<std::string> names;
        for (int index = 0; index < block->GetOutputCount(); ++index)
            names.push_back(block->GetOutput(index)->GetName() ? block->GetOutput(index)->GetName() : "");
        return names;
    }

    inputtest::SdlInput sdl;
    inputtest::FakeClock clock;
    DInputManager* input = nullptr;
};

} // namespace controllerstest
