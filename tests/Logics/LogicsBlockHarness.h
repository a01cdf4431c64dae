#pragma once
// The block harness with the logic library registered as the player's
// plug-in manager holds it, without the render engine unless asked for:
// inputs activated by name, parameters fed from sources of their own that
// start empty, frames timed by the time manager on a clock the test moves,
// and for each run the outputs that fired and the function's result.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BlockHarness.h"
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

using Names = blockharness::Names;
using BlockRun = blockharness::NamedRun;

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

class LogicsTest : public blockharness::BlockHarness
{
protected:
    LogicsTest() { sourcesHoldDefaults = false; }

    void RegisterLibraries(OXPluginManager& plugins) override
    {
        ASSERT_EQ(plugins.RegisterStaticPlugin("Logics", GetLogicsPluginInfoCount, GetLogicsPluginInfo, nullptr,
                                               RegisterLogicsDeclarations),
                  OX_OK);
    }
    bool WithRenderEngine() const override { return false; }
    OXBeObject* MakeScriptOwner() override { return OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Owner")); }

    void SetUp() override
    {
        BlockHarness::SetUp();
        if (HasFatalFailure())
            return;
        owner = scriptOwner;
        time = context->GetTimeManager();
        time->SetClock([this] { return now; });
        time->OnOXPlay();
    }

    int Type(OXGUID guid) { return context->GetParameterManager()->ParameterGuidToType(guid); }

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
        return RunNamed(block, inputs);
    }

    Names Fired(OXBehavior* block, const Names& inputs = {}) { return Step(block, inputs).Fired; }

    void ExpectFrames(OXBehavior* block, const std::vector<Frame>& frames)
    {
        for (size_t index = 0; index < frames.size(); ++index)
            EXPECT_EQ(Fired(block, frames[index].Inputs), frames[index].Fired) << "run " << index + 1;
    }

    bool ConsoleHas(const std::string& text) const { return ConsoleLinesHold(console, text); }

    OXTimeManager* time = nullptr;
    // The script's owner, a behavioural object: the logic blocks need no
    // render engine.
    OXBeObject* owner = nullptr;
    double now = 1000.0;
};

} // namespace logicstest
