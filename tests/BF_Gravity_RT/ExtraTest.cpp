// "BF Extra" on a small extra: a floor glow, a centre billboard and nine
// small-ball billboards, each billboard with a frame child carrying a script.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "BlockHarness.h"
#include "Blocks/Extra.h"
#include "OXGroup.h"
#include "OXLevel.h"
#include "OXScene.h"

namespace gravitytest {
namespace {

constexpr OXGUID ExtraGuid(0x36106BD9, 0x51813906);

// These indices go straight to ActivateInput, as those of the next enum go to ActivateOutput and
// IsOutputActive, so the order has to follow the block's own declaration.
enum Inputs { On = 0, Off, Initialize };
enum Outputs { Activated = 0, Hit, Ready };
// Positions of the input parameters for Feed and FeedObject. The thirteen names cover indices 0 to
// 12; the optional frame delay input at index 13 has no name here and is only touched by the last
// fixture test.
enum Parameters {
    Ball = 0,
    SmallBalls,
    ActivationDistance,
    CollectDistance,
    RotationSpeed,
    AwayForce,
    AwayDamping,
    Force,
    Damping,
    ForceWidth,
    FlyAwayTime,
    HitFrameGroup,
    FlyingExtra,
};
// Indices into the block's local parameters. The status read through StatusLocal runs 0 while
// waiting, 1 while flying away, 2 while collecting and 3 once ready, and drops to -1 after a
// reset.
enum Locals { StatusLocal = 4, InitializedLocal = 5, BallCounterLocal = 7 };

// The children carry this prefix in their names; the frames below the billboards do not, which is
// why the console messages say "Ball1Frame" without it.
constexpr const char* Prefix = "Extra_Zentri__";

// Builds the hierarchy the block searches by name: the owner holds the floor glow, the centre
// "Ball0" and "Ball1" to "Ball9", each billboard with one scripted frame below it. A test feeds
// parameters, steps the block with Frame, and then reads outputs, locals, positions and console
// lines. The player starts at x = 10, far enough away that the first "On" leaves the extra
// waiting.
class ExtraTest : public blockharness::BlockHarness
{
protected:
    std::vector<std::string> Libraries() const override { return { GRAVITY_PATH }; }

    void SetUp() override
    {
        BlockHarness::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // asked for here before the context is used.
        if (HasFatalFailure())
            return;
        level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        context->SetCurrentLevel(level);
        ASSERT_NE(context->GetCurrentScene(), nullptr);
        level->AddObject(owner);
        glow = Child("Floor");
        // The centre comes first, so frameScripts[0] belongs to it and the script of balls[i] is
        // frameScripts[i + 1]. The balls vector starts at "Ball1", so balls[0] is the first small
        // ball, not the centre.
        center = Billboard("Ball0");
        for (int ball = 1; ball <= 9; ++ball)
            balls.push_back(Billboard("Ball" + std::to_string(ball)));
        player = Entity("Player", NuVector(10, 0, 0));
        extra = Block(ExtraGuid);
        FeedDefaults(extra);
        FeedObject(extra, Ball, player);
    }


    OX3dEntity* Child(const std::string& suffix)
    {
        OX3dEntity* child = Entity((Prefix + suffix).c_str());
        owner->AddChild(child);
        level->AddObject(child);
        return child;
    }

    OX3dEntity* Billboard(const std::string& suffix)
    {
        OX3dEntity* billboard = Child(suffix);
        // Placed relative to the owner, at the orbit radius of 2, so the first orbit step starts
        // from a known angle.
        billboard->SetPosition(2.0f, 0.0f, 0.0f, owner);
        OX3dEntity* frame = Entity((suffix + "Frame").c_str());
        billboard->AddChild(frame);
        level->AddObject(frame);
        frameScripts.push_back(ScriptOf(frame));
        return billboard;
    }

    // Runs the block once by calling it directly. A negative input activates nothing and just lets
    // the block carry on. The outputs are cleared first, so an active output afterwards was raised
    // by this very call; output parameter values are not cleared and may be left from an earlier
    // frame.
    int Frame(int input = -1, float deltaTime = 20.0f)
    {
        if (input >= 0)
            extra->ActivateInput(input, 1);
        for (int output = 0; output < 3; ++output)
            extra->ActivateOutput(output, 0);
        context->GetBehaviorContext().DeltaTime = deltaTime;
        return extra->ExecuteFunction();
    }

    int LocalInt(int index)
    {
        int value = 0;
        extra->GetLocalParameterValue(index, &value);
        return value;
    }

    NuVector WorldPosition(OX3dEntity* entity)
    {
        NuVector position;
        entity->GetPosition(&position);
        return position;
    }

    // Compares whole console lines, so the number some messages start with has to be part of the
    // text.
    bool Printed(const std::string& text) { return std::find(console.begin(), console.end(), text) != console.end(); }

    OXLevel* level = nullptr;
    OX3dEntity* glow = nullptr;
    OX3dEntity* center = nullptr;
    std::vector<OX3dEntity*> balls;
    std::vector<OXBehavior*> frameScripts;
    OX3dEntity* player = nullptr;
    OXBehavior* extra = nullptr;
};

TEST(ExtraOrbit, TurnsRightHandedOntoTheRadius)
{
    // A quarter turn about Y takes +X to -Z: (2 cos 90°, 0, -2 sin 90°) = (0, 0, -2). A
    // left-handed turn would end at +2.
    const NuVector turned = ExtraOrbitStep(NuVector(2, 0, 0), ExtraOrbitAxis(0), 1.5707964f);
    EXPECT_NEAR(turned.x, 0.0f, 1e-5f);
    EXPECT_NEAR(turned.y, 0.0f, 1e-5f);
    EXPECT_NEAR(turned.z, -2.0f, 1e-5f);
    // Off the radius: put back on it.
    EXPECT_NEAR(ExtraOrbitStep(NuVector(0, 5, 0), ExtraOrbitAxis(1), 0.1f).Magnitude(), 2.0f, 1e-5f);
    // A position at the centre has no direction to scale to the radius, so it has to come back as
    // exactly zero and not as NaN.
    EXPECT_EQ(ExtraOrbitStep(NuVector(), ExtraOrbitAxis(2), 0.1f).Magnitude(), 0.0f);
    for (int index : { 6, 8 }) {
        const NuVector axis = ExtraOrbitAxis(index);
        EXPECT_EQ(axis.y, 1.0f);
    }
}

TEST_F(ExtraTest, FullCycleFromWaitingToReady)
{
    Feed(extra, FlyAwayTime, 50.0f);
    // One "On" both initialises the block, with a warning, and runs the first waiting frame, so
    // the orbit has already advanced one step when the position is read below.
    EXPECT_EQ(Frame(On), OXBR_ACTIVATENEXTFRAME);
    EXPECT_TRUE(Printed("Extra isn't initialized yet, this could slow all down."));
    EXPECT_EQ(LocalInt(StatusLocal), 0);
    EXPECT_EQ(LocalInt(BallCounterLocal), 6);
    EXPECT_TRUE(balls[0]->IsVisible());
    // Orbiting: 5 rad/s over 20 ms about Y, on the radius 2.
    NuVector relative;
    balls[0]->GetPosition(&relative, owner);
    EXPECT_NEAR(relative.x, 2.0f * std::cos(0.1f), 1e-4f);
    EXPECT_NEAR(relative.z, -2.0f * std::sin(0.1f), 1e-4f);

    // Half a unit from the origin is within the activation distance, so the next frame activates
    // the extra, reports 1 in output parameter 0 and hides the centre.
    player->SetPosition(0.5f, 0.0f, 0.0f);
    EXPECT_EQ(Frame(), OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(LocalInt(StatusLocal), 1);
    EXPECT_TRUE(extra->IsOutputActive(Activated));
    EXPECT_EQ(Output<int>(extra, 0), 1);
    EXPECT_FALSE(center->IsVisible());

    // Flying away for 50 ms of 20 ms frames, then collecting.
    Frame();
    Frame();
    // Two frames after the activation make 40 ms, still short of the 50 ms fed above; the third
    // makes 60 ms and switches to collecting.
    EXPECT_EQ(LocalInt(StatusLocal), 1);
    Frame();
    EXPECT_EQ(LocalInt(StatusLocal), 2);

    // Collected one by one where the player's ball meets them.
    int hits = 0;
    for (int ball = 0; ball < 6; ++ball) {
        const NuVector position = WorldPosition(balls[ball]);
        player->SetPosition(&position);
        Frame();
        // Output parameter 0 holds the number of balls collected in the frame, but keeps its old
        // value when nothing is hit, so it is added only while Hit is active.
        hits += extra->IsOutputActive(Hit) ? Output<int>(extra, 0) : 0;
        EXPECT_FALSE(balls[ball]->IsVisible()) << ball;
    }
    EXPECT_EQ(hits, 6);
    EXPECT_FALSE(extra->IsOutputActive(Ready)) << "the last collection is reported a frame later";
    EXPECT_EQ(Frame(), OXBR_ACTIVATENEXTFRAME);
    EXPECT_TRUE(extra->IsOutputActive(Ready));
    EXPECT_EQ(LocalInt(StatusLocal), 3);

    // The reset undoes the initialisation as well as the status, and shows the small balls that
    // collecting had hidden.
    extra->CallCallbackFunction(OXCB_RESET);
    EXPECT_EQ(LocalInt(StatusLocal), -1);
    EXPECT_EQ(LocalInt(InitializedLocal), 0);
    EXPECT_TRUE(balls[0]->IsVisible());
}

class ExtraCollecting : public ExtraTest
{
protected:
    // Collecting, with the small balls held where they are put.
    void Collecting()
    {
        // Shorter than one 20 ms frame, so the single frame after the activation already ends the
        // flight.
        Feed(extra, FlyAwayTime, 10.0f);
        Feed(extra, Force, 0.0f);
        Feed(extra, ForceWidth, 0.0f);
        Feed(extra, Damping, 0.0f);
        Frame(On);
        player->SetPosition(0.0f, 0.0f, 0.0f);
        Frame();
        Frame();
        ASSERT_EQ(LocalInt(StatusLocal), 2);
        // The player and the balls end up 200 units apart, so nothing is collected until a test
        // moves a ball close to x = 100.
        player->SetPosition(100.0f, 0.0f, 0.0f);
        for (OX3dEntity* ball : balls)
            ball->SetPosition(-100.0f, 0.0f, 0.0f);
        Frame();
    }
};

TEST_F(ExtraCollecting, TwoBallsInOneFrameAndTheSquaredThreshold)
{
    Collecting();
    // The limit lies between the two distances: 1.45² = 2.1025 is too far and 1.41² = 1.9881 is
    // near enough, so the squares fall on either side of 2. A plain distance compared with 2 would
    // have collected both.
    const struct
    {
        int Ball;
        float Distance;
        bool Collected;
    } cases[] = { { 0, 1.45f, false }, { 0, 1.41f, true }, { 1, 0.0f, true } };
    for (const auto& entry : cases) {
        balls[entry.Ball]->SetPosition(100.0f + entry.Distance, 0.0f, 0.0f);
        Frame();
        EXPECT_EQ(!balls[entry.Ball]->IsVisible(), entry.Collected) << entry.Ball << " at " << entry.Distance;
    }
    balls[2]->SetPosition(100.0f, 1.0f, 0.0f);
    balls[3]->SetPosition(100.0f, -1.0f, 0.0f);
    Frame();
    EXPECT_TRUE(extra->IsOutputActive(Hit));
    EXPECT_EQ(Output<int>(extra, 0), 2);
    // Six balls to begin with, two taken in the loop and two in this frame, leave 2.
    EXPECT_EQ(LocalInt(BallCounterLocal), 2);
}

TEST_F(ExtraCollecting, HitFramesMoveToTheCollectedBall)
{
    OXGroup* group = OXGroup::Cast(context->CreateObject(OXCID_GROUP, "Hits"));
    OX3dEntity* hitFrame = Entity("HitFrame");
    // Only this frame gets a script; the other member of the group stays without one to show what
    // the block does then.
    ScriptOf(hitFrame);
    OX3dEntity* bare = Entity("Bare");
    group->AddObject(hitFrame);
    group->AddObject(bare);
    FeedObject(extra, HitFrameGroup, group);
    Collecting();
    balls[0]->SetPosition(100.0f, 0.5f, 0.0f);
    balls[1]->SetPosition(100.5f, 0.0f, 0.0f);
    Frame();
    // Balls and hit frames are paired in order: balls[0] at (100, 0.5, 0) takes the first group
    // member, balls[1] at (100.5, 0, 0) the second. The frame without a script is still moved, and
    // named in the console.
    const NuVector moved = WorldPosition(hitFrame);
    EXPECT_NEAR(moved.y, 0.5f, 1e-5f);
    EXPECT_NEAR(WorldPosition(bare).x, 100.5f, 1e-5f);
    EXPECT_TRUE(Printed("19Script not found Bare"));
}

// The small-ball lists are the library's, not the blocks' locals': the
// extra destroyed, or its context cleared or closed without a reset (as
// every test here ends), frees its list.
TEST_F(ExtraTest, ListsGoWithTheBlockAndWithTheContextWithoutAReset)
{
    ASSERT_EQ(Frame(Initialize), OXBR_OK);
    EXPECT_EQ(ExtraSmallBallListsHeld(context), 1);
    context->DestroyObject(extra);
    EXPECT_EQ(ExtraSmallBallListsHeld(context), 0);

    // The member has to point to a new block, since the old one was destroyed above.
    extra = Block(ExtraGuid);
    FeedDefaults(extra);
    FeedObject(extra, Ball, player);
    ASSERT_EQ(Frame(Initialize), OXBR_OK);
    EXPECT_EQ(ExtraSmallBallListsHeld(context), 1);
    // Without a current scene the block cannot release the list itself.
    context->SetCurrentLevel(nullptr);
    ASSERT_EQ(context->GetCurrentScene(), nullptr);
    context->ClearAll();
    EXPECT_EQ(ExtraSmallBallListsHeld(context), 0);
}

TEST_F(ExtraTest, SmallBallCountIsClamped)
{
    const struct
    {
        // Requests are held to 1 to 9, the upper end being the number of small-ball billboards the
        // fixture builds: -3 gives 1 and 12 gives 9.
        int Requested, Built;
    } cases[] = { { 0, 1 }, { -3, 1 }, { 4, 4 }, { 12, 9 } };
    for (const auto& entry : cases) {
        Feed(extra, SmallBalls, entry.Requested);
        EXPECT_EQ(Frame(Initialize), OXBR_OK) << entry.Requested;
        EXPECT_EQ(LocalInt(BallCounterLocal), entry.Built) << entry.Requested;
        EXPECT_EQ(Frame(Initialize), OXBR_ACTIVATENEXTFRAME) << "already initialised";
        // Returns the block to its uninitialised state; without it the next case would be answered
        // as already initialised and keep the old count.
        extra->CallCallbackFunction(OXCB_DEACTIVATESCRIPT);
    }
}

TEST_F(ExtraTest, MissingFrameScriptsAreNamedAndSkipped)
{
    EXPECT_EQ(Frame(Initialize), OXBR_OK);
    OX3dEntity* frame = balls[0]->GetChild(0);
    // Removed only after the initialisation succeeded, so the script goes missing while the block
    // is running. Each step that needs it then prints its own number and carries on, and "Off"
    // still hides the ball.
    frame->RemoveScript(0);
    console.clear();
    EXPECT_EQ(Frame(On), OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(std::count(console.begin(), console.end(), "8Script not found Ball1Frame"), 2);
    EXPECT_EQ(Frame(Off), OXBR_OK);
    for (const char* message : { "11Script not found Ball1Frame", "12Script not found Ball1Frame",
                                 "13Script not found Ball1Frame" })
        EXPECT_TRUE(Printed(message)) << message;
    EXPECT_FALSE(balls[0]->IsVisible());
}

TEST_F(ExtraTest, InitialisationFailuresAndTheFlyingExtra)
{
    owner->RemoveChild(glow);
    EXPECT_EQ(Frame(On), OXBR_PARAMETERERROR);
    EXPECT_TRUE(Printed("There is no Floorglowobject in hirachy!"));
    EXPECT_TRUE(Printed("Couldn't initialize the Extra."));

    // As a flying extra the block does without the floor glow, so the same hierarchy now
    // initialises.
    Feed(extra, FlyingExtra, 1);
    console.clear();
    EXPECT_EQ(Frame(On), OXBR_ACTIVATENEXTFRAME);
    EXPECT_TRUE(console.size() == 1u) << "only the slow-down warning";
    player->SetPosition(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(Frame(), OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(LocalInt(StatusLocal), 1);

    // Detaching clears the initialisation, so the next Initialize searches the hierarchy again.
    extra->CallCallbackFunction(OXCB_DETACH);
    owner->RemoveChild(center);
    console.clear();
    EXPECT_EQ(Frame(Initialize), OXBR_PARAMETERERROR);
    // With the centre gone too, both objects are named, the floor glow even though FlyingExtra is
    // still 1.
    EXPECT_TRUE(Printed("There is no Floorglowobject in hirachy!"));
    EXPECT_TRUE(Printed("There is no Centerbillboard in hirachy!"));

    // A centre of the right name but without a child gets past the name search and fails on the
    // frame instead.
    OX3dEntity* bare = Entity((std::string(Prefix) + "Ball0").c_str());
    owner->AddChild(bare);
    console.clear();
    EXPECT_EQ(Frame(Initialize), OXBR_PARAMETERERROR);
    EXPECT_TRUE(Printed("There is no Frame at Centerbillboard."));
}

TEST_F(ExtraTest, SettingsEditedMatchesTheFrameDelayInput)
{
    EXPECT_EQ(extra->GetInputParameterCount(), 14);
    // Local 11 is the setting that adds or removes the fourteenth input; the count changes once
    // the edited callback has run.
    SetLocal(extra, 11, 0);
    extra->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(extra->GetInputParameterCount(), 13);
    SetLocal(extra, 11, 1);
    extra->CallCallbackFunction(OXCB_SETTINGSEDITED);
    ASSERT_EQ(extra->GetInputParameterCount(), 14);
    EXPECT_STREQ(extra->GetInputParameter(13)->GetName(), "Exactness Framedelay");
}

} // namespace
} // namespace gravitytest

namespace gravitytest {
namespace {

// Random positions turned about the orbit axes, for the independent check
// of ExtraOrbitOracle.py.
TEST(ExtraOrbit, OracleCases)
{
    // The fixed seed repeats the same sequence of draws on each run.
    std::mt19937 random(2026);
    std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
    // Slightly more than half a turn each way, so angles just past π are covered too.
    std::uniform_real_distribution<float> angle(-3.2f, 3.2f);
    std::filesystem::create_directories("GravityOracles");
    std::ofstream cases("GravityOracles/extra_orbit_cases.txt");
    // A row is position, axis, angle and result. This first one is written by hand, with the known
    // quarter turn, so the checker can be tested against a sure answer.
    cases << "2 0 0 0 1 0 1.5707964 " << "0 0 -2\n";
    for (int index = 0; index < 300; ++index) {
        // C++ leaves the order of these three draws open, so the file records the position itself
        // and the checker need not repeat the generator.
        const NuVector position(coordinate(random), coordinate(random), coordinate(random));
        const NuVector axis = ExtraOrbitAxis(index % 7);
        const float turn = angle(random);
        const NuVector turned = ExtraOrbitStep(position, axis, turn);
        // The stream writes six significant digits by default, so a checker has to allow for that
        // rounding.
        cases << position.x << ' ' << position.y << ' ' << position.z << ' ' << axis.x << ' ' << axis.y << ' '
              << axis.z << ' ' << turn << ' ' << turned.x << ' ' << turned.y << ' ' << turned.z << '\n';
    }
    // Nothing is compared here; the test fails only if the file could not be opened or written.
    EXPECT_TRUE(cases.good());
}

} // namespace
} // namespace gravitytest
