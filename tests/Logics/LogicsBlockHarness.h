#pragma once
// A context with the logic library registered as the player's plug-in
// manager holds it, and a harness that runs one block made from its
// prototype: inputs activated by name, parameters fed from sources of their
// own, frames timed by the time manager on a clock the test moves, and for
// each run the outputs that fired and the function's result.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ConsoleRecorder.h"
#include "LogicsDeclarations.h"
#include "LogicsPlugin.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXContext.h"
#include "OXDeclarationRegistry.h"
#include "OXGlobals.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "OXPluginManager.h"
#include "OXTimeManager.h"

namespace logicstest {

using Names = std::vector<std::string>;

// What one run of a block did.
struct BlockRun
{
    Names Fired;
    int Result = 0;
};

// The inputs activated for one run and the outputs expected to fire.
struct Frame
{
    Names Inputs;
    Names Fired;
};

// The C runtime's generator, written again from its arithmetic.
class RuntimeRandom
{
public:
    explicit RuntimeRandom(uint32_t seed) : m_State(seed) {}
    int Next()
    {
        m_State = m_State * 214013u + 2531011u;
        return static_cast<int>((m_State >> 16) & 0x7FFF);
    }

private:
    uint32_t m_State;
};

class LogicsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        if (WithRenderEngine()) {
            ASSERT_EQ(OXGetPluginManager()->ParsePlugins(OX_RENDER_ENGINES_DIR), 1);
        }
        ASSERT_EQ(OXGetPluginManager()->RegisterStaticPlugin("Logics", GetLogicsPluginInfoCount, GetLogicsPluginInfo,
                                                            nullptr, RegisterLogicsDeclarations),
                  OX_OK);
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
        context->SetInterfaceMode(1, RecordConsoleLine, &console);
        time = context->GetTimeManager();
        time->SetClock([this] { return now; });
        time->OnOXPlay();
        owner = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Owner"));
        script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Script"));
        script->UseGraph();
        script->SetType(1);
        ASSERT_EQ(owner->AddScript(script), OX_OK);
    }

    void TearDown() override
    {
        OXCloseContext(context);
        OXShutdown();
    }

    virtual bool WithRenderEngine() const { return false; }

    // A block of the library, in the owner's script.
    OXBehavior* Block(OXGUID guid)
    {
        OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
        EXPECT_NE(block, nullptr);
        if (!block)
            return nullptr;
        EXPECT_EQ(block->InitFromGuid(guid), OX_OK);
        EXPECT_EQ(script->AddSubBehavior(block), OX_OK);
        return block;
    }

    int Type(OXGUID guid) { return context->GetParameterManager()->ParameterGuidToType(guid); }

    // The source that feeds the input parameter, made on first use with the
    // input's type (or the one given).
    OXParameterLocal* Source(OXBehavior* block, int input, OXGUID type = OXGUID())
    {
        OXParameterIn* parameter = block->GetInputParameter(input);
        EXPECT_NE(parameter, nullptr) << "input parameter " << input;
        if (!parameter)
            return nullptr;
        if (auto* source = OXParameterLocal::Cast(parameter->GetDirectSource()))
            return source;
        const int sourceType = type.IsValid() ? Type(type) : parameter->GetType();
        OXParameterLocal* source = context->CreateOXParameterLocal("source", sourceType, 0);
        EXPECT_EQ(parameter->SetDirectSource(source), OX_OK);
        return source;
    }

    template <class T>
    void Feed(OXBehavior* block, int input, T value)
    {
        if (OXParameterLocal* source = Source(block, input)) {
            EXPECT_EQ(source->SetValue(&value, sizeof(T)), OX_OK);
        }
    }

    void FeedText(OXBehavior* block, int input, const char* text)
    {
        if (OXParameterLocal* source = Source(block, input))
            source->SetStringValue(text);
    }

    template <class T>
    T Output(OXBehavior* block, int index)
    {
        T value{};
        EXPECT_EQ(block->GetOutputParameterValue(index, &value), OX_OK);
        return value;
    }

    template <class T>
    T Local(OXBehavior* block, int index)
    {
        T value{};
        EXPECT_EQ(block->GetLocalParameterValue(index, &value), OX_OK);
        return value;
    }

    template <class T>
    void SetLocal(OXBehavior* block, int index, T value)
    {
        EXPECT_EQ(block->SetLocalParameterValue(index, &value, sizeof(T)), OX_OK);
    }

    int InputIndex(OXBehavior* block, const std::string& name)
    {
        for (int index = 0; index < block->GetInputCount(); ++index)
            if (name == block->GetInput(index)->GetName())
                return index;
        ADD_FAILURE() << "no input " << name;
        return -1;
    }

    // One frame of the given milliseconds on the time manager's clock, then
    // one run of the block with the inputs named activated; the outputs that
    // fired are cleared as the graph would after following their links.
    BlockRun Step(OXBehavior* block, const Names& inputs = {}, double frameMilliseconds = 0.0)
    {
        if (frameMilliseconds > 0.0) {
            now += frameMilliseconds;
            time->PreProcess();
            context->GetBehaviorContext().DeltaTime = time->GetDeltaTime();
        }
        for (const std::string& input : inputs)
            block->ActivateInput(InputIndex(block, input), 1);
        BlockRun run;
        run.Result = block->ExecuteFunction();
        for (int index = 0; index < block->GetOutputCount(); ++index) {
            if (!block->IsOutputActive(index))
                continue;
            run.Fired.push_back(block->GetOutput(index)->GetName());
            block->ActivateOutput(index, 0);
        }
        return run;
    }

    Names Fired(OXBehavior* block, const Names& inputs = {}) { return Step(block, inputs).Fired; }

    void ExpectFrames(OXBehavior* block, const std::vector<Frame>& frames)
    {
        for (size_t index = 0; index < frames.size(); ++index)
            EXPECT_EQ(Fired(block, frames[index].Inputs), frames[index].Fired) << "run " << index + 1;
    }

    Names PinNames(OXBehavior* block, bool outputs)
    {
        Names names;
        const int count = outputs ? block->GetOutputCount() : block->GetInputCount();
        for (int index = 0; index < count; ++index) {
            OXBehaviorIO* pin = outputs ? block->GetOutput(index) : block->GetInput(index);
            names.push_back(pin->GetName() ? pin->GetName() : "");
        }
        return names;
    }

    Names InputParameterNames(OXBehavior* block)
    {
        Names names;
        for (int index = 0; index < block->GetInputParameterCount(); ++index)
            names.push_back(block->GetInputParameter(index)->GetName() ? block->GetInputParameter(index)->GetName()
                                                                        : "");
        return names;
    }

    bool ConsoleHas(const std::string& text) const { return ConsoleLinesHold(console, text); }

    OXContext* context = nullptr;
    OXTimeManager* time = nullptr;
    OXBeObject* owner = nullptr;
    OXBehavior* script = nullptr;
    std::vector<std::string> console;
    double now = 1000.0;
};

} // namespace logicstest
