// The path graph over the grids: square nodes pooled for the largest grid,
// a linker node per non-zero square of every linker layer, hops between
// linkers of one type, and the walks between linkers of different types on
// one grid, searched once per obstacle layer of the build list.
#include <algorithm>
#include <cmath>

#include "GridManager.h"
#include "PathFinding/GridPathFollower.h"
#include "GridPathManager.h"
#include "GridsTypes.h"
#include "OXAttributeManager.h"
#include "OXGrid.h"
#include "OXLayer.h"
#include "PathFinding/OpenNodeList.h"
#include "XObjectPointerArray.h"

namespace {

constexpr float WalkDiagonalCost = 1.414f;
constexpr float WalkStraightCost = 1.0f;
constexpr int ImpassableWalkValue = 255;

// A layer type counts as a linker type when its associated parameter is OXTYPE_LINKER.
// ListObstacleLayers and MakeLinkers share this test, so with the default list a type is either an
// obstacle layer or a source of linkers.
bool IsLinkerLayerType(GridManager& grids, int type) { return grids.GetAssociatedParam(type) == OXTYPE_LINKER; }

float SquareDistance(int x0, int y0, int x1, int y1)
{
    const float dx = static_cast<float>(x1 - x0);
    const float dy = static_cast<float>(y1 - y0);
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

// The order of steps matters. TakeGrids picks grids by the obstacle list and hands its length to
// the linkers, CreateNodePool needs the largest grid size and the finished linkers, and
// ComputeWalks searches in that pool. PrepareSlots comes last because it marks the graph built.
// The old graph is gone even when 0 is returned.
int GridPathManager::BuildGraph(const std::vector<int>* obstacleLayers)
{
    ClearGraph();
    if (!m_Grids)
        return 0;
    ListObstacleLayers(obstacleLayers);
    if (!TakeGrids())
        return 0;
    CreateNodePool();
    JoinHops();
    ComputeWalks();
    PrepareSlots();
    return 1;
}

// Returns at once when the graph is already cleared; PrepareSlots re-arms it after a build.
// m_NextPathId is left alone, so clearing does not restart the path IDs, and m_FollowingBlocks
// stays too, so a block whose follower is stopped here still reads as having started one.
void GridPathManager::ClearGraph()
{
    if (m_GraphCleared)
        return;
    // A removed follower can still have its entry in the list, so it is skipped. The others are
    // stopped while they and the graph still exist.
    for (const std::unique_ptr<GridPathFollower>& follower : m_Followers)
        if (!follower->IsRemoved())
            follower->Stop();
    m_Followers.clear();
    m_FreeFollowers.clear();
    m_FollowerTable.Clear();
    m_ActiveFollowers = 0;
    // The table holds raw pointers to paths the manager owns, so they are deleted before the table
    // forgets them.
    for (GridPath* path : m_StoredPaths)
        delete path;
    m_StoredPaths.Clear();
    m_Problems.clear();
    m_FreeSlots.clear();
    m_ProblemTable.Clear();
    m_ProblemsInUse = 0;
    m_SlotCount = 1;
    // m_Linkers and m_GraphGrids own their objects. The grid table and the lists inside each graph
    // grid borrow pointers to them, so these containers must be emptied together.
    m_Linkers.clear();
    m_GraphGrids.clear();
    m_GridTable.Clear();
    m_LayerIndex.clear();
    m_ObstacleLayers.clear();
    m_ObstacleLayerCount = 0;
    m_SquareNodes.Clear();
    m_NodePoolSize = 0;
    m_GraphBuilt = 0;
    m_GraphCleared = 1;
}

// A type's position in this list is the index of its walks in NodeLinker::Connections. With types
// 0 to 3 and type 2 a linker type, the default list is {0, 1, 3} and position 2 stands for type 3.
// A list from the caller is taken as it is, order included.
void GridPathManager::ListObstacleLayers(const std::vector<int>* obstacleLayers)
{
    m_ObstacleLayers.clear();
    if (obstacleLayers) {
        m_ObstacleLayers = *obstacleLayers;
        return;
    }
    for (int type = 0; type < m_Grids->GetLayerTypeCount(); ++type)
        if (!IsLinkerLayerType(*m_Grids, type))
            m_ObstacleLayers.push_back(type);
}

// False means the grid array was empty. If there are grids but none has a listed layer, the result
// is still true and the graph has no grids.
bool GridPathManager::TakeGrids()
{
    const XObjectPointerArray& grids = m_Grids->GetGridArray(0);
    if (grids.Size() == 0)
        return false;
    for (int index = 0; index < grids.Size(); ++index) {
        OXGrid* grid = OXGrid::Cast(grids[index]);
        if (!grid || m_GridTable.IsHere(grid))
            continue;
        // A grid with none of the listed layers stays out of the graph, and FindGraphGrid then
        // returns null for it.
        const bool listed = std::any_of(m_ObstacleLayers.begin(), m_ObstacleLayers.end(),
                                        [grid](int type) { return grid->GetLayer(type) != nullptr; });
        if (!listed)
            continue;
        auto graphGrid = std::make_unique<GraphGrid>();
        graphGrid->Grid = grid;
        graphGrid->Index = static_cast<int>(m_GraphGrids.size());
        graphGrid->Width = std::max(grid->GetWidth(), 0);
        graphGrid->Length = std::max(grid->GetLength(), 0);
        // One pool serves the grids in turn, so it takes the largest area, not the sum: 10 x 20
        // and 15 x 10 give 200 nodes.
        m_NodePoolSize = std::max(m_NodePoolSize, graphGrid->Width * graphGrid->Length);
        // The raw pointer stays valid after the move below, which passes on ownership without
        // moving the object.
        m_GridTable.Insert(grid, graphGrid.get());
        MakeLinkers(*graphGrid);
        m_GraphGrids.push_back(std::move(graphGrid));
    }
    return true;
}

void GridPathManager::MakeLinkers(GraphGrid& graphGrid)
{
    OXGrid* grid = graphGrid.Grid;
    for (int type = 0; type < m_Grids->GetLayerTypeCount(); ++type) {
        OXLayer* layer = IsLinkerLayerType(*m_Grids, type) ? grid->GetLayer(type) : nullptr;
        if (!layer)
            continue;
        const char* name = m_Grids->GetTypeName(type);
        const int attribute = m_Attributes && name ? m_Attributes->GetAttributeTypeByName(name) : -1;
        for (int x = 0; x < graphGrid.Width; ++x)
            for (int y = 0; y < graphGrid.Length; ++y) {
                // Starts at 0, so a read that writes nothing counts as no linker.
                int value = 0;
                layer->GetValueChecked(x, y, &value);
                if (value == 0)
                    continue;
                // The linker is given the length of the obstacle list because ComputeWalks indexes
                // its Connections by position in that list.
                auto linker = std::make_unique<NodeLinker>(grid, x, y, type, NodeLinker::KindOfValue(value),
                                                           attribute, static_cast<int>(m_ObstacleLayers.size()));
                if (linker->IsDoor())
                    grid->Get3dPosFromCoords(&linker->DoorPosition, x, y);
                // The ID is the linker's index in m_Linkers, so it must be taken before the push;
                // GetLinker(id) then finds it.
                linker->SetId(static_cast<int>(m_Linkers.size()));
                graphGrid.Linkers.push_back(linker.get());
                m_Linkers.push_back(std::move(linker));
            }
    }
}

void GridPathManager::CreateNodePool()
{
    int largestType = -1;
    for (int type : m_ObstacleLayers)
        largestType = std::max(largestType, type);
    // For the list {0, 1, 3} this makes four entries of -1, which ComputeWalks turns into {0, 1,
    // -1, 2}. An empty list gives an empty index.
    m_LayerIndex.assign(static_cast<size_t>(largestType + 1), -1);
    m_SquareNodes.Create(m_NodePoolSize);
    for (const std::unique_ptr<GraphGrid>& graphGrid : m_GraphGrids) {
        if (graphGrid->Linkers.empty())
            continue;
        // Grids without linkers keep this vector empty, which IsLineBlocked tests before looking
        // up a square.
        graphGrid->SquareLinkers.assign(static_cast<size_t>(graphGrid->Width * graphGrid->Length), nullptr);
        // When linkers of several types share a square, the last one written stays here: the one
        // of the highest type, as MakeLinkers adds them in type order.
        for (NodeLinker* linker : graphGrid->Linkers)
            graphGrid->SquareLinkers[static_cast<size_t>(linker->Y * graphGrid->Width + linker->X)] = linker;
    }
}

// A door joins doors only; a "Start" or "Start/End" linker hops to the
// "End" and "Start/End" linkers of its type; an "End" linker has no hop.
void GridPathManager::JoinHops()
{
    for (const std::unique_ptr<NodeLinker>& from : m_Linkers)
        for (const std::unique_ptr<NodeLinker>& to : m_Linkers) {
            // Grids are not compared, so a hop may lead to another grid. Hops are one-way: a start
            // and an end give one hop, while two "Start/End" linkers, or two doors, get one each
            // way.
            if (from == to || from->LayerType != to->LayerType)
                continue;
            const bool doors = from->IsDoor() && to->IsDoor();
            const bool departs = from->Kind == LinkerStart || from->Kind == LinkerStartEnd;
            const bool arrives = to->Kind == LinkerEnd || to->Kind == LinkerStartEnd;
            if (doors || (departs && arrives))
                from->Hops.push_back(to.get());
        }
}

void GridPathManager::ComputeWalks()
{
    for (size_t position = 0; position < m_ObstacleLayers.size(); ++position) {
        const int type = m_ObstacleLayers[position];
        if (type >= 0 && type < static_cast<int>(m_LayerIndex.size()))
            m_LayerIndex[static_cast<size_t>(type)] = static_cast<int>(position);
    }
    for (size_t first = 0; first < m_Linkers.size(); ++first) {
        NodeLinker& from = *m_Linkers[first];
        for (size_t position = 0; position < m_ObstacleLayers.size(); ++position) {
            from.Connections[position].LayerType = m_ObstacleLayers[position];
            // Each pair is searched once per layer and the walk is stored on both linkers. Linkers
            // of one type are left to JoinHops.
            for (size_t second = first + 1; second < m_Linkers.size(); ++second) {
                NodeLinker& to = *m_Linkers[second];
                if (to.Grid != from.Grid || to.LayerType == from.LayerType)
                    continue;
                int highest = 0;
                const NodeSearchRecord* reached = SearchBetweenLinkers(from.Grid, m_ObstacleLayers[position], from.X,
                                                                       from.Y, to.X, to.Y, &highest);
                if (!reached)
                    continue;
                // G is copied out at once because the record belongs to the shared table, which
                // the next search resets.
                from.Connections[position].Walks.push_back(LinkerConnection{ &to, reached->G, highest });
                to.Connections[position].LayerType = m_ObstacleLayers[position];
                to.Connections[position].Walks.push_back(LinkerConnection{ &from, reached->G, highest });
            }
        }
    }
}

void GridPathManager::PrepareSlots()
{
    // A fresh graph starts with one problem slot, number 0, listed as free.
    m_Problems.push_back(std::make_unique<GridPathProblem>(*this, 0));
    m_FreeSlots.push_back(0);
    m_SlotCount = 1;
    m_ObstacleLayerCount = static_cast<int>(m_ObstacleLayers.size());
    m_GraphBuilt = 1;
    m_GraphCleared = 0;
}

int GridPathManager::LayerIndexOf(int layerType) const
{
    return layerType >= 0 && layerType < static_cast<int>(m_LayerIndex.size())
               ? m_LayerIndex[static_cast<size_t>(layerType)]
               : -1;
}

GraphGrid* GridPathManager::FindGraphGrid(OXGrid* grid)
{
    GraphGrid** found = grid ? m_GridTable.FindPtr(grid) : nullptr;
    return found ? *found : nullptr;
}

// Only the records a search touched are not zero already.
void GridPathManager::ResetSearchRecords(int slot, int)
{
    if (GridPathProblem* problem = GetProblem(slot))
        problem->ResetSquareRecords();
}

// An A* on one grid with the Euclidean distance, no penalty and no corner
// test; a square is passable below 255 on the obstacle layer.
const NodeSearchRecord* GridPathManager::SearchBetweenLinkers(OXGrid* grid, int obstacleLayer, int x0, int y0, int x1,
                                                              int y1, int* highestValue)
{
    GraphGrid* graphGrid = FindGraphGrid(grid);
    if (!graphGrid)
        return nullptr;
    const int width = graphGrid->Width;
    const int length = graphGrid->Length;
    const int squares = width * length;
    // Squares are addressed as y * width + x, so both ends must lie on the grid and the pool must
    // cover its whole area.
    if (squares > m_SquareNodes.GetSize() || x0 < 0 || x0 >= width || x1 < 0 || x1 >= width || y0 < 0 ||
        y0 >= length || y1 < 0 || y1 >= length)
        return nullptr;
    SearchRecordTable& table = m_SquareNodes.WalkRecords();
    table.Reset();
    NodeSearchRecord* records = table.Data();
    int* values = m_SquareNodes.Values();
    OXLayer* layer = grid->GetLayer(obstacleLayer);
    // A grid may lack this layer, having been taken for another listed one. Its squares then count
    // as value 0 and are passable.
    const OXLayerSquare* obstacles = layer ? layer->GetSquareArray() : nullptr;

    OpenNodeList open;
    open.Attach(records);
    open.Reserve(squares / 2);
    const int origin = y0 * width + x0;
    const int target = y1 * width + x1;
    records[origin].F = SquareDistance(x0, y0, x1, y1);
    records[origin].Open = 1;
    table.Touch(origin);
    open.Insert(origin);
    while (!open.IsEmpty()) {
        const int square = open.TakeLast();
        NodeSearchRecord& current = records[square];
        current.Open = 0;
        // The search ends when the target is taken from the open list, not when it is first seen,
        // so a cheaper way found meanwhile still replaces the first.
        if (square == target) {
            int highest = 0;
            // Follows the parents back and stops before the origin, whose entry in values this
            // search does not write. Values of 40 and then 10 after the origin give 40; two
            // linkers on the same square give 0.
            for (int node = target; node >= 0 && node != origin; node = records[node].Parent)
                highest = std::max(highest, values[node]);
            if (highestValue)
                *highestValue = highest;
            return &current;
        }
        const int x = square % width;
        const int y = square / width;
        for (int nx = x - 1; nx <= x + 1; ++nx)
            for (int ny = y - 1; ny <= y + 1; ++ny) {
                if ((nx == x && ny == y) || nx < 0 || nx >= width || ny < 0 || ny >= length)
                    continue;
                const int index = ny * width + nx;
                const int value = obstacles ? obstacles[index].Value : 0;
                if (value >= ImpassableWalkValue)
                    continue;
                NodeSearchRecord& next = records[index];
                const float g = (nx != x && ny != y ? WalkDiagonalCost : WalkStraightCost) + current.G;
                // An unseen record is neither open nor closed, so its zero G is not compared. On
                // equal cost the earlier parent stays. A closed square is reopened when reached
                // more cheaply, as at 2.414 (one diagonal and one straight step) instead of 3.
                if ((next.Open || next.Closed) && g >= next.G)
                    continue;
                next.G = g;
                next.F = g + SquareDistance(nx, ny, x1, y1);
                next.Parent = square;
                values[index] = value;
                if (next.Open) {
                    // The square is already in the list and its F has changed, so it is moved to
                    // its new place rather than inserted twice.
                    open.Move(index);
                } else {
                    // A closed square was touched when it was first opened; only a new one has to
                    // be noted for the next reset.
                    if (!next.Closed)
                        table.Touch(index);
                    next.Closed = 0;
                    next.Open = 1;
                    open.Insert(index);
                }
            }
        current.Closed = 1;
    }
    // The open list ran out, so no passable way leads to the target on this layer, and
    // ComputeWalks stores no walk for the pair.
    return nullptr;
}
