// The steps of a path problem. On one grid without linkers a problem is one
// square search. With linkers the solution is hierarchical: legs from the
// start to the start grid's linkers and from the goal to the goal grid's
// linkers, a search over the linker nodes that strings walks and hops
// together, then the walks between consecutive linkers of the chosen chain.
// A step that searches keeps its progress here and goes on in the next
// frame once the budget is spent.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "GraphGrid.h"
#include "GridManager.h"
#include "GridPathManager.h"
#include "GridPathProblem.h"
#include "OXBeObject.h"
#include "OXGrid.h"
#include "OXLayer.h"
#include "OXParameterOut.h"

namespace {

constexpr float SmallestHopCost = 0.001f;

float SquareDistance(const NodeLinker& a, const NodeLinker& b)
{
    const float dx = static_cast<float>(a.X - b.X);
    const float dy = static_cast<float>(a.Y - b.Y);
    return std::sqrt(dx * dx + dy * dy);
}

// The value of a layer of the grid at a square, 0 outside its squares.
int LayerValue(OXGrid* grid, int layerType, int x, int y)
{
    OXLayer* layer = grid ? grid->GetLayer(layerType) : nullptr;
    int value = 0;
    if (layer)
        layer->GetValueChecked(x, y, &value);
    return value;
}

} // namespace

void GridPathProblem::RunStep()
{
    switch (m_Step) {
    case Step::Idle:
        return;
    case Step::Start:
        StepStart();
        return;
    case Step::Direct:
        StepDirect();
        return;
    case Step::WithLinkers:
        StepWithLinkers();
        return;
    case Step::StartLegs:
        StepStartLegs();
        return;
    case Step::GoalLegs:
        StepGoalLegs();
        return;
    case Step::LinkerSearch:
        StepLinkerSearch();
        return;
    case Step::RefineLegs:
        StepRefineLegs();
        return;
    case Step::Found:
        StepFound();
        return;
    case Step::NotFound:
        StepNotFound();
        return;
    }
}

// ---------------------------------------------------------------------------
// Start

bool GridPathProblem::PlaceNodes()
{
    GridManager* grids = m_Manager.GetGridManager();
    m_StartGrid = grids ? grids->GetPreferredGrid(&m_Start, nullptr) : nullptr;
    m_GoalGrid = grids ? grids->GetPreferredGrid(&m_Goal, nullptr) : nullptr;
    if (!m_StartGrid || !m_GoalGrid || !m_Manager.FindGraphGrid(m_StartGrid) || !m_Manager.FindGraphGrid(m_GoalGrid))
        return false;
    const auto place = [](NodeLinker& node, OXGrid* grid, int layerType, NuVector& position) {
        node.Hops.clear();
        node.Connections.clear();
        node.Grid = grid;
        node.LayerType = layerType;
        grid->Get2dCoordsFromPos(&position, &node.X, &node.Y);
    };
    place(m_StartNode, m_StartGrid, StartNodeLayer, m_Start);
    place(m_GoalNode, m_GoalGrid, GoalNodeLayer, m_Goal);
    m_StartConnections.clear();
    std::fill(m_HasGoalConnection.begin(), m_HasGoalConnection.end(), 0);
    return true;
}

// A goal on a linker the target may not use, or on a blocked square.
bool GridPathProblem::IsForbiddenGoal()
{
    if (m_LinkersAsObstacles) {
        GraphGrid* goalGrid = m_Manager.FindGraphGrid(m_GoalGrid);
        const NodeLinker* linker =
            goalGrid ? goalGrid->LinkerAt(m_GoalNode.Y * m_GoalGrid->GetWidth() + m_GoalNode.X) : nullptr;
        if (linker && !linker->IsDoor() && !(m_Target && m_Target->HasAttribute(linker->Attribute)))
            return true;
    }
    return m_GoalGrid->GetLayer(m_ObstacleLayer) &&
           LayerValue(m_GoalGrid, m_ObstacleLayer, m_GoalNode.X, m_GoalNode.Y) > m_Threshold;
}

void GridPathProblem::StepStart()
{
    if (!PlaceNodes()) {
        GoTo(Step::NotFound);
        return;
    }
    // The coordinates are compared, not the grids.
    if (m_GoalNode.X == m_StartNode.X && m_GoalNode.Y == m_StartNode.Y) {
        GoTo(Step::NotFound);
        return;
    }
    if (IsForbiddenGoal()) {
        GoTo(Step::NotFound);
        return;
    }
    if (m_UseLinkers && m_Manager.GetLinkerCount() > 0 && m_Target && m_Target->GetAttributeCount() > 0)
        GoTo(Step::WithLinkers);
    else
        GoTo(m_StartGrid == m_GoalGrid ? Step::Direct : Step::NotFound);
}

std::unique_ptr<GridPathSegment> GridPathProblem::NewSegment()
{
    auto segment = std::make_unique<GridPathSegment>();
    segment->Grid = m_CurrentGrid;
    segment->GridIndex = m_GridIndex;
    segment->EndLinker = m_LegEndLinker;
    segment->StartLinker = m_LegStartLinker;
    return segment;
}

std::unique_ptr<GridPathSegment> GridPathProblem::BuildFoundSegment(bool append)
{
    std::unique_ptr<GridPathSegment> segment = NewSegment();
    segment->Cost = m_SquareRecords.Data()[m_Found].G;
    BuildSegment(*segment, append);
    return segment;
}

void GridPathProblem::AddToResult(std::unique_ptr<GridPathSegment> segment, bool front)
{
    m_ResultLength += segment->Cost + 1.0f;
    if (front)
        m_Result.insert(m_Result.begin(), std::move(segment));
    else
        m_Result.push_back(std::move(segment));
}

// ---------------------------------------------------------------------------
// One grid, no linkers

void GridPathProblem::StepDirect()
{
    if (!m_Phase) {
        m_Phase = 1;
        BeginLeg(m_StartGrid, m_GoalNode.X, m_GoalNode.Y, m_StartNode.X, m_StartNode.Y, nullptr, nullptr);
    }
    switch (SearchStep()) {
    case SearchExhausted:
        GoTo(Step::NotFound);
        return;
    case SearchReached:
        AddToResult(BuildFoundSegment(true), false);
        GoTo(Step::Found);
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------
// Linkers

void GridPathProblem::StepWithLinkers()
{
    if (m_StartGrid != m_GoalGrid) {
        GoTo(Step::StartLegs);
        return;
    }
    if (!m_Phase) {
        m_Phase = 1;
        BeginLeg(m_StartGrid, m_GoalNode.X, m_GoalNode.Y, m_StartNode.X, m_StartNode.Y, nullptr, nullptr);
    }
    switch (SearchStep()) {
    case SearchExhausted:
        GoTo(Step::StartLegs);
        return;
    case SearchReached: {
        std::unique_ptr<GridPathSegment> direct = BuildFoundSegment(true);
        m_StartConnections.push_back(LinkerConnection{ &m_GoalNode, direct->Cost, 0 });
        m_DirectCost = direct->Cost;
        m_DirectLeg = std::move(direct);
        GoTo(Step::StartLegs);
        return;
    }
    default:
        return;
    }
}

bool GridPathProblem::PassesLegTest(const NodeLinker& linker, const NodeLinker& end) const
{
    return SquareDistance(linker, end) <= m_DirectCost && m_Target && m_Target->HasAttribute(linker.Attribute);
}

// The search of a leg from an end node to the next linker of its grid that
// passes the leg test; false once the grid's linkers are over.
bool GridPathProblem::BeginNextLinkerLeg(OXGrid* grid, const NodeLinker& end)
{
    const std::vector<NodeLinker*>& linkers = m_Manager.FindGraphGrid(grid)->Linkers;
    while (m_LinkerPosition < linkers.size() && !PassesLegTest(*linkers[m_LinkerPosition], end))
        ++m_LinkerPosition;
    if (m_LinkerPosition >= linkers.size())
        return false;
    NodeLinker* linker = linkers[m_LinkerPosition++];
    BeginLeg(grid, end.X, end.Y, linker->X, linker->Y, linker, nullptr);
    m_LegToSetUp = false;
    return true;
}

void GridPathProblem::StepStartLegs() { StepLinkerLegs(false); }

void GridPathProblem::StepGoalLegs() { StepLinkerLegs(true); }

// Legs from the start square to the start grid's linkers, or from the goal
// square to the goal grid's linkers, one linker after the other.
void GridPathProblem::StepLinkerLegs(bool goalSide)
{
    if (!m_Phase) {
        m_Phase = 1;
        m_LinkerPosition = 0;
        m_LegToSetUp = true;
    }
    if (m_LegToSetUp) {
        if (BeginNextLinkerLeg(goalSide ? m_GoalGrid : m_StartGrid, goalSide ? m_GoalNode : m_StartNode))
            return;
        if (goalSide)
            FinishGoalLegs();
        else
            FinishStartLegs();
        return;
    }
    const int result = SearchStep();
    if (result == SearchReached) {
        // Walking order: from the start to the linker, from the linker to the goal.
        std::unique_ptr<GridPathSegment> leg = BuildFoundSegment(goalSide);
        if (goalSide) {
            const size_t id = static_cast<size_t>(m_LegEndLinker->GetId());
            m_HasGoalConnection[id] = 1;
            m_GoalConnectionCost[id] = leg->Cost;
            m_GoalLegs.push_back(std::move(leg));
        } else {
            m_StartConnections.push_back(LinkerConnection{ m_LegEndLinker, leg->Cost, 0 });
            m_StartLegs.push_back(std::move(leg));
        }
    }
    if (result != SearchBudgetSpent)
        m_LegToSetUp = true;
}

void GridPathProblem::FinishStartLegs()
{
    if (!m_StartLegs.empty())
        GoTo(Step::GoalLegs);
    else
        GoTo(m_StartGrid != m_GoalGrid ? Step::NotFound : Step::Direct);
}

void GridPathProblem::FinishGoalLegs()
{
    if (m_GoalLegs.empty()) {
        GoTo(m_StartGrid != m_GoalGrid ? Step::NotFound : Step::Direct);
        return;
    }
    PrepareLinkerSearch();
    GoTo(Step::LinkerSearch);
}

void GridPathProblem::PrepareLinkerSearch()
{
    m_LinkerOpen.Clear();
    for (NodeSearchRecord& record : m_LinkerRecords)
        ResetSearchRecord(record);
    NodeSearchRecord& start = Record(m_StartNode);
    start.F = 0.0f;
    start.Open = 1;
    m_LinkerOpen.Insert(m_StartNode.GetId());
}

// The cost of a hop from a linker: the target's attribute value for it.
float GridPathProblem::HopCost(const NodeLinker& from) const
{
    float cost = 1.0f;
    if (from.LayerType == StartNodeLayer || !m_Target)
        return cost;
    OXParameterOut* parameter = m_Target->GetAttributeParameter(from.Attribute);
    const void* data = parameter ? parameter->GetReadDataPtr(1) : nullptr;
    if (data && parameter->GetDataSize() >= static_cast<int>(sizeof(float)))
        std::memcpy(&cost, data, sizeof(cost));
    // Also a value that is not a number.
    return cost > 0.0f ? cost : SmallestHopCost;
}

void GridPathProblem::RelaxLinker(NodeLinker& from, NodeLinker& to, float cost)
{
    if (to.IsGraphLinker() && !(m_Target && m_Target->HasAttribute(to.Attribute)))
        return;
    if (to.Grid && to.Grid->GetLayer(m_ObstacleLayer) &&
        LayerValue(to.Grid, m_ObstacleLayer, to.X, to.Y) > m_Threshold)
        return;
    if (from.IsDoor() && to.IsDoor() && from.LayerType == to.LayerType)
        cost = (from.DoorPosition - to.DoorPosition).Magnitude();
    const NodeSearchRecord& origin = Record(from);
    NodeSearchRecord& next = Record(to);
    const float g = origin.G + cost;
    if ((next.Open || next.Closed) && g >= next.G)
        return;
    next.G = g;
    next.F = g;
    next.Parent = from.GetId();
    next.Closed = 0;
    if (next.Open) {
        m_LinkerOpen.Move(to.GetId());
    } else {
        next.Open = 1;
        m_LinkerOpen.Insert(to.GetId());
    }
}

void GridPathProblem::StepLinkerSearch()
{
    while (!m_LinkerOpen.IsEmpty()) {
        NodeLinker* node = LinkerById(m_LinkerOpen.TakeLast());
        Record(*node).Open = 0;
        if (node == &m_GoalNode) {
            ResolveLinkerChain();
            return;
        }
        const float hop = HopCost(*node);
        for (NodeLinker* target : node->Hops)
            RelaxLinker(*node, *target, hop);
        if (node == &m_StartNode) {
            for (const LinkerConnection& walk : m_StartConnections)
                RelaxLinker(*node, *walk.Target, walk.Cost);
        } else if (const LinkerConnections* walks = node->WalksOver(m_ObstacleLayerIndex)) {
            for (const LinkerConnection& walk : walks->Walks)
                if (walk.HighestValue <= m_Threshold)
                    RelaxLinker(*node, *walk.Target, walk.Cost);
        }
        if (node->IsGraphLinker() && m_HasGoalConnection[static_cast<size_t>(node->GetId())])
            RelaxLinker(*node, m_GoalNode, m_GoalConnectionCost[static_cast<size_t>(node->GetId())]);
        Record(*node).Closed = 1;
        if (!HasTimeLeft())
            return;
    }
    GoTo(Step::NotFound);
}

// The chain from the goal back to the start, without the walks that the
// search strung together on one grid: from the goal it alternates a walk,
// then a hop between two linkers of one type, then a walk ...
bool GridPathProblem::CollectChain()
{
    m_Chain.clear();
    const int limit = m_Manager.GetLinkerCount() + 2;
    for (NodeLinker* node = &m_GoalNode; node && static_cast<int>(m_Chain.size()) < limit;
         node = LinkerById(Record(*node).Parent))
        m_Chain.push_back(node);
    if (m_Chain.empty() || m_Chain.back() != &m_StartNode)
        return false;
    // Positions from 1 at the goal: at an odd position p > 2 whose node is
    // of another type than the node at p - 1, that node leaves the chain.
    for (size_t position = 3; position <= m_Chain.size();) {
        if (m_Chain[position - 1]->LayerType != m_Chain[position - 2]->LayerType)
            m_Chain.erase(m_Chain.begin() + static_cast<long>(position - 2));
        else
            position += 2;
    }
    return true;
}

void GridPathProblem::ResolveLinkerChain()
{
    if (!CollectChain()) {
        GoTo(Step::NotFound);
        return;
    }
    const size_t count = m_Chain.size();
    if (count == 2) {
        m_StartLegs.clear();
        m_GoalLegs.clear();
        if (!m_DirectLeg) {
            GoTo(Step::NotFound);
            return;
        }
        AddToResult(std::move(m_DirectLeg), false);
        GoTo(Step::Found);
        return;
    }
    TakeLegSegments(*m_Chain[count - 2], *m_Chain[1]);
    if (!m_ChosenGoalLeg || !m_ChosenStartLeg || m_ChosenStartLeg->Squares.empty() ||
        m_ChosenStartLeg->Squares.front() != m_StartNode.Y * m_StartGrid->GetWidth() + m_StartNode.X) {
        GoTo(Step::NotFound);
        return;
    }
    if (count == 4) {
        AddToResult(std::move(m_ChosenGoalLeg), false);
        AddToResult(std::move(m_ChosenStartLeg), false);
        GoTo(Step::Found);
        return;
    }
    // The walks run between the linker reached by each hop and the linker
    // of the next hop; the start leg's hop ends the chain to refine.
    m_ChainPosition = 2;
    GoTo(Step::RefineLegs);
}

void GridPathProblem::TakeLegSegments(const NodeLinker& firstLinker, const NodeLinker& lastLinker)
{
    const auto take = [](GridPathSegments& legs, int square, bool atEnd) {
        std::unique_ptr<GridPathSegment> chosen;
        for (std::unique_ptr<GridPathSegment>& leg : legs) {
            if (leg->Squares.empty())
                continue;
            if ((atEnd ? leg->Squares.back() : leg->Squares.front()) == square) {
                chosen = std::move(leg);
                break;
            }
        }
        legs.clear();
        return chosen;
    };
    m_ChosenStartLeg = take(m_StartLegs, firstLinker.Y * m_StartGrid->GetWidth() + firstLinker.X, true);
    m_ChosenGoalLeg = take(m_GoalLegs, lastLinker.Y * m_GoalGrid->GetWidth() + lastLinker.X, false);
}

void GridPathProblem::StepRefineLegs()
{
    if (!m_Phase) {
        m_Phase = 1;
        AddToResult(std::move(m_ChosenGoalLeg), true);
        m_LegToSetUp = true;
    }
    if (m_LegToSetUp) {
        // The chain ends at the linker reached by the start leg's hop.
        const int lastLinked = static_cast<int>(m_Chain.size()) - 3;
        if (m_ChainPosition < 0 || m_ChainPosition >= lastLinked) {
            AddToResult(std::move(m_ChosenStartLeg), false);
            GoTo(Step::Found);
            return;
        }
        NodeLinker* linker = m_Chain[static_cast<size_t>(m_ChainPosition)];
        NodeLinker* previous = m_Chain[static_cast<size_t>(m_ChainPosition + 1)];
        // Two hops in a row leave no walk between them to search.
        if (previous->Grid != linker->Grid) {
            GoTo(Step::NotFound);
            return;
        }
        BeginLeg(linker->Grid, linker->X, linker->Y, previous->X, previous->Y, linker, previous);
        m_ChainPosition += 2;
        m_LegToSetUp = false;
        return;
    }
    switch (SearchStep()) {
    case SearchReached:
        AddToResult(BuildFoundSegment(true), false);
        m_LegToSetUp = true;
        return;
    case SearchExhausted:
        GoTo(Step::NotFound);
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------
// Ends

void GridPathProblem::StepFound()
{
    for (std::unique_ptr<GridPathSegment>& segment : m_Result) {
        GraphGrid* grid = m_Manager.FindGraphGrid(segment->Grid);
        segment->GridIndex = grid ? grid->Index : 0;
    }
    if (m_Optimize)
        m_Manager.SmoothPath(*this);
    m_State = ProblemFound;
    m_Step = Step::Idle;
}

void GridPathProblem::StepNotFound()
{
    m_State = ProblemNotFound;
    m_Step = Step::Idle;
}
