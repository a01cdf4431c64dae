// What the player's windows answer: activation, the system keys and the
// accelerator commands, clicks, and the command messages of the game's
// blocks.
#include "GamePlayer.h"

#include "AboutBox.h"
#include "CGameInfo.h"
#include "ConfigDialog.h"
#include "InterfaceManager.h"
#include "NuCursorPosition.h"
#include "NuWindow.h"
#include "NuWindowMessages.h"
#include "NuWindowPlacement.h"
#include "OX3dEntity.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXInputManager.h"
#include "OXMessageManager.h"
#include "OXRenderContext.h"
#include "OXRenderDriverDesc.h"
#include "OXRenderManager.h"
#include "PlayerLogger.h"
#include "PlayerMessage.h"
#include "PlayerResources.h"

#include <cstring>
#include <string>

namespace {

constexpr uintptr_t VirtualKeyEnter = 0x0D;
constexpr uintptr_t VirtualKeyF4 = 0x73;

} // namespace

void GamePlayer::OnActivateApplication(bool activated)
{
    if (activated) {
        // applicationActive is still false only on a real return to the program, so a repeated
        // activation message does not switch the display again.
        if (fullscreenBeforeDeactivation && !applicationActive)
            GoFullScreen(false);
        ClipCursorToWindow();
        if (!settings.AlwaysHandleInput && inputManager)
            inputManager->Pause(0);
        applicationActive = true;
        state = Playing;
        return;
    }
    if (context) {
        if (!settings.AlwaysHandleInput && inputManager)
            inputManager->Pause(1);
        NuClipCursor(nullptr);
        if (renderContext && renderContext->IsFullScreen() == 1) {
            // A second deactivation message finds the window already out of fullscreen. Because
            // applicationActive is false by then, the flag keeps the true that the first one
            // stored, and the return to the program still restores fullscreen.
            if (applicationActive)
                fullscreenBeforeDeactivation = true;
            StopFullScreen(false);
        } else if (applicationActive) {
            fullscreenBeforeDeactivation = false;
        }
    }
    applicationActive = false;
    // Set last, since StopFullScreen ends in Play and would leave the state at Playing.
    state = Inactive;
}

// Keys pressed with Alt. A press the accelerator table answers (Alt and a
// character of the table) is not dispatched, and one dispatched here raises
// no accelerator command: each press acts once.
intptr_t GamePlayer::OnSystemKey(uintptr_t virtualKey)
{
    switch (virtualKey) {
    case VirtualKeyEnter:
        ToggleFullScreen();
        return 0;
    case 'C':
        OpenConfigDialog();
        return 1;
    case VirtualKeyF4:
        NuPostMessage(mainWindow, PLAYER_MESSAGE_EXITTOSYSTEM, 0, 0);
        return 1;
    default:
        // Nothing of the system's own handling of Alt keys either.
        return 0;
    }
}

void GamePlayer::ToggleFullScreen()
{
    if (state == NotInitialized)
        return;
    // The render context decides, not settings.FullScreen, so the toggle follows the mode the
    // context is really in. Both directions are saved as the user's choice.
    if (renderContext && renderContext->IsFullScreen() == 1)
        StopFullScreen(true);
    else
        GoFullScreen(true);
}

void GamePlayer::OnCommand(int command)
{
    if (command == PlayerResource::AboutCommand) {
        if (m_AboutBox)
            m_AboutBox();
        else
            ShowAboutBox();
    } else if (command == PlayerResource::ConfigurationCommand) {
        OpenConfigDialog();
    }
}

bool GamePlayer::OpenConfigDialog()
{
    // A confined cursor could not reach a dialog outside the client area, so it is freed first and
    // confined again once the dialog is gone.
    NuClipCursor(nullptr);
    // The dialog is given savedSettings and not the running settings, which is why a confirmed
    // change is followed by the restart notice.
    const bool confirmed = m_ConfigurationDialog ? m_ConfigurationDialog(savedSettings)
                                                 : ConfigDialog::Run(instance, &savedSettings, false);
    ClipCursorToWindow();
    if (confirmed)
        ConfigDialog::ShowRestartNotice(mainWindow);
    return confirmed;
}

void GamePlayer::OnMouseClick(int kind)
{
    if (!renderManager || !renderContext)
        return;
    OXPOINT point{0, 0};
    NuGetCursorPos(&point);
    // The pick takes client coordinates of the window that is rendered into, which is the child
    // window when there is one.
    NuScreenToClient(settings.ChildWindowRendering && renderWindow ? renderWindow : mainWindow, &point);
    const int type = kind == 0 ? onClickType : onDblClickType;
    if (type < 0 || !messageManager)
        return; // no level has registered the click messages yet
    OXPickResult result;
    OX3dEntity* picked = renderContext->Pick(point, &result, 0);
    // Entity and sprite are checked separately, so one click can send the message twice, to the
    // entity hit and to the sprite hit. Only objects derived from OXCID_BEOBJECT receive it, which
    // is also what the cast of the sprite relies on.
    if (picked && OXIsChildClassOf(picked, OXCID_BEOBJECT))
        messageManager->SendMessageSingle(type, picked, nullptr);
    OXObject* sprite = result.Sprite != 0 && context ? context->GetObjectA(result.Sprite) : nullptr;
    if (sprite && OXIsChildClassOf(sprite, OXCID_BEOBJECT))
        messageManager->SendMessageSingle(type, static_cast<OXBeObject*>(sprite), nullptr);
}

// The game's command messages.

bool GamePlayer::OnPlayerMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t& result)
{
    switch (message) {
    case PLAYER_MESSAGE_ABORT:
        PlayerLog().Error("Exception in the OLC - Abort");
        NuPostMessage(mainWindow, PLAYER_MESSAGE_EXITTOSYSTEM, 0, 0);
        return false;
    case PLAYER_MESSAGE_RESTARTCOMPOSITION:
        RestartComposition();
        return false;
    case PLAYER_MESSAGE_LOADCOMPOSITION:
        LoadComposition(wParam);
        return false;
    case PLAYER_MESSAGE_EXITTOSYSTEM:
        ExitToSystem();
        return false;
    case PLAYER_MESSAGE_CHANGESCREENMODE:
        result = ChangeScreenMode(static_cast<int>(wParam), static_cast<int>(lParam));
        return true;
    case PLAYER_MESSAGE_GOFULLSCREEN:
        GoFullScreen(true);
        return false;
    case PLAYER_MESSAGE_STOPFULLSCREEN:
        StopFullScreen(true);
        result = 1;
        return true;
    default:
        return false;
    }
}

void GamePlayer::RestartComposition()
{
    // Without a game information record (no interface library) the
    // composition the player started with is loaded again.
    const std::string name = gameInfo ? gameInfo->OlcFile : "";
    if (!Load(name.c_str())) {
        if (mainWindow)
            NuDestroyWindow(mainWindow);
        return;
    }
    state = Playing;
    if (context)
        context->Play();
    PlayerLog().Debug("Game is playing.");
}

void GamePlayer::LoadComposition(uintptr_t nameAddress)
{
    // The name lives in the sender's interface manager, in this process (the
    // queue takes no messages from outside it), at most its field's size.
    const char* name = reinterpret_cast<const char*>(nameAddress);
    // strnlen stops at OlcNameSize - 1 characters, so a field without a terminator is not read
    // past its end. A null address becomes the empty name.
    const std::string copied = name ? std::string(name, strnlen(name, InterfaceManager::OlcNameSize - 1)) : "";
    Load(copied.c_str());
}

void GamePlayer::ExitToSystem()
{
    // StopFullScreen clears settings.FullScreen when it succeeds; the value is put back so that
    // the settings still tell how the player ran when the close message is handled.
    // savedSettings.FullScreen is not touched, because the call passes false.
    const bool fullScreen = settings.FullScreen;
    StopFullScreen(false);
    settings.FullScreen = fullScreen;
    NuPostMessage(mainWindow, NU_WM_CLOSE, 0, 0);
}

intptr_t GamePlayer::ChangeScreenMode(int mode, int driver)
{
    const OXRenderDriverDesc* description =
        renderManager ? renderManager->GetRenderDriverDescription(driver) : nullptr;
    // Driver and mode come from a message, so both are checked before the array is read: with a
    // DisplayModeCount of 3, modes 0 to 2 pass and 3 is refused with 0.
    if (!description || !description->DisplayModes || mode < 0 || mode >= description->DisplayModeCount) {
        PlayerLog().Error("Failed to change screen mode.");
        return 0;
    }
    const OXDisplayMode chosen = description->DisplayModes[mode];
    const bool wasFullscreen = settings.FullScreen;
    // A fullscreen player leaves fullscreen with the old values and enters it again at the end
    // with the new ones; neither call saves, so savedSettings.FullScreen stays as it was.
    if (wasFullscreen)
        StopFullScreen(false);
    ClipCursorToWindow();

    settings.Driver = driver;
    settings.ScreenMode = mode;
    settings.Width = chosen.Width;
    settings.Height = chosen.Height;
    settings.BitsPerPixel = chosen.Bpp;
    // The mode index is not copied here: it is only a position in the driver's list, and
    // InitDriver looks it up again from the size and depth.
    savedSettings.Driver = driver;
    savedSettings.Width = chosen.Width;
    savedSettings.Height = chosen.Height;
    savedSettings.BitsPerPixel = chosen.Bpp;
    if (auto* interfaceManager =
            static_cast<InterfaceManager*>(context ? context->GetManagerByGuid(BF_INTERFACE_MANAGER_GUID) : nullptr)) {
        interfaceManager->Driver = driver;
        interfaceManager->ScreenMode = mode;
    }

    ResizeWindow();
    if (renderContext)
        renderContext->Resize(0, 0, 0, 0, 0);
    if (wasFullscreen)
        GoFullScreen(false);
    return 1;
}
