/*
 * Checks window placement on a headless display: display mode requests, the conditions under which
 * a window counts as full screen, and the rectangle that holds the cursor. The fixture makes a
 * captioned popup of 320 x 200 at 40,30 and notes the monitor's rectangle before a test changes
 * the mode. The tests drive that one window and read the outcome back as rectangles and flags.
 * Mode, cursor clip and class name would outlast a test, so the fixture takes them back after it.
 */
#include "NuWindowPlacement.h"
#include "NuDisplaySettings.h"
#include "NuWindow.h"
#include "NuWindowMessages.h"
#include "OxDisplay.h"
#include "OxDisplaySettings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Adds nothing to the default handling, so what the tests see comes from the window functions and
// not from the program's procedure.
intptr_t PlainProcedure(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    return NuDefWindowProc(window, message, wParam, lParam);
}

bool Same(const OXRECT& a, const OXRECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const OXRECT& rect)
{
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
           std::to_string(rect.bottom);
}

// Headless: the offscreen display is 1024 x 768 and offers the common modes.
class NuWindowPlacementTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(NuRegisterWindowClass("Placed Window", 0, PlainProcedure), 1);
        m_Window = NuCreateWindowEx(0, "Placed Window", "Placed", NU_WS_POPUP | NU_WS_CAPTION, 40, 30, 320, 200,
                                    nullptr, nullptr);
        ASSERT_NE(m_Window, nullptr);
        // Read before a test asks for a mode, so that it is the desktop to which a restore must
        // lead back.
        ASSERT_EQ(NuGetMonitorRect(m_Window, &m_Desktop), 1);
    }
    void TearDown() override
    {
        // Runs after a failed ASSERT in a test too. The window goes before its class, which would
        // otherwise still be in use.
        NuRestoreDisplaySettings();
        NuClipCursor(nullptr);
        NuDestroyWindow(m_Window);
        NuUnregisterWindowClass("Placed Window");
    }

    OXRECT Rect() const
    {
        OXRECT rect{};
        NuGetWindowRect(m_Window, &rect);
        return rect;
    }
    // A popup in the topmost band over the monitor, as a full-screen program places it.
    void Cover()
    {
        // Asks for the monitor again instead of using m_Desktop: after a change to 800 x 600 the
        // window must cover that size, not 1024 x 768.
        OXRECT monitor{};
        ASSERT_EQ(NuGetMonitorRect(m_Window, &monitor), 1);
        // The caption has to go, since a window with one does not count as full screen even over
        // the whole monitor.
        NuSetWindowStyle(m_Window, NU_WS_POPUP);
        ASSERT_EQ(NuSetWindowPos(m_Window, NU_HWND_TOPMOST, monitor.left, monitor.top, monitor.right - monitor.left,
                                 monitor.bottom - monitor.top, NU_SWP_FRAMECHANGED),
                  1);
    }

    void* m_Window = nullptr;
    OXRECT m_Desktop{};
};

} // namespace

TEST_F(NuWindowPlacementTest, ModeRequestsAreCheckedAndTheMonitorShowsTheModeAskedFor)
{
    EXPECT_TRUE(Same(m_Desktop, OXRECT{ 0, 0, 1024, 768 })) << Text(m_Desktop);
    // X11 and Wayland keep the desktop's depth: any depth asks for the size.
    EXPECT_EQ(NuChangeDisplaySettings(640, 480, 16), NU_DISP_CHANGE_SUCCESSFUL);
    OXRECT monitor{};
    ASSERT_EQ(NuGetMonitorRect(m_Window, &monitor), 1);
    EXPECT_TRUE(Same(monitor, OXRECT{ 0, 0, 640, 480 })) << Text(monitor);
    OxPlatform::DisplayMode requested;
    ASSERT_TRUE(OxPlatform::GetRequestedDisplayMode(0, requested));
    // The request above named 16 bits, yet the mode on record has 32: the depth was accepted but
    // not taken over.
    EXPECT_EQ(requested.bitsPerPixel, 32);

    // A size the display lacks, or no depth, changes nothing.
    EXPECT_EQ(NuChangeDisplaySettings(1000, 10, 32), NU_DISP_CHANGE_BADMODE);
    EXPECT_EQ(NuChangeDisplaySettings(800, 600, 0), NU_DISP_CHANGE_BADMODE);
    // A refused request leaves the mode set before it, 640 x 480, and does not drop back to the
    // desktop.
    ASSERT_EQ(NuGetMonitorRect(m_Window, &monitor), 1);
    EXPECT_TRUE(Same(monitor, OXRECT{ 0, 0, 640, 480 })) << Text(monitor);

    EXPECT_EQ(NuRestoreDisplaySettings(), NU_DISP_CHANGE_SUCCESSFUL);
    ASSERT_EQ(NuGetMonitorRect(m_Window, &monitor), 1);
    EXPECT_TRUE(Same(monitor, m_Desktop));
    EXPECT_EQ(NuGetMonitorRect(nullptr, &monitor), 0);
}

TEST_F(NuWindowPlacementTest, OnlyAPopupInTheTopmostBandOverTheWholeMonitorShowsFullScreen)
{
    // The first row meets the three conditions for full screen; each row after it breaks just one,
    // the last by a single line of pixels (767 instead of 768).
    struct Case
    {
        const char* name;
        uint32_t style;
        NU_WINDOW_INSERT_AFTER band;
        OXRECT rect;
        bool fullscreen;
    };
    const OXRECT whole = m_Desktop;
    const Case cases[] = {
        { "popup, topmost, whole monitor", NU_WS_POPUP, NU_HWND_TOPMOST, whole, true },
        { "with a caption", NU_WS_POPUP | NU_WS_CAPTION, NU_HWND_TOPMOST, whole, false },
        { "not topmost", NU_WS_POPUP, NU_HWND_NOTOPMOST, whole, false },
        { "part of the monitor", NU_WS_POPUP, NU_HWND_TOPMOST, OXRECT{ 0, 0, 1024, 767 }, false },
    };
    for (const Case& entry : cases) {
        NuSetWindowStyle(m_Window, entry.style);
        ASSERT_EQ(NuSetWindowPos(m_Window, entry.band, entry.rect.left, entry.rect.top,
                                 entry.rect.right - entry.rect.left, entry.rect.bottom - entry.rect.top, 0),
                  1);
        EXPECT_EQ(OxPlatform::IsWindowFullscreen(m_Window), entry.fullscreen) << entry.name;
        // The topmost bit follows the requested band alone, so it is also set for the two topmost
        // windows that are not full screen.
        EXPECT_EQ((NuGetWindowExStyle(m_Window) & NU_WS_EX_TOPMOST) != 0, entry.band == NU_HWND_TOPMOST) << entry.name;
        EXPECT_TRUE(Same(Rect(), entry.rect)) << entry.name << ": " << Text(Rect());
        // Back to a captioned window at its first place, so that the next case does not start from
        // full screen.
        NuSetWindowStyle(m_Window, NU_WS_POPUP | NU_WS_CAPTION);
        NuSetWindowPos(m_Window, NU_HWND_NOTOPMOST, 40, 30, 320, 200, 0);
        EXPECT_FALSE(OxPlatform::IsWindowFullscreen(m_Window)) << entry.name;
    }
}

TEST_F(NuWindowPlacementTest, AFullScreenWindowFollowsTheModeAndKeepsMovesForItsWindowedRectangle)
{
    Cover();
    ASSERT_TRUE(OxPlatform::IsWindowFullscreen(m_Window));
    EXPECT_EQ(NuChangeDisplaySettings(800, 600, 32), NU_DISP_CHANGE_SUCCESSFUL);
    // The mode change alone resized the window from 1024 x 768; no move was asked for.
    EXPECT_TRUE(Same(Rect(), OXRECT{ 0, 0, 800, 600 })) << Text(Rect());

    // A device that switches the same window meets the same state.
    EXPECT_TRUE(OxPlatform::SetWindowFullscreen(m_Window, true));
    EXPECT_TRUE(Same(Rect(), OXRECT{ 0, 0, 800, 600 })) << Text(Rect());

    // The move succeeds but is not shown. It is kept for later: 100,90 with size 300 x 250 becomes
    // 100,90,400,340 once full screen ends.
    ASSERT_EQ(NuMoveWindow(m_Window, 100, 90, 300, 250, 1), 1);
    EXPECT_TRUE(Same(Rect(), OXRECT{ 0, 0, 800, 600 })) << Text(Rect());
    EXPECT_TRUE(OxPlatform::SetWindowFullscreen(m_Window, false));
    EXPECT_TRUE(Same(Rect(), OXRECT{ 100, 90, 400, 340 })) << Text(Rect());

    // Leaving by placement: what the placement does not give, the window's
    // own rectangle gives.
    Cover();
    NuSetWindowStyle(m_Window, NU_WS_POPUP | NU_WS_CAPTION);
    // The four zeros are ignored because of the two flags. The windowed rectangle from the earlier
    // move comes back, so covering the monitor again has not overwritten it.
    ASSERT_EQ(NuSetWindowPos(m_Window, NU_HWND_NOTOPMOST, 0, 0, 0, 0, NU_SWP_NOMOVE | NU_SWP_NOSIZE), 1);
    EXPECT_FALSE(OxPlatform::IsWindowFullscreen(m_Window));
    EXPECT_TRUE(Same(Rect(), OXRECT{ 100, 90, 400, 340 })) << Text(Rect());
}

TEST_F(NuWindowPlacementTest, TheCursorIsHeldInAClientAreaAndMovesWithItsWindow)
{
    // In screen coordinates, and inside the window, which spans 40,30 to 360,230.
    OXRECT clip{ 50, 40, 200, 150 };
    ASSERT_EQ(NuClipCursor(&clip), 1);
    OXRECT held{};
    ASSERT_EQ(NuGetClipCursor(&held), 1);
    EXPECT_TRUE(Same(held, clip)) << Text(held);

    // The window goes 100 to the right and 100 down, and the clip goes with it: 50,40,200,150
    // becomes 150,140,300,250.
    NuMoveWindow(m_Window, 140, 130, 320, 200, 1);
    ASSERT_EQ(NuGetClipCursor(&held), 1);
    EXPECT_TRUE(Same(held, OXRECT{ 150, 140, 300, 250 })) << Text(held);

    // No window of the program holds this one: the cursor goes free.
    OXRECT outside{ 0, 0, 2000, 2000 };
    EXPECT_EQ(NuClipCursor(&outside), 0);
    EXPECT_EQ(NuGetClipCursor(&held), 0);
    ASSERT_EQ(NuClipCursor(&clip), 0); // the window has moved away from it
    // Inside the moved window, which now spans 140,130 to 460,330.
    OXRECT inside{ 150, 140, 160, 150 };
    ASSERT_EQ(NuClipCursor(&inside), 1);
    EXPECT_EQ(NuClipCursor(nullptr), 1);
    EXPECT_EQ(NuGetClipCursor(&held), 0);
}
