// "Unlimited Controller": the animation records of its "Data" and "Data2"
// locals bind message types to primary and secondary animations. Each
// frame, in order: the records are checked against "Anims"; the first
// primary record whose message arrived (or else the first default record)
// chooses the next active animation; every secondary record whose message
// arrived plays or stops its animation; "Joy_Left" and "Joy_Right" turn
// the character while its animation allows; the character is held on the
// floors; the outputs tell the active animation.
#include <array>
#include <cstring>

#include "AnimationMessageRecord.h"
#include "CharacterBlock.h"
#include "CharacterFloorProbe.h"
#include "CharactersPrototypes.h"
#include "MessageTypeSet.h"
#include "NuBbox.h"
#include "OX3dEntity.h"
#include "OXAnimation.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXContext.h"
#include "OXFloorManager.h"
#include "OXMessageManager.h"
#include "OXParameterLocal.h"
#include "OXSceneParameterTypes.h"
#include "XObjectArray.h"

namespace {

enum UnlimitedInputs { OnInput = 0, OffInput = 1 };
enum UnlimitedOutputs { ExitOnOutput = 0, ExitOffOutput = 1 };
// These values are positions in the order the prototype declares its locals, with the setting
// counted after them as index 8. An entry added here needs its declaration at the same place in
// CreateUnlimitedControllerPrototype, or every later index reads the wrong parameter.
enum UnlimitedLocals {
    AnimsLocal = 0,
    DataLocal,
    NbDataLocal,
    FloorLocal,
    RotatesLocal,
    MsgRotLocal,
    Data2Local,
    NbData2Local,
    DetectionOffsetSetting,
};
enum UnlimitedOutputParameters { CurrentAnimOutput = 0, CurrentMsgOutput, CurrentStepOutput, CurrentFrameOutput };

// ReadBehavior converts the records of a block at or below this version and then stamps it with
// CurrentVersion.
constexpr uint32_t FirstVersion = 0x00010000;
constexpr uint32_t CurrentVersion = 0x00020000;
// Added to every primary transition: the root option, and no restart of
// the animation already playing.
constexpr uint32_t PrimaryTransitionFlags = 0xC0;
// The animation flag that lets the character turn while it plays, and the
// one asking for the root orientation.
constexpr uint32_t TurningAnimationFlag = 0x8;
constexpr uint32_t RootOrientationAnimationFlag = 0x10;
// Play flags of OXCharacter::PlaySecondaryAnimation.
constexpr uint32_t StopMode = 0;
constexpr uint32_t OnceMode = 4;
constexpr uint32_t LoopMode = 8;
constexpr uint32_t LoopCountMode = 0x40;
constexpr uint32_t HoldLastFramePlayFlag = 0x20;
constexpr uint32_t WarpPlayFlag = 0x80;
// Start distance of both floor records in HoldOnFloor, positive for the floor above and negated
// for the one below.
constexpr float NoFloorDistance = 1e8f;

constexpr const char* TurnMessageNames[] = { "Joy_Left", "Joy_Right" };
using TurnMessages = std::array<int32_t, 2>;

// Hands on the write pointer of the local's own buffer, so a change made through the list changes
// the stored records. A missing local gives a null pointer and size 0. The record count lives in a
// separate local and must be kept in step with the buffer.
AnimationRecordList Records(BlockAccess& block, int dataLocal, int countLocal)
{
    OXParameterLocal* data = block.Behavior().GetLocalParameter(dataLocal);
    return RecordsIn(data ? data->GetWriteDataPtr() : nullptr, data ? data->GetDataSize() : 0,
                     block.Local(countLocal, 0));
}

const XObjectArray* Anims(const BlockAccess& block) { return block.Local<XObjectArray*>(AnimsLocal, nullptr); }

// Null when "Anims" is unset, when there is no context to look the object up in, or when the cast
// finds no animation there, so callers must test the result.
OXAnimation* AnimsAnimation(const BlockAccess& block, int index)
{
    const XObjectArray* animations = Anims(block);
    return animations && block.Context() ? OXAnimation::Cast(animations->GetObjectA(block.Context(), index)) : nullptr;
}

// A sourced option: the input's value when the record takes it from one.
template <class T>
T Sourced(const BlockAccess& block, const AnimationMessageRecord& record, uint16_t source, RecordInput slot, T value)
{
    if (!(record.ParameterSources & source))
        return value;
    return block.Input(static_cast<int>(record.Inputs[slot]), value);
}

// The animation of a record whose parameter-source word is set: the input
// at its slot, else the one of "Anims".
OXAnimation* SourcedAnimation(const BlockAccess& block, const AnimationMessageRecord& record)
{
    if (record.ParameterSources && record.Inputs[AnimationSlot] >= 0)
        return AnimationInput(block, record.Inputs[AnimationSlot]);
    return AnimsAnimation(block, record.AnimationIndex);
}

// Searches in two passes so that a default record stored early cannot hide a matching one. With
// types -1, 12 and 7 in that order and both 12 and 7 received, the first pass returns the record
// of 12; with nothing received, the second returns the one of -1. Null means neither pass found a
// record, and the caller then leaves the next animation alone.
const AnimationMessageRecord* ChoosePrimary(const AnimationRecordList& records, const MessageTypeSet& received)
{
    for (const AnimationMessageRecord& record : records)
        if (record.MessageType >= 0 && received.Has(record.MessageType))
            return &record;
    for (const AnimationMessageRecord& record : records)
        if (record.MessageType < 0)
            return &record;
    return nullptr;
}

// Takes each value from the record first and lets a mapped input replace it, then writes the
// result to the animation and makes it the character's next one.
void ApplyPrimary(BlockAccess& block, OXCharacter& character, const AnimationMessageRecord& record)
{
    const uint16_t options = record.Options;
    uint32_t transition = TransitionOfOptions(options);
    float warp = record.WarpLength;
    int link = (options & LinkOption) ? 1 : 0;
    float rate = record.FrameRate;
    int interruptible = (options & InterruptibleOption) ? 1 : 0;
    int turning = (options & TurningOption) ? 1 : 0;
    int rootOrientation = (options & RootOrientationOption) ? 1 : 0;
    OXAnimation* animation = AnimsAnimation(block, record.AnimationIndex);
    // A zero source word means that no option comes from an input, so the record's own values
    // stand and the input lookups are skipped.
    if (record.ParameterSources) {
        animation = SourcedAnimation(block, record);
        transition = static_cast<uint32_t>(
            Sourced(block, record, TransitionSource, TransitionSlot, static_cast<int>(transition)));
        warp = Sourced(block, record, WarpLengthSource, WarpLengthSlot, warp);
        interruptible = Sourced(block, record, InterruptibleSource, InterruptibleSlot, interruptible);
        link = Sourced(block, record, LinkSource, LinkSlot, link);
        rate = Sourced(block, record, FrameRateSource, FrameRateSlot, rate);
        turning = Sourced(block, record, TurningSource, TurningSlot, turning);
        rootOrientation = Sourced(block, record, RootOrientationSource, RootOrientationSlot, rootOrientation);
    }
    // A missing animation is still passed on, as a request for no next animation, with plain flags
    // of 0 instead of PrimaryTransitionFlags. The warp length applies in both cases.
    if (!animation) {
        character.SetNextActiveAnimation(nullptr, 0, warp);
    } else {
        // These settings go to the animation object itself, not to this one transition, so they
        // stay on it after the frame and are seen by whatever else uses the same animation.
        animation->LinkToFrameRate(link, rate);
        animation->SetCanBeInterrupted(interruptible);
        // Both bits are cleared first so that the record alone decides them, while the animation's
        // other flags survive. Flags of 0x19 with only turning wanted become 0x01 and then 0x09.
        // Turn later reads the turning bit back from the active animation.
        uint32_t flags = animation->GetFlags() & ~(TurningAnimationFlag | RootOrientationAnimationFlag);
        if (turning)
            flags |= TurningAnimationFlag;
        if (rootOrientation)
            flags |= RootOrientationAnimationFlag;
        animation->SetFlags(flags);
        character.SetNextActiveAnimation(animation, transition | PrimaryTransitionFlags, warp);
    }
    // Set even when no animation was found; for a default record the output receives its negative
    // type.
    block.SetOutput(CurrentMsgOutput, record.MessageType);
}

// The tests run from weakest to strongest and each overwrites the one before: loop count beats
// loop, and loop beats once. A record with both the once and loop options gives 8, and one with
// none of the three gives StopMode, which makes ApplySecondary stop the animation.
uint32_t PlayModeOf(uint16_t options)
{
    uint32_t mode = StopMode;
    if (options & OnceOption)
        mode = OnceMode;
    if (options & LoopOption)
        mode = LoopMode;
    if (options & LoopCountOption)
        mode = LoopCountMode;
    return mode;
}

// Follows the same pattern as ApplyPrimary, record values first and mapped inputs over them, but
// ends by playing or stopping a secondary animation and leaves the choice of the active one
// untouched.
void ApplySecondary(BlockAccess& block, OXCharacter& character, const AnimationMessageRecord& record)
{
    const uint16_t options = record.Options;
    OXAnimation* animation = AnimsAnimation(block, record.AnimationIndex);
    uint32_t mode = PlayModeOf(options);
    float warp = record.WarpLength;
    int loops = record.LoopCount;
    int warpFlag = (options & WarpOption) ? 1 : 0;
    float start = record.StartFrame();
    float rate = record.FrameRate;
    int link = (options & LinkOption) ? 1 : 0;
    int hold = (options & HoldOption) ? 1 : 0;
    if (record.ParameterSources) {
        // A negative slot keeps the animation found in "Anims". A mapped slot replaces it even
        // with null, so an input without an animation ends the call below and does not fall back
        // to "Anims".
        if (record.Inputs[AnimationSlot] >= 0)
            animation = AnimationInput(block, record.Inputs[AnimationSlot]);
        if (!animation)
            return;
        // Secondary records use the transition source and slot for their warp flag, where primary
        // ones read a whole transition mode from them.
        warpFlag = Sourced(block, record, TransitionSource, TransitionSlot, warpFlag);
        warp = Sourced(block, record, WarpLengthSource, WarpLengthSlot, warp);
        link = Sourced(block, record, LinkSource, LinkSlot, link);
        rate = Sourced(block, record, FrameRateSource, FrameRateSlot, rate);
        // The input supplies the play flag itself, such as 0 for stop or 8 for loop, not a record
        // option, so it bypasses PlayModeOf.
        mode = static_cast<uint32_t>(Sourced(block, record, PlayModeSource, PlayModeSlot, static_cast<int>(mode)));
        hold = Sourced(block, record, HoldSource, HoldSlot, hold);
        start = Sourced(block, record, StartFrameSource, StartFrameSlot, start);
        loops = Sourced(block, record, LoopCountSource, LoopCountSlot, loops);
    } else if (!animation) {
        return;
    }
    // Stopping needs only the warp values, so it leaves before the animation's frame rate link is
    // changed.
    if (mode == StopMode) {
        character.StopSecondaryAnimationEx(animation, warpFlag != 0, warp);
        return;
    }
    animation->LinkToFrameRate(link, rate);
    // The mode and the two extra flags occupy separate bits and can be combined: loop with hold
    // and warp gives 8 + 0x20 + 0x80 = 0xA8.
    const uint32_t flags = mode | (hold ? HoldLastFramePlayFlag : 0) | (warpFlag ? WarpPlayFlag : 0);
    character.PlaySecondaryAnimation(animation, start, flags, warp, loops);
}

TurnMessages ReadTurnMessages(BlockAccess& block)
{
    // A slot that the read leaves at -1 can never turn the character, because MessageTypeSet::Has
    // answers false for negative types. That is why the result of the read is not needed here.
    TurnMessages messages{ -1, -1 };
    ReadMessageTable(block, MsgRotLocal, TurnMessageNames, 2, messages);
    return messages;
}

// "Joy_Right" turns the character to its right (a positive angle about Y,
// clockwise seen from above), "Joy_Left" to its left; both can apply in
// one frame.
void Turn(BlockAccess& block, OXCharacter& character, const MessageTypeSet& received)
{
    OXAnimation* active = character.GetActiveAnimation();
    // The flag is tested on the animation that is active now, which need not be the one
    // ApplyPrimary has just chosen as next.
    if (!active || !(active->GetFlags() & TurningAnimationFlag))
        return;
    const TurnMessages turns = ReadTurnMessages(block);
    // Radians for this frame: the linked frame rate times the elapsed milliseconds times
    // "Rotates", with 0.001 turning milliseconds into seconds. At rate 30, 20 ms and 0.06 this is
    // 30 * 20 * 0.06 * 0.001 = 0.036.
    const float speed = active->GetLinkedFrameRate() * block.DeltaTime() * block.Local(RotatesLocal, 0.06f) * 0.001f;
    if (received.Has(turns[1]))
        character.Rotate(&NuVector::axisY(), speed, nullptr, 0);
    if (received.Has(turns[0]))
        character.Rotate(&NuVector::axisY(), -speed, nullptr, 0);
}

// The probe point, raised by the detection offset, rests on the nearer
// floor found above it, else below it.
void HoldOnFloor(BlockAccess& block, OXCharacter& character, OXFloorManager& floors)
{
    const float offset = block.Local(DetectionOffsetSetting, 0.05f);
    NuVector probe = BuildingBlocksShared::CharacterProbePoint(character);
    probe.y += offset;
    NearestFloors record{};
    record.Above = { 0, -1, { 0.0f, 0.0f, 0.0f }, NoFloorDistance };
    record.Below = { 0, -1, { 0.0f, 0.0f, 0.0f }, -NoFloorDistance };
    // With no floor near the probe the character keeps its position and is not moved at all.
    if (floors.GetNearestFloors(&probe, &record, nullptr) == OX_FLOOR_NONE || !block.Context())
        return;
    NuVector position = WorldPosition(character);
    float distance = 0.0f;
    // The distance counts from the raised probe, so the offset is added to bring the unraised
    // point onto the floor. A distance of -0.10 with an offset of 0.05 moves the character by
    // -0.05. If no floor is chosen, the position is written back unchanged.
    if (BuildingBlocksShared::ChosenFloor(*block.Context(), record, distance))
        position.y += distance + offset;
    character.SetPosition(&position, nullptr, 0);
}

// Without an active animation the step and frame outputs are set to 0, so that values of an
// earlier animation do not linger.
void PublishActiveAnimation(BlockAccess& block, OXCharacter& character)
{
    OXAnimation* active = character.GetActiveAnimation();
    block.SetOutputObject(CurrentAnimOutput, active);
    block.SetOutput(CurrentStepOutput, active ? active->GetStep() : 0.0f);
    block.SetOutput(CurrentFrameOutput, active ? active->GetFrame() : 0.0f);
}

// Runs once per frame from "On" until "Off", since it asks for the next frame at its end. The
// received messages are gathered once and shared by the primary choice, the secondary records and
// the turn.
int RunUnlimitedController(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXCharacter* character = OwnerCharacter(block);
    // "Off" is handled first and wins when both inputs are active. It also fires its output when
    // the block has no character, so the graph after it continues.
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        if (character)
            character->SetAutomaticProcess(false);
        return BlockAccess::Done;
    }
    // "On" only fires the exit output. On later frames the block is entered with neither input
    // active and still does all the work below.
    if (block.Take(OnInput))
        block.Fire(ExitOnOutput);
    if (!character)
        return BlockAccess::TargetError;
    auto* floors = block.Find<OXFloorManager>(FLOOR_MANAGER_GUID);
    const AnimationRecordList primary = Records(block, DataLocal, NbDataLocal);
    const AnimationRecordList secondary = Records(block, Data2Local, NbData2Local);
    // Both lists are checked before any record of either is applied in this frame.
    ValidateAnimationRecords(context.Context, primary.Count, primary.Records, Anims(block), character);
    ValidateAnimationRecords(context.Context, secondary.Count, secondary.Records, Anims(block), character);
    character->SetAutomaticProcess(true);

    const MessageTypeSet received(*character);
    if (const AnimationMessageRecord* chosen = ChoosePrimary(primary, received))
        ApplyPrimary(block, *character, *chosen);
    // Unlike the primary list, this one does not stop at the first match: all matching records are
    // applied in stored order. There is no default here, so records with a negative type are
    // skipped.
    for (const AnimationMessageRecord& record : secondary)
        if (record.MessageType >= 0 && received.Has(record.MessageType))
            ApplySecondary(block, *character, record);
    // Comes after ApplyPrimary so that a turning flag just written to the animation already
    // playing counts in this same frame.
    Turn(block, *character, received);
    if (floors && block.BoolLocal(FloorLocal, true))
        HoldOnFloor(block, *character, *floors);
    PublishActiveAnimation(block, *character);
    return BlockAccess::ActivateNextFrame;
}

// Records read from a behaviour: message types from the names (read within
// their fields), the version-1 layout without input mapping, animations
// resolved again from "Anims".
void RefreshRecords(BlockAccess& block, const AnimationRecordList& records, bool firstVersion)
{
    OXMessageManager* messages = MessageManagerOf(block);
    for (AnimationMessageRecord& record : records) {
        // Cleared before the lookup, so a record that takes its animation from an input, or whose
        // index finds none, ends with 0 and not with an old id.
        record.ResolvedAnimation = 0;
        record.ResolvedReserved = 0;
        // One byte longer than the field and filled with zeros, so that a name using the whole
        // field is still terminated.
        char name[sizeof(record.MessageName) + 1] = {};
        std::memcpy(name, record.MessageName, sizeof(record.MessageName));
        // The stored name decides, and the stored number is overwritten, because message types are
        // numbered by the running message manager.
        record.MessageType = messages ? messages->AddMessageType(name) : -1;
        if (firstVersion) {
            record.ParameterSources = 0;
            // Bytes of 0xFF make every slot read as -1, which the animation lookups take as no
            // input mapped.
            std::memset(record.Inputs, 0xFF, sizeof(record.Inputs));
        }
        if (!(record.ParameterSources & AnimationSource)) {
            OXAnimation* animation = AnimsAnimation(block, record.AnimationIndex);
            record.ResolvedAnimation = animation ? static_cast<OXObject*>(animation)->GetID() : 0;
        }
    }
}

// Narrower than RefreshRecords: names, types and input mapping stay as they are, and records fed
// by an input keep their resolved animation.
void ClearResolvedFromAnims(const AnimationRecordList& records)
{
    for (AnimationMessageRecord& record : records)
        if (!TakesAnimationFromInput(record)) {
            record.ResolvedAnimation = 0;
            record.ResolvedReserved = 0;
        }
}

void Attach(BlockAccess& block)
{
    // A primary count of 0 marks a new block, which receives the default records, an empty
    // secondary list and the turn messages. A list that was emptied on purpose looks the same and
    // gets the defaults again. The count of 3 must match what DefaultAnimationRecords builds. A
    // block that already has records keeps them and only drops its resolved animations.
    if (block.Local(NbDataLocal, 0) == 0) {
        block.SetLocal(DataLocal, DefaultAnimationRecords(MessageManagerOf(block)));
        block.SetLocal(NbDataLocal, 3);
        block.SetLocal(NbData2Local, 0);
        RegisterMessageTable<2>(block, MsgRotLocal, TurnMessageNames, 2);
        return;
    }
    ClearResolvedFromAnims(Records(block, DataLocal, NbDataLocal));
    ClearResolvedFromAnims(Records(block, Data2Local, NbData2Local));
}

void ReadBehavior(BlockAccess& block)
{
    RegisterMessageTable<2>(block, MsgRotLocal, TurnMessageNames, 2);
    // Read once, before either list is touched, so that both are converted by the same rule.
    const bool firstVersion = block.Version() <= FirstVersion;
    RefreshRecords(block, Records(block, DataLocal, NbDataLocal), firstVersion);
    RefreshRecords(block, Records(block, Data2Local, NbData2Local), firstVersion);
    // Stamped only after both lists are converted. Without it, the next reset or load would treat
    // the records as the first version again and wipe their input mapping.
    if (firstVersion)
        block.Behavior().SetVersion(CurrentVersion);
}

// The resolved animations are object ids of the running context: a saved
// record holds zeros there, and has them again after the save.
void ForSavedRecords(BlockAccess& block, bool saving)
{
    // After a save the ids are looked up again and not restored from a copy. The false keeps the
    // input mapping, as no layout is converted here.
    for (const AnimationRecordList& records :
         { Records(block, DataLocal, NbDataLocal), Records(block, Data2Local, NbData2Local) }) {
        if (saving)
            for (AnimationMessageRecord& record : records) {
                record.ResolvedAnimation = 0;
                record.ResolvedReserved = 0;
            }
        else
            RefreshRecords(block, records, false);
    }
}

// Edited would also hand the block to the authoring host's editor, which a
// player has not.
int UnlimitedControllerCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXCharacter* character = OwnerCharacter(block);
    switch (context.CallbackMessage) {
    case OXCB_ATTACH:
        // Runs before the character test, so a block attached to an owner that is no character
        // still gets its default records.
        Attach(block);
        if (!character)
            return BlockAccess::TargetError;
        character->SetAsWaitingForMessages(1);
        break;
    case OXCB_DETACH:
        if (!character)
            return BlockAccess::TargetError;
        character->SetAsWaitingForMessages(0);
        // Undoes what the run function switches on in each frame, for a block detached without
        // passing through "Off".
        character->SetAutomaticProcess(false);
        break;
    case OXCB_RESET:
    case OXCB_LOAD:
    case OXCB_READSTATE:
        // Here the test comes first, so without a character the records are neither refreshed nor
        // converted.
        if (!character)
            return BlockAccess::TargetError;
        ReadBehavior(block);
        character->SetAsWaitingForMessages(1);
        break;
    case OXCB_EDITED: {
        // The lists are fetched anew on each callback and not kept between calls, since an edit
        // may have replaced the buffers they point into.
        const AnimationRecordList primary = Records(block, DataLocal, NbDataLocal);
        const AnimationRecordList secondary = Records(block, Data2Local, NbData2Local);
        ValidateAnimationRecords(context.Context, primary.Count, primary.Records, Anims(block), character);
        ValidateAnimationRecords(context.Context, secondary.Count, secondary.Records, Anims(block), character);
        break;
    }
    case OXCB_PRESAVE:
        ForSavedRecords(block, true);
        break;
    case OXCB_POSTSAVE:
        ForSavedRecords(block, false);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

OXERROR CreateUnlimitedControllerPrototype(OXBehaviorPrototype** result)
{
    // The order of the declarations fixes the indices that the enums at the top rely on, for
    // inputs, outputs, locals and output parameters alike.
    return MakeBlockPrototype(result, "Unlimited Controller", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("exit Off");
        prototype.DeclareLocalParameter("Anims", OXTYPE_COLLECTION);
        prototype.DeclareLocalParameter("Data", OXTYPE_BUFFER);
        prototype.DeclareLocalParameter("NbData", OXTYPE_INT, "0");
        prototype.DeclareLocalParameter("Floor", OXTYPE_BOOL, "TRUE");
        // The text defaults here and for "Detection Offset" repeat the fallback values that Turn
        // and HoldOnFloor pass when they read these parameters; change them together.
        prototype.DeclareLocalParameter("Rotates", OXTYPE_FLOAT, "0.06");
        prototype.DeclareLocalParameter("MsgRot", OXTYPE_BUFFER);
        prototype.DeclareLocalParameter("Data2", OXTYPE_BUFFER);
        prototype.DeclareLocalParameter("NbData2", OXTYPE_INT, "0");
        prototype.DeclareOutParameter("Current Anim", OXTYPE_ANIMATION);
        prototype.DeclareOutParameter("Current Msg", OXTYPE_MESSAGE);
        prototype.DeclareOutParameter("Current Step (0..1)", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("Current Frame", OXTYPE_FLOAT);
        prototype.DeclareSetting("Detection Offset", OXTYPE_FLOAT, "0.05");
        prototype.SetBehaviorFlags(0x040A0000);
        prototype.SetFunction(RunUnlimitedController);
        prototype.SetBehaviorCallbackFct(UnlimitedControllerCallback, AllCallbackMessages, nullptr);
    });
}
