// "Character Go To": steers the character towards an object with the
// joystick messages a player's controller would send, for a character
// controller on the same character to walk and turn it.
#include <algorithm>
#include <array>
#include <cmath>

#include "CharacterBlock.h"
#include "CharacterSteering.h"
#include "CharactersPrototypes.h"
#include "OXBodyPart.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXSceneParameterTypes.h"

namespace {

enum GoToInputs { InInput = 0, LoopInInput = 1 };
enum GoToOutputs { ArrivedOutput = 0, NoObjectOutput = 1, LoopOutOutput = 2 };
enum GoToParameters { TargetObjectInput = 0, DistanceInput, DirectionInput, LimitAngleInput, ReverseInput };
constexpr int MessagesLocal = 0;
enum Joy { JoyUp = 0, JoyDown, JoyLeft, JoyRight };
// The order must match the Joy enumerators, because the types read under these names are picked
// out by joy[JoyUp] and its siblings.
constexpr const char* JoyNames[] = { "Joy_Up", "Joy_Down", "Joy_Left", "Joy_Right" };
using JoyTable = std::array<int32_t, 4>;
// The character turns until its walking axis is within about 11.5 degrees
// of the target, and walks only inside the limit cone.
constexpr float AlignedCosine = 0.98f;
// 1.22 radians is about 70 degrees, the same angle as the "0:70" that the prototype declares for
// "Limit Angle".
constexpr float DefaultLimitAngle = 1.22f;

int RunCharacterGoTo(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Both inputs lead to the same step, so which of them was active makes no difference. No
    // walking state is carried from one run to the next.
    block.Take(InInput);
    block.Take(LoopInInput);
    OXCharacter* character = TargetCharacter(block);
    if (!character)
        return BlockAccess::TargetError;
    OXBodyPart* root = character->GetRootBodyPart();
    OX3dEntity* target = block.EntityInput(TargetObjectInput);
    const float reach = block.Input(DistanceInput, 12.0f);
    // A character without a root body part ends here too, since the distance is measured from that
    // part.
    if (!target || !root) {
        block.Fire(NoObjectOutput);
        return BlockAccess::Done;
    }
    // Height is dropped, so reach and angle are judged on the ground plane: a target 3 across, 4
    // deep and 10 higher is at distance 5.
    NuVector towards = WorldPosition(*target) - WorldPosition(*root);
    towards.y = 0.0f;
    const float distance = towards.Magnitude();
    // On the target there is no way to turn: arrived.
    if (distance == 0.0f) {
        block.Fire(ArrivedOutput);
        return BlockAccess::Done;
    }
    towards /= distance;
    BuildingBlocksShared::SteeringAxes axes;
    BuildingBlocksShared::CharacterSteeringAxes(*character, block.Input(DirectionInput, 1), axes);
    axes.Walking.y = 0.0f;
    axes.Side.y = 0.0f;
    const bool reverse = block.BoolInput(ReverseInput, false);
    // Walking backwards measures "ahead" along the opposite axis and sends Joy_Down in place of
    // Joy_Up.
    if (reverse)
        axes.Walking = -axes.Walking;
    const float ahead = axes.Walking.Dot(towards);
    const float aside = axes.Side.Dot(towards);

    JoyTable joy{ -1, -1, -1, -1 };
    ReadMessageTable(block, MessagesLocal, JoyNames, 4, joy);
    const float limit = block.Input(LimitAngleInput, DefaultLimitAngle);
    // Capping the limit at AlignedCosine keeps a narrow cone from stalling the character. A limit
    // of 0.1 has cosine 0.995; without the cap, an "ahead" of 0.99 would call for neither a turn
    // nor a step. The default limit gives about 0.34, so walking starts well before the turn is
    // finished.
    if (distance > reach && ahead > std::min(AlignedCosine, std::cos(limit)))
        SendToCharacter(block, *character, joy[reverse ? JoyDown : JoyUp]);
    // Turning does not depend on distance, so one run can send both a walk and a turn, and a
    // character within reach is still told to turn. An "aside" of exactly 0 turns right.
    if (ahead <= AlignedCosine)
        SendToCharacter(block, *character, joy[aside < 0.0f ? JoyLeft : JoyRight]);
    // Arrival is decided by distance alone, whatever the angle. A distance equal to "Distance"
    // counts as arrived, in step with the strict test for walking above.
    block.Fire(distance <= reach ? ArrivedOutput : LoopOutOutput);
    return BlockAccess::Done;
}

int CharacterGoToCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    switch (context.CallbackMessage) {
    case BlockCreateMessage:
    case OXCB_LOAD:
    case OXCB_READSTATE:
        // RunCharacterGoTo just reads this table, so it has to be filled before the first run.
        RegisterMessageTable<4>(block, MessagesLocal, JoyNames, 4);
        break;
    case BlockDeleteMessage:
        ClearMessageTable<4>(block, MessagesLocal);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

OXERROR CreateCharacterGoToPrototype(OXBehaviorPrototype** result)
{
    // Pins and parameters are read by index, so the order here must match GoToInputs, GoToOutputs
    // and GoToParameters.
    return MakeBlockPrototype(result, "Character Go To", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareInput("Loop In");
        prototype.DeclareOutput("Arrived");
        prototype.DeclareOutput("No Object");
        prototype.DeclareOutput("Loop Out");
        prototype.DeclareInParameter("Target Object", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Distance", OXTYPE_FLOAT, "12");
        prototype.DeclareInParameter("Character Direction", OXTYPE_DIRECTION, "X");
        prototype.DeclareInParameter("Limit Angle", OXTYPE_ANGLE, "0:70");
        prototype.DeclareInParameter("Reverse", OXTYPE_BOOL, "FALSE");
        prototype.DeclareLocalParameter("Messages", OXTYPE_BUFFER);
        prototype.SetBehaviorFlags(0x00050000);
        prototype.SetFunction(RunCharacterGoTo);
        prototype.SetBehaviorCallbackFct(CharacterGoToCallback, AllCallbackMessages, nullptr);
    });
}
