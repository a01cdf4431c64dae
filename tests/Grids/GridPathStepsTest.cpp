// The steps of a path problem across grids: early failures, hops and
// their costs, the legs kept, smoothing, and the found path written into a
// curve or a data array.
#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "GridMapGenerators.h"
#include "GridPathFixture.h"
#include "OXCurve.h"
#include "OXCurvePoint.h"
#include "OXDataArray.h"

namespace {

using namespace gridstest;
using Squares = std::vector<std::pair<int, int>>;

// Fixture for two open grids of 6 by 3 squares, each square 1 wide, with west at the origin and
// east 20 further along x. No linker joins them yet and the target has no attribute, so a test
// that wants a hop sets the linkers and calls Allow itself.
class GridPathStepsTest : public GridPathTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, because the helpers called below work on what it creates.
        GridPathTest::SetUp();
        teleporter = LinkerType("Teleporter");
        west = MapGrid("west", { "......", "......", "......" });
        // West spans x from 0 to 6 and east from 20 to 26, so the two never overlap and a walk
        // alone cannot lead from one to the other.
        east = MapGrid("east", { "......", "......", "......" }, NuVector(20.0f, 0.0f, 0.0f));
        target = MakeEntity("target");
    }

    // The grids, the linker and the squares of each segment of the result,
    // goal side first.
    struct Leg
    {
        OXGrid* Grid;
        // In the goal leg this is the linker the path arrives by. In the legs before it, it is the
        // linker the path departs from. It is null when the path is one direct walk.
        NodeLinker* EndLinker;
        // Column and row of each square, in the order of travel: the legs run from goal to start,
        // but the squares inside a leg run forward.
        Squares Walk;
        // Grids and linkers compare by pointer, so two legs are equal only when they name the very
        // same objects.
        bool operator==(const Leg&) const = default;
    };
    // Reads the problem of `target` alone and does not check that there is one, so it belongs
    // after a Solve for the target and before ReleaseProblem. Tests with other entities read
    // Result() directly.
    std::vector<Leg> Legs()
    {
        std::vector<Leg> legs;
        for (const std::unique_ptr<GridPathSegment>& segment : Paths()->FindProblem(target)->Result()) {
            Leg leg{ segment->Grid, segment->EndLinker, {} };
            // A square is stored as row * width + column. On a grid 6 wide, index 10 gives column
            // 10 % 6 = 4 and row 10 / 6 = 1.
            for (int index = 0; index < segment->GetSquareCount(); ++index)
                leg.Walk.emplace_back(segment->Square(index) % segment->Grid->GetWidth(),
                                      segment->Square(index) / segment->Grid->GetWidth());
            legs.push_back(leg);
        }
        return legs;
    }

    // Turns column and row back into the square index: (4, 1) on a grid 6 wide is 1 * 6 + 4 = 10.
    // It reads the graph, so the tests call it once Solve has run.
    NodeLinker* LinkerOn(OXGrid* grid, int x, int y)
    {
        return Paths()->FindGraphGrid(grid)->LinkerAt(y * grid->GetWidth() + x);
    }

    int teleporter = 0;
    OXGrid* west = nullptr;
    OXGrid* east = nullptr;
};

TEST_F(GridPathStepsTest, EarlyFailures)
{
    // The link from west to east stays in place for the whole test, so the later failures to reach
    // east come from the target's attribute or the settings and not from a lack of linkers.
    SetLinker(west, teleporter, 5, 1, LinkerStart);
    SetLinker(east, teleporter, 0, 1, LinkerEnd);
    // Start and goal on the same square coordinates, even of two grids.
    EXPECT_EQ(Solve(target, Between(west, 2, 1, west, 2, 1), 1), ProblemNotFound);
    // Each problem is released before the same entity gets its next one, so no case sees the
    // result of the case before it.
    Paths()->ReleaseProblem(target, 0);
    EXPECT_EQ(Solve(target, Between(west, 2, 1, east, 2, 1), 1), ProblemNotFound);
    Paths()->ReleaseProblem(target, 0);
    // A goal outside the grids of the graph.
    GridProblemSettings outside = Between(west, 0, 0, west, 1, 1);
    // West starts at x = 0, so x = -5 lies in neither grid.
    outside.Goal = NuVector(-5.0f, 0.0f, 0.0f);
    EXPECT_EQ(Solve(target, outside, 1), ProblemNotFound);
    Paths()->ReleaseProblem(target, 0);
    // A target without any attribute never uses linkers.
    EXPECT_EQ(Solve(target, Between(west, 0, 1, east, 5, 1)), ProblemNotFound);
    Paths()->ReleaseProblem(target, 0);
    // The walk inside west still succeeds without an attribute, which shows that only the hop was
    // refused above.
    EXPECT_EQ(Solve(target, Between(west, 0, 1, west, 5, 1)), ProblemFound);
    Paths()->ReleaseProblem(target, 0);
    // Nor does a problem with "Use Linkers" off.
    Allow(target, teleporter);
    // Since the target may now use the teleporter, the switched-off setting is the one thing left
    // that can stop this path.
    GridProblemSettings noLinkers = Between(west, 0, 1, east, 5, 1);
    noLinkers.UseLinkers = 0;
    EXPECT_EQ(Solve(target, noLinkers), ProblemNotFound);
    Paths()->ReleaseProblem(target, 0);
    // A blocked goal, and a goal on a linker the target may not use.
    OXLayer* walls = west->GetLayer(wall);
    // SetValue takes the address of the value, hence the variable.
    int blocked = 255;
    walls->SetValue(3, 2, &blocked);
    EXPECT_EQ(Solve(target, Between(east, 0, 0, west, 3, 2), 1), ProblemNotFound);
    Paths()->ReleaseProblem(target, 0);
    // The stranger is never given Allow for the teleporter, unlike the target.
    OX3dEntity* stranger = MakeEntity("stranger");
    stranger->SetAttribute(wall == 2 ? Attribute("Wall") : -1);
    // The goal (5, 1) is the square of the teleporter's start in west. With linkers as obstacles
    // it is closed to the stranger, while the target, solving the same settings below, may end on
    // it.
    GridProblemSettings onLinker = Between(west, 0, 1, west, 5, 1);
    onLinker.LinkersAsObstacles = 1;
    EXPECT_EQ(Solve(stranger, onLinker, 1), ProblemNotFound);
    Paths()->ReleaseProblem(stranger, 0);
    EXPECT_EQ(Solve(target, onLinker), ProblemFound);
}

TEST_F(GridPathStepsTest, OneTeleporterGivesTheGoalLegThenTheStartLeg)
{
    SetLinker(west, teleporter, 4, 1, LinkerStart);
    SetLinker(east, teleporter, 1, 1, LinkerEnd);
    Allow(target, teleporter);
    ASSERT_EQ(Solve(target, Between(west, 0, 1, east, 5, 1)), ProblemFound);
    NodeLinker* departure = LinkerOn(west, 4, 1);
    NodeLinker* arrival = LinkerOn(east, 1, 1);
    // The target walks from (0, 1) to the departure at (4, 1), hops to the arrival at (1, 1) in
    // east and walks on to (5, 1). The linker squares belong to the legs on either side of the
    // hop.
    const std::vector<Leg> expected = {
        { east, arrival, { { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 }, { 5, 1 } } },
        { west, departure, { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 } } },
    };
    EXPECT_EQ(Legs(), expected);
    // The length agrees with the number of squares, 5 in each leg, and not with the 4 steps
    // between them. The path of 4 squares in the curve test likewise has length 4.
    EXPECT_FLOAT_EQ(Paths()->FindProblem(target)->GetResultLength(), 10.0f);
    // Back from east to west there is no hop: "End" has none.
    Paths()->ReleaseProblem(target, 0);
    EXPECT_EQ(Solve(target, Between(east, 5, 1, west, 0, 1)), ProblemNotFound);
}

// The only way from west to far leads through east: the teleporter enters it at (0, 0) and the
// ferry leaves it at (5, 2). The middle leg therefore runs from linker to linker and touches
// neither start nor goal.
TEST_F(GridPathStepsTest, TwoHopsRefineTheWalkBetweenThem)
{
    const int ferry = LinkerType("Ferry");
    OXGrid* far = MapGrid("far", { "......", "......", "......" }, NuVector(40.0f, 0.0f, 0.0f));
    SetLinker(west, teleporter, 5, 0, LinkerStart);
    SetLinker(east, teleporter, 0, 0, LinkerEnd);
    SetLinker(east, ferry, 5, 2, LinkerStart);
    SetLinker(far, ferry, 0, 2, LinkerEnd);
    Allow(target, teleporter);
    Allow(target, ferry);
    ASSERT_EQ(Solve(target, Between(west, 0, 0, far, 5, 2)), ProblemFound);
    const std::vector<Leg> legs = Legs();
    ASSERT_EQ(legs.size(), 3u);
    EXPECT_EQ(legs[0].Grid, far);
    EXPECT_EQ(legs[0].EndLinker, LinkerOn(far, 0, 2));
    EXPECT_EQ(legs[1].Grid, east);
    EXPECT_EQ(legs[1].EndLinker, LinkerOn(east, 5, 2));
    // Only the ends of this walk are checked, because several equally short walks join (0, 0) and
    // (5, 2).
    EXPECT_EQ(legs[1].Walk.front(), (std::pair{ 0, 0 }));
    EXPECT_EQ(legs[1].Walk.back(), (std::pair{ 5, 2 }));
    // Legs() does not copy the start linker, so it is read from the segment itself.
    EXPECT_EQ(Paths()->FindProblem(target)->Result()[1]->StartLinker, LinkerOn(east, 0, 0));
    EXPECT_EQ(legs[2].Grid, west);
    EXPECT_EQ(legs[2].EndLinker, LinkerOn(west, 5, 0));
}

// Two teleporter types join the same grids; the path takes the one whose
// legs and hop cost the least.
TEST_F(GridPathStepsTest, HopsCostTheTargetsAttributeValueAndDoorsTheirDistance)
{
    const int gate = LinkerType("Gate");
    // The teleporter's legs take 2 steps, the gate's 5.
    SetLinker(west, teleporter, 1, 1, LinkerStart);
    SetLinker(east, teleporter, 4, 1, LinkerEnd);
    SetLinker(west, gate, 3, 1, LinkerStart);
    SetLinker(east, gate, 3, 1, LinkerEnd);
    struct Case
    {
        float TeleporterCost;
        float GateCost;
        int Chosen;
    };
    // Legs plus hop give the choice. 2 + 5 = 7 against 5 + 1 = 6 takes the gate, and so does 6.5
    // against 6. 5.5 against 6 takes the teleporter. In the last case both hops cost 0.001, so the
    // shorter legs decide with 2.001 against 5.001.
    const Case cases[] = {
        { 5.0f, 1.0f, gate },
        { 4.5f, 1.0f, gate },
        { 3.5f, 1.0f, teleporter },
        // 0 and below count as 0.001.
        { -2.0f, 0.0f, teleporter },
    };
    for (const Case testCase : cases) {
        SCOPED_TRACE(testing::Message() << testCase.TeleporterCost << " against " << testCase.GateCost);
        Allow(target, teleporter, testCase.TeleporterCost);
        Allow(target, gate, testCase.GateCost);
        ASSERT_EQ(Solve(target, Between(west, 0, 1, east, 5, 1)), ProblemFound);
        // The last leg is the one in west, so its end linker is the departure, and the layer type
        // of that linker tells which way was taken.
        EXPECT_EQ(Legs().back().EndLinker->LayerType, testCase.Chosen);
        Paths()->ReleaseProblem(target, 0);
    }
    // Equal legs: a hop of 0 costs 0.001, more than 0.0005.
    OX3dEntity* even = MakeEntity("even");
    const int left = LinkerType("Left");
    const int right = LinkerType("Right");
    // The two ways mirror each other about row 1, where start and goal lie, so their legs cost the
    // same and the hop alone decides.
    SetLinker(west, left, 5, 0, LinkerStart);
    SetLinker(east, left, 0, 0, LinkerEnd);
    SetLinker(west, right, 5, 2, LinkerStart);
    SetLinker(east, right, 0, 2, LinkerEnd);
    // If 0 were taken as it stands, left would win with 0 against 0.0005. Raised to 0.001 it loses
    // to right.
    Allow(even, left, 0.0f);
    Allow(even, right, 0.0005f);
    ASSERT_EQ(Solve(even, Between(west, 4, 1, east, 1, 1)), ProblemFound);
    EXPECT_EQ(Paths()->FindProblem(even)->Result().back()->EndLinker->LayerType, right);
    Paths()->ReleaseProblem(even, 0);

    // Doors 15 apart in the world: their hop is 15, whatever the value.
    OX3dEntity* walker = MakeEntity("walker");
    const int door = LinkerType("Door");
    // The door squares have their centres at x = 5.5 and x = 20.5, which makes the distance 15.
    SetLinker(west, door, 5, 2, 4);
    SetLinker(east, door, 0, 2, 4);
    Allow(walker, door, 1000.0f);
    Allow(walker, teleporter, 20.0f);
    // By the door the path costs 2 + 15 + 2 = 19. The teleporter needs at least 2 moves on each
    // side, so with a hop of 20 it costs 24 or more.
    ASSERT_EQ(Solve(walker, Between(west, 3, 2, east, 2, 2)), ProblemFound);
    EXPECT_EQ(Paths()->FindProblem(walker)->Result().back()->EndLinker->LayerType, door);
    Paths()->ReleaseProblem(walker, 0);
    // With a hop of 10 and at most 3 straight steps on each side, the teleporter costs no more
    // than 16 and beats the door's 19.
    Allow(walker, teleporter, 10.0f);
    ASSERT_EQ(Solve(walker, Between(west, 3, 2, east, 2, 2)), ProblemFound);
    EXPECT_EQ(Paths()->FindProblem(walker)->Result().back()->EndLinker->LayerType, teleporter);
}

TEST_F(GridPathStepsTest, LinkersFartherThanTheDirectCostAreIgnored)
{
    OXGrid* hall = MapGrid("hall", { std::string(30, '.'), std::string(30, '.'), std::string(30, '.') },
                           NuVector(0.0f, 0.0f, 20.0f));
    const int gate = LinkerType("Gate");
    // All three gates can be both left and entered. Seen from the start at (0, 1) they lie 4, 15
    // and 25 columns away, and the direct walk to (10, 1) takes 10 steps.
    SetLinker(hall, gate, 4, 0, LinkerStartEnd);
    SetLinker(hall, gate, 15, 0, LinkerStartEnd);
    SetLinker(hall, gate, 25, 2, LinkerStartEnd);
    Allow(target, gate);
    ASSERT_EQ(Solve(target, Between(hall, 0, 1, hall, 10, 1)), ProblemFound);
    GridPathProblem* problem = Paths()->FindProblem(target);
    // The direct leg costs 10: only the gate 4 squares from the start has a start leg.
    std::vector<NodeLinker*> reached;
    for (const LinkerConnection& walk : problem->StartConnections())
        reached.push_back(walk.Target);
    ASSERT_EQ(reached.size(), 2u);
    // The goal is listed among the start's connections like a linker, under an id just past those
    // of the real linkers, and its cost is that of the direct walk.
    EXPECT_EQ(reached[0]->GetId(), Paths()->GetLinkerCount() + 1);
    EXPECT_EQ(reached[1], LinkerOn(hall, 4, 0));
    EXPECT_FLOAT_EQ(problem->StartConnections()[0].Cost, 10.0f);
    // One leg without an end linker means that the direct walk won.
    ASSERT_EQ(problem->Result().size(), 1u);
    EXPECT_EQ(problem->Result()[0]->EndLinker, nullptr);
}

TEST_F(GridPathStepsTest, DoorsAreNoObstacleButOtherLinkersAre)
{
    const int door = LinkerType("Door");
    // The corridor is one square wide, so each path from end to end has to cross both the door's
    // square and the one that gets a teleporter later.
    OXGrid* corridor = MapGrid("corridor", { "#####", ".....", "#####" }, NuVector(0.0f, 0.0f, 20.0f));
    SetLinker(corridor, door, 2, 1, 4);
    Allow(target, door);
    GridProblemSettings settings = Between(corridor, 0, 1, corridor, 4, 1);
    settings.LinkersAsObstacles = 1;
    // With hops switched off, the linkers matter only as squares to walk over.
    settings.UseLinkers = 0;
    ASSERT_EQ(Solve(target, settings), ProblemFound);
    Paths()->ReleaseProblem(target, 0);
    SetLinker(corridor, teleporter, 1, 1, LinkerStart);
    // The graph was made before the teleporter was set, so it is cleared to let the next Solve
    // take the new linker in. The target is allowed the door only.
    Paths()->ClearGraph();
    EXPECT_EQ(Solve(target, settings), ProblemNotFound);
}

// The squares a straight segment between two squares' centres meets, by
// exact arithmetic: the column of each x between the two, the rows the line
// spans there. Touched squares include those whose border or corner it
// meets; crossed ones only those whose inside it passes (a diagonal run of
// the search passes its corners only).
enum class Meeting
{
    Touched,
    Crossed
};

// Squares have their centres on whole numbers and reach 0.5 to each side. From (0, 0) to (1, 1)
// the line touches all four squares around the shared corner but crosses only the two at its ends.
// Both end squares are part of the result.
std::set<std::pair<int, int>> LineSquares(int x0, int y0, int x1, int y1, Meeting meeting)
{
    std::set<std::pair<int, int>> squares;
    // The columns are walked from left to right. Both coordinates are swapped together, so the
    // line stays the same.
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    // A vertical line has no slope, and dividing by x1 - x0 would divide by zero. It passes
    // through each row between its ends, and equal points give a single square.
    if (x0 == x1) {
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
            squares.emplace(x0, y);
        return squares;
    }
    // The cast keeps the fraction: as integers, 1 / 3 would be 0.
    const double slope = static_cast<double>(y1 - y0) / (x1 - x0);
    for (int x = x0; x <= x1; ++x) {
        // The line begins and ends at centres, so in the first and last column it covers only half
        // the width.
        const double from = std::max(x - 0.5, static_cast<double>(x0));
        const double to = std::min(x + 0.5, static_cast<double>(x1));
        // On a falling line the left edge of a column has the greater y, so the lower and upper
        // ends are picked by min and max.
        const double low = std::min(y0 + (from - x0) * slope, y0 + (to - x0) * slope);
        const double high = std::max(y0 + (from - x0) * slope, y0 + (to - x0) * slope);
        // Row y reaches from y - 0.5 to y + 0.5. Touched rows count when the line meets that
        // border, crossed rows only when it goes beyond it. With low = 0.5, the touched rows start
        // at 0 and the crossed ones at 1.
        const int first = meeting == Meeting::Touched ? static_cast<int>(std::ceil(low - 0.5))
                                                      : static_cast<int>(std::floor(low - 0.5)) + 1;
        const int last = meeting == Meeting::Touched ? static_cast<int>(std::floor(high + 0.5))
                                                     : static_cast<int>(std::ceil(high + 0.5)) - 1;
        for (int y = first; y <= last; ++y)
            squares.emplace(x, y);
    }
    return squares;
}

TEST_F(GridPathStepsTest, SightLinesTestEverySquareTheyTouch)
{
    const MapRows rows = Scattered(16, 21, 0.12);
    OXGrid* field = MapGrid("field", rows, NuVector(0.0f, 0.0f, 20.0f));
    // This Solve is here to create a problem that the line tests can use. Its outcome depends only
    // on whether the generated map has a wall on the goal square.
    ASSERT_EQ(Solve(target, Between(field, 0, 0, field, 1, 0)), rows[0][1] == '#' ? ProblemNotFound : ProblemFound);
    GridPathProblem& problem = *Paths()->FindProblem(target);
    // IsLineBlocked is given square indexes but no grid, so the problem has to be on the field
    // first.
    problem.EnterGrid(field);
    // A fixed seed and plain remainders give the same lines on each standard library, which the
    // standard's distributions would not guarantee.
    std::mt19937 random(5);
    int blockedLines = 0;
    for (int line = 0; line < 4000; ++line) {
        const int x0 = static_cast<int>(random() % 16);
        const int y0 = static_cast<int>(random() % 16);
        const int x1 = static_cast<int>(random() % 16);
        const int y1 = static_cast<int>(random() % 16);
        bool touchesWall = false;
        for (const auto& [x, y] : LineSquares(x0, y0, x1, y1, Meeting::Touched)) {
            // A wall on an end square does not count for a line that changes column. For a
            // vertical line, or one within a single square, it does.
            const bool end = (x == x0 && y == y0) || (x == x1 && y == y1);
            if (y >= 0 && y < 16 && MapValue(rows, x, y) > 0 && !(end && x0 != x1))
                touchesWall = true;
        }
        // Only lines that touch a wall are judged. Nothing is asserted here about the others.
        if (touchesWall) {
            ++blockedLines;
            EXPECT_EQ(Paths()->IsLineBlocked(problem, y0 * 16 + x0, y1 * 16 + x1, 256), 1)
                << x0 << "," << y0 << " to " << x1 << "," << y1;
        }
    }
    // Keeps the test from passing without enough blocked lines to judge.
    EXPECT_GT(blockedLines, 1000);
}

// A smoothed leg joins each kept square to the next in a straight line
// that crosses no blocked square.
TEST_F(GridPathStepsTest, SmoothedLegsSeeFromSquareToSquare)
{
    const MapRows rows = Rooms(64, 3);
    OXGrid* building = MapGrid("building", rows, NuVector(0.0f, 0.0f, 20.0f));
    std::mt19937 random(8);
    int smoothed = 0;
    for (int pair = 0; pair < 10; ++pair) {
        const int x0 = static_cast<int>(random() % 64);
        const int y0 = static_cast<int>(random() % 64);
        const int x1 = static_cast<int>(random() % 64);
        const int y1 = static_cast<int>(random() % 64);
        // A blocked goal or equal squares would end in ProblemNotFound, so such pairs are left
        // out. For the rest, the test relies on the open squares of the map being connected.
        if (MapValue(rows, x0, y0) || MapValue(rows, x1, y1) || (x0 == x1 && y0 == y1))
            continue;
        GridProblemSettings settings = Between(building, x0, y0, building, x1, y1);
        settings.Optimize = 1;
        settings.HeuristicFactor = 1.0f;
        ASSERT_EQ(Solve(target, settings), ProblemFound);
        const Squares walked = WalkedSquares(target);
        EXPECT_EQ(walked.front(), (std::pair{ x0, y0 }));
        EXPECT_EQ(walked.back(), (std::pair{ x1, y1 }));
        for (size_t step = 1; step < walked.size(); ++step) {
            const auto [ax, ay] = walked[step - 1];
            const auto [bx, by] = walked[step];
            for (const auto& [x, y] : LineSquares(ax, ay, bx, by, Meeting::Crossed)) {
                if (!((x == ax && y == ay) || (x == bx && y == by))) {
                    EXPECT_EQ(MapValue(rows, x, y), 0) << "from " << ax << "," << ay << " to " << bx << "," << by;
                }
            }
        }
        // A path with fewer than 6 kept squares counts as smoothed, and one among the pairs is
        // enough for the check at the end.
        smoothed += walked.size() < 6 ? 1 : 0;
        Paths()->ReleaseProblem(target, 0);
    }
    EXPECT_GT(smoothed, 0);
}

TEST_F(GridPathStepsTest, WithoutObstaclesSmoothedLegsKeepTheirEnds)
{
    const int water = grids->RegisterType("Water");
    SetLinker(west, teleporter, 4, 2, LinkerStart);
    SetLinker(east, teleporter, 1, 0, LinkerEnd);
    Allow(target, teleporter);
    for (OXGrid* grid : { west, east })
        MakeLayer(grid, water);
    const std::vector<int> list{ water };
    ASSERT_EQ(Paths()->BuildGraph(&list), 1);
    GridProblemSettings settings = Between(west, 0, 0, east, 5, 2);
    // Neither grid is given a layer of this type, so nothing can block a line of sight and each
    // leg may shrink to its two ends.
    settings.ObstacleLayer = grids->RegisterType("Lava");
    settings.Optimize = 1;
    ASSERT_EQ(Solve(target, settings), ProblemFound);
    const std::vector<Leg> legs = Legs();
    ASSERT_EQ(legs.size(), 2u);
    // Each leg goes 4 columns across and 2 rows down, which no single straight or diagonal run
    // covers, so an unsmoothed walk would keep squares in between.
    EXPECT_EQ(legs[0].Walk, (Squares{ { 1, 0 }, { 5, 2 } }));
    EXPECT_EQ(legs[1].Walk, (Squares{ { 0, 0 }, { 4, 2 } }));
}

TEST_F(GridPathStepsTest, CurvesAndArraysTakeThePathsSquares)
{
    ASSERT_EQ(Solve(target, Between(west, 0, 1, west, 3, 1)), ProblemFound);
    auto* curve = OXCurve::Cast(context->CreateObject(OXCID_CURVE, "curve"));
    std::vector<OX_ID> points;
    // The curve starts with more points than the 4 squares of the path. The IDs are noted because
    // they can still be looked up after a point is destroyed, when its pointer can no longer be
    // used.
    for (int point = 0; point < 10; ++point) {
        auto* made = OXCurvePoint::Cast(context->CreateObject(OXCID_CURVEPOINT, "old point"));
        curve->AddControlPoint(made);
        points.push_back(made->GetID());
    }
    float length = 0.0f;
    Paths()->FillCurve(target, &length, curve);
    EXPECT_FLOAT_EQ(length, 4.0f);
    ASSERT_EQ(curve->GetControlPointCount(), 4);
    for (int point = 0; point < 4; ++point) {
        OXCurvePoint* kept = curve->GetControlPoint(point);
        // The first points are reused in their order and not replaced by new ones.
        EXPECT_EQ(kept->GetID(), points[static_cast<size_t>(point)]);
        EXPECT_TRUE(kept->IsLinear());
        NuVector position;
        kept->GetPosition(&position, nullptr);
        // The points lie on the centres of the squares (0, 1) to (3, 1).
        EXPECT_FLOAT_EQ(position.x, point + 0.5f);
        EXPECT_FLOAT_EQ(position.z, 1.5f);
    }
    // The six surplus points are destroyed and not just taken off the curve, so their IDs lead to
    // no object.
    for (size_t point = 4; point < points.size(); ++point)
        EXPECT_EQ(context->GetObjectA(points[point]), nullptr);

    // An array of the author's: its first Vector column takes the squares,
    // rows beyond the path keep what they held.
    auto* array = OXDataArray::Cast(context->CreateObject(OXCID_DATAARRAY, "array"));
    // The integer column comes first, so the path can only land in the right place if the column
    // is picked by its type and not by its position.
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "count");
    array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "where", OXTYPE_VECTOR);
    const NuVector old(-1.0f, -2.0f, -3.0f);
    for (int row = 0; row < 10; ++row) {
        array->InsertRow(-1);
        array->SetElementValue(row, 1, &old, sizeof(old));
        array->SetElementValue(row, 0, &row, sizeof(row));
    }
    Paths()->FillDataArray(target, &length, array);
    EXPECT_FLOAT_EQ(length, 4.0f);
    ASSERT_EQ(array->GetColumnCount(), 2);
    ASSERT_EQ(array->GetRowCount(), 10);
    for (int row = 0; row < 10; ++row) {
        NuVector value;
        int count = -1;
        array->GetElementValue(row, 1, &value);
        array->GetElementValue(row, 0, &count);
        // The column next to the path's keeps its numbers in all ten rows.
        EXPECT_EQ(count, row);
        EXPECT_EQ(value, row < 4 ? NuVector(row + 0.5f, 0.0f, 1.5f) : old) << row;
    }
    // Without a Vector column one is made; an empty array grows its rows.
    auto* counts = OXDataArray::Cast(context->CreateObject(OXCID_DATAARRAY, "counts"));
    counts->InsertColumn(-1, OX_ARRAYTYPE_INT, "count");
    Paths()->FillDataArray(target, &length, counts);
    ASSERT_EQ(counts->GetColumnCount(), 2);
    EXPECT_STREQ(counts->GetColumnName(1), "path node");
    EXPECT_EQ(counts->GetRowCount(), 4);
    NuVector last;
    // Row 3 holds the goal square (3, 1), so the rows follow the path from start to goal.
    counts->GetElementValue(3, 1, &last);
    EXPECT_EQ(last, NuVector(3.5f, 0.0f, 1.5f));
}

} // namespace
