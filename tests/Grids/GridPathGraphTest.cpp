// The path graph: linkers and their hops, the walks between linkers of
// different types, the grids taken in, and the node pool.
#include "GridPathFixture.h"

namespace {

using namespace gridstest;

std::vector<NodeLinker*> HopsOf(const NodeLinker* linker) { return linker->Hops; }

class GridPathGraphTest : public GridPathTest
{
protected:
    NodeLinker* Linker(int index) { return Paths()->GetLinker(index); }
};

TEST_F(GridPathGraphTest, TeleportersHopFromStartToEndAndDoorsBothWays)
{
    const int teleporter = LinkerType("Teleporter");
    const int door = LinkerType("Door");
    OXGrid* west = MapGrid("west", { "....", "...." });
    OXGrid* east = MapGrid("east", { "....", "...." }, NuVector(10.0f, 0.0f, 0.0f));
    SetLinker(west, teleporter, 1, 1, LinkerStart);
    SetLinker(east, teleporter, 2, 0, LinkerEnd);
    SetLinker(west, teleporter, 3, 0, LinkerStartEnd);
    // Any value other than 0 to 3 is a door.
    SetLinker(west, door, 0, 0, 4);
    SetLinker(east, door, 3, 1, 9);
    ASSERT_EQ(Paths()->BuildGraph(nullptr), 1);
    // Grids in list order, layer types upward, x outer and y inner.
    ASSERT_EQ(Paths()->GetLinkerCount(), 5);
    NodeLinker* start = Linker(0);
    NodeLinker* both = Linker(1);
    NodeLinker* westDoor = Linker(2);
    NodeLinker* end = Linker(3);
    NodeLinker* eastDoor = Linker(4);
    EXPECT_EQ(start->Grid, west);
    EXPECT_EQ(start->Kind, LinkerStart);
    EXPECT_EQ(both->Kind, LinkerStartEnd);
    EXPECT_EQ(eastDoor->Kind, LinkerDoor);
    EXPECT_EQ(end->Grid, east);
    EXPECT_EQ(HopsOf(start), (std::vector<NodeLinker*>{ both, end }));
    EXPECT_EQ(HopsOf(both), (std::vector<NodeLinker*>{ end }));
    EXPECT_TRUE(HopsOf(end).empty());
    EXPECT_EQ(HopsOf(westDoor), (std::vector<NodeLinker*>{ eastDoor }));
    EXPECT_EQ(HopsOf(eastDoor), (std::vector<NodeLinker*>{ westDoor }));
    EXPECT_EQ(start->Attribute, Attribute("Teleporter"));
    // Doors keep the world position of their square's centre.
    EXPECT_FLOAT_EQ(eastDoor->DoorPosition.x, 13.5f);
    EXPECT_FLOAT_EQ(eastDoor->DoorPosition.z, 1.5f);
}

TEST_F(GridPathGraphTest, WalksJoinLinkersOfOtherTypesWhereTheObstacleLayerLetsThrough)
{
    const int red = LinkerType("Red");
    const int blue = LinkerType("Blue");
    const int water = grids->RegisterType("Water");
    // A wall splits the grid; the water layer has a value-7 pond instead.
    OXGrid* grid = MapGrid("grid", { "..#..", "..#..", "..#.." });
    MakeLayer(grid, water, Values({ "..7..", "..7..", "..7.." }));
    SetLinker(grid, red, 0, 1, LinkerStartEnd);
    SetLinker(grid, red, 4, 1, LinkerStartEnd);
    SetLinker(grid, blue, 1, 1, LinkerStartEnd);
    const std::vector<int> list{ wall, water };
    ASSERT_EQ(Paths()->BuildGraph(&list), 1);
    ASSERT_EQ(Paths()->GetLinkerCount(), 3);
    NodeLinker* redWest = Linker(0);
    NodeLinker* redEast = Linker(1);
    NodeLinker* blueWest = Linker(2);
    EXPECT_EQ(Paths()->LayerIndexOf(wall), 0);
    EXPECT_EQ(Paths()->LayerIndexOf(water), 1);
    EXPECT_EQ(Paths()->LayerIndexOf(red), -1);
    // One type: hops, no walk.
    EXPECT_EQ(HopsOf(redWest), (std::vector<NodeLinker*>{ redEast }));
    const auto walks = [](NodeLinker* linker, int list) {
        std::vector<std::pair<NodeLinker*, int>> found;
        for (const LinkerConnection& walk : linker->WalksOver(list)->Walks)
            found.emplace_back(walk.Target, walk.HighestValue);
        return found;
    };
    // Over the wall layer only the blue linker beside the red one is reached.
    using Walks = std::vector<std::pair<NodeLinker*, int>>;
    EXPECT_EQ(walks(redWest, 0), (Walks{ { blueWest, 0 } }));
    EXPECT_TRUE(walks(redEast, 0).empty());
    EXPECT_EQ(walks(blueWest, 0), (Walks{ { redWest, 0 } }));
    // Over the water both, the far one through the pond.
    EXPECT_EQ(walks(blueWest, 1), (Walks{ { redWest, 0 }, { redEast, 7 } }));
    EXPECT_EQ(walks(redEast, 1), (Walks{ { blueWest, 7 } }));
    EXPECT_FLOAT_EQ(redWest->WalksOver(0)->Walks.front().Cost, 1.0f);
    EXPECT_FLOAT_EQ(redEast->WalksOver(1)->Walks.front().Cost, 3.0f);
}

TEST_F(GridPathGraphTest, GridsWithoutAListedLayerStayOutAndTheyShareOnePool)
{
    EXPECT_EQ(Paths()->BuildGraph(nullptr), 0);
    EXPECT_FALSE(Paths()->IsGraphBuilt());
    const int water = grids->RegisterType("Water");
    MapGrid("tall", { "...", "...", "...", "..." });
    MapGrid("wide", { ".....", "....." }, NuVector(10.0f, 0.0f, 0.0f));
    OXGrid* dry = MakeGrid("dry", 7, 7, NuVector(20.0f, 0.0f, 0.0f));
    MakeLayer(dry, water);
    const std::vector<int> walls{ wall };
    ASSERT_EQ(Paths()->BuildGraph(&walls), 1);
    EXPECT_EQ(Paths()->GetGraphGridCount(), 2);
    EXPECT_EQ(Paths()->FindGraphGrid(dry), nullptr);
    EXPECT_EQ(Paths()->GetNodePoolSize(), 12);
    // Without a list every layer type but the linkers' is an obstacle layer.
    ASSERT_EQ(Paths()->BuildGraph(nullptr), 1);
    EXPECT_EQ(Paths()->GetGraphGridCount(), 3);
    EXPECT_EQ(Paths()->GetNodePoolSize(), 49);
    // An empty list takes no grid.
    const std::vector<int> none;
    ASSERT_EQ(Paths()->BuildGraph(&none), 1);
    EXPECT_EQ(Paths()->GetGraphGridCount(), 0);
    EXPECT_EQ(Paths()->GetSlotCount(), 1);
}

} // namespace
