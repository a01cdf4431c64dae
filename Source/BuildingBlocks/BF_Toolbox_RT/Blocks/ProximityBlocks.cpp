/*
 * Four blocks that act on positions frame by frame: one reports whether two entities are within a
 * distance, one pulls an entity after another like a damped spring, one watches the value of a
 * grid layer under an entity, and one lays a curve between two points. The first three carry their
 * state from frame to frame in block locals, so the order of reading and writing those locals
 * matters. The proximity check also spaces itself out, storing how many frames to wait according
 * to the measured distance. The arithmetic of the delay, the spring and the distance limit sits in
 * free functions that touch no block state.
 */
#include "ProximityBlocks.h"

#include <cmath>

#include "BlockAccess.h"
#include "LocalWrite.h"
#include "NuBbox.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCurve.h"
#include "OXCurvePoint.h"
#include "OXGrid.h"
#include "OXGridManager.h"
#include "OXLayer.h"
#include "OXSceneParameterTypes.h"
#include "ToolboxPlugin.h"
#include "ValuePrefetch.h"

namespace {

// The values are single bits in the order of ProximityOutputNames: bit i belongs to name i.
// OutputOf and the settings callback both rely on this.
enum ProximityEvent { InRange = 1, OutRange = 2, EnterRange = 4, ExitRange = 8 };
constexpr const char* ProximityOutputNames[] = { "In Range", "Out Range", "Enter Range", "Exit Range" };
constexpr int AllProximityEvents = InRange | OutRange | EnterRange | ExitRange;
constexpr OX_CLASSID CharacterClass = 40;
constexpr OXGUID LayerTypeGuid(0x4A39553C, 0x1AC94677);

enum ProximityParameters {
    DistanceParameter = 0,
    ObjectAParameter,
    ObjectBParameter,
    BarycenterParameter,
    NearestParameter,
    FarthestParameter,
    FewestFramesParameter,
    MostFramesParameter,
};
// Settings are numbered on from the locals, in the order of declaration in
// CreateScaleableProximityPrototype, so a new local shifts all three settings.
enum ProximityLocals { StateLocal = 0, LastCheckLocal, OutputsSetting, AxesSetting, SquaredSetting };
// Unknown equals neither of the other states, so the first check after In reports Enter Range or
// Exit Range, never In Range or Out Range.
enum ProximityState { OutState = 0, InState = 1, Unknown = 2 };

// Characters use the centre of their bounding box, all other entities their barycenter. Kept out
// of line so that the usual path through ProximityPosition stays short.
[[gnu::noinline]] NuVector BarycenterPosition(OX3dEntity& entity)
{
    NuVector position;
    if (entity.GetClassID() == CharacterClass) {
        const NuBbox& box = entity.GetBoundingBox(0);
        position = (box.Max + box.Min) * 0.5f;
    } else {
        entity.GetBaryCenter(&position);
    }
    return position;
}

// The block reads two positions on each check: the usual one, in world
// space, is taken inline, the barycenter's cases apart.
[[gnu::always_inline]] inline NuVector ProximityPosition(OX3dEntity& entity, bool barycenter)
{
    if (barycenter) [[unlikely]]
        return BarycenterPosition(entity);
    NuVector position;
    entity.GetPosition(&position);
    return position;
}

// The output of an event: the number of enabled events before it. At most
// three bits are counted, by a table of their eight counts in a word: this
// target's popcount is a library call.
int OutputOf(int event, int enabled)
{
    // Masks out the events below this one and looks their count up, four bits per entry. With In,
    // Enter and Exit enabled (1 + 4 + 8 = 13), Exit gives 13 & 7 = 5, and entry 5 of the table is
    // 2: the third output.
    const unsigned before = static_cast<unsigned>(enabled & (event - 1)) & 7u;
    return static_cast<int>((0x32212110u >> (4 * before)) & 0xFu);
}

int RunScaleableProximity(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Off ends the run before the state or the countdown is touched.
    if (block.Take(1))
        return BlockAccess::Done;
    if (block.Take(0))
        WriteLocal(block, StateLocal, static_cast<int>(Unknown));
    int frames = 1;
    OXParameter* lastCheckLocal = ReadLocalToWriteAgain(block, LastCheckLocal, frames);
    // The local counts down to the next check. A stored delay of 3 is written back as 2 and then 1
    // on the following two frames, and the third frame checks; a delay of 1 checks on the very
    // next frame.
    const int lastCheck = frames - 1;
    if (lastCheck > 0) {
        WriteLocalAgain(block, lastCheckLocal, LastCheckLocal, lastCheck);
        return BlockAccess::ActivateNextFrame;
    }
    // A check reads every input and the other locals, after both entities
    // and their positions: their separate lines come in meanwhile.
    PrefetchInputs<4, 0, OXInputSourceCache::Slots>(block.Behavior());
    PrefetchInputs<4, OXInputSourceCache::Slots, MostFramesParameter + 1 - OXInputSourceCache::Slots>(
        block.Behavior());
    PrefetchLocals<4, StateLocal, OutputsSetting, AxesSetting, SquaredSetting>(block.Behavior());
    OX3dEntity* first = block.EntityInput(ObjectAParameter);
    OX3dEntity* second = block.EntityInput(ObjectBParameter);
    if (!first || !second)
        return BlockAccess::ParameterError;
    const bool barycenter = block.BoolInput(BarycenterParameter, false);
    const NuVector difference = ProximityPosition(*second, barycenter) - ProximityPosition(*first, barycenter);
    // Bit 1 stands for x, 2 for y and 4 for z. An axis left out adds nothing, so with no axis
    // chosen the distance is 0.
    const int axes = block.Local(AxesSetting, 7);
    float distance = 0.0f;
    if (axes & 4)
        distance += difference.z * difference.z;
    if (axes & 2)
        distance += difference.y * difference.y;
    if (axes & 1)
        distance += difference.x * difference.x;
    float threshold = block.Input(DistanceParameter, 1.0f);
    float nearest = block.Input(NearestParameter, 0.0f);
    float farthest = block.Input(FarthestParameter, 10.0f);
    // Squaring the three limits saves the square root and leaves the range test the same for
    // limits that are not negative. The output then carries the squared distance, and the delay is
    // interpolated over squares: for distance 5, limits 0 and 10 and delays 1 to 10 it is 1 +
    // int(0.25 * 9) = 3, against 5 with plain distances.
    if (block.BoolLocal(SquaredSetting, true)) {
        threshold *= threshold;
        nearest *= nearest;
        farthest *= farthest;
    } else {
        distance = std::sqrt(distance);
    }
    block.SetOutput(0, distance);
    const int delay = ProximityFrameDelay(distance, nearest, farthest, block.Input(FewestFramesParameter, 1),
                                          block.Input(MostFramesParameter, 10));
    WriteLocal(block, LastCheckLocal, delay);
    int state = Unknown;
    OXParameter* stateLocal = ReadLocalToWriteAgain(block, StateLocal, state);
    // The comparison is strict: a distance equal to the threshold counts as out of range.
    const bool inRange = threshold > distance;
    // The stored state still holds the result of the previous check here, which tells staying from
    // crossing. It must be read before the new state is written below.
    const int event = inRange ? (state == InState ? InRange : EnterRange) : (state == OutState ? OutRange : ExitRange);
    WriteLocalAgain(block, stateLocal, StateLocal, static_cast<int>(inRange ? InState : OutState));
    const int enabled = block.Local(OutputsSetting, AllProximityEvents);
    // An event whose output is switched off fires nothing, yet the state has already moved on, so
    // a later check does not report that crossing again.
    if (enabled & event)
        block.Fire(OutputOf(event, enabled));
    return BlockAccess::ActivateNextFrame;
}

// Brings the block's outputs into line with the chosen events after the settings were edited.
// OutputOf counts on the result: one output per enabled event, in event order.
int ScaleableProximityCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_SETTINGSEDITED || !context.Behavior)
        return 0;
    OXBehavior& behavior = *context.Behavior;
    const int wanted = BlockAccess(context).Local(OutputsSetting, AllProximityEvents);
    int present = 0;
    int output = 0;
    // Walks the events in order and steps to the next output only on a match. Outputs "In Range"
    // and "Exit Range" give present = 1 + 8 = 9 with both outputs used up.
    for (int event = 0; event < 4 && output < behavior.GetOutputCount(); ++event) {
        const char* name = behavior.GetOutput(output)->GetName();
        if (name && std::string(name) == ProximityOutputNames[event]) {
            present |= 1 << event;
            ++output;
        }
    }
    // When the outputs already fit, they are left alone instead of being deleted and made anew.
    // The second condition catches surplus, renamed or misordered outputs.
    if (present == wanted && output == behavior.GetOutputCount())
        return 0;
    while (behavior.GetOutputCount() > 0)
        behavior.DeleteOutput(behavior.GetOutputCount() - 1);
    for (int event = 0; event < 4; ++event)
        if (wanted & (1 << event))
            behavior.AddOutput(ProximityOutputNames[event]);
    return 0;
}

// Force, damping and offset take three consecutive inputs each, for x, y and z; ThreeInputs and
// the reads of held inputs depend on that layout.
enum FollowParameters {
    ObjectParameter = 0,
    ForceXParameter,
    DampingXParameter = 4,
    OffsetXParameter = 7,
    CoordinateSystemParameter = 10,
    MaxDistanceParameter,
};
enum FollowOutputs { OldPositionOutput = 0 };
enum FollowLocals { StatusLocal = 0, OldPositionLocal };

// The first index is a constant: each read knows which kept source serves it.
template <int First>
NuVector ThreeInputs(const BlockAccess& block, float fallback)
{
    return NuVector(block.Input(First, fallback), block.Input(First + 1, fallback), block.Input(First + 2, fallback));
}

int RunSetDynamicPosition(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Every input is read on a frame of following, after the follower, its
    // pins and both positions have been reached through chains of their
    // own: their separate lines come in meanwhile. The old position likewise.
    PrefetchInputs<4, 0, ForceXParameter + 3>(block.Behavior());
    PrefetchInputs<4, DampingXParameter, MaxDistanceParameter + 1 - DampingXParameter>(block.Behavior());
    PrefetchLocals<12, OldPositionLocal>(block.Behavior());
    OX3dEntity* follower = OX3dEntity::Cast(block.TargetObject());
    if (!follower)
        return BlockAccess::TargetError;
    // Its virtual calls read the interface's table pointer, on a line of its
    // own at the object's end: that load starts now, beside the reads of the
    // pins and the inputs before the first of them.
    __builtin_prefetch(follower);
    OX3dEntity* frame = block.EntityInput(CoordinateSystemParameter);
    bool following = false;
    // Off is tested before On. It does not return here: with following still false, the run below
    // makes one last step, fires the second output and ends.
    if (block.Take(1)) {
        WriteLocal(block, StatusLocal, 0);
    } else if (block.Take(0)) {
        block.Fire(0);
        WriteLocal(block, StatusLocal, 1);
        NuVector position;
        follower->GetPosition(&position, frame);
        // Stores the starting position so that the first step on the next frame does not take its
        // velocity from an earlier run. No step is made on this frame.
        WriteLocal(block, OldPositionLocal, position);
        return BlockAccess::ActivateNextFrame;
    } else {
        following = block.BoolLocal(StatusLocal, false);
    }
    OX3dEntity* object = block.EntityInput(ObjectParameter);
    if (!object)
        return BlockAccess::TargetError;
    NuVector target, position;
    object->GetPosition(&target, frame);
    follower->GetPosition(&position, frame);
    // The current position is the fallback, so if no old position can be read the velocity is
    // zero.
    NuVector previous = position;
    OXParameter* oldPositionLocal = ReadLocalToWriteAgain(block, OldPositionLocal, previous);
    // Stores the position from before this frame's step, so the next frame's difference contains
    // the step made now as well as any movement from elsewhere.
    WriteLocalAgain(block, oldPositionLocal, OldPositionLocal, position);
    SpringStep step;
    // The forces in one pass over the first kept sources where each holds
    // its value in itself (the object's id is read and left); one by one
    // otherwise.
    OX_ID objectId = 0;
    float forceX = 1.0f, forceY = 1.0f, forceZ = 1.0f;
    if (block.ReadHeldInputs(objectId, forceX, forceY, forceZ)) [[likely]]
        step.Force = NuVector(forceX, forceY, forceZ);
    else
        step.Force = ThreeInputs<ForceXParameter>(block, 1.0f);
    // The later inputs likewise, the coordinate system's left unread: read
    // at once where each is held, as nothing runs between their reads then.
    float dampingX = 0.0f, dampingY = 0.0f, dampingZ = 0.0f;
    float offsetX = 0.0f, offsetY = 0.0f, offsetZ = 0.0f;
    float maxDistance = 0.0f;
    BlockAccess::SkipInput coordinateSystem;
    const bool laterHeld = block.ReadHeldInputsFrom<DampingXParameter>(dampingX, dampingY, dampingZ, offsetX, offsetY,
                                                                        offsetZ, coordinateSystem, maxDistance);
    if (laterHeld) [[likely]] {
        step.Damping = NuVector(dampingX, dampingY, dampingZ);
        step.Offset = NuVector(offsetX, offsetY, offsetZ);
    } else {
        step.Damping = ThreeInputs<DampingXParameter>(block, 0.0f);
        step.Offset = ThreeInputs<OffsetXParameter>(block, 0.0f);
    }
    // The frame time comes in milliseconds; the spring works in seconds.
    step.Seconds = block.DeltaTime() * 0.001f;
    const NuVector followed = SpringFollow(position, previous, target, step);
    if (!laterHeld)
        maxDistance = block.Input(MaxDistanceParameter, 0.0f);
    // The limit is applied after the spring step, so it has the last word on the distance to the
    // target.
    const NuVector limited = LimitToTarget(followed, target, maxDistance);
    if (!(limited == followed))
        block.SetOutput(OldPositionOutput, limited - followed);
    // The position is written in the same coordinate system in which both positions were read;
    // mixing them would displace the follower.
    follower->SetPosition(&limited, frame);
    if (following)
        return BlockAccess::ActivateNextFrame;
    block.Fire(1);
    return BlockAccess::Done;
}

enum LayerParameters { RefParameter = 0, LayerParameter, ValueParameter };
enum LayerOutputs { InsideOutput = 0, OutsideOutput, EnterOutput, ExitOutput };
enum LayerLocals { LastPositionLocal = 0, WasInsideLocal };

// Fires one of four outputs by comparing the layer's value under the target with the wanted value
// and with the result of the previous frame.
int RunSwitchOnLayer(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    NuVector position;
    target->GetPosition(&position);
    if (block.Take(1))
        return BlockAccess::Done;
    // Starting counts as having been outside: a target already on the value reports Enter first,
    // and one beside it reports Out, not Exit.
    if (block.Take(0)) {
        block.SetLocal(LastPositionLocal, position);
        block.SetLocal(WasInsideLocal, 0);
    }
    auto* grids = block.Find<OXGridManager>(GRID_MANAGER_GUID);
    OXGrid* grid = grids ? grids->GetPreferredGrid(&position, block.EntityInput(RefParameter)) : nullptr;
    OXLayer* layer = grid ? grid->GetLayer(block.Input(LayerParameter, 1)) : nullptr;
    // Without a grid or layer at this position nothing fires and the inside flag stays as it was;
    // only the last position is updated.
    if (layer) {
        int x = 0, z = 0, value = 0;
        grid->Get2dCoordsFromPos(&position, &x, &z);
        layer->GetValue(x, z, &value);
        const bool wasInside = block.BoolLocal(WasInsideLocal, false);
        if (value == block.Input(ValueParameter, 255)) {
            block.Fire(wasInside ? InsideOutput : EnterOutput);
            block.SetLocal(WasInsideLocal, 1);
        } else if (wasInside) {
            block.Fire(ExitOutput);
            block.SetLocal(WasInsideLocal, 0);
            // The exit vector is the movement since the previous frame, the one that led off the
            // value.
            block.SetOutput(0, position - block.Local(LastPositionLocal, position));
        } else {
            block.Fire(OutsideOutput);
        }
    }
    // Has to come after the exit vector is computed, which needs the previous frame's position.
    block.SetLocal(LastPositionLocal, position);
    return BlockAccess::ActivateNextFrame;
}

// Once started, the block asks for the next frame every time, so the curve keeps following both
// vectors. In fires the output once.
int RunShowVector(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(0))
        block.Fire(0);
    OXCurve* curve = OXCurve::Cast(context.Behavior->GetInputParameterObject(2));
    // Only the first two control points are moved; a missing curve or one with fewer points is
    // passed over, and the block goes on running.
    if (curve && curve->GetControlPointCount() >= 2) {
        const NuVector start = block.Input(0, NuVector());
        const NuVector end = block.Input(1, NuVector());
        curve->GetControlPoint(0)->SetPosition(&start);
        curve->GetControlPoint(1)->SetPosition(&end);
    }
    return BlockAccess::ActivateNextFrame;
}

} // namespace

// Gives the frames until the next check: few when near, many when far. At or below nearest it is
// fewest, from farthest on it is most, and in between it grows linearly and is cut to a whole
// number: distance 5 in 0 to 10 with delays 1 to 10 gives 1 + int(4.5) = 5. The division is
// reached only when nearest < distance < farthest, so its divisor is positive. The result is at
// least 1.
int ProximityFrameDelay(float distance, float nearest, float farthest, int fewest, int most)
{
    int delay = most;
    if (distance < farthest)
        delay = distance > nearest
                    ? fewest + static_cast<int>((static_cast<double>(distance) - nearest) / (static_cast<double>(farthest) - nearest) *
                                                (most - fewest))
                    : fewest;
    return delay < 1 ? 1 : delay;
}

// Adds a pull towards the target, scaled by force and time, and a share of the last frame's
// movement. On one axis, position 0, previous -1, target 10, offset 2, force 1, 0.1 seconds and
// damping 0.5 give 0 + 8 * 0.1 + 1 * 0.5 = 1.3. The pull vanishes at target minus offset, here 8.
// Damping is the part of the movement that is kept, so 0 carries nothing over; it is applied per
// frame and not scaled by time.
NuVector SpringFollow(const NuVector& position, const NuVector& previous, const NuVector& target, const SpringStep& step)
{
    const NuVector velocity = position - previous;
    const NuVector toTarget = target - position;
    return NuVector(position.x + (toTarget.x - step.Offset.x) * (step.Force.x * step.Seconds) + velocity.x * step.Damping.x,
                    position.y + (toTarget.y - step.Offset.y) * (step.Force.y * step.Seconds) + velocity.y * step.Damping.y,
                    position.z + (toTarget.z - step.Offset.z) * (step.Force.z * step.Seconds) + velocity.z * step.Damping.z);
}

// Pulls a position that is too far away back along the line to the target: 10 units away with
// limit 4 ends 4 units away in the same direction. A limit of 0 or less means none, so the
// distance divided by is greater than zero.
NuVector LimitToTarget(const NuVector& position, const NuVector& target, float limit)
{
    // No limit takes no square root.
    if (limit <= 0.0f)
        return position;
    const NuVector away = position - target;
    const float distance = away.Magnitude();
    if (distance <= limit)
        return position;
    return target + away * (limit / distance);
}

OXERROR CreateScaleableProximityPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Scaleable Proximity", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareInput("Off");
        // All four outputs are declared at first, matching the default of the event setting; the
        // callback removes the unwanted ones later.
        for (const char* name : ProximityOutputNames)
            prototype.DeclareOutput(name);
        prototype.DeclareInParameter("Distance", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("ObjectA", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("ObjectB", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Barycenter?", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Exactness min. Distance", OXTYPE_FLOAT, "0");
        prototype.DeclareInParameter("Exactness max. Distance", OXTYPE_FLOAT, "10");
        prototype.DeclareInParameter("Minimum Framedelay", OXTYPE_INT, "1");
        prototype.DeclareInParameter("Maximum Framedelay", OXTYPE_INT, "10");
        prototype.DeclareOutParameter("Current Distance", OXTYPE_FLOAT);
        // The default 2 is Unknown, so even a first run without a stored state starts with a
        // crossing event.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_INT, "2");
        // The default 1 lets the first run check at once.
        prototype.DeclareLocalParameter("Last Check", OXTYPE_INT, "1");
        prototype.DeclareSetting("Use Ouputs:", BF_PROXIMITY_FLAGS_GUID, "InRange,OutRange,EnterRange,ExitRange");
        prototype.DeclareSetting("Check Axis:", BF_CHECKAXIS_FLAGS_GUID, "X,Y,Z");
        prototype.DeclareSetting("Squared Distance?", OXTYPE_BOOL, "TRUE");
        prototype.SetBehaviorFlags(0x2000000);
        prototype.SetFunction(RunScaleableProximity);
        prototype.SetBehaviorCallbackFct(ScaleableProximityCallback, AllCallbackMessages);
    });
}

OXERROR CreateSetDynamicPositionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Set Dynamic Position", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("On");
        prototype.DeclareOutput("Off");
        prototype.DeclareInParameter("Object", OXTYPE_3DENTITY);
        for (const char* name : { "Force X", "Force Y", "Force Z" })
            prototype.DeclareInParameter(name, OXTYPE_FLOAT, "1.0");
        for (const char* name : { "Damping X", "Damping Y", "Damping Z", "Offset X", "Offset Y", "Offset Z" })
            prototype.DeclareInParameter(name, OXTYPE_FLOAT, "0.0");
        // Declared between the offsets and the distance limit, which is why the joint read of the
        // later inputs in RunSetDynamicPosition needs a placeholder at this position.
        prototype.DeclareInParameter("Coordinate-System", OXTYPE_3DENTITY, "NULL");
        prototype.DeclareInParameter("MaxDistance2Target", OXTYPE_FLOAT, "0.0");
        prototype.DeclareOutParameter("OldPosition", OXTYPE_VECTOR);
        prototype.DeclareOutParameter("DeltaTarget", OXTYPE_VECTOR);
        prototype.DeclareOutParameter("NewPosition", OXTYPE_VECTOR);
        prototype.DeclareOutParameter("fDist", OXTYPE_FLOAT);
        prototype.DeclareLocalParameter("Status", OXTYPE_BOOL, "FALSE");
        prototype.DeclareLocalParameter("Old Position", OXTYPE_VECTOR);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunSetDynamicPosition);
    });
}

OXERROR CreateSwitchOnLayerPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Switch on Layer", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareOutput("Enter");
        prototype.DeclareOutput("Exit");
        prototype.DeclareInParameter("Ref", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Layer", LayerTypeGuid, "- default -");
        prototype.DeclareInParameter("Value", OXTYPE_INT, "255");
        prototype.DeclareOutParameter("Exitvector", OXTYPE_VECTOR);
        prototype.DeclareLocalParameter("Last Position", OXTYPE_VECTOR);
        prototype.DeclareLocalParameter("Was inside", OXTYPE_BOOL);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunSwitchOnLayer);
    });
}

OXERROR CreateShowVectorPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_ShowVector", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareInParameter("StartPos", OXTYPE_VECTOR);
        prototype.DeclareInParameter("EndPos", OXTYPE_VECTOR);
        prototype.DeclareInParameter("Curve", OXTYPE_CURVE);
        prototype.SetFunction(RunShowVector);
    });
}
