/*
 * Implements three behaviour blocks: one samples the local transforms of entities into animation
 * keys, one writes key presses into a data array as timed rows, and one plays such rows back as
 * impulses. Each block's callback stores a state record for its behaviour on creation or load, and
 * the run function looks that record up each time, returning at once if there is none. The records
 * hold engine objects by id rather than by pointer, so they are resolved again on every run.
 * Recorder and player share the array's column order, and the recorder's closing row is the one on
 * which the player ends.
 */
#include "RecordingBlocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BlockAccess.h"
#include "BlockRecords.h"
#include "NuMatrix.h"
#include "NuQuaternion.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXGroup.h"
#include "OXInputManager.h"
#include "OXKeyedAnimation.h"
#include "OXLevel.h"
#include "OXObjectAnimation.h"
#include "OXParameterIn.h"
#include "OXParameterOut.h"
#include "OXSceneParameterTypes.h"
#include "OXTimeManager.h"

namespace {

// The callback messages on which a behaviour is deleted and created.
constexpr uint32_t BehaviorDeletedMessage = 2;
constexpr uint32_t BehaviorCreatedMessage = 7;

// Compared with a squared length: a shorter axis is not normalised.
constexpr float AxisEpsilon = 1.1920929e-7f;
constexpr unsigned int EscapeKey = 1;

// ---------------------------------------------------------------------------
// State records

struct AnimationRecorderState
{
    // The object animations being filled, by id; empty places stay 0.
    std::vector<OX_ID> Animations;
    // Set by the On input and cleared by a completed stop or a reset. Stopping an ungrouped
    // recording depends on it.
    bool Recording = false;
    // Stays 0 outside grouped mode.
    OX_ID GroupAnimation = 0;
    // Advanced by one before each sample, so starting at -1 puts the first key at time 0.
    float Time = -1.0f;
    int FrameCounter = 0;
    // Taken once when recording starts; the group itself may grow or shrink afterwards.
    int EntityCount = 0;
};

struct SynchroRecorderState
{
    // The id of the array being filled, set by PrepareSynchroArray and resolved again on each run.
    OX_ID Array = 0;
    // Kept in the record so that the reset callback can time a closing row with the last run's
    // clock.
    float Now = 0.0f;
    float Start = 0.0f;
    float PressTime = 0.0f;
    // False while a press is in progress, so that a key held over many frames adds a single row.
    bool Released = true;
};

struct SynchroPlayerState
{
    // The player's clock when it was switched on; the times in the array count from here.
    float Start = 0.0f;
    int Row = 0;
};

// Record appears in no member. It ties each identifier to its state type, so that the helpers
// below deduce the right type from the table passed in.
template <class Record>
struct RecordTable
{
    OXGUID Guid;
    const char* Name;
};

constexpr RecordTable<AnimationRecorderState> AnimationRecorderStates{ OXGUID(0x42C66D46, 0x41524543),
                                                                       "Animation Recorder States" };
constexpr RecordTable<SynchroRecorderState> SynchroRecorderStates{ OXGUID(0x42C66D46, 0x53524543),
                                                                   "Synchro Recorder States" };
constexpr RecordTable<SynchroPlayerState> SynchroPlayerStates{ OXGUID(0x42C66D46, 0x53504C41),
                                                               "Synchro Player States" };

template <class Record>
BlockRecords<Record>* TableOf(OXContext* context, const RecordTable<Record>& table, bool create)
{
    return BlockRecords<Record>::Of(context, table.Guid, table.Name, create);
}

template <class Record>
Record* StateOf(BlockAccess& block, const RecordTable<Record>& table)
{
    // Looks up without creating: a table that does not exist gives null, just as a behaviour
    // without a record does.
    BlockRecords<Record>* records = TableOf(block.Context(), table, false);
    return records ? records->Find(block.Behavior()) : nullptr;
}

// A record already held is replaced, and so freed.
template <class Record>
void CreateState(BlockAccess& block, const RecordTable<Record>& table)
{
    BlockRecords<Record>* records = TableOf(block.Context(), table, true);
    if (!records)
        return;
    records->Store(block.Behavior());
}

template <class Record>
void DeleteState(BlockAccess& block, const RecordTable<Record>& table)
{
    // With no table there is nothing to delete, and none is made just for that.
    if (BlockRecords<Record>* records = TableOf(block.Context(), table, false))
        records->Forget(block.Behavior());
}

template <class Record>
int CountOf(OXContext* context, const RecordTable<Record>& table)
{
    BlockRecords<Record>* records = TableOf(context, table, false);
    return records ? records->Count() : 0;
}

// An id of 0 stands for no object and gives null without a lookup. The callers test for null on
// every run.
template <class Class>
Class* ObjectById(BlockAccess& block, OX_ID id)
{
    return id && block.Context() ? Class::Cast(block.Context()->GetObjectA(id)) : nullptr;
}

void AddToLevel(BlockAccess& block, OXObject* object)
{
    // With no current level the object is left as created, outside any level.
    if (OXLevel* level = block.Context()->GetCurrentLevel())
        level->AddObject(object);
}

// ---------------------------------------------------------------------------
// "Animation Recorder"

enum AnimationRecorderInputs { RecorderOn = 0, RecorderOff };
// These numbers index the block's outputs and so must follow the order in which its prototype
// declares them; the same holds for the other enums of inputs and parameters.
enum AnimationRecorderOutputs { RecorderOutOn = 0, RecorderOutOff };
enum AnimationRecorderParameters { ObjectsParameter = 0, AnimationNameParameter, FrameStepParameter };
// Local 0 is the unnamed buffer the prototype declares first, so the setting is number 1.
enum AnimationRecorderLocals { GroupedSetting = 1 };

// An object animation of the name, reset and bound to the entity; made and
// added to the level when there is none.
OXObjectAnimation* BoundObjectAnimation(BlockAccess& block, const char* name, OX3dEntity* entity)
{
    OXContext* context = block.Context();
    OXObjectAnimation* animation =
        OXObjectAnimation::Cast(context->GetObjectByNameAndClass(name, OXCID_OBJECTANIMATION, nullptr));
    if (animation) {
        animation->Reset();
        animation->SetEntity(entity);
        return animation;
    }
    animation = OXObjectAnimation::Cast(context->CreateObject(OXCID_OBJECTANIMATION, name, OX_CREATE_NOCHECK));
    if (!animation)
        return nullptr;
    animation->SetEntity(entity);
    AddToLevel(block, animation);
    return animation;
}

// The keyed animation of the name, emptied of its object animations; made
// and added to the level when there is none.
OXKeyedAnimation* EmptiedGroupAnimation(BlockAccess& block, const char* name)
{
    OXContext* context = block.Context();
    OXKeyedAnimation* animation =
        OXKeyedAnimation::Cast(context->GetObjectByNameAndClass(name, OXCID_KEYEDANIMATION, nullptr));
    if (animation) {
        // Each removal shortens the list, so the first place always holds the next one to remove.
        // Walking the index upwards would skip entries.
        for (int count = animation->GetObjectAnimationCount(); count > 0; --count)
            animation->RemoveObjectAnimation(animation->GetObjectAnimation(0));
        return animation;
    }
    animation = OXKeyedAnimation::Cast(context->CreateObject(OXCID_KEYEDANIMATION, name, OX_CREATE_NOCHECK));
    if (animation)
        AddToLevel(block, animation);
    return animation;
}

// Gives null beyond the group's present end, so a group that has shrunk since recording began is
// not read out of range.
OX3dEntity* GroupEntity(OXGroup& group, int index)
{
    return index < group.GetObjectCount() ? OX3dEntity::Cast(group.GetObjectA(index)) : nullptr;
}

// Fills state.Animations, which the caller must already have sized to EntityCount. In grouped mode
// each place matches the group member of the same index, and a member without an entity or
// animation leaves its place at 0, so that the following ones do not shift.
void PrepareAnimations(BlockAccess& block, AnimationRecorderState& state, OXObject& objects, bool grouped)
{
    const std::string name = block.TextInput(AnimationNameParameter);
    if (!grouped) {
        OXObjectAnimation* animation = BoundObjectAnimation(block, name.c_str(), OX3dEntity::Cast(&objects));
        state.Animations[0] = animation ? animation->GetID() : 0;
        return;
    }
    OXKeyedAnimation* groupAnimation = EmptiedGroupAnimation(block, name.c_str());
    state.GroupAnimation = groupAnimation ? groupAnimation->GetID() : 0;
    // The cast needs no check because RecordedObjects has already made sure of a group in grouped
    // mode.
    OXGroup& group = static_cast<OXGroup&>(objects);
    for (int index = 0; index < state.EntityCount; ++index) {
        OX3dEntity* entity = GroupEntity(group, index);
        if (!entity)
            continue;
        char memberName[256];
        // An entity called Box recorded as Walk gets the animation Box_Walk. Names that do not fit
        // the buffer are cut short.
        std::snprintf(memberName, sizeof memberName, "%s_%s", entity->GetName() ? entity->GetName() : "", name.c_str());
        OXObjectAnimation* animation = BoundObjectAnimation(block, memberName, entity);
        if (!animation)
            continue;
        if (groupAnimation)
            groupAnimation->AddObjectAnimation(animation);
        state.Animations[static_cast<size_t>(index)] = animation->GetID();
    }
}

// An axis scaled to almost nothing is returned as it is rather than divided by its tiny length.
NuVector UnitOrAsIs(NuVector axis)
{
    if (axis.SquareMagnitude() > AxisEpsilon)
        axis.Normalize();
    return axis;
}

// One key of position, scale and rotation from the local matrix. The y
// axis is not made orthogonal to x, and a mirrored entity gets a negative z
// scale.
void RecordSample(OXObjectAnimation& animation, const NuMatrix& local, float time)
{
    const NuVector x = UnitOrAsIs(local.GetRow(0));
    const NuVector y = UnitOrAsIs(local.GetRow(1));
    // The third axis is built from the other two instead of being read from the matrix, so
    // mirroring stays out of the rotation and shows up in the scale.
    const NuVector z = NuVector::Cross(x, y);
    NuMatrix axes;
    const NuVector rows[3] = { x, y, z };
    for (int row = 0; row < 3; ++row) {
        axes[row][0] = rows[row].x;
        axes[row][1] = rows[row].y;
        axes[row][2] = rows[row].z;
    }
    NuQuaternion rotation;
    QuaternionFromMatrix(rotation, axes, 1);
    // Each scale is the matrix row measured along its unit axis. Rows (2,0,0), (0,3,0), (0,0,-4)
    // give a z axis of (0,0,1) and so the scale 2, 3, -4.
    NuVector scale(x.Dot(local.GetRow(0)), y.Dot(local.GetRow(1)), z.Dot(local.GetRow(2)));
    NuVector position = local.GetRow(3);
    animation.AddPositionKey(time, &position);
    animation.AddScaleKey(time, &scale);
    animation.AddRotationKey(time, &rotation);
}

void RecordFrame(BlockAccess& block, AnimationRecorderState& state, OXObject& objects, bool grouped)
{
    OXGroup* group = grouped ? OXGroup::Cast(&objects) : nullptr;
    // A reset empties the animation list but leaves EntityCount, so the smaller of the two bounds
    // the loop.
    const int count = std::min(state.EntityCount, static_cast<int>(state.Animations.size()));
    for (int index = 0; index < count; ++index) {
        OX3dEntity* entity = group ? GroupEntity(*group, index) : OX3dEntity::Cast(&objects);
        OXObjectAnimation* animation =
            ObjectById<OXObjectAnimation>(block, state.Animations[static_cast<size_t>(index)]);
        // A member or animation that can no longer be found simply gets no key for this frame; the
        // others go on.
        if (entity && animation)
            RecordSample(*animation, entity->GetLocalMatrix(), state.Time);
    }
}

// Closes the recording at the time of the last key: five samples have times 0 to 4 and give a
// length of 4. If there is no animation to close, it returns without firing an output and leaves
// the state untouched.
int StopRecording(BlockAccess& block, AnimationRecorderState& state, bool grouped)
{
    OXObject* recorded = nullptr;
    if (grouped) {
        OXKeyedAnimation* animation = ObjectById<OXKeyedAnimation>(block, state.GroupAnimation);
        if (animation) {
            animation->SetLength(state.Time);
            recorded = animation;
        }
    } else {
        OXObjectAnimation* animation = state.Recording && !state.Animations.empty()
                                           ? ObjectById<OXObjectAnimation>(block, state.Animations[0])
                                           : nullptr;
        if (animation) {
            animation->SetLength(state.Time);
            recorded = animation;
        }
    }
    if (!recorded)
        return BlockAccess::Done;
    block.SetOutputObject(0, recorded);
    // Emptying the list drops only the ids. The animations themselves stay in the context, and the
    // one just recorded is handed out through the output parameter.
    state.Animations.clear();
    state.Recording = false;
    block.Fire(RecorderOutOff);
    return BlockAccess::Done;
}

// The object input holds a group in grouped mode, a 3D entity otherwise.
OXObject* RecordedObjects(BlockAccess& block, bool grouped)
{
    OXObject* object = block.ObjectInput(ObjectsParameter);
    if (grouped)
        return OXGroup::Cast(object);
    return OX3dEntity::Cast(object);
}

void RetypeForGrouping(OXBehavior& behavior, bool grouped)
{
    const OXGUID inputType = grouped ? OXTYPE_GROUP : OXTYPE_3DENTITY;
    const OXGUID outputType = grouped ? OXTYPE_ANIMATION : OXTYPE_OBJECTANIMATION;
    OXParameterIn* input = behavior.GetInputParameter(ObjectsParameter);
    // The input's type shows whether the block is already in the wanted mode, in which case the
    // output is left alone too.
    if (!input || input->GetGUID() == inputType)
        return;
    input->SetGUID(inputType, 1);
    if (OXParameterOut* output = behavior.GetOutputParameter(0))
        output->SetGUID(outputType);
}

// ---------------------------------------------------------------------------
// "Synchro Recorder"

enum SynchroRecorderParameters { ArrayNameParameter = 0, MinParameter, MaxParameter, FirstKeyParameter };
// PrepareSynchroArray inserts the columns in this order, and the player reads them by the same
// numbers.
enum SynchroColumns { TimeColumn = 0, AmplitudeColumn, LengthColumn };

// The recorder's clock. Only differences between its readings reach the array, so its zero point
// does not matter. Without a time manager it reads 0.
float WallClock(BlockAccess& block)
{
    OXTimeManager* time = block.BehaviorContext().TimeManager;
    return time ? time->GetTime() : 0.0f;
}

// The player's clock, compared only with Start, which is read from the same clock.
float PlayTime(BlockAccess& block)
{
    OXTimeManager* time = block.BehaviorContext().TimeManager;
    return time ? time->GetAbsoluteTime() : 0.0f;
}

void SetCell(OXDataArray& array, int row, int column, float value)
{
    array.SetElementValue(row, column, &value, static_cast<int>(sizeof value));
}

// A cell of 32 bits read as a float; strings, parameters and cells outside
// the array are unreadable.
bool ReadCell(OXDataArray& array, int row, int column, float& value)
{
    if (row < 0 || row >= array.GetRowCount() || column < 0 || column >= array.GetColumnCount())
        return false;
    const OX_ARRAYTYPE type = array.GetColumnType(column);
    if (type == OX_ARRAYTYPE_STRING || type == OX_ARRAYTYPE_PARAMETER)
        return false;
    // The bits are copied, not converted, and memcpy does so without breaking the aliasing rules.
    // Values of an integer column therefore do not come out as the same numbers.
    uint32_t word = 0;
    if (!array.GetElementValue(row, column, &word))
        return false;
    std::memcpy(&value, &word, sizeof value);
    return true;
}

// ReadCell writes its result only on success, so the fallback survives an unreadable cell.
float CellOr(OXDataArray& array, int row, int column, float fallback)
{
    ReadCell(array, row, column, fallback);
    return fallback;
}

// Inserting at -1 adds the row at the end, which is why the last index is the new row. The length
// is not written here; it is known only when the key is released.
int AppendRow(OXDataArray& array, float time, float amplitude)
{
    array.InsertRow(-1);
    const int row = array.GetRowCount() - 1;
    SetCell(array, row, TimeColumn, time);
    SetCell(array, row, AmplitudeColumn, amplitude);
    return row;
}

OXDataArray* PrepareSynchroArray(BlockAccess& block, SynchroRecorderState& state)
{
    const std::string name = block.TextInput(ArrayNameParameter);
    // The remembered array is used again as long as it still bears the wanted name; otherwise one
    // is searched for by name, and created only if none exists.
    OXDataArray* array = ObjectById<OXDataArray>(block, state.Array);
    if (!array || !array->GetName() || name != array->GetName()) {
        OXContext* context = block.Context();
        array = OXDataArray::Cast(context->GetObjectByNameAndClass(name.c_str(), OXCID_DATAARRAY, nullptr));
        if (!array) {
            array = OXDataArray::Cast(context->CreateObject(OXCID_DATAARRAY, name.c_str(), OX_CREATE_NOCHECK));
            if (!array)
                return nullptr;
            AddToLevel(block, array);
        }
    }
    // Rows and columns are both removed and the columns rebuilt, so that an array found by name
    // ends up with the expected layout whatever it held before. Earlier recordings in it are lost.
    array->Clear(1);
    while (array->GetColumnCount() > 0)
        array->RemoveColumn(0);
    array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "Time");
    array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "Amplitude");
    array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "Length");
    state.Array = array->GetID();
    return array;
}

// The first key input whose key is down, or -1.
int FirstKeyDown(BlockAccess& block, OXInputManager& input)
{
    // Returns the index of the parameter, not the key code, since the amplitude is worked out from
    // that position. If several keys are down, the lowest index wins.
    const int count = block.Behavior().GetInputParameterCount();
    for (int index = FirstKeyParameter; index < count; ++index) {
        // Starts at -1 so that an input left unwritten by the read is not mistaken for a key.
        int key = -1;
        if (block.ReadInput(index, &key, static_cast<int>(sizeof key)) && key >= 0 &&
            input.IsKeyDown(static_cast<unsigned int>(key)))
            return index;
    }
    return -1;
}

void NameKeyInputs(OXBehavior& behavior)
{
    // Numbers count from the first key input, at index 3, so the input at index 4 becomes Key 1.
    // Inputs that already hold a key are passed over.
    for (int index = FirstKeyParameter; index < behavior.GetInputParameterCount(); ++index) {
        OXParameterIn* input = behavior.GetInputParameter(index);
        if (!input || input->GetGUID() == OXTYPE_KEYBOARDKEY)
            continue;
        char name[32];
        std::snprintf(name, sizeof name, "Key %d", index - FirstKeyParameter);
        input->SetGUID(OXTYPE_KEYBOARDKEY, 0, name);
        // The parameter feeding the input is retyped along with it, so that both agree on holding
        // a key.
        if (OXParameter* source = input->ResolveSource())
            source->SetGUID(OXTYPE_KEYBOARDKEY);
    }
}

// ---------------------------------------------------------------------------
// "Synchro Player"

enum SynchroPlayerInputs { PlayerOn = 0, PlayerOff };
enum SynchroPlayerOutputs { PlayerEnd = 0, PlayerImpulse };
enum SynchroPlayerOutParameters { AmplitudeOutput = 0, LengthOutput };
// Number 1 because the unnamed buffer is local 0, as in the animation recorder.
enum SynchroPlayerLocals { KeepActivatedSetting = 1 };

} // namespace

int RunAnimationRecorder(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    AnimationRecorderState* state = StateOf(block, AnimationRecorderStates);
    const bool grouped = block.BoolLocal(GroupedSetting, false);
    OXObject* objects = RecordedObjects(block, grouped);
    if (!state || !objects)
        return BlockAccess::Done;

    if (block.Take(RecorderOn)) {
        block.Fire(RecorderOutOn);
        state->EntityCount = grouped ? static_cast<OXGroup*>(objects)->GetObjectCount() : 1;
        // All places are set to 0 and the list gets its full size before PrepareAnimations writes
        // into it by index.
        state->Animations.assign(static_cast<size_t>(std::max(state->EntityCount, 0)), 0);
        state->Recording = true;
        state->GroupAnimation = 0;
        state->Time = -1.0f;
        state->FrameCounter = 0;
        PrepareAnimations(block, *state, *objects, grouped);
    }
    // Checked after On, so if both inputs are active in one run, the recording is started and
    // stopped at once.
    if (block.Take(RecorderOff))
        return StopRecording(block, *state, grouped);

    const int step = block.Input<int>(FrameStepParameter, 1);
    // Counts runs up to the frame step. With a step of 3, the first two runs return here and the
    // third records, so runs 3, 6 and 9 get the key times 0, 1 and 2: the time counts samples, not
    // frames. A step of 1 or less records on every run.
    if (++state->FrameCounter < step)
        return BlockAccess::ActivateNextFrame;
    state->FrameCounter = 0;
    state->Time += 1.0f;
    RecordFrame(block, *state, *objects, grouped);
    return BlockAccess::ActivateNextFrame;
}

int AnimationRecorderCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    switch (context.CallbackMessage) {
    case BehaviorCreatedMessage:
    // Loading needs a record as much as creation does, for the run function itself never makes
    // one.
    case OXCB_LOAD:
        CreateState(block, AnimationRecorderStates);
        break;
    case BehaviorDeletedMessage:
        // For a behaviour without an owner the record is kept.
        if (block.Behavior().GetOwner())
            DeleteState(block, AnimationRecorderStates);
        break;
    case OXCB_RESET:
        // The record itself stays; only the unfinished recording is dropped, and the next On sets
        // up the rest.
        if (AnimationRecorderState* state = StateOf(block, AnimationRecorderStates)) {
            state->Animations.clear();
            state->Recording = false;
        }
        break;
    case OXCB_SETTINGSEDITED:
        RetypeForGrouping(block.Behavior(), block.BoolLocal(GroupedSetting, false));
        break;
    default:
        break;
    }
    return 0;
}

int RunSynchroRecorder(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    SynchroRecorderState* state = StateOf(block, SynchroRecorderStates);
    if (!state)
        return BlockAccess::Done;
    auto* input = block.Find<OXInputManager>(INPUT_MANAGER_GUID);
    if (!input)
        return BlockAccess::ParameterError;

    if (block.Take(0)) {
        if (!PrepareSynchroArray(block, *state))
            return BlockAccess::Done;
        state->Start = WallClock(block);
        state->Released = true;
    }
    // Resolved on every run, not just after On, so the recording ends if the array can no longer
    // be found.
    OXDataArray* array = ObjectById<OXDataArray>(block, state->Array);
    if (!array)
        return BlockAccess::Done;
    state->Now = WallClock(block);
    const float minimum = block.Input<float>(MinParameter, 0.0f);
    const float maximum = block.Input<float>(MaxParameter, 1.0f);

    // Escape ends the recording with a row of amplitude 0, which marks the end for the player. It
    // is tested before the other keys.
    if (input->IsKeyDown(EscapeKey)) {
        AppendRow(*array, state->Now - state->Start, 0.0f);
        return BlockAccess::Done;
    }
    const int key = FirstKeyDown(block, *input);
    if (key >= 0) {
        // Still the same press. Changing to another key without a moment when none is down counts
        // as the same press too.
        if (!state->Released)
            return BlockAccess::ActivateNextFrame;
        state->Released = false;
        state->PressTime = WallClock(block);
        const int keyCount = block.Behavior().GetInputParameterCount() - FirstKeyParameter;
        // The index less 2 makes the first key, at index 3, count as 1. With four keys, Min 0 and
        // Max 1, the keys give 0.25, 0.5, 0.75 and 1: the last key reaches Max, and the first is
        // one step above Min. A key was found, so keyCount is at least 1.
        const float amplitude =
            minimum + (maximum - minimum) * static_cast<float>(key - 2) / static_cast<float>(keyCount);
        AppendRow(*array, state->PressTime - state->Start, amplitude);
        return BlockAccess::ActivateNextFrame;
    }
    if (state->Released)
        return BlockAccess::ActivateNextFrame;
    // No key is down any more, so the press has ended. No row is added while a key is held, so the
    // last row is still the one of this press and takes its length.
    state->Released = true;
    if (array->GetRowCount() > 0)
        SetCell(*array, array->GetRowCount() - 1, LengthColumn, WallClock(block) - state->PressTime);
    return BlockAccess::ActivateNextFrame;
}

int SynchroRecorderCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    switch (context.CallbackMessage) {
    case BehaviorCreatedMessage:
    case OXCB_LOAD:
        CreateState(block, SynchroRecorderStates);
        break;
    case BehaviorDeletedMessage:
        DeleteState(block, SynchroRecorderStates);
        break;
    case OXCB_RESET: {
        // An interrupted recording ends as one stopped with Escape.
        SynchroRecorderState* state = StateOf(block, SynchroRecorderStates);
        OXDataArray* array = state ? ObjectById<OXDataArray>(block, state->Array) : nullptr;
        if (!array || array->GetRowCount() == 0)
            break;
        // A last row with amplitude 0 counts as the closing row, so a second one is not added.
        if (CellOr(*array, array->GetRowCount() - 1, AmplitudeColumn, 0.0f) != 0.0f)
            AppendRow(*array, state->Now - state->Start, 0.0f);
        break;
    }
    // Key inputs can be added when the block is edited, so their types and names are brought into
    // line here.
    case OXCB_EDITED:
        NameKeyInputs(block.Behavior());
        break;
    default:
        break;
    }
    return 0;
}

int RunSynchroPlayer(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = OXDataArray::Cast(block.ObjectInput(0));
    if (!array)
        return BlockAccess::ParameterError;
    SynchroPlayerState* state = StateOf(block, SynchroPlayerStates);
    if (!state)
        return BlockAccess::ParameterError;
    // Off is taken before On, so it wins if both are active in the same run.
    if (block.Take(PlayerOff))
        return BlockAccess::Done;
    const float now = PlayTime(block);
    if (block.Take(PlayerOn)) {
        state->Start = now;
        state->Row = 0;
    }

    // Row times count from the start of play: a row at 2 with Start at 10 is due when the clock
    // reaches 12.
    const float time = CellOr(*array, state->Row, TimeColumn, 0.0f);
    if (now < time + state->Start)
        return BlockAccess::ActivateNextFrame;
    // The last row only marks the end. Reaching its time fires End, and its amplitude and length
    // are not sent.
    if (array->GetRowCount() == state->Row + 1) {
        block.Fire(PlayerEnd);
        return BlockAccess::Done;
    }
    const float amplitude = CellOr(*array, state->Row, AmplitudeColumn, 0.0f);
    const float length = CellOr(*array, state->Row, LengthColumn, 0.0f);
    // Normally the row advances with its first impulse, so each row fires once. With the setting
    // on, the row stays and fires on every run until its length has passed: due at 12 with length
    // 0.5, it advances on the first run after 12.5, which still fires. At most one row is played
    // per run.
    if (!block.BoolLocal(KeepActivatedSetting, false) || now > time + state->Start + length)
        ++state->Row;
    // The values are set before the output fires, so that whatever the impulse activates can read
    // them.
    block.SetOutput(AmplitudeOutput, amplitude);
    block.SetOutput(LengthOutput, length);
    block.Fire(PlayerImpulse);
    return BlockAccess::ActivateNextFrame;
}

int SynchroPlayerCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    switch (context.CallbackMessage) {
    case BehaviorCreatedMessage:
    case OXCB_LOAD:
        CreateState(block, SynchroPlayerStates);
        break;
    case BehaviorDeletedMessage:
        DeleteState(block, SynchroPlayerStates);
        break;
    default:
        break;
    }
    return 0;
}

// Adds up the records in the three tables; a table not yet created counts as 0 and is not created
// by asking.
int RecordingStatesHeld(OXContext* context)
{
    return CountOf(context, AnimationRecorderStates) + CountOf(context, SynchroRecorderStates) +
           CountOf(context, SynchroPlayerStates);
}

OXERROR CreateAnimationRecorderPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Animation Recorder", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Out On");
        prototype.DeclareOutput("Out Off");
        // Input and output are declared for the ungrouped mode, matching the setting's default.
        // RetypeForGrouping changes both when the setting is edited.
        prototype.DeclareInParameter("Object(s)", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Animation Name", OXTYPE_STRING, "Record Anim");
        prototype.DeclareInParameter("Frame Step", OXTYPE_INT, "1");
        prototype.DeclareOutParameter("Animation", OXTYPE_OBJECTANIMATION);
        // Must stay before the setting, or GroupedSetting would point at the wrong local.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
        prototype.DeclareSetting("Use Grouped Animation", OXTYPE_BOOL, "FALSE");
        prototype.SetBehaviorFlags(0x4000000);
        prototype.SetFunction(RunAnimationRecorder);
        prototype.SetBehaviorCallbackFct(AnimationRecorderCallback, AllCallbackMessages);
    });
}

OXERROR CreateSynchroRecorderPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Synchro Recorder", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInParameter("Synchro Array Name", OXTYPE_STRING, "Synchro Array");
        prototype.DeclareInParameter("Min", OXTYPE_FLOAT, "0");
        prototype.DeclareInParameter("Max", OXTYPE_FLOAT, "1");
        // Has to remain the last input parameter: every input from this index on is treated as a
        // key.
        prototype.DeclareInParameter("Key 0", OXTYPE_KEYBOARDKEY);
        prototype.DeclareOutParameter("Synchro Array", OXTYPE_DATAARRAY);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
        prototype.SetBehaviorFlags(0x4000200);
        prototype.SetFunction(RunSynchroRecorder);
        prototype.SetBehaviorCallbackFct(SynchroRecorderCallback, AllCallbackMessages);
    });
}

OXERROR CreateSynchroPlayerPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Synchro Player", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("End");
        prototype.DeclareOutput("Impulse");
        prototype.DeclareInParameter("Synchro Array", OXTYPE_DATAARRAY, "Synchro Array");
        prototype.DeclareOutParameter("Signal Amplitude", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("Length", OXTYPE_FLOAT);
        // Keeps local 0 occupied, so that the setting below has the number KeepActivatedSetting
        // expects.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
        prototype.DeclareSetting("Keep Activated During Delay", OXTYPE_BOOL, "FALSE");
        prototype.SetFunction(RunSynchroPlayer);
        prototype.SetBehaviorCallbackFct(SynchroPlayerCallback, AllCallbackMessages);
    });
}
