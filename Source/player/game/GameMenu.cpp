#include "CompositionBuilder.h"
#include "GameParts.h"

namespace game {

bool BuildMenu(compose::CompositionBuilder&, Parts&, std::vector<std::string>&)
{
    return true;
}

} // namespace game
