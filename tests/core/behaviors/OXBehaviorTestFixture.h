/*
 * Builds small behavior graphs for tests and records what their blocks do in two shared statics,
 * Runs and Scripts. A test makes blocks, joins them with Link inside a graph, sets up Scripts by
 * block name and, once the graph has run, reads the order of runs from Runs. The statics outlive a
 * single test, so SetUp empties them.
 */
#pragma once
// A context with recording building blocks: each block run appends its name
// to a log and answers the result chosen for it (1, run again next frame,
// when none was chosen). Blocks may also fire outputs when they run.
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
#include "OXDeclarationRegistry.h"
#include "OXGlobals.h"
#include "OXObjectDeclaration.h"

namespace behaviortest {

// Found by block name, so two blocks of the same name share one script.
struct BlockScript
{
    int result = 1;
    // Outputs the block activates each time it runs.
    std::vector<int> outputs;
};

inline std::vector<std::string>& Runs()
{
    // A static inside an inline function is one object for the whole program, so every source file
    // that includes this header sees the same log.
    static std::vector<std::string> runs;
    return runs;
}

inline std::map<std::string, BlockScript>& Scripts()
{
    static std::map<std::string, BlockScript> scripts;
    return scripts;
}

// A std::string must not be built from a null pointer, so a null object or a missing name becomes
// "?".
inline std::string NameOf(const OXObject* object) { return object && object->GetName() ? object->GetName() : "?"; }

inline int RecordingBlock(const OXBehaviorContext& context)
{
    OXBehavior* block = context.Behavior;
    Runs().push_back(NameOf(block));
    // Indexing adds a default entry for a name not yet in the map, which is how an unscripted
    // block gets result 1 and no outputs.
    const BlockScript& script = Scripts()[NameOf(block)];
    for (int output : script.outputs)
        block->ActivateOutput(output);
    block->ActivateInput(0, 0);
    return script.result;
}

class BehaviorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
        // The context keeps writing to this fixture's console, so it must be closed before the
        // fixture goes; TearDown does that.
        context->SetInterfaceMode(1, RecordConsoleLine, &console);
        Runs().clear();
        Scripts().clear();
    }

    void TearDown() override
    {
        OXCloseContext(context);
        // Declare enters declarations in a registry outside the context, so they are cleared here
        // to keep them out of the next test.
        OXClearPrototypeDeclarations();
        OXShutdown();
    }

    OXBehavior* MakeBehavior(const char* name)
    {
        return OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, name));
    }

    // A block with one input and two outputs that records its runs.
    OXBehavior* MakeBlock(const char* name, int priority = 0)
    {
        OXBehavior* block = MakeBehavior(name);
        block->SetFunction(RecordingBlock);
        block->CreateInput("In");
        block->CreateOutput("Out");
        block->CreateOutput("Other");
        block->SetPriority(priority);
        return block;
    }

    OXBehavior* MakeGraph(const char* name, const std::vector<OXBehavior*>& subs = {})
    {
        OXBehavior* graph = MakeBehavior(name);
        graph->UseGraph();
        for (OXBehavior* sub : subs)
            EXPECT_EQ(graph->AddSubBehavior(sub), OX_OK);
        return graph;
    }

    OXBehaviorLink* Link(OXBehavior* graph, OXBehaviorIO* from, OXBehaviorIO* to, int16_t delay = 0)
    {
        OXBehaviorLink* link = OXBehaviorLink::Cast(context->CreateObject(OXCID_BEHAVIORLINK));
        link->SetInBehaviorIO(from);
        link->SetOutBehaviorIO(to);
        // Both the initial and the current delay are set, so the link holds the requested delay
        // from the start.
        link->SetInitialActivationDelay(delay);
        link->SetActivationDelay(delay);
        EXPECT_EQ(graph->AddSubBehaviorLink(link), OX_OK);
        return link;
    }

    // Enters a declaration whose creation function is the given one.
    static OXObjectDeclaration* Declare(const char* name, OXGUID guid, OXPrototypeCreateFunction create,
                                        uint32_t version = 0x20000)
    {
        OXObjectDeclaration* declaration = CreateOXObjectDeclaration(name);
        declaration->SetGuid(guid);
        declaration->SetCreationFunction(create);
        declaration->SetCompatibleClassId(OXCID_BEOBJECT);
        declaration->SetVersion(version);
        EXPECT_TRUE(OXInsertPrototypeDeclaration(declaration));
        return declaration;
    }

    bool ConsoleHas(const std::string& text) const { return ConsoleLinesHold(console, text); }

    OXContext* context = nullptr;
    std::vector<std::string> console;
};

} // namespace behaviortest
