#pragma once
// The player's edits of the game's level script, made in memory after every
// load and before the scene is launched: the working folder, the player
// check, the debug mode, the language, the screen-mode lists and their
// filters, the frame-rate limit, the 640 x 480 test and the opening. Each
// edit finds its blocks and sub-graphs by name; one whose pieces are missing
// is skipped with a warning.
class OXBehavior;
class OXLevel;
class PlayerSettings;

// False without a level or a path, and when "Default Level", "Screen
// Modes" with its two list blocks, or "Synch to Screen" is missing; the
// edits before that point stay made.
bool ApplyScriptHotfixes(OXLevel* level, const PlayerSettings& settings, const char* resolvedName);

// The language taken from the settings instead of the registry: the
// registry's link into "Op" goes, "Op" reads the language id, and the
// entry into the cell lookup leads to "Op" instead.
bool PatchSetLanguage(OXBehavior* setLanguage, int language);
// The screen mode set right after the time settings, past the test of the
// 640 x 480 mode and its delay.
bool PatchResolutionTest(OXBehavior* synchToScreen);
// The opening animation passed over: the main loading follows the screen
// set-up, and the sound preloading leads where the opening's end led.
bool PatchSkipOpening(OXBehavior* defaultLevel, OXBehavior* synchToScreen);
