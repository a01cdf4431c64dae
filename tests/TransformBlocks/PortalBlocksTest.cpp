// "Portal Management" and "Set Portal" through the block harness, over the
// five rooms of the portal fixture.
#include "OXSceneParameterTypes.h"
#include "PortalsFixture.h"

namespace {

using namespace transformtest;

// These are pin indices: the first set is passed to RunWith as the inputs to fire, the second
// picks an exit in run.Outputs.
enum ManagementPin { OnPin = 0, OffPin = 1 };
enum ManagementOutput { ExitOnPin = 0, ExitOffPin = 1 };

class PortalBlocksTest : public PortalsTest
{
protected:
    // Each call builds a new block, so one run leaves no input values behind for the next. The
    // caller still has to run it.
    OXBehavior* SetPortal(OX3dEntity* target, OXPlace* first, OXPlace* second, bool autoFit)
    {
        OXBehavior* block = Block(SetPortalGuid);
        EXPECT_EQ(block->UseTarget(1), OX_OK);
        OXParameterLocal* source = context->CreateOXParameterLocal("target", OXTYPE_3DENTITY);
        // The target travels as an ID, and a null one becomes 0, which the block answers with
        // OXBR_TARGETERROR.
        const OX_ID id = target ? target->GetID() : 0;
        source->SetValue(&id, 4);
        block->GetTargetParameter()->SetDirectSource(source);
        // Defaults go in before the three feeds below, so that the values given by the test are
        // the ones that stand.
        FeedDefaults(block);
        FeedObject(block, 0, first);
        FeedObject(block, 1, second);
        Feed(block, 2, autoFit ? 1 : 0);
        return block;
    }

    // Counts one direction only, so checking a link both ways takes a second call with the places
    // swapped. The portal entity is ignored: two portals to the same place count as 2.
    int LinksBetween(OXPlace* place, OXPlace* other)
    {
        int links = 0;
        for (int index = 0; index < place->GetPortalCount(); ++index)
            links += place->GetPortal(index, nullptr) == other ? 1 : 0;
        return links;
    }
};

TEST_F(PortalBlocksTest, OnAndOffInOneFrameSwitchTheManagerOnThenOff)
{
    OXPlace* west = Room("West", NuVector(100, 0, -5), NuVector(110, 4, 5));
    OXPlace* east = Room("East", NuVector(110, 0, -5), NuVector(120, 4, 5));
    // The two rooms meet at x = 110, far from the row that ends at 50. No AddPortal call joins
    // them, so the link counted below must come from the run with local 0 set to 1.
    SetLocal(management, 0, 1);
    const blockharness::BlockRun run = RunWith(management, { OnPin, OffPin });
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.Outputs[ExitOnPin]);
    EXPECT_TRUE(run.Outputs[ExitOffPin]);
    EXPECT_FALSE(manager->IsActive());
    EXPECT_EQ(LinksBetween(west, east), 1);
}

TEST_F(PortalBlocksTest, OffAloneSwitchesOffAndShowsEveryPlace)
{
    // With depth 1 and the camera in room 1, room 3 is hidden; without that, the count of five at
    // the end would prove nothing.
    Frame(1);
    ASSERT_FALSE(rooms[3]->IsVisible());
    const blockharness::BlockRun run = RunWith(management, { OffPin });
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.Outputs[ExitOffPin]);
    EXPECT_FALSE(run.Outputs[ExitOnPin]);
    EXPECT_EQ(VisibleRooms().size(), 5u);
}

// While on, the block stays active and hands its inputs over every frame.
TEST_F(PortalBlocksTest, WhileOnTheBlockRefreshesTheManagerEveryFrame)
{
    RunWith(management, { OnPin });
    Feed(management, 1, 3);
    // No pin is fired, so the new depth reaches the manager through the block's refresh alone.
    const blockharness::BlockRun run = RunWith(management, {});
    EXPECT_EQ(run.Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(manager->GetTraversalDepth(), 3);
    EXPECT_TRUE(manager->IsActive());
    // Without its manager the block has nothing to drive.
    delete manager;
    // The fixture's manager pointer must not be used after the delete, so this check goes by the
    // block's result.
    EXPECT_EQ(RunWith(management, { OnPin }).Result, OXBR_NOFUNCTION);
}

TEST_F(PortalBlocksTest, SetPortalLinksTwoPlacesOnce)
{
    OX3dEntity* door = Entity("Door");
    const int before = rooms[0]->GetPortalCount();
    // The second pass repeats the link with a new block: it still succeeds, but the portal count
    // stays at one more than before.
    for (int call = 0; call < 2; ++call) {
        const blockharness::BlockRun run = Run(SetPortal(door, rooms[0], rooms[3], false));
        EXPECT_EQ(run.Result, OXBR_OK);
        EXPECT_TRUE(run.OutActive);
    }
    EXPECT_TRUE(door->GetEntityFlags() & OX_3DENTITY_PORTAL);
    EXPECT_EQ(rooms[0]->GetPortalCount(), before + 1);
    EXPECT_EQ(LinksBetween(rooms[0], rooms[3]), 1);
    EXPECT_EQ(LinksBetween(rooms[3], rooms[0]), 1);
}

// The flag is set before the places are checked; a second place missing
// makes no link, and no failure without a fit.
TEST_F(PortalBlocksTest, SetPortalCases)
{
    // First and Second index the fixture's rooms; -1 passes a null place.
    const struct
    {
        const char* Case;
        int First;
        int Second;
        bool AutoFit;
        int Result;
    } cases[] = {
        { "one place, no fit", 0, -1, false, OXBR_OK },
        { "the same place twice", 2, 2, false, OXBR_PARAMETERERROR },
        { "no place at all", -1, -1, false, OXBR_PARAMETERERROR },
        { "a fit with one place", 0, -1, true, OXBR_PARAMETERERROR },
        { "a fit with nothing shared", 0, 3, true, OXBR_OK },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.Case);
        // The door starts away from the origin, so an unwanted fit would show as a changed world
        // matrix.
        OX3dEntity* door = Entity(entry.Case, NuVector(7, 7, 7));
        const NuMatrix before = door->GetWorldMatrix();
        OXPlace* first = entry.First >= 0 ? rooms[entry.First] : nullptr;
        OXPlace* second = entry.Second >= 0 ? rooms[entry.Second] : nullptr;
        const int linksBefore = first ? first->GetPortalCount() : 0;
        EXPECT_EQ(Run(SetPortal(door, first, second, entry.AutoFit)).Result, entry.Result);
        EXPECT_TRUE(door->GetEntityFlags() & OX_3DENTITY_PORTAL);
        ExpectNear(door->GetWorldMatrix(), before);
        if (first && !second) {
            EXPECT_EQ(first->GetPortalCount(), linksBefore);
        }
    }
    EXPECT_EQ(Run(SetPortal(nullptr, rooms[0], rooms[1], false)).Result, OXBR_TARGETERROR);
}

// Fitted, the portal covers the wall the two places share.
TEST_F(PortalBlocksTest, SetPortalFitsThePortalToTheSharedGeometry)
{
    // The boxes share the face x = 110, y 0 to 4, z -5 to 5, whose middle is (110, 2, 0).
    OXPlace* west = Room("West", NuVector(100, 0, -5), NuVector(110, 4, 5));
    OXPlace* east = Room("East", NuVector(110, 0, -5), NuVector(120, 4, 5));
    OX3dEntity* door = Entity("Door");
    EXPECT_EQ(Run(SetPortal(door, west, east, true)).Result, OXBR_OK);
    NuVector centre;
    door->GetPosition(&centre);
    ExpectNear(centre, NuVector(110, 2, 0), 1e-3f);
    EXPECT_EQ(LinksBetween(west, east), 1);
}

} // namespace
