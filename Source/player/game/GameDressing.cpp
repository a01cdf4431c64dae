#include "CompositionBuilder.h"
#include "GameParts.h"

namespace game {

bool BuildDressing(compose::CompositionBuilder&, Parts&, std::vector<std::string>&)
{
    return true;
}

} // namespace game
