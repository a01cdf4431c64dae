// The authoring library's graph builder on the logic blocks: a script with
// a sub-graph of its own pins, falling priorities, inputs fed from locals
// and shared, links with their delays; and what it cannot make is listed,
// not made. The composition builder's data arrays take rows of cells
// given as text.
#include <cstring>
#include <string>

#include "CompositionBuilder.h"
#include "GraphBuilder.h"
#include "LogicsBlockGuids.h"
#include "LogicsSceneFixture.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXDataArray.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"

namespace {

using namespace logicstest;

// Builds small graphs through the authoring builders, then inspects the resulting behaviors, pins,
// links, priorities and parameters directly. Faults gather in the builder instead of stopping it,
// so a test asserts completeness before it trusts the graph, and provokes faults on purpose to see
// that nothing was added. The last test also fills a data array from text and executes a block on
// it by hand, outside any played scene.
class GraphBuilderTest : public LogicsSceneTest
{
protected:
    // In the link's own terms the "in" pin is where it comes from and the "out" pin where it goes.
    // Only the links held by the given graph are searched, so those inside a sub-graph must be
    // looked up with that sub-graph. Returns null when no link joins the two pins.
    static OXBehaviorLink* LinkBetween(OXBehavior* graph, OXBehaviorIO* from, OXBehaviorIO* to)
    {
        for (int index = 0; index < graph->GetSubBehaviorLinkCount(); ++index) {
            OXBehaviorLink* link = graph->GetSubBehaviorLink(index);
            if (link->GetInBehaviorIO() == from && link->GetOutBehaviorIO() == to)
                return link;
        }
        return nullptr;
    }
};

TEST_F(GraphBuilderTest, BuildsAScriptWithASubGraphOfItsOwnPins)
{
    OXBeObject* game = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Game"));
    compose::GraphBuilder script(context, game, "Game");
    // Blocks take priorities in the order they are made, falling by one from 50.
    script.Ordered(50);
    OXBehavior* count = script.Block(CounterGuid, "Count");
    compose::GraphBuilder relay = script.SubGraph("Relay", { "Go" }, { "Gone", "Never" });
    // Made through the sub-graph's builder, this block uses up no priority of the outer script:
    // Count has 50, Relay 49 and Again still 48.
    OXBehavior* pass = relay.Block(NopGuid, "Pass");
    OXBehavior* again = script.Block(CounterGuid, "Again");
    script.Start(count);
    script.Text(count, 0, "3");
    script.Text(count, 0, "4");
    // From output 1 of Count to input 0 of the sub-graph, with an activation delay of 2.
    script.Link(count, 1, relay.Graph(), 0, 2);
    // Start joins the graph's first input to the block's, and Finish joins the block's output to
    // the graph's output 0. "Never" stays a pin without a link.
    relay.Start(pass);
    relay.Finish(pass, 0);
    script.Share(again, 0, count, 0);
    ASSERT_TRUE(script.IsComplete()) << script.Faults().front();

    OXBehavior* graph = script.Graph();
    ASSERT_EQ(game->GetScriptCount(), 1);
    EXPECT_EQ(game->GetScript(0), graph);
    EXPECT_STREQ(graph->GetInput(0)->GetName(), "Start");
    // Count, Relay and Again; Pass belongs to Relay and is not counted here.
    EXPECT_EQ(graph->GetSubBehaviorCount(), 3);
    EXPECT_EQ(count->GetPriority(), 50);
    EXPECT_EQ(relay.Graph()->GetPriority(), 49);
    EXPECT_EQ(again->GetPriority(), 48);
    EXPECT_EQ(pass->GetParent(), relay.Graph());
    ASSERT_EQ(relay.Graph()->GetOutputCount(), 2);
    EXPECT_STREQ(relay.Graph()->GetInput(0)->GetName(), "Go");
    EXPECT_STREQ(relay.Graph()->GetOutput(1)->GetName(), "Never");

    ASSERT_NE(LinkBetween(graph, graph->GetInput(0), count->GetInput(0)), nullptr);
    OXBehaviorLink* delayed = LinkBetween(graph, count->GetOutput(1), relay.Graph()->GetInput(0));
    ASSERT_NE(delayed, nullptr);
    EXPECT_EQ(delayed->GetActivationDelay(), 2);
    EXPECT_NE(LinkBetween(relay.Graph(), relay.Graph()->GetInput(0), pass->GetInput(0)), nullptr);
    EXPECT_NE(LinkBetween(relay.Graph(), pass->GetOutput(0), relay.Graph()->GetOutput(0)), nullptr);

    // Fed twice, the input keeps one local, of the graph, with the last value.
    auto* local = OXParameterLocal::Cast(count->GetInputParameter(0)->GetDirectSource());
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(graph->GetLocalParameterCount(), 1);
    int value = 0;
    local->GetValue(&value);
    EXPECT_EQ(value, 4);
    // A shared input reads through the other input rather than holding a local, which is why the
    // graph has just one.
    EXPECT_EQ(again->GetInputParameter(0)->GetSharedSource(), count->GetInputParameter(0));
}

TEST_F(GraphBuilderTest, WhatCannotBeMadeIsListed)
{
    compose::GraphBuilder script(context, owner, "Faulty");
    OXBehavior* count = script.Block(CounterGuid, "Count");
    ASSERT_TRUE(script.IsComplete());
    // The lambdas capture nothing, so they convert to plain function pointers; the builder and the
    // block come in as arguments.
    struct Case
    {
        const char* What;
        void (*Try)(compose::GraphBuilder&, OXBehavior*);
    } cases[] = {
        { "an unknown block", [](compose::GraphBuilder& b, OXBehavior*) { b.Block(OXGUID(0x1234, 0x5678), "Nothing"); } },
        { "an input past the last", [](compose::GraphBuilder& b, OXBehavior* c) { b.Text(c, 9, "1"); } },
        { "a link without its target pin", [](compose::GraphBuilder& b, OXBehavior* c) { b.Link(c, 0, c, 7); } },
        { "a start of no block", [](compose::GraphBuilder& b, OXBehavior*) { b.Start(nullptr); } },
        { "a wire from a missing output", [](compose::GraphBuilder& b, OXBehavior* c) { b.Wire(c, 0, c, 5); } },
    };
    size_t faults = 0;
    // Taken before the attempts, so that a link made by a faulty call would show as a difference
    // afterwards.
    const int links = script.Graph()->GetSubBehaviorLinkCount();
    for (const Case& test : cases) {
        test.Try(script, count);
        // Faults accumulate, so the expected size grows by exactly one with each case.
        EXPECT_EQ(script.Faults().size(), ++faults) << test.What;
    }
    EXPECT_EQ(script.Graph()->GetSubBehaviorCount(), 1);
    EXPECT_EQ(script.Graph()->GetSubBehaviorLinkCount(), links);
}

TEST_F(GraphBuilderTest, ABlockOfAnotherClassThanTheOwnerActsOnItsTarget)
{
    compose::CompositionBuilder composition(context, "Arrays");
    OXDataArray* scores = composition.Array("Scores", { { "Name", OX_ARRAYTYPE_STRING }, { "Points", OX_ARRAYTYPE_INT } });
    composition.Row(scores, { "Ada", "120" });
    composition.Row(scores, { "Bo", "95" });
    ASSERT_TRUE(composition.IsComplete()) << composition.Faults().front();
    // One cell for two columns: the row is refused whole, so the array keeps two rows. This comes
    // after the completeness check because the fault stays listed.
    composition.Row(scores, { "a cell too few" });
    EXPECT_EQ(composition.Faults().size(), 1u);
    ASSERT_EQ(scores->GetRowCount(), 2);
    int points = 0;
    // Row 1, column 1: the text "95" was converted to the column's integer type.
    scores->GetElementValue(1, 1, &points);
    EXPECT_EQ(points, 95);
    char name[8] = {};
    scores->GetElementStringValue(0, 0, name, sizeof(name));
    EXPECT_STREQ(name, "Ada");

    // The script's owner is no array: the cell block is added with a target.
    compose::GraphBuilder script = composition.Script(owner, "Read Score");
    OXBehavior* read = script.Block(GetCellGuid, "Get Cell");
    script.Target(read, scores);
    script.Value(read, 0, 1);
    script.Value(read, 1, 1);
    // The script's builder keeps its own faults; the refused row above is not among them.
    ASSERT_TRUE(script.IsComplete()) << script.Faults().front();
    EXPECT_TRUE(read->IsUsingTarget());
    EXPECT_EQ(read->GetTarget(), scores);
    // Activating the input before Execute runs the block once directly, without playing the level
    // or starting the script.
    read->ActivateInput(0);
    read->Execute(0.0f);
    int readPoints = 0;
    read->GetOutputParameterValue(0, &readPoints);
    EXPECT_EQ(readPoints, 95);
}

} // namespace
