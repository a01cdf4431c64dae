#include "CompositionBuilder.h"
#include "GameParts.h"

namespace game {

bool BuildLevel(compose::CompositionBuilder&, Parts&, std::vector<std::string>&)
{
    return true;
}

} // namespace game
