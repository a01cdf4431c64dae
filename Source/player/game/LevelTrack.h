#pragma once
// What the level's scene gives its script: the ball, the markers the ball
// passes, the extras and the goal.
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

struct LevelTrack
{
    OXDataArray* state = nullptr;
    OX3dEntity* ball = nullptr;
    OXCamera* camera = nullptr;
    // Follows the ball without turning with it; the camera hangs from it.
    OX3dEntity* anchor = nullptr;
    OX3dEntity* start = nullptr;
    // Where a fallen ball comes back: the start, then the last checkpoint.
    OX3dEntity* respawn = nullptr;
    std::vector<OX3dEntity*> checkpoints; // checkpoint N is checkpoints[N - 1]
    std::vector<OX3dEntity*> extras;
    OX3dEntity* goal = nullptr;
};

// Below this height the ball has fallen off the track.
inline constexpr float FallHeight = -4.0f;
inline constexpr float BallRadius = 0.5f;
// The balls' quads: rings from pole to pole, sides around.
inline constexpr int BallRings = 12;
inline constexpr int BallSides = 20;
// The track runs along +Z around x = 0.
inline constexpr float TrackCentreX = 0.0f;
// Points for an extra and for the goal.
inline constexpr int ExtraPoints = 100;
inline constexpr int GoalPoints = 1000;

// The script "Level" of the ball; starts inactive. Null, with faults, when
// anything could not be made.
OXBehavior* BuildLevelScript(compose::CompositionBuilder& composition, const LevelTrack& track,
                             std::vector<std::string>& faults);

} // namespace game
