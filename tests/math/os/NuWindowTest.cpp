/*
 * Checks the handle-based window calls: rectangles and point conversion, the tree of parents and
 * children, hit testing and the answer to bad handles, then message boxes and the cursor's display
 * counter. The window tests share a fixture whose top-level window lies at 100,50 with size 320 x
 * 200, and their expected numbers follow from adding offsets down the tree. The message box and
 * cursor tests need no fixture, but they touch process state: an environment variable and the
 * counter.
 */
#include "NuWindow.h"
#include "NuCursor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

OXRECT ClientRectOf(void* window)
{
    // Starts at -1 so that a call that reports success without writing the rectangle is noticed.
    OXRECT rect{ -1, -1, -1, -1 };
    EXPECT_EQ(NuGetClientRect(window, &rect), 1);
    return rect;
}

OXRECT WindowRectOf(void* window)
{
    OXRECT rect{ -1, -1, -1, -1 };
    EXPECT_EQ(NuGetWindowRect(window, &rect), 1);
    return rect;
}

// Compares side by side, so a failure shows which edge is off.
void ExpectRect(const OXRECT& rect, int left, int top, int right, int bottom)
{
    EXPECT_EQ(rect.left, left);
    EXPECT_EQ(rect.top, top);
    EXPECT_EQ(rect.right, right);
    EXPECT_EQ(rect.bottom, bottom);
}

class NuWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Window = NuCreateWindow("Window test", 100, 50, 320, 200);
        ASSERT_NE(m_Window, nullptr);
    }
    void TearDown() override { NuDestroyWindow(m_Window); }

    void* m_Window = nullptr;
};

} // namespace

TEST_F(NuWindowTest, RectanglesFollowMoves)
{
    ExpectRect(ClientRectOf(m_Window), 0, 0, 320, 200);
    // The window rectangle is in screen coordinates, 100 + 320 = 420 and 50 + 200 = 250, while the
    // client rectangle starts at 0,0. Both have the same size: this window has no frame.
    ExpectRect(WindowRectOf(m_Window), 100, 50, 420, 250);

    ASSERT_EQ(NuMoveWindow(m_Window, 300, 400, 640, 480, 1), 1);
    ExpectRect(ClientRectOf(m_Window), 0, 0, 640, 480);
    ExpectRect(WindowRectOf(m_Window), 300, 400, 940, 880);

    // Client point 5,7 in a window at 300,400 is screen point 305,407; the way back must undo this
    // exactly.
    OXPOINT point{ 5, 7 };
    ASSERT_EQ(NuClientToScreen(m_Window, &point), 1);
    EXPECT_EQ(point.x, 305);
    EXPECT_EQ(point.y, 407);
    ASSERT_EQ(NuScreenToClient(m_Window, &point), 1);
    EXPECT_EQ(point.x, 5);
    EXPECT_EQ(point.y, 7);
}

TEST_F(NuWindowTest, ChildIsPlacedInItsParentsClientArea)
{
    void* child = NuCreateChildWindow(m_Window, 10, 20, 100, 50);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(NuGetParent(child), m_Window);
    EXPECT_EQ(NuGetParent(m_Window), nullptr);
    ExpectRect(ClientRectOf(child), 0, 0, 100, 50);
    // The child's 10,20 counts from the parent's client origin at 100,50: left 110, top 70, and
    // with size 100 x 50 right 210, bottom 120.
    ExpectRect(WindowRectOf(child), 110, 70, 210, 120);

    OXPOINT point{ 1, 2 };
    ASSERT_EQ(NuClientToScreen(child, &point), 1);
    EXPECT_EQ(point.x, 111);
    EXPECT_EQ(point.y, 72);

    // Moving the parent carries the child; moving the child is relative to the parent.
    ASSERT_EQ(NuMoveWindow(m_Window, 0, 0, 320, 200, 0), 1);
    ExpectRect(WindowRectOf(child), 10, 20, 110, 70);
    ASSERT_EQ(NuMoveWindow(child, 30, 40, 60, 20, 1), 1);
    ExpectRect(WindowRectOf(child), 30, 40, 90, 60);
    ExpectRect(ClientRectOf(child), 0, 0, 60, 20);
}

TEST_F(NuWindowTest, WindowFromPointFindsTheDeepestWindow)
{
    void* child = NuCreateChildWindow(m_Window, 10, 20, 100, 50);
    void* grandchild = NuCreateChildWindow(child, 5, 5, 10, 10);
    ASSERT_NE(grandchild, nullptr);

    // The sums spell out the path: parent origin, child offset, grandchild offset, then one pixel
    // inside.
    EXPECT_EQ(NuWindowFromPoint(OXPOINT{ 100 + 10 + 5 + 1, 50 + 20 + 5 + 1 }), grandchild);
    // 50,30 in the child lies beyond the grandchild, which ends at 15,15, so the child itself
    // answers.
    EXPECT_EQ(NuWindowFromPoint(OXPOINT{ 100 + 10 + 50, 50 + 20 + 30 }), child);
    EXPECT_EQ(NuWindowFromPoint(OXPOINT{ 100 + 300, 50 + 190 }), m_Window);
    // The right edge is not part of the window: x = 420 is the first column outside, 419 the last
    // inside.
    EXPECT_EQ(NuWindowFromPoint(OXPOINT{ 100 + 320, 50 }), nullptr);
    EXPECT_EQ(NuWindowFromPoint(OXPOINT{ 0, 0 }), nullptr);
}

TEST_F(NuWindowTest, SetParentMovesTheChildAndRefusesCycles)
{
    void* other = NuCreateWindow("Other", 500, 500, 100, 100);
    ASSERT_NE(other, nullptr);
    void* child = NuCreateChildWindow(m_Window, 10, 20, 30, 30);

    // The answer is the former parent. The child keeps its offset 10,20 and so moves on the screen
    // with its new parent, to 510,520.
    EXPECT_EQ(NuSetParent(child, other), m_Window);
    EXPECT_EQ(NuGetParent(child), other);
    ExpectRect(WindowRectOf(child), 510, 520, 540, 550);

    // A window cannot go below itself or its own descendants.
    void* grandchild = NuCreateChildWindow(child, 0, 0, 5, 5);
    EXPECT_EQ(NuSetParent(child, grandchild), nullptr);
    EXPECT_EQ(NuSetParent(child, child), nullptr);
    EXPECT_EQ(NuGetParent(child), other);

    // The child hangs below this window since the change of parent, so it and the grandchild go
    // too, while m_Window stays for the fixture to destroy.
    NuDestroyWindow(other);
    OXRECT rect;
    EXPECT_EQ(NuGetClientRect(child, &rect), 0) << "destroying a window destroys its children";
    EXPECT_EQ(NuGetClientRect(grandchild, &rect), 0);
}

TEST_F(NuWindowTest, UnknownHandlesAndNullPointersFail)
{
    // Its address is a valid pointer but no window handle, which tests more than null does.
    int notAWindow = 0;
    OXRECT rect;
    OXPOINT point{ 0, 0 };
    EXPECT_EQ(NuGetClientRect(&notAWindow, &rect), 0);
    EXPECT_EQ(NuGetWindowRect(nullptr, &rect), 0);
    EXPECT_EQ(NuGetClientRect(m_Window, nullptr), 0);
    EXPECT_EQ(NuClientToScreen(&notAWindow, &point), 0);
    EXPECT_EQ(NuScreenToClient(m_Window, nullptr), 0);
    EXPECT_EQ(NuMoveWindow(&notAWindow, 0, 0, 1, 1, 1), 0);
    EXPECT_EQ(NuSetParent(&notAWindow, m_Window), nullptr);
    EXPECT_EQ(NuCreateChildWindow(&notAWindow, 0, 0, 1, 1), nullptr);
    // An owner that is no window makes the box fail with 0; the next test shows that a null owner
    // is accepted.
    EXPECT_EQ(NuMessageBox(&notAWindow, "text", "caption", NU_MB_OK), 0);
}

TEST(NuMessageBoxTest, HeadlessRunAnswersWithTheDefaultButtonAndLogsTheText)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1); // never a box that waits for a person
    // The default button decides the answer: with yes, no and cancel, the third as default gives
    // cancel, and without a default flag the first button answers.
    const struct
    {
        unsigned type;
        int expected;
    } cases[] = {
        { NU_MB_OK, NU_IDOK },
        { NU_MB_OKCANCEL | NU_MB_ICONQUESTION, NU_IDOK },
        { NU_MB_OKCANCEL | NU_MB_DEFBUTTON2, NU_IDCANCEL },
        { NU_MB_YESNO | NU_MB_ICONWARNING, NU_IDYES },
        { NU_MB_YESNO | NU_MB_DEFBUTTON2, NU_IDNO },
        { NU_MB_YESNOCANCEL | NU_MB_DEFBUTTON3, NU_IDCANCEL },
        { NU_MB_ABORTRETRYIGNORE | NU_MB_DEFBUTTON2, NU_IDRETRY },
        { NU_MB_RETRYCANCEL, NU_IDRETRY },
        { NU_MB_CANCELTRYCONTINUE | NU_MB_DEFBUTTON3, NU_IDCONTINUE },
        { NU_MB_OK | NU_MB_DEFBUTTON3, NU_IDOK }, // no third button: the first
        { 0x7, 0 },                               // no such button set
    };
    for (const auto& testCase : cases) {
        // Captured anew for each case, so the text found belongs to this box and not to an earlier
        // one.
        testing::internal::CaptureStderr();
        EXPECT_EQ(NuMessageBox(nullptr, "Disk full \x80", "Saving", testCase.type), testCase.expected)
            << "type " << testCase.type;
        const std::string logged = testing::internal::GetCapturedStderr();
        if (testCase.expected != 0) {
            // The log has the caption, a colon and the text. Byte 0x80, the euro sign in
            // Windows-1252, must arrive as its UTF-8 form E2 82 AC.
            EXPECT_NE(logged.find("Saving: Disk full \xE2\x82\xAC"), std::string::npos) << logged;
        }
    }
}

// Zero lowers the counter by one and other values raise it by one, so 5 leads from -1 to 0, not to
// 4. The counter belongs to the process: the test needs it at 0 and leaves it there.
TEST(NuCursorTest, DisplayCounterCountsBothWays)
{
    EXPECT_EQ(NuShowCursor(0), -1);
    EXPECT_EQ(NuShowCursor(0), -2);
    EXPECT_EQ(NuShowCursor(1), -1);
    EXPECT_EQ(NuShowCursor(5), 0);
    EXPECT_EQ(NuShowCursor(1), 1);
    EXPECT_EQ(NuShowCursor(0), 0);
}

TEST(NuCursorTest, SetCursorAlwaysAnswersOne)
{
    void* window = NuCreateWindow("Cursor", 0, 0, 10, 10);
    EXPECT_EQ(NuSetCursor(NUCURSOR_BUSY), 1);
    EXPECT_EQ(NuSetCursor(NUCURSOR_BUSY), 1);
    EXPECT_EQ(NuSetCursor(NUCURSOR_MOVE), 1);
    // A value cast into the enumeration is answered like the named ones, as is a shape set twice.
    EXPECT_EQ(NuSetCursor(static_cast<NUCURSOR_POINTER>(4)), 1);
    EXPECT_EQ(NuSetCursor(NUCURSOR_NORMAL), 1);
    NuDestroyWindow(window);
}
