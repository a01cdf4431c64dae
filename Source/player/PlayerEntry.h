#pragma once
// The Player program's life in order: its folder, the tool switch, one
// instance per installation folder, the two settings records, the log,
// the player itself with its composition, the frame loop and shutdown.
#include <functional>
#include <string>

class CommandLineArgs;
class GamePlayer;

// Exit codes of the program.
constexpr int PlayerExitSuccess = 0;
constexpr int PlayerExitFailure = -1;
constexpr int PlayerExitToolNotConfirmed = 1;
// A command line the player does not understand; nothing was run.
constexpr int PlayerExitUsage = 2;
// The run played, but the screenshot asked for could not be written.
constexpr int PlayerExitScreenshotFailed = 3;

// Runs the program on its command line. The hook, when given, is shown the
// player once it has loaded its composition, before it plays.
int RunPlayer(CommandLineArgs& args, const std::function<void(GamePlayer&)>& beforePlay = {});

// The single-instance name of an installation folder (given with its
// trailing separator): "Tiltway-" and the folder's CRC-32 in upper-case
// hexadecimal.
std::string PlayerInstanceName(const std::string& folder);

