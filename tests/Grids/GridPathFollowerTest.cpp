// Followers walking characters along stored paths by the characters' own
// scripts: arrival, waypoints, steering, teleporters and doors, contacts
// with other followers and obstacles, and the blocked test.
#include <cmath>

#include "GridPathFollowFixture.h"
#include "NuRandom.h"

namespace {

using namespace gridstest;

// Drives followers end to end on a time line the tests advance by hand, so a wait in milliseconds
// becomes a countable number of frames. The tests draw grids, make walkers, give them linker or
// obstacle attributes, call Play, solve and store a path, and hand its ID to a follower; that ID
// is then the key for reading, setting and removing the follower. Control then passes to Frame:
// the follower sends joystick messages, the walker's script turns them into motion, and the tests
// read back positions, states and fired outputs. The derived fixtures add linked grids and a
// corridor.
class GridPathFollowerTest : public GridPathFollowTest
{
protected:
    // Frames until the follower's state is one of the two, at most the count.
    int RunUntil(int pathId, int state, int frames, int other = -1)
    {
        // The state is read before a frame is run, so a follower already there gives 0. Reaching
        // the state in the very last frame still returns the full count, which is why callers
        // assert a result below their limit.
        for (int frame = 0; frame < frames; ++frame) {
            const int current = Paths()->GetFollowerState(pathId);
            if (current == state || current == other)
                return frame;
            Frame();
        }
        return frames;
    }
};

TEST_F(GridPathFollowerTest, ACharacterWalksAroundTheWallsToItsGoal)
{
    // The first wall leaves only x 6 to 9 open and the second only x 0 to 3, so the way from (1,
    // 0) to (1, 7) has to swing right and then back left.
    OXGrid* room = MapGrid("room", { "..........", "..........", "######....", "..........", "..........",
                                     "....######", "..........", ".........." });
    Walker walker = MakeWalker("walker", Centre(room, 1, 0));
    // Without the attribute it would keep a whole square from the walls.
    MakeObstacle(walker.Character, 0, 0.3f, 0.5f);
    Play();
    const NuVector goal = Centre(room, 1, 7);
    GridProblemSettings settings = Between(room, 1, 0, room, 1, 7);
    // Between switches smoothing off; here it is on, so the walk also tests that a smoothed path
    // does not cut through a wall corner.
    settings.Optimize = 1;
    const int pathId = StorePath(walker.Character, settings);
    ASSERT_GE(pathId, 0);
    ASSERT_EQ(Paths()->AddFollower(FollowParameters(walker, pathId)), 1);
    float closestToWall = 10.0f;
    for (int frame = 0; frame < 600 && Paths()->GetFollowerState(pathId) == GridPathFollower::Following; ++frame) {
        Frame();
        NuVector feet = Feet(walker.Character);
        int x = -1;
        int z = -1;
        room->Get2dCoordsFromPos(&feet, &x, &z);
        // Leaving the 10 by 8 map ends the test here, before the layer is read with coordinates
        // outside it.
        ASSERT_TRUE(x >= 0 && x < 10 && z >= 0 && z < 8) << x << ", " << z;
        // This is a flag rather than a distance: 0 once the feet stand in a nonzero square,
        // otherwise 1. Starting from 10, it ends at exactly 1 only if at least one frame ran and
        // none of them touched a wall.
        closestToWall = std::min(closestToWall, Value(room->GetLayer(wall), x, z) ? 0.0f : 1.0f);
    }
    EXPECT_EQ(Paths()->GetFollowerState(pathId), GridPathFollower::Done);
    EXPECT_LT(FlatDistance(Feet(walker.Character), goal), 0.3f);
    EXPECT_EQ(closestToWall, 1.0f) << "walked into a wall square";
}

TEST_F(GridPathFollowerTest, WaypointsSwitchWithinTheScaledRadiusAndFuzzWithinHalfASquare)
{
    // Cells two units wide keep world units and squares apart: the centre of square 1 lies at x =
    // 3 in the world but at 1.5 in the grid's own frame.
    OXGrid* big = MapGrid("big", { "......", "......" }, NuVector(0.0f, 0.0f, 0.0f), NuVector(2.0f, 1.0f, 2.0f));
    // With a step and turn of zero the walker stays on its square, so the waypoint examined is
    // still the first one after the start.
    Walker walker = MakeWalker("walker", Centre(big, 0, 0), 0.0f, 0.0f, 0.0f);
    Play();
    struct Case
    {
        float Fuzzyness;
        float ExpectedScale;
    };
    // The expected scale is the size of the fuzzyness without its sign, capped at 1: 3 gives 1 and
    // -0.5 gives 0.5. Zero leaves the waypoint on the centre.
    for (const Case testCase : { Case{ 0.0f, 0.0f }, Case{ 3.0f, 1.0f }, Case{ -0.5f, 0.5f } }) {
        SCOPED_TRACE(testCase.Fuzzyness);
        const int pathId = StorePath(walker.Character, Between(big, 0, 0, big, 5, 0));
        GridFollowParameters parameters = FollowParameters(walker, pathId);
        parameters.Fuzzyness = testCase.Fuzzyness;
        // Seeding, drawing twice and seeding again with the same number makes AddFollower draw the
        // same two values. The first moves x and the second z, so another draw taken before them
        // would break the expected positions.
        NuSrand(77);
        const float first = static_cast<float>(NuRand()) / 32767.0f - 0.5f;
        const float second = static_cast<float>(NuRand()) / 32767.0f - 0.5f;
        NuSrand(77);
        ASSERT_EQ(Paths()->AddFollower(parameters), 1);
        const GridPathFollower* follower = Paths()->FindFollower(pathId);
        // 0.2 of the length of (2, 0, 2).
        EXPECT_NEAR(follower->GetSwitchRadius(), 0.2f * std::sqrt(8.0f), 1e-5f);
        // Square 1's centre, moved by the two draws in the grid's squares.
        NuVector local;
        // The grid's inverse transform yields squares, not world units, so the draws can be added
        // to 1.5 and 0.5 without the cell size.
        big->InverseTransform(&local, &follower->GetWaypoint(), nullptr);
        EXPECT_NEAR(local.x, 1.5f + testCase.ExpectedScale * first, 1e-4f);
        EXPECT_NEAR(local.z, 0.5f + testCase.ExpectedScale * second, 1e-4f);
        // Even at full scale a draw moves the waypoint by half a square at most, so it cannot
        // leave the square it belongs to.
        EXPECT_LE(std::fabs(local.x - 1.5f), 0.5f);
        Paths()->RemoveFollower(pathId);
    }
}

// The character faces along z; the path leads along x (90 degrees off),
// then it is turned toward it by the angle given.
TEST_F(GridPathFollowerTest, JoyUpOnlyWithinTheLimitAngle)
{
    OXGrid* field = MapGrid("field", { "........", "........" });
    // The messages are sent but move nothing, as step and turn are zero, so the angle set for a
    // case still holds when its messages are read.
    Walker walker = MakeWalker("walker", Centre(field, 0, 0), 0.0f, 0.0f, 0.0f);
    Play();
    // The walker's script listens from its first run on.
    Frame();
    const float degree = 3.14159265f / 180.0f;
    struct Case
    {
        float Turned;
        std::vector<std::string> Sent;
    };
    // The angle left to the path is 90 degrees minus the turn. At 15 it is 75, beyond the limit of
    // 70, so the walker only turns; at 25 it is 65 and it also walks. At 88 the remaining 2
    // degrees need no turn, and at 200 it is 110 past the path and turns back without walking.
    const Case cases[] = {
        { 0.0f, { "Joy_Right" } },
        { 15.0f, { "Joy_Right" } },
        { 25.0f, { "Joy_Right", "Joy_Up" } },
        { 88.0f, { "Joy_Up" } },
        { 120.0f, { "Joy_Left", "Joy_Up" } },
        { 200.0f, { "Joy_Left" } },
    };
    float turned = 0.0f;
    const NuVector vertical(0.0f, 1.0f, 0.0f);
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.Turned);
        // Rotate adds to the present heading, so only the difference from the previous case is
        // applied: going from 25 to 88 turns it by 63 degrees.
        walker.Character->Rotate(&vertical, (testCase.Turned - turned) * degree, nullptr, 0);
        turned = testCase.Turned;
        const int pathId = StorePath(walker.Character, Between(field, 0, 0, field, 7, 0));
        GridFollowParameters parameters = FollowParameters(walker, pathId);
        parameters.LimitAngle = 70.0f * degree;
        ASSERT_EQ(Paths()->AddFollower(parameters), 1);
        Frame();
        // The vectors are compared in order, so the turn message has to come before "Joy_Up".
        EXPECT_EQ(Messages(walker.Character), testCase.Sent);
        Paths()->RemoveFollower(pathId);
        // A frame without a follower separates the cases, so messages of one are not left over for
        // the next.
        Frame();
    }
}

// Two grids 20 units apart, joined by a teleporter from square (4, 1) in the west to (1, 1) in the
// east. A route from one to the other has to hop, since no squares connect them.
class GridPathTeleportTest : public GridPathFollowerTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it registers the wall type that MapGrid fills and
        // resets the context the grids are made in.
        GridPathFollowerTest::SetUp();
        teleporter = LinkerType("Teleporter");
        west = MapGrid("west", { "......", "......", "......" });
        east = MapGrid("east", { "......", "......", "......" }, NuVector(20.0f, 0.0f, 0.0f));
        SetLinker(west, teleporter, 4, 1, LinkerStart);
        SetLinker(east, teleporter, 1, 1, LinkerEnd);
    }

    Walker Traveller(const char* name)
    {
        // A quarter turn about y makes the walker face along x, straight toward the teleporter in
        // its own row.
        Walker walker = MakeWalker(name, Centre(west, 0, 1), 1.5707963f);
        // The permission has to be in place before a path is solved, as the solver takes the
        // usable linkers from the target's attributes.
        Allow(walker.Character, teleporter);
        return walker;
    }

    int teleporter = 0;
    OXGrid* west = nullptr;
    OXGrid* east = nullptr;
};

TEST_F(GridPathTeleportTest, PhasesWaitTheirTimesAndFireTheirOutputs)
{
    Walker walker = Traveller("traveller");
    const int manage = 1;
    // Setting the local value alone is not enough: the settings callback lets the block react to
    // it and grow from its usual four outputs to seven, adding the three for the teleporter
    // phases.
    walker.Follow->SetLocalParameterValue(0, &manage, sizeof(manage));
    walker.Follow->CallCallbackFunction(OXCB_SETTINGSEDITED);
    ASSERT_EQ(walker.Follow->GetOutputCount(), 7);
    Play();
    const int pathId = StorePath(walker.Character, Between(west, 0, 1, east, 5, 1));
    GridFollowParameters parameters = FollowParameters(walker, pathId);
    parameters.EnterTime = 100.0f;
    parameters.TravelTime = 200.0f;
    parameters.ExitTime = 100.0f;
    ASSERT_EQ(Paths()->AddFollower(parameters), 1);
    ASSERT_LT(RunUntil(pathId, GridPathFollower::EnteringTeleporter, 300), 300);
    // Reading the outputs also clears them, so the loop below records only what fires from its own
    // first frame on.
    EXPECT_EQ(Fired(walker.Follow), std::vector<std::string>{ "Enter Teleporter" });
    // 50 ms a frame: 2 frames to enter, 4 to travel, 2 to exit.
    std::vector<int> states;
    std::vector<std::vector<std::string>> outputs;
    NuVector placed;
    for (int frame = 0; frame < 9; ++frame) {
        Frame(50.0);
        states.push_back(Paths()->GetFollowerState(pathId));
        outputs.push_back(Fired(walker.Follow));
        // Frame 5 is the one that completes the 200 ms of travel. The position is kept here
        // because the walker moves on from the arrival square once the exit time is over.
        if (frame == 5)
            placed = Feet(walker.Character);
    }
    // Entering began in the last frame before the loop. After 50 ms it is still 5, at 100 ms
    // travel starts (6), at 300 ms the exit (7), and at 400 ms, in frame 7, it follows the path
    // again (1).
    EXPECT_EQ(states, (std::vector<int>{ 5, 6, 6, 6, 6, 7, 7, 1, 1 }));
    EXPECT_EQ(outputs[1], std::vector<std::string>{ "Travel Teleporter" });
    EXPECT_EQ(outputs[5], std::vector<std::string>{ "Exit Teleporter" });
    // Placed on the arrival square once it travelled, shown again.
    EXPECT_LT(FlatDistance(placed, Centre(east, 1, 1)), 1e-4f);
    EXPECT_TRUE(walker.Character->IsVisible());
    ASSERT_LT(RunUntil(pathId, GridPathFollower::Done, 300), 300);
    EXPECT_LT(FlatDistance(Feet(walker.Character), Centre(east, 5, 1)), 0.3f);
}

TEST_F(GridPathTeleportTest, WithoutManagedTeleportersTheCharacterHopsInConsecutiveFrames)
{
    Walker walker = Traveller("traveller");
    Play();
    const int pathId = StorePath(walker.Character, Between(west, 0, 1, east, 5, 1));
    ASSERT_EQ(Paths()->AddFollower(FollowParameters(walker, pathId)), 1);
    // No phase times are set, so travelling and exiting last a single frame each. The character is
    // hidden only while it travels and shows again as soon as it exits.
    ASSERT_LT(RunUntil(pathId, GridPathFollower::Travelling, 300), 300);
    EXPECT_FALSE(walker.Character->IsVisible());
    Frame();
    EXPECT_EQ(Paths()->GetFollowerState(pathId), GridPathFollower::ExitingTeleporter);
    EXPECT_TRUE(walker.Character->IsVisible());
    Frame();
    EXPECT_EQ(Paths()->GetFollowerState(pathId), GridPathFollower::Following);
    // The block has no teleporter outputs to fire.
    EXPECT_EQ(walker.Follow->GetOutputCount(), 4);
    EXPECT_TRUE(Fired(walker.Follow).empty());
}

TEST_F(GridPathTeleportTest, ToAndFroBouncesAtTheEndTeleporter)
{
    Walker walker = Traveller("traveller");
    Play();
    const int pathId = StorePath(walker.Character, Between(west, 0, 1, east, 5, 1));
    GridFollowParameters parameters = FollowParameters(walker, pathId);
    parameters.ToAndFro = 1;
    ASSERT_EQ(Paths()->AddFollower(parameters), 1);
    // Waiting for the exit brings the follower to the east grid, from where the bouncing is
    // watched.
    ASSERT_LT(RunUntil(pathId, GridPathFollower::Following, 400), 400);
    ASSERT_LT(RunUntil(pathId, GridPathFollower::ExitingTeleporter, 400), 400);
    // The pointer is kept across the frames below, which holds only because this follower is not
    // removed during the test.
    const GridPathFollower* follower = Paths()->FindFollower(pathId);
    int turns = 0;
    int previous = follower->IsPathReversed();
    for (int frame = 0; frame < 600; ++frame) {
        Frame();
        // Walking back, the follower must turn round at the arrival teleporter instead of hopping
        // again, so it never enters one and stays on the east grid.
        ASSERT_NE(Paths()->GetFollowerState(pathId), GridPathFollower::EnteringTeleporter);
        ASSERT_EQ(follower->GetGrid(), east);
        // A change of the direction flag counts as one turn. Three of them need the walker to turn
        // at both ends, not just once at the goal.
        turns += follower->IsPathReversed() != previous ? 1 : 0;
        previous = follower->IsPathReversed();
    }
    EXPECT_GE(turns, 3);
    EXPECT_EQ(Paths()->GetFollowerState(pathId), GridPathFollower::Following);
}

TEST_F(GridPathTeleportTest, ADoorThenATeleporterAcrossThreeGrids)
{
    // The door is a second linker type, so it needs its own permission on the walker besides the
    // teleporter's. Both door squares hold the same kind, unlike the teleporter's start and end.
    const int door = LinkerType("Door");
    OXGrid* start = MapGrid("start", { "......", "......", "......" }, NuVector(-20.0f, 0.0f, 0.0f));
    SetLinker(start, door, 5, 1, 4);
    SetLinker(west, door, 0, 1, 4);
    // The doors face each other across 14 units of open ground.
    Walker walker = MakeWalker("traveller", Centre(start, 0, 1), 1.5707963f);
    Allow(walker.Character, teleporter);
    Allow(walker.Character, door);
    Play();
    const int pathId = StorePath(walker.Character, Between(start, 0, 1, east, 5, 1));
    ASSERT_GE(pathId, 0);
    // One segment for each grid crossed: start, west and east.
    ASSERT_EQ(Paths()->FindStoredPath(pathId)->GetSegmentCount(), 3);
    ASSERT_EQ(Paths()->AddFollower(FollowParameters(walker, pathId)), 1);
    bool walkedOnWest = false;
    for (int frame = 0; frame < 2000 && Paths()->GetFollowerState(pathId) != GridPathFollower::Done; ++frame) {
        Frame();
        // Through the door it walks, it is never hidden.
        if (Paths()->FindFollower(pathId)->GetGrid() == west && !walkedOnWest) {
            // Visibility is checked only in the first frame on the west grid, since the teleporter
            // further along does hide the character.
            walkedOnWest = true;
            EXPECT_TRUE(walker.Character->IsVisible());
        }
    }
    EXPECT_TRUE(walkedOnWest);
    EXPECT_EQ(Paths()->GetFollowerState(pathId), GridPathFollower::Done);
    EXPECT_LT(FlatDistance(Feet(walker.Character), Centre(east, 5, 1)), 0.3f);
}

// Two characters walk a corridor toward each other.
class GridPathContactTest : public GridPathFollowerTest
{
protected:
    void SetUp() override
    {
        // MapGrid relies on the wall type registered by the base set-up, so the corridor is drawn
        // after it.
        GridPathFollowerTest::SetUp();
        corridor = MapGrid("corridor", { "............", "............", "............" });
    }

    std::pair<int, int> Meet(Walker& first, Walker& second)
    {
        // Obstacle attributes are to be set by the caller before this, because the followers start
        // here. The checks are EXPECT, as the ASSERT forms cannot be used in a function that
        // returns a value.
        Play();
        const int firstId = StorePath(first.Character, Between(corridor, 0, 1, corridor, 11, 1));
        const int secondId = StorePath(second.Character, Between(corridor, 11, 1, corridor, 0, 1));
        EXPECT_EQ(Paths()->AddFollower(FollowParameters(first, firstId)), 1);
        EXPECT_EQ(Paths()->AddFollower(FollowParameters(second, secondId)), 1);
        return { firstId, secondId };
    }

    OXGrid* corridor = nullptr;
};

TEST_F(GridPathContactTest, FollowersSharingAMaskBitAvoidAndPushEachOther)
{
    Walker first = MakeWalker("first", Centre(corridor, 0, 1), 1.5707963f);
    Walker second = MakeWalker("second", Centre(corridor, 11, 1), -1.5707963f);
    // The masks share a bit, as 0x3 & 0x2 is 0x2, so the two take notice of each other although
    // the masks differ.
    MakeObstacle(first.Character, 0x3, 0.4f, 1.5f);
    MakeObstacle(second.Character, 0x2, 0.4f, 1.5f);
    Meet(first, second);
    bool avoided = false;
    bool collided = false;
    float closest = 100.0f;
    for (int frame = 0; frame < 200; ++frame) {
        Frame();
        // Fired clears what it returns, so the flags gather the outputs over the frames; a look
        // after the loop alone would miss a contact in the middle.
        for (const std::string& output : Fired(first.Follow)) {
            avoided |= output == "Avoid Happen";
            collided |= output == "Collion Happen";
        }
        closest = std::min(closest, FlatDistance(Feet(first.Character), Feet(second.Character)));
    }
    EXPECT_TRUE(avoided);
    // The block's second output parameter holds the object met, which here can only be the other
    // walker.
    EXPECT_EQ(OXObject::Cast(first.Follow->GetOutputParameterObject(1)), static_cast<OXObject*>(second.Character));
    // Pushed apart whenever they came within both collision radii.
    EXPECT_GT(closest, 0.5f);
    (void)collided;
}

TEST_F(GridPathContactTest, MasksWithoutACommonBitOrWithoutTheAttributeIgnoreEachOther)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Walker first = MakeWalker("first", Centre(corridor, 0, 1), 1.5707963f);
        Walker second = MakeWalker("second", Centre(corridor, 11, 1), -1.5707963f);
        // The first round gives masks without a common bit, as 0x1 & 0x2 is 0; the second gives no
        // obstacle attribute at all. Both have the two walkers pass through the same row.
        if (round == 0) {
            MakeObstacle(first.Character, 0x1, 0.4f, 1.5f);
            MakeObstacle(second.Character, 0x2, 0.4f, 1.5f);
        }
        const auto [firstId, secondId] = Meet(first, second);
        for (int frame = 0; frame < 150; ++frame) {
            Frame();
            EXPECT_TRUE(Fired(first.Follow).empty());
            EXPECT_TRUE(Fired(second.Follow).empty());
        }
        // Both followers go and the engine pauses before the next round, which makes new walkers
        // under the same names and calls Play again.
        Paths()->RemoveFollower(firstId);
        Paths()->RemoveFollower(secondId);
        context->Pause();
    }
}

// Removed followers are not met again; the same spot or a blocked square's
// centre push along the side axis, not along no direction.
TEST_F(GridPathContactTest, GhostsAreGoneAndPushesFromOneSpotStayFinite)
{
    // Facing each other, their side axes point apart.
    Walker first = MakeWalker("first", Centre(corridor, 5, 1), 1.5707963f, 0.0f, 0.0f);
    // Both stand on one spot with a step of zero, so a change of position can come only from a
    // push, not from walking.
    Walker second = MakeWalker("second", Centre(corridor, 5, 1), -1.5707963f, 0.0f, 0.0f);
    MakeObstacle(first.Character, 0x1, 0.4f, 1.0f);
    MakeObstacle(second.Character, 0x1, 0.4f, 1.0f);
    Play();
    const int firstId = StorePath(first.Character, Between(corridor, 5, 1, corridor, 11, 1));
    const int secondId = StorePath(second.Character, Between(corridor, 5, 1, corridor, 11, 1));
    ASSERT_EQ(Paths()->AddFollower(FollowParameters(first, firstId)), 1);
    ASSERT_EQ(Paths()->AddFollower(FollowParameters(second, secondId)), 1);
    Frame();
    const NuVector pushed = Feet(first.Character);
    EXPECT_TRUE(std::isfinite(pushed.x) && std::isfinite(pushed.z));
    EXPECT_GT(FlatDistance(pushed, Feet(second.Character)), 0.5f);
    // Fired lists outputs by their index on the block, so this order does not tell which of them
    // was fired first.
    EXPECT_EQ(Fired(first.Follow), std::vector<std::string>({ "Collion Happen", "Avoid Happen" }));

    // The second leaves and is no obstacle any more; its record still holds
    // its last position, where the first stands now, and is met no more.
    Paths()->RemoveFollower(secondId);
    second.Character->RemoveAttribute(Attribute("Path Finding Obstacle"));
    NuVector back = Centre(corridor, 5, 1);
    first.Character->SetPosition(&back);
    // Clears what is left of the earlier contact, so the check after the next frame speaks for
    // that frame alone.
    Fired(first.Follow);
    Frame();
    EXPECT_TRUE(Fired(first.Follow).empty());

    // On a blocked square's very centre.
    int blocked = 255;
    // The square turns into a wall under the walker, which still stands on its centre, where the
    // offset to push it along has no length.
    corridor->GetLayer(wall)->SetValue(5, 1, &blocked);
    Frame();
    const NuVector out = Feet(first.Character);
    EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.z));
    EXPECT_GT(FlatDistance(out, Centre(corridor, 5, 1)), 0.4f);
}

TEST_F(GridPathContactTest, AnArrivedFollowerStillStandsInTheWay)
{
    // The two stand 2 units apart: inside the avoid radius of 2.5, but well outside the collision
    // radii of 0.4 each. Neither can step, so the distance holds.
    Walker first = MakeWalker("first", Centre(corridor, 3, 1), 1.5707963f, 0.0f, 0.0f);
    Walker second = MakeWalker("second", Centre(corridor, 5, 1), 1.5707963f, 0.0f, 0.0f);
    MakeObstacle(first.Character, 0x1, 0.4f, 2.5f);
    MakeObstacle(second.Character, 0x1, 0.4f, 2.5f);
    Play();
    const int firstId = StorePath(first.Character, Between(corridor, 3, 1, corridor, 11, 1));
    const int secondId = StorePath(second.Character, Between(corridor, 5, 1, corridor, 6, 1));
    ASSERT_EQ(Paths()->AddFollower(FollowParameters(first, firstId)), 1);
    ASSERT_EQ(Paths()->AddFollower(FollowParameters(second, secondId)), 1);
    // The state is forced rather than walked to, since the second walker cannot move. It still
    // needed a stored path to have a follower at all.
    Paths()->SetFollowerState(secondId, GridPathFollower::Done);
    Frame();
    const std::vector<std::string> fired = Fired(first.Follow);
    EXPECT_NE(std::find(fired.begin(), fired.end(), "Avoid Happen"), fired.end());
}

TEST_F(GridPathFollowerTest, AWalledInCharacterIsBlockedAfterTheMaxBlockedTime)
{
    // The walls form a closed ring around square (3, 2), which is itself free.
    OXGrid* cell = MapGrid("cell", { "........", "..###...", "..#.#...", "..###..." });
    // It cannot take a step: its script walks it by nothing.
    Walker walker = MakeWalker("prisoner", Centre(cell, 3, 2), 0.0f, 0.0f, 0.25f);
    Play();
    GridProblemSettings settings = Between(cell, 3, 2, cell, 7, 0);
    // With the threshold of zero from Between no path would leave the ring. At 255 the wall
    // squares pass for the solver, so there is a path to store that the walker cannot follow.
    settings.Threshold = 255;
    const int pathId = StorePath(walker.Character, settings);
    ASSERT_GE(pathId, 0);
    GridFollowParameters parameters = FollowParameters(walker, pathId);
    parameters.MaxBlockedTime = 1000.0f;
    parameters.BlockedDistance = 0.1f;
    ASSERT_EQ(Paths()->AddFollower(parameters), 1);
    // 1000 ms at 20 ms a frame make 50 frames, and the bounds allow for the frame in which the
    // wait starts or ends. If the state were never reached, the result of 100 would fail the upper
    // bound.
    const int frames = RunUntil(pathId, GridPathFollower::Blocked, 100);
    // 20 ms a frame: blocked once a second has gone by.
    EXPECT_GE(frames, 49);
    EXPECT_LE(frames, 52);
}

} // namespace
