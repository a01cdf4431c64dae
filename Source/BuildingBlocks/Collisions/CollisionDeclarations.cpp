#include "CollisionDeclarations.h"

#include <array>

#include "BlockDeclaration.h"
#include "OXDeclarationRegistry.h"

namespace {

// The library's blocks in registration order.
constexpr std::array<BlockDeclarationFields, 0> Declarations{};

} // namespace

void RegisterCollisionDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    for (const BlockDeclarationFields& fields : Declarations)
        OXStoreDeclaration(declarations, DeclareBuildingBlock(fields));
}
