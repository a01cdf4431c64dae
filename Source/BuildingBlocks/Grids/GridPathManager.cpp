/*
 * Runs path searches for target objects and moves objects along the paths found, a little each
 * frame. StartProblem gives a target's search a numbered slot; TakePathId gives it an ID, and
 * releasing it with keepPath stores its path under that ID, from which AddFollower makes a
 * follower. Process steps the searches before the followers, and neither while no graph is built.
 * Slots and follower indexes are reused through free lists, so the lookup tables and the in-use
 * counts must change together with them.
 */
#include "GridPathManager.h"

#include "GridManager.h"
#include "OXAttributeManager.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXGrid.h"
#include "PathFinding/GridPathFollower.h"

namespace {

bool IsToBeDeleted(const OXObject* object) { return object && object->IsToBeDeleted(); }

} // namespace

GridPathManager::GridPathManager(GridManager* grids, OXMessageManager* messages, OXAttributeManager* attributes)
    : m_Attributes(attributes), m_Grids(grids), m_Messages(messages)
{
    if (attributes)
        m_ObstacleAttribute = attributes->GetAttributeTypeByName("Path Finding Obstacle");
}

// The objects the followers steer may be gone already (after a clear-all):
// nothing is shown or told here.
GridPathManager::~GridPathManager()
{
    m_Followers.clear();
    // The table holds bare pointers that StorePath released from their unique_ptr, so they are
    // deleted by hand before it is cleared.
    for (GridPath* path : m_StoredPaths)
        delete path;
    m_StoredPaths.Clear();
}

// ---------------------------------------------------------------------------
// Problems

int GridPathManager::SlotOf(OXBeObject* target) const
{
    const int* slot = m_ProblemTable.FindPtr(target);
    return slot ? *slot : -1;
}

GridPathProblem* GridPathManager::FindProblem(OXBeObject* target) { return GetProblem(SlotOf(target)); }

int GridPathManager::StartProblem(OXBeObject* target, const GridProblemSettings& settings)
{
    if (!target)
        return 0;
    // The graph is built on first need, and again after OnObjectsToBeDeleted has cleared it; if
    // that fails, no slot is taken and the answer is 0.
    if (!m_GraphBuilt && !BuildGraph(nullptr))
        return 0;
    // One problem per target: a new start replaces the old problem.
    if (SlotOf(target) >= 0)
        ReleaseProblem(target, 0);
    if (m_FreeSlots.empty())
        ResizeProblemSlots();
    const int slot = m_FreeSlots.front();
    m_FreeSlots.pop_front();
    ++m_ProblemsInUse;
    m_Problems[static_cast<size_t>(slot)]->Setup(target, settings, GridPathProblem::Step::Start);
    m_ProblemTable.Insert(target, slot);
    return 1;
}

// Every node gets a search record for the new slot: the records of a slot
// live in its problem record, made here with the graph's sizes.
void GridPathManager::ResizeProblemSlots()
{
    // The slot number is also the record's index in m_Problems, so the count and the vector must
    // grow together.
    const int slot = m_SlotCount++;
    m_Problems.push_back(std::make_unique<GridPathProblem>(*this, slot));
    m_FreeSlots.push_back(slot);
}

int GridPathManager::GetProblemState(OXBeObject* target)
{
    GridPathProblem* problem = FindProblem(target);
    return problem ? problem->GetState() : ProblemNone;
}

// Each call takes a new ID. It must come before ReleaseProblem with keepPath, which stores the
// path under the ID the problem has at that moment. If the target has no problem, length and
// pathId are left untouched.
void GridPathManager::TakePathId(OXBeObject* target, float* length, int* pathId)
{
    GridPathProblem* problem = FindProblem(target);
    if (!problem)
        return;
    problem->SetPathId(m_NextPathId++);
    if (pathId)
        *pathId = problem->GetPathId();
    if (length)
        *length = problem->GetResultLength();
}

int GridPathManager::ReleaseProblem(OXBeObject* target, int keepPath)
{
    const int slot = SlotOf(target);
    if (slot < 0)
        return 0;
    m_ProblemTable.Remove(target);
    ReleaseSlot(slot, keepPath);
    return 1;
}

// The caller must remove the target from m_ProblemTable first: a leftover entry would lead to a
// slot that a later StartProblem may give to another target. StorePath has to run before Reset
// because it moves the result out of the problem.
void GridPathManager::ReleaseSlot(int slot, int keepPath)
{
    GridPathProblem& problem = *m_Problems[static_cast<size_t>(slot)];
    if (keepPath)
        StorePath(problem);
    problem.Reset();
    m_FreeSlots.push_back(slot);
    --m_ProblemsInUse;
}

void GridPathManager::StorePath(GridPathProblem& problem)
{
    auto path = std::make_unique<GridPath>();
    path->Segments = std::move(problem.Result());
    path->Goal = problem.GetGoal();
    path->Length = problem.GetResultLength();
    path->LinkersAsObstacles = problem.GetLinkersAsObstacles();
    path->ObstacleLayer = problem.GetObstacleLayer();
    path->Threshold = problem.GetThreshold();
    for (std::unique_ptr<GridPathSegment>& segment : path->Segments)
        segment->PathId = problem.GetPathId();
    // An ID is stored once; a path kept without one replaces the last such.
    if (GridPath** previous = m_StoredPaths.FindPtr(problem.GetPathId()))
        delete *previous;
    m_StoredPaths.Insert(problem.GetPathId(), path.release());
}

const GridPath* GridPathManager::FindStoredPath(int pathId) const
{
    GridPath* const* path = m_StoredPaths.FindPtr(pathId);
    return path ? *path : nullptr;
}

// ---------------------------------------------------------------------------
// Followers

int GridPathManager::AddFollower(const GridFollowParameters& parameters)
{
    const int slot = m_StoredPaths.Find(parameters.PathId);
    if (slot < 0)
        return 0;
    // The stored path is taken over here and destroyed on return, so a stored path can be followed
    // only once, and Init must take from it whatever the follower needs later. A path without
    // segments is used up too, and the answer is 0.
    std::unique_ptr<GridPath> path(m_StoredPaths.GetValue(slot));
    m_StoredPaths.RemoveSlot(slot);
    if (path->Segments.empty())
        return 0;
    int index;
    if (!m_FreeFollowers.empty()) {
        index = m_FreeFollowers.front();
        m_FreeFollowers.pop_front();
    } else {
        // RemoveFollowerAt erases nothing from the vector, so the indexes in m_FollowerTable stay
        // good; the vector grows only when no removed follower can be reused.
        index = static_cast<int>(m_Followers.size());
        m_Followers.push_back(std::make_unique<GridPathFollower>(*this));
    }
    ++m_ActiveFollowers;
    GridPathFollower& follower = *m_Followers[static_cast<size_t>(index)];
    follower.Init(parameters, *path, m_ObstacleAttribute);
    follower.StartSegment(0);
    m_FollowerTable.Insert(parameters.PathId, index);
    if (parameters.Block)
        m_FollowingBlocks.Insert(parameters.Block, parameters.PathId);
    return 1;
}

GridPathFollower* GridPathManager::FindFollower(int pathId) const
{
    const int* index = m_FollowerTable.FindPtr(pathId);
    return index ? m_Followers[static_cast<size_t>(*index)].get() : nullptr;
}

int GridPathManager::GetFollowerState(int pathId)
{
    GridPathFollower* follower = FindFollower(pathId);
    return follower ? follower->GetState() : 0;
}

int GridPathManager::SetFollowerState(int pathId, int state)
{
    GridPathFollower* follower = FindFollower(pathId);
    if (!follower)
        return 0;
    follower->SetState(state);
    return 1;
}

int GridPathManager::RemoveFollower(int pathId)
{
    const int slot = m_FollowerTable.Find(pathId);
    if (slot < 0)
        return 0;
    const int index = m_FollowerTable.GetValue(slot);
    m_FollowerTable.RemoveSlot(slot);
    RemoveFollowerAt(index);
    return 1;
}

// Call this once per active follower, with its m_FollowerTable entry already removed. A second
// call would queue the index twice, and two paths could then end up sharing one follower.
void GridPathManager::RemoveFollowerAt(int index)
{
    GridPathFollower& follower = *m_Followers[static_cast<size_t>(index)];
    follower.Stop();
    follower.MarkRemoved();
    m_FreeFollowers.push_back(index);
    --m_ActiveFollowers;
}

// ---------------------------------------------------------------------------
// Frame

OXERROR GridPathManager::Process()
{
    if (!m_GraphBuilt)
        return OX_OK;
    ProcessProblems();
    ProcessFollowers();
    return OX_OK;
}

void GridPathManager::ProcessProblems()
{
    int stepped = 0;
    // A problem that is Idle but not yet released counts in m_ProblemsInUse and not in stepped:
    // with two in use and one of them Idle, the loop runs through all the slots.
    for (int slot = 0; slot < m_SlotCount && stepped < m_ProblemsInUse; ++slot) {
        GridPathProblem& problem = *m_Problems[static_cast<size_t>(slot)];
        if (problem.GetStep() == GridPathProblem::Step::Idle)
            continue;
        problem.Clock().Reset();
        ++stepped;
        // Each problem gets at least one step a frame, and more while it is still searching and
        // has time left. Its clock was reset just above, so time spent on earlier slots doesn't
        // count against it.
        do
            problem.RunStep();
        while (problem.GetState() == ProblemSearching && problem.GetStep() != GridPathProblem::Step::Idle &&
               problem.HasTimeLeft());
    }
}

// Each pass stops once it has served every active follower.
void GridPathManager::ProcessFollowers()
{
    // serve must not add a follower, since growing m_Followers would invalidate the loop. A
    // follower that is Done stays active until it is removed, so it counts as served without being
    // run.
    const auto pass = [this](auto&& serve) {
        int served = 0;
        for (const std::unique_ptr<GridPathFollower>& follower : m_Followers) {
            if (served >= m_ActiveFollowers)
                return;
            if (follower->IsRemoved())
                continue;
            ++served;
            if (follower->GetState() != GridPathFollower::Done)
                serve(*follower);
        }
    };
    // Three passes instead of one: all state steps are finished before the first contact check,
    // and all contact checks before the first follower steers. Paused followers sit out the first
    // pass only.
    pass([](GridPathFollower& follower) {
        if (follower.GetState() != GridPathFollower::Paused)
            follower.StepState();
    });
    pass([](GridPathFollower& follower) { follower.CheckContacts(); });
    pass([](GridPathFollower& follower) { follower.SteerStep(); });
}

// ---------------------------------------------------------------------------
// Deletion

void GridPathManager::OnObjectsToBeDeleted()
{
    if (!m_GraphBuilt)
        return;
    // A deleted grid leaves the graph pointing at nothing: the graph is
    // built again on the next problem.
    for (const std::unique_ptr<GraphGrid>& graphGrid : m_GraphGrids)
        if (IsToBeDeleted(graphGrid->Grid)) {
            ClearGraph();
            return;
        }
    for (int slot = 0; slot < m_SlotCount; ++slot) {
        // Also a problem that ended and waits for its solver's poll: the
        // table would keep its target's address.
        GridPathProblem& problem = *m_Problems[static_cast<size_t>(slot)];
        if (!problem.GetTarget())
            continue;
        if (IsToBeDeleted(problem.GetTarget()) || IsToBeDeleted(problem.GetStartGrid()) ||
            IsToBeDeleted(problem.GetGoalGrid()) || IsToBeDeleted(problem.GetCurrentGrid())) {
            // The entry is removed while the problem still has its target to look it up by;
            // ReleaseSlot resets the problem and, with 0, keeps no path.
            m_ProblemTable.Remove(problem.GetTarget());
            ReleaseSlot(slot, 0);
        }
    }
    for (size_t index = 0; index < m_Followers.size(); ++index) {
        GridPathFollower& follower = *m_Followers[index];
        if (follower.IsRemoved() || !follower.UsesObjectToBeDeleted())
            continue;
        m_FollowerTable.Remove(follower.GetPathId());
        RemoveFollowerAt(static_cast<int>(index));
    }
    for (auto entry = m_FollowingBlocks.begin(); entry != m_FollowingBlocks.end(); ++entry)
        if (IsToBeDeleted(entry.GetKey()))
            m_FollowingBlocks.RemoveSlot(entry.GetSlot());
}
