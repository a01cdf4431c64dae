/*
 * Starts the engine and opens a new context for each test, then gives the test helpers to build
 * objects, scripts, blocks and links in it. The log and the result table are function statics
 * shared by the whole process, so SetUp empties both before a test begins. Blocks are made first,
 * MakeScript then gathers them into a graph, and Link joins their pins inside that graph.
 */
#pragma once
// A context with behavioural objects whose scripts hold recording blocks:
// each block run appends "<owner>:<block>" to a log, and the block's
// result (0 done, 1 run again next frame) is chosen per block.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ConsoleRecorder.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXBehaviorManager.h"
#include "OXContext.h"
#include "OXGlobals.h"

namespace behaviorrun {

inline std::vector<std::string>& RunLog()
{
    static std::vector<std::string> log;
    return log;
}

// Result each block answers, by block name; 1 when absent.
inline std::map<std::string, int>& BlockResults()
{
    static std::map<std::string, int> results;
    return results;
}

// A null object and an unnamed one both read "?", so a block "A" without an owner logs "?:A".
inline std::string NameOf(OXObject* object) { return object && object->GetName() ? object->GetName() : "?"; }

inline int RecordingBlock(const OXBehaviorContext& context)
{
    OXBehavior* block = context.Behavior;
    RunLog().push_back(NameOf(block->GetOwner()) + ":" + NameOf(block));
    // Looked up with find because operator[] would insert 0 and turn an unlisted block from run
    // again into done. The key is the block's name alone, so blocks of the same name share one
    // result.
    const auto found = BlockResults().find(NameOf(block));
    return found == BlockResults().end() ? 1 : found->second;
}

class BehaviorRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
        manager = context->GetBehaviorManager();
        ASSERT_NE(manager, nullptr);
        context->SetInterfaceMode(1, RecordConsoleLine, &console);
        RunLog().clear();
        BlockResults().clear();
    }

    void TearDown() override
    {
        OXCloseContext(context);
        OXShutdown();
    }

    OXBeObject* MakeObject(const char* name, int priority = 0)
    {
        OXBeObject* object = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, name));
        object->SetPriority(priority);
        return object;
    }

    OXBehavior* MakeBlock(const char* name, int active = 1)
    {
        OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, name));
        block->SetFunction(RecordingBlock);
        block->CreateInput("In");
        block->CreateOutput("Out");
        if (active)
            block->Activate(1);
        return block;
    }

    // An active script on the object holding the blocks.
    OXBehavior* MakeScript(OXBeObject* object, const std::vector<OXBehavior*>& blocks, const char* name = "Script")
    {
        OXBehavior* script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, name));
        script->UseGraph();
        script->SetType(1);
        for (OXBehavior* block : blocks)
            EXPECT_EQ(script->AddSubBehavior(block), OX_OK);
        EXPECT_EQ(object->AddScript(script), OX_OK);
        script->Activate(1);
        return script;
    }

    // The link runs from the pin given as "in" to the one given as "out". Both delays are set
    // because one is the starting value and the other the running count, so the first crossing
    // waits as long as later ones.
    OXBehaviorLink* Link(OXBehavior* graph, OXBehaviorIO* from, OXBehaviorIO* to, int16_t delay = 0)
    {
        OXBehaviorLink* link = OXBehaviorLink::Cast(context->CreateObject(OXCID_BEHAVIORLINK));
        link->SetInBehaviorIO(from);
        link->SetOutBehaviorIO(to);
        link->SetInitialActivationDelay(delay);
        link->SetActivationDelay(delay);
        graph->AddSubBehaviorLink(link);
        return link;
    }

    OXBeObject* Listed(int index) const { return manager->GetObjectA(index); }

    OXContext* context = nullptr;
    OXBehaviorManager* manager = nullptr;
    // The context holds a pointer to this from SetUp on; as a member it outlives the close in
    // TearDown.
    std::vector<std::string> console;
};

} // namespace behaviorrun
