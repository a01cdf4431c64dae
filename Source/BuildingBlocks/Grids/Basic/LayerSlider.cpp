#include "LayerSlider.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "GridManager.h"
#include "GridsAccess.h"
#include "GridsTypes.h"
#include "NuMatrix.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXGrid.h"
#include "OXLayer.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "OXSprite3D.h"
#include "XObjectPointerArray.h"

namespace {

constexpr int On = 0;
constexpr int Off = 1;
constexpr int Contact = 0;
constexpr int NoContact = 1;
constexpr int RadiusInput = 0;
constexpr int FirstLayerInput = 1;
constexpr int ReactionSetting = 0;
constexpr int ContactCountSetting = 1;
constexpr int StateLocal = 2;
constexpr int AccuracySetting = 3;
constexpr int LocalCount = 4;
constexpr int ReactionOutput = 0;
constexpr uint32_t SliderBehaviorFlags = 0x4040000;
constexpr float DefaultRadius = 0.5f;
constexpr float SmallestCameraRadius = 0.5f;
// Sub-steps are at least this much shorter than the radius.
constexpr float StepShortening = 0.1f;
constexpr float SmallestSquaredPush = 1.1920929e-7f;

// The state lives in the buffer local only; a behaviour whose local 2 is of
// another type keeps no previous position.
OXParameterLocal* StateParameter(OXBehavior& behavior)
{
    OXParameterLocal* local = behavior.GetLocalParameter(StateLocal);
    return local && local->GetGUID() == OXTYPE_BUFFER ? local : nullptr;
}

void ResetState(OXBehavior& behavior)
{
    if (OXParameterLocal* local = StateParameter(behavior)) {
        const LayerSliderState zero{ NuVector(0.0f, 0.0f, 0.0f) };
        local->SetValue(&zero, sizeof(zero));
    }
}

void StorePreviousPosition(OXBehavior& behavior, const NuVector& position)
{
    if (OXParameterLocal* local = StateParameter(behavior)) {
        const LayerSliderState state{ position };
        local->SetValue(&state, sizeof(state));
    }
}

// Content of another size, from an older block or a damaged file, counts as
// a zeroed state.
NuVector PreviousPosition(OXBehavior& behavior)
{
    OXParameterLocal* local = StateParameter(behavior);
    const void* data = local ? local->GetReadDataPtr(1) : nullptr;
    if (!data || local->GetDataSize() != static_cast<int>(sizeof(LayerSliderState))) {
        ResetState(behavior);
        return NuVector(0.0f, 0.0f, 0.0f);
    }
    LayerSliderState state;
    std::memcpy(&state, data, sizeof(state));
    return state.PreviousPosition;
}

// The radius in world units: a camera's follows its view (acos is taken of
// the half field of view within its domain), plain entities and 3D sprites
// take it as it is, other entities relative to their own radius.
float InfluenceRadius(BlockAccess& block, OX3dEntity* target)
{
    const float radius = block.Input(RadiusInput, DefaultRadius);
    if (OXCamera* camera = OXIsChildClassOf(target, OXCID_CAMERA) ? OXCamera::Cast(target) : nullptr) {
        const float halfView = std::clamp(camera->GetFov() * 0.5f, -1.0f, 1.0f);
        return std::max(radius * std::acos(halfView) * camera->GetNearClip() * 1.2f, SmallestCameraRadius);
    }
    const OX_CLASSID classId = target->GetClassID();
    if (classId == OXCID_3DENTITY || classId == OXCID_SPRITE3D)
        return radius;
    return radius * target->GetRadius();
}

// How many sub-steps beyond the first the move from the previous position
// takes; a radius too small for steps or a move without a finite length
// takes all of them. The step's reach is the float difference, the count is
// taken in double.
int ExtraPasses(const NuVector& move, float radius, int accuracy)
{
    const double reach = static_cast<double>(radius - StepShortening);
    const double length = std::sqrt(static_cast<double>(move.x) * move.x + static_cast<double>(move.y) * move.y +
                                    static_cast<double>(move.z) * move.z);
    const double steps = length / reach;
    if (!(reach > 0.0) || !std::isfinite(steps))
        return accuracy;
    return steps >= accuracy ? accuracy : static_cast<int>(steps);
}

int ClampedSquare(float coordinate)
{
    // Far coordinates have no square of the grid near them.
    const float bounded = std::clamp(coordinate, -1e9f, 1e9f);
    return static_cast<int>(bounded) - (coordinate < 0.0f ? 1 : 0);
}

// One frame of the block: what the pushes have found so far.
struct SliderFrame
{
    bool Contact = false;
    bool WithReaction = false;
    int ContactOutputs = 0;
    int ContactsWritten = 0;
    float Radius = 0.0f;
    NuVector Reaction{ 0.0f, 0.0f, 0.0f };
};

// The test position in one grid's frame, with the radius along each axis.
struct GridReach
{
    NuVector Local;
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
};

bool ReachInGrid(OXGrid* grid, const NuVector& position, float radius, GridReach& reach)
{
    const NuMatrix& world = grid->GetWorldMatrix();
    float lengths[3];
    for (int axis = 0; axis < 3; ++axis) {
        lengths[axis] = NuVector(world.Data[axis][0], world.Data[axis][1], world.Data[axis][2]).Magnitude();
        if (!(lengths[axis] > 0.0f))
            return false;
    }
    grid->InverseTransform(&reach.Local, &position, nullptr);
    reach.X = radius / lengths[0];
    reach.Y = radius / lengths[1];
    reach.Z = radius / lengths[2];
    const NuVector& local = reach.Local;
    return -reach.Y <= local.y && local.y < reach.Y + 1.0f &&
           local.x - reach.X < static_cast<float>(grid->GetWidth()) && local.x + reach.X >= 0.0f &&
           local.z - reach.Z < static_cast<float>(grid->GetLength()) && local.z + reach.Z >= 0.0f;
}

// A square outside the grid is free.
bool IsSolid(OXGrid* grid, OXLayer* layer, int x, int z)
{
    if (x < 0 || z < 0 || x >= grid->GetWidth() || z >= grid->GetLength())
        return false;
    int32_t value = 0;
    layer->GetValue(x, z, &value);
    return value != 0;
}

// The push, in the grid's frame, that keeps the reach out of the layer's
// solid squares around the test position.
NuVector PushOutOfLayer(OXGrid* grid, OXLayer* layer, const GridReach& reach)
{
    const float lx = reach.Local.x;
    const float lz = reach.Local.z;
    const float width = static_cast<float>(grid->GetWidth());
    const float length = static_cast<float>(grid->GetLength());
    const int cx = ClampedSquare(lx);
    const int cz = ClampedSquare(lz);
    // A margin of 0 or less: the reach enters the neighbour on that side.
    const float left = lx - reach.X >= 0.0f ? (lx - reach.X) - static_cast<float>(cx) : 1.0f;
    const float right = lx + reach.X < width ? static_cast<float>(cx + 1) - (lx + reach.X) : 1.0f;
    const float low = lz - reach.Z >= 0.0f ? (lz - reach.Z) - static_cast<float>(cz) : 1.0f;
    const float high = lz + reach.Z < length ? static_cast<float>(cz + 1) - (lz + reach.Z) : 1.0f;

    NuVector push(0.0f, 0.0f, 0.0f);
    int freeSideX = 0; // -1 left, 1 right
    int freeSideZ = 0; // -1 low, 1 high
    if (left <= 0.0f) {
        if (IsSolid(grid, layer, cx - 1, cz))
            push.x = -left;
        else
            freeSideX = -1;
    } else if (right <= 0.0f) {
        if (IsSolid(grid, layer, cx + 1, cz))
            push.x = right;
        else
            freeSideX = 1;
    }
    if (high <= 0.0f) {
        if (IsSolid(grid, layer, cx, cz + 1))
            push.z = high;
        else
            freeSideZ = 1;
    } else if (low <= 0.0f) {
        if (IsSolid(grid, layer, cx, cz - 1))
            push.z = -low;
        else
            freeSideZ = -1;
    }
    if (freeSideX == 0 || freeSideZ == 0 || !IsSolid(grid, layer, cx + freeSideX, cz + freeSideZ))
        return push;

    // The corner point shared by the four squares goes onto the ellipse of
    // the reach around the pushed position, along the line from it.
    const float cornerX = static_cast<float>(freeSideX < 0 ? cx : cx + 1);
    const float cornerZ = static_cast<float>(freeSideZ > 0 ? cz + 1 : cz);
    const float p = std::fabs(lx - cornerX);
    const float q = std::fabs(lz - cornerZ);
    if (!(q > 0.0f))
        return push;
    const float s = p / q;
    const float ratio = reach.X / reach.Z;
    const float t = reach.X / std::sqrt(s * s + ratio * ratio);
    if (q < t) {
        push.x = (s * t - p) * (freeSideX < 0 ? 1.0f : -1.0f);
        push.z = (t - q) * (freeSideZ > 0 ? -1.0f : 1.0f);
    }
    return push;
}

void RecordContact(BlockAccess& block, OX3dEntity* target, OXGrid* grid, const NuVector& push, SliderFrame& frame)
{
    frame.Contact = true;
    NuVector worldPush;
    grid->TransformVector(&worldPush, &push, nullptr);
    if (frame.WithReaction)
        frame.Reaction += worldPush;
    if (frame.ContactsWritten >= frame.ContactOutputs)
        return;
    NuVector direction = worldPush;
    if (direction.SquareMagnitude() > SmallestSquaredPush)
        direction.Normalize();
    NuVector position;
    target->GetPosition(&position, nullptr);
    block.StoreOutput(++frame.ContactsWritten, position - direction * frame.Radius);
}

// One pass at the test position over every active grid and layer input.
// Later grids see the same test position as the first, pushed or not.
void SlidePass(BlockAccess& block, OX3dEntity* target, const XObjectPointerArray& grids, const NuVector& position,
               SliderFrame& frame)
{
    OXBehavior& behavior = block.Behavior();
    for (int index = 0; index < grids.Size(); ++index) {
        OXGrid* grid = OXGrid::Cast(grids[index]);
        GridReach reach;
        if (!grid || !grid->IsActive() || !ReachInGrid(grid, position, frame.Radius, reach))
            continue;
        for (int input = FirstLayerInput; input < behavior.GetInputParameterCount(); ++input) {
            OXLayer* layer = grid->GetLayer(block.Input<int32_t>(input, 0));
            if (!layer)
                continue;
            const NuVector push = PushOutOfLayer(grid, layer, reach);
            if (push.x == 0.0f && push.z == 0.0f)
                continue;
            target->Translate(&push, grid, 0);
            RecordContact(block, target, grid, push, frame);
        }
    }
}

int LayerSlider(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    OX3dEntity* target = OX3dEntity::Cast(behavior.GetTarget());
    if (!target)
        return BlockAccess::TargetError;
    NuVector position;
    target->GetPosition(&position, nullptr);
    const bool starting = block.Take(On);
    if (block.Take(Off))
        return BlockAccess::Done;
    if (starting)
        StorePreviousPosition(behavior, position);
    GridManager* manager = FindGridManager(block);
    const XObjectPointerArray* grids = manager ? &manager->GetGridArray(0) : nullptr;
    if (!grids || grids->Size() == 0) {
        block.Fire(NoContact);
        return BlockAccess::Done;
    }

    SliderFrame frame;
    frame.ContactOutputs = block.Local<int32_t>(ContactCountSetting, 0);
    frame.WithReaction = frame.ContactOutputs != 0 || block.Local<int32_t>(ReactionSetting, 0) != 0;
    const int accuracy = std::max(block.Local<int32_t>(AccuracySetting, 0), 0);
    frame.Radius = InfluenceRadius(block, target);

    if (accuracy == 0) {
        SlidePass(block, target, *grids, position, frame);
    } else {
        NuVector test = PreviousPosition(behavior);
        const NuVector move = position - test;
        const int passes = ExtraPasses(move, frame.Radius, accuracy) + 1;
        const NuVector step = move / static_cast<float>(passes);
        for (int pass = 0; pass < passes; ++pass) {
            test += step;
            target->SetPosition(&test, nullptr, 0);
            // A contact ends the move where the push left the target.
            SlidePass(block, target, *grids, test, frame);
            if (frame.Contact)
                break;
        }
        NuVector reached;
        target->GetPosition(&reached, nullptr);
        StorePreviousPosition(behavior, reached);
    }

    if (!frame.Contact) {
        block.Fire(NoContact);
        return BlockAccess::ActivateNextFrame;
    }
    block.Fire(Contact);
    if (frame.WithReaction)
        block.StoreOutput(ReactionOutput, frame.Reaction);
    return BlockAccess::ActivateNextFrame;
}

// Callback

// Behaviours saved by the first version of the block lack the settings and
// the state local.
void AddOlderVersionLocals(OXBehavior& behavior)
{
    if (behavior.GetLocalParameterCount() >= LocalCount)
        return;
    const int32_t zero = 0;
    if (OXParameterLocal* reaction = behavior.CreateLocalParameter("Reaction Vector", OXTYPE_BOOL))
        reaction->SetValue(&zero, sizeof(zero));
    if (OXParameterLocal* count = behavior.CreateLocalParameter("Output Contact Count", OXTYPE_INT))
        count->SetValue(&zero, sizeof(zero));
    behavior.CreateLocalParameter(nullptr, OXTYPE_BUFFER);
    if (OXParameterLocal* accuracy = behavior.CreateLocalParameter("Accuracy", OXTYPE_INT))
        accuracy->SetValue(&zero, sizeof(zero));
}

void RemoveLastOutputParameter(OXBehavior& behavior, int index)
{
    OXParameterOut* removed = behavior.RemoveOutputParameter(index);
    if (removed && behavior.GetOXContext())
        behavior.GetOXContext()->DestroyObject(removed);
}

// "Reaction" first when reactions are on, then one "contact%d" per contact
// output.
void ShapeOutputs(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    const int contactOutputs = std::max(block.Local<int32_t>(ContactCountSetting, 0), 0);
    if (contactOutputs > 0) {
        const int32_t on = 1;
        behavior.SetLocalParameterValue(ReactionSetting, &on, sizeof(on));
    }
    const bool reaction = block.Local<int32_t>(ReactionSetting, 0) != 0;
    if (behavior.GetOutputParameterCount() > 0 && !reaction)
        RemoveLastOutputParameter(behavior, ReactionOutput);
    else if (behavior.GetOutputParameterCount() == 0 && reaction)
        behavior.CreateOutputParameter("Reaction", OXTYPE_VECTOR);
    const int difference = contactOutputs - behavior.GetOutputParameterCount();
    if (difference < -1) {
        for (int removed = 0; removed < -difference - 1 && behavior.GetOutputParameterCount() > 0; ++removed)
            RemoveLastOutputParameter(behavior, behavior.GetOutputParameterCount() - 1);
    } else if (difference >= 0 && contactOutputs > 0) {
        for (int added = 0; added <= difference; ++added)
            if (!behavior.CreateOutputParameter(IndexedName("contact%d", behavior.GetOutputParameterCount()).Text,
                                                OXTYPE_VECTOR))
                break;
    }
}

int LayerSliderCallback(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    switch (context.CallbackMessage) {
    case OXCB_LOAD:
    case 7:
        AddOlderVersionLocals(behavior);
        ResetState(behavior);
        break;
    case OXCB_EDITED:
        for (int index = FirstLayerInput; index < behavior.GetInputParameterCount(); ++index)
            RetypeToLayerType(behavior.GetInputParameter(index));
        break;
    case OXCB_SETTINGSEDITED: {
        BlockAccess block(context);
        ShapeOutputs(block);
        break;
    }
    default:
        break;
    }
    return 0;
}

} // namespace

OXERROR CreateLayerSliderPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Layer Slider", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Contact");
        prototype.DeclareOutput("No Contact");
        prototype.DeclareInParameter("Influence Radius", OXTYPE_PERCENTAGE, "50");
        prototype.DeclareInParameter("Layer To Slide On", OXTYPE_LAYERTYPE);
        prototype.DeclareSetting("Reaction Vecto", OXTYPE_BOOL, "FALSE");
        prototype.DeclareSetting("Output Contact Count", OXTYPE_INT, "0");
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
        prototype.DeclareSetting("Accuracy", OXTYPE_INT, "0");
        prototype.SetFunction(LayerSlider);
        prototype.SetBehaviorFlags(SliderBehaviorFlags);
        prototype.SetBehaviorCallbackFct(LayerSliderCallback, 0xFFFFFFFF, nullptr);
    });
}
