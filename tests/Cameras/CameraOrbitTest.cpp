// The orbit blocks frame by frame through the input manager: the start
// capture, the keyboard, generic, mouse and joystick steps with their
// limits and returns, the quarter-turn nudge, target cameras, and the
// places and orientations the angles give, checked against GLM.
#include <glm/glm.hpp>

#include <cmath>

#include "CamerasFixture.h"

namespace {

using namespace camerastest;

enum OrbitPins { OnPin = 0, OffPin = 1, ResumePin = 2 };
enum OrbitOutputs { ExitOn = 0, ExitOff = 1, ExitResume = 2 };
enum OrbitParameters {
    CentreParameter = 0,
    MoveSpeedParameter = 2,
    ReturnSpeedParameter,
    MinHorizontalParameter,
    MaxHorizontalParameter,
    MinVerticalParameter,
    MaxVerticalParameter,
    ZoomSpeedParameter,
};
enum OrbitLocals { InitialLocal = 0, OffsetsLocal, StoppingLocal, LimitsSetting, ReturnsSetting, ReturningLocal };
enum GenericPins { MoveLeftPin = 2, MoveRightPin, MoveUpPin, MoveDownPin, ZoomInPin, ZoomOutPin };

constexpr float FrameTime = 100.0f;
// "Move Speed" 0:100 and "Return Speed" 0:200 over a frame of 100 ms.
constexpr float MoveStep = 100.0f * Pi / 180.0f * 0.1f;
constexpr float ReturnStep = 2.0f * MoveStep;

glm::vec3 Glm(const NuVector& v) { return glm::vec3(v.x, v.y, v.z); }

// The orbit's place of the angles: V from +Y, H from +X towards +Z.
glm::vec3 OrbitPlace(const glm::vec3& centre, float horizontal, float vertical, float radius)
{
    return centre + radius * glm::vec3(std::sin(vertical) * std::cos(horizontal), std::cos(vertical),
                                       std::sin(vertical) * std::sin(horizontal));
}

class CameraOrbitTest : public CamerasTest
{
protected:
    void SetUp() override
    {
        CamerasTest::SetUp();
        SetDeltaTime(FrameTime);
    }

    OXBehavior* Orbit(OXGUID guid, OX3dEntity* moved, const NuVector& centre = NuVector())
    {
        OXBehavior* block = Made(guid);
        if (block) {
            Aim(block, moved);
            Feed(block, CentreParameter, centre);
        }
        return block;
    }

    // A camera at the place, looking at the centre with its Y axis up (or down).
    OXCamera* CameraAt(const NuVector& position, const NuVector& centre = NuVector(), bool upsideDown = false)
    {
        OXCamera* camera = Camera("Orbiting", position);
        const NuVector direction = (centre - position) / (centre - position).Magnitude();
        NuVector up = NuVector(0, 1, 0) - direction * direction.y;
        up = up / up.Magnitude();
        if (upsideDown)
            up = -up;
        camera->SetOrientation(&direction, &up);
        return camera;
    }

    NuVector Offsets(OXBehavior* block) { return Local<NuVector>(block, OffsetsLocal); }

    void Hold(unsigned key) { input->InjectKeyDown(key); }
    void Release(unsigned key) { input->InjectKeyUp(key); }

    // The entity's place and axes against the angles: Z to the centre, Y the
    // world's up made perpendicular to it, negated when upside down.
    void ExpectOrbiting(OX3dEntity* entity, const glm::vec3& centre, float horizontal, float vertical, float radius,
                        bool upsideDown = false)
    {
        const glm::vec3 place = OrbitPlace(centre, horizontal, vertical, radius);
        const glm::vec3 position = Glm(PositionOf(entity));
        EXPECT_NEAR(glm::distance(position, place), 0.0f, 1e-4f);
        NuVector direction;
        NuVector up;
        entity->GetOrientation(&direction, &up);
        const glm::vec3 towards = glm::normalize(centre - place);
        EXPECT_NEAR(glm::dot(Glm(direction), towards), 1.0f, 1e-5f);
        glm::vec3 expectedUp = glm::normalize(glm::vec3(0, 1, 0) - towards * towards.y);
        if (upsideDown)
            expectedUp = -expectedUp;
        EXPECT_NEAR(glm::dot(Glm(up), expectedUp), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::dot(Glm(up), Glm(direction)), 0.0f, 1e-5f);
    }
};

TEST_F(CameraOrbitTest, OnCapturesTheStartAndMovesNothingInItsFrame)
{
    OXCamera* camera = CameraAt(NuVector(0, 0, 10));
    OXBehavior* orbit = Orbit(KeyboardCameraOrbitGuid, camera);
    // Not started: a run moves nothing.
    EXPECT_EQ(Step(orbit).Result, OXBR_OK);
    EXPECT_FLOAT_EQ(Local<NuVector>(orbit, InitialLocal).x, 12345789.0f);

    Hold(RightKey);
    const Frame start = Step(orbit, { OnPin });
    EXPECT_EQ(start.Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(start.Fired, std::set<int>{ ExitOn });
    const NuVector initial = Local<NuVector>(orbit, InitialLocal);
    EXPECT_NEAR(initial.x, Pi / 2, 1e-6f);
    EXPECT_NEAR(initial.y, Pi / 2, 1e-6f);
    EXPECT_NEAR(initial.z, 10.0f, 1e-5f);
    EXPECT_FLOAT_EQ(PositionOf(camera).z, 10.0f);
    EXPECT_EQ(Offsets(orbit).x, 0.0f);

    EXPECT_EQ(Step(orbit).Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_NEAR(Offsets(orbit).x, MoveStep, 1e-6f);
    ExpectOrbiting(camera, glm::vec3(0), Pi / 2 + MoveStep, Pi / 2, 10.0f);
}

// Holding a key against a limit stops the offset on the limit; released,
// the angles come back at "Return Speed" while the zoom stays.
TEST_F(CameraOrbitTest, KeyboardStopsAtItsLimitsAndReturnsWhenReleased)
{
    OXCamera* camera = CameraAt(NuVector(20, 0, 0));
    OXBehavior* orbit = Orbit(KeyboardCameraOrbitGuid, camera);
    Feed(orbit, MaxHorizontalParameter, Pi / 4);
    Step(orbit, { OnPin });
    Hold(RightKey);
    Hold(PageUpKey);
    for (int frame = 0; frame < 8; ++frame)
        Step(orbit);
    EXPECT_FLOAT_EQ(Offsets(orbit).x, Pi / 4);
    // "Zoom In" at 40 units a second brings the camera closer, by "Zoom Max" 10 at most.
    EXPECT_FLOAT_EQ(Offsets(orbit).z, -10.0f);
    ExpectOrbiting(camera, glm::vec3(0), Pi / 4, Pi / 2, 10.0f);

    // A key still counts in the frame its release arrives.
    Release(RightKey);
    Release(PageUpKey);
    Step(orbit);
    EXPECT_FLOAT_EQ(Offsets(orbit).x, Pi / 4);
    Step(orbit);
    EXPECT_NEAR(Offsets(orbit).x, Pi / 4 - ReturnStep, 1e-6f);
    for (int frame = 0; frame < 3; ++frame)
        Step(orbit);
    EXPECT_EQ(Offsets(orbit).x, 0.0f);
    EXPECT_FLOAT_EQ(Offsets(orbit).z, -10.0f);
    EXPECT_EQ(Step(orbit).Result, OXBR_ACTIVATENEXTFRAME);
    ExpectOrbiting(camera, glm::vec3(0), 0.0f, Pi / 2, 10.0f);
}

// An upright camera stays upright wherever it orbits; one that starts
// upside down stays upside down.
TEST_F(CameraOrbitTest, TheUpVectorStaysUprightOnEverySideOfTheCentre)
{
    const glm::vec3 centre(1, 2, 3);
    const struct {
        NuVector Start;
        float Horizontal;
    } sides[] = { { NuVector(11, 2, 3), 0.0f },
                  { NuVector(1, 2, 13), Pi / 2 },
                  { NuVector(-9, 2, 3), Pi },
                  { NuVector(1, 2, -7), -Pi / 2 } };
    for (const bool upsideDown : { false, true })
        for (const auto& side : sides) {
            SCOPED_TRACE(testing::Message() << "H " << side.Horizontal << (upsideDown ? " upside down" : ""));
            OXCamera* camera = CameraAt(side.Start, NuVector(1, 2, 3), upsideDown);
            OXBehavior* orbit = Orbit(KeyboardCameraOrbitGuid, camera, NuVector(1, 2, 3));
            Step(orbit, { OnPin });
            const NuVector initial = Local<NuVector>(orbit, InitialLocal);
            EXPECT_EQ(std::signbit(initial.y), upsideDown);
            Hold(DownKey);
            Step(orbit);
            Release(DownKey);
            // The same places whichever way up the camera started.
            ExpectOrbiting(camera, centre, side.Horizontal, Pi / 2 + (upsideDown ? -MoveStep : MoveStep), 10.0f,
                           upsideDown);
        }
}

// A target camera aims by its target, which the block brings to the centre.
TEST_F(CameraOrbitTest, ATargetCameraAimsThroughItsTarget)
{
    OXCamera* camera = Camera("Aiming", NuVector(0, 0, 10), OXCID_TARGETCAMERA);
    OX3dEntity* aim = Entity("Aim", NuVector(5, 5, 5));
    camera->SetTarget(aim);
    OXBehavior* orbit = Orbit(KeyboardCameraOrbitGuid, camera, NuVector(0, 1, 0));
    Step(orbit, { OnPin });
    Hold(LeftKey);
    Step(orbit);
    Release(LeftKey);
    const NuVector moved = PositionOf(aim);
    EXPECT_FLOAT_EQ(moved.x, 0.0f);
    EXPECT_FLOAT_EQ(moved.y, 1.0f);
    EXPECT_FLOAT_EQ(moved.z, 0.0f);
}

// "Off" returns the angles and ends the block through "Exit Off" in the
// frame both are back; without returns, or with nothing to return, at once.
TEST_F(CameraOrbitTest, OffEndsAtOnceOrAfterTheReturn)
{
    OXCamera* camera = CameraAt(NuVector(0, 0, 10));
    OXBehavior* orbit = Orbit(KeyboardCameraOrbitGuid, camera);
    Step(orbit, { OnPin });
    const Frame idle = Step(orbit, { OffPin });
    EXPECT_EQ(idle.Result, OXBR_OK);
    EXPECT_EQ(idle.Fired, std::set<int>{ ExitOff });

    Step(orbit, { OnPin });
    Hold(UpKey);
    for (int frame = 0; frame < 3; ++frame)
        Step(orbit);
    Release(UpKey);
    EXPECT_NEAR(Offsets(orbit).y, -3.0f * MoveStep, 1e-6f);
    Hold(DownKey);
    const Frame returning = Step(orbit, { OffPin });
    EXPECT_EQ(returning.Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_TRUE(Local<int>(orbit, StoppingLocal));
    // Keys do not count while it returns.
    EXPECT_NEAR(Offsets(orbit).y, -3.0f * MoveStep + ReturnStep, 1e-6f);
    const Frame back = Step(orbit);
    Release(DownKey);
    EXPECT_EQ(back.Result, OXBR_OK);
    EXPECT_EQ(back.Fired, std::set<int>{ ExitOff });
    EXPECT_EQ(Offsets(orbit).y, 0.0f);

    SetLocal(orbit, ReturnsSetting, 0);
    Step(orbit, { OnPin });
    Hold(UpKey);
    Step(orbit);
    Release(UpKey);
    EXPECT_EQ(Step(orbit, { OffPin }).Fired, std::set<int>{ ExitOff });
}

// The generic orbit returns from its second idle frame; a pulse in between
// clears "Returning" and delays the return again.
TEST_F(CameraOrbitTest, GenericReturnsFromTheSecondIdleFrame)
{
    OXCamera* camera = CameraAt(NuVector(0, 0, 10));
    OXBehavior* orbit = Orbit(GenericCameraOrbitGuid, camera);
    Step(orbit, { OnPin });
    Step(orbit, { MoveLeftPin });
    EXPECT_NEAR(Offsets(orbit).x, MoveStep, 1e-6f);
    EXPECT_FALSE(orbit->IsInputActive(MoveLeftPin));
    Step(orbit);
    EXPECT_NEAR(Offsets(orbit).x, MoveStep, 1e-6f);
    EXPECT_TRUE(Local<int>(orbit, ReturningLocal));
    Step(orbit, { MoveLeftPin });
    EXPECT_FALSE(Local<int>(orbit, ReturningLocal));
    EXPECT_NEAR(Offsets(orbit).x, 2.0f * MoveStep, 1e-6f);
    Step(orbit);
    EXPECT_NEAR(Offsets(orbit).x, 2.0f * MoveStep, 1e-6f);
    Step(orbit);
    EXPECT_EQ(Offsets(orbit).x, 0.0f);
    Step(orbit, { ZoomOutPin });
    EXPECT_NEAR(Offsets(orbit).z, 4.0f, 1e-5f);

    // Stopped with nothing to return, a pulse leaves the block as it is.
    EXPECT_EQ(Step(orbit, { OffPin }).Fired, std::set<int>{ ExitOff });
    const NuVector place = PositionOf(camera);
    EXPECT_EQ(Step(orbit, { MoveRightPin }).Result, OXBR_OK);
    EXPECT_EQ(Offsets(orbit).x, 0.0f);
    EXPECT_FLOAT_EQ(PositionOf(camera).x, place.x);
}

// The mouse turns the camera against its motion; "Off" returns it and
// "Resume" during the return gives the mouse back.
TEST_F(CameraOrbitTest, MouseOffReturnsAndResumeTakesTheMouseBack)
{
    OXCamera* camera = CameraAt(NuVector(0, 0, 10));
    OXBehavior* orbit = Orbit(MouseCameraOrbitGuid, camera);
    const auto move = [this](float dx, float dy) {
        return [this, dx, dy] {
            const NuVector motion(dx, dy, 0.0f);
            input->SetMouseState(nullptr, nullptr, &motion);
        };
    };
    Step(orbit, { OnPin });
    Step(orbit, {}, move(-3.0f, 0.0f));
    EXPECT_NEAR(Offsets(orbit).x, 3.0f * MoveStep, 1e-5f);
    // A wheel notch of 120 zooms by 120 x "Zoom Speed" x the frame's milliseconds / 10000.
    Step(orbit, {}, [this] {
        const NuVector wheel(0.0f, 0.0f, 120.0f);
        input->SetMouseState(nullptr, nullptr, &wheel);
    });
    EXPECT_NEAR(Offsets(orbit).z, -10.0f, 1e-5f);
    const Frame returning = Step(orbit, { OffPin }, move(-2.0f, 0.0f));
    EXPECT_EQ(returning.Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_NEAR(Offsets(orbit).x, 3.0f * MoveStep - ReturnStep, 1e-5f);
    // "Resume" gives the mouse back at once, and the return stops.
    const Frame resumed = Step(orbit, { ResumePin }, move(-1.0f, 0.0f));
    EXPECT_EQ(resumed.Fired, std::set<int>{ ExitResume });
    EXPECT_FALSE(Local<int>(orbit, StoppingLocal));
    EXPECT_NEAR(Offsets(orbit).x, 2.0f * MoveStep, 1e-5f);
    Step(orbit);
    EXPECT_NEAR(Offsets(orbit).x, 2.0f * MoveStep, 1e-5f);
    Frame back = Step(orbit, { OffPin });
    if (back.Fired.empty())
        back = Step(orbit);
    EXPECT_EQ(back.Fired, std::set<int>{ ExitOff });
    EXPECT_EQ(back.Result, OXBR_OK);
    EXPECT_EQ(Offsets(orbit).x, 0.0f);
}

// Without "Returns" the mouse orbit has no "Resume"; with it again, the
// pins come back, and the limits' parameters follow "Limits".
TEST_F(CameraOrbitTest, SettingsEditedAdaptsPinsAndParameters)
{
    OXBehavior* orbit = Made(MouseCameraOrbitGuid);
    SetLocal(orbit, ReturnsSetting, 0);
    SetLocal(orbit, LimitsSetting, 0);
    orbit->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(orbit->GetInputCount(), 2);
    EXPECT_EQ(orbit->GetOutputCount(), 2);
    EXPECT_FALSE(orbit->IsInputParameterEnabled(ReturnSpeedParameter));
    EXPECT_FALSE(orbit->IsInputParameterEnabled(MaxVerticalParameter));
    EXPECT_TRUE(orbit->IsInputParameterEnabled(ZoomSpeedParameter));
    SetLocal(orbit, ReturnsSetting, 1);
    orbit->CallCallbackFunction(OXCB_SETTINGSEDITED);
    ASSERT_EQ(orbit->GetInputCount(), 3);
    EXPECT_STREQ(orbit->GetInput(ResumePin)->GetName(), "Resume");
    EXPECT_STREQ(orbit->GetOutput(ExitResume)->GetName(), "Exit Resume");
    EXPECT_TRUE(orbit->IsInputParameterEnabled(ReturnSpeedParameter));
}

// A vertical offset of exactly a quarter turn is moved off it.
TEST_F(CameraOrbitTest, AQuarterTurnVerticalOffsetIsNudged)
{
    OXCamera* camera = CameraAt(NuVector(0, 0, 10));
    OXBehavior* orbit = Orbit(KeyboardCameraOrbitGuid, camera);
    Feed(orbit, MaxVerticalParameter, Pi / 2);
    Feed(orbit, MoveSpeedParameter, 20.0f);
    Step(orbit, { OnPin });
    Hold(DownKey);
    Step(orbit);
    Release(DownKey);
    EXPECT_FLOAT_EQ(Offsets(orbit).y, Pi / 2 + 0.0001f);
}

class JoystickOrbitTest : public CameraOrbitTest
{
protected:
    inputtest::VirtualJoystick joystick{ 6, 32, 1 };
};

TEST_F(JoystickOrbitTest, JoystickTurnsPastItsThresholdAndZoomsOnButtons)
{
    ASSERT_TRUE(input->IsJoystickAttached(0));
    OXCamera* camera = CameraAt(NuVector(0, 0, 10));
    OXBehavior* orbit = Orbit(JoystickCameraOrbitGuid, camera);
    const auto stick = [this](float x, float y, uint32_t buttons) {
        return [this, x, y, buttons] {
            const NuVector position(x, y, 0.0f);
            const NuVector rotation;
            const Nu2DVector sliders;
            input->SetJoystickState(0, &position, &rotation, &sliders, static_cast<int>(buttons), -1);
        };
    };
    SetLocal(orbit, 8, 1); // "Inverse Up / Down"
    Step(orbit, { OnPin });
    Step(orbit, {}, stick(0.05f, 0.05f, 0));
    EXPECT_EQ(Offsets(orbit).x, 0.0f);
    // Button 1 zooms in: 40 units a second.
    Step(orbit, {}, stick(0.5f, 0.5f, 0x2));
    EXPECT_NEAR(Offsets(orbit).x, 0.5f * MoveStep, 1e-5f);
    EXPECT_NEAR(Offsets(orbit).y, -0.5f * MoveStep, 1e-5f);
    EXPECT_NEAR(Offsets(orbit).z, -4.0f, 1e-5f);
    // Back within the threshold, the angles return.
    Step(orbit, {}, stick(0.0f, 0.0f, 0));
    EXPECT_EQ(Offsets(orbit).x, 0.0f);
    EXPECT_NEAR(Offsets(orbit).z, -4.0f, 1e-5f);
}

// Without the input manager the steps change no offset, and returns run.
TEST_F(CameraOrbitTest, WithoutTheInputManagerOnlyReturnsRun)
{
    OXCamera* camera = CameraAt(NuVector(0, 0, 10));
    OXBehavior* orbit = Orbit(KeyboardCameraOrbitGuid, camera);
    Step(orbit, { OnPin });
    Hold(RightKey);
    Step(orbit);
    Release(RightKey);
    delete input;
    input = nullptr;
    SetLocal(orbit, OffsetsLocal, NuVector(3.0f * ReturnStep, 0.0f, 2.0f));
    EXPECT_EQ(orbit->ExecuteFunction(), OXBR_ACTIVATENEXTFRAME);
    EXPECT_NEAR(Offsets(orbit).x, 2.0f * ReturnStep, 1e-5f);
    EXPECT_FLOAT_EQ(Offsets(orbit).z, 2.0f);
}

// The older orbit moves on the camera's own axes by a step proportional to
// its distance (0.001 per millisecond and unit), three times as far with
// the speed key, then comes back to its distance and faces the centre.
TEST_F(CameraOrbitTest, CameraOrbitMovesThreeTimesAsFarWithTheSpeedKey)
{
    for (const bool fast : { false, true }) {
        SCOPED_TRACE(fast);
        OXCamera* camera = CameraAt(NuVector(0, 0, -10));
        OXBehavior* orbit = Made(CameraOrbitGuid);
        Aim(orbit, camera);
        Hold(RightKey);
        if (fast)
            Hold(RightShiftKey);
        const Frame frame = Step(orbit, { 0 });
        Release(RightKey);
        Release(RightShiftKey);
        EXPECT_EQ(frame.Result, OXBR_OK);
        EXPECT_EQ(frame.Fired, std::set<int>{ 0 });
        const NuVector position = PositionOf(camera);
        EXPECT_NEAR(position.x, (fast ? 3.0f : 1.0f) * 10.0f * 0.001f * FrameTime, 1e-4f);
        EXPECT_NEAR(Output<float>(orbit, 0), 10.0f, 1e-4f);
        NuVector direction;
        camera->GetOrientation(&direction, nullptr);
        EXPECT_NEAR(direction.Dot(-position / position.Magnitude()), 1.0f, 1e-5f);
    }
}

} // namespace
