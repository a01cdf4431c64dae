#pragma once
// The player object: it owns the windows and the engine, loads the game's
// composition and runs the frame loop. One exists, as a local object of
// the entry point.
#include "PlayerSettings.h"

#include <cstdint>
#include <functional>

class CGameInfo;
class FullScreenSetupView;
class OXAttributeManager;
class OXBaseManager;
class OXInputManager;
class OXContext;
class OXFile;
class OXLevel;
class OXMessageManager;
class OXPathManager;
class OXPluginManager;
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
    void ResizeWindow();
    intptr_t WindowProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    static intptr_t StaticWindowProc(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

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
    void ShutdownEngine();

    // The composition and its level.
    void AddCompositionPaths(OXPathManager* pathManager, const char* resolvedName);
    void ReportMissingPlugins(OXFile* file, const char* name);
    bool StartLevel(const char* name, const char* resolvedName);

    // Who answers the "FullScreen Setup" dialog; the default view confirms
    // what the dialog shows.
    void SetFullScreenSetupView(FullScreenSetupView* view) { m_SetupView = view; }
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
    CGameInfo* gameInfo = nullptr;
    PlayerSettings settings;
    PlayerSettings savedSettings;

private:
    int RunSetupDialog();
    void AdoptDriverChoice(int dialogResult);

    FullScreenSetupView* m_SetupView = nullptr;
    std::function<void(int frame)> m_FrameObserver;
    int m_FrameCount = 0;
    bool m_WindowClassRegistered = false;
    bool m_RenderClassRegistered = false;
};

// Answers true until the script hotfixes are built.
bool ApplyScriptHotfixes(OXLevel* level, const PlayerSettings& settings, const char* resolvedName);
