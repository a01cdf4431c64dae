// Engine bring-up: the plug-in folders, the render engine, the context and
// its managers and paths, the render driver and screen mode; and the way
// down again.
#include "GamePlayer.h"
#include "OXInputManager.h"

#include "FullScreenSetupDialog.h"
#include "FullScreenSetupWindow.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXPathManager.h"
#include "OXPluginManager.h"
#include "OXRenderDriverDesc.h"
#include "OXRenderManager.h"
#include "PlayerLogger.h"
#include "PlayerPaths.h"
#include "XString.h"

#include <string>
#include <strings.h>

namespace {

constexpr int RenderEngineCategory = 5;
constexpr const char* RenderEngineBaseName = "OX2_3D";
constexpr uint32_t LumivoreInformation = 0x02000043;

// The file name without folder and extension, "lib" (any case) dropped.
std::string LibraryBaseName(const char* path)
{
    // Both separators are cut, so paths of either style work. "engines/libOX2_3D.so" becomes
    // "OX2_3D", and "libSound.1.so" becomes "Sound.1" because only the last dot counts. A null
    // path gives an empty name, which does not match the render engine's.
    std::string name(path ? path : "");
    const size_t separator = name.find_last_of("\\/");
    if (separator != std::string::npos)
        name.erase(0, separator + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    if (name.size() >= 3 && strncasecmp(name.c_str(), "lib", 3) == 0)
        name.erase(0, 3);
    return name;
}

} // namespace

int GamePlayer::FindRenderEngine(OXPluginManager* pluginManager)
{
    const int count = pluginManager->GetPluginCount(RenderEngineCategory);
    for (int index = 0; index < count; ++index) {
        const OXPluginEntry* entry = pluginManager->GetPluginInfo(RenderEngineCategory, index);
        // A missing entry or library record ends the search, while a library without a path is
        // merely passed over.
        if (!entry)
            break;
        const OXPluginDll* library = pluginManager->GetPluginDllInfo(entry->DllIndex);
        if (!library)
            break;
        if (library->Path.Length() == 0)
            continue;
        if (strcasecmp(LibraryBaseName(library->Path.CStr()).c_str(), RenderEngineBaseName) == 0)
            return index;
    }
    return -1;
}

namespace {

// One folder to parse and the lines to log for it. ParseError is for a folder that exists,
// MissingError for one that does not, and Failure follows either of them.
struct PluginFolderStep {
    PlayerPathSlot Slot;
    const char* LoadingLine; // null: none
    const char* LoadedLine;
    const char* ParseError;
    const char* MissingError;
    const char* Failure;
};

// LoadPlugins takes the rows in this order and stops at the first that fails, so the render
// engines are parsed before managers, building blocks and plug-ins. LoadingLine is a format that
// takes the folder; the other lines are logged as plain text.
const PluginFolderStep pluginFolderSteps[] = {
    {PlayerPathRenderEngines, nullptr, "Render engine loaded.", "Render engine parse error.",
     "Render engine parse error.", "Failed to load render engine!"},
    {PlayerPathManagers, "Loading managers from %s", "Managers loaded.", "Managers parse error.",
     "Managers directory does not exist!", "Failed to load managers!"},
    {PlayerPathBuildingBlocks, "Loading building blocks from %s", "Building blocks loaded.", "Behaviors parse error.",
     "BuildingBlocks directory does not exist!", "Failed to load building blocks!"},
    {PlayerPathPlugins, "Loading plugins from %s", "Plugins loaded.", "Plugins parse error.",
     "Plugins directory does not exist!", "Failed to load plugins!"},
};

} // namespace

// Brings the engine up in dependent steps: start-up, plug-ins, render engine, context, then
// managers and paths, which are both asked of the context. The render engine must be found first
// because its index is an argument of OXCreateContext.
bool GamePlayer::InitEngine(void* window)
{
    if (OXStartUp() != OX_OK) {
        PlayerLog().Error("OX Engine can not start up!");
        return false;
    }
    PlayerLog().Debug("OX Engine starts up successfully.");
    OXPluginManager* pluginManager = OXGetPluginManager();
    if (!LoadPlugins(pluginManager)) {
        PlayerLog().Error("Failed to initialize plugins.");
        // No context exists yet and ShutdownEngine returns at once without one, so the start-up is
        // undone directly.
        OXShutdown();
        return false;
    }

    const int renderEngine = FindRenderEngine(pluginManager);
    if (renderEngine < 0) {
        PlayerLog().Error("Failed to initialize render engine.");
        OXShutdown();
        return false;
    }
    PlayerLog().Debug("Render Engine initialized.");
    OXContext* created = nullptr;
    if (OXCreateContext(&created, window, renderEngine, 0) != OX_OK || !created) {
        PlayerLog().Error("Failed to initialize OX Engine.");
        ShutdownEngine();
        return false;
    }
    context = created;
    PlayerLog().Debug("OX Engine initialized.");
    context->SetLumivoreVersion(0, LumivoreInformation);
    context->SetInterfaceMode(0, &GamePlayer::OnInterfaceMessage, nullptr);
    if (!SetupManagers()) {
        PlayerLog().Error("Failed to setup managers.");
        ShutdownEngine();
        return false;
    }
    if (!SetupPaths()) {
        PlayerLog().Error("Failed to setup paths.");
        ShutdownEngine();
        return false;
    }
    return true;
}

bool GamePlayer::LoadPlugins(OXPluginManager* pluginManager)
{
    if (!pluginManager)
        return false;
    for (const PluginFolderStep& step : pluginFolderSteps) {
        const std::string folder = settings.GetPath(step.Slot);
        // A folder that yields plug-ins is enough by itself; one that yields none, or is missing,
        // falls back to the program folder. As ParseProgramFolder answers true whenever that
        // folder exists, the step fails only when the program folder cannot be used either.
        // Whether a render engine was really among the libraries is settled later by
        // FindRenderEngine.
        bool loaded = false;
        if (PlayerPaths::IsFolder(folder)) {
            if (step.LoadingLine)
                PlayerLog().Debug(step.LoadingLine, PlayerPaths::ForDisplay(folder).c_str());
            // A folder without a single plug-in (the building blocks of a
            // build that has none yet) is no failure: the program folder is
            // parsed as for a missing folder.
            loaded = pluginManager->ParsePlugins(PlayerPaths::Native(folder).c_str()) > 0 ||
                     ParseProgramFolder(pluginManager);
            if (!loaded)
                PlayerLog().Error("%s", step.ParseError);
        } else {
            loaded = ParseProgramFolder(pluginManager);
            if (!loaded)
                PlayerLog().Error("%s", step.MissingError);
        }
        if (!loaded) {
            PlayerLog().Error("%s", step.Failure);
            return false;
        }
        PlayerLog().Debug("%s", step.LoadedLine);
    }
    return true;
}

bool GamePlayer::ParseProgramFolder(OXPluginManager* pluginManager)
{
    const std::string folder = PlayerPaths::ProgramFolder();
    if (!pluginManager || !PlayerPaths::IsFolder(folder))
        return false;
    pluginManager->ParsePlugins(PlayerPaths::Native(folder).c_str());
    return true;
}

// Receives the engine's callbacks through the pointer InitEngine hands to SetInterfaceMode.
// Reasons other than the three kinds of text are answered with 0 and ignored.
int GamePlayer::OnInterfaceMessage(OXUICallbackStruct& parameters, void*)
{
    if (parameters.Reason != OXUIM_MSGSENT && parameters.Reason != OXUIM_OUTTOCONSOLE &&
        parameters.Reason != OXUIM_OUTTOINFOBAR)
        return 0;
    // The engine repeats many of its lines every frame; each shows once
    // until another comes between.
    static std::string lastText;
    const char* text = reinterpret_cast<const char*>(parameters.Param2);
    const std::string current = text ? text : "";
    // The texts A, A, B, A give three lines: A, B, A. An empty or null text at the very start
    // equals the initial lastText and is not logged.
    if (current != lastText) {
        PlayerLog().Info("%s", current.c_str());
        lastText = current;
    }
    return 0;
}

// Fills the manager members in turn and stops at the first that is missing. Those already set are
// cleared by ShutdownEngine, which InitEngine calls when this answers false.
bool GamePlayer::SetupManagers()
{
    renderManager = context->GetRenderManager();
    if (!renderManager) {
        PlayerLog().Error("Unable to get Render Manager.");
        return false;
    }
    const struct {
        const char* Name;
        int Value;
    } options[] = {
        {"DisablePerspectiveCorrection", settings.DisablePerspectiveCorrection},
        {"ForceLinearFog", settings.ForceLinearFog},
        {"ForceSoftware", settings.ForceSoftware},
        {"DisableFilter", settings.DisableFilter},
        {"EnsureVertexShader", settings.EnsureVertexShader},
        {"UseIndexBuffers", settings.UseIndexBuffers},
        {"DisableDithering", settings.DisableDithering},
        {"Antialias", settings.Antialias},
        {"DisableMipmap", settings.DisableMipmap},
        {"DisableSpecular", settings.DisableSpecular},
        {"EnableScreenDump", settings.EnableScreenDump},
        {"EnableDebugMode", settings.EnableDebugMode},
        {"VertexCache", settings.VertexCache},
        {"TextureCacheManagement", settings.TextureCacheManagement},
        {"SortTransparentObjects", settings.SortTransparentObjects},
    };
    // The options are set while no render context exists yet; Init creates it only after
    // InitEngine and InitDriver have succeeded.
    for (const auto& option : options)
        renderManager->SetRenderOptions(option.Name, option.Value);
    // A format of 0 is not sent, so the render manager keeps whatever it has for that option.
    if (settings.TextureVideoFormat != 0)
        renderManager->SetRenderOptions("TextureVideoFormat", settings.TextureVideoFormat);
    if (settings.SpriteVideoFormat != 0)
        renderManager->SetRenderOptions("SpriteVideoFormat", settings.SpriteVideoFormat);

    messageManager = context->GetMessageManager();
    if (!messageManager) {
        PlayerLog().Error("Unable to get Message Manager.");
        return false;
    }
    timeManager = context->GetTimeManager();
    if (!timeManager) {
        PlayerLog().Error("Unable to get Time Manager.");
        return false;
    }
    attributeManager = context->GetAttributeManager();
    if (!attributeManager) {
        PlayerLog().Error("Unable to get Attribute Manager.");
        return false;
    }
    inputManager = static_cast<OXInputManager*>(context->GetManagerByGuid(INPUT_MANAGER_GUID));
    if (!inputManager) {
        PlayerLog().Error("Unable to get Input Manager.");
        return false;
    }
    return true;
}

bool GamePlayer::SetupPaths()
{
    OXPathManager* pathManager = context->GetPathManager();
    if (!pathManager) {
        PlayerLog().Error("Unable to get Path Manager.");
        return false;
    }
    const struct {
        PlayerPathSlot Slot;
        const char* Category;
        const char* Missing;
        const char* Unresolved;
        const char* Added;
    } folders[] = {
        {PlayerPathData, "Data Paths", "Data path is not found.", "Failed to resolve data path.", "Data path: %s"},
        {PlayerPathSounds, "Sound Paths", "Sounds path is not found.", "Failed to resolve sounds path.",
         "Sounds path: %s"},
        {PlayerPathBitmaps, "Bitmap Paths", "Bitmap path is not found.", "Failed to resolve bitmap path.",
         "Bitmap path: %s"},
    };
    // All three folders are required: the first that is missing or cannot be made absolute ends
    // the set-up with false, and InitEngine takes the engine down again.
    for (const auto& folder : folders) {
        const std::string path = settings.GetPath(folder.Slot);
        if (!PlayerPaths::IsFolder(path)) {
            PlayerLog().Error("%s", folder.Missing);
            return false;
        }
        std::string absolute;
        if (!PlayerPaths::JoinToCurrentFolder(path, absolute)) {
            PlayerLog().Error("%s", folder.Unresolved);
            return false;
        }
        // The folder as this system names it, so that every name the path
        // manager builds from it and every line that shows one reads alike.
        absolute = PlayerPaths::ForDisplay(absolute);
        pathManager->AddPath(pathManager->GetCategoryIndex(folder.Category), XString(absolute.c_str()));
        PlayerLog().Debug(folder.Added, absolute.c_str());
    }
    return true;
}

// Shows the dialog over the present settings and answers how it ended. The choice comes back
// through settings, from which InitDriver and AdoptDriverChoice copy it to savedSettings. The
// drawn window is used when no other view was set.
int GamePlayer::RunSetupDialog()
{
    FullScreenSetupWindow drawn;
    FullScreenSetupDialog dialog(renderManager, settings);
    return dialog.Run(m_SetupView ? *m_SetupView : drawn);
}

// Settles a choice that InitDriver cannot go on without. Unless it was confirmed, driver 0 with
// 640 x 480 x 32 is taken, and savedSettings receives the result either way. The dialog of
// ManualSetup, in contrast, saves driver and size only on confirmation.
void GamePlayer::AdoptDriverChoice(int dialogResult)
{
    if (dialogResult != FullScreenSetupDialog::Confirmed) {
        settings.Driver = 0;
        settings.Width = 640;
        settings.Height = 480;
        settings.BitsPerPixel = 32;
    }
    savedSettings.Driver = settings.Driver;
    savedSettings.Width = settings.Width;
    savedSettings.Height = settings.Height;
    savedSettings.BitsPerPixel = settings.BitsPerPixel;
}

// On success, settings holds a driver that exists and a size that is either a mode of that driver
// or a window that fits the desktop. A missing driver and a missing mode each bring up the setup
// dialog once; a second miss logs the error and fails.
bool GamePlayer::InitDriver()
{
    const int driverCount = renderManager ? renderManager->GetRenderDriverCount() : 0;
    if (driverCount <= 0) {
        PlayerLog().Error("No render driver found.");
        return false;
    }
    if (driverCount == 1)
        PlayerLog().Debug("Found a render driver");
    else
        PlayerLog().Debug("Found %d render drivers", driverCount);

    if (settings.ManualSetup) {
        if (RunSetupDialog() == FullScreenSetupDialog::Confirmed) {
            savedSettings.Driver = settings.Driver;
            savedSettings.Width = settings.Width;
            savedSettings.Height = settings.Height;
            savedSettings.BitsPerPixel = settings.BitsPerPixel;
        }
        // Cleared whether the dialog was confirmed or not, so that the saved settings do not ask
        // for it again at the next start.
        settings.ManualSetup = false;
        savedSettings.ManualSetup = false;
    }

    OXRenderDriverDesc* description = renderManager->GetRenderDriverDescription(settings.Driver);
    if (!description) {
        PlayerLog().Error("Unable to find driver %d", settings.Driver);
        settings.Driver = 0;
        AdoptDriverChoice(RunSetupDialog());
        description = renderManager->GetRenderDriverDescription(settings.Driver);
        if (!description) {
            PlayerLog().Error("Unable to find driver %d", settings.Driver);
            return false;
        }
    }
    PlayerLog().Debug("Render Driver ID: %d", settings.Driver);
    PlayerLog().Debug("Render Driver Name: %s", description->DriverName);
    PlayerLog().Debug("Render Driver Desc: %s", description->DriverDesc);

    if (AcceptsWindowWithoutMode(description))
        return true;
    // Reached when fullscreen is wanted or the size does not fit the work area; the driver must
    // then have a mode of exactly this size and depth.
    settings.ScreenMode = FindScreenMode(settings.Width, settings.Height, settings.BitsPerPixel, settings.Driver);
    if (settings.ScreenMode == -1) {
        PlayerLog().Error("Unable to find screen mode: %d x %d x %d", settings.Width, settings.Height,
                          settings.BitsPerPixel);
        AdoptDriverChoice(RunSetupDialog());
        // The window test is repeated because the dialog may have led to a size that fits, such as
        // the fallback of 640 x 480. The description is fetched again, as the driver may be
        // another one now.
        if (AcceptsWindowWithoutMode(renderManager->GetRenderDriverDescription(settings.Driver)))
            return true;
        settings.ScreenMode = FindScreenMode(settings.Width, settings.Height, settings.BitsPerPixel, settings.Driver);
        if (settings.ScreenMode == -1) {
            PlayerLog().Error("Unable to find screen mode: %d x %d x %d", settings.Width, settings.Height,
                              settings.BitsPerPixel);
            return false;
        }
    }
    PlayerLog().Debug("Screen Mode: %d x %d x %d", settings.Width, settings.Height, settings.BitsPerPixel);
    return true;
}

namespace {

// The mode FindScreenMode picks, without its lines: -1 when there is none.
int MatchingScreenMode(const OXRenderDriverDesc* description, int width, int height, int bitsPerPixel)
{
    // Among modes of the same size and depth the highest refresh rate wins. With matches at index
    // 2 (60 Hz), 5 (75 Hz) and 7 (75 Hz) the answer is 5, as a tie keeps the earlier one. The test
    // of found accepts a first match whose rate is 0. A null description or mode list gives -1.
    int found = -1;
    int highestRefreshRate = 0;
    for (int index = 0; description && description->DisplayModes && index < description->DisplayModeCount; ++index) {
        const OXDisplayMode& mode = description->DisplayModes[index];
        if (mode.Width != width || mode.Height != height || mode.Bpp != bitsPerPixel)
            continue;
        if (found < 0 || mode.RefreshRate > highestRefreshRate) {
            found = index;
            highestRefreshRate = mode.RefreshRate;
        }
    }
    return found;
}

} // namespace

// A window is not a display mode: a windowed size that fits the desktop's
// work area needs no mode of its size (the list matters only for full
// screen, which many desktops, virtual machines and remote sessions offer
// for one size alone). The mode of that size stays the screen mode when
// the driver has one.
bool GamePlayer::AcceptsWindowWithoutMode(const OXRenderDriverDesc* description)
{
    // In a work area of 1920 x 1040 a window of 1280 x 720 passes, while 1920 x 1080 does not and
    // must be found as a mode instead.
    if (settings.FullScreen || !description || !FitsWorkArea(settings.Width, settings.Height))
        return false;
    settings.ScreenMode = MatchingScreenMode(description, settings.Width, settings.Height, settings.BitsPerPixel);
    if (settings.ScreenMode == -1)
        PlayerLog().Debug("Window: %d x %d x %d, which needs no screen mode of its size", settings.Width,
                          settings.Height, settings.BitsPerPixel);
    else
        PlayerLog().Debug("Screen Mode: %d x %d x %d", settings.Width, settings.Height, settings.BitsPerPixel);
    return true;
}

// Adds checks and error lines around MatchingScreenMode; AcceptsWindowWithoutMode calls that one
// directly, because having no mode is no error there.
int GamePlayer::FindScreenMode(int width, int height, int bitsPerPixel, int driver)
{
    if (!renderManager) {
        PlayerLog().Error("RenderManager is not initialized");
        return -1;
    }
    const OXRenderDriverDesc* description = renderManager->GetRenderDriverDescription(driver);
    if (!description) {
        PlayerLog().Error("Unable to find render driver %d.", driver);
        return -1;
    }
    const int found = MatchingScreenMode(description, width, height, bitsPerPixel);
    if (found < 0)
        PlayerLog().Error("No matching screen mode found for %d x %d x %d", width, height, bitsPerPixel);
    return found;
}

void GamePlayer::ShutdownEngine()
{
    // After a failure InitEngine may already have taken the engine down when FailInit calls
    // Shutdown; the context is null by then, and this return keeps the steps below from running
    // twice.
    if (!context)
        return;
    context->Reset();
    context->ClearAll();
    // The render context goes while its manager still exists, before OXCloseContext ends the
    // engine's context.
    if (renderManager && renderContext)
        renderManager->DestroyRenderContext(renderContext);
    renderContext = nullptr;
    OXCloseContext(context);
    context = nullptr;
    // The managers came from the closed context. Null pointers are what Run, OnMouseClick and
    // OnActivateApplication test before using them.
    renderManager = nullptr;
    messageManager = nullptr;
    timeManager = nullptr;
    attributeManager = nullptr;
    inputManager = nullptr;
    OXShutdown();
}
