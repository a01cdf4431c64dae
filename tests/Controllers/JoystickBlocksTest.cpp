// The joystick blocks frame by frame over one of SDL's virtual joysticks,
// its state set through the input manager: the standard messages, the
// mapper's command codes, and the waiter's pins for axes, hat and buttons,
// old and new.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "ControllersFixture.h"
#include "OXObjectArray.h"

namespace {

using namespace controllerstest;

// The tests make a block, activate one of its inputs and hand Step a closure from Stick, which
// puts one joystick state into the input manager. They then check the step's result and fired
// pins, the block's outputs, or the messages the owner received.
class JoystickBlocksTest : public ControllersTest
{
protected:
    // Position, buttons and hat (hundredths of a degree, -1 centred) of
    // joystick 0 for one frame.
    std::function<void()> Stick(NuVector position, uint32_t buttons = 0, int pov = -1, Nu2DVector sliders = {})
    {
        // The closure runs after Stick has returned, so position and sliders are captured by value
        // and the addresses passed on point at the closure's own copies.
        return [=, this] {
            const NuVector rotation;
            input->SetJoystickState(0, &position, &rotation, &sliders, static_cast<int>(buttons), pov);
        };
    }

    // As a member it is built before SetUp and the test body and destroyed after TearDown, so it
    // is present for the whole test.
    inputtest::VirtualJoystick joystick{ 6, 32, 1 };
};

TEST_F(JoystickBlocksTest, ControllerPostsButtonsThenStrictlyPassedDirections)
{
    ASSERT_TRUE(input->IsJoystickAttached(0));
    owner->SetAsWaitingForMessages(1);
    OXBehavior* controller = Made(JoystickControllerGuid);
    controller->ActivateInput(0, 1);
    // Two equal frames show that the message is posted again while the stick is held, not only
    // when it moves.
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_EQ(Step(controller, Stick(NuVector(0.6f, 0.0f, 0.0f))).Result, 1);
        EXPECT_EQ(Received(owner), std::vector<std::string>{ "Joy_Right" });
    }
    // Both axes sit exactly on the limit and post nothing. 0.5 has an exact float value, so
    // rounding does not blur the comparison.
    Step(controller, Stick(NuVector(0.5f, -0.5f, 0.0f)));
    EXPECT_TRUE(Received(owner).empty());
    // 0x5 sets bits 0 and 2, hence buttons 1 and 3. The vertical direction follows the buttons and
    // comes before the horizontal one.
    Step(controller, Stick(NuVector(-0.6f, -0.7f, 0.0f), 0x5));
    EXPECT_EQ(Received(owner), (std::vector<std::string>{ "Joy_Button1", "Joy_Button3", "Joy_Up", "Joy_Left" }));
    EXPECT_FLOAT_EQ(Output<NuVector>(controller, 0).y, -0.7f);

    Feed(controller, 0, 3);
    EXPECT_EQ(Step(controller).Result, 0xA000);
    EXPECT_TRUE(ConsoleLinesHold(console, "Joystick not attached"));
}

struct MapRecord
{
    int32_t Key;
    int32_t Message;
    char Name[32];
};
// The table goes into the local as raw bytes, so an entry must stay 4 + 4 + 32 bytes without
// padding.
static_assert(sizeof(MapRecord) == 40);

// Codes from 1012 on test bit (code - 1012) & 31, and so do the codes below
// the directions.
TEST_F(JoystickBlocksTest, MapperPostsTheMessagesOfItsCommandCodes)
{
    owner->SetAsWaitingForMessages(1);
    OXBehavior* mapper = Made(JoystickMapperGuid);
    std::vector<MapRecord> table;
    for (const auto& [code, name] : std::initializer_list<std::pair<int, const char*>>{
             { 1013, "Fire" }, { 1008, "Up" }, { 1011, "Right" }, { 1000, "Low" }, { 1044, "Wrapped" } }) {
        // Zeroing the record terminates the name, since the copy below leaves out the terminator.
        // Message stays 0 in every entry, so the distinct names received can only come from Name.
        MapRecord record = {};
        record.Key = code;
        std::memcpy(record.Name, name, std::strlen(name));
        table.push_back(record);
    }
    mapper->SetLocalParameterValue(0, table.data(), static_cast<int>(table.size() * sizeof(MapRecord)));
    const int count = static_cast<int>(table.size());
    mapper->SetLocalParameterValue(1, &count, static_cast<int>(sizeof(count)));
    // Called once both the table and its count are stored, because the load step works on the
    // entries.
    mapper->CallCallbackFunction(OXCB_LOAD);
    mapper->ActivateInput(0, 1);
    // 0x2 sets bit 1, and 1013 - 1012 = 1 selects it. 1044 wraps to bit 0, which is clear here.
    EXPECT_EQ(Step(mapper, Stick(NuVector(0.0f, -0.7f, 0.0f), 0x2)).Result, 1);
    EXPECT_EQ(Received(owner), (std::vector<std::string>{ "Fire", "Up" }));
    // 1000 - 1012 = -12, and -12 & 31 = 20, so bit 20 posts "Low". 1044 - 1012 = 32 wraps to bit
    // 0. The messages come in table order.
    Step(mapper, Stick(NuVector(0.51f, 0.0f, 0.0f), (1u << 20) | 0x1));
    EXPECT_EQ(Received(owner), (std::vector<std::string>{ "Right", "Low", "Wrapped" }));
}

TEST_F(JoystickBlocksTest, WaiterRebuildsItsPinsFromTheSettings)
{
    OXBehavior* waiter = Made(JoystickWaiterGuid);
    waiter->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(OutputNames(waiter),
              (std::vector<std::string>{ "Joystick Idle", "Axis X Moved", "Axis Y Moved", "Button 1 Pressed" }));
    waiter->ActivateInput(0, 1);
    for (int frame = 0; frame < 2; ++frame)
        EXPECT_EQ(Step(waiter, Stick(NuVector())).Fired, std::set<int>{ 0 });
    // Pins count in the order of the names above: 1 is axis X and 3 is button 1. The idle pin
    // stays quiet as soon as something else fires.
    EXPECT_EQ(Step(waiter, Stick(NuVector(0.7f, 0.0f, 0.0f), 0x1)).Fired, (std::set<int>{ 1, 3 }));

    // Local 1 picks the axes: 0x1 is axis X, 0x20 rotation Z, and 0x100 the hat, which takes two
    // pins.
    SetLocal(waiter, 1, 0x1 | 0x20 | 0x100);
    // Local 2 has one bit per button: bits 2 and 31 give buttons 3 and 32.
    SetLocal(waiter, 2, 0x80000004);
    waiter->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(OutputNames(waiter),
              (std::vector<std::string>{ "Joystick Idle", "Axis X Moved", "Rotation Z Moved", "Point Of View Moved",
                                         "Point Of View Centered", "Button 3 Pressed", "Button 32 Pressed" }));
    waiter->ActivateInput(1, 1);
    EXPECT_EQ(Step(waiter).Result, 0);
}

TEST_F(JoystickBlocksTest, WaiterTestsARelativeSliderAgainstTheLastFrame)
{
    OXBehavior* waiter = Made(JoystickWaiterGuid);
    SetLocal(waiter, 1, 0x40);
    SetLocal(waiter, 2, 0);
    // The slider's bit, set in local 3 as well, makes its test relative.
    SetLocal(waiter, 3, 0x40);
    waiter->CallCallbackFunction(OXCB_SETTINGSEDITED);
    ASSERT_EQ(OutputNames(waiter), (std::vector<std::string>{ "Joystick Idle", "Slider 1 Moved" }));
    waiter->ActivateInput(0, 1);
    const struct {
        float Slider;
        // 0.35 is far from zero but only 0.05 from the frame before, so the waiter is idle. The
        // drop to 0.1 is a change of 0.25 and fires, and holding 0.1 is idle again.
        std::set<int> Fired;
    } frames[] = { { 0.0f, { 0 } }, { 0.3f, { 1 } }, { 0.35f, { 0 } }, { 0.1f, { 1 } }, { 0.1f, { 0 } } };
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.Slider);
        EXPECT_EQ(Step(waiter, Stick(NuVector(), 0, -1, Nu2DVector(frame.Slider, 0.0f))).Fired, frame.Fired);
    }
}

TEST_F(JoystickBlocksTest, WaiterReportsTheCentredHatEveryFrameUnlessRelative)
{
    OXBehavior* waiter = Made(JoystickWaiterGuid);
    SetLocal(waiter, 1, 0x100);
    SetLocal(waiter, 2, 0);
    SetLocal(waiter, 3, 0);
    waiter->CallCallbackFunction(OXCB_SETTINGSEDITED);
    waiter->ActivateInput(0, 1);
    for (int frame = 0; frame < 2; ++frame)
        EXPECT_EQ(Step(waiter, Stick(NuVector())).Fired, std::set<int>{ 2 });
    EXPECT_EQ(Step(waiter, Stick(NuVector(), 0, 9000)).Fired, std::set<int>{ 1 });
    // 9000 hundredths are 90 degrees, which the output gives in radians as pi / 2.
    EXPECT_NEAR(Output<float>(waiter, 3), 3.14159265f / 2.0f, 1e-4f);
    // No callback follows, so the waiter must read this local in its frame. An unchanged hat now
    // counts as idle, and only the return to centre fires.
    SetLocal(waiter, 3, 0x100);
    EXPECT_EQ(Step(waiter, Stick(NuVector(), 0, 9000)).Fired, std::set<int>{ 0 });
    EXPECT_EQ(Step(waiter, Stick(NuVector())).Fired, std::set<int>{ 2 });
}

TEST_F(JoystickBlocksTest, AFirstVersionWaiterLoadedFromACompositionRunsTheOldFunction)
{
    OXBehavior* waiter = Made(JoystickWaiterGuid);
    waiter->SetVersion(0x00010000);
    while (waiter->GetOutputCount() < 10)
        waiter->AddOutput("Old");
    owner->SetName("Pilot");
    OXObjectArray saved;
    saved.InsertRear(owner);
    // The process id keeps test processes running side by side from sharing a file.
    const std::string path = ::testing::TempDir() + "ControllersWaiter-" + std::to_string(getpid()) + ".olc";
    ASSERT_EQ(context->Save(path.c_str(), &saved, 0xFFFFFFFF), OX_OK);

    // From here on the test uses only objects found in the loaded composition, not the owner or
    // waiter from before.
    Restart();
    OXObjectArray loaded;
    ASSERT_EQ(context->Load(path.c_str(), &loaded), OX_OK);
    std::remove(path.c_str());
    auto* pilot = OXBeObject::Cast(context->GetObjectByNameAndClass("Pilot", OXCID_3DENTITY));
    ASSERT_NE(pilot, nullptr);
    OXBehavior* old = pilot->GetScript(0)->GetSubBehavior(0);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->GetVersion(), 0x00010000u);
    ASSERT_EQ(old->GetOutputCount(), 10);
    old->ActivateInput(0, 1);
    // Up and the third button; sensitivity y is 0.1 in the old local 0.
    EXPECT_EQ(Step(old, Stick(NuVector(0.3f, -0.2f, 0.0f), 0x4)).Fired, (std::set<int>{ 0, 6 }));
    // At rest the old function fires no pin at all, where the current one fires its idle pin 0.
    EXPECT_EQ(Step(old, Stick(NuVector())).Fired, std::set<int>{});
}

} // namespace
