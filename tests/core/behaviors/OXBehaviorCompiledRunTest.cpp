// Graphs run through their compiled form must do exactly what the walk
// through their objects does. Random graphs (priorities, loops, links of
// delay 0 to 2, a nested graph with its own pins, links into a behaviour
// outside the graph, blocks that edit their own graph or set other blocks'
// pins, flags and functions while they run, and activations and edits from
// outside between frames) are built twice from one seed and run both ways;
// graphs without links, whose compiled runs keep their stack in the records'
// flags, add steps that set other blocks' in-stack flags, read the stack,
// run their graph again, take blocks out or switch profiling mid-run;
// the block calls and every behaviour's, pin's and link's state, read
// through the behaviours, the pins and the links, are compared frame by
// frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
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

namespace {

constexpr int GraphCount = 3000;
constexpr int FrameCount = 10;

struct Program
{
    std::string name;
    uint32_t pattern = 0;
    bool clearsInputs = false;
    int runs = 0;
    int editRun = -1;
    std::function<void()> edit;
    // Done at every run, after the outputs are set.
    std::function<void()> eachRun;
};

std::map<OXBehavior*, Program>* programs = nullptr;
std::vector<std::string>* calls = nullptr;

inline bool Bit(uint32_t pattern, int index) { return (pattern >> (index & 31)) & 1u; }

int ProgramBlock(const OXBehaviorContext& context);

// A block whose function was swapped: its calls are told apart.
int SwappedBlock(const OXBehaviorContext& context)
{
    calls->push_back("~");
    return ProgramBlock(context);
}

int ProgramBlock(const OXBehaviorContext& context)
{
    OXBehavior* block = context.Behavior;
    Program& program = (*programs)[block];
    calls->push_back(program.name);
    const int run = program.runs++;
    for (int output = 0; output < block->GetOutputCount(); ++output)
        if (Bit(program.pattern, run + output * 5))
            block->ActivateOutput(output);
    if (program.clearsInputs)
        for (int input = 0; input < block->GetInputCount(); ++input)
            block->ActivateInput(input, 0);
    if (program.eachRun)
        program.eachRun();
    if (run == program.editRun && program.edit)
        program.edit();
    return Bit(program.pattern, run * 7 + 3) && Bit(program.pattern, run + 11) ? 1 : 0;
}

struct Trace
{
    std::vector<std::vector<std::string>> calls;
    std::vector<std::vector<uint32_t>> states;
    std::vector<std::string> console;
};

// One random graph, built from its seed into the given context.
class RandomGraph
{
public:
    // Linkless: the script and, when the seed says so, its nested graph get
    // no link until an edit adds one. Outputs to outputs: the script also
    // gets links from its blocks' outputs to outputs, most to a later
    // output of the same block.
    // Marks links: some blocks set or clear a link's crossed mark through
    // the link at each run, before or after the run crosses it.
    RandomGraph(OXContext* context, uint32_t seed, bool linkless = false, bool outputsToOutputs = false,
                bool sharedBlocks = false, bool marksLinks = false)
        : m_Context(context), m_Random(seed), m_Linkless(linkless), m_OutputsToOutputs(outputsToOutputs),
          m_SharedBlocks(sharedBlocks), m_MarksLinks(marksLinks)
    {
        Build();
    }

    Trace Run(bool compiled)
    {
        OXBehavior::UseCompiledGraphs(compiled);
        std::vector<std::string> frameCalls;
        calls = &frameCalls;
        programs = &m_Programs;
        Trace trace;
        OXBehaviorManager* manager = m_Context->GetBehaviorManager();
        for (int frame = 0; frame < FrameCount; ++frame) {
            manager->PreProcess();
            frameCalls.clear();
            std::vector<uint32_t> states;
            states.push_back(static_cast<uint32_t>(m_Script->Execute(16.0f)));
            Record(states);
            trace.calls.push_back(frameCalls);
            trace.states.push_back(states);
            EditFromOutside();
            // Without links only this wakes blocks up.
            if (m_Linkless)
                for (OXBehavior* block : m_Blocks)
                    if (Draw(2) == 0)
                        block->Activate(1);
        }
        OXBehavior::UseCompiledGraphs(true);
        calls = nullptr;
        programs = nullptr;
        return trace;
    }

private:
    int Draw(int count) { return static_cast<int>(m_Random() % static_cast<uint32_t>(count)); }

    OXBehavior* MakeBlock(OXBehavior* graph)
    {
        const std::string name = "B" + std::to_string(m_Blocks.size());
        OXBehavior* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, name.c_str()));
        block->SetFunction(ProgramBlock);
        for (int pin = 1 + Draw(2); pin > 0; --pin)
            block->CreateInput();
        for (int pin = 1 + Draw(3); pin > 0; --pin)
            block->CreateOutput();
        block->SetPriority(Draw(4) - 1);
        Program& program = m_Programs[block];
        program.name = name;
        program.pattern = m_Random();
        program.clearsInputs = Draw(4) != 0;
        graph->AddSubBehavior(block);
        if (m_Linkless ? Draw(4) != 0 : Draw(3) == 0)
            block->Activate(1);
        m_Blocks.push_back(block);
        m_Ids[block] = block->GetID();
        return block;
    }

    OXBehaviorLink* Link(OXBehavior* graph, OXBehaviorIO* from, OXBehaviorIO* to)
    {
        OXBehaviorLink* link = OXBehaviorLink::Cast(m_Context->CreateObject(OXCID_BEHAVIORLINK));
        const int16_t delay = static_cast<int16_t>(Draw(5) < 3 ? 0 : 1 + Draw(2));
        link->SetInBehaviorIO(from);
        link->SetOutBehaviorIO(to);
        link->SetInitialActivationDelay(delay);
        link->SetActivationDelay(delay);
        graph->AddSubBehaviorLink(link);
        m_Links.push_back(link);
        m_Ids[link] = link->GetID();
        return link;
    }

    static OXBehaviorIO* AnyPin(OXBehavior* behavior, bool output, int choice)
    {
        const int count = output ? behavior->GetOutputCount() : behavior->GetInputCount();
        if (count == 0)
            return nullptr;
        return output ? behavior->GetOutput(choice % count) : behavior->GetInput(choice % count);
    }

    // A source or destination pin of the script: a block's, or the nested
    // graph's own seen from outside.
    OXBehaviorIO* ScriptPin(bool output)
    {
        const int pick = Draw(1000);
        return MemberPin(pick, output, Draw(3));
    }

    OXBehaviorIO* MemberPin(int pick, bool output, int choice) const
    {
        return AnyPin(m_ScriptMembers[static_cast<size_t>(pick) % m_ScriptMembers.size()], output, choice);
    }

    void Build()
    {
        m_Owner = OXBeObject::Cast(m_Context->CreateObject(OXCID_BEOBJECT, "Owner"));
        m_Script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Script"));
        m_Script->UseGraph();
        m_Script->SetType(1);
        m_Script->CreateInput();
        m_Owner->AddScript(m_Script);
        m_Script->Activate(1, 1);

        for (int count = 2 + Draw(9); count > 0; --count)
            m_ScriptMembers.push_back(MakeBlock(m_Script));
        if (Draw(2) == 0) {
            m_Nested = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Nested"));
            m_Nested->UseGraph();
            m_Nested->CreateInput();
            m_Nested->CreateOutput();
            m_Nested->SetPriority(Draw(4) - 1);
            m_Ids[m_Nested] = m_Nested->GetID();
            std::vector<OXBehavior*> inner;
            for (int count = 1 + Draw(3); count > 0; --count)
                inner.push_back(MakeBlock(m_Nested));
            m_Script->AddSubBehavior(m_Nested);
            m_ScriptMembers.push_back(m_Nested);
            if (!m_Linkless || Draw(2) == 0) {
                Link(m_Nested, m_Nested->GetInput(0), AnyPin(inner.front(), false, Draw(2)));
                Link(m_Nested, AnyPin(inner.back(), true, Draw(3)), m_Nested->GetOutput(0));
                for (int count = Draw(4); count > 0; --count)
                    Link(m_Nested,
                         AnyPin(inner[static_cast<size_t>(Draw(static_cast<int>(inner.size())))], true, Draw(3)),
                         AnyPin(inner[static_cast<size_t>(Draw(static_cast<int>(inner.size())))], false, Draw(2)));
            }
        }
        if (!m_Linkless) {
            Link(m_Script, m_Script->GetInput(0), ScriptPin(false));
            for (int count = 1 + Draw(14); count > 0; --count)
                Link(m_Script, ScriptPin(true), ScriptPin(false));
        }
        if (m_OutputsToOutputs) {
            for (int count = 1 + Draw(4); count > 0; --count) {
                OXBehavior* from = m_ScriptMembers[static_cast<size_t>(Draw(1000)) % m_ScriptMembers.size()];
                OXBehavior* to = Draw(4) == 0 ? m_ScriptMembers[static_cast<size_t>(Draw(1000)) % m_ScriptMembers.size()]
                                              : from;
                const int slot = Draw(3);
                Link(m_Script, AnyPin(from, true, slot), AnyPin(to, true, slot + 1 + Draw(2)));
            }
        }
        if (!m_Linkless && Draw(6) == 0) {
            // A block of another graph, reached from this one.
            m_Elsewhere = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Elsewhere"));
            m_Elsewhere->UseGraph();
            OXBehavior* outsider = MakeBlock(m_Elsewhere);
            // Its pin would be left in a link of another graph.
            m_Kept = outsider;
            Link(m_Script, ScriptPin(true), outsider->GetInput(0));
        }
        // Blocks that change their own graph in the middle of its run.
        for (OXBehavior* block : m_ScriptMembers) {
            if (block == m_Nested || Draw(m_Linkless ? 3 : 8) != 0)
                continue;
            Program& program = m_Programs[block];
            program.editRun = Draw(4);
            const int kind = Draw(m_Linkless ? 11 : 6);
            const int choice = Draw(1000);
            if (kind >= 6) {
                const int pick = Draw(1000);
                program.edit = [this, block, kind, pick, choice]() { ChangeDuringRun(block, kind, pick, choice); };
            } else if (kind == 0) {
                const int pick = Draw(1000);
                program.edit = [this, block, pick, choice]() {
                    Link(m_Script, AnyPin(block, true, choice), MemberPin(pick, false, choice));
                };
            } else if (kind == 1) {
                program.edit = [this, choice]() {
                    if (m_Script->GetSubBehaviorLinkCount() > 0)
                        m_Script->RemoveSubBehaviorLink(choice % m_Script->GetSubBehaviorLinkCount());
                };
            } else if (kind == 2) {
                const int priority = Draw(4) - 1;
                program.edit = [block, priority]() { block->SetPriority(priority); };
            } else {
                // Another block's output set through its pin, its activity or its function.
                const int pick = Draw(1000);
                program.edit = [this, kind, pick, choice]() { ChangeOtherBlock(kind, pick, choice); };
            }
        }
        if (m_SharedBlocks) {
            // Blocks a second graph lists too, and so parents: the script
            // keeps them in its list, its form without their states.
            OXBehavior* adopter = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Adopter"));
            adopter->UseGraph();
            for (int count = 1 + Draw(2); count > 0; --count) {
                OXBehavior* block = m_ScriptMembers[static_cast<size_t>(Draw(1000)) % m_ScriptMembers.size()];
                if (block != m_Nested)
                    adopter->AddSubBehavior(block);
            }
        }
        if (m_MarksLinks) {
            for (OXBehavior* block : m_ScriptMembers) {
                if (block == m_Nested || Draw(2) != 0)
                    continue;
                const int pick = Draw(1000);
                const int how = Draw(3);
                m_Programs[block].eachRun = [this, pick, how]() {
                    if (m_Links.empty())
                        return;
                    OXBehaviorLink* link = m_Links[static_cast<size_t>(pick) % m_Links.size()];
                    // What the block sees of the links' flags, mid-run.
                    std::string seen = "links";
                    for (OXBehaviorLink* each : m_Links)
                        seen += " " + std::to_string(each->GetFlags());
                    calls->push_back(seen);
                    if (how == 0)
                        link->ModifyFlags(OX_BEHAVIORLINK_ACTIVATED, 0);
                    else if (how == 1)
                        link->ModifyFlags(0, OX_BEHAVIORLINK_ACTIVATED);
                    else
                        link->SetFlags(link->GetFlags() ^ OX_BEHAVIORLINK_ACTIVATED);
                };
            }
        }
        // Some runs of graphs without links stop at the limit, or before
        // their first step.
        m_Context->GetBehaviorManager()->SetBehaviorMaxIteration(m_Linkless ? Draw(14) - 1 : 20 + Draw(40));
    }

    // What a step of a graph without links may do to the run it is part of.
    void ChangeDuringRun(OXBehavior* block, int kind, int pick, int choice)
    {
        OXBehavior* other = m_ScriptMembers[static_cast<size_t>(pick) % m_ScriptMembers.size()];
        switch (kind) {
        case 6:
            if (choice % 3 == 0)
                other->ModifyFlags(OXBEHAVIOR_INSTACK, 0);
            else if (choice % 3 == 1)
                other->ModifyFlags(0, OXBEHAVIOR_INSTACK);
            else
                other->SetFlags(other->GetFlags() ^ OXBEHAVIOR_INSTACK);
            break;
        case 7:
            // What a step sees of the stack and of a later block.
            calls->push_back("flags " + std::to_string(other->GetFlags()) + " stack " +
                             std::to_string(m_Script->GetGraphData()->Stack.Size()));
            break;
        case 8:
            m_Script->Execute(16.0f);
            break;
        case 9:
            if (other != block && other->GetParent() == m_Script && m_Script->GetSubBehaviorCount() > 1)
                m_Script->RemoveSubBehavior(other);
            break;
        default:
            m_Context->EnableProfiling(m_Context->IsProfilingEnable() ? 0 : 1);
            break;
        }
    }

    void ChangeOtherBlock(int kind, int pick, int choice)
    {
        OXBehavior* other = m_ScriptMembers[static_cast<size_t>(pick) % m_ScriptMembers.size()];
        if (kind == 3) {
            if (OXBehaviorIO* pin = AnyPin(other, true, choice))
                pin->Activate(1);
        } else if (kind == 4) {
            if (choice % 2)
                other->ModifyFlags(OXBEHAVIOR_ACTIVE, 0);
            else
                other->Activate(0);
        } else if (other != m_Nested) {
            other->SetFunction(choice % 2 ? SwappedBlock : ProgramBlock);
        }
    }

    // What a host or another script does between two frames.
    void EditFromOutside()
    {
        switch (Draw(11)) {
        case 0:
            Link(m_Script, ScriptPin(true), ScriptPin(false));
            break;
        case 1:
            if (!m_Links.empty()) {
                const size_t index = static_cast<size_t>(Draw(static_cast<int>(m_Links.size())));
                m_Context->DestroyObject(m_Links[index]);
                m_Links.erase(m_Links.begin() + static_cast<long>(index));
            }
            break;
        case 2:
            m_Blocks[static_cast<size_t>(Draw(static_cast<int>(m_Blocks.size())))]->SetPriority(Draw(4) - 1);
            break;
        case 3:
            if (!m_Links.empty()) {
                const int16_t delay = static_cast<int16_t>(Draw(3));
                m_Links[static_cast<size_t>(Draw(static_cast<int>(m_Links.size())))]->SetInitialActivationDelay(delay);
            }
            break;
        case 4: {
            OXBehavior* block = m_Blocks[static_cast<size_t>(Draw(static_cast<int>(m_Blocks.size())))];
            block->ActivateInput(0);
            block->Activate(1);
            break;
        }
        case 5:
            if (m_Blocks.size() > 2 && Draw(2) == 0) {
                const size_t index = static_cast<size_t>(Draw(static_cast<int>(m_Blocks.size())));
                if (m_Blocks[index] == m_Kept)
                    break;
                m_Programs.erase(m_Blocks[index]);
                m_Context->DestroyObject(m_Blocks[index]);
                ForgetDestroyed();
            }
            break;
        case 6:
            m_Script->ActivateInput(0);
            m_Script->Activate(1);
            break;
        case 7:
        case 8:
            ChangeOtherBlock(3 + Draw(3), Draw(1000), Draw(1000));
            break;
        case 9:
            // A block taken out of the script, kept alive and reachable by its links.
            if (m_Blocks.size() > 2 && Draw(3) == 0) {
                OXBehavior* block = m_Blocks[static_cast<size_t>(Draw(static_cast<int>(m_Blocks.size())))];
                if (block->GetParent() == m_Script)
                    m_Script->RemoveSubBehavior(block);
            }
            break;
        default:
            break;
        }
    }

    // Objects the context destroyed along with a block leave the lists.
    void ForgetDestroyed()
    {
        auto alive = [this](OXObject* object) { return m_Context->GetObjectA(m_Ids.at(object)) == object; };
        std::erase_if(m_Blocks, [&](OXBehavior* block) { return !alive(block); });
        std::erase_if(m_Links, [&](OXBehaviorLink* link) { return !alive(link); });
        std::erase_if(m_ScriptMembers, [&](OXBehavior* behavior) { return !alive(behavior); });
        if (m_ScriptMembers.empty())
            m_ScriptMembers.push_back(m_Blocks.front());
    }

    void Record(std::vector<uint32_t>& states) const
    {
        std::vector<OXBehavior*> behaviors = m_Blocks;
        behaviors.push_back(m_Script);
        if (m_Nested)
            behaviors.push_back(m_Nested);
        for (OXBehavior* behavior : behaviors) {
            states.push_back(behavior->GetFlags());
            states.push_back(static_cast<uint32_t>(behavior->GetPriority()));
            for (int pin = 0; pin < behavior->GetInputCount(); ++pin)
                states.insert(states.end(), { behavior->IsInputActive(pin), behavior->GetInput(pin)->IsActive() });
            for (int pin = 0; pin < behavior->GetOutputCount(); ++pin)
                states.insert(states.end(), { behavior->IsOutputActive(pin), behavior->GetOutput(pin)->IsActive() });
        }
        for (OXBehaviorLink* link : m_Links)
            states.insert(states.end(), { link->GetFlags(), static_cast<uint32_t>(link->GetActivationDelay()),
                                          static_cast<uint32_t>(link->GetInitialActivationDelay()) });
        const OXStats& stats = m_Context->GetCurrentFrameStats();
        states.insert(states.end(), { static_cast<uint32_t>(stats.BehaviorsExecuted),
                                      static_cast<uint32_t>(stats.BuildingBlockExecuted),
                                      static_cast<uint32_t>(stats.BehaviorLinksParsed),
                                      static_cast<uint32_t>(stats.BehaviorDelayedLinks) });
    }

    OXContext* m_Context;
    std::mt19937 m_Random;
    bool m_Linkless;
    bool m_OutputsToOutputs;
    bool m_SharedBlocks;
    bool m_MarksLinks;
    std::map<OXBehavior*, Program> m_Programs;
    OXBeObject* m_Owner = nullptr;
    OXBehavior* m_Script = nullptr;
    OXBehavior* m_Nested = nullptr;
    OXBehavior* m_Elsewhere = nullptr;
    std::vector<OXBehavior*> m_Blocks;
    std::vector<OXBehavior*> m_ScriptMembers;
    std::vector<OXBehaviorLink*> m_Links;
    std::map<OXObject*, OX_ID> m_Ids;
    OXBehavior* m_Kept = nullptr;
};

class BehaviorCompiledRunTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(OXStartUp(), OX_OK); }
    void TearDown() override
    {
        OXBehavior::UseCompiledGraphs(true);
        OXShutdown();
    }

    Trace RunOnce(uint32_t seed, bool compiled, bool linkless = false, bool outputsToOutputs = false,
                  bool sharedBlocks = false, bool marksLinks = false)
    {
        OXContext* context = nullptr;
        EXPECT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
        std::vector<std::string> console;
        context->SetInterfaceMode(1, RecordConsoleLine, &console);
        Trace trace;
        {
            RandomGraph graph(context, seed, linkless, outputsToOutputs, sharedBlocks, marksLinks);
            trace = graph.Run(compiled);
        }
        OXCloseContext(context);
        trace.console = console;
        return trace;
    }

    // Each random graph run walked and compiled, frame by frame: the calls,
    // every pin's state and the console agree. Answers the calls seen.
    size_t CompareCompiledAndWalked(bool withoutLinks, bool linksBetweenOutputs, bool sharedBlocks = false,
                                    bool marksLinks = false)
    {
        int differing = 0;
        size_t callsSeen = 0;
        for (uint32_t seed = 1; seed <= GraphCount && differing < 5; ++seed) {
            const Trace walked = RunOnce(seed, false, withoutLinks, linksBetweenOutputs, sharedBlocks, marksLinks);
            const Trace compiled = RunOnce(seed, true, withoutLinks, linksBetweenOutputs, sharedBlocks, marksLinks);
            for (const auto& frame : walked.calls)
                callsSeen += frame.size();
            for (int frame = 0; frame < FrameCount; ++frame) {
                const size_t at = static_cast<size_t>(frame);
                if (walked.calls[at] != compiled.calls[at] || walked.states[at] != compiled.states[at]) {
                    ADD_FAILURE() << "graph " << seed << " differs in frame " << frame;
                    ++differing;
                    break;
                }
            }
            EXPECT_EQ(walked.console, compiled.console) << "graph " << seed;
        }
        return callsSeen;
    }
};

} // namespace

TEST_F(BehaviorCompiledRunTest, RandomGraphsRunTheSameCompiledAndWalked)
{
    // The graphs must exercise the run, not sit idle.
    EXPECT_GT(CompareCompiledAndWalked(false, false), static_cast<size_t>(GraphCount) * 10);
}

TEST_F(BehaviorCompiledRunTest, RandomGraphsWithoutLinksRunTheSameCompiledAndWalked)
{
    EXPECT_GT(CompareCompiledAndWalked(true, false), static_cast<size_t>(GraphCount) * 5);
}

// A link of delay 0 from an output to a later output of its block switches
// that output on while the block's outputs are crossed: it is followed in
// its turn, in both runs.
TEST_F(BehaviorCompiledRunTest, RandomGraphsWithLinksBetweenOutputsRunTheSameCompiledAndWalked)
{
    EXPECT_GT(CompareCompiledAndWalked(false, true), static_cast<size_t>(GraphCount) * 10);
}

// A block that another graph lists too has that graph for parent: the
// script's form keeps no state for it, and its start stacks it from the
// block's own state, as the walk does.
TEST_F(BehaviorCompiledRunTest, RandomGraphsWithBlocksOfTwoGraphsRunTheSameCompiledAndWalked)
{
    EXPECT_GT(CompareCompiledAndWalked(false, false, true), static_cast<size_t>(GraphCount) * 10);
}

// Blocks that set or clear links' crossed marks through the links while
// the graph runs: a mark set before the run crosses or counts the link is
// the link's own flag, not the run's number, and must read and clear alike.
TEST_F(BehaviorCompiledRunTest, RandomGraphsWhoseBlocksMarkLinksRunTheSameCompiledAndWalked)
{
    EXPECT_GT(CompareCompiledAndWalked(false, false, false, true), static_cast<size_t>(GraphCount) * 10);
}

// A compiled form keeps its steps' and links' run state while it lives; the
// state must read the same through every route, follow each edit, and go
// back to its behaviour or link intact when the form is remade or goes with
// its graph, including while another graph's form would take it.
TEST_F(BehaviorCompiledRunTest, RunStateReadsAlikeWhileAFormKeepsItAndComesBackWhenTheFormGoes)
{
    OXContext* context = nullptr;
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    std::vector<std::string> log;
    std::map<OXBehavior*, Program> table;
    calls = &log;
    programs = &table;
    auto makeBlock = [&](OXBehavior* graph, const char* name) {
        OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, name));
        block->SetFunction(ProgramBlock);
        block->CreateInput();
        block->CreateOutput();
        table[block].name = name;
        graph->AddSubBehavior(block);
        return block;
    };
    auto makeLink = [&](OXBehavior* graph, OXBehaviorIO* from, OXBehaviorIO* to, int16_t delay) {
        OXBehaviorLink* link = OXBehaviorLink::Cast(context->CreateObject(OXCID_BEHAVIORLINK));
        link->SetInBehaviorIO(from);
        link->SetOutBehaviorIO(to);
        link->SetInitialActivationDelay(delay);
        link->SetActivationDelay(delay);
        graph->AddSubBehaviorLink(link);
        return link;
    };
    OXBehavior* script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Script"));
    script->UseGraph();
    OXBehavior* first = makeBlock(script, "A");
    OXBehavior* second = makeBlock(script, "B");
    table[first].pattern = 0xFFFFFFFF;
    OXBehaviorLink* now = makeLink(script, first->GetOutput(0), second->GetInput(0), 0);
    OXBehaviorLink* later = makeLink(script, second->GetOutput(0), first->GetInput(0), 2);
    first->Activate(1);
    script->Activate(1);
    context->GetBehaviorManager()->PreProcess();
    script->Execute(16.0f);
    EXPECT_EQ(log, (std::vector<std::string>{ "A", "B" }));
    // Kept by the form now: every route reads and writes the one state.
    EXPECT_NE(now->GetFlags() & OX_BEHAVIORLINK_ACTIVATED, 0u);
    EXPECT_EQ(later->GetActivationDelay(), 2);
    first->GetInput(0)->Activate(1);
    EXPECT_EQ(first->IsInputActive(0), OX_BEHAVIORIO_ACTIVE);
    second->ActivateOutput(0);
    EXPECT_EQ(second->GetOutput(0)->IsActive(), OX_BEHAVIORIO_ACTIVE);
    first->ModifyFlags(OXBEHAVIOR_WAITSFORMESSAGE, 0);
    later->SetActivationDelay(5);
    now->ModifyFlags(0, OX_BEHAVIORLINK_ACTIVATED);

    // An edit remakes the form before the next run: the state moves intact.
    OXBehavior* third = makeBlock(script, "C");
    third->SetPriority(7);
    log.clear();
    script->Activate(1);
    script->Execute(16.0f);
    EXPECT_EQ(log, (std::vector<std::string>{ "A", "B" }));
    EXPECT_EQ(third->GetPriority(), 7);
    EXPECT_NE(first->GetFlags() & OXBEHAVIOR_WAITSFORMESSAGE, 0u);
    EXPECT_EQ(later->GetActivationDelay(), 4);

    // A function set while the form keeps the state is the one the next step calls.
    second->SetFunction(SwappedBlock);
    first->Activate(1);
    log.clear();
    script->Activate(1);
    script->Execute(16.0f);
    EXPECT_EQ(log, (std::vector<std::string>{ "A", "~", "B" }));

    // The graph goes with its form while its blocks and a link live on.
    script->RemoveSubBehavior(first);
    script->RemoveSubBehavior(second);
    script->RemoveSubBehaviorLink(later);
    first->GetInput(0)->Activate(1);
    second->ActivateOutput(0);
    first->SetPriority(3);
    later->SetActivationDelay(9);
    context->DestroyObject(script);
    EXPECT_EQ(first->IsInputActive(0), OX_BEHAVIORIO_ACTIVE);
    EXPECT_EQ(first->GetInput(0)->IsActive(), OX_BEHAVIORIO_ACTIVE);
    EXPECT_EQ(second->GetOutput(0)->IsActive(), OX_BEHAVIORIO_ACTIVE);
    EXPECT_EQ(first->GetPriority(), 3);
    EXPECT_EQ(later->GetActivationDelay(), 9);
    EXPECT_NE(first->GetFlags() & OXBEHAVIOR_WAITSFORMESSAGE, 0u);
    second->ActivateOutput(0, 0);
    EXPECT_EQ(second->GetOutput(0)->IsActive(), 0u);

    // Another graph takes them in and runs them from its own form.
    OXBehavior* other = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Other"));
    other->UseGraph();
    ASSERT_EQ(other->AddSubBehavior(first), OX_OK);
    ASSERT_EQ(other->AddSubBehavior(second), OX_OK);
    makeLink(other, first->GetOutput(0), second->GetInput(0), 0);
    first->Activate(1);
    other->Activate(1);
    log.clear();
    other->Execute(16.0f);
    EXPECT_EQ(log, (std::vector<std::string>{ "A", "~", "B" }));
    // A block destroyed while the form keeps its state leaves nothing behind.
    context->DestroyObject(first);
    log.clear();
    other->Activate(1);
    second->Activate(1);
    other->Execute(16.0f);
    EXPECT_EQ(log, (std::vector<std::string>{ "~", "B" }));
    calls = nullptr;
    programs = nullptr;
    OXCloseContext(context);
}

namespace {

// A block that, in its first run, runs its own graph again inside itself
// after an edit, so the graph's form is remade and the block's run state
// moves while its step is still running; it then fires its outputs and
// consumes its input, which must land where its state lives by then.
struct ReentryScene
{
    OXBehavior* Script = nullptr;
    OXBehavior* Reentering = nullptr;
    std::vector<OXBehavior*> Blocks;
    std::vector<std::string> Log;
    int Runs = 0;
};

ReentryScene* reentry = nullptr;

int LoggingBlock(const OXBehaviorContext& context)
{
    reentry->Log.push_back(context.Behavior->GetName());
    return 0;
}

int ReenteringBlock(const OXBehaviorContext& context)
{
    OXBehavior* self = context.Behavior;
    reentry->Log.push_back(self->GetName());
    if (reentry->Runs++ == 0) {
        // Inactive, the block is not run again by the nested run, which
        // then runs no step at all.
        self->Activate(0);
        OXContext* oxContext = self->GetOXContext();
        OXBehavior* added = OXBehavior::Cast(oxContext->CreateObject(OXCID_BEHAVIOR, "Added"));
        added->SetFunction(LoggingBlock);
        added->CreateInput();
        reentry->Script->AddSubBehavior(added);
        reentry->Blocks.push_back(added);
        reentry->Script->Execute(16.0f);
        reentry->Log.push_back("back");
    }
    self->ActivateOutput(0);
    self->ActivateOutput(1);
    self->ActivateInput(0, 0);
    reentry->Log.push_back(self->IsOutputActive(1) && !self->IsInputActive(0) ? "kept" : "lost");
    return 0;
}

std::vector<std::string> RunReentry(bool compiled)
{
    OXBehavior::UseCompiledGraphs(compiled);
    OXContext* context = nullptr;
    EXPECT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    ReentryScene scene;
    reentry = &scene;
    scene.Script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Script"));
    scene.Script->UseGraph();
    auto makeBlock = [&](const char* name, OXBehaviorFunction function, int priority) {
        OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, name));
        block->SetFunction(function);
        block->CreateInput();
        block->CreateOutput();
        block->CreateOutput();
        block->SetPriority(priority);
        scene.Script->AddSubBehavior(block);
        scene.Blocks.push_back(block);
        return block;
    };
    OXBehavior* first = makeBlock("A", ReenteringBlock, 3);
    OXBehavior* second = makeBlock("B", LoggingBlock, 2);
    OXBehavior* third = makeBlock("C", LoggingBlock, 1);
    for (int output = 0; output < 2; ++output) {
        OXBehaviorLink* link = OXBehaviorLink::Cast(context->CreateObject(OXCID_BEHAVIORLINK));
        link->SetInBehaviorIO(first->GetOutput(output));
        link->SetOutBehaviorIO((output == 0 ? second : third)->GetInput(0));
        link->SetInitialActivationDelay(0);
        link->SetActivationDelay(0);
        scene.Script->AddSubBehaviorLink(link);
    }
    first->ActivateInput(0);
    first->Activate(1);
    scene.Script->Activate(1);
    for (int frame = 0; frame < 2; ++frame) {
        context->GetBehaviorManager()->PreProcess();
        scene.Script->Execute(16.0f);
        scene.Log.push_back("frame");
        for (OXBehavior* block : scene.Blocks) {
            std::string pins = block->GetName();
            for (int input = 0; input < block->GetInputCount(); ++input)
                pins += block->GetInput(input)->IsActive() ? " i1" : " i0";
            for (int output = 0; output < block->GetOutputCount(); ++output)
                pins += block->GetOutput(output)->IsActive() ? " o1" : " o0";
            pins += block->IsActive() ? " on" : " off";
            scene.Log.push_back(pins);
        }
        first->Activate(1);
    }
    reentry = nullptr;
    OXCloseContext(context);
    OXBehavior::UseCompiledGraphs(true);
    return scene.Log;
}

} // namespace

TEST_F(BehaviorCompiledRunTest, ABlockWhoseStateMovesDuringItsStepSetsItsPinsWhereTheStateWent)
{
    const std::vector<std::string> walked = RunReentry(false);
    const std::vector<std::string> compiled = RunReentry(true);
    EXPECT_EQ(compiled, walked);
    // The step after the nested run still reaches its own pins, and the
    // output it fired then is followed.
    ASSERT_NE(std::find(compiled.begin(), compiled.end(), "back"), compiled.end());
    EXPECT_EQ(std::count(compiled.begin(), compiled.end(), "lost"), 0);
    EXPECT_NE(std::find(compiled.begin(), compiled.end(), "C"), compiled.end());
}

namespace {

// A chain of blocks whose steps change what a graph run keeps between
// steps without editing any graph: one turns profiling on, a later one
// turns it off, and one runs its own graph again inside its step, which
// refills and empties the stack under the running step.
struct SwitchScene
{
    OXBehavior* Script = nullptr;
    std::vector<std::string> Log;
    int Reentries = 0;
};

SwitchScene* switches = nullptr;

int SwitchingBlock(const OXBehaviorContext& context)
{
    OXBehavior* self = context.Behavior;
    const std::string name = self->GetName();
    OXContext* oxContext = self->GetOXContext();
    switches->Log.push_back(name + (oxContext->IsProfilingEnable() ? "+" : ""));
    if (name == "On")
        oxContext->EnableProfiling(1);
    else if (name == "Off")
        oxContext->EnableProfiling(0);
    else if (name == "Again" && switches->Reentries++ < 2)
        switches->Script->Execute(16.0f);
    self->ActivateOutput(0);
    self->ActivateInput(0, 0);
    // The first and the last block stay active; the others wait for their input.
    return name == "First" || name == "Last" ? OXBR_ACTIVATENEXTFRAME : OXBR_OK;
}

std::vector<std::string> RunSwitches(bool compiled)
{
    OXBehavior::UseCompiledGraphs(compiled);
    OXContext* context = nullptr;
    EXPECT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    SwitchScene scene;
    switches = &scene;
    scene.Script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Script"));
    scene.Script->UseGraph();
    const char* names[] = { "First", "On", "Middle", "Off", "Again", "After", "Last" };
    std::vector<OXBehavior*> blocks;
    for (const char* name : names) {
        OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, name));
        block->SetFunction(SwitchingBlock);
        block->CreateInput();
        block->CreateOutput();
        block->SetPriority(10 - static_cast<int>(blocks.size()));
        scene.Script->AddSubBehavior(block);
        if (!blocks.empty()) {
            OXBehaviorLink* link = OXBehaviorLink::Cast(context->CreateObject(OXCID_BEHAVIORLINK));
            link->SetInBehaviorIO(blocks.back()->GetOutput(0));
            link->SetOutBehaviorIO(block->GetInput(0));
            link->SetInitialActivationDelay(0);
            link->SetActivationDelay(0);
            scene.Script->AddSubBehaviorLink(link);
        }
        blocks.push_back(block);
    }
    blocks.front()->Activate(1);
    blocks.back()->Activate(1);
    scene.Script->Activate(1);
    for (int frame = 0; frame < 3; ++frame) {
        context->GetBehaviorManager()->PreProcess();
        scene.Script->Execute(16.0f);
        std::string state = "frame";
        for (OXBehavior* block : blocks)
            state += std::string(" ") + (block->IsActive() ? "1" : "0") + (block->IsInputActive(0) ? "1" : "0") +
                     (block->IsOutputActive(0) ? "1" : "0");
        const OXStats& stats = context->GetCurrentFrameStats();
        state += " " + std::to_string(stats.BehaviorsExecuted) + " " + std::to_string(stats.BuildingBlockExecuted);
        scene.Log.push_back(state);
    }
    // Only the steps run while profiling was on are timed.
    for (OXBehavior* block : blocks)
        scene.Log.push_back(block->GetName() + std::string(block->GetLastExecutionTime() > 0.0f ? " timed" : " untimed"));
    switches = nullptr;
    OXCloseContext(context);
    OXBehavior::UseCompiledGraphs(true);
    return scene.Log;
}

} // namespace

TEST_F(BehaviorCompiledRunTest, StepsThatSwitchProfilingOrRunTheirGraphAgainRunAsTheWalk)
{
    const std::vector<std::string> walked = RunSwitches(false);
    const std::vector<std::string> compiled = RunSwitches(true);
    EXPECT_EQ(compiled, walked);
    // The steps between the switches ran while profiling was on.
    EXPECT_NE(std::find(compiled.begin(), compiled.end(), "Middle+"), compiled.end());
    EXPECT_NE(std::find(compiled.begin(), compiled.end(), "Again"), compiled.end());
    EXPECT_NE(std::find(compiled.begin(), compiled.end(), "Middle timed"), compiled.end());
    EXPECT_NE(std::find(compiled.begin(), compiled.end(), "After untimed"), compiled.end());
}

namespace {

// Two scripts run one after the other each frame. The first holds two
// blocks that fire each other through links of delay 0, so its run stops
// at the iteration limit with behaviours left on its stack, beside a block
// that stays active; the second is a chain. Each frame the log takes the
// calls, every block's flags and pins, each script's memory occupation
// (its stack's room counts) and the console.
std::vector<std::string>* limitLog = nullptr;

int LimitBlock(const OXBehaviorContext& context)
{
    OXBehavior* self = context.Behavior;
    const std::string name = self->GetName();
    limitLog->push_back(name);
    self->ActivateInput(0, 0);
    self->ActivateOutput(0);
    return name[0] == 'S' ? OXBR_ACTIVATENEXTFRAME : OXBR_OK;
}

std::vector<std::string> RunToTheLimit(bool compiled)
{
    OXBehavior::UseCompiledGraphs(compiled);
    OXContext* context = nullptr;
    EXPECT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    std::vector<std::string> log;
    std::vector<std::string> console;
    context->SetInterfaceMode(1, RecordConsoleLine, &console);
    limitLog = &log;
    context->GetBehaviorManager()->SetBehaviorMaxIteration(7);
    std::vector<OXBehavior*> blocks;
    auto makeScript = [&](const char* name, std::vector<const char*> names, bool loop) {
        OXBehavior* script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, name));
        script->UseGraph();
        std::vector<OXBehavior*> own;
        for (const char* blockName : names) {
            OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, blockName));
            block->SetFunction(LimitBlock);
            block->CreateInput();
            block->CreateOutput();
            block->SetPriority(static_cast<int>(names.size() - own.size()));
            script->AddSubBehavior(block);
            own.push_back(block);
            blocks.push_back(block);
        }
        auto link = [&](OXBehavior* from, OXBehavior* to) {
            OXBehaviorLink* made = OXBehaviorLink::Cast(context->CreateObject(OXCID_BEHAVIORLINK));
            made->SetInBehaviorIO(from->GetOutput(0));
            made->SetOutBehaviorIO(to->GetInput(0));
            made->SetInitialActivationDelay(0);
            made->SetActivationDelay(0);
            script->AddSubBehaviorLink(made);
        };
        for (size_t at = 0; at + 1 < own.size(); ++at)
            link(own[at], own[at + 1]);
        if (loop)
            link(own[1], own[0]);
        own.front()->Activate(1);
        own.back()->Activate(1);
        script->Activate(1);
        return script;
    };
    OXBehavior* looping = makeScript("Looping", { "Ping", "Pong", "Stay" }, true);
    OXBehavior* chain = makeScript("Chain", { "Start", "Then", "Then2", "Then3", "Sure" }, false);
    for (int frame = 0; frame < 4; ++frame) {
        context->GetBehaviorManager()->PreProcess();
        log.push_back("frame");
        looping->Execute(16.0f);
        chain->Execute(16.0f);
        for (OXBehavior* block : blocks)
            log.push_back(std::to_string(block->GetFlags()) + " " + std::to_string(block->IsInputActive(0)) +
                          std::to_string(block->IsOutputActive(0)));
        log.push_back(std::to_string(looping->GetMemoryOccupation()) + " " +
                      std::to_string(chain->GetMemoryOccupation()));
        log.push_back("stack " + std::to_string(looping->GetGraphData()->Stack.Size()) + " " +
                      std::to_string(chain->GetGraphData()->Stack.Size()));
        log.insert(log.end(), console.begin(), console.end());
        console.clear();
    }
    limitLog = nullptr;
    OXCloseContext(context);
    OXBehavior::UseCompiledGraphs(true);
    return log;
}

} // namespace

TEST_F(BehaviorCompiledRunTest, ARunStoppedAtTheLimitKeepsItsStackWhileOtherGraphsRun)
{
    const std::vector<std::string> walked = RunToTheLimit(false);
    const std::vector<std::string> compiled = RunToTheLimit(true);
    EXPECT_EQ(compiled, walked);
    // The loop reached the limit and left behaviours on its stack.
    auto has = [&compiled](const char* text) {
        return std::any_of(compiled.begin(), compiled.end(),
                           [text](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("Infinite Loop"));
    EXPECT_TRUE(has("stack 1 0") || has("stack 2 0"));
}

namespace {

std::vector<std::string>* chainLog = nullptr;

// Passes the run on through output 0; every seventh block also through
// output 1, whose link waits a frame.
int ChainBlock(const OXBehaviorContext& context)
{
    OXBehavior* self = context.Behavior;
    chainLog->push_back(self->GetName());
    self->ActivateInput(0, 0);
    self->ActivateOutput(0);
    if (self->GetOutputCount() > 1)
        self->ActivateOutput(1);
    return OXBR_OK;
}

// One graph of more blocks than a form's edges name by a 16-bit offset:
// the links into the later records, plain or delayed, are crossed from
// the links' full records instead.
std::vector<std::string> RunLongChain(bool compiled)
{
    constexpr int BlockCount = 1500;
    OXBehavior::UseCompiledGraphs(compiled);
    OXContext* context = nullptr;
    EXPECT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    std::vector<std::string> log;
    chainLog = &log;
    OXBehavior* script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Chain"));
    script->UseGraph();
    std::vector<OXBehavior*> blocks;
    for (int at = 0; at < BlockCount; ++at) {
        const std::string name = "B" + std::to_string(at);
        OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, name.c_str()));
        block->SetFunction(ChainBlock);
        block->CreateInput();
        block->CreateOutput();
        if (at % 7 == 0)
            block->CreateOutput();
        script->AddSubBehavior(block);
        blocks.push_back(block);
    }
    auto link = [&](OXBehaviorIO* from, OXBehaviorIO* to, int16_t delay) {
        OXBehaviorLink* made = OXBehaviorLink::Cast(context->CreateObject(OXCID_BEHAVIORLINK));
        made->SetInBehaviorIO(from);
        made->SetOutBehaviorIO(to);
        made->SetInitialActivationDelay(delay);
        made->SetActivationDelay(delay);
        script->AddSubBehaviorLink(made);
    };
    for (size_t at = 0; at + 1 < blocks.size(); ++at) {
        link(blocks[at]->GetOutput(0), blocks[at + 1]->GetInput(0), 0);
        if (blocks[at]->GetOutputCount() > 1)
            link(blocks[at]->GetOutput(1), blocks[(at + 40) % blocks.size()]->GetInput(0), 1);
    }
    blocks.front()->Activate(1);
    script->Activate(1);
    for (int frame = 0; frame < 3; ++frame) {
        context->GetBehaviorManager()->PreProcess();
        log.push_back("frame");
        script->Execute(16.0f);
        for (OXBehavior* block : blocks)
            log.push_back(std::to_string(block->GetFlags()) + " " + std::to_string(block->IsInputActive(0)) +
                          std::to_string(block->IsOutputActive(0)));
        const OXStats& stats = context->GetCurrentFrameStats();
        log.push_back(std::to_string(stats.BehaviorsExecuted) + " " + std::to_string(stats.BehaviorDelayedLinks));
    }
    chainLog = nullptr;
    OXCloseContext(context);
    OXBehavior::UseCompiledGraphs(true);
    return log;
}

} // namespace

TEST_F(BehaviorCompiledRunTest, AGraphOfMoreBlocksThanItsEdgesNameRunsTheSameCompiledAndWalked)
{
    const std::vector<std::string> walked = RunLongChain(false);
    const std::vector<std::string> compiled = RunLongChain(true);
    EXPECT_EQ(compiled, walked);
    // The run reached the last blocks, past the edges' offsets.
    EXPECT_NE(std::find(compiled.begin(), compiled.end(), "B1499"), compiled.end());
}
