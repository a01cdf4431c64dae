// The input manager's joysticks over SDL's virtual joysticks: axis
// discovery, the lazy poll with its dead zones and gain, points of view,
// injection, unplugging, configuration errors and a restarted manager.
#include "DInputManagerFixture.h"

#include <cmath>
#include <functional>

using namespace inputtest;

namespace {

// Axis values pass through integers over a range 65535 wide, where one step is about 0.00003 of
// full deflection, so 0.5 does not come back exactly.
constexpr float tolerance = 1e-3f;

class DInputJoystickTest : public DInputManagerTest
{
protected:
    NuVector Position()
    {
        // Preset to a value no axis can have, so that a call which writes nothing is not mistaken
        // for a centred stick. The angle below starts at 99 for the same reason.
        NuVector position(9.0f, 9.0f, 9.0f);
        m_Manager->GetJoystickPosition(0, &position);
        return position;
    }
    float PointOfView()
    {
        float angle = 99.0f;
        m_Manager->GetJoystickPointOfViewAngle(0, &angle);
        return angle;
    }
};

TEST_F(DInputJoystickTest, JoystickWithXAndYOnlyReportsJustThose)
{
    // Two axes, six buttons and no hat. The stick exists before the manager is made, so the
    // manager finds it when it looks for devices.
    VirtualJoystick stick(2, 6, 0);
    CreateManager();
    ASSERT_EQ(m_Manager->GetJoystickCount(), 1);
    EXPECT_TRUE(m_Manager->IsJoystickAttached(0));
    EXPECT_NE(m_Manager->GetJoystickDevice(0), nullptr);
    EXPECT_STRNE(m_Manager->GetJoystickName(0), "Unknown");
    int capabilities = 0;
    ASSERT_EQ(m_Manager->GetJoystickCapabilities(0, &capabilities), 1);
    // The button count sits above bit 16 and the axes found are in the low bits: 6 buttons with X
    // and Y give 0x60003. The hat's bit, 0x100, must be clear.
    EXPECT_EQ(capabilities, (6 << 16) | 0x3);
    int minimum = 0;
    int maximum = 0;
    ASSERT_EQ(m_Manager->GetJoystickAxisRange(0, 0, &minimum, &maximum), 1);
    // Only the width is compared, so the test does not depend on where the range starts.
    EXPECT_EQ(maximum - minimum, 65535) << "the device's range";
    // Axis 2 is one this stick lacks: the call still succeeds and gives the default range.
    ASSERT_EQ(m_Manager->GetJoystickAxisRange(0, 2, &minimum, &maximum), 1);
    EXPECT_EQ(minimum, -1000);
    EXPECT_EQ(maximum, 1000);

    // With any dead zone above 0 the radial rescaling would shift the values expected below.
    m_Manager->SetJoystickDeadzone(0, 0.0f);
    stick.SetAxis(0, 0.5);
    stick.SetAxis(1, -0.25);
    Pump();
    BeginFrame();
    const NuVector position = Position();
    EXPECT_NEAR(position.x, 0.5f, tolerance);
    EXPECT_NEAR(position.y, -0.25f, tolerance);
    EXPECT_EQ(position.z, 0.0f);
    NuVector rotation(9.0f, 9.0f, 9.0f);
    Nu2DVector sliders(9.0f, 9.0f);
    m_Manager->GetJoystickRotation(0, &rotation);
    m_Manager->GetJoystickSliders(0, &sliders);
    EXPECT_EQ(rotation.x, 0.0f);
    EXPECT_EQ(rotation.z, 0.0f);
    EXPECT_EQ(sliders.x, 0.0f);
    EXPECT_EQ(sliders.y, 0.0f);
    EXPECT_EQ(PointOfView(), -1.0f);
}

// The radial dead zone on (X, Y) rescales what is outside it; the axial one
// on Z only cuts what is inside; the gain comes last, clamped to 1.
TEST_F(DInputJoystickTest, DeadZonesAndGainShapeTheAxes)
{
    VirtualJoystick stick(3, 2, 0);
    CreateManager();
    ASSERT_EQ(m_Manager->GetJoystickCount(), 1);
    // Row three shows the rescaling: (0.3, 0.4) has length 0.5, which becomes (0.5 - 0.2) / (1 -
    // 0.2) = 0.375, and along the direction (0.6, 0.8) that gives (0.225, 0.3), while Z stays at
    // -0.3. Row two has length 1 and is unchanged. A dead zone of 1 must give 0 even at full
    // deflection, where the same formula would divide by zero. In the last row the gain makes -1.5
    // of -0.75, clamped to -1.
    const struct {
        float deadZone;
        float gain;
        double x, y, z;
        float expectedX, expectedY, expectedZ;
    } cases[] = {
        {0.2f, 1.0f, 0.1, 0.1, 0.1, 0.0f, 0.0f, 0.0f},
        {0.2f, 1.0f, 0.6, 0.8, 0.5, 0.6f, 0.8f, 0.5f},
        {0.2f, 1.0f, 0.3, 0.4, -0.3, 0.225f, 0.3f, -0.3f},
        {1.0f, 1.0f, 1.0, 0.0, 0.0, 0.0f, 0.0f, 0.0f},
        {0.0f, 2.0f, 0.5, 0.0, 0.25, 1.0f, 0.0f, 0.5f},
        {0.0f, 2.0f, -0.75, 0.0, 0.0, -1.0f, 0.0f, 0.0f},
    };
    for (const auto& row : cases) {
        m_Manager->SetJoystickDeadzone(0, row.deadZone);
        m_Manager->SetJoystickGain(0, row.gain);
        stick.SetAxis(0, row.x);
        stick.SetAxis(1, row.y);
        stick.SetAxis(2, row.z);
        // The new axis values have to be pumped before the frame begins. Each row gets a frame of
        // its own, so no position polled for the row before is reused.
        Pump();
        BeginFrame();
        const NuVector position = Position();
        EXPECT_NEAR(position.x, row.expectedX, tolerance) << row.deadZone << " " << row.x << "," << row.y;
        EXPECT_NEAR(position.y, row.expectedY, tolerance) << row.deadZone << " " << row.x << "," << row.y;
        EXPECT_NEAR(position.z, row.expectedZ, tolerance) << row.deadZone << " z " << row.z;
        EndFrame();
    }
}

TEST_F(DInputJoystickTest, HatsAreAnglesFromUpInRadians)
{
    VirtualJoystick stick(2, 2, 1);
    CreateManager();
    int capabilities = 0;
    ASSERT_EQ(m_Manager->GetJoystickCapabilities(0, &capabilities), 1);
    EXPECT_EQ(capabilities & 0x100, 0x100);
    // The angle grows clockwise: right is a quarter turn, pi / 2, and up-left is 315 degrees, 7 *
    // pi / 4 = 5.4977875. Centred is -1, which cannot be confused with up, whose angle is 0.
    const struct {
        Uint8 hat;
        float angle;
    } cases[] = {{SDL_HAT_UP, 0.0f},
                 {SDL_HAT_RIGHT, 1.5707964f},
                 {SDL_HAT_LEFTUP, 5.4977875f},
                 {SDL_HAT_CENTERED, -1.0f}};
    for (const auto& row : cases) {
        stick.SetHat(0, row.hat);
        Pump();
        BeginFrame();
        EXPECT_NEAR(PointOfView(), row.angle, 1e-5f) << int(row.hat);
        EndFrame();
    }
}

// Set values stand for the frame, then the device's come back.
TEST_F(DInputJoystickTest, InjectedValuesHoldUntilTheNextPreProcess)
{
    VirtualJoystick stick(2, 8, 1);
    CreateManager();
    stick.SetButton(1, true);
    Pump();
    BeginFrame();
    const NuVector set(0.25f, -0.5f, 0.75f);
    m_Manager->SetJoystickPosition(0, &set);
    m_Manager->SetJoystickPointOfViewAngle(0, 1.5707964f);
    m_Manager->InjectJoystickButtonDown(0, 5);
    m_Manager->InjectJoystickButtonUp(0, 1);
    // Injection does not wrap as the query does: button 32 is dropped, and the state expected
    // below has no bit 0 set.
    m_Manager->InjectJoystickButtonDown(0, 32);
    EXPECT_EQ(Position().z, 0.75f);
    EXPECT_NEAR(PointOfView(), 1.5707964f, 1e-6f) << "stored as 9000 hundredths of a degree";
    EXPECT_EQ(m_Manager->GetJoystickButtonsState(0), 1u << 5);
    EXPECT_EQ(m_Manager->IsJoystickButtonDown(0, 5), 1);
    EXPECT_EQ(m_Manager->IsJoystickButtonDown(0, 37), 1) << "buttons count modulo 32";
    // Masking -27 with 31 would give 5, the button that is held, so the 0 shows that negative
    // numbers are not folded into the range.
    EXPECT_EQ(m_Manager->IsJoystickButtonDown(0, -27), 0);
    EXPECT_EQ(m_Manager->IsJoystickButtonDown(0, -1), 0);
    EndFrame();
    BeginFrame();
    EXPECT_EQ(Position().z, 0.0f);
    EXPECT_EQ(PointOfView(), -1.0f);
    // Button 1 was held on the device all along; the injected release hid it for one frame only.
    EXPECT_EQ(m_Manager->GetJoystickButtonsState(0), 1u << 1);

    // A null pointer is accepted here. 0x30 holds buttons 4 and 5, and 18000 hundredths of a
    // degree is half a turn, read back as pi.
    m_Manager->SetJoystickState(0, &set, &set, nullptr, 0x30, 18000);
    EXPECT_EQ(m_Manager->GetJoystickButtonsState(0), 0x30u);
    EXPECT_NEAR(PointOfView(), 3.1415927f, 1e-5f);
    // The index -1 is not rejected as invalid: joystick 0 is cleared by it.
    m_Manager->ClearJoystickState(-1);
    EXPECT_EQ(Position().x, 0.0f);
    EXPECT_EQ(m_Manager->GetJoystickButtonsState(0), 0u);
    EXPECT_EQ(PointOfView(), -1.0f);
}

TEST_F(DInputJoystickTest, UnpluggedJoystickReadsCentredUntilItReturns)
{
    VirtualJoystick stick(2, 4, 1);
    CreateManager();
    m_Manager->SetJoystickDeadzone(0, 0.0f);
    stick.SetAxis(0, 1.0);
    stick.SetHat(0, SDL_HAT_DOWN);
    stick.SetButton(3, true);
    Pump();
    BeginFrame();
    // Asserted, because the zeros expected after the detach would prove nothing if the stick had
    // never been deflected.
    ASSERT_NEAR(Position().x, 1.0f, tolerance);
    EndFrame();

    stick.Detach();
    // The second frame checks that the centred state lasts, and is not just the result of the
    // first failed read.
    for (int frame = 0; frame < 2; ++frame) {
        BeginFrame();
        EXPECT_EQ(Position().x, 0.0f);
        EXPECT_EQ(PointOfView(), -1.0f);
        EXPECT_EQ(m_Manager->GetJoystickButtonsState(0), 0u);
        EXPECT_TRUE(m_Manager->IsJoystickAttached(0)) << "the record keeps its device";
        EndFrame();
    }

    stick.Attach();
    // Other values than before the detach, so old state cannot pass for new: the axis goes from 1
    // to -1, and button 2 is down instead of button 3.
    stick.SetAxis(0, -1.0);
    stick.SetButton(2, true);
    Pump();
    BeginFrame();
    EXPECT_NEAR(Position().x, -1.0f, tolerance);
    EXPECT_EQ(m_Manager->GetJoystickButtonsState(0), 1u << 2);
}

// Manager activation ends and starts the manager again: the joystick found
// again is joystick 0, not one behind a dead record.
TEST_F(DInputJoystickTest, RestartedManagerFindsItsJoysticksFromTheFirst)
{
    VirtualJoystick stick(2, 4, 0);
    CreateManager();
    ASSERT_EQ(m_Manager->GetJoystickCount(), 1);
    m_Context->ActivateManager(m_Manager, 0);
    EXPECT_EQ(m_Manager->GetJoystickCount(), 0);
    m_Context->ActivateManager(m_Manager, 1);
    ASSERT_EQ(m_Manager->GetJoystickCount(), 1);
    EXPECT_TRUE(m_Manager->IsKeyboardAttached());
    // Set after the restart, so that it applies to the joystick record now in use.
    m_Manager->SetJoystickDeadzone(0, 0.0f);
    stick.SetAxis(1, 1.0);
    Pump();
    BeginFrame();
    EXPECT_NEAR(Position().y, 1.0f, tolerance);
}

TEST_F(DInputJoystickTest, ConfigurationErrorsAreReportedAndChangeNothing)
{
    VirtualJoystick stick(2, 4, 0);
    CreateManager();
    int value = 0;
    // The rows run in order on one manager. The rejected calls leave its settings alone, but the
    // two clamped ones do store their limit: a dead zone of 1.5 becomes 1 and a gain of -3 becomes
    // 0, as checked after the loop.
    const struct {
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {[&] { m_Manager->GetJoystickCapabilities(1, &value); },
         "DInputManager::GetJoystickCapabilities: Invalid joystick index"},
        {[&] { m_Manager->GetJoystickCapabilities(0, nullptr); },
         "DInputManager::GetJoystickCapabilities: Null pointer parameter"},
        {[&] { m_Manager->SetJoystickDeadzone(-1, 0.5f); },
         "DInputManager::SetJoystickDeadzone: Invalid joystick index"},
        {[&] { m_Manager->SetJoystickDeadzone(0, 1.5f); }, "DInputManager::SetJoystickDeadzone: Radius clamped to 1.0"},
        {[&] { m_Manager->SetJoystickGain(5, 1.0f); }, "DInputManager::SetJoystickGain: Invalid joystick index"},
        {[&] { m_Manager->SetJoystickGain(0, -3.0f); }, "DInputManager::SetJoystickGain: Gain clamped to 0.0"},
        {[&] { m_Manager->GetJoystickAxisRange(0, 8, &value, &value); },
         "DInputManager::GetJoystickAxisRange: Invalid axis"},
        {[&] { m_Manager->GetJoystickAxisRange(0, 0, nullptr, &value); },
         "DInputManager::GetJoystickAxisRange: Null pointer parameter"},
        {[&] { m_Manager->SetJoystickAxisRange(0, 0, 5, 5); },
         "DInputManager::SetJoystickAxisRange: Invalid range (min >= max)"},
        {[&] { m_Manager->SetJoystickAxisRange(0, -1, 0, 5); }, "DInputManager::SetJoystickAxisRange: Invalid axis"},
        {[&] { m_Manager->ResetJoystickAxisRanges(2); },
         "DInputManager::ResetJoystickAxisRanges: Invalid joystick index"},
    };
    for (const auto& row : cases) {
        m_Debug.clear();
        row.call();
        // The log was emptied just before the call, so comparing all of it demands exactly this
        // one message.
        EXPECT_EQ(m_Debug, std::vector<std::string>{row.text});
    }
    EXPECT_EQ(m_Manager->GetJoystickDeadzone(0), 1.0f);
    EXPECT_EQ(m_Manager->GetJoystickGain(0), 0.0f);
    // For an invalid index the getters return defaults, a dead zone of 0.01 and a gain of 1,
    // rather than the values just stored for joystick 0.
    EXPECT_EQ(m_Manager->GetJoystickDeadzone(3), 0.01f);
    EXPECT_EQ(m_Manager->GetJoystickGain(-1), 1.0f);
    EXPECT_STREQ(m_Manager->GetJoystickName(4), "Unknown");
    EXPECT_EQ(m_Manager->GetJoystickDevice(1), nullptr);
    EXPECT_EQ(m_Manager->GetJoystickButtonsState(1), 0u);

    // A range set by hand first, so that the reset has something to undo.
    ASSERT_EQ(m_Manager->SetJoystickAxisRange(0, 0, -10, 10), 1);
    int minimum = 0;
    int maximum = 0;
    m_Manager->GetJoystickAxisRange(0, 0, &minimum, &maximum);
    EXPECT_EQ(maximum, 10);
    ASSERT_EQ(m_Manager->ResetJoystickAxisRanges(0), 1);
    m_Manager->GetJoystickAxisRange(0, 0, &minimum, &maximum);
    EXPECT_EQ(maximum - minimum, 65535) << "read from the device again";
}

} // namespace
