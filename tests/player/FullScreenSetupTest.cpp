/*
 * Tests how a driver and a screen mode are chosen, from the dialog's lists up to the player's
 * InitDriver. FixtureDrivers supplies the table whose indexes the expected numbers refer to. The
 * first tests run the dialog by itself, with a view that answers it, and read the choice back from
 * the settings it was given. The DriverChoiceTest cases go through the player, which opens the
 * dialog when the settings cannot be met and falls back to defaults when it is cancelled.
 */
#include "FixtureRenderManager.h"
#include "FullScreenSetupDialog.h"
#include "FullScreenSetupWindow.h"
#include "GamePlayer.h"
#include "OxDialog.h"
#include "OXRenderDriverDesc.h"
#include "OXRenderManager.h"
#include "PlayerLogger.h"
#include "PlayerSettings.h"
#include "PlayerTestSupport.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Answers the dialog with a script, counting how often it is shown.
class ScriptedView : public FullScreenSetupView
{
public:
    explicit ScriptedView(std::function<void(FullScreenSetupDialog&)> script) : m_Script(std::move(script)) {}
    void Interact(FullScreenSetupDialog& dialog) override
    {
        ++Shown;
        m_Script(dialog);
    }
    int Shown = 0;

private:
    std::function<void(FullScreenSetupDialog&)> m_Script;
};

// The expected mode indexes are positions in these lists. In the first driver 0 is 60 Hz, 1 is 85
// Hz, 2 is 16-bit, 3 is 8-bit, 4 is 640 x 480, and 5 repeats 1. Reordering the entries or adding
// one in the middle changes the numbers in the tests below.
std::vector<FixtureRenderManager::Driver> FixtureDrivers()
{
    return {
        {"Zeta Adapter",
         {{1024, 768, 32, 60}, {1024, 768, 32, 85}, {1024, 768, 16, 100}, {800, 600, 8, 60}, {640, 480, 32, 60},
          {1024, 768, 32, 85}}},
        {"alpha adapter", {{640, 480, 32, 0}, {1920, 1080, 32, 60}}},
        {"Empty Adapter", {}},
    };
}

// Turns a text into a position in a sorted list, which is what SelectDriver and SelectMode take.
// The first match wins, and -1 means the text is not listed.
int Position(const std::vector<FullScreenSetupDialog::Entry>& list, const char* text)
{
    for (size_t index = 0; index < list.size(); ++index)
        if (list[index].Text == text)
            return static_cast<int>(index);
    return -1;
}

class DriverChoiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        PlayerLog().SetConsole(nullptr);
        m_Player.renderManager = &m_RenderManager;
    }
    void TearDown() override
    {
        // Detach the manager before the player is destroyed. One test leaves the pointer on a
        // manager local to its body, which is gone by now.
        m_Player.renderManager = nullptr;
        PlayerLog().SetConsole(stdout);
    }

    // Declared before the player, so it is destroyed after it.
    FixtureRenderManager m_RenderManager{FixtureDrivers()};
    GamePlayer m_Player;
};

} // namespace

TEST(FullScreenSetupTest, ListsAreSortedWithTheirIndexesAndOfferNoEightBitModes)
{
    FixtureRenderManager renderManager(FixtureDrivers());
    PlayerSettings settings;
    settings.ScreenMode = 1;
    FullScreenSetupDialog dialog(&renderManager, settings);
    ScriptedView view([](FullScreenSetupDialog& shown) {
        const auto& drivers = shown.GetDrivers();
        ASSERT_EQ(drivers.size(), 3u);
        // The order ignores case: by bytes, "Zeta" would come before "alpha". Data keeps the
        // driver's index in the manager, so position 0 carries 1 and position 2 carries 0.
        EXPECT_EQ(drivers[0].Text, "alpha adapter");
        EXPECT_EQ(drivers[0].Data, 1);
        EXPECT_EQ(drivers[2].Text, "Zeta Adapter");
        EXPECT_EQ(shown.GetSelectedDriver(), 2); // settings Driver 0
        const auto& modes = shown.GetModes();
        // Six modes less the 8-bit one leave five; the repeated 85 Hz mode is listed twice.
        ASSERT_EQ(modes.size(), 5u);
        EXPECT_EQ(modes[0].Text, "1024 x 768 x 16 x 100Hz");
        EXPECT_EQ(Position(modes, "800 x 600 x 8 x 60Hz"), -1);
        // ScreenMode is an index into the driver's own list, not a position on show, so the
        // selection is checked through Data.
        EXPECT_EQ(modes[shown.GetSelectedMode()].Data, 1);
        EXPECT_EQ(shown.GetTopMode(), shown.GetSelectedMode());

        shown.SelectDriver(0);
        ASSERT_EQ(shown.GetModes().size(), 2u);
        EXPECT_EQ(shown.GetModes()[shown.GetSelectedMode()].Data, 1); // the mode of index 1 of this driver
        shown.SelectMode(Position(shown.GetModes(), "640 x 480 x 32 x 0Hz"));
        shown.Ok();
    });
    // Run writes the confirmed choice into the settings as indexes: list position 0 becomes Driver
    // 1, and the 0 Hz mode becomes ScreenMode 0.
    EXPECT_EQ(dialog.Run(view), FullScreenSetupDialog::Confirmed);
    EXPECT_EQ(settings.Driver, 1);
    EXPECT_EQ(settings.ScreenMode, 0);
    EXPECT_EQ(settings.Width, 640);
    EXPECT_EQ(settings.BitsPerPixel, 32);
}

TEST(FullScreenSetupTest, EndingWithoutAChoiceCancelsAndOkWithoutAModeKeepsTheCurrentOne)
{
    FixtureRenderManager renderManager(FixtureDrivers());
    PlayerSettings settings;
    settings.Width = 1024;
    ScriptedView cancel([](FullScreenSetupDialog& shown) { shown.Cancel(); });
    EXPECT_EQ(FullScreenSetupDialog(&renderManager, settings).Run(cancel), FullScreenSetupDialog::Cancelled);

    // OK with a driver but no mode confirms the driver and keeps the size.
    ScriptedView noMode([](FullScreenSetupDialog& shown) {
        shown.SelectDriver(0);
        shown.Ok();
    });
    // With -1 no mode is selected, and changing the driver in the script does not select one
    // either.
    settings.ScreenMode = -1;
    EXPECT_EQ(FullScreenSetupDialog(&renderManager, settings).Run(noMode), FullScreenSetupDialog::Confirmed);
    EXPECT_EQ(settings.Driver, 1);
    EXPECT_EQ(settings.Width, 1024);
    EXPECT_EQ(settings.ScreenMode, -1);

    ScriptedView silent([](FullScreenSetupDialog&) {});
    settings.Driver = 2; // no modes: the dialog cannot open
    EXPECT_EQ(FullScreenSetupDialog(&renderManager, settings).Run(silent), FullScreenSetupDialog::Cancelled);
    EXPECT_EQ(silent.Shown, 0);
    // A manager without drivers has nothing to list, so this run is cancelled as well.
    FixtureRenderManager none({});
    EXPECT_EQ(FullScreenSetupDialog(&none, settings).Run(silent), FullScreenSetupDialog::Cancelled);
}

TEST(FullScreenSetupTest, TheDrawnViewShowsTheListsAndTakesTheUsersChoice)
{
    constexpr int DriverList = 1007;
    constexpr int ModeList = 1008;
    FixtureRenderManager renderManager(FixtureDrivers());
    PlayerSettings settings;
    settings.ScreenMode = 1;
    std::vector<std::string> shownModes;
    FullScreenSetupWindow drawn([&shownModes](OxPlatform::Dialog& view) {
        ASSERT_EQ(view.GetItemCount(DriverList), 3);
        EXPECT_EQ(view.GetItemText(DriverList, 0), "alpha adapter");
        EXPECT_EQ(view.GetItemText(DriverList, view.GetSelection(DriverList)), "Zeta Adapter");
        ASSERT_EQ(view.GetItemCount(ModeList), 5);
        EXPECT_EQ(view.GetItemText(ModeList, view.GetSelection(ModeList)), "1024 x 768 x 32 x 85Hz");
        // Another driver: its modes replace the first one's.
        ASSERT_TRUE(view.Focus(DriverList));
        view.PressKey(OxPlatform::DialogKey::Home);
        // Read after the key press, when the mode list has been filled again for the new driver.
        for (int position = 0; position < view.GetItemCount(ModeList); ++position)
            shownModes.push_back(view.GetItemText(ModeList, position));
        view.PressKey(OxPlatform::DialogKey::Tab);
        // End takes the last mode, 640 x 480, because the list is sorted as text and "1920" comes
        // before "640". That mode has index 0 in the driver's own list.
        view.PressKey(OxPlatform::DialogKey::End);
        view.PressKey(OxPlatform::DialogKey::Enter);
    });
    EXPECT_EQ(FullScreenSetupDialog(&renderManager, settings).Run(drawn), FullScreenSetupDialog::Confirmed);
    EXPECT_EQ(shownModes, (std::vector<std::string>{"1920 x 1080 x 32 x 60Hz", "640 x 480 x 32 x 0Hz"}));
    EXPECT_EQ(settings.Driver, 1);
    EXPECT_EQ(settings.ScreenMode, 0);
    EXPECT_EQ(settings.Width, 640);

    // Without a screen it answers as OK would, with what it shows.
    settings.Driver = 0;
    // Index 4 of the first driver is 640 x 480 x 32 at 60 Hz, and it must come back unchanged.
    settings.ScreenMode = 4;
    FullScreenSetupWindow headless;
    EXPECT_EQ(FullScreenSetupDialog(&renderManager, settings).Run(headless), FullScreenSetupDialog::Confirmed);
    EXPECT_EQ(settings.Driver, 0);
    EXPECT_EQ(settings.Width, 640);
    EXPECT_EQ(settings.ScreenMode, 4);
    // A user who leaves without an answer has cancelled.
    FullScreenSetupWindow silent([](OxPlatform::Dialog&) {});
    EXPECT_EQ(FullScreenSetupDialog(&renderManager, settings).Run(silent), FullScreenSetupDialog::Cancelled);
}

TEST_F(DriverChoiceTest, TheHighestRefreshRateOfTheExactModeIsChosen)
{
    // Indexes 0, 1 and 5 match in size and depth, at 60, 85 and 85 Hz. The highest rate wins, and
    // the earlier index wins the tie.
    EXPECT_EQ(m_Player.FindScreenMode(1024, 768, 32, 0), 1);
    EXPECT_EQ(m_Player.FindScreenMode(1024, 768, 16, 0), 2);
    // The depth must match exactly: no 24-bit mode exists, and a 32-bit one does not stand in for
    // it.
    EXPECT_EQ(m_Player.FindScreenMode(1024, 768, 24, 0), -1);
    // A rate of 0 Hz still counts as a match, so the search must not treat 0 as nothing found.
    EXPECT_EQ(m_Player.FindScreenMode(640, 480, 32, 1), 0);
    // A driver index past the end gives -1, the same answer as a missing mode.
    EXPECT_EQ(m_Player.FindScreenMode(640, 480, 32, 7), -1);
}

TEST_F(DriverChoiceTest, ManualSetupShowsTheDialogOnceAndSavesTheChoice)
{
    ScriptedView pick([](FullScreenSetupDialog& shown) {
        shown.SelectDriver(Position(shown.GetDrivers(), "alpha adapter"));
        shown.SelectMode(Position(shown.GetModes(), "1920 x 1080 x 32 x 60Hz"));
        shown.Ok();
    });
    m_Player.SetFullScreenSetupView(&pick);
    m_Player.settings.ManualSetup = true;
    // The request is set in both copies of the settings and must be cleared in both, or the dialog
    // would open again at the next start.
    m_Player.savedSettings.ManualSetup = true;
    ASSERT_TRUE(m_Player.InitDriver());
    EXPECT_EQ(pick.Shown, 1);
    EXPECT_FALSE(m_Player.settings.ManualSetup);
    EXPECT_FALSE(m_Player.savedSettings.ManualSetup);
    EXPECT_EQ(m_Player.savedSettings.Driver, 1);
    EXPECT_EQ(m_Player.savedSettings.Width, 1920);
    EXPECT_EQ(m_Player.settings.ScreenMode, 1);
    // The second call finds the chosen mode and no request for the dialog, so the count stays at
    // 1.
    ASSERT_TRUE(m_Player.InitDriver());
    EXPECT_EQ(pick.Shown, 1);
}

TEST_F(DriverChoiceTest, AnUnknownDriverOrFullScreenModeFallsBackToTheDefaultsWhenTheDialogIsCancelled)
{
    ScriptedView cancel([](FullScreenSetupDialog& shown) { shown.Cancel(); });
    m_Player.SetFullScreenSetupView(&cancel);
    m_Player.settings.FullScreen = true;
    // There are three drivers, so index 5 names none and the dialog is opened.
    m_Player.settings.Driver = 5;
    m_Player.settings.Width = 1280;
    ASSERT_TRUE(m_Player.InitDriver());
    EXPECT_EQ(cancel.Shown, 1);
    EXPECT_EQ(m_Player.settings.Driver, 0);
    EXPECT_EQ(m_Player.settings.ScreenMode, 4); // 640 x 480 x 32 of the first driver
    EXPECT_EQ(m_Player.savedSettings.Driver, 0);
    EXPECT_EQ(m_Player.savedSettings.Width, 640);
    EXPECT_EQ(m_Player.savedSettings.Height, 480);
    EXPECT_EQ(m_Player.savedSettings.BitsPerPixel, 32);

    m_Player.settings.Driver = 1;
    m_Player.settings.Width = 1024;
    m_Player.settings.Height = 768;
    ASSERT_TRUE(m_Player.InitDriver()); // no 1024 x 768 on the second driver
    EXPECT_EQ(cancel.Shown, 2);
    EXPECT_EQ(m_Player.settings.Driver, 0);
    EXPECT_EQ(m_Player.settings.Width, 640);

    // The default of 640 x 480 x 32 is missing here too, so nothing is left to fall back to and
    // InitDriver fails.
    FixtureRenderManager noDefault({{"Tiny", {{320, 240, 32, 60}}}});
    m_Player.renderManager = &noDefault;
    m_Player.settings.Width = 1024;
    EXPECT_FALSE(m_Player.InitDriver());
    FixtureRenderManager none({});
    m_Player.renderManager = &none;
    EXPECT_FALSE(m_Player.InitDriver());
}

TEST_F(DriverChoiceTest, AWindowWithinTheWorkAreaNeedsNoModeOfItsSize)
{
    ScriptedView pick([](FullScreenSetupDialog& shown) {
        shown.SelectMode(Position(shown.GetModes(), "640 x 480 x 32 x 60Hz"));
        shown.Ok();
    });
    m_Player.SetFullScreenSetupView(&pick);
    const OXRECT area = GamePlayer::WorkArea();
    // The first case needs a desktop that holds an 800 x 600 window; on a smaller one its
    // expectations would not apply.
    ASSERT_GE(area.right - area.left, 800);
    ASSERT_GE(area.bottom - area.top, 600);
    const struct {
        int Width;
        int Height;
        bool FullScreen;
        int Shown;      // the dialog's showings so far
        int ScreenMode; // after the choice
        int ChosenWidth;
    } cases[] = {
        {800, 600, false, 0, -1, 800},       // no such mode: the window needs none
        {1024, 768, false, 0, 1, 1024},     // the size's mode stays the screen mode
        {800, 600, true, 1, 4, 640},        // full screen keeps the mode rules
        {area.right - area.left + 1, 600, false, 2, 4, 640}, // wider than the desktop
    };
    // The cases share one player, so the count of showings runs on from case to case: 0, 0, 1, 2.
    // Each case sets the size and FullScreen again because the dialog's choice has overwritten the
    // size. The 800 x 600 mode is 8-bit and does not match the 32-bit search, which is why the
    // first case ends with ScreenMode -1.
    for (const auto& test : cases) {
        m_Player.settings.Width = test.Width;
        m_Player.settings.Height = test.Height;
        m_Player.settings.FullScreen = test.FullScreen;
        ASSERT_TRUE(m_Player.InitDriver()) << test.Width << " x " << test.Height;
        EXPECT_EQ(pick.Shown, test.Shown) << test.Width << " x " << test.Height;
        EXPECT_EQ(m_Player.settings.ScreenMode, test.ScreenMode) << test.Width << " x " << test.Height;
        EXPECT_EQ(m_Player.settings.Width, test.ChosenWidth) << test.Width << " x " << test.Height;
    }
}
