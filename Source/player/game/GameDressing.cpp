// The dressing of the game: the world's sky, fog and lights, the ball's
// shadow and sparks, and the sounds, each in its own file.
#include "CompositionBuilder.h"
#include "DressingParts.h"
#include "GameParts.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXContext.h"
#include "OXLevel.h"

namespace game {
namespace {

// An entity without a mesh of its own, which particle systems emit from.
constexpr uint32_t FrameEntity = 0x2;

} // namespace

bool BuildDressing(compose::CompositionBuilder& composition, Parts& parts, std::vector<std::string>& faults)
{
    if (!dressing::DressWorld(composition, parts, faults))
        return false;
    // The events of the ball and of "Game State" are watched in one script,
    // of a frame the ball carries where there is a ball: the sparks fly
    // from there.
    OX3dEntity* ball = parts.ball;
    if (!ball)
        ball = OX3dEntity::Cast(composition.Context()->GetObjectByNameAndParentClass(BallName, OXCID_3DOBJECT));
    OX3dEntity* carried = ball ? composition.Make<OX3dEntity>(OXCID_3DENTITY, "Ball Sparks") : nullptr;
    if (ball && !carried) {
        faults.push_back("no frame for the sparks");
        return false;
    }
    dressing::Sparks sparks;
    if (carried) {
        carried->SetEntityFlags(carried->GetEntityFlags() | FrameEntity);
        NuVector position;
        ball->GetPosition(&position);
        carried->SetPosition(&position);
        carried->SetParent(ball);
        compose::GraphBuilder shadow = composition.Script(ball, "Ball Shadow");
        if (!dressing::DressShadow(composition, shadow, faults))
            return false;
    }
    compose::GraphBuilder events =
        composition.Script(carried ? static_cast<OXBeObject*>(carried) : composition.Level(), "Dressing");
    if (carried && !dressing::DressSparks(composition, events, sparks, faults))
        return false;
    return dressing::DressSounds(composition, parts, events, sparks, faults) && composition.IsComplete();
}

} // namespace game
