// "Character Grid Path Follow": a character walked along a path ID by a
// follower, paused by "Off", resumed by "On", stopped by "Reset".
#include <cstdint>

#include "GridManager.h"
#include "GridPathBlocks.h"
#include "GridPathFollower.h"
#include "GridPathManager.h"
#include "GridsAccess.h"
#include "GridsTypes.h"
#include "OXBehaviorIO.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"

namespace {

// These indexes follow the order of the Declare calls in the prototype at the end, so a pin
// inserted there shifts the ones after it.
constexpr int On = 0;
constexpr int Off = 1;
constexpr int Reset = 2;
constexpr int Out = 0;
constexpr int CantFollow = 1;
constexpr int PathIdInput = 0;
constexpr int DirectionInput = 1;
constexpr int ChangeDirectionInput = 2;
constexpr int LimitAngleInput = 3;
constexpr int FuzzynessInput = 4;
constexpr int ToAndFroInput = 5;
constexpr int MaxBlockedTimeInput = 6;
constexpr int BlockedDistanceInput = 7;
// The teleporter times are the last three input parameters, 8 to 10: enter, travel, exit.
constexpr int FirstTeleporterInput = 8;
constexpr int TeleporterInputs = 3;
constexpr int ManageTeleportersSetting = 0;
// Matches the four outputs the prototype declares, so the teleporter outputs take indexes 4 to 6.
constexpr int OutputsWithoutTeleporters = 4;
constexpr uint32_t FollowBehaviorFlags = 0x50000;
const char* const TeleporterOutputs[TeleporterInputs] = { "Enter Teleporter", "Travel Teleporter", "Exit Teleporter" };

// Null when either the grid manager or its path manager is missing; the block then reports that it
// can't follow.
GridPathManager* PathManager(BlockAccess& block)
{
    GridManager* grids = FindGridManager(block);
    return grids ? grids->GetGridPathManager() : nullptr;
}

// Gathers the inputs as they stand when the walk starts. Later changes to them don't reach the
// follower through this block, since it reads them again only when it adds another one. The
// fallbacks agree with the prototype's defaults.
GridFollowParameters ReadParameters(BlockAccess& block, OXBeObject* character, int pathId)
{
    GridFollowParameters parameters;
    parameters.Character = character;
    parameters.PathId = pathId;
    parameters.Block = &block.Behavior();
    parameters.Direction = block.Input<int32_t>(DirectionInput, 1);
    parameters.ChangeDirectionFactor = block.Input(ChangeDirectionInput, 0.2f);
    // 70 degrees in radians (70 x pi / 180), the prototype's "0:70".
    parameters.LimitAngle = block.Input(LimitAngleInput, 1.2217305f);
    parameters.Fuzzyness = block.Input(FuzzynessInput, 0.0f);
    parameters.ToAndFro = block.Input<int32_t>(ToAndFroInput, 0);
    parameters.MaxBlockedTime = block.Input(MaxBlockedTimeInput, 10000.0f);
    parameters.BlockedDistance = block.Input(BlockedDistanceInput, 0.0f);
    // With the setting off the times keep the structure's 0, even if the disabled pins still have
    // a source.
    if (block.Local<int32_t>(ManageTeleportersSetting, 0)) {
        parameters.EnterTime = block.Input(FirstTeleporterInput, 0.0f);
        parameters.TravelTime = block.Input(FirstTeleporterInput + 1, 0.0f);
        parameters.ExitTime = block.Input(FirstTeleporterInput + 2, 0.0f);
    }
    return parameters;
}

// Common end of a walk: the path manager drops its note of this block before the output fires.
// Returning Done instead of ActivateNextFrame ends the polling. Callers remove the follower
// themselves, where there still is one.
int Finish(BlockAccess& block, GridPathManager& paths, int output)
{
    paths.ForgetFollowingBlock(&block.Behavior());
    block.Fire(output);
    return BlockAccess::Done;
}

// Starts or controls a follower, then polls its state once a frame until the walk ends. The block
// keeps no state of its own: the path manager holds the follower under the path ID, so that ID
// must stay the same while the walk lasts.
int CharacterGridPathFollow(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBeObject* character = block.Behavior().GetTarget();
    const int32_t pathId = block.Input<int32_t>(PathIdInput, 0);
    // A path ID without a source reads as 0, which passes this test; only negative values are
    // refused.
    if (!character || pathId < 0) {
        block.Fire(CantFollow);
        return BlockAccess::TargetError;
    }
    GridPathManager* paths = PathManager(block);
    if (!paths) {
        block.Fire(CantFollow);
        return BlockAccess::Done;
    }
    // Each way through this branch returns, so "On" comes before "Off" and "Reset" when several
    // are active in one call.
    if (block.Take(On)) {
        // A paused follower is resumed with the parameters it was given at its start; adding a new
        // one would begin the walk again.
        if (paths->GetFollowerState(pathId) == GridPathFollower::Paused) {
            paths->SetFollowerState(pathId, GridPathFollower::Following);
            return BlockAccess::ActivateNextFrame;
        }
        if (paths->AddFollower(ReadParameters(block, character, pathId)))
            return BlockAccess::ActivateNextFrame;
        block.Fire(CantFollow);
        return BlockAccess::Done;
    }
    // Goes on to the state check below, where a paused follower keeps the block polling, so that
    // it can still see "On" or "Reset".
    if (block.Take(Off))
        paths->SetFollowerState(pathId, GridPathFollower::Paused);
    // A walk stopped by hand leaves through "Can't Follow Path", so "Out" is kept for walks that
    // reach their end.
    if (block.Take(Reset)) {
        paths->RemoveFollower(pathId);
        return Finish(block, *paths, CantFollow);
    }
    // The state is read once, before any removal, because a removed follower has none left to tell
    // "Out" from "Can't Follow Path".
    switch (paths->GetFollowerState(pathId)) {
    case GridPathFollower::Done:
        paths->RemoveFollower(pathId);
        return Finish(block, *paths, Out);
    case GridPathFollower::Blocked:
        paths->RemoveFollower(pathId);
        return Finish(block, *paths, CantFollow);
    case 0:
        // The follower this block started was taken away (a rebuild of the
        // graph, a deletion): the walk cannot go on.
        if (paths->HasStartedFollower(&block.Behavior()))
            return Finish(block, *paths, CantFollow);
        return BlockAccess::ActivateNextFrame;
    default:
        return BlockAccess::ActivateNextFrame;
    }
}

// Brings the pins in line with the setting and may be called again with the same value: outputs
// are added only while there are at most 4 and removed only above that. The input parameters are
// merely enabled or disabled, never removed, so their indexes stay put.
void ShowTeleporterPins(OXBehavior& behavior, bool shown)
{
    for (int input = FirstTeleporterInput; input < FirstTeleporterInput + TeleporterInputs; ++input)
        if (input < behavior.GetInputParameterCount())
            behavior.EnableInputParameter(input, shown ? 1 : 0);
    if (shown) {
        if (behavior.GetOutputCount() <= OutputsWithoutTeleporters)
            for (const char* name : TeleporterOutputs)
                behavior.AddOutput(name);
        return;
    }
    if (behavior.GetOutputCount() <= OutputsWithoutTeleporters)
        return;
    OXContext* context = behavior.GetOXContext();
    // Runs from 6 down to 4, since removing a lower output first would shift those above it onto
    // other indexes.
    for (int output = OutputsWithoutTeleporters + TeleporterInputs - 1; output >= OutputsWithoutTeleporters; --output) {
        if (output >= behavior.GetOutputCount())
            continue;
        // RemoveOutput only takes the pin off the behaviour and hands it back; the context then
        // destroys it, or the object would be left over.
        OXBehaviorIO* removed = behavior.RemoveOutput(output);
        if (removed && context)
            context->DestroyObject(removed);
    }
}

// Reads the setting afresh on each message handled, so a loaded block and an edited one end up
// with the same pins.
int CharacterGridPathFollowCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_LOAD && context.CallbackMessage != OXCB_SETTINGSEDITED &&
        context.CallbackMessage != 7)
        return 0;
    BlockAccess block(context);
    ShowTeleporterPins(block.Behavior(), block.Local<int32_t>(ManageTeleportersSetting, 0) != 0);
    return 0;
}

} // namespace

// The order of these declarations fixes the indexes used above. The teleporter times are declared
// always, while their outputs are left to the callback, which adds them when the setting is on.
OXERROR CreateCharacterGridPathFollowPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Character Grid Path Follow", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareInput("Reset");
        prototype.DeclareOutput("Out");
        prototype.DeclareOutput("Can't Follow Path");
        prototype.DeclareOutput("Collion Happen");
        prototype.DeclareOutput("Avoid Happen");
        prototype.DeclareInParameter("Path ID", OXTYPE_INT);
        prototype.DeclareInParameter("Character Direction", OXTYPE_DIRECTION, "1");
        prototype.DeclareInParameter("Change Direction Factor", OXTYPE_FLOAT, "0.2");
        prototype.DeclareInParameter("Limit Angle", OXTYPE_ANGLE, "0:70");
        prototype.DeclareInParameter("Fuzzyness", OXTYPE_FLOAT, "0");
        prototype.DeclareInParameter("To and Fro", OXTYPE_BOOL, "FALSE");
        // 10 seconds, the 10000 milliseconds ReadParameters falls back to.
        prototype.DeclareInParameter("Max Blocked Time", OXTYPE_TIME, "0m 10s 0ms");
        prototype.DeclareInParameter("Blocked Distance", OXTYPE_FLOAT, "0");
        prototype.DeclareInParameter("Enter Teleporter Time", OXTYPE_TIME);
        prototype.DeclareInParameter("Travel Teleporter Time", OXTYPE_TIME);
        prototype.DeclareInParameter("Exit Teleporter Time", OXTYPE_TIME);
        prototype.DeclareOutParameter("Collision Object", OXTYPE_3DENTITY);
        prototype.DeclareOutParameter("Avoid Object", OXTYPE_3DENTITY);
        prototype.DeclareSetting("Manage Teleporters", OXTYPE_BOOL, "FALSE");
        prototype.SetFunction(CharacterGridPathFollow);
        prototype.SetBehaviorFlags(FollowBehaviorFlags);
        // The mask has each bit set, so choosing the messages is left to the callback itself.
        prototype.SetBehaviorCallbackFct(CharacterGridPathFollowCallback, 0xFFFFFFFF, nullptr);
    });
}
