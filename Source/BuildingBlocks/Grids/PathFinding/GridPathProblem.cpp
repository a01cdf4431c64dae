// The problem record and its square searches.
#include "GridPathProblem.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "GraphGrid.h"
#include "GridPathManager.h"
#include "OX3dEntity.h"
#include "OXBeObject.h"
#include "OXGrid.h"
#include "OXLayer.h"

namespace {

// Searches the squares of one grid at a time for the cheapest way between two of them, addressing
// each square as y * width + x. Setup takes over the inputs, BeginLeg enters a grid and seeds the
// origin, SearchStep expands squares until it reaches the target, runs dry or spends its budget,
// and BuildSegment then follows the parents back to the origin. All legs of a problem share one
// record table and one open list, so a found leg has to be read out before the next BeginLeg.
constexpr int LargestThreshold = 255;
// The diagonal step's cost as the search has always counted it, not the
// square root of 2.
constexpr float DiagonalCost = 1.414f;
constexpr float StraightCost = 1.0f;
constexpr int ClockCheckInterval = 16;

struct Direction
{
    int X;
    int Y;
};

// The eight directions from x-1/y+1 clockwise, the first four repeated, so
// that the squares of every border and corner are a contiguous range.
constexpr Direction DiagonalDirections[12] = {
    { -1, 1 }, { 0, 1 }, { 1, 1 }, { 1, 0 }, { 1, -1 }, { 0, -1 },
    { -1, -1 }, { -1, 0 }, { -1, 1 }, { 0, 1 }, { 1, 1 }, { 1, 0 },
};
// y+1, x+1, y-1, x-1, the first two repeated.
constexpr Direction StraightDirections[6] = {
    { 0, 1 }, { 1, 0 }, { 0, -1 }, { -1, 0 }, { 0, 1 }, { 1, 0 },
};

// Both ends are inclusive.
struct Range
{
    int First;
    int Last;
};

// The directions that stay on the grid, as positions in the tables above.
// The tests go y = 0 or not, then y = length - 1, then x = 0, then
// x = width - 1, so a grid one square wide or long takes the first that
// matches; its neighbours are then tested against the grid one by one.
Range NeighbourRange(int x, int y, int width, int length, bool diagonal)
{
    // For example, at x = 0 and y = 0 the diagonal range 1 to 3 gives (0,1), (1,1) and (1,0). At
    // the other end of that row, 7 to 9 gives (-1,0), (-1,1) and (0,1), which is contiguous only
    // because the table repeats its first entries.
    if (y == 0) {
        if (x == 0)
            return diagonal ? Range{ 1, 3 } : Range{ 0, 1 };
        if (x == width - 1)
            return diagonal ? Range{ 7, 9 } : Range{ 3, 4 };
        return diagonal ? Range{ 7, 11 } : Range{ 3, 5 };
    }
    if (y == length - 1) {
        if (x == 0)
            return diagonal ? Range{ 3, 5 } : Range{ 1, 2 };
        if (x == width - 1)
            return diagonal ? Range{ 5, 7 } : Range{ 2, 3 };
        return diagonal ? Range{ 3, 7 } : Range{ 1, 3 };
    }
    if (x == 0)
        return diagonal ? Range{ 1, 5 } : Range{ 0, 2 };
    if (x == width - 1)
        return diagonal ? Range{ 5, 9 } : Range{ 2, 4 };
    return diagonal ? Range{ 0, 7 } : Range{ 0, 3 };
}

float Euclidean(int dx, int dy) { return std::sqrt(static_cast<float>(dx * dx + dy * dy)); }

} // namespace

// The linker records have two places more than the graph has linkers, for the start and goal
// nodes. With 5 linkers there are 7 records, and the start has id 5 and the goal id 6.
GridPathProblem::GridPathProblem(GridPathManager& manager, int slot)
    : m_Manager(manager), m_Slot(slot),
      m_LinkerRecords(static_cast<size_t>(manager.GetLinkerCount() + 2)), m_DirectCost(FLT_MAX),
      m_HasGoalConnection(static_cast<size_t>(manager.GetLinkerCount()), 0),
      m_GoalConnectionCost(static_cast<size_t>(manager.GetLinkerCount()), 0.0f)
{
    const int linkers = manager.GetLinkerCount();
    m_SquareRecords.Create(manager.GetNodePoolSize());
    m_StartNode.SetId(linkers);
    m_GoalNode.SetId(linkers + 1);
    // The open list works on the vector's own storage, so m_LinkerRecords must keep its size for
    // as long as the list is attached.
    m_LinkerOpen.Attach(m_LinkerRecords.data());
    m_SquareOpen.Attach(m_SquareRecords.Data());
    m_LinkerOpen.Reserve(linkers / 2);
    m_SquareOpen.Reserve(manager.GetNodePoolSize() / 2);
}

void GridPathProblem::Setup(OXBeObject* target, const GridProblemSettings& settings, Step first)
{
    m_Target = target;
    m_Start = settings.Start;
    // With a 3D target the start is given relative to that entity and converted here; for other
    // targets it is used as it stands.
    if (OX3dEntity* entity = OX3dEntity::Cast(target))
        entity->Transform(&m_Start, &settings.Start, nullptr);
    m_Goal = settings.Goal;
    if (settings.GoalReferential)
        settings.GoalReferential->Transform(&m_Goal, &settings.Goal, nullptr);
    m_ObstacleLayer = settings.ObstacleLayer;
    m_ObstacleLayerIndex = m_Manager.LayerIndexOf(settings.ObstacleLayer);
    // The lower bound also keeps the divisor m_Threshold + 1 at 1 or more. With a slowing of 2 and
    // a threshold of 3, each unit of layer value costs 0.5, so a square of value 3 adds 1.5.
    m_Threshold = std::clamp(settings.Threshold, 0, LargestThreshold);
    m_Slowing = std::fabs(settings.Slowing);
    // A slowing factor that is not a finite number would make every cost
    // one, and the search never settle.
    m_PenaltyPerUnit = std::isfinite(m_Slowing) ? m_Slowing / static_cast<float>(m_Threshold + 1) : 0.0f;
    // Written as a test for greater than zero, so that a value that is not a number also becomes
    // 0, which switches the heuristic off in SearchStep.
    m_HeuristicFactor = settings.HeuristicFactor > 0.0f ? settings.HeuristicFactor : 0.0f;
    m_Budget = settings.MsPerFrame;
    m_HeuristicMethod = settings.HeuristicMethod;
    m_Diagonal = settings.Diagonal;
    m_Optimize = settings.Optimize;
    m_UseLinkers = settings.UseLinkers;
    m_LinkersAsObstacles = settings.LinkersAsObstacles;
    m_State = ProblemSearching;
    m_PathId = -1;
    m_ExpandedNodes = 0;
    GoTo(first);
}

// Setup overwrites the inputs but leaves legs, result, result length and direct cost alone, so a
// used record has to pass through here before it takes another problem.
void GridPathProblem::Reset()
{
    m_State = ProblemSearching;
    m_StartGrid = nullptr;
    m_GoalGrid = nullptr;
    m_CurrentGrid = nullptr;
    m_CurrentGraphGrid = nullptr;
    m_ObstacleSquares = nullptr;
    m_GridSearchable = false;
    m_LinkerOpen.Clear();
    m_SquareOpen.Clear();
    m_StartNode.Hops.clear();
    m_GoalNode.Hops.clear();
    m_StartConnections.clear();
    m_Result.clear();
    m_StartLegs.clear();
    m_GoalLegs.clear();
    m_ChosenStartLeg.reset();
    m_ChosenGoalLeg.reset();
    m_DirectLeg.reset();
    m_Chain.clear();
    m_ChainPosition = -1;
    m_ResultLength = 0.0f;
    // PassesLegTest compares linker distances with this value, so the largest float rules no
    // linker out until a direct leg has been found.
    m_DirectCost = FLT_MAX;
    std::fill(m_HasGoalConnection.begin(), m_HasGoalConnection.end(), 0);
    m_Target = nullptr;
    m_Step = Step::Idle;
}

void GridPathProblem::GoTo(Step step)
{
    m_Step = step;
    // A phase of 0 makes the next step run its one-time set-up on its first call.
    m_Phase = 0;
}

// An id outside the range, such as a parent of -1, gives null, and CollectChain relies on that to
// stop walking.
NodeLinker* GridPathProblem::LinkerById(int id)
{
    const int linkers = m_Manager.GetLinkerCount();
    if (id >= 0 && id < linkers)
        return m_Manager.GetLinker(id);
    if (id == linkers)
        return &m_StartNode;
    if (id == linkers + 1)
        return &m_GoalNode;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Square searches

void GridPathProblem::EnterGrid(OXGrid* grid)
{
    m_SquareOpen.Clear();
    m_CurrentGrid = grid;
    m_CurrentGraphGrid = m_Manager.FindGraphGrid(grid);
    m_GridIndex = m_CurrentGraphGrid ? m_CurrentGraphGrid->Index : 0;
    m_Width = grid ? grid->GetWidth() : 0;
    m_Length = grid ? grid->GetLength() : 0;
    OXLayer* layer = grid ? grid->GetLayer(m_ObstacleLayer) : nullptr;
    // A grid without the obstacle layer leaves this null, and GatherNeighbours then treats its
    // squares as free with value 0.
    m_ObstacleSquares = layer ? layer->GetSquareArray() : nullptr;
    // The graph is a snapshot: a grid resized since it was built cannot be
    // searched until the graph is built again (its node pool and linker
    // squares have the old sizes).
    m_GridSearchable = m_CurrentGraphGrid && m_Width > 0 && m_Length > 0 && m_Width == m_CurrentGraphGrid->Width &&
                       m_Length == m_CurrentGraphGrid->Length;
}

void GridPathProblem::ResetSquareRecords() { m_SquareRecords.Reset(); }

void GridPathProblem::BeginLeg(OXGrid* grid, int originX, int originY, int targetX, int targetY,
                               NodeLinker* endLinker, NodeLinker* startLinker)
{
    EnterGrid(grid);
    m_LegEndLinker = endLinker;
    m_LegStartLinker = startLinker;
    m_Found = -1;
    m_TargetIndex = -1;
    m_OriginIndex = -1;
    const auto inside = [this](int x, int y) { return x >= 0 && x < m_Width && y >= 0 && y < m_Length; };
    // EnterGrid has already emptied the open list, so returning here makes the next SearchStep
    // answer SearchExhausted, with m_Found still -1.
    if (!m_GridSearchable || !inside(originX, originY) || !inside(targetX, targetY))
        return;
    // SearchStep believes the Open, Closed and G it finds in a neighbour's record, so leftovers of
    // an earlier leg must be gone before the origin is seeded.
    m_Manager.ResetSearchRecords(m_Slot, m_Width * m_Length);
    m_OriginIndex = originY * m_Width + originX;
    m_TargetX = targetX;
    m_TargetY = targetY;
    m_TargetIndex = targetY * m_Width + targetX;
    NodeSearchRecord& origin = m_SquareRecords.Data()[m_OriginIndex];
    origin.G = 0.0f;
    origin.Penalty = 0.0f;
    // The origin is the only open square at this point, so its F cannot affect the order of the
    // search.
    origin.F = Euclidean(originX - targetX, originY - targetY);
    origin.Parent = -1;
    origin.Open = 1;
    m_SquareRecords.Touch(m_OriginIndex);
    m_SquareOpen.Insert(m_OriginIndex);
}

// Doors do not block, and neither does the leg's own target square if the target object has that
// linker's attribute. The current graph grid must not be null, which BeginLeg ensures by seeding
// searchable grids only.
bool GridPathProblem::IsObstacleLinker(int square) const
{
    const NodeLinker* linker = m_CurrentGraphGrid->LinkerAt(square);
    if (!linker || linker->IsDoor())
        return false;
    return !(square == m_TargetIndex && m_Target && m_Target->HasAttribute(linker->Attribute));
}

// Fills m_Neighbours from the front and returns how many entries are valid; the next call
// overwrites them. The widest range, 0 to 7, just fits its eight places.
int GridPathProblem::GatherNeighbours(int square)
{
    const int x = square % m_Width;
    const int y = square / m_Width;
    const bool diagonal = m_Diagonal != 0;
    const Direction* directions = diagonal ? DiagonalDirections : StraightDirections;
    const Range range = NeighbourRange(x, y, m_Width, m_Length, diagonal);
    int count = 0;
    for (int position = range.First; position <= range.Last; ++position) {
        const int nx = x + directions[position].X;
        const int ny = y + directions[position].Y;
        if (nx < 0 || nx >= m_Width || ny < 0 || ny >= m_Length)
            continue;
        const int index = ny * m_Width + nx;
        if (m_LinkersAsObstacles && IsObstacleLinker(index))
            continue;
        const int value = m_ObstacleSquares ? m_ObstacleSquares[index].Value : 0;
        // A value equal to the threshold is still passable, so a threshold of 0 blocks positive
        // values only.
        if (m_ObstacleSquares && value > m_Threshold)
            continue;
        // Positions alternate diagonal and straight steps.
        const float cost = diagonal && position % 2 == 0 ? DiagonalCost : StraightCost;
        m_Neighbours[count++] = Neighbour{ index, nx, ny, cost, value };
    }
    return count;
}

float GridPathProblem::Heuristic(int x, int y) const
{
    const int dx = x - m_TargetX;
    const int dy = y - m_TargetY;
    // For dx = 3 and dy = 4 the methods give 5, 7, 25 and about 5.04. An estimate above the real
    // remaining cost, as the squared distance easily is, speeds the search up but can yield a path
    // that is not the cheapest.
    switch (m_HeuristicMethod) {
    case 1:
        return Euclidean(dx, dy);
    case 2:
        return static_cast<float>(std::abs(dx) + std::abs(dy));
    case 3:
        return static_cast<float>(dx * dx + dy * dy);
    case 4: {
        const float longer = static_cast<float>(std::max(std::abs(dx), std::abs(dy)));
        const float shorter = static_cast<float>(std::min(std::abs(dx), std::abs(dy)));
        return 0.9604f * longer + 0.3978f * shorter;
    }
    default:
        return 0.0f;
    }
}

// Progress lives in the open list and the records, so after SearchBudgetSpent another call simply
// goes on where this one stopped.
int GridPathProblem::SearchStep()
{
    NodeSearchRecord* records = m_SquareRecords.Data();
    const bool withHeuristic = m_HeuristicFactor > 0.0f && m_HeuristicMethod >= 1 && m_HeuristicMethod <= 4;
    while (!m_SquareOpen.IsEmpty()) {
        const int square = m_SquareOpen.TakeLast();
        NodeSearchRecord& current = records[square];
        current.Open = 0;
        // The target is tested when it is taken from the list, not when it is first seen as a
        // neighbour, so a cheaper way to it can still replace the first one.
        if (square == m_TargetIndex) {
            m_Found = square;
            return SearchReached;
        }
        ++m_ExpandedNodes;
        const int count = GatherNeighbours(square);
        for (int index = 0; index < count; ++index) {
            const Neighbour& neighbour = m_Neighbours[index];
            NodeSearchRecord& next = records[neighbour.Index];
            const float g = neighbour.Cost + current.G;
            // A negative value (from a damaged file) is no bonus: a cost that
            // can fall would let a search go round for ever.
            const float penalty =
                static_cast<float>(std::max(neighbour.Value, 0)) * m_PenaltyPerUnit + current.Penalty;
            // The heuristic is left out because it is the same for both routes to one square.
            // Equal cost keeps the earlier parent, and a closed square is opened again if the new
            // route is cheaper, which an overestimating heuristic makes possible.
            if ((next.Open || next.Closed) && g + penalty >= next.G + next.Penalty)
                continue;
            // Penalties add up along the route apart from G, so they steer the search while the
            // segment cost that BuildFoundSegment takes from G counts steps alone.
            next.G = g;
            next.Penalty = penalty;
            next.F = g + penalty;
            if (withHeuristic)
                next.F += Heuristic(neighbour.X, neighbour.Y) * m_HeuristicFactor;
            next.Parent = square;
            // The list is given only an index, so F has to be in the record before the square is
            // moved or inserted.
            if (next.Open) {
                m_SquareOpen.Move(neighbour.Index);
            } else {
                // A closed square was touched when it was first opened, so reopening it does not
                // touch it again.
                if (!next.Closed)
                    m_SquareRecords.Touch(neighbour.Index);
                next.Closed = 0;
                next.Open = 1;
                m_SquareOpen.Insert(neighbour.Index);
            }
        }
        // Set before the budget test, so a search never pauses with a square half expanded.
        current.Closed = 1;
        // A clock read costs about as much as expanding a node: the budget
        // is looked at every few nodes, a few microseconds apart.
        if (--m_UntilClockCheck <= 0) {
            // Refilled before the clock is read, so the call after a spent budget can expand 16
            // more squares before it may stop, and the search advances however small the budget
            // is.
            m_UntilClockCheck = ClockCheckInterval;
            if (!HasTimeLeft())
                return SearchBudgetSpent;
        }
    }
    return SearchExhausted;
}

// The chain is collected from the found square back to the origin. If nothing was found, the
// segment is left empty.
void GridPathProblem::BuildSegment(GridPathSegment& segment, bool append)
{
    std::vector<int>& squares = segment.Squares;
    squares.clear();
    const int found = m_Found;
    if (found < 0)
        return;
    const auto direction = [this](int from, int to) {
        const int dx = to % m_Width - from % m_Width;
        const int dy = to / m_Width - from / m_Width;
        // Each step to an adjacent square gets its own number from 0 to 8; a step of (1,0) gives 7
        // and one of (0,1) gives 5.
        return (dx + 1) * 3 + (dy + 1);
    };
    squares.push_back(found);
    if (found != m_OriginIndex) {
        const NodeSearchRecord* records = m_SquareRecords.Data();
        int lastDirection = direction(found, records[found].Parent);
        int square = records[found].Parent;
        // A chain is at most as long as the grid has squares.
        for (int steps = m_Width * m_Length; square >= 0 && square != m_OriginIndex && steps > 0; --steps) {
            const int parent = records[square].Parent;
            const int step = parent >= 0 ? direction(square, parent) : lastDirection;
            // With optimizing on, only squares where the direction changes are kept. The chain
            // (3,0), (2,0), (1,0), (1,1) has step codes 1, 1 and 5, so (2,0) is dropped and (1,0)
            // stays as the corner.
            if (!m_Optimize || step != lastDirection) {
                squares.push_back(square);
                lastDirection = step;
            }
            square = parent;
        }
        if (m_OriginIndex >= 0)
            squares.push_back(m_OriginIndex);
    }
    // StepDirect searches from the goal to the start, so its chain already runs from start to goal
    // and is kept as it is; a start leg is searched from the start and needs the reversal.
    if (!append)
        std::reverse(squares.begin(), squares.end());
}
