#pragma once
// Names the menu and the level's "Default Level" script share, and that
// tests read.
namespace game {

inline constexpr const char* SettingsName = "Settings";
inline constexpr const char* TextsName = "Texts";
inline constexpr const char* HighScoresName = "High Scores";
inline constexpr const char* ScreenModesName = "ScreenModes";
inline constexpr const char* MenuCameraName = "Menu Camera";
inline constexpr const char* TitleFrameName = "Title";
inline constexpr const char* MenuPanelName = "Menu Panel";
inline constexpr const char* HighScoreFrameName = "High Score Table";
inline constexpr const char* OptionsFrameName = "Options List";
inline constexpr const char* HudFrameName = "HUD";
// The menu's camera closes in from the first point to the second during the
// intro, and stays at the second in the menu.
inline constexpr float MenuCameraFrom[3] = { 0.0f, 9.0f, -24.0f };
inline constexpr float MenuCameraTo[3] = { 0.0f, 3.0f, -8.0f };
// Beside the game, in the folder it runs in.
inline constexpr const char* DatabaseFileName = "Tiltway.db";

} // namespace game
