#pragma once
// Path finding over the grids, owned by the grid manager, which makes it
// anew at every reset and steps it once a frame. It holds the path graph
// over the grids (a node per square, a node per linker square, and the
// walks between linkers computed when the graph is built), the path
// problems (one per target, each searched within its time budget per
// frame), the solved paths kept under an integer path ID until a follower
// takes them, and the followers that steer characters along their paths.
#include <deque>
#include <memory>
#include <vector>

#include "OXDefines.h"
#include "PathFinding/GraphGrid.h"
#include "PathFinding/GridFollowParameters.h"
#include "PathFinding/GridPath.h"
#include "PathFinding/GridPathProblem.h"
#include "PathFinding/NodeGrid.h"
#include "PathFinding/NodeLinker.h"
#include "XHashTable.h"
#include "XOpenHashTable.h"

class GridManager;
class GridPathFollower;
class OXAttributeManager;
class OXBehavior;
class OXBeObject;
class OXCurve;
class OXDataArray;
class OXGrid;
class OXMessageManager;

class GridPathManager
{
public:
    GridPathManager(GridManager* grids, OXMessageManager* messages, OXAttributeManager* attributes);
    ~GridPathManager();
    GridPathManager(const GridPathManager&) = delete;
    GridPathManager& operator=(const GridPathManager&) = delete;

    // Graph. With no list the obstacle layers are every layer type whose
    // parameter is not "Linker". 1 when built, 0 when no grid carries "Grid".
    int BuildGraph(const std::vector<int>* obstacleLayers);
    void ClearGraph();
    int IsGraphBuilt() const { return m_GraphBuilt; }

    // Problems.
    int StartProblem(OXBeObject* target, const GridProblemSettings& settings);
    int GetProblemState(OXBeObject* target);
    void TakePathId(OXBeObject* target, float* length, int* pathId);
    void FillCurve(OXBeObject* target, float* length, OXCurve* curve);
    void FillDataArray(OXBeObject* target, float* length, OXDataArray* array);
    int ReleaseProblem(OXBeObject* target, int keepPath);

    // Followers.
    int AddFollower(const GridFollowParameters& parameters);
    int GetFollowerState(int pathId);
    int SetFollowerState(int pathId, int state);
    int RemoveFollower(int pathId);
    // Whether the block started a follower that has not ended by its own
    // poll: a follower taken away by a rebuild or a deletion leaves its
    // block waiting on no follower.
    int HasStartedFollower(OXBehavior* block) const { return m_FollowingBlocks.IsHere(block) ? 1 : 0; }
    void ForgetFollowingBlock(OXBehavior* block) { m_FollowingBlocks.Remove(block); }

    // Frame and events.
    OXERROR Process();
    void OnObjectsToBeDeleted();

    // What the problems and the followers read of the graph.
    GridManager* GetGridManager() const { return m_Grids; }
    OXMessageManager* GetMessageManager() const { return m_Messages; }
    OXAttributeManager* GetAttributeManager() const { return m_Attributes; }
    int GetObstacleAttribute() const { return m_ObstacleAttribute; }
    int GetNodePoolSize() const { return m_NodePoolSize; }
    int GetLinkerCount() const { return static_cast<int>(m_Linkers.size()); }
    NodeLinker* GetLinker(int index) const { return m_Linkers[static_cast<size_t>(index)].get(); }
    GraphGrid* FindGraphGrid(OXGrid* grid);
    int GetGraphGridCount() const { return static_cast<int>(m_GraphGrids.size()); }
    // Position of the layer type in the build list, -1 when it is not listed.
    int LayerIndexOf(int layerType) const;
    int GetSlotCount() const { return m_SlotCount; }
    int GetProblemsInUse() const { return m_ProblemsInUse; }
    GridPathProblem* GetProblem(int slot) const
    {
        return slot >= 0 && slot < static_cast<int>(m_Problems.size()) ? m_Problems[static_cast<size_t>(slot)].get()
                                                                      : nullptr;
    }
    GridPathProblem* FindProblem(OXBeObject* target);
    const GridPath* FindStoredPath(int pathId) const;
    GridPathFollower* FindFollower(int pathId) const;
    const std::vector<std::unique_ptr<GridPathFollower>>& Followers() const { return m_Followers; }
    int GetActiveFollowers() const { return m_ActiveFollowers; }
    int GetNextPathId() const { return m_NextPathId; }

    // Search records of a slot's square nodes zeroed, priorities kept.
    void ResetSearchRecords(int slot, int squareCount);
    // The walk of the graph build between two squares of a grid, over an
    // obstacle layer; the reached square's record, or null.
    const NodeSearchRecord* SearchBetweenLinkers(OXGrid* grid, int obstacleLayer, int x0, int y0, int x1, int y1,
                                                 int* highestValue);

    // Paths.
    void SmoothPath(GridPathProblem& problem);
    // Whether a straight line between two squares of the current grid of
    // the problem crosses a blocked square.
    int IsLineBlocked(GridPathProblem& problem, int from, int to, int squareCount);

private:
    // Graph build.
    void ListObstacleLayers(const std::vector<int>* obstacleLayers);
    bool TakeGrids();
    void MakeLinkers(GraphGrid& graphGrid);
    void CreateNodePool();
    void JoinHops();
    void ComputeWalks();
    void PrepareSlots();
    void ResizeProblemSlots();

    // Problems and followers.
    int SlotOf(OXBeObject* target) const;
    void StorePath(GridPathProblem& problem);
    void ReleaseSlot(int slot, int keepPath);
    void ProcessProblems();
    void ProcessFollowers();
    void RemoveFollowerAt(int index);
    template <class Visit>
    void ForEachResultSquare(GridPathProblem& problem, Visit&& visit);

    int m_GraphCleared = 0;
    OXAttributeManager* m_Attributes;
    XHashTable<int, OXBeObject*> m_ProblemTable;
    int m_ObstacleLayerCount = 0;
    int m_NodePoolSize = 0;
    std::vector<std::unique_ptr<GridPathProblem>> m_Problems;
    std::deque<int> m_FreeSlots;
    int m_SlotCount = 1;
    int m_GraphBuilt = 0;
    XOpenHashTable<GridPath*, int> m_StoredPaths;
    int m_NextPathId = 0;
    XOpenHashTable<int, int> m_FollowerTable;
    std::vector<std::unique_ptr<GridPathFollower>> m_Followers;
    std::deque<int> m_FreeFollowers;
    int m_ActiveFollowers = 0;
    int m_ObstacleAttribute = -1;
    GridManager* m_Grids;
    OXMessageManager* m_Messages;
    std::vector<std::unique_ptr<NodeLinker>> m_Linkers;
    std::vector<std::unique_ptr<GraphGrid>> m_GraphGrids;
    XOpenHashTable<GraphGrid*, OXGrid*> m_GridTable{ 8 };
    int m_ProblemsInUse = 0;
    std::vector<int> m_ObstacleLayers;
    std::vector<int> m_LayerIndex;
    NodeGrid m_SquareNodes;
    XOpenHashTable<int, OXBehavior*> m_FollowingBlocks;
};
