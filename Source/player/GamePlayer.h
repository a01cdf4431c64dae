#pragma once
// The player object: it owns the windows and the engine, loads the game's
// composition and runs the frame loop. One exists, as a local object of
// the entry point.
#include "NuRect.h"
#include "PlayerSettings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class FullScreenSetupView;
class OXAttributeManager;
class OXBaseManager;
class OXInputManager;
class OXContext;
class OXFile;
class OXMessageManager;
class OXPathManager;
class OXPluginManager;
struct OXRenderDriverDesc;
class OXRenderContext;
class OXRenderManager;
class OXTimeManager;
struct OXUICallbackStruct;

class GamePlayer
{
public:
    enum State { NotInitialized = 0, Initialized = 1, Playing = 2, SwitchingDisplay = 3, Inactive = 4 };

    GamePlayer();
    ~GamePlayer();
    GamePlayer(const GamePlayer&) = delete;
    GamePlayer& operator=(const GamePlayer&) = delete;

    bool Init(const PlayerSettings& effective, const PlayerSettings& toSave, void* moduleInstance);
    bool Load(const char* name);
    void Play();
    // Returns when the queue delivers the quit message.
    void Run();
    // May be called more than once.
    void Shutdown();

    // Windows.
    bool InitWindows(void* moduleInstance);
    void DestroyWindows();
    intptr_t WindowProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    static intptr_t StaticWindowProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    // 0 for a click, 1 for a double click.
    void OnMouseClick(int kind);
    // True when the dialog ended with OK.
    bool OpenConfigDialog();

    // Fullscreen and the window's geometry. With save, savedSettings
    // FullScreen follows the switch.
    void GoFullScreen(bool save);
    void StopFullScreen(bool save);
    void RestoreWindow();
    void ResizeWindow();
    bool ClipCursorToWindow();
    // The primary screen's rectangle, or that of the monitor nearest to the window.
    static OXRECT MonitorRectangle(void* window);
    // The part of the primary screen that windows use; the screen when unknown.
    static OXRECT WorkArea();
    // Whether a window of the client size fits the work area.
    static bool FitsWorkArea(int width, int height);

    // Engine bring-up and the render driver.
    bool InitEngine(void* window);
    bool LoadPlugins(OXPluginManager* pluginManager);
    bool ParseProgramFolder(OXPluginManager* pluginManager);
    // The index in the render-engine category of the first library whose
    // base name, without a "lib" prefix, is "OX2_3D" in any letter case;
    // -1 when none is.
    static int FindRenderEngine(OXPluginManager* pluginManager);
    static int OnInterfaceMessage(OXUICallbackStruct& parameters, void* userData);
    bool SetupManagers();
    bool SetupPaths();
    bool InitDriver();
    int FindScreenMode(int width, int height, int bitsPerPixel, int driver);
    // True when the window needs no screen mode: windowed, within the work
    // area. Sets ScreenMode to the size's mode, -1 when the driver has none.
    bool AcceptsWindowWithoutMode(const OXRenderDriverDesc* description);
    void ShutdownEngine();

    // The composition and its level.
    void AddCompositionPaths(OXPathManager* pathManager, const char* resolvedName);
    void ReportMissingPlugins(OXFile* file, const char* name);
    bool StartLevel(const char* name, const char* resolvedName);
    // The line that told why the last load was refused; empty when it was not.
    const std::string& GetLoadRefusal() const { return m_LoadRefusal; }

    // Who answers the "FullScreen Setup" dialog; by default its drawn view,
    // which confirms what the dialog shows when there is no screen.
    void SetFullScreenSetupView(FullScreenSetupView* view) { m_SetupView = view; }
    // Who answers the configuration dialog; by default what its OK does.
    void SetConfigurationDialog(std::function<bool(PlayerSettings&)> dialog)
    {
        m_ConfigurationDialog = std::move(dialog);
    }
    // Who shows the About box; by default the drawn dialog.
    void SetAboutBox(std::function<void()> box) { m_AboutBox = std::move(box); }
    // Called after every frame the loop renders, with its number from 1.
    void SetFrameObserver(std::function<void(int frame)> observer) { m_FrameObserver = std::move(observer); }
    int GetFrameCount() const { return m_FrameCount; }

    int state = NotInitialized;
    void* instance = nullptr;
    void* accelerators = nullptr;
    void* mainWindow = nullptr;
    void* renderWindow = nullptr;
    OXContext* context = nullptr;
    OXRenderContext* renderContext = nullptr;
    OXRenderManager* renderManager = nullptr;
    OXMessageManager* messageManager = nullptr;
    OXTimeManager* timeManager = nullptr;
    OXAttributeManager* attributeManager = nullptr;
    OXInputManager* inputManager = nullptr;
    int onClickType = -1;
    int onDblClickType = -1;
    // The name of the composition loaded last, which a restart loads again;
    // the game information record made for it belongs to the interface
    // manager.
    std::string loadedComposition;
    // The folder the program was started from, which a composition that is
    // not found is looked for in first; empty when unknown.
    std::string startFolder;
    PlayerSettings settings;
    PlayerSettings savedSettings;
    // Whether the program has the foreground, and whether it was fullscreen
    // when it lost it.
    bool applicationActive = true;
    bool fullscreenBeforeDeactivation = false;

private:
    void Refuse(const std::string& file, const std::string& reason);
    std::vector<std::string> SearchedFolders(OXPathManager* pathManager) const;
    std::string OpeningRefusal(OXFile* file, int result, const std::string& resolved) const;
    std::string LoadingRefusal(OXFile* file, int result) const;
    // Why the file's level did not load, empty when it did.
    std::string LevelRefusal(OXFile* file) const;

    // Logs the error, takes down what Init made so far and answers false.
    bool FailInit(const char* message);
    int RunSetupDialog();
    void AdoptDriverChoice(int dialogResult);

    void OnActivateApplication(bool activated);
    intptr_t OnSystemKey(uintptr_t virtualKey);
    void OnCommand(int command);
    // False when the message takes the default procedure's result.
    bool OnPlayerMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t& result);
    void RestartComposition();
    void LoadComposition(uintptr_t nameAddress);
    void ExitToSystem();
    intptr_t ChangeScreenMode(int mode, int driver);
    void ToggleFullScreen();

    void PauseForSwitch();
    void RequestDisplayMode();
    void CoverMonitor();
    void ShowAndRepaint(bool showRenderWindow);
    // The outer size for a client area of Width x Height, with the frame the
    // main window has now.
    void OuterSize(int& width, int& height);

    FullScreenSetupView* m_SetupView = nullptr;
    std::function<bool(PlayerSettings&)> m_ConfigurationDialog;
    std::function<void()> m_AboutBox;
    std::function<void(int frame)> m_FrameObserver;
    std::string m_LoadRefusal;
    int m_FrameCount = 0;
    bool m_WindowClassRegistered = false;
    // The window was placed centred on each axis and has not moved since.
    bool m_CentredX = false;
    bool m_CentredY = false;
    bool m_RenderClassRegistered = false;
};
