// "Character Go To": the joystick messages it sends towards an object, the
// walking and side axes of each "Character Direction" checked against
// GLM's frame of the character, and a character walking up to an object
// under "Character Controller".
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include "CharactersFixture.h"
#include "NuMatrix.h"

namespace {

using namespace characterstest;

// Indices of the block's input parameters, in the order CharactersPluginTest expects them
// declared.
enum Parameters { TargetObject = 0, Distance, Direction, LimitAngle, Reverse };
// Indices into the outputs of a run, again in declared order.
enum Outputs { Arrived = 0, NoObject = 1, LoopOut = 2 };
using Names = std::vector<std::string>;

glm::vec3 Glm(const NuVector& v) { return glm::vec3(v.x, v.y, v.z); }

// A character, a goal and the block between them. Character Direction, Limit Angle and Reverse are
// left at their declared defaults until a test feeds them.
class CharacterGoToTest : public CharactersTest
{
protected:
    void SetUp() override
    {
        CharactersTest::SetUp();
        if (HasFatalFailure())
            return;
        hero = MakeCharacter("Hero");
        hero->SetAsWaitingForMessages(1);
        goal = Entity("Goal");
        go = BlockOn(hero, GoToGuid);
        ASSERT_EQ(go->CallCallbackFunction(CreateMessage), 0);
        FeedObject(go, TargetObject, goal);
        // With 1 in place of the declared 12, targets 5 units away are still to be reached and
        // those at 0.5 count as arrived.
        Feed(go, Distance, 1.0f);
    }

    // The character turned about Y by the yaw, its root at its position.
    void Face(float yaw)
    {
        // Setting the matrix back first makes the yaw absolute; otherwise repeated calls would add
        // up.
        const NuMatrix start;
        hero->SetWorldMatrix(start);
        hero->Rotate(0, 1, 0, yaw);
    }

    // Moves the goal, runs the block through "Loop In" and returns the names of the messages the
    // character received. The outputs are copied only when the caller passes a vector.
    Names Sent(const NuVector& target, std::vector<bool>* outputs = nullptr)
    {
        goal->SetPosition(&target);
        const blockharness::BlockRun run = RunWith(go, { 1 });
        EXPECT_EQ(run.Result, Done);
        if (outputs)
            *outputs = run.Outputs;
        return Delivered(hero);
    }

    OXCharacter* hero = nullptr;
    OX3dEntity* goal = nullptr;
    OXBehavior* go = nullptr;
};

// Each direction's walking axis F and side axis S from GLM's rotation of
// the character's frame; the messages follow from F·n, S·n and the cones.
TEST_F(CharacterGoToTest, TheAxesOfEachDirectionDecideTheMessages)
{
    const float yaw = 0.7f;
    Face(yaw);
    // The engine's axes are the rows of its matrix turned by the yaw, which
    // GLM's column rotation by the opposite angle holds transposed.
    const glm::mat3 rows = glm::transpose(glm::mat3(glm::rotate(glm::mat4(1.0f), -yaw, glm::vec3(0, 1, 0))));
    // The transposed rotation by -yaw equals a rotation by +yaw, so at 0.7 this is about (0.76, 0,
    // -0.64).
    const glm::vec3 right = rows * glm::vec3(1, 0, 0);
    const glm::vec3 up(0, 1, 0);
    const glm::vec3 forward = rows * glm::vec3(0, 0, 1);
    NuVector engineForward;
    NuVector engineRight;
    hero->GetOrientation(&engineForward, nullptr, &engineRight);
    // The expectations below are built from GLM's axes alone, so they mean something only if both
    // frames agree.
    ASSERT_LT(glm::length(Glm(engineRight) - right), 1e-5f) << "GLM's frame is the engine's";
    ASSERT_LT(glm::length(Glm(engineForward) - forward), 1e-5f);
    const struct {
        int Value;
        glm::vec3 Walking;
        glm::vec3 Side;
    } directions[] = {
        { 1, right, -forward }, { 2, -right, forward }, { 3, up, right },
        { 4, -up, -right },     { 5, forward, right },  { 6, -forward, -right },
    };
    // This value isn't fed to the block; it has to agree with the declared limit of 70 degrees,
    // about 1.2217 radians.
    const float limit = 1.22f;
    for (const auto& direction : directions) {
        Feed(go, Direction, direction.Value);
        for (float bearing = 0.0f; bearing < 6.28f; bearing += 0.5f) {
            SCOPED_TRACE(std::to_string(direction.Value) + " at " + std::to_string(bearing));
            const glm::vec3 towards(std::cos(bearing), 0.0f, std::sin(bearing));
            // The axes are flattened without being normalised again. For directions 3 and 4 the
            // walking axis is vertical and becomes zero, so a is 0 and only a sideways message is
            // expected.
            const glm::vec3 walking(direction.Walking.x, 0.0f, direction.Walking.z);
            const glm::vec3 side(direction.Side.x, 0.0f, direction.Side.z);
            const float a = glm::dot(walking, towards);
            const float b = glm::dot(side, towards);
            Names expected;
            // The cap at 0.98, about 11.5 degrees, keeps a very narrow cone from leaving bearings
            // that ask for neither walking nor turning.
            if (a > std::min(0.98f, std::cos(limit)))
                expected.push_back("Joy_Up");
            // Walking and turning overlap: with a = 0.9 both messages are due, with 0.99 only
            // "Joy_Up", and with 0.1 only the turn.
            if (a <= 0.98f)
                expected.push_back(b < 0.0f ? "Joy_Left" : "Joy_Right");
            std::vector<bool> outputs;
            // The goal stands 2 units higher than the root, which must not change the messages.
            EXPECT_EQ(Sent(NuVector(towards.x * 5.0f, 2.0f, towards.z * 5.0f), &outputs), expected);
            EXPECT_EQ(outputs, (std::vector<bool>{ false, false, true }));
        }
    }
}

TEST_F(CharacterGoToTest, TheCasesAtTheEdges)
{
    struct Case
    {
        const char* Name;
        NuVector Target;
        bool Reverse;
        float Limit;
        Names Sent;
        int Output;
    };
    const float degree = 3.14159265f / 180.0f;
    // A positive angle leads towards -Z: 90 degrees at distance 5 gives (0, 0, -5).
    auto bearing = [](float degrees, float distance) {
        const float angle = degrees * 3.14159265f / 180.0f;
        return NuVector(std::cos(angle) * distance, 0.0f, -std::sin(angle) * distance);
    };
    // Facing along X the side axis is -Z: a target on that side (a positive
    // bearing) asks for "Joy_Right".
    const Case cases[] = {
        { "within the distance, aligned", bearing(5, 0.5f), false, 70 * degree, {}, Arrived },
        { "within the distance, turned away", bearing(40, 0.5f), false, 70 * degree, { "Joy_Right" }, Arrived },
        { "straight behind", NuVector(-5, 0, 0), false, 70 * degree, { "Joy_Right" }, LoopOut },
        { "ahead", bearing(5, 5), false, 70 * degree, { "Joy_Up" }, LoopOut },
        { "inside the cone", bearing(-60, 5), false, 70 * degree, { "Joy_Up", "Joy_Left" }, LoopOut },
        { "outside the cone", bearing(80, 5), false, 70 * degree, { "Joy_Right" }, LoopOut },
        { "reverse, behind", bearing(175, 5), true, 70 * degree, { "Joy_Down" }, LoopOut },
        { "reverse, ahead", bearing(0, 5), true, 70 * degree, { "Joy_Right" }, LoopOut },
        { "a cone wider than a right angle", bearing(120, 5), false, 130 * degree, { "Joy_Up", "Joy_Right" }, LoopOut },
        { "beyond the wide cone", bearing(140, 5), false, 130 * degree, { "Joy_Right" }, LoopOut },
        { "a cone narrower than the turn", bearing(10, 5), false, 5 * degree, { "Joy_Up" }, LoopOut },
        { "on the target", NuVector(0, 4, 0), false, 70 * degree, {}, Arrived },
    };
    // The rows sit close to the thresholds. A limit of 130 degrees has a cosine of -0.64, so 120
    // degrees (-0.5) still walks and 140 (-0.77) only turns. With a limit of 5 degrees, a bearing
    // of 10 (0.985) walks because the threshold is capped at 0.98. Straight behind, the side part
    // is 0, which counts as right. "On the target" is 4 units up yet arrives, so height is left
    // out of the distance.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.Name);
        Face(0.0f);
        Feed(go, Reverse, row.Reverse ? 1 : 0);
        Feed(go, LimitAngle, row.Limit);
        std::vector<bool> outputs;
        EXPECT_EQ(Sent(row.Target, &outputs), row.Sent);
        // Exactly one output may fire, so the others are expected to be false.
        std::vector<bool> fired(3, false);
        fired[static_cast<size_t>(row.Output)] = true;
        EXPECT_EQ(outputs, fired);
    }
}

TEST_F(CharacterGoToTest, WithoutAnObjectOrARootBodyPartThereIsNoObject)
{
    std::vector<bool> outputs;
    FeedObject(go, TargetObject, nullptr);
    EXPECT_EQ(Sent(NuVector(), &outputs), Names{});
    EXPECT_EQ(outputs, (std::vector<bool>{ false, true, false }));

    // Made directly rather than by MakeCharacter, which would add a root body part. The goal is
    // still fed to its block, leaving the missing root as the only reason for "No Object".
    OXCharacter* rootless = OXCharacter::Cast(Entity("Rootless", NuVector(), OXCID_CHARACTER));
    OXBehavior* other = BlockOn(rootless, GoToGuid);
    FeedObject(other, TargetObject, goal);
    const blockharness::BlockRun run = RunWith(other, { 0 });
    EXPECT_EQ(run.Result, Done);
    EXPECT_EQ(run.Outputs, (std::vector<bool>{ false, true, false }));
    // Without an owner there is no character to steer, which is an error instead of an output.
    EXPECT_EQ(RunWith(Block(GoToGuid, Unowned()), { 0 }).Result, TargetError);
}

// The table is made from the names; Delete leaves one of the full size.
TEST_F(CharacterGoToTest, TheMessageTableComesFromTheNames)
{
    int32_t table[4] = {};
    ASSERT_EQ(go->GetLocalParameterValue(0, table), OX_OK);
    const char* names[] = { "Joy_Up", "Joy_Down", "Joy_Left", "Joy_Right" };
    // The slots are fixed as up, down, left, right; each has to hold the type the message manager
    // gives for that name.
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(table[slot], MessageType(names[slot]));
    ASSERT_EQ(go->CallCallbackFunction(DeleteMessage), 0);
    EXPECT_EQ(go->GetLocalParameter(0)->GetDataSize(), 16);
}

// Under "Character Controller", with a walk that carries the character
// along its X axis, the character turns towards the object, walks to it
// and arrives.
TEST_F(CharacterGoToTest, ACharacterUnderTheControllerWalksUpToTheObject)
{
    OXKeyedAnimation* stand = Keyed("stand", 20.0f);
    Motion(stand, "Root", hero->GetRootBodyPart(), 20.0f);
    OXKeyedAnimation* walk = Keyed("walk", 20.0f);
    // Two units in 20 frames at 30 frames per second make a walking speed of 3 units per second.
    Motion(walk, "Root", hero->GetRootBodyPart(), 20.0f, NuVector(2, 0, 0));
    hero->AddAnimation(stand);
    hero->AddAnimation(walk);
    OXBehavior* controller = BlockOn(hero, CharacterControllerGuid);
    ASSERT_EQ(controller->CallCallbackFunction(CreateMessage), 0);
    FeedObject(controller, 0, stand);
    FeedObject(controller, 1, walk);
    SetDeltaTime(1000.0f / 30.0f);
    // The character isn't put back between targets, so each walk starts where the last one ended,
    // with whatever heading it had.
    for (const NuVector& target : { NuVector(6, 0, -6), NuVector(-5, 0, 3), NuVector(0, 0, 8) }) {
        SCOPED_TRACE(std::to_string(target.x) + ", " + std::to_string(target.z));
        goal->SetPosition(&target);
        int arrived = -1;
        // The limit of 900 steps is 30 seconds of animation, so a character that circles forever
        // fails instead of hanging the test.
        for (int frame = 0; frame < 900 && arrived < 0; ++frame) {
            if (RunWith(go, { 1 }).Outputs[Arrived])
                arrived = frame;
            // The order matters: the block posts joystick messages, this call delivers them, the
            // controller reads them as last-frame messages, and ProcessAnimation then moves the
            // body. That also happens once more in the frame of arrival.
            EndFrame();
            RunWith(controller, { 0 });
            hero->ProcessAnimation(1000.0f / 30.0f);
        }
        EXPECT_GE(arrived, 0);
        const NuVector at = PositionOf(hero->GetRootBodyPart());
        // The height is ignored, as in the block's own distance.
        EXPECT_LE(std::hypot(at.x - target.x, at.z - target.z), 1.0f);
    }
}

} // namespace
