// "Set Floor Reference Object", "Get Nearest Object", "IK Position" and
// "LOD Character Animation".
#include <cmath>
#include <limits>

#include "CharacterBlock.h"
#include "CharactersPrototypes.h"
#include "CompanionObjects.h"
#include "OX3dEntity.h"
#include "OXBodyPart.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXContext.h"
#include "OXGroup.h"
#include "OXKinematicChain.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"

namespace {

int RunSetFloorReferenceObject(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXCharacter* character = TargetCharacter(block);
    if (!character)
        return BlockAccess::TargetError;
    // An empty input leaves the character's present floor reference alone, and the run still ends
    // as Done.
    if (OX3dEntity* reference = block.EntityInput(0))
        character->SetFloorReference(reference);
    block.Switch();
    return BlockAccess::Done;
}

// Farther than any object a scene holds.
constexpr float NoNearerThan = 1e8f;

// Of two objects at the same distance the earlier wins.
int RunGetNearestObject(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Switching comes before the target check, so it happens even in a run that returns
    // TargetError.
    block.Switch();
    OX3dEntity* character = block.Target();
    if (!character)
        return BlockAccess::TargetError;
    const NuVector from = WorldPosition(*character);
    // Without a group the loop below does not start, and the result is a null object, not an
    // error.
    OXGroup* group = OXGroup::Cast(block.ObjectInput(0));
    OX3dEntity* nearest = nullptr;
    float best = NoNearerThan;
    for (int index = 0; group && index < group->GetObjectCount(); ++index) {
        // Members that are not 3D entities are skipped. The character itself is not: as a member
        // of the group it is found at distance 0.
        OX3dEntity* entity = OX3dEntity::Cast(group->GetObjectA(index));
        if (!entity)
            continue;
        const float distance = (WorldPosition(*entity) - from).Magnitude();
        // The strict comparison is what keeps the earlier of two equals: distances 7, 3, 3 give
        // the second object. It also means that an object at NoNearerThan or beyond is not chosen.
        if (distance < best) {
            best = distance;
            nearest = entity;
        }
    }
    // Written even when nothing was found, so that the result of an earlier run does not linger.
    block.SetOutputObject(0, nearest);
    return BlockAccess::Done;
}

// Input parameter indices, in the order CreateIKPositionPrototype declares them.
enum IKParameters { StartingBodyPart = 0, EndingBodyPart, EntityToFollow, Latency };
constexpr int ChainLocal = 0;
constexpr const char* ChainName = "IKPosChain";

// The local parameter is the one place the block remembers its chain. MakeChain stores it there,
// and both the run function and the delete callback fetch it through here.
OXKinematicChain* ChainOf(const BlockAccess& block)
{
    return OXKinematicChain::Cast(block.Behavior().GetLocalParameterObject(ChainLocal));
}

// The end effector covers 1/latency of the remaining way each run.
int RunIKPosition(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXKinematicChain* chain = ChainOf(block);
    if (!chain)
        return BlockAccess::ParameterError;
    OXBodyPart* start = OXBodyPart::Cast(block.ObjectInput(StartingBodyPart));
    OXBodyPart* end = OXBodyPart::Cast(block.ObjectInput(EndingBodyPart));
    OX3dEntity* followed = block.EntityInput(EntityToFollow);
    // Latency divides the remaining way below, so 0 is read as 1, which makes the goal the
    // followed entity's own position.
    int latency = block.Input(Latency, 5);
    if (latency == 0)
        latency = 1;
    // The effectors are passed on before the inputs are checked, so the chain receives the current
    // ones even in a run that ends in ParameterError.
    chain->SetStartEffector(start);
    chain->SetEndEffector(end);
    if (!followed || !end)
        return BlockAccess::ParameterError;
    const NuVector effector = WorldPosition(*end);
    // The goal starts from where the end part is now, so the steps shrink as it closes in. With
    // latency 5, a part at x = 0 and an entity at x = 10, the goal is 2; if the part gets there,
    // the next goal is 2 + 8 / 5 = 3.6.
    const NuVector goal = effector + (WorldPosition(*followed) - effector) / static_cast<float>(latency);
    chain->SetEffectorWorldPosition(&goal, nullptr, nullptr);
    return BlockAccess::Done;
}

// The chain is the block's own object, never saved, so that saving and
// loading do not multiply it. One already in the local is kept rather than
// doubled: the block's own, or the chain an older composition saved with
// it, which is then no longer saved.
void MakeChain(BlockAccess& block)
{
    using namespace BuildingBlocksShared;
    OXBehavior& behavior = block.Behavior();
    OXObject* current = behavior.GetLocalParameterObject(ChainLocal);
    // An id of 0 stands for an empty local in both lookups below.
    const OX_ID id = current ? current->GetID() : 0;
    // The steps run from the most to the least specific: the block's own chain, then a saved one
    // to adopt, and a new one when neither is found. Making one earlier would double a chain that
    // is already there.
    OXObject* chain = OwnCompanion(behavior, id, OXCID_KINEMATICCHAIN, ChainName);
    if (!chain) {
        OXObject* saved = OwnCompanion(behavior, id, OXCID_KINEMATICCHAIN, ChainName, CompanionLife::Saved);
        // A chain already marked as not to be saved does not count as one left by an older
        // composition, so it is not adopted here.
        if (saved && !(saved->GetObjectFlags() & OX_OBJECT_NOTTOBESAVED)) {
            AdoptCompanion(behavior, *saved);
            chain = saved;
        }
    }
    if (!chain)
        chain = MakeCompanion(behavior, OXCID_KINEMATICCHAIN, ChainName);
    // If no chain could be made the local is left as it is; when that is empty, RunIKPosition
    // answers with ParameterError.
    if (chain)
        behavior.SetLocalParameterObject(ChainLocal, chain);
}

// Ties the chain's life to the block's: made or found again on creation and load, destroyed on
// deletion.
int IKPositionCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    switch (context.CallbackMessage) {
    case BlockCreateMessage:
    case OXCB_LOAD:
        MakeChain(block);
        break;
    case BlockDeleteMessage:
        // The local is cleared before the chain is destroyed, so that it does not refer to an
        // object that is gone. A local without a chain, or a missing context, leaves nothing to
        // do.
        if (OXKinematicChain* chain = ChainOf(block); chain && context.Context) {
            block.Behavior().SetLocalParameterObject(ChainLocal, nullptr);
            context.Context->DestroyObject(chain);
        }
        break;
    default:
        break;
    }
    return 0;
}

enum DetailParameters { DistanceMin = 0, DistanceMax, Minimum };

// 1 at the minimum distance and nearer, falling linearly to "Minimum" at
// the maximum distance, never below "Minimum". Equal distances make a step
// at that distance instead of a division by zero.
float AnimationLevel(float distance, float nearest, float farthest, float minimum)
{
    float level;
    // The infinities are cut by the return below: up to the shared distance the level becomes 1,
    // beyond it the minimum.
    if (farthest == nearest)
        level = distance <= nearest ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    else
        level = 1.0f - (distance - nearest) / (farthest - nearest);
    // With distances 100 and 1000 and a minimum of 0.2, a character at 550 gets 1 - 450 / 900 =
    // 0.5, and one at 1000 would get 0 but is lifted to 0.2. The cap at 1 applies to the computed
    // level and not to the minimum. A level that is not a number fails the comparison, and fmin
    // then returns 1.
    return minimum > level ? minimum : std::fmin(1.0f, level);
}

int RunLODCharacterAnimation(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXCharacter* character = TargetCharacter(block);
    if (!character)
        return BlockAccess::TargetError;
    OXRenderContext* renderContext = block.RenderContext();
    // The level depends on the viewer, so without a render context or a viewpoint the run stops
    // and the character keeps its present level.
    OX3dEntity* viewpoint = renderContext ? renderContext->GetViewpoint() : nullptr;
    if (!viewpoint)
        return BlockAccess::ContextError;
    NuVector seen;
    // The position is taken relative to the viewpoint, so its length is the distance between the
    // two.
    character->GetPosition(&seen, viewpoint);
    // The fallback of 1.0 for "Minimum" holds the level at 1 at any distance, so animation is not
    // reduced when that input gives no value.
    character->SetAnimationLevelOfDetail(AnimationLevel(seen.Magnitude(), block.Input(DistanceMin, 100.0f),
                                                        block.Input(DistanceMax, 1000.0f),
                                                        block.Input(Minimum, 1.0f)));
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateSetFloorReferenceObjectPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Floor Reference Object", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        prototype.DeclareInParameter("Floor Reference", OXTYPE_3DENTITY);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunSetFloorReferenceObject);
    });
}

OXERROR CreateGetNearestObjectPrototype(OXBehaviorPrototype** result)
{
    // The group is input 0 and the nearest object output 0, the indices RunGetNearestObject uses
    // directly.
    return MakeBlockPrototype(result, "Get Nearest Object", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        prototype.DeclareInParameter("Group of Objects", OXTYPE_GROUP);
        prototype.DeclareOutParameter("Nearest Object", OXTYPE_3DENTITY);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunGetNearestObject);
    });
}

OXERROR CreateIKPositionPrototype(OXBehaviorPrototype** result)
{
    // TargetableBlock is not set, unlike in the other three blocks here: the run works on the body
    // parts given as inputs and asks for no target character.
    return MakeBlockPrototype(result, "IK Position", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        prototype.DeclareInParameter("Starting Body Part", OXTYPE_BODYPART);
        prototype.DeclareInParameter("Ending Body Part", OXTYPE_BODYPART);
        prototype.DeclareInParameter("Entity To Follow", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Latency", OXTYPE_INT, "5");
        // This unnamed local sits at index ChainLocal. It starts without a chain;
        // IKPositionCallback supplies one.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_KINEMATICCHAIN);
        prototype.SetFunction(RunIKPosition);
        prototype.SetBehaviorCallbackFct(IKPositionCallback, AllCallbackMessages, nullptr);
    });
}

OXERROR CreateLODCharacterAnimationPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "LOD Character Animation", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        prototype.DeclareInParameter("Distance Min", OXTYPE_FLOAT, "100");
        prototype.DeclareInParameter("Distance Max", OXTYPE_FLOAT, "1000");
        // With a minimum of 0 the level falls all the way to 0 at "Distance Max" and stays there
        // beyond it.
        prototype.DeclareInParameter("Minimum", OXTYPE_PERCENTAGE, "0");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunLODCharacterAnimation);
    });
}
