// "Character Controller" (stand, walk, walk backward, run) and "Enhanced
// Character Controller" (also creep, jump and dance): the joystick
// messages the character received in the last frame choose one animation
// by a fixed priority, and "Joy_Left" and "Joy_Right" turn it.
#include <array>
#include <cstddef>
#include <span>

#include "CharacterBlock.h"
#include "CharactersPrototypes.h"
#include "OXAnimation.h"
#include "OXBeObject.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXMessage.h"
#include "OXSceneParameterTypes.h"

namespace {

enum ControllerInputs { OnInput = 0, OffInput = 1 };
constexpr int TableLocal = 0;
// The slots of the message tables, in the order of their names.
enum Joy { JoyLeft = 0, JoyRight, JoyUp, JoyDown, JoyButton1, JoyButton2, JoyButton3, JoyButton4 };
constexpr const char* JoystickNames[] = { "Joy_Left",    "Joy_Right",   "Joy_Up",      "Joy_Down",   "Joy_Button1",
                                          "Joy_Button2", "Joy_Button3", "Joy_Button4", "Joy_Button5", "Joy_Button6" };
// Turning speed in radians per frame of the active animation per millisecond.
constexpr float TurnFactor = 0.06f / 1000.0f;
constexpr float DefaultTurnRate = 30.0f;

// A message that chooses an animation input.
struct Priority
{
    int Message;
    int Animation;
};

// One controller: how many of the names it registers (its table holds one
// more int32, 0), which messages choose which animation input, highest
// priority first, the input chosen otherwise, and the inputs whose
// animations play to their end.
struct ControllerKind
{
    size_t MessageCount;
    std::span<const Priority> Priorities;
    int StandAnimation;
    std::span<const int> Uninterruptible;
};

// Inputs of "Character Controller": stand, walk, walk backward, run.
constexpr Priority SimplePriorities[] = { { JoyButton1, 3 }, { JoyUp, 1 }, { JoyDown, 2 } };
constexpr int SimpleUninterruptible[] = { 3 };
// Inputs of "Enhanced Character Controller": stand, walk, walk backward,
// run, creep, jump, dance.
constexpr Priority EnhancedPriorities[] = { { JoyButton1, 3 }, { JoyButton2, 4 }, { JoyButton3, 5 },
                                            { JoyUp, 1 },      { JoyDown, 2 },    { JoyButton4, 6 } };
constexpr int EnhancedUninterruptible[] = { 5, 6 };

constexpr ControllerKind Simple{ 6, SimplePriorities, 0, SimpleUninterruptible };
constexpr ControllerKind Enhanced{ 10, EnhancedPriorities, 0, EnhancedUninterruptible };
constexpr size_t TableSize = 11;
using MessageTable = std::array<int32_t, TableSize>;

// Which of the table's messages arrived: one message marks at most the
// first slot it equals.
std::array<bool, TableSize> ReceivedMessages(OXBeObject& owner, const MessageTable& table, size_t count)
{
    std::array<bool, TableSize> received{};
    for (int index = 0; index < owner.GetLastFrameMessageCount(); ++index) {
        const OXMessage* message = owner.GetLastFrameMessage(index);
        for (size_t slot = 0; message && slot < count; ++slot)
            if (message->MessageType == table[slot]) {
                received[slot] = true;
                break;
            }
    }
    return received;
}

int ChosenAnimation(const ControllerKind& kind, const std::array<bool, TableSize>& received)
{
    for (const Priority& priority : kind.Priorities)
        if (received[static_cast<size_t>(priority.Message)])
            return priority.Animation;
    return kind.StandAnimation;
}

// "Joy_Right" wins over "Joy_Left"; the angle is in radians. A positive
// angle about Y turns a character to its right (clockwise seen from above).
float TurnAngle(OXCharacter& character, const std::array<bool, TableSize>& received, float deltaTime)
{
    OXAnimation* active = character.GetActiveAnimation();
    const float rate = active ? active->GetLinkedFrameRate() : DefaultTurnRate;
    if (received[JoyRight])
        return rate * deltaTime * TurnFactor;
    if (received[JoyLeft])
        return -rate * deltaTime * TurnFactor;
    return 0.0f;
}

// A table of the controller's size read into the larger one.
template <const ControllerKind& Kind>
bool ReadTable(BlockAccess& block, MessageTable& table)
{
    std::array<int32_t, Kind.MessageCount + 1> own{};
    if (!ReadMessageTable(block, TableLocal, JoystickNames, Kind.MessageCount, own))
        return false;
    table = {};
    std::copy(own.begin(), own.end(), table.begin());
    return true;
}

template <const ControllerKind& Kind>
int RunController(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXCharacter* character = OwnerCharacter(block);
    if (!character)
        return BlockAccess::TargetError;
    if (block.Take(OffInput)) {
        character->SetAutomaticProcess(false);
        return BlockAccess::Done;
    }
    block.Consume(OnInput);
    character->SetAutomaticProcess(true);
    for (int input : Kind.Uninterruptible)
        if (OXAnimation* animation = AnimationInput(block, input))
            animation->SetCanBeInterrupted(0);
    MessageTable table{};
    if (!ReadTable<Kind>(block, table))
        return BlockAccess::ParameterError;
    const std::array<bool, TableSize> received = ReceivedMessages(*character, table, Kind.MessageCount);
    character->SetNextActiveAnimation(AnimationInput(block, ChosenAnimation(Kind, received)), ControllerTransitionMode,
                                      ControllerWarpLength);
    if (const float angle = TurnAngle(*character, received, block.DeltaTime()); angle != 0.0f)
        character->Rotate(&NuVector::axisY(), angle, nullptr, 0);
    return BlockAccess::ActivateNextFrame;
}

template <const ControllerKind& Kind>
int ControllerCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXCharacter* character = OwnerCharacter(block);
    switch (context.CallbackMessage) {
    case BlockCreateMessage:
    case OXCB_LOAD:
    case OXCB_READSTATE:
        RegisterMessageTable<Kind.MessageCount + 1>(block, TableLocal, JoystickNames, Kind.MessageCount);
        [[fallthrough]];
    case OXCB_ATTACH:
        if (!character)
            return BlockAccess::TargetError;
        character->SetAsWaitingForMessages(1);
        break;
    case OXCB_DETACH:
        if (!character)
            return BlockAccess::TargetError;
        character->SetAsWaitingForMessages(0);
        character->SetAutomaticProcess(false);
        break;
    case BlockDeleteMessage:
        ClearMessageTable<Kind.MessageCount + 1>(block, TableLocal);
        break;
    default:
        break;
    }
    return 0;
}

template <const ControllerKind& Kind>
void DeclareController(OXBehaviorPrototype& prototype, std::span<const char* const> animations)
{
    prototype.DeclareInput("On");
    prototype.DeclareInput("Off");
    for (const char* name : animations)
        prototype.DeclareInParameter(name, OXTYPE_ANIMATION);
    prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
    prototype.SetBehaviorFlags(0x00020001);
    prototype.SetFunction(RunController<Kind>);
    prototype.SetBehaviorCallbackFct(ControllerCallback<Kind>, AllCallbackMessages, nullptr);
}

constexpr const char* SimpleAnimations[] = { "Stand Animation", "Walk Animation", "Walk Backward Animation",
                                             "Run Animation" };
constexpr const char* EnhancedAnimations[] = { "Stand Animation",
                                               "Walk Animation (Up)",
                                               "Walk Backward Animation (Down)",
                                               "Run Animation (B1)",
                                               "Creep Animation (B2)",
                                               "Jump Animation (B3)",
                                               "Dance Animation (B4)" };

} // namespace

OXERROR CreateCharacterControllerPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Character Controller", [](OXBehaviorPrototype& prototype) {
        DeclareController<Simple>(prototype, SimpleAnimations);
    });
}

OXERROR CreateEnhancedCharacterControllerPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(
        result, "Enhanced Character Controller",
        [](OXBehaviorPrototype& prototype) { DeclareController<Enhanced>(prototype, EnhancedAnimations); },
        PrototypeObsolete);
}
