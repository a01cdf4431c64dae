// The path manager's life: problem slots, path IDs, stored paths followed
// once, rebuilds and deletions, time slicing, and a clear-all.
#include "GridMapGenerators.h"
#include "GridPathFollowFixture.h"

namespace {

using namespace gridstest;

// Runs the path manager frame by frame on a free grid of 40 by 3 squares and checks what it still
// holds after each release, reset, rebuild or deletion. The tests steer time through DrivenTick:
// at 1.0 the problems from Searching outlast their frames and keep their slots, at 0.0 the clock
// stands still and searches can finish. A path to be followed passes through a fixed order of
// calls: solve the problem, take its path ID, release it with 1 so that the path stays stored,
// then hand the ID to AddFollower. The grid, the manager and the clock step are shared within a
// test, so a test that needs another pace sets the step before it goes on.
class GridPathManagerTest : public GridPathFollowTest
{
protected:
    void SetUp() override
    {
        GridPathFollowTest::SetUp();
        const std::string row(40, '.');
        grid = MapGrid("grid", { row, row, row });
    }

    // A problem that stays searching: each clock read takes a millisecond,
    // and it has more squares to search than a frame expands.
    OX3dEntity* Searching(const char* name)
    {
        OX3dEntity* searcher = MakeEntity(name);
        GridProblemSettings settings = Between(grid, 0, 0, grid, 39, 2);
        settings.MsPerFrame = 0.5f;
        EXPECT_EQ(Paths()->StartProblem(searcher, settings), 1);
        return searcher;
    }

    // Only for a searcher that has a problem: the result of FindProblem is dereferenced unchecked.
    int SlotOf(OX3dEntity* searcher) { return Paths()->FindProblem(searcher)->GetSlot(); }

    // Points at an object of the context, so it must not be used once a test has destroyed the
    // grid or cleared everything.
    OXGrid* grid = nullptr;
};

TEST_F(GridPathManagerTest, ReleasedSlotsAreReusedFirstInFirstOut)
{
    DrivenTick() = 1.0;
    OX3dEntity* first = Searching("first");
    OX3dEntity* second = Searching("second");
    EXPECT_EQ(SlotOf(first), 0);
    EXPECT_EQ(SlotOf(second), 1);
    Paths()->Process();
    EXPECT_EQ(Paths()->GetProblemState(first), ProblemSearching);
    // The order of these two releases is what the test rests on: slot 0 becomes free before slot
    // 1, so the third searcher must get 0 and the fourth 1. Handing out the last freed slot first
    // would swap them.
    EXPECT_EQ(Paths()->ReleaseProblem(first, 0), 1);
    EXPECT_EQ(Paths()->ReleaseProblem(second, 0), 1);
    EXPECT_EQ(Paths()->ReleaseProblem(second, 0), 0);
    EXPECT_EQ(Paths()->GetProblemState(first), ProblemNone);
    OX3dEntity* third = Searching("third");
    OX3dEntity* fourth = Searching("fourth");
    OX3dEntity* fifth = Searching("fifth");
    EXPECT_EQ(SlotOf(third), 0);
    EXPECT_EQ(SlotOf(fourth), 1);
    // Both freed slots are taken again by now, so the fifth problem needs a new one and the slot
    // count grows from 2 to 3.
    EXPECT_EQ(SlotOf(fifth), 2);
    EXPECT_EQ(Paths()->GetSlotCount(), 3);
    EXPECT_EQ(Paths()->GetProblemsInUse(), 3);
    // A slot taken anew searches as a first one would.
    DrivenTick() = 0.0;
    for (int frame = 0; frame < 20; ++frame)
        Paths()->Process();
    for (OX3dEntity* searcher : { third, fourth, fifth })
        EXPECT_EQ(Paths()->GetProblemState(searcher), ProblemFound);
    // The third problem sits in a used slot and the fifth in a new one. Both have the same
    // settings, so a different walk would mean that records of the earlier search had leaked into
    // the reused slot.
    EXPECT_EQ(WalkedSquares(third), WalkedSquares(fifth));
}

TEST_F(GridPathManagerTest, PathIdsFollowEachOtherAndStartAgainAfterAReset)
{
    target = MakeEntity("target");
    OX3dEntity* other = MakeEntity("other");
    ASSERT_EQ(Solve(target, Between(grid, 0, 0, grid, 5, 1)), ProblemFound);
    ASSERT_EQ(Solve(other, Between(grid, 1, 0, grid, 5, 2)), ProblemFound);
    float length = 0.0f;
    int pathId = -1;
    Paths()->TakePathId(target, &length, &pathId);
    EXPECT_EQ(pathId, 0);
    // One diagonal step, four straight ones and 1 on top: the length is one more than the sum of
    // the steps, 6.414 here.
    EXPECT_FLOAT_EQ(length, 1.414f + 4.0f + 1.0f);
    Paths()->TakePathId(other, &length, &pathId);
    EXPECT_EQ(pathId, 1);
    // No problem: nothing written.
    OX3dEntity* idle = MakeEntity("idle");
    // A value no path has here, so that a write by the next call would show.
    pathId = 99;
    Paths()->TakePathId(idle, &length, &pathId);
    EXPECT_EQ(pathId, 99);
    // The 1 keeps the path under its ID after the problem is gone; with 0 the path would not be
    // looked up below.
    EXPECT_EQ(Paths()->ReleaseProblem(target, 1), 1);
    ASSERT_NE(Paths()->FindStoredPath(0), nullptr);
    EXPECT_EQ(Paths()->FindStoredPath(0)->Segments.front()->PathId, 0);
    context->Reset();
    EXPECT_EQ(Paths()->FindStoredPath(0), nullptr);
    ASSERT_EQ(Solve(target, Between(grid, 0, 0, grid, 5, 1)), ProblemFound);
    Paths()->TakePathId(target, &length, &pathId);
    EXPECT_EQ(pathId, 0);
}

TEST_F(GridPathManagerTest, AStoredPathIsFollowedOnceAndARebuildEndsItsFollower)
{
    Walker walker = MakeWalker("walker", Centre(grid, 0, 1));
    Play();
    const int pathId = StorePath(walker.Character, Between(grid, 0, 1, grid, 7, 1));
    ASSERT_EQ(pathId, 0);
    const GridFollowParameters parameters = FollowParameters(walker, pathId);
    EXPECT_EQ(Paths()->AddFollower(parameters), 1);
    // The path already has its follower, so the same parameters are refused and the first follower
    // carries on.
    EXPECT_EQ(Paths()->AddFollower(parameters), 0);
    EXPECT_EQ(Paths()->GetFollowerState(pathId), GridPathFollower::Following);
    EXPECT_EQ(Paths()->GetFollowerState(pathId + 1), 0);
    EXPECT_EQ(Paths()->SetFollowerState(pathId + 1, GridPathFollower::Paused), 0);
    EXPECT_EQ(Paths()->HasStartedFollower(walker.Follow), 1);
    Frame();
    // A path kept without segments starts no follower.
    OX3dEntity* stuck = MakeEntity("stuck");
    // Start and goal are the same square, which counts as not found. The problem still takes the
    // next ID, so its empty path lies under pathId + 1.
    EXPECT_EQ(Solve(stuck, Between(grid, 3, 1, grid, 3, 1)), ProblemNotFound);
    Paths()->TakePathId(stuck, nullptr, nullptr);
    Paths()->ReleaseProblem(stuck, 1);
    EXPECT_EQ(Paths()->AddFollower(FollowParameters(walker, pathId + 1)), 0);

    ASSERT_EQ(Paths()->BuildGraph(nullptr), 1);
    EXPECT_EQ(Paths()->GetFollowerState(pathId), 0);
    EXPECT_EQ(Paths()->GetActiveFollowers(), 0);
    // Its block still knows it had started one.
    EXPECT_EQ(Paths()->HasStartedFollower(walker.Follow), 1);
}

TEST_F(GridPathManagerTest, DeletionsReleaseProblemsAndFollowers)
{
    DrivenTick() = 1.0;
    OX3dEntity* searcher = Searching("searcher");
    Walker walker = MakeWalker("walker", Centre(grid, 0, 1));
    OX3dEntity* keeper = Searching("keeper");
    EXPECT_EQ(Paths()->GetProblemsInUse(), 2);
    context->DestroyObject(searcher);
    EXPECT_EQ(Paths()->GetProblemsInUse(), 1);
    EXPECT_EQ(Paths()->GetProblemState(keeper), ProblemSearching);
    // Released before the clock stops, so that the walker's problem is the only one in the frames
    // that follow.
    Paths()->ReleaseProblem(keeper, 0);
    DrivenTick() = 0.0;
    Play();
    const int pathId = StorePath(walker.Character, Between(grid, 0, 1, grid, 7, 1));
    ASSERT_EQ(Paths()->AddFollower(FollowParameters(walker, pathId)), 1);
    Frame();
    context->DestroyObject(walker.Character);
    EXPECT_EQ(Paths()->GetFollowerState(pathId), 0);
    EXPECT_EQ(Paths()->GetActiveFollowers(), 0);
    // A frame after each deletion makes the manager run without the deleted object, where a
    // pointer left behind would be used.
    Frame();
    // A grid of the graph deleted leaves no graph to point at it.
    context->DestroyObject(grid);
    EXPECT_FALSE(Paths()->IsGraphBuilt());
    Frame();
}

TEST_F(GridPathManagerTest, ASearchSpreadOverFramesFindsTheUnslicedPath)
{
    const MapRows rows = Maze(65, 4);
    OXGrid* maze = MapGrid("maze", rows, NuVector(0.0f, 0.0f, 10.0f));
    target = MakeEntity("target");
    GridProblemSettings settings = Between(maze, 1, 1, maze, 63, 63);
    ASSERT_EQ(Solve(target, settings, 1), ProblemFound);
    // Read before the release, since afterwards the target has no problem to read a walk from.
    const auto unsliced = WalkedSquares(target);
    Paths()->ReleaseProblem(target, 0);
    // A tenth of a millisecond per clock read: a few ten reads of the clock,
    // a few hundred expanded nodes, within each frame's millisecond.
    DrivenTick() = 0.1;
    settings.MsPerFrame = 1.0f;
    ASSERT_EQ(Paths()->StartProblem(target, settings), 1);
    int frames = 0;
    // The cap on frames turns a search that never ends into a failed expectation instead of a test
    // that hangs.
    while (Paths()->GetProblemState(target) == ProblemSearching && frames < 100000) {
        Paths()->Process();
        ++frames;
    }
    EXPECT_EQ(Paths()->GetProblemState(target), ProblemFound);
    // Proves that the search really was spread out; if it ended in a frame or two, the equal walks
    // would say nothing about slicing.
    EXPECT_GT(frames, 10);
    EXPECT_EQ(WalkedSquares(target), unsliced);
}

// A clear-all destroys every object without deletion events: the path
// manager goes with them.
TEST_F(GridPathManagerTest, AClearAllLeavesAFreshManager)
{
    DrivenTick() = 1.0;
    Searching("searcher");
    GridPathManager* before = Paths();
    ASSERT_TRUE(before->IsGraphBuilt());
    ASSERT_EQ(context->ClearAll(), OX_OK);
    EXPECT_NE(Paths(), nullptr);
    // The checks go by the manager's state and not by comparing it with the old pointer, since a
    // new object may get the old address.
    EXPECT_FALSE(Paths()->IsGraphBuilt());
    EXPECT_EQ(Paths()->GetProblemsInUse(), 0);
    EXPECT_EQ(Manager()->PreProcess(), OX_OK);
}

} // namespace
