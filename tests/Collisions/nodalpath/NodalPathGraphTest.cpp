// The nodal path graph: the cheapest paths by their costs, link masks and
// occupied nodes, the saved chunk in both versions and against counts and
// targets a file may lie about, renumbering and reset; the costs of the
// paths found against a plain shortest-path search on random graphs.
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <limits>
#include <random>

#include "FloorBlocksFixture.h"
#include "NodalPathGraph.h"
#include "OXGroup.h"
#include "OXStateChunk.h"

namespace {

class NodalPathGraphTest : public collisionstest::FloorBlocksTest
{
protected:
    void SetUp() override
    {
        FloorBlocksTest::SetUp();
        // A fatal assertion leaves only the function it stands in, so a failed base SetUp still
        // returns here. Going on could use a context that was never made.
        if (HasFatalFailure())
            return;
        graph = std::make_unique<NodalPathGraph>(context);
        path = OXGroup::Cast(context->CreateObject(OXCID_GROUP, "Path"));
    }

    // Adds the entity to the vector and the graph in step, so nodes[i] is the entity of graph node
    // i. That holds until a node is removed: the graph then renumbers, and the vector does not.
    int Node(const char* name, const NuVector& position)
    {
        nodes.push_back(Entity(name, position));
        return graph->AddNode(nodes.back()->GetID());
    }

    // A, B and C on a line one apart: A→B and B→C of factor 1, A→C of 3.
    void Triangle()
    {
        Node("A", NuVector(0, 0, 0));
        Node("B", NuVector(1, 0, 0));
        Node("C", NuVector(2, 0, 0));
        graph->AddLink(0, 1, 1.0f, NodalLinkEnabled | NodalLinkActive);
        graph->AddLink(1, 2, 1.0f, NodalLinkEnabled | NodalLinkActive);
        graph->AddLink(0, 2, 3.0f, NodalLinkEnabled | NodalLinkActive);
        // A link costs its factor times its length, and the lengths come from the positions of the
        // nodes. A to C by way of B costs 1 + 1 = 2, the direct link 3 * 2 = 6, so the detour wins
        // as long as it is open.
        graph->UpdateDistances();
    }

    std::vector<OXBeObject*> Path()
    {
        std::vector<OXBeObject*> members;
        for (int index = 0; index < path->GetObjectCount(); ++index)
            members.push_back(path->GetObjectA(index));
        return members;
    }

    // Clears the group first, so that Path shows this search alone. The returned object is the
    // node to go to next from the start, not the goal; the whole path, start included, lands in
    // the group.
    OXBeObject* Find(int from, int to, int useEnabled = 0, int avoidOccupied = 0)
    {
        path->Clear();
        return graph->FindPath(nodes[from], nodes[to], path, useEnabled, avoidOccupied);
    }

    // Run after searches: flags left on a node could be taken by the next search for its own.
    void ExpectSearchCleared()
    {
        for (int index = 0; index < graph->GetNodeCount(); ++index)
            EXPECT_EQ(graph->GetNode(index)->SearchFlags, 0) << index;
    }

    std::unique_ptr<NodalPathGraph> graph;
    OXGroup* path = nullptr;
    std::vector<OX3dEntity*> nodes;
};

TEST_F(NodalPathGraphTest, FindsTheCheapestPathByMaskAndOccupation)
{
    Triangle();
    EXPECT_EQ(Find(0, 2), nodes[1]);
    EXPECT_EQ(Path(), (std::vector<OXBeObject*>{ nodes[0], nodes[1], nodes[2] }));
    // The group is optional; without one the search still returns the next node.
    EXPECT_EQ(graph->FindPath(nodes[0], nodes[2], nullptr, 0, 0), nodes[1]);

    // Closes B to C for searches by the active flag, which leaves the direct link at cost 6. The
    // enabled flag is untouched, so the search that goes by it still passes through B.
    graph->SetLinkActivity(nodes[1], nodes[2], 0, 1);
    EXPECT_EQ(Find(0, 2, 0), nodes[2]);
    EXPECT_EQ(Path(), (std::vector<OXBeObject*>{ nodes[0], nodes[2] }));
    EXPECT_EQ(Find(0, 2, 1), nodes[1]);
    graph->Reset();

    ASSERT_EQ(graph->SetOccupant(nodes[1], owner), 1);
    // An occupied node refuses another occupant and reports 0; the first one has to leave before
    // the node can be taken.
    EXPECT_EQ(graph->SetOccupant(nodes[1], nodes[0]), 0);
    EXPECT_EQ(Find(0, 2, 0, 1), nodes[2]);
    EXPECT_EQ(Find(0, 2, 0, 0), nodes[1]);

    // Start and goal being the same also returns null, as there is no next node, but the group
    // then holds that one node. An unreachable goal, as from C back to A below, leaves the group
    // empty, and this is how a caller tells the two apart.
    EXPECT_EQ(Find(1, 1), nullptr);
    EXPECT_EQ(Path(), (std::vector<OXBeObject*>{ nodes[1] }));
    EXPECT_EQ(Find(2, 0), nullptr);
    EXPECT_TRUE(Path().empty());
    ExpectSearchCleared();
    // The owner was never added as a node, so there is nowhere to start from.
    EXPECT_EQ(graph->FindPath(owner, nodes[0], path, 0, 0), nullptr);
}

TEST_F(NodalPathGraphTest, ActivityOccupationAndResetFollowTheDesignedState)
{
    Triangle();
    // Active without being enabled, a state that Reset does not bring back; the last checks of
    // this test rest on it.
    graph->AddLink(2, 0, 1.0f, NodalLinkActive);
    // The answer is the flag itself, not 1, and 0 where the link is inactive or does not exist, as
    // from B to A.
    EXPECT_EQ(graph->IsLinkActive(nodes[2], nodes[0]), NodalLinkActive);
    EXPECT_EQ(graph->IsLinkActive(nodes[1], nodes[0]), 0);
    // Switching a node off closes the links out of it and those into it: A to B and C to A go,
    // while B to C, which does not touch A, stays active.
    graph->SetNodeActivity(nodes[0], 0);
    EXPECT_EQ(graph->IsLinkActive(nodes[0], nodes[1]), 0);
    EXPECT_EQ(graph->IsLinkActive(nodes[2], nodes[0]), 0);
    EXPECT_EQ(graph->IsLinkActive(nodes[1], nodes[2]), NodalLinkActive);
    graph->SetOccupant(nodes[2], owner);
    EXPECT_EQ(graph->GetOccupant(nodes[2]), owner);
    // Reset makes the active flag follow the enabled one again and empties the occupied nodes.
    graph->Reset();
    EXPECT_EQ(graph->IsLinkActive(nodes[0], nodes[1]), NodalLinkActive);
    // A link that is not enabled stays inactive.
    EXPECT_EQ(graph->IsLinkActive(nodes[2], nodes[0]), 0);
    EXPECT_EQ(graph->GetOccupant(nodes[2]), nullptr);
}

TEST_F(NodalPathGraphTest, RemovingANodeRenumbersAndDropsItsLinks)
{
    for (const char* name : { "N0", "N1", "N2", "N3" })
        Node(name, NuVector(static_cast<float>(graph->GetNodeCount()), 0, 0));
    graph->AddLink(0, 1, 1, 3);
    graph->AddLink(0, 2, 1, 3);
    graph->AddLink(0, 3, 1, 3);
    graph->AddLink(3, 1, 1, 3);
    graph->AddLink(2, 3, 1, 3);
    // The links 0 to 1 and 3 to 1 go with their target. Old nodes 2 and 3 become 1 and 2, so the
    // targets of the remaining three links must drop by one: 0 to 2 now reads 0 to 1, 0 to 3 reads
    // 0 to 2, and 2 to 3 reads 1 to 2.
    graph->RemoveNode(nodes[1]->GetID());
    ASSERT_EQ(graph->GetNodeCount(), 3);
    EXPECT_EQ(graph->GetLinkCount(), 3);
    const NodalPathNode& first = *graph->GetNode(0);
    ASSERT_EQ(first.Links.size(), 2u);
    EXPECT_EQ(first.Links[0].Target, 1);
    EXPECT_EQ(first.Links[1].Target, 2);
    // Old node 3, whose only link led to the removed node.
    EXPECT_TRUE(graph->GetNode(2)->Links.empty());
    // A node whose entity is gone leaves when it is met.
    context->DestroyObject(nodes[3]);
    // The entity of nodes[3] has been graph node 2 since the renumbering. Asking for it returns
    // null and removes the node in the same call, so a plain getter can change the count and the
    // indices after it.
    EXPECT_EQ(graph->GetNodeObject(2), nullptr);
    EXPECT_EQ(graph->GetNodeCount(), 2);
}

TEST_F(NodalPathGraphTest, ChunksReadBackInBothVersions)
{
    Triangle();
    // A link from a node to itself is refused, which is why three links and not four are expected
    // in the copy.
    graph->AddLink(1, 1, 1.0f, 3);
    graph->SetOccupant(nodes[1], owner);
    // Gives one link flags that differ from the others, so that reading them back mixed up or
    // defaulted would show.
    graph->SetLinkActivity(nodes[0], nodes[2], 0, 1);
    OXStateChunk chunk;
    graph->Write(chunk);
    NodalPathGraph copy(context);
    copy.Read(chunk);
    ASSERT_EQ(copy.GetNodeCount(), 3);
    EXPECT_EQ(copy.GetLinkCount(), 3);
    for (int index = 0; index < 3; ++index) {
        const NodalPathNode& original = *graph->GetNode(index);
        const NodalPathNode& read = *copy.GetNode(index);
        EXPECT_EQ(read.Entity, original.Entity);
        EXPECT_EQ(read.Occupant, original.Occupant);
        ASSERT_EQ(read.Links.size(), original.Links.size());
        for (size_t link = 0; link < read.Links.size(); ++link) {
            EXPECT_EQ(read.Links[link].Flags, original.Links[link].Flags);
            EXPECT_EQ(read.Links[link].CostFactor, original.Links[link].CostFactor);
            EXPECT_EQ(read.Links[link].Target, original.Links[link].Target);
            EXPECT_FLOAT_EQ(read.Links[link].Length, original.Links[link].Length);
        }
    }

    // Version 1 has no occupants.
    OXStateChunk first;
    // The older layout written by hand: identifier, version and node count, then for each node its
    // entity and link count, and for each link its flags, factor and target. The two nodes link to
    // each other through 1 - node.
    first.StartWrite();
    first.WriteIdentifier(NodalPathChunkIdentifier);
    first.WriteInt(1);
    first.WriteInt(2);
    for (int node = 0; node < 2; ++node) {
        first.WriteObject(nodes[node]);
        first.WriteInt(1);
        first.WriteInt(3);
        first.WriteFloat(2.0f);
        first.WriteInt(1 - node);
    }
    first.CloseChunk();
    NodalPathGraph old(context);
    old.Read(first);
    ASSERT_EQ(old.GetNodeCount(), 2);
    EXPECT_EQ(old.GetNode(0)->Occupant, 0u);
    EXPECT_EQ(old.GetNode(1)->Links[0].Target, 0);
    // No length is stored in this layout. The 1 is the distance between A and B, and the factor of
    // 2 does not enter into it.
    EXPECT_FLOAT_EQ(old.GetNode(0)->Links[0].Length, 1.0f);
}

TEST_F(NodalPathGraphTest, ReadingBoundsCountsAndTargetsByTheChunk)
{
    Triangle();
    // The first four values go into the chunk, the last two are what must be left after reading. A
    // node count beyond what the chunk can hold, or a negative one, loads nothing; a link count
    // beyond it keeps the node without links; a target of 5 or -1 in a graph of one node drops
    // that link alone.
    struct Case
    {
        int Version;
        int NodeCount;
        int LinkCount;
        int Target;
        int ExpectedNodes;
        int ExpectedLinks;
    } cases[] = { { 2, 1000000, 1, 0, 0, 0 }, { 2, 1, 1000000, 0, 1, 0 }, { 2, 1, 1, 5, 1, 0 },
                  { 2, 1, 1, -1, 1, 0 },      { 3, 1, 0, 0, 3, 3 },       { 2, -4, 0, 0, 0, 0 } };
    for (const Case& c : cases) {
        OXStateChunk chunk;
        chunk.StartWrite();
        chunk.WriteIdentifier(NodalPathChunkIdentifier);
        chunk.WriteInt(c.Version);
        chunk.WriteInt(c.NodeCount);
        // The chunk holds the data of one node without an occupant and of one link, whatever the
        // two counts claim.
        chunk.WriteObject(nodes[0]);
        chunk.WriteObject(nullptr);
        chunk.WriteInt(c.LinkCount);
        chunk.WriteInt(3);
        chunk.WriteFloat(1.0f);
        chunk.WriteInt(c.Target);
        chunk.CloseChunk();
        NodalPathGraph read(context);
        // An unknown version leaves the graph as it was.
        if (c.Version == 3)
            read = *graph;
        read.Read(chunk);
        EXPECT_EQ(read.GetNodeCount(), c.ExpectedNodes) << c.NodeCount << " " << c.LinkCount;
        EXPECT_EQ(read.GetLinkCount(), c.ExpectedLinks) << c.NodeCount << " " << c.LinkCount;
    }
}

// A factor that would let the search lower costs for ever loads as the
// factor of a new link; the search through a two-way pair of such links
// towards a node none reaches then ends.
TEST_F(NodalPathGraphTest, NegativeAndNonFiniteFactorsLoadAsOne)
{
    Node("A", NuVector(0, 0, 0));
    Node("B", NuVector(1, 0, 0));
    Node("C", NuVector(2, 0, 0));
    // Negative zero compares equal to zero, so it is neither negative nor non-finite and stays a
    // valid factor.
    const float factors[] = { -1.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    for (const float factor : factors) {
        SCOPED_TRACE(factor);
        OXStateChunk chunk;
        chunk.StartWrite();
        chunk.WriteIdentifier(NodalPathChunkIdentifier);
        chunk.WriteInt(2);
        chunk.WriteInt(3);
        // A and B link to each other, and C has no link in or out, so a search for C has to use up
        // the two-way pair before it can give up.
        for (int node = 0; node < 3; ++node) {
            chunk.WriteObject(nodes[node]);
            chunk.WriteObject(nullptr);
            chunk.WriteInt(node < 2 ? 1 : 0);
            if (node < 2) {
                chunk.WriteInt(NodalLinkEnabled | NodalLinkActive);
                chunk.WriteFloat(factor);
                chunk.WriteInt(1 - node);
            }
        }
        chunk.CloseChunk();
        // Reads into the same graph on each turn. The link count stays at 2 instead of growing, so
        // Read replaces what was there.
        graph->Read(chunk);
        ASSERT_EQ(graph->GetLinkCount(), 2);
        // Only -0.0 takes the first branch, since NaN equals nothing. The comparisons below accept
        // a zero of either sign.
        const float expected = factor == 0.0f ? 0.0f : 1.0f;
        EXPECT_EQ(graph->GetNode(0)->Links[0].CostFactor, expected);
        EXPECT_EQ(graph->GetNode(1)->Links[0].CostFactor, expected);
        // With a factor of -1 kept, each round trip from A to B and back would make the path
        // cheaper by 2, and the search would go on improving it without end.
        EXPECT_EQ(Find(0, 2), nullptr);
        EXPECT_EQ(Find(0, 1), nodes[1]);
        ExpectSearchCleared();
    }
}

TEST_F(NodalPathGraphTest, CostsEqualAPlainShortestPathSearch)
{
    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                        boost::property<boost::edge_weight_t, double>>;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
    // Factors of at least 1 keep a link's cost no lower than the straight distance between its
    // ends. The weights are then never negative, which Dijkstra's algorithm requires.
    std::uniform_real_distribution<float> factor(1.0f, 4.0f);
    for (int sample = 0; sample < 200; ++sample) {
        // The graph and the vector are started anew together, so that their indices agree in each
        // sample.
        graph = std::make_unique<NodalPathGraph>(context);
        nodes.clear();
        const int count = 3 + static_cast<int>(random() % 14);
        for (int index = 0; index < count; ++index)
            Node("node", NuVector(coordinate(random), coordinate(random), coordinate(random)));
        Graph reference(static_cast<size_t>(count));
        // For 3 nodes this makes 6 to 11 attempts, for 16 nodes 32 to 63. Links from a node to
        // itself are skipped, but the same two nodes may be drawn more than once with different
        // factors.
        const int links = count * 2 + static_cast<int>(random() % (count * 2));
        std::vector<std::tuple<int, int, float>> added;
        for (int index = 0; index < links; ++index) {
            const int from = static_cast<int>(random() % count);
            const int to = static_cast<int>(random() % count);
            if (from == to)
                continue;
            added.emplace_back(from, to, factor(random));
            graph->AddLink(from, to, std::get<2>(added.back()), 3);
        }
        graph->UpdateDistances();
        for (const auto& [from, to, weight] : added) {
            NuVector a;
            NuVector b;
            nodes[from]->GetPosition(&a);
            nodes[to]->GetPosition(&b);
            // The product is formed in float before it is widened, just like the cost of a link
            // summed up below, so both sides round alike.
            boost::add_edge(from, to, static_cast<double>(weight * Magnitude(b - a)), reference);
        }
        std::vector<double> distances(static_cast<size_t>(count));
        boost::dijkstra_shortest_paths(reference, 0, boost::distance_map(distances.data()));
        for (int goal = 1; goal < count; ++goal) {
            path->Clear();
            graph->FindPath(nodes[0], nodes[goal], path, 0, 0);
            // Boost leaves the distance of a node it cannot reach at the largest double, and the
            // graph must then leave the group empty.
            if (distances[goal] == std::numeric_limits<double>::max()) {
                EXPECT_EQ(path->GetObjectCount(), 0) << sample << " " << goal;
                continue;
            }
            // The goal is never node 0, so a path that exists holds at least the start and the
            // goal.
            ASSERT_GE(path->GetObjectCount(), 2) << sample << " " << goal;
            // The cost is added up again from the nodes of the path, and the nodes themselves are
            // not compared, since two different paths may be equally cheap.
            double cost = 0.0;
            for (int step = 1; step < path->GetObjectCount(); ++step) {
                const int from = graph->GetNodeIndex(path->GetObjectA(step - 1)->GetID());
                const int to = graph->GetNodeIndex(path->GetObjectA(step)->GetID());
                // Where several links join the same two nodes, the cheapest is the one a shortest
                // path takes.
                double cheapest = std::numeric_limits<double>::max();
                for (const NodalPathLink& link : graph->GetNode(from)->Links)
                    if (link.Target == to)
                        cheapest = std::min(cheapest, static_cast<double>(link.CostFactor * link.Length));
                cost += cheapest;
            }
            // The tolerance grows with the distance, 0.021 for a distance of 20, because the costs
            // come from float arithmetic.
            EXPECT_NEAR(cost, distances[goal], 1e-3 * (1.0 + distances[goal])) << sample << " " << goal;
        }
        ExpectSearchCleared();
    }
}

} // namespace
