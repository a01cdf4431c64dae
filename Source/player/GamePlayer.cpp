// The player's life: initialisation in order, the frame loop and shutdown.
#include "GamePlayer.h"

#include "NuEnvironment.h"
#include "NuRect.h"
#include "NuWindow.h"
#include "NuWindowMessages.h"
#include "OXContext.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"
#include "OXTimeManager.h"
#include "PlayerLogger.h"

GamePlayer::GamePlayer() = default;

GamePlayer::~GamePlayer() { Shutdown(); }

bool GamePlayer::Init(const PlayerSettings& effective, const PlayerSettings& toSave, void* moduleInstance)
{
    // A second call on a running player changes nothing and still reports success.
    if (state != NotInitialized)
        return true;
    settings = effective;
    savedSettings = toSave;
    instance = moduleInstance
                   ? moduleInstance
                   : NuGetModuleHandleFromAddress(reinterpret_cast<const void*>(&GamePlayer::StaticWindowProc));

    // Whichever step fails, what the earlier ones made is taken down the
    // same way: the engine (if it came up) and the windows.
    if (!InitWindows(instance))
        return FailInit("Failed to initialize window!");
    if (!InitEngine(mainWindow))
        return FailInit("Failed to initialize OX Engine!");
    if (!InitDriver())
        return FailInit("Failed to initialize Render Driver!");

    // InitDriver may have changed Width and Height through the setup dialog after the window was
    // made, so the client area is compared with them before the render context is created.
    OXRECT client{};
    if (NuGetClientRect(mainWindow, &client) &&
        (client.right - client.left != settings.Width || client.bottom - client.top != settings.Height))
        ResizeWindow();

    OXRECT area{ 0, 0, settings.Width, settings.Height };
    renderContext = renderManager->CreateRenderContext(settings.ChildWindowRendering ? renderWindow : mainWindow,
                                                       settings.Driver, &area, 0, settings.BitsPerPixel, -1, -1, 0);
    if (!renderContext)
        return FailInit("Failed to create Render Context!");
    PlayerLog().Debug("Render Context created.");
    // Done only now, because GoFullScreen without a render context falls back to the window. It
    // goes through Play, so the state is set to Initialized after it.
    if (settings.FullScreen)
        GoFullScreen(false);
    NuShowWindow(mainWindow, 1);
    NuSetFocus(mainWindow);
    state = Initialized;
    return true;
}

bool GamePlayer::FailInit(const char* message)
{
    PlayerLog().Error(message);
    // Init sets the state to Initialized only at its end, so Shutdown normally takes things down
    // here without writing the settings.
    Shutdown();
    return false;
}

void GamePlayer::Play()
{
    state = Playing;
    if (context)
        context->Play();
    PlayerLog().Debug("Game is playing.");
}

void GamePlayer::Run()
{
    NuWindowMessage message;
    for (;;) {
        // Waiting messages are drained one by one before the frame work, so a frame starts only
        // when the queue is empty.
        if (NuPeekMessage(&message, 1)) {
            if (message.Message == NU_WM_QUIT)
                return;
            if (!accelerators || !NuTranslateAccelerator(mainWindow, accelerators, &message))
                NuDispatchMessage(&message);
            continue;
        }
        // Both waits stay 0 without a time manager, so each pass then processes and renders at
        // once. The two limits are independent: with a frame wait of 5 and a behavioral wait of 0,
        // the pass calls Process and skips Render.
        float frameWait = 0.0f;
        float behavioralWait = 0.0f;
        if (timeManager)
            timeManager->GetTimeToWaitForLimits(frameWait, behavioralWait);
        if (behavioralWait <= 0.0f) {
            if (timeManager)
                timeManager->ResetChronos(0, 1);
            if (context)
                context->Process();
        }
        if (frameWait <= 0.0f) {
            if (timeManager)
                timeManager->ResetChronos(1, 0);
            if (renderContext) {
                renderContext->Render(0);
                ++m_FrameCount;
                if (m_FrameObserver)
                    m_FrameObserver(m_FrameCount);
            }
        }
    }
}

void GamePlayer::Shutdown()
{
    // The settings are written before the engine and the windows go, and only while the state
    // shows an initialized player. That keeps a second call, such as the destructor's, from saving
    // again.
    if (state != NotInitialized && !savedSettings.Save())
        PlayerLog().Error("Failed to save config: %s", savedSettings.GetPath(PlayerPathConfig));
    ShutdownEngine();
    DestroyWindows();
    if (state != NotInitialized) {
        state = NotInitialized;
        PlayerLog().Debug("Player shut down.");
    }
}
