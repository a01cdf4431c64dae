#pragma once
// What the parts of the base game share. The composition tool makes the
// state array first, then the level, the menu (which starts the level and
// keeps the high scores) and the dressing (sky, fog, lights, shadows,
// particles, sounds), each from what the parts before it made.
#include <string>
#include <vector>

class OX3dEntity;
class OXBehavior;
class OXCamera;
class OXDataArray;

namespace compose {
class CompositionBuilder;
}

namespace game {

// Names the parts find each other by, and that tests read.
inline constexpr const char* BallName = "Ball";
inline constexpr const char* CameraName = "Game Camera";
inline constexpr const char* StateName = "Game State";
inline constexpr const char* LevelScriptName = "Level";
inline constexpr const char* MenuScriptName = "Menu";

// The one row of "Game State", an integer column each.
enum StateColumn {
    PhaseColumn = 0, // a Phase
    LivesColumn,
    ScoreColumn,
    TimeColumn,       // milliseconds played in the level
    CheckpointColumn, // the last checkpoint passed, 0 at the start
    ExtrasColumn,     // extras taken
    DemoColumn,       // 1 while the script steers the ball itself
    StateColumnCount
};

enum Phase { IntroPhase = 0, MenuPhase, PlayingPhase, GoalPhase, LostPhase };

struct Parts
{
    OXDataArray* state = nullptr;
    OX3dEntity* ball = nullptr;
    OXCamera* camera = nullptr;
    OXBehavior* level = nullptr; // starts inactive; the menu activates it
    OXBehavior* menu = nullptr;  // starts inactive; "Default Level" activates it
    std::string folder;          // the player's, whose "Sounds" the dressing's sounds go to
};

// Each adds its part to the composition; false, with faults saying why, when
// anything could not be made.
bool BuildState(compose::CompositionBuilder& composition, Parts& parts, std::vector<std::string>& faults);
bool BuildLevel(compose::CompositionBuilder& composition, Parts& parts, std::vector<std::string>& faults);
bool BuildMenu(compose::CompositionBuilder& composition, Parts& parts, std::vector<std::string>& faults);
bool BuildDressing(compose::CompositionBuilder& composition, Parts& parts, std::vector<std::string>& faults);

} // namespace game
