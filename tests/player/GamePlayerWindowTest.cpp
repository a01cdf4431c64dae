// The player's window procedure through the message layer, headless: SDL
// events pushed and messages posted or sent as the system and the game's
// blocks send them.
#include "FixtureRenderManager.h"
#include "GamePlayerFixture.h"
#include "NuCursorPosition.h"
#include "NuDisplaySettings.h"
#include "NuDebugOutput.h"
#include "NuWindow.h"
#include "NuWindowPlacement.h"
#include "OX2dEntity.h"
#include "OX3dObject.h"
#include "OXBeObject.h"
#include "OXMessage.h"
#include "OXMessageManager.h"
#include "OXRenderManager.h"
#include "OxWindow.h"
#include "PlayerMessage.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

namespace {

constexpr uintptr_t VirtualKeyEnter = 0x0D;
constexpr uintptr_t VirtualKeyF4 = 0x73;

// The input manager's pause, as it tells the debugger channel.
std::vector<std::string>& DebugTexts()
{
    // The handler set in SetUp has no capture, so it reaches the texts through this function. The
    // list outlives a single test and has to be cleared by the next one.
    static std::vector<std::string> texts;
    return texts;
}

// Adds what the window tests need to see: the debugger texts and counters for the two dialogs. Its
// helpers reach the window procedure in two ways, directly through Send or through the queue with
// RunQueued.
class GamePlayerWindowTest : public GamePlayerFixture
{
protected:
    void SetUp() override
    {
        GamePlayerFixture::SetUp();
        DebugTexts().clear();
        NuSetDebugOutputHandler([](const char* text, void*) { DebugTexts().push_back(text); }, nullptr);
        // Returning false counts the opening but confirms nothing, so the dialog changes no
        // settings unless a test sets another one.
        m_Player.SetConfigurationDialog([this](PlayerSettings&) {
            ++m_ConfigurationDialogs;
            return false;
        });
        m_Player.SetAboutBox([this] { ++m_AboutBoxes; });
    }
    void TearDown() override
    {
        // Taken away before the base class shuts the player down, so nothing said during shutdown
        // lands in the list.
        NuSetDebugOutputHandler(nullptr, nullptr);
        GamePlayerFixture::TearDown();
    }

    // Started and playing a level of two cameras.
    void Start()
    {
        // The order matters: WriteScene saves through the context that Init creates, and Load
        // reads the file it wrote.
        ASSERT_TRUE(Init());
        WriteScene("scene.olc");
        ASSERT_TRUE(m_Player.Load("scene.olc"));
        m_Player.Play();
    }
    // A sent message runs the window procedure at once and gives back its result. It passes by the
    // queue, and with it the accelerator table.
    intptr_t Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0)
    {
        return NuSendMessage(m_Player.mainWindow, message, wParam, lParam);
    }
    // Runs the frame loop over what waits in the queue, then returns.
    void RunQueued()
    {
        // The quit is posted behind everything that already waits, so Run handles those messages
        // and pushed events before it ends.
        NuPostQuitMessage(0);
        m_Player.Run();
    }
    void PushKey(SDL_Keycode symbol, SDL_Scancode scancode, Uint16 modifiers)
    {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        // The event names its window by the SDL id, so the window behind the player's handle has
        // to be looked up first.
        event.key.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(OxPlatform::NativeWindowOf(m_Player.mainWindow)));
        event.key.keysym.sym = symbol;
        event.key.keysym.scancode = scancode;
        event.key.keysym.mod = modifiers;
        // SDL gives 1 when the event was queued and 0 when a filter dropped it.
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // False as well when there is no render context, so it can be asked at any stage.
    bool IsFullScreen() { return m_Player.renderContext && m_Player.renderContext->IsFullScreen() == 1; }
    // The client rectangle starts at 0, 0, so its right and bottom are the width and height.
    OXRECT ClientSize()
    {
        OXRECT client{};
        NuGetClientRect(m_Player.mainWindow, &client);
        return client;
    }
    // Counts over the log of the whole test, start included; callers compare with an earlier count
    // or allow for what the start wrote.
    int Count(const std::string& text)
    {
        const std::string console = Console();
        int count = 0;
        for (size_t at = console.find(text); at != std::string::npos; at = console.find(text, at + 1))
            ++count;
        return count;
    }

    int m_ConfigurationDialogs = 0;
    int m_AboutBoxes = 0;
};

} // namespace

TEST_F(GamePlayerWindowTest, MovesSizesPaintingAndTheSmallestSize)
{
    m_Settings.ClipCursor = true;
    Start();
    // With 0 frames the recorder never ends a loop and only notes what is drawn.
    RecordingManager* recording = new RecordingManager(m_Player.context, 0, false);

    ASSERT_EQ(NuMoveWindow(m_Player.mainWindow, 50, 60, 640, 480, 1), 1);
    // The message sent here carries zeros, so the position has to be read from the window itself.
    // It goes into the running and the saved settings alike.
    EXPECT_EQ(Send(NU_WM_MOVE), 0);
    EXPECT_EQ(m_Player.settings.X, 50);
    EXPECT_EQ(m_Player.savedSettings.Y, 60);

    // The clip is lifted first, so only the size message can bring it back, around the window at
    // its new place.
    NuClipCursor(nullptr);
    Send(NU_WM_SIZE);
    OXRECT clip{};
    ASSERT_EQ(NuGetClipCursor(&clip), 1);
    EXPECT_EQ(clip.left, 50);
    EXPECT_EQ(clip.right - clip.left, 640);

    Send(NU_WM_PAINT);
    // No loop runs in this test, so the paint handler drew this frame itself. The missing P shows
    // that painting does not advance the behaviours.
    EXPECT_EQ(recording->Steps, "R");

    // The limits start at zero, so the values checked below were written by the handler through
    // the pointer in lParam.
    NuWindowSizeLimits limits{0, 0};
    Send(NU_WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&limits));
    EXPECT_EQ(limits.MinimumTrackWidth, 640);
    EXPECT_EQ(limits.MinimumTrackHeight, 480);

    // Fullscreen: moves leave the windowed position, paints draw nothing.
    m_Player.GoFullScreen(false);
    ASSERT_TRUE(IsFullScreen());
    Send(NU_WM_MOVE);
    Send(NU_WM_PAINT);
    EXPECT_EQ(m_Player.settings.X, 50);
    EXPECT_EQ(recording->Steps, "R");
}

TEST_F(GamePlayerWindowTest, SystemKeysAndCommandsActOnceAndOtherAltKeysAreLeftAlone)
{
    Start();
    // Each row holds a message and the state expected after it. The dialog counts are running
    // totals, so the rows depend on their order.
    struct Case {
        uint32_t message;
        uintptr_t wParam;
        intptr_t result;
        bool fullScreen;
        int configurationDialogs;
        int aboutBoxes;
    };
    // Enter goes fullscreen and a second Enter comes back. C brings the configuration count to 1
    // and command 133 brings it to 2, while 129 opens the about box. X, the space and command 134,
    // which lacks the accelerator flag, change nothing.
    const Case cases[] = {
        {NU_WM_SYSKEYDOWN, VirtualKeyEnter, 0, true, 0, 0},
        {NU_WM_SYSKEYDOWN, VirtualKeyEnter, 0, false, 0, 0},
        {NU_WM_SYSKEYDOWN, 'C', 1, false, 1, 0},
        {NU_WM_SYSKEYDOWN, 'X', 0, false, 1, 0},
        {NU_WM_SYSKEYDOWN, ' ', 0, false, 1, 0},
        {NU_WM_COMMAND, NU_ACCELERATOR_COMMAND | 129, 0, false, 1, 1},
        {NU_WM_COMMAND, NU_ACCELERATOR_COMMAND | 133, 0, false, 2, 1},
        {NU_WM_COMMAND, 134, 0, false, 2, 1},
    };
    for (const Case& entry : cases) {
        // Bit 29 of lParam is the context code of a key message, set while Alt is held down.
        EXPECT_EQ(Send(entry.message, entry.wParam, intptr_t(1) << 29), entry.result) << entry.wParam;
        EXPECT_EQ(IsFullScreen(), entry.fullScreen) << entry.wParam;
        EXPECT_EQ(m_ConfigurationDialogs, entry.configurationDialogs) << entry.wParam;
        EXPECT_EQ(m_AboutBoxes, entry.aboutBoxes) << entry.wParam;
    }
    EXPECT_FALSE(m_Player.savedSettings.FullScreen);

    // F4 asks the player to exit, in a message of its own.
    DrainMessages();
    // The queue was emptied just before, so the one message found below is the one this key
    // posted.
    EXPECT_EQ(Send(NU_WM_SYSKEYDOWN, VirtualKeyF4, intptr_t(1) << 29), 1);
    // The window still stands: the key handler only posts the exit and does not destroy the window
    // while it is handling a message for it.
    EXPECT_NE(m_Player.mainWindow, nullptr);
    NuWindowMessage waiting;
    ASSERT_EQ(NuPeekMessage(&waiting, 1), 1);
    EXPECT_EQ(waiting.Message, static_cast<uint32_t>(PLAYER_MESSAGE_EXITTOSYSTEM));
    EXPECT_EQ(waiting.Window, m_Player.mainWindow);
}

// One press of Alt, Shift and C opens the configuration dialog once: the
// press goes either to the accelerator table or to the window, never both.
TEST_F(GamePlayerWindowTest, AltShiftCOpensTheConfigurationDialogOnce)
{
    Start();
    // Pushed as SDL events rather than sent, because only what the loop takes from the queue meets
    // the accelerator table. A press handled in both places would count 2 below.
    PushKey(SDLK_c, SDL_SCANCODE_C, KMOD_LALT | KMOD_LSHIFT);
    PushKey(SDLK_SLASH, SDL_SCANCODE_SLASH, KMOD_LALT);
    RunQueued();
    EXPECT_EQ(m_ConfigurationDialogs, 1);
    EXPECT_EQ(m_AboutBoxes, 1);

    // Confirmed, it tells that the change waits for the next start.
    m_Player.SetConfigurationDialog([](PlayerSettings& saved) {
        // The dialog is handed the saved settings, so the new width shows there while the running
        // settings keep 640.
        saved.Width = 800;
        return true;
    });
    EXPECT_TRUE(m_Player.OpenConfigDialog());
    EXPECT_EQ(m_Player.savedSettings.Width, 800);
    EXPECT_EQ(m_Player.settings.Width, 640);
}

TEST_F(GamePlayerWindowTest, ClosingDestroysTheMainWindowAndEndsTheLoop)
{
    m_Settings.ClipCursor = true;
    Start();
    // The size message sets the clip, so that there is one for the close to release.
    Send(NU_WM_SIZE);
    OXRECT clip{};
    ASSERT_EQ(NuGetClipCursor(&clip), 1);
    EXPECT_EQ(Send(NU_WM_CLOSE), 0);
    EXPECT_EQ(m_Player.mainWindow, nullptr);
    // Zero means that no clip is left; otherwise the cursor would stay confined to a window that
    // is gone.
    EXPECT_EQ(NuGetClipCursor(&clip), 0);
    NuWindowMessage message;
    // The loop has not run, so the quit posted during the close is still waiting.
    ASSERT_EQ(NuPeekMessage(&message, 1), 1);
    EXPECT_EQ(message.Message, static_cast<uint32_t>(NU_WM_QUIT));
}

TEST_F(GamePlayerWindowTest, LosingTheForegroundPausesInputAndLeavesFullscreenUntilItComesBack)
{
    Start();
    // Drops what the start may have said, so exactly one pause and one return remain to compare.
    DebugTexts().clear();
    // wParam 0 says that the foreground is lost, 1 that it is back.
    Send(NU_WM_ACTIVATEAPP, 0);
    EXPECT_EQ(m_Player.state, GamePlayer::Inactive);
    Send(NU_WM_ACTIVATEAPP, 1);
    EXPECT_EQ(m_Player.state, GamePlayer::Playing);
    EXPECT_EQ(DebugTexts(), (std::vector<std::string>{"InputManager Paused", "InputManager Un-Paused"}));
    // The window was not fullscreen when the foreground was lost, so the return must not make it
    // so.
    EXPECT_FALSE(IsFullScreen());

    // Fullscreen that the user did not save: left and taken again, and the
    // saved setting stays as it was.
    m_Player.GoFullScreen(false);
    ASSERT_TRUE(IsFullScreen());
    Send(NU_WM_ACTIVATEAPP, 0);
    EXPECT_FALSE(IsFullScreen());
    EXPECT_FALSE(m_Player.settings.FullScreen);
    // A second loss in a row finds the player already out of fullscreen. It must not overwrite the
    // remembered flag, or the return would stay in the window.
    Send(NU_WM_ACTIVATEAPP, 0);
    EXPECT_TRUE(m_Player.fullscreenBeforeDeactivation);
    Send(NU_WM_ACTIVATEAPP, 1);
    EXPECT_TRUE(IsFullScreen());
    EXPECT_TRUE(m_Player.settings.FullScreen);
    EXPECT_FALSE(m_Player.savedSettings.FullScreen);
    EXPECT_EQ(m_Player.state, GamePlayer::Playing);

    // Back in the window, a second return does not go fullscreen.
    m_Player.StopFullScreen(false);
    // This loss starts from the window, so the flag remembered in the earlier round must not carry
    // over to the return.
    Send(NU_WM_ACTIVATEAPP, 0);
    Send(NU_WM_ACTIVATEAPP, 1);
    EXPECT_FALSE(IsFullScreen());

    DebugTexts().clear();
    // With this setting input goes on in the background, so neither the pause nor the return is
    // told to the input manager.
    m_Player.settings.AlwaysHandleInput = true;
    Send(NU_WM_ACTIVATEAPP, 0);
    Send(NU_WM_ACTIVATEAPP, 1);
    EXPECT_TRUE(DebugTexts().empty());

    // Before the player is up, activation changes nothing.
    m_Player.state = GamePlayer::NotInitialized;
    Send(NU_WM_ACTIVATEAPP, 0);
    EXPECT_EQ(m_Player.state, GamePlayer::NotInitialized);
    // Put back so that Shutdown in TearDown meets the state it would have in a normal run.
    m_Player.state = GamePlayer::Playing;
}

TEST_F(GamePlayerWindowTest, AbortExitsThroughExitToSystem)
{
    Start();
    NuPostMessage(m_Player.mainWindow, PLAYER_MESSAGE_ABORT, 12, 1);
    RunQueued();
    EXPECT_TRUE(Logged("[ERROR]: Exception in the OLC - Abort"));
    // After logging, the abort ends as an exit does, with the main window destroyed.
    EXPECT_EQ(m_Player.mainWindow, nullptr);
}

TEST_F(GamePlayerWindowTest, ExitToSystemLeavesFullscreenButKeepsTheSettingItHad)
{
    m_Settings.FullScreen = true;
    Start();
    ASSERT_TRUE(IsFullScreen());
    NuPostMessage(m_Player.mainWindow, PLAYER_MESSAGE_EXITTOSYSTEM, 0, 0);
    RunQueued();
    EXPECT_EQ(m_Player.mainWindow, nullptr);
    // Leaving fullscreen is only a step of the exit here. If it were kept as a choice, the next
    // run would start in a window.
    EXPECT_TRUE(m_Player.settings.FullScreen);
    EXPECT_TRUE(m_Player.savedSettings.FullScreen); // as the run started
}

TEST_F(GamePlayerWindowTest, RestartAndLoadTakeTheirCompositionAndAFailedRestartEndsTheLoop)
{
    Start();
    ASSERT_FALSE(m_Player.loadedComposition.empty());
    // The start has already logged this line, so the restart is measured against the count so far.
    const int playing = Count("Game is playing.");
    NuPostMessage(m_Player.mainWindow, PLAYER_MESSAGE_RESTARTCOMPOSITION, 0, 0);
    RunQueued();
    EXPECT_EQ(Count("Game is playing."), playing + 1);
    EXPECT_EQ(m_Player.state, GamePlayer::Playing);

    // The name lives in the sender's memory; one without its end is read
    // no further than the interface manager's field.
    OXContext* context = m_Player.context;
    // Made in the running context only to be saved. The later load reads it back from the file,
    // and its name shows which composition is current.
    OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Other Level"));
    OXObjectArray saved;
    saved.InsertRear(level);
    ASSERT_EQ(context->Save((m_Folder / "other.olc").c_str(), &saved, 0xFFFFFFFF), OX_OK);
    // The buffer is as long as the manager's field and filled with x, so the bytes behind the
    // copied name are not zero and the reader has to stop at the terminator.
    std::vector<char> name(InterfaceManager::OlcNameSize, 'x');
    std::strcpy(name.data(), "other.olc");
    // The message carries the address, not the text, so the buffer must stay alive and unchanged
    // until the queue has run.
    NuPostMessage(m_Player.mainWindow, PLAYER_MESSAGE_LOADCOMPOSITION, reinterpret_cast<uintptr_t>(name.data()), 0);
    RunQueued();
    ASSERT_NE(m_Player.context->GetCurrentLevel(), nullptr);
    EXPECT_STREQ(m_Player.context->GetCurrentLevel()->GetName(), "Other Level");
    // Now there is no terminator at all. The name in the log is one character shorter than the
    // field, which leaves room for the terminator in the player's copy.
    std::fill(name.begin(), name.end(), 'x');
    NuPostMessage(m_Player.mainWindow, PLAYER_MESSAGE_LOADCOMPOSITION, reinterpret_cast<uintptr_t>(name.data()), 0);
    RunQueued();
    EXPECT_TRUE(Logged("[ERROR]: Failed to resolve filename " + std::string(InterfaceManager::OlcNameSize - 1, 'x')));

    // 1531 and the frame-rate request have no effect.
    EXPECT_EQ(Send(1531), 0);
    EXPECT_EQ(Send(PLAYER_MESSAGE_LIMITFRAMERATE, 30), 0);

    // This is the composition that was loaded last; without its file the restart has nothing to
    // read.
    std::filesystem::remove(m_Folder / "other.olc");
    NuPostMessage(m_Player.mainWindow, PLAYER_MESSAGE_RESTARTCOMPOSITION, 0, 0);
    RunQueued();
    EXPECT_EQ(m_Player.mainWindow, nullptr);
}

TEST_F(GamePlayerWindowTest, EachLoadGivesTheManagerAFreshRecordAndKeepsItsInstalledArrays)
{
    Start();
    auto* interfaceManager =
        static_cast<InterfaceManager*>(m_Player.context->GetManagerByGuid(BF_INTERFACE_MANAGER_GUID));
    ASSERT_NE(interfaceManager, nullptr);
    // An array put in by hand serves as a mark: it must outlast both loads, while the game record
    // is replaced each time.
    COrlaArray installed;
    installed.FileName = "scene.olc";
    installed.ArrayName = "Scores";
    installed.Elements.resize(1);
    installed.Elements[0].Value = 900;
    interfaceManager->ArrayList.Arrays.push_back(installed);
    ASSERT_NE(interfaceManager->GameInfo, nullptr);
    // A score other than 0 tells the old record from a fresh one after the restart.
    interfaceManager->GameInfo->GameScore = 5;

    NuPostMessage(m_Player.mainWindow, PLAYER_MESSAGE_RESTARTCOMPOSITION, 0, 0);
    RunQueued();
    ASSERT_NE(interfaceManager->GameInfo, nullptr);
    EXPECT_EQ(interfaceManager->GameInfo->GameScore, 0);
    EXPECT_STREQ(interfaceManager->GameInfo->OlcFile, "scene.olc");

    OXContext* context = m_Player.context;
    OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Other Level"));
    OXObjectArray saved;
    saved.InsertRear(level);
    ASSERT_EQ(context->Save((m_Folder / "other.olc").c_str(), &saved, 0xFFFFFFFF), OX_OK);
    std::strcpy(interfaceManager->OlcName, "other.olc");
    // The address passed is the manager's own field, so the load reads the name from the object it
    // also gives a new record.
    NuPostMessage(m_Player.mainWindow, PLAYER_MESSAGE_LOADCOMPOSITION, reinterpret_cast<uintptr_t>(interfaceManager->OlcName), 0);
    RunQueued();
    ASSERT_NE(interfaceManager->GameInfo, nullptr);
    EXPECT_STREQ(interfaceManager->GameInfo->OlcFile, "other.olc");
    ASSERT_EQ(interfaceManager->ArrayList.Arrays.size(), 1u);
    EXPECT_EQ(interfaceManager->ArrayList.Arrays[0].Elements[0].Value, 900u);

    // A record deleted by the game's blocks is neither used nor deleted
    // again: the restart takes the player's own copy of the name.
    interfaceManager->DeleteGameInfo();
    // With the record gone, the current level's name below shows that the restart still found
    // other.olc.
    NuPostMessage(m_Player.mainWindow, PLAYER_MESSAGE_RESTARTCOMPOSITION, 0, 0);
    RunQueued();
    EXPECT_STREQ(m_Player.context->GetCurrentLevel()->GetName(), "Other Level");
    ASSERT_NE(interfaceManager->GameInfo, nullptr);
    // Deleted once more, so that Shutdown also meets a manager without a record and must not free
    // the old one again.
    interfaceManager->DeleteGameInfo();
    m_Player.Shutdown();
}

TEST_F(GamePlayerWindowTest, WithoutTheGamesInterfaceLibraryARestartLoadsTheStartingComposition)
{
    // No such folder exists, so the interface manager is not registered, as the check after the
    // start confirms.
    m_Settings.SetPath(PlayerPathBuildingBlocks, (m_Folder / "NoBuildingBlocks").c_str());
    // Without the manager there is no game record to take the name from, so the settings have to
    // name the composition for the restart.
    m_Settings.SetPath(PlayerPathComposition, "scene.olc");
    Start();
    ASSERT_EQ(m_Player.context->GetManagerByGuid(BF_INTERFACE_MANAGER_GUID), nullptr);
    NuPostMessage(m_Player.mainWindow, PLAYER_MESSAGE_RESTARTCOMPOSITION, 0, 0);
    RunQueued();
    EXPECT_NE(m_Player.mainWindow, nullptr);
    // One line comes from the start and one from the restart.
    EXPECT_EQ(Count("Game is playing."), 2);
    EXPECT_STREQ(m_Player.context->GetCurrentLevel()->GetName(), "Scene Level");
}

TEST_F(GamePlayerWindowTest, ChangeScreenModeTakesAModeOfTheDriverAndResizesWindowAndRenderContext)
{
    Start();
    // One driver with three modes, so driver 0 and modes 0 to 2 are valid. The third mode differs
    // from the others in colour depth.
    FixtureRenderManager modes({{"Fixture Driver", {{640, 480, 32, 60}, {800, 600, 32, 60}, {1024, 768, 16, 60}}}});
    // The real manager is kept and put back at the end: modes is a local object and is gone before
    // TearDown shuts the player down.
    OXRenderManager* renderManager = m_Player.renderManager;
    m_Player.renderManager = &modes;
    auto* interfaceManager =
        static_cast<InterfaceManager*>(m_Player.context->GetManagerByGuid(BF_INTERFACE_MANAGER_GUID));
    ASSERT_NE(interfaceManager, nullptr);

    // 3 lies just past the last mode and -1 just below the first. The negative one arrives as a
    // huge unsigned wParam and must still be refused.
    for (const int refused : {3, -1})
        EXPECT_EQ(Send(PLAYER_MESSAGE_CHANGESCREENMODE, static_cast<uintptr_t>(refused), 0), 0) << refused;
    EXPECT_EQ(Send(PLAYER_MESSAGE_CHANGESCREENMODE, 1, 4), 0); // no such driver
    // Two refused modes and one refused driver; none of them may touch the settings.
    EXPECT_EQ(Count("[ERROR]: Failed to change screen mode."), 3);
    EXPECT_EQ(m_Player.settings.Width, 640);

    // wParam holds the mode and lParam the driver: mode 1 is 800 x 600. Window, render context,
    // both sets of settings and the interface manager must all agree on it afterwards.
    EXPECT_EQ(Send(PLAYER_MESSAGE_CHANGESCREENMODE, 1, 0), 1);
    EXPECT_EQ(ClientSize().right, 800);
    EXPECT_EQ(ClientSize().bottom, 600);
    EXPECT_EQ(m_Player.renderContext->GetWidth(), 800);
    EXPECT_EQ(m_Player.renderContext->GetHeight(), 600);
    EXPECT_EQ(m_Player.settings.ScreenMode, 1);
    EXPECT_EQ(m_Player.savedSettings.Width, 800);
    EXPECT_EQ(interfaceManager->ScreenMode, 1);
    EXPECT_EQ(interfaceManager->Driver, 0);

    // Fullscreen before, fullscreen after, in the new mode.
    m_Player.GoFullScreen(false);
    ASSERT_TRUE(IsFullScreen());
    // Mode 0 is 640 x 480 again, now changed from fullscreen.
    EXPECT_EQ(Send(PLAYER_MESSAGE_CHANGESCREENMODE, 0, 0), 1);
    EXPECT_TRUE(IsFullScreen());
    EXPECT_EQ(m_Player.settings.Width, 640);
    EXPECT_EQ(ClientSize().right, 640);
    // Being fullscreen across the change does not turn it into a saved choice.
    EXPECT_FALSE(m_Player.savedSettings.FullScreen);
    // From here on the player uses the real manager again, before modes goes out of scope.
    m_Player.renderManager = renderManager;
}

TEST_F(GamePlayerWindowTest, TheFullscreenMessagesSwitchAndSaveTheChoice)
{
    Start();
    NuPostMessage(m_Player.mainWindow, PLAYER_MESSAGE_GOFULLSCREEN, 0, 0);
    RunQueued();
    EXPECT_TRUE(IsFullScreen());
    EXPECT_TRUE(m_Player.savedSettings.FullScreen);
    // The window covers the monitor, which shows the mode the settings ask for.
    EXPECT_EQ(ClientSize().right, 640);
    EXPECT_EQ(NuGetWindowExStyle(m_Player.mainWindow) & NU_WS_EX_TOPMOST, static_cast<uint32_t>(NU_WS_EX_TOPMOST));

    // Sent directly, so the result can be checked as well; the message before went through the
    // queue.
    EXPECT_EQ(Send(PLAYER_MESSAGE_STOPFULLSCREEN), 1);
    EXPECT_FALSE(IsFullScreen());
    EXPECT_FALSE(m_Player.savedSettings.FullScreen);
    // Back in the window, the style that keeps it above others must be gone and the caption must
    // be there again.
    EXPECT_EQ(NuGetWindowExStyle(m_Player.mainWindow) & NU_WS_EX_TOPMOST, 0u);
    EXPECT_EQ(NuGetWindowStyle(m_Player.mainWindow) & NU_WS_CAPTION, static_cast<uint32_t>(NU_WS_CAPTION));
    EXPECT_EQ(m_Player.state, GamePlayer::Playing);
    // Each of the two switches pauses the game once, and the state checked above shows that it
    // plays again afterwards.
    EXPECT_EQ(Count("Game is paused."), 2);
}

TEST_F(GamePlayerWindowTest, AFailedSwitchPutsWindowSettingsAndDisplayBackAndPlays)
{
    Start();
    // Another render context holds the screen, so the player's cannot.
    void* other = NuCreateWindow("Other", 0, 0, 320, 240);
    OXRECT area{0, 0, 320, 240};
    // The 1 asks for a fullscreen context. While it exists, the player's own request for the
    // screen is refused.
    OXRenderContext* holder = m_Player.renderManager->CreateRenderContext(other, 0, &area, 1, 32);
    ASSERT_NE(holder, nullptr);
    // With true, a successful switch would also be saved, so the false in the saved settings below
    // shows that a failed one leaves no trace there.
    m_Player.GoFullScreen(true);
    EXPECT_TRUE(Logged("[DEBUG]: GoFullScreen Failed"));
    EXPECT_FALSE(IsFullScreen());
    EXPECT_FALSE(m_Player.settings.FullScreen);
    EXPECT_FALSE(m_Player.savedSettings.FullScreen);
    EXPECT_EQ(NuGetWindowStyle(m_Player.mainWindow) & NU_WS_CAPTION, static_cast<uint32_t>(NU_WS_CAPTION));
    EXPECT_EQ(NuGetWindowExStyle(m_Player.mainWindow) & NU_WS_EX_TOPMOST, 0u);
    OXRECT monitor{};
    ASSERT_EQ(NuGetMonitorRect(m_Player.mainWindow, &monitor), 1);
    EXPECT_EQ(monitor.right, 1024); // the desktop's mode again
    // The window has its old client size as well, though the display mode and the styles were
    // changed on the way.
    EXPECT_EQ(ClientSize().right, 640);
    EXPECT_EQ(m_Player.state, GamePlayer::Playing);
    // The context goes before the window it draws into, and through the manager that created it.
    m_Player.renderManager->DestroyRenderContext(holder);
    NuDestroyWindow(other);
}

TEST_F(GamePlayerWindowTest, TheRenderWindowFollowsTheSwitches)
{
    // Gives the player a render window apart from the main window, so both have to be resized on
    // each switch.
    m_Settings.ChildWindowRendering = true;
    Start();
    ASSERT_NE(m_Player.renderWindow, nullptr);
    const auto renderSize = [this] {
        OXRECT client{};
        NuGetClientRect(m_Player.renderWindow, &client);
        return std::make_pair(client.right, client.bottom);
    };
    m_Player.GoFullScreen(true);
    EXPECT_TRUE(IsFullScreen());
    EXPECT_EQ(renderSize(), std::make_pair(640, 480)); // the monitor, in the mode asked for

    // A single mode, 800 x 600, at index 0. The manager is exchanged just for the one message,
    // since the switch back needs the real one.
    FixtureRenderManager modes({{"Fixture Driver", {{800, 600, 32, 60}}}});
    OXRenderManager* renderManager = m_Player.renderManager;
    m_Player.renderManager = &modes;
    EXPECT_EQ(Send(PLAYER_MESSAGE_CHANGESCREENMODE, 0, 0), 1);
    m_Player.renderManager = renderManager;
    EXPECT_EQ(renderSize(), std::make_pair(800, 600));

    m_Player.StopFullScreen(true);
    EXPECT_FALSE(IsFullScreen());
    // In the window the render window must be a child of the main window, or it would not move
    // along with it.
    EXPECT_EQ(NuGetParent(m_Player.renderWindow), m_Player.mainWindow);
    // The size chosen in fullscreen is kept in the window, for the render window and for the main
    // window's client area.
    EXPECT_EQ(renderSize(), std::make_pair(800, 600));
    EXPECT_EQ(ClientSize().right, 800);
}

TEST_F(GamePlayerWindowTest, ClicksTellTheObjectUnderTheCursor)
{
    // Start is not used, because its scene holds only cameras and nothing to click on.
    ASSERT_TRUE(Init());
    OXContext* context = m_Player.context;
    {
        // A square facing the camera in the middle of the view, and a 2D
        // entity over its centre.
        OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Click Level"));
        OXCamera* camera = OXCamera::Cast(context->CreateObject(OXCID_CAMERA, "Click Camera"));
        OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, "Click Mesh"));
        OX3dObject* square = OX3dObject::Cast(context->CreateObject(OXCID_3DOBJECT, "Click Square"));
        OX2dEntity* overlay = OX2dEntity::Cast(context->CreateObject(OX2dEntity::ClassID, "Click Overlay"));
        ASSERT_TRUE(level && camera && mesh && square && overlay);
        mesh->SetVertexCount(4);
        mesh->SetFaceCount(2);
        // A 4 x 4 square in the plane z = 0, centred on the origin, which the camera looks at from
        // ten units away.
        const NuVector corners[] = {{-2, -2, 0}, {-2, 2, 0}, {2, 2, 0}, {2, -2, 0}};
        for (int corner = 0; corner < 4; ++corner)
            mesh->SetVertexPosition(corner, &corners[corner]);
        // Two triangles share the diagonal from corner 0 to corner 2. Both run round in the same
        // direction, so they face the same way.
        mesh->SetFaceVertexIndex(0, 0, 1, 2);
        mesh->SetFaceVertexIndex(1, 0, 2, 3);
        mesh->BuildFaceNormals();
        square->SetCurrentMesh(mesh);
        camera->SetPosition(0.0f, 0.0f, -10.0f);
        const NuVector origin(0.0f, 0.0f, 0.0f);
        camera->LookAt(&origin);
        // The middle of the 640 x 480 view is 320, 240. The rectangle reaches 20 pixels to each
        // side of it and leaves most of the square uncovered.
        overlay->SetRect(NuRect(300.0f, 220.0f, 340.0f, 260.0f));
        for (OXObject* object : {static_cast<OXObject*>(camera), static_cast<OXObject*>(square),
                                 static_cast<OXObject*>(overlay)})
            level->AddObject(object);
        // The mesh is listed too, although it was not added to the level itself.
        OXObjectArray saved;
        for (OXObject* object : {static_cast<OXObject*>(level), static_cast<OXObject*>(camera),
                                 static_cast<OXObject*>(mesh), static_cast<OXObject*>(square),
                                 static_cast<OXObject*>(overlay)})
            saved.InsertRear(object);
        ASSERT_EQ(context->Save((m_Folder / "click.olc").c_str(), &saved, 0xFFFFFFFF), OX_OK);
    }
    ASSERT_TRUE(m_Player.Load("click.olc"));
    m_Player.Play();
    // The load cleared the context and read the objects anew, so the pointers from the block above
    // are no longer valid and the objects are looked up by name.
    auto* square = static_cast<OXBeObject*>(context->GetObjectByNameAndParentClass("Click Square", OXCID_BEOBJECT));
    auto* overlay = static_cast<OXBeObject*>(context->GetObjectByNameAndParentClass("Click Overlay", OXCID_BEOBJECT));
    ASSERT_TRUE(square && overlay);
    square->SetAsWaitingForMessages(1);
    // A frame of the loop: picking finds what the last frame drew where.
    m_Player.renderContext->Render(0);
    overlay->SetAsWaitingForMessages(1);

    // Clicks at a point of the client area, with the cursor there.
    const auto clickAt = [this](int x, int y, std::vector<Uint8> clicks) {
        // The cursor is set in screen coordinates while the SDL event carries client ones; both
        // have to name the same point.
        OXPOINT point{x, y};
        NuClientToScreen(m_Player.mainWindow, &point);
        NuSetCursorPos(point.x, point.y);
        for (Uint8 count : clicks) {
            SDL_Event event{};
            event.type = SDL_MOUSEBUTTONDOWN;
            event.button.windowID =
                SDL_GetWindowID(static_cast<SDL_Window*>(OxPlatform::NativeWindowOf(m_Player.mainWindow)));
            event.button.button = SDL_BUTTON_LEFT;
            // SDL counts the presses of a series: 1 is a single click, 2 the second press of a
            // double click.
            event.button.clicks = count;
            event.button.x = x;
            event.button.y = y;
            ASSERT_EQ(SDL_PushEvent(&event), 1);
        }
        RunQueued();
        // Hands the messages raised by the clicks to their objects, so that they count as those of
        // the last frame.
        m_Player.messageManager->PostProcess();
    };
    // Gives the message types in the order in which the object received them.
    const auto heard = [](OXBeObject* object) {
        std::vector<int> types;
        for (int index = 0; index < object->GetLastFrameMessageCount(); ++index)
            types.push_back(object->GetLastFrameMessage(index)->MessageType);
        return types;
    };
    const int click = m_Player.onClickType;
    const int doubleClick = m_Player.onDblClickType;
    ASSERT_GE(click, 0);

    // 200 lies left of the overlay, which begins at 300, but still on the square.
    clickAt(200, 240, {1});
    EXPECT_EQ(heard(square), std::vector<int>{click});
    EXPECT_TRUE(heard(overlay).empty());
    // Near the corner there is neither object. The empty lists also show that the messages of the
    // click before are not kept.
    clickAt(20, 20, {1});
    EXPECT_TRUE(heard(square).empty());
    EXPECT_TRUE(heard(overlay).empty());
    // Over both: the 3D object first, then the 2D entity.
    clickAt(320, 240, {1, 2});
    // The overlay does not shield the square: both hear the click and then the double click.
    EXPECT_EQ(heard(square), (std::vector<int>{click, doubleClick}));
    EXPECT_EQ(heard(overlay), (std::vector<int>{click, doubleClick}));
}

TEST_F(GamePlayerWindowTest, AWindowWhollyOffTheScreenIsCentredAndOnePartlyOffIsMovedOntoIt)
{
    // Wholly off the screen means centred: (1024 - 640) / 2 = 192 and (768 - 480) / 2 = 144. At
    // -640, -480 nothing shows, whereas at -639, -479 one pixel does, so the window moves to 0, 0.
    // At 1023, 767 it moves back to 1024 - 640 = 384 and 768 - 480 = 288. In the last row x + 640
    // does not fit an int, so the test for overlap must not overflow.
    struct Case {
        int x;
        int y;
        int placedX;
        int placedY;
    };
    // The offscreen display is 1024 x 768, the window 640 x 480.
    const Case cases[] = {
        {-640, -480, 192, 144}, {-639, -479, 0, 0},   {0, 0, 0, 0},           {100, 50, 100, 50},
        {1023, 767, 384, 288},  {500, 100, 384, 100}, {1024, 768, 192, 144},  {5000, -5000, 192, 144},
        {2147483647, -2147483647 - 1, 192, 144},
    };
    // Only the windows are made here, without the engine, so the test sets the instance itself.
    m_Player.instance = &m_Player;
    for (const Case& entry : cases) {
        // Taken afresh for each row, because InitWindows writes the corrected position back into
        // the settings.
        m_Player.settings = m_Settings;
        m_Player.settings.X = entry.x;
        m_Player.settings.Y = entry.y;
        ASSERT_TRUE(m_Player.InitWindows(&m_Player));
        EXPECT_EQ(m_Player.settings.X, entry.placedX) << entry.x;
        EXPECT_EQ(m_Player.settings.Y, entry.placedY) << entry.y;
        OXRECT outer{};
        NuGetWindowRect(m_Player.mainWindow, &outer);
        EXPECT_EQ(outer.left, entry.placedX) << entry.x;
        // The next row calls InitWindows again and needs to start without windows.
        m_Player.DestroyWindows();
    }
}

// The window is placed at 640 x 480 and then grown to 1000 x 700. The first row lies off the
// screen, so it is centred, and the resize centres it anew at 12, 34. In the second, 300 + 1000
// passes 1024, so x falls back to 24, while 20 + 700 = 720 fits into 768 and y stays at 20.
TEST_F(GamePlayerWindowTest, AResizedWindowStaysWithinTheDesktopCentredWhenItWasPlacedCentred)
{
    // The offscreen display is 1024 x 768; the new size nearly fills it.
    const struct {
        int x;
        int y;
        int placedX;
        int placedY;
    } cases[] = {
        {2147483647, 2147483647, (1024 - 1000) / 2, (768 - 700) / 2}, // centred stays centred
        {300, 20, 1024 - 1000, 20},                                    // moved only as far as it must
        {0, 0, 0, 0},
    };
    m_Player.instance = &m_Player;
    for (const auto& entry : cases) {
        m_Player.settings = m_Settings;
        m_Player.settings.X = entry.x;
        m_Player.settings.Y = entry.y;
        ASSERT_TRUE(m_Player.InitWindows(&m_Player));
        // Changed only after the windows exist, so the new size can reach them through
        // ResizeWindow alone.
        m_Player.settings.Width = 1000;
        m_Player.settings.Height = 700;
        m_Player.ResizeWindow();
        OXRECT outer{};
        ASSERT_TRUE(NuGetWindowRect(m_Player.mainWindow, &outer));
        EXPECT_EQ(outer.left, entry.placedX) << entry.x;
        EXPECT_EQ(outer.top, entry.placedY) << entry.y;
        // The window is moved to fit and never made smaller: it keeps the full width asked for.
        EXPECT_EQ(outer.right - outer.left, 1000);
        m_Player.DestroyWindows();
    }
}
