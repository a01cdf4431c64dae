// "Enhanced Character Keep On Floor": falling under the block's gravity,
// steps taken under the detection offset and refused above it, the lift of
// the replacement altitude and the boundary kept through the previous
// frame's matrix, with a saved state of the wrong size.
#include "FloorBlocksFixture.h"
#include "NuBbox.h"
#include "OXRenderManager.h"

namespace {

// Drives the block frame by frame on flat floor quads and checks the character's height, the fired
// outputs and the reported floor values. Each test lays its floors, creates the character with its
// block through Make, changes single inputs and then calls Frame. Frame runs the block and
// afterwards the render manager's PreProcess, so the matrix reached in one frame is the previous
// one of the next.
constexpr OXGUID EnhancedGuid(0xDBDE2424, 0x6ADDEF12);

// The enumerators are positions in the block, so their order must match the block's declaration;
// the same holds for the three enums below.
enum Input { On, Off };
enum Output { ExitOn, ExitOff, TouchedLimits };
enum InParameter { Follow, Altitude, KeepInBoundary, Offset, Extents, Attenuation, Weight, Direction };
enum OutParameter { FloorOut, FloorTypeOut, NormalOut, OldDistanceOut, DownVelocityOut };

class EnhancedKeepOnFloorTest : public collisionstest::FloorBlocksTest
{
protected:
    void Make(const NuVector& feet)
    {
        // The character's origin is at its feet, so its y can be compared directly with floor
        // heights.
        character = Walker("Walker", feet, true);
        block = BlockOn(character, EnhancedGuid);
        FeedDefaults(block);
    }

    int Frame(std::initializer_list<int> inputs = {})
    {
        const int result = Call(block, inputs);
        // Has to come after the block has moved the character; the boundary test relies on the
        // matrix kept at this point.
        context->GetRenderManager()->PreProcess();
        return result;
    }

    float Feet() { return Position(character).y; }

    OXCharacter* character = nullptr;
    OXBehavior* block = nullptr;
};

TEST_F(EnhancedKeepOnFloorTest, FallsByThePreviousVelocityAndLandsOnTheFloor)
{
    FloorQuad("Ground", -5, -5, 5, 5);
    Make(NuVector(0, 1.0f, 0));
    EXPECT_EQ(Frame({ On }), OXBR_ACTIVATENEXTFRAME);
    EXPECT_TRUE(Fired(block, ExitOn));
    float expectedFeet = 1.0f;
    float velocity = -0.02f;
    EXPECT_NEAR(Output<NuVector>(block, DownVelocityOut).y, velocity, 1e-6f);
    for (int frame = 0; frame < 5; ++frame) {
        Frame();
        // The character moves by the velocity of the frame before, and only then does the velocity
        // grow by 0.02. The heights run 0.98, 0.94, 0.88, 0.80 and 0.70.
        expectedFeet += velocity;
        velocity -= 0.02f;
        EXPECT_NEAR(Feet(), expectedFeet, 1e-5f) << frame;
        EXPECT_NEAR(Output<NuVector>(block, DownVelocityOut).y, velocity, 1e-5f) << frame;
    }
    // About five more frames cover the remaining 0.7; the rest show that the character stays on
    // the floor.
    for (int frame = 0; frame < 40; ++frame)
        Frame();
    EXPECT_NEAR(Feet(), 0.0f, 1e-4f);
    EXPECT_TRUE(Fired(block, ExitOn));
    EXPECT_EQ(Frame({ Off }), OXBR_OK);
    EXPECT_TRUE(Fired(block, ExitOff));
}

TEST_F(EnhancedKeepOnFloorTest, ClimbsStepsUnderTheDetectionOffsetOnly)
{
    FloorQuad("Ground", -5, -5, 5, 5);
    OX3dEntity* low = FloorQuad("Low Step", -1, -1, 1, 1, 0.2f, 3);
    FloorQuad("High Step", 2, -1, 4, 1, 0.4f);
    Make(NuVector(0, 0, 0));
    // The offset of 0.3 lies between the two steps, 0.2 and 0.4 high.
    Feed(block, Offset, 0.3f);
    Frame({ On });
    EXPECT_NEAR(Feet(), 0.2f, 1e-5f);
    EXPECT_EQ(Output<OX_ID>(block, FloorOut), low->GetID());
    EXPECT_EQ(Output<int>(block, FloorTypeOut), 3);
    EXPECT_NEAR(Output<NuVector>(block, NormalOut).y, 1.0f, 1e-5f);

    // A step higher than the offset is a floor to walk under, not onto.
    character->SetPosition(3, 0, 0);
    // Ten frames show that the character is not lifted later either; the tolerance leaves room for
    // one frame's fall of 0.02.
    for (int frame = 0; frame < 10; ++frame) {
        Frame();
        EXPECT_NEAR(Feet(), 0.0f, 0.021f) << frame;
    }
}

TEST_F(EnhancedKeepOnFloorTest, ReplacementAltitudeLiftsWithoutDroppingAtOn)
{
    FloorQuad("Ground", -5, -5, 5, 5);
    Make(NuVector());
    Feed(block, Altitude, 0.5f);
    // Without weight there is no fall, so the height comes from the replacement altitude alone.
    Feed(block, Weight, 0.0f);
    Frame({ On });
    EXPECT_NEAR(Feet(), 0.5f, 1e-5f);
    Frame();
    EXPECT_NEAR(Feet(), 0.5f, 1e-5f);
    EXPECT_NEAR(Output<float>(block, OldDistanceOut), 0.5f, 1e-5f);
}

TEST_F(EnhancedKeepOnFloorTest, KeepsInsideTheBoundaryThroughThePreviousMatrix)
{
    FloorQuad("Ground", -5, -5, 5, 5);
    Make(NuVector(4.5f, 0, 0));
    Feed(block, KeepInBoundary, 1);
    // A state of another size, as a damaged file may hold, starts afresh.
    const char shortState[16] = {};
    block->SetLocalParameterValue(2, shortState, static_cast<int>(sizeof(shortState)));
    Frame({ On });
    // The block sets this flag so that the previous matrix is kept for it.
    EXPECT_TRUE(character->GetEntityFlags() & 0x1000);
    character->SetPosition(5.2f, 0, 0);
    Frame();
    EXPECT_TRUE(Fired(block, TouchedLimits));
    // The ground ends at x = 5, so 5.2 is refused and the character returns to where the previous
    // frame left it.
    EXPECT_NEAR(Position(character).x, 4.5f, 1e-5f);
    EXPECT_EQ(Output<OX_ID>(block, FloorOut), 0u);
    // The 16 bytes stored above have been replaced by a state of full size.
    EXPECT_EQ(block->GetLocalParameter(2)->GetDataSize(), 256);

    // Without boundary keeping it walks off and says so.
    Feed(block, KeepInBoundary, 0);
    character->SetPosition(5.2f, 0, 0);
    Frame();
    EXPECT_TRUE(Fired(block, ExitOff));
    EXPECT_LT(Position(character).y, 0.0f);
}

TEST_F(EnhancedKeepOnFloorTest, MakesItsDisplayOnItsFirstRun)
{
    FloorQuad("Ground", -5, -5, 5, 5);
    Make(NuVector());
    Frame({ On });
    OX3dEntity* display = OX3dEntity::Cast(block->GetLocalParameterObject(0));
    ASSERT_NE(display, nullptr);
    EXPECT_STREQ(display->GetName(), "EKOF Entity");
    // Comparing with the mask itself requires all three bits; a test for non-zero would accept any
    // one of them.
    EXPECT_EQ(display->GetObjectFlags() & 0x23u, 0x23u);
    ASSERT_NE(display->GetCurrentMesh(), nullptr);
    EXPECT_EQ(display->GetCurrentMesh()->GetLineCount(), 4);
}

} // namespace
