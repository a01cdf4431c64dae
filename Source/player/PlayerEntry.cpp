/*
 * Takes the player from its command line to an exit code. The start folder is noted first, then
 * the program's folder becomes current, and the tool switch may end the run there. A normal run
 * goes on to the instance lock, the settings, the log and the player, and each of these steps can
 * end it early. Two settings records go to the player: one as loaded from the configuration, one
 * with the command line applied on top.
 */
#include "PlayerEntry.h"

#include "CommandLineArgs.h"
#include "ConfigDialog.h"
#include "GamePlayer.h"
#include "NuEnvironment.h"
#include "NuFileSystem.h"
#include "NuWindow.h"
#include "OxInstanceLock.h"
#include "PlayerLogger.h"
#include "PlayerPaths.h"
#include "PlayerSettings.h"
#include "SplashWindow.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>

namespace {

constexpr const char* ErrorCaption = "Error";
constexpr const char* AnotherPlayerText = "Another player is running!";

void ShowError(const char* text, unsigned icon = 0)
{
    NuMessageBox(nullptr, text, ErrorCaption, NU_MB_OK | icon);
}

// The program's folder becomes the current folder, so that every relative
// default path is relative to it.
void EnterProgramFolder()
{
    // An empty folder means the program's path could not be read; the current folder then stays as
    // it was.
    const std::string folder = PlayerPaths::ProgramFolder();
    if (!folder.empty())
        NuSetCurrentDirectory(folder.c_str());
}

// Runs before the instance lock is taken, so the dialog opens even while a player of this folder
// is running. The dialog's answer alone decides between exit codes 0 and 1.
int RunConfigurationTool(CommandLineArgs& args, const std::string& startFolder)
{
    PlayerSettings tool;
    CommandLineArgs::MatchResult config;
    std::string path;
    if (args.Find("--config", 0, 1, config))
        config.GetValue(0, path);
    tool.SetPath(PlayerPathConfig, PlayerPaths::FromStartFolder(path, startFolder).c_str());
    tool.ApplyPathOptions(args, startFolder);
    return ConfigDialog::Run(NuGetModuleHandle(nullptr), &tool, true) ? PlayerExitSuccess : PlayerExitToolNotConfirmed;
}

} // namespace

std::string PlayerInstanceName(const std::string& folder)
{
    // The inner call with no data yields zlib's starting value. An empty folder would give
    // "Tiltway-0", because the number is not padded with zeros; at most eight digits follow the
    // prefix, well within the buffer.
    const uLong checksum =
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(folder.data()), static_cast<uInt>(folder.size()));
    char name[32];
    std::snprintf(name, sizeof(name), "Tiltway-%lX", static_cast<unsigned long>(checksum));
    return name;
}

int RunPlayer(CommandLineArgs& args, const std::function<void(GamePlayer&)>& beforePlay)
{
    // Names given on the command line are the user's, from where they started it.
    const std::string startFolder = PlayerPaths::CurrentFolder();
    EnterProgramFolder();
    if (args.Find("--config-tool", 0, 0))
        return RunConfigurationTool(args, startFolder);

    const std::string programPath = PlayerPaths::ProgramPath();
    if (programPath.empty()) {
        PlayerLog().Error("Failed to get module filename, error code: %d", errno);
        return PlayerExitFailure;
    }
    OxPlatform::InstanceLock instanceLock;
    int lockError = 0;
    switch (instanceLock.Acquire(PlayerInstanceName(PlayerPaths::FolderOf(programPath)).c_str(), &lockError)) {
    case OxPlatform::InstanceLockResult::Acquired:
        break;
    case OxPlatform::InstanceLockResult::Failed:
        PlayerLog().Error("Failed to create mutex, error code: %d", lockError);
        ShowError(AnotherPlayerText);
        return PlayerExitFailure;
    case OxPlatform::InstanceLockResult::HeldElsewhere:
        ShowError(AnotherPlayerText);
        return PlayerExitFailure;
    }

    // The path options come first because they can name the configuration file that is resolved,
    // looked for and loaded below.
    PlayerSettings toSave;
    toSave.ApplyPathOptions(args, startFolder);
    if (!toSave.ResolveConfigPath()) {
        ShowError("Failed to determine configuration file path.", NU_MB_ICONERROR);
        return PlayerExitFailure;
    }
    // Without a configuration file the dialog runs first, and a false answer from it ends the run
    // before anything is loaded.
    if (!PlayerPaths::IsFile(toSave.GetPath(PlayerPathConfig)) &&
        !ConfigDialog::Run(NuGetModuleHandle(nullptr), &toSave, false))
        return PlayerExitFailure;
    toSave.Load();

    // Copied after loading, so that options given for this run change only the copy and the record
    // meant for saving never sees them.
    PlayerSettings effective = toSave;
    effective.ApplyCommandLine(args, startFolder);
    PlayerLog().Open(effective.GetPath(PlayerPathLog), effective.LogMode != 0,
                     effective.Verbose ? PlayerLogger::Debugging : PlayerLogger::Information);

    SplashWindow(NuGetModuleHandle(nullptr)).Show();

    // The player goes before the instance lock is released.
    GamePlayer player;
    player.startFolder = startFolder;
    if (!player.Init(effective, toSave, nullptr)) {
        PlayerLog().Error("Failed to initialize player!");
        ShowError("Failed to initialize player!");
        return PlayerExitFailure;
    }
    PlayerLog().Debug("Loading game composition: %s", effective.GetPath(PlayerPathComposition));
    if (!player.Load(effective.GetPath(PlayerPathComposition))) {
        PlayerLog().Error("Failed to load game composition!");
        // The box says why, as the log's line above it does.
        std::string text = "Failed to load game composition!";
        // The refusal is copied into the text before the player is shut down, so the box does not
        // depend on what the player still holds.
        if (!player.GetLoadRefusal().empty())
            text += "\n" + player.GetLoadRefusal();
        // Down first, so that the box comes last and shows over no window.
        player.Shutdown();
        ShowError(text.c_str());
        return PlayerExitFailure;
    }
    // An empty hook tests false. The main job attaches here, so its clock leaves out start-up and
    // loading.
    if (beforePlay)
        beforePlay(player);
    player.Play();
    player.Run();
    player.Shutdown();
    return PlayerExitSuccess;
}
