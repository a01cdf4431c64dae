#pragma once
// The game's level script, "Default Level": it learns the game's folder,
// checks that it runs in the player, sets the debug mode and the language,
// lists the screen modes the game offers, settles the frame rate and the
// screen, then plays the opening while the game loads, and activates the
// menu once both are done. Each step is a sub-graph of the system's own
// blocks, named as the player's script edits expect.
#include <string>
#include <vector>

class OXBehavior;

namespace compose {
class CompositionBuilder;
}

// The menu script is activated at the end of the opening; it starts
// inactive. Null when anything could not be made; faults then say what.
OXBehavior* BuildDefaultLevel(compose::CompositionBuilder& composition, OXBehavior* menu,
                              std::vector<std::string>& faults);
