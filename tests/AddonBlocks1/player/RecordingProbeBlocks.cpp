// A building-block library for the player's recording run; every probe
// writes to the console, which the player logs:
// - "Walker" steps its owner along x = 0.5 f, y = sin(0.2 f) for its first
//   frames and writes "Walk f: x y z";
// - "Pose Probe" poses the object animation of input 0 at frame 0, 1, ...
//   up to its length and writes "Pose f: x y z" of the animation's entity;
// - "Key Presser" presses and releases keys of the input layer on a fixed
//   schedule of its frames, ending with Escape;
// - "Array Probe" writes the rows of the data array of input 0;
// - "Time Mark" writes its text, the play time and the float of input 1;
// - "Value Probe" writes the integer of input 0;
// - "Orientation Probe" writes its owner's direction and up axes.
#include <SDL.h>

#include <cmath>
#include <cstdint>

#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXBehaviorPrototype.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXObjectAnimation.h"
#include "OXPluginManager.h"
#include "OXSceneParameterTypes.h"
#include "OXTimeManager.h"
#include "RecordingProbeBlocks.h"
#include "TestBlockLibrary.h"

namespace {

// Registers a library of test blocks and runs them, each run turning what it reads or does into
// console lines. The exported functions at the end describe the library and hand over the
// declarations; each declaration names a creator, which builds its prototype through
// CreatePrototype and ties it to one of the Run functions. A Run function switches its input off,
// does its work and returns a code that either asks for another call in the next frame or ends the
// block. Blocks that count their frames keep the count in a local parameter of the block, so two
// blocks of the same kind do not share it.
OXPluginInfo info;

// Returns the count from before the increment, so the first call gives 0 and the second 1. It
// works on local parameter 0, so a prototype whose function calls it must declare the count as its
// first local parameter. Call it once per run, since each call moves the count on.
int Counter(OXBehavior& behavior)
{
    int count = 0;
    behavior.GetLocalParameterValue(0, &count);
    const int next = count + 1;
    behavior.SetLocalParameterValue(0, &next, sizeof(next));
    return count;
}

int RunWalker(const OXBehaviorContext& context)
{
    OX3dEntity* owner = OX3dEntity::Cast(context.Behavior->GetOwner());
    if (!owner)
        return OXBR_TARGETERROR;
    // The input goes off here, and the return code alone decides whether the block runs again.
    context.Behavior->ActivateInput(0, 0);
    const int step = Counter(*context.Behavior);
    const NuVector position(0.5f * static_cast<float>(step), std::sin(0.2f * static_cast<float>(step)), 0.0f);
    owner->SetPosition(&position);
    // Logs the position that was computed, not one read back from the entity. Step 3 gives x = 1.5
    // and y = sin(0.6), written as "Walk 3: 1.50000 0.56464 0.00000".
    context.Context->OutputToConsoleEx("Walk %d: %.5f %.5f %.5f", step, position.x, position.y, position.z);
    // The step equal to WalkerSteps is still walked and logged, so a full run writes WalkerSteps +
    // 1 lines, from 0 on.
    return step < WalkerSteps ? OXBR_ACTIVATENEXTFRAME : OXBR_OK;
}

int RunPoseProbe(const OXBehaviorContext& context)
{
    context.Behavior->ActivateInput(0, 0);
    OXObjectAnimation* animation = OXObjectAnimation::Cast(context.Behavior->GetInputParameterObject(0));
    OX3dEntity* entity = animation ? animation->GetEntity() : nullptr;
    // A missing animation and an animation without an entity end the same way, before the counter
    // moves, so a failed run uses up no frame number.
    if (!entity)
        return OXBR_PARAMETERERROR;
    const int frame = Counter(*context.Behavior);
    // The pose has to be set before the position is read, because the line should show where the
    // animation puts its entity at this frame.
    animation->SetFrame(static_cast<float>(frame), nullptr);
    NuVector position;
    entity->GetPosition(&position);
    context.Context->OutputToConsoleEx("Pose %d: %.5f %.5f %.5f", frame, position.x, position.y, position.z);
    // The comparison comes after posing, so the end is included: a length of 10 gives the poses 0
    // to 10, eleven lines.
    return static_cast<float>(frame) < animation->GetLength() ? OXBR_ACTIVATENEXTFRAME : OXBR_OK;
}

void PushKey(SDL_Scancode scancode, bool down)
{
    // Zeroed first, so the fields not set below, such as the key symbol and the modifiers, are 0;
    // a reader has to go by the scancode. SDL copies the event into its queue, so a local variable
    // is enough.
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
}

int RunKeyPresser(const OXBehaviorContext& context)
{
    struct Press
    {
        int Frame;
        SDL_Scancode Key;
        bool Down;
    };
    // A alone, B alone, A again, then Escape.
    static constexpr Press schedule[] = {
        { 4, SDL_SCANCODE_A, true },       { 7, SDL_SCANCODE_A, false },       { 12, SDL_SCANCODE_B, true },
        { 15, SDL_SCANCODE_B, false },     { 19, SDL_SCANCODE_A, true },       { 21, SDL_SCANCODE_A, false },
        { 26, SDL_SCANCODE_ESCAPE, true }, { 28, SDL_SCANCODE_ESCAPE, false },
    };
    context.Behavior->ActivateInput(0, 0);
    const int frame = Counter(*context.Behavior);
    // The whole schedule is searched each frame, so entries may share a frame and would be sent in
    // table order. At frame 4 the A key goes down and "Key 4 down" is written, where 4 is SDL's
    // scancode for A and not the frame.
    for (const Press& press : schedule)
        if (press.Frame == frame) {
            PushKey(press.Key, press.Down);
            context.Context->OutputToConsoleEx("Key %d %s", static_cast<int>(press.Key), press.Down ? "down" : "up");
        }
    // Runs on to frame 30, past the last entry at 28; an entry added after frame 30 would not be
    // sent unless this limit grows too.
    return frame < 30 ? OXBR_ACTIVATENEXTFRAME : OXBR_OK;
}

int RunArrayProbe(const OXBehaviorContext& context)
{
    context.Behavior->ActivateInput(0, 0);
    OXDataArray* array = OXDataArray::Cast(context.Behavior->GetInputParameterObject(0));
    if (!array)
        return OXBR_PARAMETERERROR;
    for (int row = 0; row < array->GetRowCount(); ++row) {
        // Reset for each row, so a column the array lacks is written as 0.000 and not as the value
        // of the row before. The cells are read straight into floats, so the first three columns
        // are expected to hold floats.
        float values[3] = { 0.0f, 0.0f, 0.0f };
        for (int column = 0; column < 3 && column < array->GetColumnCount(); ++column)
            array->GetElementValue(row, column, &values[column]);
        context.Context->OutputToConsoleEx("Row %d: %.3f %.3f %.3f", row, values[0], values[1], values[2]);
    }
    return OXBR_OK;
}

int RunTimeMark(const OXBehaviorContext& context)
{
    context.Behavior->ActivateInput(0, 0);
    const auto* text = static_cast<const char*>(context.Behavior->GetInputParameterReadDataPtr(0));
    float value = 0.0f;
    context.Behavior->GetInputParameterValue(1, &value);
    OXTimeManager* time = context.Context->GetTimeManager();
    // A null text is written as an empty string, since passing null to %s is undefined, and
    // without a time manager the time is written as 0.
    context.Context->OutputToConsoleEx("Mark %s: %.3f %.3f", text ? text : "", time ? time->GetAbsoluteTime() : 0.0f,
                                       value);
    return OXBR_OK;
}

int RunValueProbe(const OXBehaviorContext& context)
{
    context.Behavior->ActivateInput(0, 0);
    int value = 0;
    context.Behavior->GetInputParameterValue(0, &value);
    context.Context->OutputToConsoleEx("Value: %d", value);
    return OXBR_OK;
}

int RunOrientationProbe(const OXBehaviorContext& context)
{
    OX3dEntity* owner = OX3dEntity::Cast(context.Behavior->GetOwner());
    if (!owner)
        return OXBR_TARGETERROR;
    context.Behavior->ActivateInput(0, 0);
    NuVector direction;
    NuVector up;
    NuVector right;
    owner->GetOrientation(&direction, &up, &right);
    context.Context->OutputToConsoleEx("Axes %s: %.5f %.5f %.5f %.5f %.5f %.5f", owner->GetName(), direction.x,
                                       direction.y, direction.z, up.x, up.y, up.z);
    // There is no last frame: while the owner is a 3D entity, the block asks for the next frame
    // each time and writes one line per run.
    return OXBR_ACTIVATENEXTFRAME;
}

// The declare callback adds what differs between blocks. The order of its declarations sets the
// indices the Run functions use, so in "Time Mark" the text is input parameter 0 and the value 1.
// The result is written only on success and stays untouched when no prototype could be made.
template <class Declare>
OXERROR CreatePrototype(OXBehaviorPrototype** result, const char* name, OXBehaviorFunction function, Declare&& declare)
{
    OXBehaviorPrototype* prototype = CreateOXBehaviorPrototype(name);
    if (!prototype)
        return OXERR_OUTOFMEMORY;
    prototype->DeclareInput("In");
    declare(*prototype);
    prototype->SetFunction(function);
    *result = prototype;
    return OX_OK;
}

// The default of "0" makes the first frame number 0.
void DeclareCounter(OXBehaviorPrototype& prototype) { prototype.DeclareLocalParameter("Count", OXTYPE_INT, "0"); }

OXERROR CreateWalker(OXBehaviorPrototype** result)
{
    return CreatePrototype(result, "Walker", RunWalker, DeclareCounter);
}

OXERROR CreatePoseProbe(OXBehaviorPrototype** result)
{
    return CreatePrototype(result, "Pose Probe", RunPoseProbe, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Animation", OXTYPE_OBJECTANIMATION);
        DeclareCounter(prototype);
    });
}

OXERROR CreateKeyPresser(OXBehaviorPrototype** result)
{
    return CreatePrototype(result, "Key Presser", RunKeyPresser, DeclareCounter);
}

OXERROR CreateArrayProbe(OXBehaviorPrototype** result)
{
    return CreatePrototype(result, "Array Probe", RunArrayProbe, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Array", OXTYPE_DATAARRAY);
    });
}

OXERROR CreateTimeMark(OXBehaviorPrototype** result)
{
    return CreatePrototype(result, "Time Mark", RunTimeMark, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Text", OXTYPE_STRING);
        prototype.DeclareInParameter("Value", OXTYPE_FLOAT, "0");
    });
}

OXERROR CreateValueProbe(OXBehaviorPrototype** result)
{
    return CreatePrototype(result, "Value Probe", RunValueProbe, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Value", OXTYPE_INT, "0");
    });
}

OXERROR CreateOrientationProbe(OXBehaviorPrototype** result)
{
    return CreatePrototype(result, "Orientation Probe", RunOrientationProbe, [](OXBehaviorPrototype&) {});
}

} // namespace

extern "C" __attribute__((visibility("default"))) int OXGetPluginInfoCount() { return 1; }

// Hands out the address-stable global record through the shared helper; the count above is 1, so 0
// is the only valid index.
extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int index)
{
    return TestLibraryInfo(info, index, RecordingProbeBlocksGuid, "Recording Probe Blocks");
}

extern "C" __attribute__((visibility("default"))) void
RegisterBehaviorDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    // Each name here repeats the one its creator gives the prototype, so change both together. The
    // blocks are declared for the general behavioral object class, which is why "Walker" and
    // "Orientation Probe" check for themselves that their owner is a 3D entity.
    DeclareTestBlocks(declarations, OXCID_BEOBJECT, "Tests/Recording",
                      { { "Walker", WalkerGuid, CreateWalker },
                        { "Pose Probe", PoseProbeGuid, CreatePoseProbe },
                        { "Key Presser", KeyPresserGuid, CreateKeyPresser },
                        { "Array Probe", ArrayProbeGuid, CreateArrayProbe },
                        { "Time Mark", TimeMarkGuid, CreateTimeMark },
                        { "Value Probe", ValueProbeGuid, CreateValueProbe },
                        { "Orientation Probe", OrientationProbeGuid, CreateOrientationProbe } });
}
