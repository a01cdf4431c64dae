/*
 * Implements two blocks that hold a character on the floors known to the floor manager. The simple
 * one shifts the character vertically by the distance to the chosen floor. The limits one also
 * keeps its bottom corners over a floor, either by stepping back towards the last accepted
 * position or by pushing it inside the floor's box. That position lives in local parameter 0,
 * which the callback seeds on attach or load. Both blocks fire their output even when they return
 * an error.
 */
#include "CharacterKeepOnFloorBlocks.h"

#include "BlockDeclaration.h"
#include "CollisionAccess.h"
#include "KeepOnFloor.h"
#include "NuBbox.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXContext.h"
#include "OXMesh.h"

namespace {

constexpr uint32_t LegacyCreateMessage = 7;
// How far back past the last accepted position a character that leaves
// every floor is put.
constexpr float StepBack = 1.5f;

OXCharacter* OwnerCharacter(const OXBehaviorContext& context)
{
    return OXCharacter::Cast(context.Behavior->GetOwner());
}

// Sets the priority again after a load or a state read as well as on creation; other messages
// change nothing.
int KeepOnFloorCallback(const OXBehaviorContext& context)
{
    const uint32_t message = context.CallbackMessage;
    if (message == LegacyCreateMessage || message == OXCB_LOAD || message == OXCB_READSTATE)
        context.Behavior->SetPriority(KeepOnFloorPriority);
    return 0;
}

// Probes for a floor and moves only the height. With no floor found, or none chosen, the character
// stays where it is and the block still ends normally.
int CharacterKeepOnFloor(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    OXCharacter* character = OwnerCharacter(context);
    OXFloorManager* floors = FindFloorManager(context);
    if (!character || !floors) {
        // Fired before the error return, so the blocks after this one keep running.
        block.Fire(0);
        return character ? OXBR_CONTEXTERROR : OXBR_TARGETERROR;
    }
    const NuVector probe = CharacterProbePoint(*character);
    NearestFloors record;
    if (floors->GetNearestFloors(&probe, &record, nullptr) != OX_FLOOR_NONE) {
        float distance = 0.0f;
        if (ChosenFloor(*context.Context, record, distance)) {
            NuVector position;
            character->GetPosition(&position);
            // The distance is signed: a height of 10 and a distance of -2 give 8.
            position.y += distance;
            character->SetPosition(&position);
        }
    }
    block.Fire(0);
    return BlockAccess::Done;
}

// Seeds the accepted position with the owner's current one, so the first run has a real point to
// step back to.
int KeepOnFloorLimitsCallback(const OXBehaviorContext& context)
{
    const uint32_t message = context.CallbackMessage;
    if (message != OXCB_ATTACH && message != OXCB_LOAD)
        return 0;
    context.Behavior->SetPriority(KeepOnFloorPriority);
    OX3dEntity* owner = OX3dEntity::Cast(context.Behavior->GetOwner());
    if (!owner)
        return OXBR_TARGETERROR;
    NuVector position;
    owner->GetPosition(&position);
    context.Behavior->SetLocalParameterValue(0, &position, static_cast<int>(sizeof(position)));
    return 0;
}

// The bottom corners of a world box, in the order the floor-reference
// branch tests them.
void BottomCorners(const NuBbox& box, NuVector corners[4])
{
    corners[0] = NuVector(box.Min.x, box.Min.y, box.Max.z);
    corners[1] = NuVector(box.Max.x, box.Min.y, box.Max.z);
    corners[2] = NuVector(box.Min.x, box.Min.y, box.Min.z);
    corners[3] = NuVector(box.Max.x, box.Min.y, box.Min.z);
}

// True only if the manager reports a nearby floor and ChosenFloor also picks one from the record;
// the distance is dropped.
bool FindsFloor(OXFloorManager& floors, OXContext& context, const NuVector& point)
{
    NearestFloors record;
    if (floors.GetNearestFloors(&point, &record, nullptr) == OX_FLOOR_NONE)
        return false;
    float distance = 0.0f;
    return ChosenFloor(context, record, distance) != nullptr;
}

// Used when the character has a floor reference, whose position is the probe. All four bottom
// corners must find a floor before the move is accepted; one miss sends the character back.
void LimitsWithReference(OXCharacter& character, OX3dEntity& reference, OXFloorManager& floors, OXContext& context,
                         OXBehavior& behavior, const NuVector& accepted)
{
    NuVector position;
    character.GetPosition(&position);
    NuVector probe;
    reference.GetPosition(&probe);
    NearestFloors record;
    // Without a floor under the reference there is nothing to keep to, so neither the character
    // nor the accepted position changes.
    if (floors.GetNearestFloors(&probe, &record, nullptr) == OX_FLOOR_NONE)
        return;
    float distance = 0.0f;
    if (!ChosenFloor(context, record, distance))
        return;
    NuVector corners[4];
    BottomCorners(character.GetBoundingBox(0), corners);
    for (const NuVector& corner : corners)
        if (!FindsFloor(floors, context, corner)) {
            // Goes past the accepted point by half the step: accepted x 10 and current x 12 give
            // 12 + (10 - 12) * 1.5 = 9. The accepted position is not updated here.
            const NuVector back = position + (accepted - position) * StepBack;
            character.SetPosition(&back);
            return;
        }
    position.y += distance;
    character.SetPosition(&position);
    // Stored only after every corner passed, and with the corrected height, so later steps back
    // aim at a point on the floor.
    behavior.SetLocalParameterValue(0, &position, static_cast<int>(sizeof(position)));
}

// Used without a floor reference. It works in the floor's own space, where the limits are the
// sides of the mesh's local box, so a turned or scaled floor needs no special case. The accepted
// position plays no part.
void LimitsWithoutReference(OXCharacter& character, OXFloorManager& floors, OXContext& context)
{
    const NuBbox box = character.GetBoundingBox(0);
    const NuVector probe = BottomCentre(box);
    NearestFloors record;
    if (floors.GetNearestFloors(&probe, &record, nullptr) == OX_FLOOR_NONE)
        return;
    float distance = 0.0f;
    OX3dEntity* floor = ChosenFloor(context, record, distance);
    OXMesh* mesh = floor ? floor->GetCurrentMesh() : nullptr;
    // The limits come from the mesh, so a floor without one leaves the character untouched.
    if (!mesh)
        return;
    const NuBbox floorBox = *mesh->GetLocalBox();
    NuVector world;
    character.GetPosition(&world);
    NuVector position;
    // Corrections are gathered on this local copy; the corners are not moved along with it.
    floor->InverseTransform(&position, &world);
    const NuVector worldCorners[4] = { NuVector(box.Max.x, box.Min.y, box.Min.z),
                                       NuVector(box.Min.x, box.Min.y, box.Min.z),
                                       NuVector(box.Max.x, box.Min.y, box.Max.z),
                                       NuVector(box.Min.x, box.Min.y, box.Max.z) };
    for (const NuVector& worldCorner : worldCorners) {
        NuVector corner;
        floor->InverseTransform(&corner, &worldCorner);
        // The excess keeps its sign, so one subtraction serves both sides: a corner at 12 with
        // maximum 10 gives 2 and moves back, one at -3 with minimum 0 gives -3 and moves forward.
        // Height is left out.
        const struct
        {
            bool Past;
            float Excess;
            int Axis;
        } sides[4] = { { corner.x > floorBox.Max.x, corner.x - floorBox.Max.x, 0 },
                       { corner.x < floorBox.Min.x, corner.x - floorBox.Min.x, 0 },
                       { corner.z > floorBox.Max.z, corner.z - floorBox.Max.z, 2 },
                       { corner.z < floorBox.Min.z, corner.z - floorBox.Min.z, 2 } };
        // A corner past the side is let through if another floor lies under it, so a character can
        // cross between adjoining floors.
        for (const auto& side : sides)
            if (side.Past && !FindsFloor(floors, context, worldCorner))
                position[side.Axis] -= side.Excess;
    }
    // Back to world space first, because the floor distance is a world height.
    floor->Transform(&world, &position);
    world.y += distance;
    character.SetPosition(&world);
}

int CharacterKeepOnFloorLimits(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    // The input is consumed only if it is active, but the body runs either way.
    if (block.IsActive(0))
        block.Consume(0);
    NuVector accepted;
    behavior.GetLocalParameterValue(0, &accepted);
    OXCharacter* character = OwnerCharacter(context);
    OXFloorManager* floors = FindFloorManager(context);
    if (!character || !floors) {
        block.Fire(0);
        return character ? OXBR_CONTEXTERROR : OXBR_TARGETERROR;
    }
    // Chosen anew on each run, so setting or clearing the reference takes effect at the next one.
    if (OX3dEntity* reference = character->GetFloorReference())
        LimitsWithReference(*character, *reference, *floors, *context.Context, behavior, accepted);
    else
        LimitsWithoutReference(*character, *floors, *context.Context);
    block.Fire(0);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateCharacterKeepOnFloorPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Character Keep On Floor", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.SetFlags(PrototypeNormal);
        prototype.SetFunction(CharacterKeepOnFloor);
        prototype.SetBehaviorCallbackFct(KeepOnFloorCallback);
    });
}

OXERROR CreateCharacterKeepOnFloorLimitsPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Character Keep On Floor Limits", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        // Becomes local parameter 0, which the callback and the run function read and write as a
        // vector; another local declared before it would shift that index.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_VECTOR);
        prototype.SetFlags(PrototypeObsolete);
        prototype.SetFunction(CharacterKeepOnFloorLimits);
        prototype.SetBehaviorCallbackFct(KeepOnFloorLimitsCallback);
    });
}
