// The mouse blocks frame by frame over the input manager's mouse state:
// positions in the window and on the screen, truncated motion, and the
// waiter's chosen events, window filter and single-shot mode.
#include "ControllersFixture.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"

namespace {

using namespace controllerstest;

// The tests place the cursor, buttons and wheel through Cursor, or inject button events directly,
// and read which pins and outputs a block gives for that frame. Those that depend on window
// coordinates first call PlayerWindow, which makes its window the context's player window.
class MouseBlocksTest : public ControllersTest
{
protected:
    // The player's window at (100, 50), 320 x 240 on the screen.
    OXRenderContext* PlayerWindow()
    {
        // Left, top, right and bottom: 100 + 320 = 420 and 50 + 240 = 290.
        OXRECT rect = { 100, 50, 420, 290 };
        OXRenderContext* renderContext = context->GetRenderManager()->CreateRenderContext(nullptr, 0, &rect);
        // An ASSERT cannot stand here, because it returns without a value and this function
        // returns a pointer.
        EXPECT_NE(renderContext, nullptr);
        context->SetPlayerRenderContext(renderContext);
        return renderContext;
    }

    std::function<void()> Cursor(float x, float y, const unsigned char* buttons = nullptr, float wheel = 0.0f)
    {
        // The buttons are captured as a pointer only, so the caller's array must live until the
        // step has run.
        return [=, this] {
            const Nu2DVector position(x, y);
            const NuVector motion(0.0f, 0.0f, wheel);
            // The system cursor moves too, so the next frames read it there.
            input->SetMousePosition(&position);
            input->SetMouseState(nullptr, buttons, &motion);
        };
    }
};

TEST_F(MouseBlocksTest, GetMousePositionReadsTheWindowOrTheScreenTruncated)
{
    OXRenderContext* window = PlayerWindow();
    NuRect rect;
    // The rectangle is read back instead of assumed, so the expected values hold wherever the
    // window really ended up.
    window->GetWindowRect(&rect, 1);
    OXBehavior* position = Made(GetMousePositionGuid);
    const Frame screen = Step(position, Cursor(rect.left + 10.0f, rect.top - 2.5f));
    EXPECT_EQ(screen.Result, 0);
    EXPECT_EQ(screen.Fired, std::set<int>{ 0 });
    EXPECT_EQ(Output<int>(position, 0), static_cast<int>(rect.left) + 10);
    // Local 0 switches from screen to window coordinates. The cursor is then at (10, -2.5), and
    // truncation towards zero makes y -2, not -3, while the vector output keeps the fraction.
    SetLocal(position, 0, 1);
    Step(position, Cursor(rect.left + 10.0f, rect.top - 2.5f));
    EXPECT_EQ(Output<int>(position, 0), 10);
    EXPECT_EQ(Output<int>(position, 1), -2);
    EXPECT_FLOAT_EQ(Output<Nu2DVector>(position, 2).y, -2.5f);
}

TEST_F(MouseBlocksTest, GetMouseDisplacementReadsTheFramesMotion)
{
    OXBehavior* displacement = Made(GetMouseDisplacementGuid);
    Step(displacement, [this] {
        const NuVector motion(-7.0f, 3.0f, 0.0f);
        input->SetMouseState(nullptr, nullptr, &motion);
    });
    EXPECT_EQ(Output<int>(displacement, 0), -7);
    EXPECT_EQ(Output<int>(displacement, 1), 3);
    EXPECT_FLOAT_EQ(Output<Nu2DVector>(displacement, 2).x, -7.0f);
}

TEST_F(MouseBlocksTest, MouseWaiterHasPinsOnlyForTheChosenEvents)
{
    OXBehavior* waiter = Made(MouseWaiterGuid);
    // 0x2 chooses the left button's press and 0x80 the wheel. Pins are numbered among the chosen
    // events only, so these become 0 and 1.
    SetLocal(waiter, 1, 0x2 | 0x80);
    waiter->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(OutputNames(waiter), (std::vector<std::string>{ "Left Button Down Received", "Roll Received" }));
    waiter->ActivateInput(0, 1);
    const unsigned char left[4] = { 1, 0, 0, 0 };
    const unsigned char none[4] = {};
    Step(waiter, Cursor(5, 5));
    EXPECT_EQ(Step(waiter, Cursor(6, 5, left)).Fired, std::set<int>{ 0 });
    // The button is still held but fires no second press; only the wheel's pin fires.
    EXPECT_EQ(Step(waiter, Cursor(6, 5, left, 1.0f)).Fired, std::set<int>{ 1 });
    // The release was not chosen, so no pin fires, and the waiter stays active.
    const Frame up = Step(waiter, Cursor(6, 5, none));
    EXPECT_TRUE(up.Fired.empty());
    EXPECT_EQ(up.Result, 1);
}

TEST_F(MouseBlocksTest, MouseWaiterReportsEveryKindInOrderAndAPressAndReleaseInOneFrameAsDown)
{
    OXBehavior* waiter = Made(MouseWaiterGuid);
    waiter->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(waiter->GetOutputCount(), 8);
    EXPECT_STREQ(waiter->GetOutput(0)->GetName(), "Move Received");
    waiter->ActivateInput(0, 1);
    // Sets a known starting position, so that the next step is a move from 5 to 9.
    Step(waiter, Cursor(5, 5));
    EXPECT_EQ(Step(waiter, Cursor(9, 5)).Fired, std::set<int>{ 0 });
    // The manager shows the button down in the frame of its release.
    const Frame click = Step(waiter, [this] {
        input->InjectMouseButtonDown(0);
        input->InjectMouseButtonUp(0);
        input->InjectMouseButtonDown(1);
    });
    // Pin 1 is the left press and pin 3 the right one. The left release, pin 2, shows only in the
    // next frame.
    EXPECT_EQ(click.Fired, (std::set<int>{ 1, 3 }));
    EXPECT_EQ(Step(waiter).Fired, std::set<int>{ 2 });
    EXPECT_EQ(Step(waiter, [this] { input->InjectMouseButtonUp(1); }).Fired, std::set<int>{});
    EXPECT_EQ(Step(waiter).Fired, std::set<int>{ 4 });
    EXPECT_EQ(Step(waiter, [this] { input->InjectMouseButtonDown(2); }).Fired, std::set<int>{ 5 });
    waiter->ActivateInput(1, 1);
    EXPECT_EQ(Step(waiter).Result, 0);
}

TEST_F(MouseBlocksTest, MouseWaiterOutsideTheWindowStillReportsMoves)
{
    OXRenderContext* window = PlayerWindow();
    NuRect rect;
    window->GetWindowRect(&rect, 1);
    OXBehavior* waiter = Made(MouseWaiterGuid);
    // Turns on the filter that limits events to the window.
    SetLocal(waiter, 2, 1);
    waiter->CallCallbackFunction(OXCB_SETTINGSEDITED);
    waiter->ActivateInput(0, 1);
    const unsigned char left[4] = { 1, 0, 0, 0 };
    const float outsideX = rect.left - 5.0f;
    Step(waiter, Cursor(outsideX, rect.top));
    // The cursor has not moved since the step before, so the press is the only event, and outside
    // the window it is dropped.
    EXPECT_TRUE(Step(waiter, Cursor(outsideX, rect.top, left)).Fired.empty());
    EXPECT_EQ(Step(waiter, Cursor(outsideX - 1.0f, rect.top, left)).Fired, std::set<int>{ 0 });
    const unsigned char none[4] = {};
    // Goes inside with all buttons up, so that the next step holds a fresh press and no move.
    Step(waiter, Cursor(rect.left + 1.0f, rect.top + 1.0f, none));
    EXPECT_EQ(Step(waiter, Cursor(rect.left + 1.0f, rect.top + 1.0f, left)).Fired, std::set<int>{ 1 });
}

TEST_F(MouseBlocksTest, MouseWaiterThatDoesNotStayActiveStopsAtItsFirstEvent)
{
    OXBehavior* waiter = Made(MouseWaiterGuid);
    // With local 0 at zero the waiter ends at its first event, so it has a single "In" and no
    // "Off".
    SetLocal(waiter, 0, 0);
    waiter->CallCallbackFunction(OXCB_SETTINGSEDITED);
    ASSERT_EQ(waiter->GetInputCount(), 1);
    EXPECT_STREQ(waiter->GetInput(0)->GetName(), "In");
    waiter->ActivateInput(0, 1);
    Step(waiter, Cursor(5, 5));
    // A frame without an event returns 1 and keeps it waiting; the move below returns 0 and ends
    // it.
    EXPECT_EQ(Step(waiter, Cursor(5, 5)).Result, 1);
    const Frame moved = Step(waiter, Cursor(8, 5));
    EXPECT_EQ(moved.Result, 0);
    EXPECT_EQ(moved.Fired, std::set<int>{ 0 });
    // Switched back to staying active, "Off" returns.
    SetLocal(waiter, 0, 1);
    // The reset callback rebuilds the inputs as well, not only the settings callback used above.
    waiter->CallCallbackFunction(OXCB_RESET);
    ASSERT_EQ(waiter->GetInputCount(), 2);
    EXPECT_STREQ(waiter->GetInput(0)->GetName(), "On");
    EXPECT_STREQ(waiter->GetInput(1)->GetName(), "Off");
}

} // namespace
