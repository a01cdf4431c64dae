// Square searches inside one grid: their costs against Boost.Graph's
// shortest paths over the same implicit graph, their tie rules against a
// plain sorted open list, and the edge cases of thresholds, slowing,
// diagonals, corridors and grids one square wide.
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>

#include "GridMapGenerators.h"
#include "GridPathFixture.h"

namespace {

using namespace gridstest;
using Squares = std::vector<std::pair<int, int>>;

// Cost of the cheapest way from the goal to every square, the direction
// the searches run in.
std::vector<double> Distances(const MapRows& rows, int goalX, int goalY, bool diagonal, int threshold,
                              double penaltyPerUnit)
{
    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                        boost::property<boost::edge_weight_t, double>>;
    // The first row gives the width for all, so the map must have at least one row and rows of
    // equal length. Square (x, y) becomes vertex y * width + x; on a map 5 wide, (2, 1) is vertex
    // 7.
    const int width = static_cast<int>(rows.front().size());
    const int length = static_cast<int>(rows.size());
    Graph graph(static_cast<size_t>(width * length));
    for (int y = 0; y < length; ++y)
        for (int x = 0; x < width; ++x)
            ForEachStep(rows, x, y, diagonal, threshold, penaltyPerUnit, [&](int nx, int ny, double cost) {
                // The edges are directed because a step's penalty depends on the square it enters,
                // so the way back can cost a different amount.
                boost::add_edge(static_cast<size_t>(y * width + x), static_cast<size_t>(ny * width + nx), cost, graph);
            });
    std::vector<double> distances(static_cast<size_t>(width * length));
    // Vertices of a vecS graph are plain indices, so the vector's memory can serve as the distance
    // map. Dijkstra needs weights that are not negative, which holds as long as the penalty per
    // unit is not negative. Squares out of reach keep the largest double.
    boost::dijkstra_shortest_paths(graph, static_cast<size_t>(goalY * width + goalX),
                                   boost::distance_map(distances.data()));
    return distances;
}

// One parameter set of the suite. Kind, Size and Diagonal together form the test's name, so no two
// sets may agree in all three; a different Seed alone is not enough.
struct SearchMap
{
    const char* Kind;
    // Side length of the square map. The test also uses it as the row width when it looks up a
    // distance, so the generators must return exactly this size.
    int Size;
    // Makes the map, and as Seed * 7 + 1 the choice of start and goal squares, so a failure comes
    // back on every run.
    unsigned Seed;
    bool Diagonal;
};

// Each parameter set generates a map and compares the manager's searches on it with Dijkstra
// distances over the same steps.
class GridPathSearchAgainstBoost : public GridPathTest, public ::testing::WithParamInterface<SearchMap>
{
protected:
    MapRows Make(const SearchMap& map)
    {
        const std::string kind = map.Kind;
        // A kind other than "maze" and "rooms" gives a scattered map, so a misspelt kind does not
        // fail but tests the wrong map.
        return kind == "maze" ? Maze(map.Size, map.Seed) : kind == "rooms" ? Rooms(map.Size, map.Seed)
                                                                          : Scattered(map.Size, map.Seed);
    }

    // Draws squares until one has value 0, so a map without such a square would loop forever. The
    // row count bounds both coordinates, which needs a square map. The plain remainder of mt19937,
    // whose numbers the standard fixes, gives the same squares with every library.
    std::pair<int, int> FreeSquare(const MapRows& rows, std::mt19937& random)
    {
        const int size = static_cast<int>(rows.size());
        for (;;) {
            const int x = static_cast<int>(random() % static_cast<unsigned>(size));
            const int y = static_cast<int>(random() % static_cast<unsigned>(size));
            if (MapValue(rows, x, y) == 0)
                return { x, y };
        }
    }
};

// The cost the search reached the start with: steps and penalties.
float FoundCost(GridPathManager& paths, OXBeObject* target)
{
    // The searches run from the goal, so the node they end on is the start and its record holds
    // the cost of the whole way. G + Penalty leaves the heuristic out. The problem must not be
    // released yet.
    GridPathProblem* problem = paths.FindProblem(target);
    const NodeSearchRecord& record = problem->SquareRecord(problem->GetFoundNode());
    return record.G + record.Penalty;
}

TEST_P(GridPathSearchAgainstBoost, CostsOfEveryHeuristicAgainstTheShortestPaths)
{
    const SearchMap& map = GetParam();
    const MapRows rows = Make(map);
    OXGrid* grid = MapGrid("map", rows);
    target = MakeEntity("target");
    std::mt19937 random(map.Seed * 7 + 1);
    constexpr int Threshold = 9;
    constexpr float Slowing = 3.0f;
    // 3 / (9 + 1) = 0.3 for each unit of a square's value, so entering a square of value 5 costs
    // 1.5 on top of the step.
    const double perUnit = Slowing / (Threshold + 1.0);
    for (int pair = 0; pair < 3; ++pair) {
        const auto [sx, sy] = FreeSquare(rows, random);
        const auto [gx, gy] = FreeSquare(rows, random);
        // A search from a square to itself reports not found, while the distance would be 0 and
        // count as reachable.
        if (sx == gx && sy == gy)
            continue;
        SCOPED_TRACE(testing::Message() << "from " << sx << "," << sy << " to " << gx << "," << gy);
        const double shortest =
            Distances(rows, gx, gy, map.Diagonal, Threshold, perUnit)[static_cast<size_t>(sy * map.Size + sx)];
        // Boost leaves squares out of reach at the largest double, far above any real sum of
        // steps; half of it separates the two.
        const bool reachable = shortest < DBL_MAX / 2;
        struct Heuristic
        {
            int Method;
            float Factor;
        };
        // Factor 0 switches the heuristic off whatever the method, factor 1 uses the straight
        // distance, and factor 2 overestimates, so there only the lower bound below is checked.
        for (const Heuristic heuristic : { Heuristic{ 1, 0.0f }, Heuristic{ 3, 0.0f }, Heuristic{ 1, 1.0f },
                                           Heuristic{ 4, 2.0f }, Heuristic{ 2, 2.0f } }) {
            SCOPED_TRACE(testing::Message() << "method " << heuristic.Method << " x " << heuristic.Factor);
            GridProblemSettings settings = Between(grid, sx, sy, grid, gx, gy);
            settings.Diagonal = map.Diagonal;
            settings.Threshold = Threshold;
            settings.Slowing = Slowing;
            settings.HeuristicMethod = heuristic.Method;
            settings.HeuristicFactor = heuristic.Factor;
            ASSERT_EQ(Solve(target, settings), reachable ? ProblemFound : ProblemNotFound);
            if (reachable) {
                const float cost = FoundCost(*Paths(), target);
                // No way can be cheaper than the shortest one. The small margin covers the search
                // adding up in floats what Boost adds in doubles.
                EXPECT_GE(cost, shortest * (1.0 - 1e-5));
                if (heuristic.Factor == 0.0f) {
                    EXPECT_NEAR(cost, shortest, shortest * 1e-5);
                } else if (heuristic.Factor == 1.0f) {
                    // A diagonal step costs 1.414 but spans 1.41421, so the straight distance can
                    // overestimate by about 0.015 percent. The search may then settle for a way
                    // dearer by that much, which the factor 1.0002 allows and 1.0 would not.
                    EXPECT_LE(cost, shortest * 1.0002);
                }
            }
            // Each heuristic starts from a released target, so no search sees the problem of the
            // one before.
            Paths()->ReleaseProblem(target, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, GridPathSearchAgainstBoost,
                         testing::Values(SearchMap{ "maze", 65, 1, false }, SearchMap{ "rooms", 64, 2, true },
                                         SearchMap{ "random", 64, 3, true }, SearchMap{ "random", 64, 4, false },
                                         SearchMap{ "maze", 129, 5, true }, SearchMap{ "rooms", 128, 6, false },
                                         SearchMap{ "random", 256, 7, true }, SearchMap{ "maze", 257, 8, false },
                                         SearchMap{ "rooms", 512, 9, true }, SearchMap{ "random", 512, 10, true }),
                         [](const testing::TestParamInfo<SearchMap>& info) {
                             // Test names may hold letters and digits only, so the parts are
                             // joined without separators, as in "maze65Straight".
                             return std::string(info.param.Kind) + std::to_string(info.param.Size) +
                                    (info.param.Diagonal ? "Diagonal" : "Straight");
                         });

// The search as a sorted array of open nodes, largest f first, last expanded
// first: a node that enters goes before the first node whose f is not
// greater, a lowered one moves toward the end past every node whose f is
// not lower. The path from start to goal it finds, searched from the goal.
Squares SortedListSearch(const MapRows& rows, int sx, int sy, int gx, int gy, bool diagonal, int threshold,
                         float slowing, int method, float factor)
{
    const int width = static_cast<int>(rows.front().size());
    const int length = static_cast<int>(rows.size());
    // Open and Closed both false means the square was never reached, and then its costs do not
    // count. Parent -1 marks a square without a predecessor, which the origin stays to the end.
    struct Record
    {
        float G = 0, Penalty = 0, F = 0;
        int Parent = -1;
        bool Open = false, Closed = false;
    };
    std::vector<Record> records(static_cast<size_t>(width * length));
    std::vector<int> open;
    // With threshold 9 and slowing 1 a unit of value costs 0.1. The + 1 keeps the division valid
    // for threshold 0.
    const float perUnit = slowing / static_cast<float>(threshold + 1);
    // Estimates the distance to the start square, since the search runs from the goal toward it.
    const auto h = [&](int x, int y) {
        const int dx = x - sx;
        const int dy = y - sy;
        switch (method) {
        case 1:
            return std::sqrt(static_cast<float>(dx * dx + dy * dy));
        case 2:
            return static_cast<float>(std::abs(dx) + std::abs(dy));
        case 3:
            return static_cast<float>(dx * dx + dy * dy);
        default:
            // An approximation of the straight distance from the longer and the shorter side: for
            // 4 and 3 it gives 3.8416 + 1.1934 = 5.035 instead of 5.
            return 0.9604f * static_cast<float>(std::max(std::abs(dx), std::abs(dy))) +
                   0.3978f * static_cast<float>(std::min(std::abs(dx), std::abs(dy)));
        }
    };
    // Nodes are taken from the back, so stopping at the first equal f puts the newcomer behind its
    // equals in the order of expansion. Entering 3 into 5, 3, 3 places it right after the 5, and
    // both older ones go first.
    const auto enter = [&](int node) {
        auto position = open.begin();
        while (position != open.end() && records[static_cast<size_t>(*position)].F > records[static_cast<size_t>(node)].F)
            ++position;
        open.insert(position, node);
    };
    // The opposite tie rule to entering: a lowered node passes its equals and is expanded before
    // them. In 7, 5, 4, 4 the 7 lowered to 4 ends up last and comes next. The walk can start at
    // the old place because f has not risen, so nothing before that place needs passing. The
    // record must hold the new f already.
    const auto lower = [&](int node) {
        auto position = std::find(open.begin(), open.end(), node);
        position = open.erase(position);
        while (position != open.end() && records[static_cast<size_t>(*position)].F >= records[static_cast<size_t>(node)].F)
            ++position;
        open.insert(position, node);
    };
    // The directions in the order the searches take them, clockwise from
    // x-1/y+1 (straight ones from y+1), each square's range starting where
    // the borders let it.
    const int diagonalX[] = { -1, 0, 1, 1, 1, 0, -1, -1, -1, 0, 1, 1 };
    // Entries 8 to 11 repeat 0 to 3, so a range that runs past the full circle stays one run of
    // indices. Even entries are the diagonal steps, which the step cost below relies on.
    const int diagonalY[] = { 1, 1, 1, 0, -1, -1, -1, 0, 1, 1, 1, 0 };
    // Entries 4 and 5 repeat 0 and 1, for the same reason.
    const int straightX[] = { 0, 1, 0, -1, 0, 1 };
    const int straightY[] = { 1, 0, -1, 0, 1, 0 };
    // First and last entry of the direction table, both included, that stay on the map. With
    // diagonals, a square inside the first row gets 7 to 11: x-1, x-1/y+1, y+1, x+1/y+1, x+1. The
    // starting entry decides the order in which equal neighbours enter, so it matters as much as
    // the extent. Needs a map at least two squares wide and long, since a square on two opposite
    // borders would be treated as if on one.
    const auto range = [&](int x, int y) -> std::pair<int, int> {
        const bool d = diagonal;
        if (y == 0)
            return x == 0 ? (d ? std::pair{ 1, 3 } : std::pair{ 0, 1 })
                          : x == width - 1 ? (d ? std::pair{ 7, 9 } : std::pair{ 3, 4 })
                                           : (d ? std::pair{ 7, 11 } : std::pair{ 3, 5 });
        if (y == length - 1)
            return x == 0 ? (d ? std::pair{ 3, 5 } : std::pair{ 1, 2 })
                          : x == width - 1 ? (d ? std::pair{ 5, 7 } : std::pair{ 2, 3 })
                                           : (d ? std::pair{ 3, 7 } : std::pair{ 1, 3 });
        return x == 0 ? (d ? std::pair{ 1, 5 } : std::pair{ 0, 2 })
                      : x == width - 1 ? (d ? std::pair{ 5, 9 } : std::pair{ 2, 4 })
                                       : (d ? std::pair{ 0, 7 } : std::pair{ 0, 3 });
    };
    // The roles are turned round here: origin is the caller's goal, and goal is the caller's
    // start, where the search ends.
    const int origin = gy * width + gx;
    const int goal = sy * width + sx;
    // The origin is alone in the list when it is taken, so this value has no influence on the
    // order.
    records[static_cast<size_t>(origin)].F = std::sqrt(static_cast<float>((gx - sx) * (gx - sx) + (gy - sy) * (gy - sy)));
    records[static_cast<size_t>(origin)].Open = true;
    enter(origin);
    while (!open.empty()) {
        const int node = open.back();
        open.pop_back();
        // The reference stays valid through the loop because the vector never changes its size.
        Record& current = records[static_cast<size_t>(node)];
        current.Open = false;
        // The search ends when the start is taken out, not when it is first reached, since until
        // then a cheaper way may still lower it.
        if (node == goal)
            break;
        const int x = node % width;
        const int y = node / width;
        const auto [first, last] = range(x, y);
        for (int position = first; position <= last; ++position) {
            const int nx = x + (diagonal ? diagonalX[position] : straightX[position]);
            const int ny = y + (diagonal ? diagonalY[position] : straightY[position]);
            const int value = MapValue(rows, nx, ny);
            if (value > threshold)
                continue;
            Record& next = records[static_cast<size_t>(ny * width + nx)];
            // G counts steps only and the penalty is summed apart from it, so that a path's length
            // can be told without the slowing.
            const float g = (diagonal && position % 2 == 0 ? 1.414f : 1.0f) + current.G;
            const float penalty = static_cast<float>(value) * perUnit + current.Penalty;
            // At equal cost the first way found stays, which is part of the tie rule: with >
            // instead of >= the last one would win. This also keeps the origin from being entered
            // again, as no way back to it costs less than 0.
            if ((next.Open || next.Closed) && g + penalty >= next.G + next.Penalty)
                continue;
            next.G = g;
            next.Penalty = penalty;
            next.F = g + penalty;
            if (factor > 0.0f)
                next.F += h(nx, ny) * factor;
            next.Parent = node;
            // A heuristic that overestimates can close a square too early. A cheaper way found
            // later opens it again and passes the gain on to its neighbours.
            next.Closed = false;
            if (next.Open) {
                lower(ny * width + nx);
            } else {
                next.Open = true;
                enter(ny * width + nx);
            }
        }
        current.Closed = true;
    }
    Squares path;
    // No parent means the start was never reached, or is the goal itself; both give an empty path.
    if (records[static_cast<size_t>(goal)].Parent < 0)
        return path;
    // The parents lead from the start back to the goal the search began at, so the squares come
    // out in walking order and need no reversal.
    for (int node = goal; node >= 0; node = records[static_cast<size_t>(node)].Parent)
        path.emplace_back(node % width, node / width);
    return path;
}

TEST_F(GridPathTest, EqualCostsResolveAsASortedOpenListWould)
{
    // By hand: from the goal, (1,0) enters before (0,1), so it is expanded
    // first and reaches the start; the path walks along x first.
    const MapRows open2 = { "..", ".." };
    OXGrid* small = MapGrid("small", open2);
    target = MakeEntity("target");
    GridProblemSettings settings = Between(small, 0, 0, small, 1, 1);
    settings.Diagonal = 0;
    ASSERT_EQ(Solve(target, settings), ProblemFound);
    EXPECT_EQ(WalkedSquares(target), (Squares{ { 0, 0 }, { 1, 0 }, { 1, 1 } }));
    Paths()->ReleaseProblem(target, 0);

    // Open and symmetric maps have many paths of one cost: the one that
    // comes out is the sorted list's, for every heuristic.
    std::mt19937 random(11);
    // Counts the pairs that gave a path. Pairs may be skipped or have no way, and the check after
    // the loops makes sure enough real walks were compared.
    int compared = 0;
    const MapRows maps[] = { MapRows(9, std::string(9, '.')), Scattered(24, 12, 0.15), Scattered(24, 13, 0.35),
                             Rooms(32, 14) };
    int index = 0;
    for (const MapRows& rows : maps) {
        ++index;
        // Each map lies 100 further along z, more than the 32 squares of the largest, so the grids
        // do not overlap.
        OXGrid* grid = MapGrid(("map" + std::to_string(index)).c_str(), rows, NuVector(0.0f, 0.0f, 100.0f * index));
        const int size = static_cast<int>(rows.size());
        for (int pair = 0; pair < 12; ++pair) {
            const int sx = static_cast<int>(random() % static_cast<unsigned>(size));
            const int sy = static_cast<int>(random() % static_cast<unsigned>(size));
            const int gx = static_cast<int>(random() % static_cast<unsigned>(size));
            const int gy = static_cast<int>(random() % static_cast<unsigned>(size));
            // Only the goal has to be passable. A blocked start is kept in, since no step enters
            // it and both searches must then find nothing.
            if ((sx == gx && sy == gy) || MapValue(rows, gx, gy) > 9)
                continue;
            // Twelve pairs run through all combinations of the four methods and three factors
            // once. Diagonals go with the even pairs, so methods 1 and 3 are compared with them
            // and methods 2 and 4 without.
            const int method = 1 + pair % 4;
            const float factor = static_cast<float>(pair % 3);
            const bool diagonal = pair % 2 == 0;
            SCOPED_TRACE(testing::Message() << "map " << index << " from " << sx << "," << sy << " to " << gx << ","
                                            << gy << " method " << method << " x " << factor);
            GridProblemSettings search = Between(grid, sx, sy, grid, gx, gy);
            search.Diagonal = diagonal;
            search.Threshold = 9;
            search.HeuristicMethod = method;
            search.HeuristicFactor = factor;
            // Threshold and slowing are given as plain numbers here. The search settings do not
            // set Slowing, so the 1.0 has to agree with what Between fills in.
            const Squares expected = SortedListSearch(rows, sx, sy, gx, gy, diagonal, 9, 1.0f, method, factor);
            ASSERT_EQ(Solve(target, search), expected.empty() ? ProblemNotFound : ProblemFound);
            EXPECT_EQ(WalkedSquares(target), expected);
            compared += expected.empty() ? 0 : 1;
            Paths()->ReleaseProblem(target, 0);
        }
    }
    EXPECT_GT(compared, 25);
}

// Grids one square wide or long have their neighbours tested one by one:
// the searches walk them end to end and read nothing outside them.
TEST_F(GridPathTest, GridsOneSquareWideOrLongAreWalkedEndToEnd)
{
    target = MakeEntity("target");
    struct Case
    {
        int Width;
        int Length;
    };
    float offset = 0.0f;
    for (const Case shape : { Case{ 1, 6 }, Case{ 6, 1 }, Case{ 1, 2 }, Case{ 2, 1 } })
        for (int diagonal = 0; diagonal < 2; ++diagonal) {
            SCOPED_TRACE(testing::Message() << shape.Width << " x " << shape.Length << " diagonal " << diagonal);
            MapRows rows(static_cast<size_t>(shape.Length), std::string(static_cast<size_t>(shape.Width), '.'));
            OXGrid* grid = MapGrid("line", rows, NuVector(offset, 0.0f, 0.0f));
            // The longest line has 6 squares, so steps of 20 keep the grids apart.
            offset += 20.0f;
            GridProblemSettings settings = Between(grid, 0, 0, grid, shape.Width - 1, shape.Length - 1);
            settings.Diagonal = diagonal;
            ASSERT_EQ(Solve(target, settings), ProblemFound);
            Squares expected;
            // Only one way exists, along the longer side, so the same walk is expected with and
            // without diagonals.
            for (int step = 0; step < std::max(shape.Width, shape.Length); ++step)
                expected.emplace_back(shape.Width > 1 ? step : 0, shape.Length > 1 ? step : 0);
            EXPECT_EQ(WalkedSquares(target), expected);
            Paths()->ReleaseProblem(target, 0);
        }
    OXGrid* single = MapGrid("single", { "." }, NuVector(offset, 0.0f, 0.0f));
    // Start and goal coincide on a single square, and that is reported as no path.
    EXPECT_EQ(Solve(target, Between(single, 0, 0, single, 0, 0)), ProblemNotFound);
}

struct ThresholdCase
{
    int Threshold;
    float Slowing;
    // Moves between squares, so the walk holds one square more.
    int Steps;
    // The one cheapest way, when there is only one.
    Squares Expected;
};

// Start (0,1), goal (4,1): the middle row holds a 5 and a 255 to cross, the
// first row a 255, the last row is free.
TEST_F(GridPathTest, ThresholdsAndSlowingChooseTheWay)
{
    const MapRows rows = { "...#.", ".5#..", "....." };
    OXGrid* grid = MapGrid("grid", rows);
    target = MakeEntity("target");
    // At threshold 255 and slowing 1 the middle row costs 4 steps plus (5 + 255) / 256, about
    // 5.02, and beats the 6 free steps by the last row. At slowing 100 the same squares add about
    // 101.6, and the detour wins.
    const ThresholdCase cases[] = {
        // A negative threshold lets value-0 squares only: by the last row.
        { -3, 1.0f, 6, {} },
        // 300 acts as 255: the 255 square lets through, the 5 costs 5/256.
        { 300, 1.0f, 4, { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 } } },
        // Slowing -100 as 100: the 255 costs about 100 more than its step.
        { 255, -100.0f, 6, { { 0, 1 }, { 0, 2 }, { 1, 2 }, { 2, 2 }, { 3, 2 }, { 3, 1 }, { 4, 1 } } },
        // Without slowing the 5 is free; the 255 blocks above 5.
        { 5, 0.0f, 6, {} },
    };
    for (const ThresholdCase& testCase : cases) {
        SCOPED_TRACE(testing::Message() << "threshold " << testCase.Threshold << " slowing " << testCase.Slowing);
        GridProblemSettings settings = Between(grid, 0, 1, grid, 4, 1);
        settings.Threshold = testCase.Threshold;
        settings.Slowing = testCase.Slowing;
        settings.Diagonal = 0;
        ASSERT_EQ(Solve(target, settings), ProblemFound);
        const Squares walked = WalkedSquares(target);
        ASSERT_EQ(walked.size(), static_cast<size_t>(testCase.Steps + 1));
        // Each pair of squares must share a side. The count alone would not notice a diagonal move
        // or a jump.
        for (size_t step = 1; step < walked.size(); ++step)
            EXPECT_EQ(std::abs(walked[step].first - walked[step - 1].first) +
                          std::abs(walked[step].second - walked[step - 1].second),
                      1);
        // The clamp mirrors the effective limits: -3 acts as 0 and 300 as 255.
        for (const auto& [x, y] : walked)
            EXPECT_LE(MapValue(rows, x, y), std::clamp(testCase.Threshold, 0, 255));
        if (!testCase.Expected.empty()) {
            EXPECT_EQ(walked, testCase.Expected);
        }
        // The length counts the steps, not the penalties.
        EXPECT_FLOAT_EQ(Paths()->FindProblem(target)->GetResultLength(), static_cast<float>(testCase.Steps + 1));
        Paths()->ReleaseProblem(target, 0);
    }
}

TEST_F(GridPathTest, DiagonalStepsPassBetweenBlockedSquares)
{
    target = MakeEntity("target");
    // With diagonals a step between two blocked squares is taken.
    const MapRows corner = { ".#", "#." };
    OXGrid* diagonalGrid = MapGrid("corner", corner);
    GridProblemSettings settings = Between(diagonalGrid, 0, 0, diagonalGrid, 1, 1);
    // Without diagonals the only ways out of (0, 0) lead through the two blocked squares.
    settings.Diagonal = 0;
    EXPECT_EQ(Solve(target, settings), ProblemNotFound);
    Paths()->ReleaseProblem(target, 0);
    settings.Diagonal = 1;
    ASSERT_EQ(Solve(target, settings), ProblemFound);
    EXPECT_EQ(WalkedSquares(target), (Squares{ { 0, 0 }, { 1, 1 } }));
    EXPECT_FLOAT_EQ(Paths()->FindProblem(target)->GetResultLength(), 1.414f + 1.0f);
}

TEST_F(GridPathTest, ACorridorKeepsItsEndsOnlyWhenOptimized)
{
    OXGrid* corridor = MapGrid("corridor", { "########", "........", "########" });
    target = MakeEntity("target");
    GridProblemSettings settings = Between(corridor, 0, 1, corridor, 7, 1);
    settings.Optimize = 1;
    settings.Diagonal = 1;
    ASSERT_EQ(Solve(target, settings), ProblemFound);
    // All squares between the ends lie on one straight line, so the optimized walk needs none of
    // them. Without optimizing, the same corridor gives all 8 squares.
    EXPECT_EQ(WalkedSquares(target), (Squares{ { 0, 1 }, { 7, 1 } }));
    Paths()->ReleaseProblem(target, 0);
    settings.Optimize = 0;
    ASSERT_EQ(Solve(target, settings), ProblemFound);
    EXPECT_EQ(WalkedSquares(target).size(), 8u);
}

} // namespace
