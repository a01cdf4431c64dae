#pragma once
// One path problem of the grid path manager, one per problem slot: the
// record set up from the solver's inputs, the square searches inside one
// grid (A* over the square nodes, time-sliced by the problem's budget), the
// search over linker nodes that strings walks and hops together across
// grids, and the steps that chain them into a path. The slot's search
// records of every square node and every linker node live here.
#include <cstdint>
#include <memory>
#include <vector>

#include "GridPath.h"
#include "GridPathClock.h"
#include "NodeLinker.h"
#include "NuVector.h"
#include "OpenNodeList.h"
#include "SearchRecordTable.h"

struct GraphGrid;
class GridPathManager;
class OX3dEntity;
class OXBeObject;
class OXGrid;
struct OXLayerSquare;

// The problem state: 0 answers "no problem" for a target that has none.
enum GridProblemState : int16_t
{
    ProblemNone = 0,
    ProblemSearching = 1,
    ProblemFound = 2,
    ProblemNotFound = 3,
};

// The inputs of a problem, as the solver hands them over.
struct GridProblemSettings
{
    NuVector Start;
    OX3dEntity* GoalReferential = nullptr;
    NuVector Goal;
    int ObstacleLayer = 0;
    int Threshold = 0;
    float Slowing = 1.0f;
    int UseLinkers = 1;
    int LinkersAsObstacles = 0;
    float HeuristicFactor = 2.0f;
    float MsPerFrame = 1.0f;
    int HeuristicMethod = 1;
    int Diagonal = 0;
    int Optimize = 1;
};

class GridPathProblem
{
public:
    enum class Step
    {
        Idle,
        Start,
        Direct,
        WithLinkers,
        StartLegs,
        GoalLegs,
        LinkerSearch,
        RefineLegs,
        Found,
        NotFound,
    };

    // SearchStep's answers.
    static constexpr int SearchExhausted = 0;
    static constexpr int SearchBudgetSpent = 1;
    static constexpr int SearchReached = 2;

    // The records are sized for the manager's graph as it is now.
    GridPathProblem(GridPathManager& manager, int slot);
    GridPathProblem(const GridPathProblem&) = delete;
    GridPathProblem& operator=(const GridPathProblem&) = delete;

    void Setup(OXBeObject* target, const GridProblemSettings& settings, Step first);
    // Back to an unused record: the reset done at release.
    void Reset();

    // One call of the current step.
    void RunStep();

    // Square searches.
    void EnterGrid(OXGrid* grid);
    int SearchStep();
    int HasTimeLeft() { return m_Clock.Current() < m_Budget ? 1 : 0; }
    // The squares of the found node's chain; with append clear they are put
    // in front, so a leg searched from its earlier end comes out in walking
    // order too.
    void BuildSegment(GridPathSegment& segment, bool append);
    // The square records zeroed for a new search (priorities kept).
    void ResetSquareRecords();

    int GetSlot() const { return m_Slot; }
    Step GetStep() const { return m_Step; }
    int GetState() const { return m_State; }
    OXBeObject* GetTarget() const { return m_Target; }
    OXGrid* GetStartGrid() const { return m_StartGrid; }
    OXGrid* GetGoalGrid() const { return m_GoalGrid; }
    OXGrid* GetCurrentGrid() const { return m_CurrentGrid; }
    GridPathClock& Clock() { return m_Clock; }
    int GetPathId() const { return m_PathId; }
    void SetPathId(int id) { m_PathId = id; }
    const NuVector& GetGoal() const { return m_Goal; }
    int GetObstacleLayer() const { return m_ObstacleLayer; }
    int GetThreshold() const { return m_Threshold; }
    int GetLinkersAsObstacles() const { return m_LinkersAsObstacles; }
    // The path being assembled, goal leg first, and its length.
    GridPathSegments& Result() { return m_Result; }
    float GetResultLength() const { return m_ResultLength; }
    int GetFoundNode() const { return m_Found; }
    // Square nodes expanded since the problem was set up.
    int GetExpandedNodes() const { return m_ExpandedNodes; }
    const NodeSearchRecord& SquareRecord(int square) const { return m_SquareRecords.Data()[square]; }
    // The current grid, as EnterGrid took it.
    GraphGrid* GetCurrentGraphGrid() const { return m_CurrentGraphGrid; }
    const OXLayerSquare* GetObstacleSquares() const { return m_ObstacleSquares; }
    int GetWidth() const { return m_Width; }
    int GetLength() const { return m_Length; }
    // The start node's walks: to the start grid's linkers and to the goal.
    const std::vector<LinkerConnection>& StartConnections() const { return m_StartConnections; }

private:
    struct Neighbour
    {
        int Index;
        int X;
        int Y;
        float Cost;
        int Value;
    };

    // Steps.
    void StepStart();
    void StepDirect();
    void StepWithLinkers();
    void StepStartLegs();
    void StepGoalLegs();
    void StepLinkerSearch();
    void StepRefineLegs();
    void StepFound();
    void StepNotFound();
    void GoTo(Step step);

    // Steps' helpers.
    bool PlaceNodes();
    bool IsForbiddenGoal();
    bool PassesLegTest(const NodeLinker& linker, const NodeLinker& end) const;
    bool BeginNextLinkerLeg(OXGrid* grid, const NodeLinker& end);
    void StepLinkerLegs(bool goalSide);
    void FinishStartLegs();
    void FinishGoalLegs();
    void PrepareLinkerSearch();
    float HopCost(const NodeLinker& from) const;
    void RelaxLinker(NodeLinker& from, NodeLinker& to, float cost);
    void ResolveLinkerChain();
    bool CollectChain();
    void TakeLegSegments(const NodeLinker& firstLinker, const NodeLinker& lastLinker);
    void AddToResult(std::unique_ptr<GridPathSegment> segment, bool front);
    std::unique_ptr<GridPathSegment> NewSegment();
    std::unique_ptr<GridPathSegment> BuildFoundSegment(bool append);

    // Square searches' helpers.
    void BeginLeg(OXGrid* grid, int originX, int originY, int targetX, int targetY, NodeLinker* endLinker,
                  NodeLinker* startLinker);
    int GatherNeighbours(int square);
    bool IsObstacleLinker(int square) const;
    float Heuristic(int x, int y) const;
    int SquareOf(const NodeLinker& node) const { return node.Y * m_Width + node.X; }

    // Linker nodes by id: the graph's, then the start and the goal.
    NodeLinker* LinkerById(int id);
    NodeSearchRecord& Record(const NodeLinker& node) { return m_LinkerRecords[static_cast<size_t>(node.GetId())]; }

    GridPathManager& m_Manager;
    int m_Slot;
    int16_t m_State = ProblemSearching;
    Step m_Step = Step::Idle;
    GridPathClock m_Clock;

    OXBeObject* m_Target = nullptr;
    NuVector m_Start;
    NuVector m_Goal;
    int m_ObstacleLayer = 0;
    int m_ObstacleLayerIndex = -1;
    int m_Threshold = 0;
    float m_Slowing = 0.0f;
    int m_UseLinkers = 0;
    int m_LinkersAsObstacles = 0;
    float m_HeuristicFactor = 0.0f;
    float m_Budget = 0.0f;
    int m_HeuristicMethod = 1;
    int m_Diagonal = 0;
    int m_Optimize = 0;
    float m_PenaltyPerUnit = 0.0f;

    SearchRecordTable m_SquareRecords;
    std::vector<NodeSearchRecord> m_LinkerRecords;
    OpenNodeList m_LinkerOpen;
    OpenNodeList m_SquareOpen;

    OXGrid* m_StartGrid = nullptr;
    OXGrid* m_GoalGrid = nullptr;
    OXGrid* m_CurrentGrid = nullptr;
    int m_OriginIndex = -1;
    int m_TargetX = 0;
    int m_TargetY = 0;
    int m_TargetIndex = -1;
    NodeLinker m_StartNode;
    NodeLinker m_GoalNode;
    // The square where the last search ended, -1 for none.
    int m_Found = -1;
    bool m_LegToSetUp = false;
    // Iteration over a graph grid's linkers.
    size_t m_LinkerPosition = 0;
    // 1 once the current step's set-up is done.
    int m_Phase = 0;
    NodeLinker* m_LegEndLinker = nullptr;
    NodeLinker* m_LegStartLinker = nullptr;

    GridPathSegments m_StartLegs;
    GridPathSegments m_GoalLegs;
    std::unique_ptr<GridPathSegment> m_ChosenStartLeg;
    std::unique_ptr<GridPathSegment> m_ChosenGoalLeg;
    std::unique_ptr<GridPathSegment> m_DirectLeg;
    float m_DirectCost;

    GridPathSegments m_Result;
    float m_ResultLength = 0.0f;
    int m_PathId = -1;

    std::vector<LinkerConnection> m_StartConnections;
    // Per graph linker: the walk from it to the goal, when a goal leg was found.
    std::vector<uint8_t> m_HasGoalConnection;
    std::vector<float> m_GoalConnectionCost;
    // The linker chain from the goal to the start, and the position of the
    // linker whose walk is refined next (-1 for none).
    std::vector<NodeLinker*> m_Chain;
    int m_ChainPosition = -1;

    // The current grid.
    GraphGrid* m_CurrentGraphGrid = nullptr;
    const OXLayerSquare* m_ObstacleSquares = nullptr;
    int m_Width = 0;
    int m_Length = 0;
    int m_GridIndex = 0;
    bool m_GridSearchable = false;
    int m_ExpandedNodes = 0;
    int m_UntilClockCheck = 0;
    Neighbour m_Neighbours[8];
};
