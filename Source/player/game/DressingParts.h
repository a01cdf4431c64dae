#pragma once
// The dressing's pieces, each adding its objects and scripts to the
// composition: the world around the track (sky, fog, ambient and sun), the
// ball's shadow and the sparks at pick-ups and the goal, and the sounds.
// The ball is the object named "Ball": its shadow and sparks need it, or a
// frame it carries, as the owner of their script; the sounds look it up by
// name each frame, so that they follow whatever ball the level makes, or
// none.
#include <string>
#include <vector>

#include "BlockGuids.h"
#include "OXBehavior.h"

class OXParameterOperation;

namespace compose {
class CompositionBuilder;
class GraphBuilder;
}

namespace game {
struct Parts;

namespace dressing {

// The scripts' blocks, by the declaration GUIDs compositions store.
// The file names of the sounds, in the player's Sounds folder.
inline constexpr const char* RollSound = "Tiltway Roll.wav";
inline constexpr const char* ImpactSound = "Tiltway Impact.wav";
inline constexpr const char* PickUpSound = "Tiltway Pick-up.wav";
inline constexpr const char* GoalSound = "Tiltway Goal.wav";

// The ball, found by its name each time a reader reads the result.
OXParameterOperation* BallByName(compose::GraphBuilder& graph, OXGUID type);
// An input or output retyped: blocks whose pins follow their sources are
// declared with floats.
template <class Parameter>
void Retype(Parameter* parameter, OXGUID type)
{
    if (parameter)
        parameter->SetGUID(type);
}

bool DressWorld(compose::CompositionBuilder& composition, Parts& parts, std::vector<std::string>& faults);
// The shadow, in a script of the ball.
bool DressShadow(compose::CompositionBuilder& composition, compose::GraphBuilder& ballScript,
                 std::vector<std::string>& faults);
// The sparks, in the events' script, which a frame carried by the ball owns;
// the blocks that start them at a pick-up and at the goal are returned for
// the events to fire.
struct Sparks {
    OXBehavior* pickUp = nullptr; // its "On" starts a burst, which stops itself
    OXBehavior* goal = nullptr;
};
bool DressSparks(compose::CompositionBuilder& composition, compose::GraphBuilder& events, Sparks& sparks,
                 std::vector<std::string>& faults);
bool DressSounds(compose::CompositionBuilder& composition, Parts& parts, compose::GraphBuilder& events,
                 const Sparks& sparks, std::vector<std::string>& faults);

} // namespace dressing
} // namespace game
