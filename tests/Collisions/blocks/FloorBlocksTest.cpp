// The floor declaration and query blocks, the character and object
// keep-on-floor blocks with the box mode, and every one of them in a
// context without the floor manager.
#include <cmath>
#include <numbers>

#include "FloorBlocksFixture.h"
#include "FloorCrossing.h"
#include "NuBbox.h"
#include "NuMatrix.h"
#include "OXBehaviorIO.h"
#include "OXRenderManager.h"

namespace {

// Checks the floor blocks on flat quads whose edges and heights make each expected position easy
// to work out. The tests lay floors, put an entity over, under or past them, run its block through
// Call and read back position, outputs and manager settings. Blocks that work over several frames
// go through a Frame helper, which also has the render manager store the matrix for the next
// frame. The last tests cover the border geometry directly and the blocks' behaviour once the
// floor manager is gone.
constexpr OXGUID DeclareFloorsGuid(0x8E43CD12, 0x98DC215D);
constexpr OXGUID FloorSetupGuid(0x3A271561, 0x1D8C4B45);
constexpr OXGUID GetNearestFloorsGuid(0x6DAD424E, 0x54B6003D);
constexpr OXGUID FloorSliderGuid(0x136044B0, 0x1C59B21A);
constexpr OXGUID CharacterKeepGuid(0xDBAC2124, 0x6ADCBFA4);
constexpr OXGUID CharacterLimitsGuid(0x788061FB, 0x249F29A1);
constexpr OXGUID ObjectKeepGuid(0x43617677, 0x7DE15E12);
constexpr OXGUID ObjectKeepV2Guid(0x3DE853BD, 0x133D0D2E);

using collisionstest::FloorBlocksTest;

TEST_F(FloorBlocksTest, DeclareFloorsMatchesNamesCaseSensitively)
{
    // Two names contain "Floor" with that capital. "floor" differs only in case and must be left
    // out.
    for (const char* name : { "Floor01", "BigFloor", "floor", "Wall" })
        level->AddObject(Entity(name));
    context->SetCurrentLevel(level);
    // Without a source the key is the block's default, not an empty text
    // that every name holds.
    for (bool fed : { false, true }) {
        // The second block declares the same two entities again, and the count must stay at 2 and
        // not grow to 4.
        OXBehavior* block = Block(DeclareFloorsGuid);
        if (fed)
            FeedDefaults(block);
        EXPECT_EQ(Call(block, { 0 }), OXBR_OK);
        EXPECT_TRUE(Fired(block, 0));
        ASSERT_EQ(floors->GetFloorObjectCount(), 2) << fed;
        for (int index = 0; index < 2; ++index) {
            const std::string name = floors->GetFloorObject(index)->GetName();
            EXPECT_TRUE(name == "Floor01" || name == "BigFloor") << name;
        }
    }
}

TEST_F(FloorBlocksTest, FloorManagerSetupClampsTheAngleAndSetsTheCache)
{
    OXBehavior* block = Block(FloorSetupGuid);
    // 120 degrees in radians, beyond the limit of 90 that the manager is expected to hold
    // afterwards.
    Feed(block, 0, static_cast<float>(120.0 * std::numbers::pi / 180.0));
    Feed(block, 1, 3);
    Feed(block, 2, 0.5f);
    EXPECT_EQ(Call(block, { 0 }), OXBR_OK);
    EXPECT_FLOAT_EQ(floors->GetAngleLimit(), static_cast<float>(std::numbers::pi / 2));
    EXPECT_EQ(floors->GetCacheSize(), 3);
    EXPECT_FLOAT_EQ(floors->GetCacheThreshold(), 0.5f);
}

TEST_F(FloorBlocksTest, GetNearestFloorsReportsBothSidesAndRepeatsTheLowerType)
{
    OX3dEntity* ground = FloorQuad("Ground", -5, -5, 5, 5, 0.0f, 7);
    OXBehavior* block = Block(GetNearestFloorsGuid);
    FeedDefaults(block);
    // Two units above the ground. Distances carry a sign: -2 for the floor below, and 1 for the
    // roof that is added at height 3.
    Feed(block, 0, NuVector(1, 2, 1));
    EXPECT_EQ(Call(block, { 0 }), OXBR_OK);
    // The output tells what was found: 0 for no floor, 1 for a floor below only, 2 for floors on
    // both sides.
    EXPECT_TRUE(Fired(block, 1));
    EXPECT_EQ(Output<OX_ID>(block, 0), ground->GetID());
    EXPECT_EQ(Output<int>(block, 1), 7);
    EXPECT_FLOAT_EQ(Output<float>(block, 3), -2.0f);
    EXPECT_EQ(Output<OX_ID>(block, 5), 0u);
    // No floor above: its type repeats the floor below's.
    EXPECT_EQ(Output<int>(block, 6), 7);

    OX3dEntity* roof = FloorQuad("Roof", -5, -5, 5, 5, 3.0f, 2);
    EXPECT_EQ(Call(block, { 0 }), OXBR_OK);
    EXPECT_TRUE(Fired(block, 2));
    EXPECT_EQ(Output<OX_ID>(block, 5), roof->GetID());
    EXPECT_EQ(Output<int>(block, 6), 2);
    EXPECT_FLOAT_EQ(Output<float>(block, 8), 1.0f);

    // Far outside both quads, so neither side has a floor.
    Feed(block, 0, NuVector(50, 2, 50));
    EXPECT_EQ(Call(block, { 0 }), OXBR_OK);
    EXPECT_TRUE(Fired(block, 0));
}

TEST_F(FloorBlocksTest, GetNearestFloorsReadsThePositionInTheReferential)
{
    // Only x < 0 is floor: asked at the referential plus (-1, 0, 0) it is
    // found, at the referential plus (1, 0, 0) it would not be.
    FloorQuad("Half", -5, -5, -0.5f, 5);
    OX3dEntity* referential = Entity("Turned");
    // Half a turn about the vertical axis takes the local point (1, 1, 0) to (-1, 1, 0), which
    // lies over the floor and one unit above it.
    referential->Rotate(0, 1, 0, static_cast<float>(std::numbers::pi));
    OXBehavior* block = Block(GetNearestFloorsGuid);
    FeedDefaults(block);
    Feed(block, 0, NuVector(1, 1, 0));
    FeedObject(block, 1, referential);
    EXPECT_EQ(Call(block, { 0 }), OXBR_OK);
    EXPECT_TRUE(Fired(block, 1));
    EXPECT_FLOAT_EQ(Output<float>(block, 3), -1.0f);
}

TEST_F(FloorBlocksTest, FloorSliderStopsOneInsideTheEdgeFromTheFirstCall)
{
    FloorQuad("Ground", -10, -10, 10, 10);
    // The ground ends at x = 10 and the slider keeps one unit inside, so 8 is free to stand on,
    // while 10.5 is brought back to 9.
    owner->SetPosition(8, 0, 0);
    OXBehavior* block = Block(FloorSliderGuid);
    FeedDefaults(block);
    // The first call starts from where the target is, not the origin.
    EXPECT_EQ(Call(block, { 0 }), OXBR_ACTIVATENEXTFRAME);
    EXPECT_TRUE(Fired(block, 1));
    EXPECT_FLOAT_EQ(Position(owner).x, 8.0f);
    owner->SetPosition(10.5f, 0, 0);
    EXPECT_EQ(Call(block, {}), OXBR_ACTIVATENEXTFRAME);
    EXPECT_TRUE(Fired(block, 0));
    EXPECT_NEAR(Position(owner).x, 9.0f, 1e-4f);
    EXPECT_EQ(Call(block, { 1 }), OXBR_OK);
}

TEST_F(FloorBlocksTest, CharacterKeepOnFloorMovesOntoTheNearestFloorAboveFirst)
{
    FloorQuad("Street", -5, -5, 5, 5, 0.0f);
    struct Case
    {
        // A floor above wins even when one below is much closer: at 0.1 the street is a tenth
        // away, yet the character goes up to the bridge at 3. Only with nothing above does it
        // drop, as from 0.2 to 0.
        float Feet;
        float Expected;
        bool Bridge;
    } cases[] = { { 0.2f, 0.0f, false }, { -0.3f, 0.0f, false }, { 2.0f, 3.0f, true }, { 0.1f, 3.0f, true } };
    OXCharacter* character = Walker("Walker", NuVector(), true);
    OXBehavior* block = BlockOn(character, CharacterKeepGuid);
    for (const Case& c : cases) {
        // The bridge is laid once and stays, so the cases without it have to come first in the
        // table.
        if (c.Bridge && floors->GetFloorObjectCount() == 1)
            FloorQuad("Bridge", -5, -5, 5, 5, 3.0f);
        character->SetPosition(0, c.Feet, 0);
        EXPECT_EQ(Call(block, { 0 }), OXBR_OK);
        EXPECT_TRUE(Fired(block, 0));
        EXPECT_NEAR(Position(character).y, c.Expected, 1e-5f) << c.Feet;
    }
    // The load callback is followed by a check of the priority the block should have.
    EXPECT_EQ(block->CallCallbackFunction(OXCB_LOAD), 0);
    EXPECT_EQ(block->GetPriority(), -32100);
}

TEST_F(FloorBlocksTest, CharacterKeepOnFloorLimitsStepsBackPastTheLastAcceptedPlace)
{
    FloorQuad("Ground", -5, -5, 5, 5);
    OXCharacter* character = Walker("Walker", NuVector(4, 0, 0), true);
    OXBehavior* block = BlockOn(character, CharacterLimitsGuid);
    block->CallCallbackFunction(OXCB_ATTACH);
    // This first call accepts x = 4 as the place that the next one measures its step from.
    EXPECT_EQ(Call(block, { 0 }), OXBR_OK);
    EXPECT_NEAR(Position(character).x, 4.0f, 1e-5f);
    // The box's corner leaves the floor: back by half the step past (4, 0, 0).
    character->SetPosition(5.0f, 0, 0);
    EXPECT_EQ(Call(block, { 0 }), OXBR_OK);
    EXPECT_TRUE(Fired(block, 0));
    EXPECT_NEAR(Position(character).x, 3.5f, 1e-4f);
}

TEST_F(FloorBlocksTest, CharacterKeepOnFloorLimitsPushesOnlyWhereNoFloorGoesOn)
{
    FloorQuad("Ground", -5, -5, 5, 5);
    OXCharacter* character = Walker("Walker", NuVector(4.9f, 0, 0), false);
    OXBehavior* block = BlockOn(character, CharacterLimitsGuid);
    // The push of 0.3 is made up of two corners that each stand 0.15 past the edge at x = 5.
    EXPECT_EQ(Call(block, { 0 }), OXBR_OK);
    // Two corners past the same side push by the sum of their excesses.
    EXPECT_NEAR(Position(character).x, 4.6f, 1e-4f);
    // The new floor starts exactly where the old one ends, so the same corners now stand on a
    // floor and nothing is pushed.
    FloorQuad("Beyond", 5, -5, 10, 5);
    character->SetPosition(4.9f, 0, 0);
    EXPECT_EQ(Call(block, { 0 }), OXBR_OK);
    EXPECT_NEAR(Position(character).x, 4.9f, 1e-4f);
}

TEST_F(FloorBlocksTest, ObjectKeepOnFloorMovesTheBoxBottomOntoTheFloor)
{
    FloorQuad("Ground", -5, -5, 5, 5);
    // With its centre at 1 the box's bottom is at 0.5; on the floor the centre has to be at 0.5.
    OX3dEntity* box = BoxEntity("Box", NuVector(0, 1.0f, 0), NuVector(0.5f, 0.5f, 0.5f));
    OXBehavior* block = BlockOn(box, ObjectKeepGuid);
    EXPECT_EQ(Call(block, { 0 }), OXBR_OK);
    EXPECT_TRUE(Fired(block, 0));
    EXPECT_NEAR(Position(box).y, 0.5f, 1e-5f);
    // Now the bottom is 0.1 under the floor, and the box has to be lifted instead of lowered.
    box->SetPosition(0, 0.4f, 0);
    Call(block, { 0 });
    EXPECT_NEAR(Position(box).y, 0.5f, 1e-5f);
}

class ObjectKeepOnFloorV2Test : public FloorBlocksTest
{
protected:
    void SetUp() override
    {
        FloorBlocksTest::SetUp();
        // A failed assertion in the base set-up only leaves that function, so without this check
        // the code below would go on with what was never set up.
        if (HasFatalFailure())
            return;
        box = BoxEntity("Box", NuVector(0, 2.0f, 0), NuVector(0.5f, 0.5f, 0.5f));
        block = BlockOn(box, ObjectKeepV2Guid);
        FeedDefaults(block);
    }

    void UseBoxMode()
    {
        const int extents = 2;
        // The callback must follow the new value, so that the block can take up the mode before it
        // runs.
        SetLocal(block, 0, extents);
        block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    }

    // One frame; the render engine then keeps the matrix it ended with.
    int Frame(std::initializer_list<int> inputs = {})
    {
        const int result = Call(block, inputs);
        context->GetRenderManager()->PreProcess();
        return result;
    }

    OX3dEntity* box = nullptr;
    OXBehavior* block = nullptr;
};

TEST_F(ObjectKeepOnFloorV2Test, PointModeKeepsTheAltitudeAndReportsTheFloor)
{
    OX3dEntity* ground = FloorQuad("Ground", -5, -5, 5, 5, 0.0f, 4);
    // An altitude of 1 is measured to the bottom of the box, not to its centre.
    Feed(block, 1, 1.0f);
    EXPECT_EQ(Frame({ 0 }), OXBR_ACTIVATENEXTFRAME);
    EXPECT_TRUE(Fired(block, 0));
    EXPECT_NEAR(box->GetBoundingBox(0).Min.y, 1.0f, 1e-5f);
    EXPECT_EQ(Frame(), OXBR_ACTIVATENEXTFRAME);
    EXPECT_NEAR(box->GetBoundingBox(0).Min.y, 1.0f, 1e-5f);
    EXPECT_EQ(Output<OX_ID>(block, 0), ground->GetID());
    EXPECT_EQ(Output<int>(block, 1), 4);
    EXPECT_NEAR(Output<float>(block, 2), 0.0f, 1e-3f);

    // Over no floor: the limits fire and "Floor" keeps its value.
    box->SetPosition(20, 2, 0);
    EXPECT_EQ(Frame(), OXBR_ACTIVATENEXTFRAME);
    EXPECT_TRUE(Fired(block, 2));
    EXPECT_EQ(Output<OX_ID>(block, 0), ground->GetID());
    // The floor type falls back to 0 although "Floor" keeps its last value.
    EXPECT_EQ(Output<int>(block, 1), 0);
    EXPECT_NEAR(Position(box).y, 2.0f, 1e-6f);
    EXPECT_EQ(Frame({ 1 }), OXBR_OK);
    EXPECT_TRUE(Fired(block, 1));
}

TEST_F(ObjectKeepOnFloorV2Test, BoxModeLiftsOntoTheHighestCornerAndTilts)
{
    FloorQuad("Ground", -5, -5, 5, 5);
    FloorQuad("Step", 0.3f, -5, 5, 5, 0.3f);
    UseBoxMode();
    // The box spans -0.5 to 0.5 along x and the step begins at 0.3, so two corners are over the
    // step and two over the ground. The higher pair decides.
    box->SetPosition(0, 0.5f, 0);
    Feed(block, 4, 0.5f);
    EXPECT_EQ(Frame({ 0 }), OXBR_ACTIVATENEXTFRAME);
    EXPECT_NEAR(box->GetBoundingBox(0).Min.y, 0.3f, 1e-4f);
    // Resting flat, it stays.
    box->SetPosition(0, 0.5f, -2);
    FloorQuad("Flat", -5, -5, 0.2f, -1, 0.0f);
    EXPECT_EQ(Frame(), OXBR_ACTIVATENEXTFRAME);
    // The step's height of 0.3 plus the half height of 0.5: the corners at x = 0.5 are still over
    // the step.
    EXPECT_NEAR(Position(box).y, 0.8f, 1e-4f);
}

TEST_F(ObjectKeepOnFloorV2Test, BoxModeSlidesBackAlongAStraightBorder)
{
    FloorQuad("Ground", -5, -5, 5, 5);
    UseBoxMode();
    Feed(block, 3, 1);
    // The box reaches 4.5 here, fully on the ground, which gives the next frame a valid place to
    // return towards.
    box->SetPosition(4.0f, 0.5f, 0);
    EXPECT_EQ(Frame({ 0 }), OXBR_ACTIVATENEXTFRAME);
    // The render engine now keeps the previous matrix.
    EXPECT_TRUE(box->GetEntityFlags() & 0x1000);
    // The step is 1 along x and 1 along z, and takes the box's side to 5.5, past the edge at 5.
    box->SetPosition(5.0f, 0.5f, 1.0f);
    EXPECT_EQ(Frame(), OXBR_ACTIVATENEXTFRAME);
    EXPECT_TRUE(Fired(block, 2));
    const NuBbox placed = box->GetBoundingBox(0);
    // Back on the border's line, a tenth of its step towards where it was,
    // still sliding along the border.
    EXPECT_NEAR(placed.Max.x, 4.9f, 1e-3f);
    // A tenth of the step back from z = 1 gives 0.9. Along x the side is first brought to 5 and
    // then back by the same tenth, to 4.9.
    EXPECT_NEAR(Position(box).z, 0.9f, 1e-3f);
    EXPECT_NEAR(placed.Min.y, 0.0f, 1e-4f);
}

TEST_F(ObjectKeepOnFloorV2Test, BoxModeStaysWhenThePreviousPlacementWasOffTheFloors)
{
    FloorQuad("Ground", -5, -5, 5, 5);
    UseBoxMode();
    Feed(block, 3, 1);
    // The side is already at 5.5 in the first frame, so there is no earlier place on the floor to
    // slide back to, and the next position is left as it is.
    box->SetPosition(5.0f, 0.5f, 0);
    EXPECT_EQ(Frame({ 0 }), OXBR_ACTIVATENEXTFRAME);
    box->SetPosition(5.2f, 0.5f, 0);
    EXPECT_EQ(Frame(), OXBR_ACTIVATENEXTFRAME);
    EXPECT_TRUE(Fired(block, 2));
    EXPECT_NEAR(Position(box).x, 5.2f, 1e-5f);
}

TEST_F(FloorBlocksTest, BorderCrossingsLieOnTheEdgeSeenFromAbove)
{
    OX3dEntity* floor = FloorQuad("Ground", -5, -5, 5, 5);
    int faces[64];
    // The quad has two faces, both collected for a path that leaves it. A path wholly outside
    // gives none, and the last argument caps the count.
    ASSERT_EQ(CollectCrossedFaces(*floor, NuVector(4, 0, 0), NuVector(6, 0, 0), faces, 64), 2);
    EXPECT_EQ(CollectCrossedFaces(*floor, NuVector(6, 0, 0), NuVector(7, 0, 0), faces, 64), 0);
    EXPECT_EQ(CollectCrossedFaces(*floor, NuVector(4, 0, 0), NuVector(6, 0, 0), faces, 1), 1);
    struct Case
    {
        NuVector From;
        NuVector To;
        bool Crosses;
        float X;
        float Z;
    } cases[] = {
        { NuVector(4, 0, 1), NuVector(6, 0, 1), true, 5.0f, 1.0f },
        // The plane of the edge along z is crossed past the edge's end.
        { NuVector(4, 0, 8), NuVector(6, 0, 8), false, 0.0f, 0.0f },
    };
    for (const Case& c : cases) {
        // Starts at the value that stands for no crossing. As the comparison below is strict, a
        // face without one never replaces it.
        float best = NoEdgeCrossing;
        NuVector crossing;
        // Both faces are asked and the nearer crossing is kept, since the edge belongs to only one
        // of them.
        for (int face = 0; face < 2; ++face) {
            NuVector hit;
            NuVector start;
            NuVector end;
            const float squared = NearestEdgeCrossing(*floor, c.From, c.To, face, hit, start, end);
            if (squared < best) {
                best = squared;
                crossing = hit;
            }
        }
        EXPECT_EQ(best < NoEdgeCrossing, c.Crosses) << c.From.z;
        if (c.Crosses) {
            EXPECT_NEAR(crossing.x, c.X, 1e-5f);
            EXPECT_NEAR(crossing.z, c.Z, 1e-5f);
        }
    }
}

TEST_F(FloorBlocksTest, BlocksWithoutTheFloorManagerMoveNothing)
{
    OXCharacter* character = Walker("Walker", NuVector(0, 1, 0), true);
    OX3dEntity* box = BoxEntity("Box", NuVector(0, 2, 0), NuVector(0.5f, 0.5f, 0.5f));
    struct Case
    {
        OXGUID Guid;
        OX3dEntity* Owner;
        // The last two numbers are the input to activate and the output that must fire in spite of
        // the error; it is output 1 for the second object block and the slider, and 0 for the
        // others.
        int Input;
        int Output;
    } cases[] = { { CharacterKeepGuid, character, 0, 0 }, { CharacterLimitsGuid, character, 0, 0 },
                  { ObjectKeepGuid, box, 0, 0 },          { ObjectKeepV2Guid, box, 0, 1 },
                  { FloorSliderGuid, box, 0, 1 },         { GetNearestFloorsGuid, box, 0, 0 } };
    std::vector<OXBehavior*> blocks;
    for (const Case& c : cases) {
        // The blocks are created and fed while the manager still exists, so only their run has to
        // cope without it.
        blocks.push_back(BlockOn(c.Owner, c.Guid));
        FeedDefaults(blocks.back());
    }
    delete floors;
    ASSERT_EQ(context->GetManagerByGuid(FLOOR_MANAGER_GUID), nullptr);
    for (size_t index = 0; index < blocks.size(); ++index) {
        EXPECT_EQ(Call(blocks[index], { cases[index].Input }), OXBR_CONTEXTERROR) << index;
        EXPECT_TRUE(Fired(blocks[index], cases[index].Output)) << index;
    }
    EXPECT_FLOAT_EQ(Position(character).y, 1.0f);
    EXPECT_FLOAT_EQ(Position(box).y, 2.0f);
}

} // namespace
