// Path searches of the grid path manager solved in one frame on 256 x 256
// and 1024 x 1024 grids (open, a maze, rooms with costly squares), beside
// Boost.Graph's A* with a binary heap over the same graph and cost model
// (steps of 1 and 1.414 without corner test, a square's value times the
// penalty per unit, the Euclidean distance in squares as heuristic). Then
// the graph build of 50, 100 and 200 linkers, whose walks between linkers
// of the two types on one grid are searched beside the same A* of Boost.
// The counters give the nodes expanded per millisecond; after the run one
// line per case prints the time ratio (ours / Boost) with its target.
#include "BenchRatio.h"

#include <boost/graph/astar_search.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "GridManager.h"
#include "GridMapGenerators.h"
#include "GridPathManager.h"
#include "GridsEngineContext.h"
#include "GridsTypes.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXGrid.h"
#include "OXLayer.h"
#include "OXScene.h"

namespace {

using gridstest::MapRows;
using gridstest::MapValue;

// Used twice: as the limit handed to the manager and, in BoostGrid, both as the limit of the steps
// and in the penalty per unit. One constant keeps the two searches on the same cost model.
constexpr int kThreshold = 9;
constexpr float kSlowing = 1.0f;
// Both searches expand about the same nodes; ours reads the obstacle layer
// and the border table where Boost's graph holds its edges ready.
constexpr double kSearchTarget = 1.5;
// The build's time may reach twice that of Boost's searches for the same walks.
constexpr double kBuildTarget = 2.0;

// Kind 0 is open ground, 1 a maze, and any other value gives the rooms. Both search benchmarks
// pass the same kind and size, so they ask for the same map.
MapRows MakeMap(int kind, int size)
{
    switch (kind) {
    case 0:
        return MapRows(static_cast<size_t>(size), std::string(static_cast<size_t>(size), '.'));
    case 1:
        return gridstest::Maze(size, 17);
    default:
        return gridstest::Rooms(size, 18);
    }
}

// Indexed by the kind given to MakeMap, so the order must follow its switch; main takes the labels
// of the ratio lines from here.
const char* const kKinds[] = { "Open", "Maze", "Rooms" };

// The free squares nearest two opposite corners.
std::pair<int, int> FreeNear(const MapRows& rows, int x, int y)
{
    const int size = static_cast<int>(rows.size());
    // Each radius scans its whole square again, but the inner part was already refused, so the
    // first hit lies on the new border. From (1, 1), radius 1 tries (0, 0), (1, 0), (2, 0), then
    // (0, 1). A radius of size - 1 covers the map from any square in it.
    for (int radius = 0; radius < size; ++radius)
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                const int nx = x + dx;
                const int ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < size && ny < size && MapValue(rows, nx, ny) == 0)
                    return { nx, ny };
            }
    // Reached when no square has the value 0: the caller then gets its own corner back, which is
    // not free.
    return { x, y };
}

// The engine with the render engine's classes, the grid library and one
// grid of the map in the level.
class PathScene : public GridsEngineContext
{
public:
    explicit PathScene(const MapRows& rows) : GridsEngineContext("GridPathSearchBench")
    {
        OXLevel* level = m_Level;
        m_Wall = m_GridManager->RegisterType("Wall");
        // The map is taken as square: the number of rows also serves as the width, here and in
        // BoostGrid.
        const int size = static_cast<int>(rows.size());
        m_Grid = OXGrid::Cast(m_Context->CreateObject(OXCID_GRID, "Grid"));
        // As many world units as squares on each side, so one square is one unit wide.
        m_Grid->SetDimensions(size, size, static_cast<float>(size), static_cast<float>(size));
        level->AddObject(m_Grid);
        OXLayer* layer = m_Grid->AddLayer(m_Wall);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // A local copy, because SetValue takes the value through a pointer.
                int value = MapValue(rows, x, y);
                layer->SetValue(x, y, &value);
            }
        // The entity the path problems belong to: Solve starts, finds and releases its problem by
        // it.
        m_Target = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY, "Target"));
        level->AddObject(m_Target);
        level->LaunchScene(nullptr, OX_SCENEOBJECTACTIVITY_ACTIVATE, OX_SCENEOBJECTRESET_DONOTHING);
        m_Context->Reset();
    }

    GridPathManager& Paths() { return *m_GridManager->GetGridPathManager(); }

    GridProblemSettings Settings(std::pair<int, int> from, std::pair<int, int> to)
    {
        GridProblemSettings settings;
        m_Grid->Get3dPosFromCoords(&settings.Start, from.first, from.second);
        m_Grid->Get3dPosFromCoords(&settings.Goal, to.first, to.second);
        // Both ends get the same height, set after Get3dPosFromCoords so that it replaces the y
        // written there.
        settings.Start.y = settings.Goal.y = 0.25f;
        settings.ObstacleLayer = m_Wall;
        settings.Threshold = kThreshold;
        settings.Slowing = kSlowing;
        settings.HeuristicMethod = 1;
        settings.HeuristicFactor = 1.0f;
        settings.Diagonal = 1;
        settings.Optimize = 0;
        // A time budget far beyond any search here, so that the single Process call in Solve can
        // finish the problem instead of spreading it over frames.
        settings.MsPerFrame = 1e9f;
        return settings;
    }

    // One problem solved in one frame; the nodes it expanded.
    int Solve(const GridProblemSettings& settings)
    {
        // The expanded count is read between Process and ReleaseProblem, while the problem still
        // exists. The release lets the next iteration start a new problem for the same entity, so
        // each one measures a whole search.
        GridPathManager& paths = Paths();
        paths.StartProblem(m_Target, settings);
        paths.Process();
        const int expanded = paths.FindProblem(m_Target)->GetExpandedNodes();
        paths.ReleaseProblem(m_Target, 0);
        return expanded;
    }

    OXGrid* m_Grid = nullptr;
    OX3dEntity* m_Target = nullptr;
    int m_Wall = 0;
};

// The map's graph for Boost: an edge into every square a search may enter,
// weighted as the manager's searches weigh it.
class BoostGrid
{
public:
    using Graph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property,
                                                     boost::property<boost::edge_weight_t, float>>;
    using Vertex = Graph::vertex_descriptor;

    // The work arrays are sized once here and reused by each Solve, so their allocation stays out
    // of the timed loops. Building the graph is also left out of the time, as the benchmarks
    // construct this object before their loop.
    BoostGrid(const MapRows& rows, bool withPenalties)
        : m_Size(static_cast<int>(rows.size())), m_Distance(static_cast<size_t>(m_Size * m_Size)),
          m_Cost(m_Distance.size()), m_Predecessor(m_Distance.size()), m_HeapIndex(m_Distance.size()),
          m_Color(m_Distance.size())
    {
        std::vector<std::pair<int, int>> edges;
        std::vector<float> weights;
        // With penalties this is 1 / (9 + 1) = 0.1, so a square of value 5 adds 0.5 per unit of
        // step. Without them the value of a square no longer changes the cost, and the limit below
        // rises from kThreshold to 254.
        const double perUnit = withPenalties ? kSlowing / (kThreshold + 1.0) : 0.0;
        // Row by row, so the source index y * m_Size + x only grows. The edges_are_sorted
        // constructor below needs the edges grouped by ascending source; swapping the two loops
        // would break the graph.
        for (int y = 0; y < m_Size; ++y)
            for (int x = 0; x < m_Size; ++x)
                gridstest::ForEachStep(rows, x, y, true, withPenalties ? kThreshold : 254, perUnit,
                                       [&](int nx, int ny, double cost) {
                                           edges.emplace_back(y * m_Size + x, ny * m_Size + nx);
                                           weights.push_back(static_cast<float>(cost));
                                       });
        m_Graph = Graph(boost::edges_are_sorted, edges.begin(), edges.end(), weights.begin(),
                        static_cast<size_t>(m_Size * m_Size));
    }

    // Thrown by the visitor to leave Boost's traversal once the goal is taken from the queue, as
    // the traversal has no stop of its own.
    struct Reached
    {
    };

    // Boost copies visitors by value, so the count is kept through a pointer to a local of Solve;
    // a plain member would be counted in a copy and lost.
    struct Visitor : boost::default_astar_visitor
    {
        Vertex Goal;
        int* Expanded;
        void examine_vertex(Vertex vertex, const Graph&)
        {
            // Counted before the test, so the goal itself is included: a search whose start is its
            // goal gives 1.
            ++*Expanded;
            if (vertex == Goal)
                throw Reached();
        }
    };

    // Boost's A* driver with a binary heap in place of its 4-ary one; the
    // nodes it expanded.
    int Solve(std::pair<int, int> from, std::pair<int, int> to)
    {
        // Squares are numbered row by row, as in the constructor: (3, 2) on a 256-wide map is 2 *
        // 256 + 3 = 515.
        const Vertex start = static_cast<Vertex>(from.second * m_Size + from.first);
        const Vertex goal = static_cast<Vertex>(to.second * m_Size + to.first);
        const int size = m_Size;
        const auto heuristic = [goal, size](Vertex vertex) {
            // The column is the remainder and the row the quotient of the index. Both are cast to
            // int before the subtraction, since the vertex type is unsigned and a negative
            // difference would wrap to a huge one.
            const float dx = static_cast<float>(static_cast<int>(vertex % size) - static_cast<int>(goal % size));
            const float dy = static_cast<float>(static_cast<int>(vertex / size) - static_cast<int>(goal / size));
            return std::sqrt(dx * dx + dy * dy);
        };
        struct Heuristic : boost::astar_heuristic<Graph, float>
        {
            decltype(heuristic) Function;
            explicit Heuristic(decltype(heuristic) function) : Function(function) {}
            float operator()(Vertex vertex) const { return Function(vertex); }
        };
        // breadth_first_visit does not initialize its maps, so everything the previous search left
        // must be cleared. Otherwise old colours and distances would make this search skip
        // squares. The maximum of float is what closed_plus treats as infinity. This reset runs
        // over the whole map and is part of the measured time.
        std::fill(m_Distance.begin(), m_Distance.end(), std::numeric_limits<float>::max());
        std::fill(m_Cost.begin(), m_Cost.end(), std::numeric_limits<float>::max());
        std::fill(m_Color.begin(), m_Color.end(), boost::white_color);
        // A vertex that is its own predecessor has not been reached from another one.
        for (size_t vertex = 0; vertex < m_Predecessor.size(); ++vertex)
            m_Predecessor[vertex] = static_cast<Vertex>(vertex);
        m_Distance[start] = 0.0f;
        // The queue orders by distance so far plus heuristic; at the start the distance is 0, so
        // the heuristic alone remains.
        m_Cost[start] = heuristic(start);
        int expanded = 0;
        Visitor visitor;
        visitor.Goal = goal;
        visitor.Expanded = &expanded;
        const auto index = boost::get(boost::vertex_index, m_Graph);
        using IndexInHeap = boost::iterator_property_map<size_t*, decltype(index)>;
        using CostMap = boost::iterator_property_map<float*, decltype(index)>;
        using Queue = boost::d_ary_heap_indirect<Vertex, 2, IndexInHeap, CostMap, std::less<float>>;
        // The cost map is the key of the queue and the distance map holds the length walked so
        // far. They have the same type, so the compiler would not notice if they were swapped in
        // the calls below.
        CostMap cost(m_Cost.data(), index);
        CostMap distance(m_Distance.data(), index);
        auto predecessor = boost::make_iterator_property_map(m_Predecessor.data(), index);
        auto color = boost::make_iterator_property_map(m_Color.data(), index);
        // The heap positions need no reset between searches: the heap writes the position of a
        // vertex when it is pushed, before it is looked up for an update.
        Queue queue(cost, IndexInHeap(m_HeapIndex.data(), index), std::less<float>());
        boost::detail::astar_bfs_visitor<Heuristic, Visitor, Queue, decltype(predecessor), CostMap, CostMap,
                                         decltype(boost::get(boost::edge_weight, m_Graph)), decltype(color),
                                         boost::closed_plus<float>, std::less<float>>
            search(Heuristic(heuristic), visitor, queue, predecessor, cost, distance,
                   boost::get(boost::edge_weight, m_Graph), color, boost::closed_plus<float>(), std::less<float>(),
                   0.0f);
        try {
            // Ends by the exception at the goal, or normally when the queue runs empty because the
            // goal cannot be reached. The count is valid in both cases.
            boost::breadth_first_visit(m_Graph, start, queue, search, color);
        } catch (const Reached&) {
        }
        return expanded;
    }

private:
    // Must stay declared before the vectors: members are initialized in this order, and the
    // vectors take their length from m_Size and then from m_Distance.
    int m_Size;
    Graph m_Graph;
    std::vector<float> m_Distance;
    std::vector<float> m_Cost;
    std::vector<Vertex> m_Predecessor;
    std::vector<size_t> m_HeapIndex;
    std::vector<boost::default_color_type> m_Color;
};

void Expansions(benchmark::State& state, int expanded)
{
    state.counters["nodes"] = expanded;
    // kIsRate divides by the measured seconds, and the 1000 turns that into milliseconds. 50,000
    // nodes per search over 10 iterations in 0.5 s give 500 / 0.5 = 1000 nodes per ms.
    state.counters["nodes_per_ms"] =
        benchmark::Counter(static_cast<double>(expanded) * static_cast<double>(state.iterations()) / 1000.0,
                           benchmark::Counter::kIsRate);
}

void BM_GridPathSearch(benchmark::State& state)
{
    const MapRows rows = MakeMap(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    PathScene scene(rows);
    const int size = static_cast<int>(rows.size());
    const GridProblemSettings settings = scene.Settings(FreeNear(rows, 1, 1), FreeNear(rows, size - 2, size - 2));
    // Done once before the loop, so that the graph's preparation does not count as search time.
    scene.Paths().BuildGraph(nullptr);
    int expanded = 0;
    for (auto _ : state)
        expanded = scene.Solve(settings);
    Expansions(state, expanded);
}

void BM_BoostAStar(benchmark::State& state)
{
    const MapRows rows = MakeMap(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    BoostGrid graph(rows, true);
    const int size = static_cast<int>(rows.size());
    // The ends are swapped against BM_GridPathSearch: this search starts at the far corner. The
    // number of nodes expanded depends on the end a search starts from, so a change here shifts
    // the comparison.
    const auto from = FreeNear(rows, size - 2, size - 2);
    const auto to = FreeNear(rows, 1, 1);
    int expanded = 0;
    for (auto _ : state)
        expanded = graph.Solve(from, to);
    Expansions(state, expanded);
}

// 128 x 128 rooms with linkers of two types on free squares.
struct LinkerMap
{
    explicit LinkerMap(int linkers) : Rows(gridstest::Rooms(128, 19))
    {
        // A fixed seed and the raw output of the engine, which the standard defines exactly, so
        // both walk benchmarks draw the same sequence of squares.
        std::mt19937 random(23);
        // Draws until enough distinct free squares are found. The map must have at least that
        // many, or the loop does not end.
        while (static_cast<int>(Squares.size()) < linkers) {
            const int x = static_cast<int>(random() % 128);
            const int y = static_cast<int>(random() % 128);
            if (MapValue(Rows, x, y) == 0 && std::find(Squares.begin(), Squares.end(), std::pair{ x, y }) == Squares.end())
                Squares.emplace_back(x, y);
        }
    }
    MapRows Rows;
    std::vector<std::pair<int, int>> Squares;
};

void BM_GridPathBuildGraph(benchmark::State& state)
{
    const LinkerMap map(static_cast<int>(state.range(0)));
    PathScene scene(map.Rows);
    const int red = scene.m_GridManager->RegisterType("Red");
    const int blue = scene.m_GridManager->RegisterType("Blue");
    for (int type : { red, blue }) {
        scene.m_GridManager->SetAssociatedParam(type, OXTYPE_LINKER);
        scene.m_Grid->AddLayer(type);
    }
    for (size_t index = 0; index < map.Squares.size(); ++index) {
        int kind = LinkerStartEnd;
        // Even indices go to red and odd ones to blue, the same split BM_BoostAStarWalks makes
        // with first % 2 and second % 2. 50 linkers give 25 of each type.
        scene.m_Grid->GetLayer(index % 2 ? blue : red)->SetValue(map.Squares[index].first, map.Squares[index].second, &kind);
    }
    const std::vector<int> list{ scene.m_Wall };
    int walks = 0;
    for (auto _ : state) {
        scene.Paths().BuildGraph(&list);
        // Reset in each iteration, so the counter shows the walks of one build and not their sum.
        walks = 0;
        for (int linker = 0; linker < scene.Paths().GetLinkerCount(); ++linker)
            walks += static_cast<int>(scene.Paths().GetLinker(linker)->WalksOver(0)->Walks.size());
    }
    state.counters["walks"] = walks;
}

void BM_BoostAStarWalks(benchmark::State& state)
{
    const LinkerMap map(static_cast<int>(state.range(0)));
    // Built without penalties, so the walks are weighed by their steps alone.
    BoostGrid graph(map.Rows, false);
    int walks = 0;
    for (auto _ : state) {
        walks = 0;
        for (size_t first = 0; first < map.Squares.size(); ++first)
            for (size_t second = first + 1; second < map.Squares.size(); ++second)
                if (first % 2 != second % 2) {
                    graph.Solve(map.Squares[first], map.Squares[second]);
                    // One search per pair stands for the walks in both directions, as the steps
                    // cost the same each way. 50 linkers make 25 * 25 = 625 searches and 1250
                    // walks, to be compared with the counter of the build.
                    walks += 2;
                }
    }
    state.counters["walks"] = walks;
}

void SearchArguments(benchmark::internal::Benchmark* benchmark)
{
    // The kind comes first and the size second, as range(0) and range(1) read them and as main
    // rebuilds the names.
    for (int size : { 256, 1024 })
        for (int kind = 0; kind < 3; ++kind)
            benchmark->Args({ kind, size });
}

BENCHMARK(BM_GridPathSearch)->Apply(SearchArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostAStar)->Apply(SearchArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridPathBuildGraph)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostAStarWalks)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Collects the times while the benchmarks run, so it must be the reporter given to the run for
    // the ratios below to have their numbers.
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int size : { 256, 1024 })
        for (int kind = 0; kind < 3; ++kind) {
            // Rebuilds the suffix the library adds to a benchmark's name, such as /1/256 for the
            // maze of 256. The loops must cover the same values as SearchArguments.
            const std::string arguments = "/" + std::to_string(kind) + "/" + std::to_string(size);
            const std::string label =
                std::string("Boost.Graph's A* with a binary heap, ") + kKinds[kind] + " " + std::to_string(size);
            BenchRatio::PrintRatio(("BM_GridPathSearch" + arguments).c_str(), ("BM_BoostAStar" + arguments).c_str(),
                                   label.c_str(), kSearchTarget);
        }
    // The same counts as in the Arg calls of the two walk benchmarks.
    for (int linkers : { 50, 100, 200 }) {
        const std::string arguments = "/" + std::to_string(linkers);
        const std::string label = "Boost.Graph's A* of the same walks, " + std::to_string(linkers) + " linkers";
        BenchRatio::PrintRatio(("BM_GridPathBuildGraph" + arguments).c_str(),
                               ("BM_BoostAStarWalks" + arguments).c_str(), label.c_str(), kBuildTarget);
    }
    benchmark::Shutdown();
    return 0;
}
