/*
 * Two blocks that turn an entity towards a point, a fraction of the way per call. "Look At" reads
 * its inputs in one of two layouts, works out the direction from the target and leaves the turning
 * to the shared LookAtDirection routine, with a choice of axis and a roll. The older block does
 * its own turning, for the Z axis alone and without time scaling. Both leave the entity untouched
 * when it already sits on the point.
 */
#include "LookAtBlocks.h"

#include "LookAtDirection.h"
#include "NuMatrix.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXSceneParameterTypes.h"
#include "TransformAccess.h"
#include "TransformPrototype.h"

namespace {

// Settings of "Look At".
constexpr int TimeBasedSetting = 0;
constexpr int DirectionSetting = 1;
constexpr int RollSetting = 2;
// Blocks saved before "Position" was added have three inputs.
constexpr int CurrentInputCount = 4;
// A time-based speed is a fraction per 1/0.07 ms.
constexpr float SpeedPerMillisecond = 0.07f;

NuVector Unit(NuVector vector)
{
    vector.Normalize();
    return vector;
}

struct LookAtInputs
{
    NuVector Point;
    float Speed = 1.0f;
    int KeepChildren = 0;
};

LookAtInputs ReadLookAtInputs(BlockAccess& block)
{
    LookAtInputs inputs;
    // The input count tells the layouts apart. With three inputs the referential, speed and
    // hierarchy sit at 0, 1 and 2, and the point is the referential's own position.
    if (block.Behavior().GetInputParameterCount() >= CurrentInputCount) {
        const NuVector position = block.Input(0, NuVector());
        OX3dEntity* referential = block.EntityInput(1);
        inputs.Point = position;
        if (referential)
            referential->Transform(&inputs.Point, &position, nullptr);
        inputs.Speed = block.Input(2, 1.0f);
        inputs.KeepChildren = KeepChildren(block, 3);
    } else {
        if (OX3dEntity* referential = block.EntityInput(0))
            referential->GetPosition(&inputs.Point, nullptr);
        inputs.Speed = block.Input(1, 1.0f);
        inputs.KeepChildren = KeepChildren(block, 2);
    }
    return inputs;
}

int LookAt(const OXBehaviorContext& context)
{
    return RunOnTarget(context, PinOrder::TargetFirst, [](BlockAccess& block, OX3dEntity& target) {
        LookAtInputs inputs = ReadLookAtInputs(block);
        // A speed of 0.1 in a 20 ms frame becomes 0.14. The cap below also holds for untimed
        // blocks, so the axis does not pass the wanted direction.
        if (block.Local(TimeBasedSetting, 0))
            inputs.Speed *= block.DeltaTime() * SpeedPerMillisecond;
        if (inputs.Speed > 1.0f)
            inputs.Speed = 1.0f;
        NuVector position;
        target.GetPosition(&position, nullptr);
        NuVector direction = inputs.Point - position;
        // A zero vector has no direction to normalise.
        if (direction == NuVector())
            return;
        direction.Normalize();
        // The reference is the Y axis, whose x of 0 is below the own-axis threshold, so Y itself
        // serves as the up hint. The final 0 makes the routine restore the scale.
        LookAtDirection(target, direction, block.Local(DirectionSetting, static_cast<int>(LookAtZ)),
                        block.Local(RollSetting, 0.0f), NuVector(0.0f, 1.0f, 0.0f), inputs.Speed, inputs.KeepChildren,
                        0);
    });
}

// Turns the Z axis towards a world position keeping the world's Y as up.
// Along ±Y the right axis vanishes: the entity keeps its own.
int LookAtPos(const OXBehaviorContext& context)
{
    return RunOnTarget(context, PinOrder::PinsFirst, [](BlockAccess& block, OX3dEntity& target) {
        const NuVector point = block.Input(0, NuVector());
        const float speed = block.Input(1, 1.0f);
        const int keepChildren = KeepChildren(block, 2);
        NuVector position;
        target.GetPosition(&position, nullptr);
        const NuVector wanted = point - position;
        if (wanted == NuVector())
            return;
        // Row 2 of the world matrix is the Z axis. Normalising it takes the entity's scale out, so
        // that both ends of the blend have the same length.
        const NuVector current = Unit(target.GetWorldMatrix().GetRow(2));
        const NuVector axis = Unit(current + (Unit(wanted) - current) * speed);
        // Half way between opposite axes there is no direction to take.
        if (axis.SquareMagnitude() <= NuEpsilon)
            return;
        // For an axis of (0, 0, 1) this gives (1, 0, 0), and the cross product further down then
        // gives (0, 1, 0) as up.
        NuVector right = NuVector::Cross(NuVector(0.0f, 1.0f, 0.0f), axis);
        if (right.SquareMagnitude() <= NuEpsilon)
            target.GetOrientation(nullptr, nullptr, &right, nullptr);
        right.Normalize();
        const NuVector up = Unit(NuVector::Cross(axis, right));
        NuVector scale;
        target.GetScale(&scale, 1);
        target.SetOrientation(&axis, &up, &right, nullptr, keepChildren);
        target.SetScale(&scale, 0, 1);
    });
}

} // namespace

OXERROR CreateLookAtPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Look At", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Position", OXTYPE_VECTOR);
        prototype.DeclareInParameter("Referential", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Following Speed", OXTYPE_PERCENTAGE, "10");
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        // The three settings are read by index, so their order must match the constants at the
        // top.
        prototype.DeclareSetting("Time Based", OXTYPE_BOOL, "TRUE");
        prototype.DeclareSetting("Direction", OXTYPE_DIRECTION, "Z");
        prototype.DeclareSetting("Roll", OXTYPE_ANGLE, "0:0");
        SetTransformFunction(prototype, LookAt);
    });
}

OXERROR CreateLookAtPosPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Look At Pos", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Target Position", OXTYPE_VECTOR);
        prototype.DeclareInParameter("Following Speed", OXTYPE_PERCENTAGE, "100");
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        SetTransformFunction(prototype, LookAtPos, PrototypeObsolete);
    });
}
