/*
 * Moves the owning character once per frame: it applies the falling velocity, probes the floors at
 * four corners around the root body part, then lifts, tilts or puts back the character. The
 * velocity lives in the "Down Velocity" output between frames. The probe results live in a buffer
 * local, read back only when a corner misses its floor while the boundary is kept. The callback
 * manages the outline entity and resets the buffer. A completed frame asks for the next one, so
 * the block runs on until "Off" arrives.
 */
#include "EnhancedKeepOnFloorBlock.h"

#include <cmath>
#include <cstring>

#include "CollisionAccess.h"
#include "KeepOnFloor.h"
#include "NuBbox.h"
#include "NuMatrix.h"
#include "OX3dEntity.h"
#include "OXBodyPart.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXContext.h"
#include "OXMesh.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "OXScene.h"
#include "OXSceneParameterTypes.h"

namespace {

constexpr uint32_t LegacyDeleteMessage = 2;
constexpr uint32_t LegacyCreateMessage = 7;
constexpr int ProbeCount = 4;
// The lowest up axis a tilted character may take.
constexpr float LowestTiltedUp = 0.8f;

enum Input { OnInput, OffInput };
enum Output { ExitOnOutput, ExitOffOutput, TouchedLimitsOutput };
enum InParameter { FollowIn, AltitudeIn, KeepInBoundaryIn, OffsetIn, ExtentsIn, AttenuationIn, WeightIn, DirectionIn };
enum OutParameter { FloorOut, FloorTypeOut, FloorNormalOut, OldDistanceOut, DownVelocityOut };
enum Local { DisplayLocal, ShowExtentsLocal, StateLocal };

// The memset gives every byte of the saved block a defined value. The empty records then get id 0,
// face -1 and the no-distance value, with opposite signs for above and below.
KeepOnFloorFrameState FreshState()
{
    KeepOnFloorFrameState state;
    std::memset(&state, 0, sizeof(state));
    for (NearestFloors& record : state.Records) {
        record.Above = NearestFloor{ 0, -1, { 0.0f, 0.0f, 0.0f }, OX_FLOOR_NODISTANCE };
        record.Below = NearestFloor{ 0, -1, { 0.0f, 0.0f, 0.0f }, -OX_FLOOR_NODISTANCE };
    }
    return state;
}

// The saved state; one of another size, as an older or damaged file may
// hold, starts afresh.
KeepOnFloorFrameState ReadState(OXBehavior& behavior)
{
    OXParameterLocal* local = behavior.GetLocalParameter(StateLocal);
    const void* data = local ? local->GetReadDataPtr(0) : nullptr;
    if (!data || local->GetDataSize() != static_cast<int>(sizeof(KeepOnFloorFrameState)))
        return FreshState();
    KeepOnFloorFrameState state;
    std::memcpy(&state, data, sizeof(state));
    return state;
}

void WriteState(OXBehavior& behavior, const KeepOnFloorFrameState& state)
{
    behavior.SetLocalParameterValue(StateLocal, &state, static_cast<int>(sizeof(state)));
}

OX3dEntity* DisplayEntity(OXBehavior& behavior)
{
    return OX3dEntity::Cast(behavior.GetLocalParameterObject(DisplayLocal));
}

// The outline of the probe rectangle, shown on request.
void CreateDisplay(const OXBehaviorContext& context)
{
    OXMesh* mesh = OXMesh::Cast(CreateBlockObject(context, OXCID_MESH, "EKOF Mesh"));
    OX3dEntity* entity = OX3dEntity::Cast(CreateBlockObject(context, OXCID_3DENTITY, "EKOF Entity"));
    if (!mesh || !entity)
        return;
    mesh->SetVertexCount(ProbeCount);
    mesh->SetLineCount(ProbeCount);
    // The modulo closes the outline: the lines are 0-1, 1-2, 2-3 and 3-0, which fits the order of
    // the probe points.
    for (int line = 0; line < ProbeCount; ++line)
        mesh->SetLine(line, line, (line + 1) % ProbeCount);
    entity->SetCurrentMesh(mesh);
    context.Behavior->SetLocalParameterObject(DisplayLocal, entity);
}

void DestroyDisplay(const OXBehaviorContext& context)
{
    OX3dEntity* entity = DisplayEntity(*context.Behavior);
    if (!entity)
        return;
    if (OXMesh* mesh = entity->GetCurrentMesh())
        context.Context->DestroyObject(mesh);
    context.Context->DestroyObject(entity);
    context.Behavior->SetLocalParameterObject(DisplayLocal, nullptr);
}

int ShowExtents(OXBehavior& behavior)
{
    int show = 0;
    if (behavior.GetLocalParameterValue(ShowExtentsLocal, &show) != OX_OK)
        show = 0;
    return show;
}

int EnhancedCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    switch (context.CallbackMessage) {
    case LegacyDeleteMessage:
        DestroyDisplay(context);
        break;
    case LegacyCreateMessage:
    case OXCB_LOAD:
        if (!DisplayEntity(behavior))
            CreateDisplay(context);
        // The buffer is reset on creation and on load, so probe points saved with a file are not
        // used after loading.
        WriteState(behavior, FreshState());
        break;
    case OXCB_SETTINGSEDITED:
        if (OX3dEntity* entity = DisplayEntity(behavior))
            entity->Show(ShowExtents(behavior) ? OX_SHOW : OX_HIDE);
        break;
    case OXCB_NEWSCENE:
        if (OX3dEntity* entity = DisplayEntity(behavior)) {
            // Removing the entity shortens its scene list, so index 0 is taken until the count is
            // zero. It then joins the current scene only if the parent script is active there.
            while (entity->GetSceneInCount() > 0)
                entity->GetSceneIn(0)->RemoveObjectFromScene(entity);
            OXScene* scene = context.Context->GetCurrentScene();
            if (scene && behavior.IsParentScriptActiveInScene(scene))
                scene->AddObjectToScene(entity);
        }
        break;
    default:
        break;
    }
    return 0;
}

// The horizontal axis the character faces, by "Character Direction".
NuVector FacingAxis(OX3dEntity& root, int direction)
{
    NuVector forward;
    NuVector up;
    NuVector right;
    root.GetOrientation(&forward, &up, &right);
    NuVector axis = forward;
    // 1 and 2 take the up axis, 3 and 4 the right axis, other values the forward axis; 2, 4 and 6
    // reverse it. The caller's fallback 5 thus means plain forward.
    if (direction == 1 || direction == 2)
        axis = up;
    else if (direction == 3 || direction == 4)
        axis = right;
    if (direction == 2 || direction == 4 || direction == 6)
        axis = -axis;
    // Dropping y keeps the probe rectangle level. An axis (0, 0.8, 0.6) becomes (0, 0, 1), while
    // an almost vertical one stays near zero and draws the probes towards the centre.
    return NormalizeAboveEpsilon(NuVector(axis.x, 0.0f, axis.z));
}

int EnhancedKeepOnFloor(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    const float altitude = block.Input(AltitudeIn, 0.0f);
    // The last output has index 4, so a block with fewer than five outputs is refused before
    // anything moves.
    if (behavior.GetOutputParameterCount() <= DownVelocityOut) {
        context.Context->OutputToConsole(
            "Character Keep On Floor V2 : Obsolete Version : please drag and drop the new one");
        return BlockAccess::ParameterError;
    }
    if (block.IsActive(OffInput)) {
        block.Consume(OffInput);
        block.Fire(ExitOffOutput);
        return BlockAccess::Done;
    }
    OXCharacter* character = OXCharacter::Cast(behavior.GetOwner());
    OXFloorManager* floors = FindFloorManager(context);
    if (!character || !floors) {
        block.Consume(OnInput);
        block.Fire(ExitOffOutput);
        return character ? OXBR_CONTEXTERROR : OXBR_TARGETERROR;
    }
    // Messages 7 and Load do not come to a block made at run time.
    if (!DisplayEntity(behavior))
        CreateDisplay(context);
    NuVector velocity;
    behavior.GetOutputParameterValue(DownVelocityOut, &velocity);
    // On starts a new fall from rest. It skips the altitude, which is added at the end of a frame
    // and so is not there yet on the first; later frames take it off here to measure the floor
    // from the feet.
    if (block.IsActive(OnInput)) {
        block.Consume(OnInput);
        block.Fire(ExitOnOutput);
        velocity = NuVector();
    } else if (altitude > 0.0f) {
        character->Translate(0.0f, -altitude, 0.0f);
    }
    const float weight = block.Input(WeightIn, 1.0f);
    // The move uses the velocity from before this frame's gain, which therefore shows in the next
    // frame. With weight 1 and a DeltaTime of 20, y drops by 0.02 per frame.
    character->Translate(&velocity);
    velocity.y -= weight * context.DeltaTime * 0.001f;

    const int follow = block.Input(FollowIn, 0);
    const int keepInBoundary = block.Input(KeepInBoundaryIn, 0);
    const float offset = block.Input(OffsetIn, 0.0f);
    struct Extents
    {
        float X;
        float Y;
    };
    const Extents extents = block.Input(ExtentsIn, Extents{ 0.1f, 0.1f });
    const float attenuation = block.Input(AttenuationIn, 0.9f);

    float height = 0.0f;
    // The floor reference, if there is one, gives the height of the feet; otherwise the lowest y
    // of the hierarchical box does.
    if (OX3dEntity* reference = character->GetFloorReference()) {
        NuVector position;
        reference->GetPosition(&position);
        height = position.y;
    } else {
        height = character->GetHierarchicalBox(0).Min.y;
    }
    OXBodyPart* root = character->GetRootBodyPart();
    if (!root) {
        behavior.SetOutputParameterValue(DownVelocityOut, &velocity, static_cast<int>(sizeof(velocity)));
        return OXBR_NOFUNCTION;
    }
    NuVector centre;
    root->GetBaryCenter(&centre);
    const NuVector facing = FacingAxis(*root, block.Input(DirectionIn, 5));
    const NuVector side(facing.z, 0.0f, -facing.x);
    const NuVector front = facing * extents.Y;
    const NuVector across = side * extents.X;
    // The corners run around the rectangle: front minus side, front plus side, back plus side,
    // back minus side. The slope computation and the outline both depend on this order. The
    // extents are half sizes, so 0.1 puts a corner 0.1 off the centre along that axis.
    NuVector points[ProbeCount] = { centre + front - across, centre + front + across, centre - front + across,
                                    centre - front - across };

    KeepOnFloorFrameState state;
    int statuses[ProbeCount] = {};
    int missMask = 0;
    for (int probe = 0; probe < ProbeCount; ++probe) {
        // The probes start at foot height, not at the body centre, so the distances found are the
        // corrections the feet need.
        points[probe].y = height;
        NearestFloors& record = state.Records[probe];
        const int found = floors->GetNearestFloors(&points[probe], &record, nullptr);
        // With an offset of 0.5, a status of below turns into above when a floor lies 0.3 above; a
        // status of above turns into below when that floor is 0.7 above and another lies beneath.
        statuses[probe] = found;
        // A floor above within the offset is a step to climb; one above
        // beyond it is a floor to pass under.
        if (found == OX_FLOOR_BELOW && record.Above.ObjectId && record.Above.Distance < offset)
            statuses[probe] = OX_FLOOR_ABOVE;
        else if (found == OX_FLOOR_ABOVE && record.Below.ObjectId && record.Above.Distance > offset)
            statuses[probe] = OX_FLOOR_BELOW;
        // Bit n marks probe n. Later code only asks whether the mask is zero, so one corner
        // without a floor is enough to count as leaving it.
        if (found == OX_FLOOR_NONE)
            missMask |= 1 << probe;
    }
    // Distances are signed, negative for a floor below and positive for one above, and the maximum
    // picks the highest floor. For example -0.2, -0.1, 0.3 and -0.2 give 0.3, and the 0.3 also
    // sets step.
    float largest = NoFloorHeight;
    bool step = false;
    for (int probe = 0; probe < ProbeCount; ++probe) {
        float distance = 0.0f;
        if (statuses[probe] == OX_FLOOR_BELOW)
            distance = state.Records[probe].Below.Distance;
        else if (statuses[probe] == OX_FLOOR_ABOVE) {
            distance = state.Records[probe].Above.Distance;
            step = true;
        } else
            continue;
        points[probe].y += distance;
        largest = std::fmax(largest, distance);
    }
    // Meeting a floor from below its surface ends the fall, so the gathered velocity must not
    // carry into the next frame.
    if (step)
        velocity = NuVector();

    OX3dEntity* floor = nullptr;
    NuVector normal;
    float oldDistance = 0.0f;
    if (missMask) {
        if (!keepInBoundary) {
            block.Fire(ExitOffOutput);
        } else {
            block.Fire(TouchedLimitsOutput);
            // The saved state replaces this frame's, points and statuses included, so the write
            // further down stores the last accepted frame again instead of the one with a missing
            // floor.
            state = ReadState(behavior);
            for (int probe = 0; probe < ProbeCount; ++probe) {
                points[probe] = NuVector(state.Points[probe][0], state.Points[probe][1], state.Points[probe][2]);
                statuses[probe] = state.Statuses[probe];
            }
            character->SetWorldMatrix(character->GetLastFrameMatrix());
        }
    } else {
        const NuVector alongA = Normalize((points[0] - points[3]) + (points[1] - points[2]));
        const NuVector alongB = Normalize((points[1] - points[0]) + (points[2] - points[3]));
        // Opposite edges are summed so that all four floor points shape the two directions. Their
        // cross product in this order points upwards, (0, 1, 0) on a level floor.
        NuVector up = Normalize(CrossProduct(alongA, alongB));
        if (follow && step) {
            NuVector direction;
            NuVector currentUp;
            character->GetOrientation(&direction, &currentUp);
            // With attenuation 0.9 the new up is one tenth floor and nine tenths current up, so
            // the tilt approaches the slope gradually. If its y is 0.8 or less, the orientation
            // stays as it was.
            up = up * (1.0f - attenuation) + currentUp * attenuation;
            if (up.y > LowestTiltedUp) {
                const NuVector right = Normalize(CrossProduct(up, direction));
                const NuVector forward = Normalize(CrossProduct(right, up));
                character->SetOrientation(&forward, &up, &right);
            }
        }
        // With weight, a floor below is left to the falling velocity, and only a step lifts the
        // character. Without weight it is set on the floor in either direction, so a largest of
        // -0.4 lowers it by 0.4.
        if (weight <= 0.0f || step)
            character->Translate(0.0f, largest, 0.0f);
        // Probe 0 alone names the floor, although all four corners found one.
        floor = FloorOfStatus(*context.Context, state.Records[0], statuses[0]);
        normal = up;
        oldDistance = largest + altitude;
        block.Fire(ExitOnOutput);
    }

    if (ShowExtents(behavior))
        if (OX3dEntity* display = DisplayEntity(behavior))
            if (OXMesh* mesh = display->GetCurrentMesh())
                for (int probe = 0; probe < ProbeCount && probe < mesh->GetVertexCount(); ++probe)
                    mesh->SetVertexPosition(probe, &points[probe]);
    for (int probe = 0; probe < ProbeCount; ++probe) {
        for (int axis = 0; axis < 3; ++axis)
            state.Points[probe][axis] = points[probe][axis];
        state.Statuses[probe] = statuses[probe];
    }
    WriteState(behavior, state);

    // After a miss floor is still null, so the output carries id 0.
    const OX_ID floorId = floor ? floor->GetID() : 0;
    const int floorType = FloorTypeOf(*floors, floor);
    behavior.SetOutputParameterValue(FloorOut, &floorId, static_cast<int>(sizeof(floorId)));
    behavior.SetOutputParameterValue(FloorTypeOut, &floorType, static_cast<int>(sizeof(floorType)));
    behavior.SetOutputParameterValue(FloorNormalOut, &normal, static_cast<int>(sizeof(normal)));
    behavior.SetOutputParameterValue(OldDistanceOut, &oldDistance, static_cast<int>(sizeof(oldDistance)));
    if (keepInBoundary)
        character->SetEntityFlags(character->GetEntityFlags() | KeepLastFrameMatrixFlag);
    if (altitude > 0.0f)
        character->Translate(0.0f, altitude, 0.0f);
    behavior.SetOutputParameterValue(DownVelocityOut, &velocity, static_cast<int>(sizeof(velocity)));
    if (OXParameterOut* output = behavior.GetOutputParameter(DownVelocityOut))
        output->DataChanged();
    return BlockAccess::ActivateNextFrame;
}

} // namespace

OXERROR CreateEnhancedCharacterKeepOnFloorPrototype(OXBehaviorPrototype** result)
{
    // Parameter indices follow declaration order and must agree with the enums above. The setting
    // counts among the locals: the unnamed outline entity is 0, Show Extents 1 and the buffer 2.
    return MakeBlockPrototype(result, "Enhanced Character Keep On Floor", [](OXBehaviorPrototype& prototype) {
        DeclareKeepOnFloorPins(prototype);
        prototype.DeclareInParameter("Keep In Floor Boundary", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Detection Offset", OXTYPE_FLOAT, "0");
        prototype.DeclareInParameter("Character Extents", OXTYPE_2DVECTOR, "0.1,0.1");
        prototype.DeclareInParameter("Orientation Attenuation", OXTYPE_PERCENTAGE, "90");
        prototype.DeclareInParameter("Weight", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("Character Direction", OXTYPE_DIRECTION, "Z");
        prototype.DeclareOutParameter("Floor", OXTYPE_3DENTITY);
        prototype.DeclareOutParameter("Floor Type", OXTYPE_INT, "0");
        prototype.DeclareOutParameter("Floor Normal", OXTYPE_VECTOR, "0,0,0");
        prototype.DeclareOutParameter("Old Floor Distance", OXTYPE_FLOAT, "0");
        prototype.DeclareOutParameter("Down Velocity", OXTYPE_VECTOR, "0,0,0");
        prototype.DeclareLocalParameter(nullptr, OXTYPE_3DENTITY);
        prototype.DeclareSetting("Show Extents", OXTYPE_BOOL, "FALSE");
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
        prototype.SetFlags(PrototypeNormal);
        prototype.SetFunction(EnhancedKeepOnFloor);
        prototype.SetBehaviorCallbackFct(EnhancedCallback);
    });
}
