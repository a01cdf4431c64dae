/*
 * Creates the one-row integer table that the level's script tests and changes during play, and
 * hands it over through parts.
 */
#include "CompositionBuilder.h"
#include "GameParts.h"
#include "OXDataArray.h"

namespace game {

bool BuildState(compose::CompositionBuilder& composition, Parts& parts, std::vector<std::string>& faults)
{
    parts.state = composition.Array(StateName, {{"Phase", OX_ARRAYTYPE_INT},
                                                {"Lives", OX_ARRAYTYPE_INT},
                                                {"Score", OX_ARRAYTYPE_INT},
                                                {"Time", OX_ARRAYTYPE_INT},
                                                {"Checkpoint", OX_ARRAYTYPE_INT},
                                                {"Extras", OX_ARRAYTYPE_INT},
                                                {"Demo", OX_ARRAYTYPE_INT}});
    if (!parts.state) {
        faults.push_back("no game state array");
        return false;
    }
    // The texts fill the columns in the order declared above, so a column added there needs its
    // value here too; a game starts with three lives.
    composition.Row(parts.state, {"0", "3", "0", "0", "0", "0", "0"});
    return composition.IsComplete();
}

} // namespace game
