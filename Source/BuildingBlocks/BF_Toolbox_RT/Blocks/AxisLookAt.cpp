/*
 * Registers a block that turns its target entity toward a point in one call per run. The
 * prototype's declaration order fixes the pin numbers that the run function reads through its
 * enums. A run resolves the point to world space, limits the step size, removes the chosen
 * components of the direction and leaves the turning itself to LookAtDirection.
 */
#include "AxisLookAt.h"

#include <algorithm>

#include "BlockAccess.h"
#include "LookAtDirection.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXSceneParameterTypes.h"

namespace {

// The values are positions in the prototype's declaration order, so a parameter inserted or moved
// there must be inserted or moved here too.
enum Inputs { PositionInput = 0, ReferentialInput, SpeedInput, HierarchyInput, DropXInput, DropYInput, DropZInput };
enum Settings { TimeBasedSetting = 0, DirectionSetting, RollSetting };

// The share of the way a time-based step turns per millisecond at full speed.
constexpr float TurnPerMillisecond = 0.07f;
constexpr float UnitEpsilon = 1.0f / 8388608.0f;
const NuVector WorldUp(0.0f, 1.0f, 0.0f);

bool IsZero(const NuVector& vector) { return vector.x == 0.0f && vector.y == 0.0f && vector.z == 0.0f; }

int RunAxisLookAt(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    NuVector point = block.Input(PositionInput, NuVector(0.0f, 0.0f, 0.0f));
    OX3dEntity* referential = block.EntityInput(ReferentialInput);
    float speed = block.Input(SpeedInput, 1.0f);
    const bool dropX = block.BoolInput(DropXInput, true);
    const bool dropY = block.BoolInput(DropYInput, true);
    const bool dropZ = block.BoolInput(DropZInput, true);

    NuVector position;
    target->GetPosition(&position);
    // The point is then given in the referential's space; the copy keeps Transform from reading
    // its source while writing the result.
    if (referential) {
        const NuVector local = point;
        referential->Transform(&point, &local);
    }
    if (block.BoolLocal(TimeBasedSetting, true))
        speed *= block.DeltaTime() * TurnPerMillisecond;
    // A step may not exceed the whole way: at full speed a 10 ms frame gives 0.7, while a 20 ms
    // frame gives 1.4 and is held to 1.
    speed = std::min(speed, 1.0f);

    const NuVector toPoint = point - position;
    // An entity standing exactly on the point has no direction to turn to, so it keeps its
    // orientation and the run still completes normally.
    if (!IsZero(toPoint)) {
        NuVector direction(dropX ? 0.0f : toPoint.x, dropY ? 0.0f : toPoint.y, dropZ ? 0.0f : toPoint.z);
        if (direction.SquareMagnitude() > UnitEpsilon)
            direction.Normalize();
        // Children always turn with the entity, whatever "Hierarchy" says.
        LookAtDirection(*target, direction, block.Local(DirectionSetting, static_cast<int>(LookAtZ)),
                        block.Local(RollSetting, 0.0f), WorldUp, speed, 0, 0);
    }
    block.Switch(0, 0);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateAxisLookAtPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF LookAt", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Position", OXTYPE_VECTOR);
        prototype.DeclareInParameter("Referential", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Following Speed", OXTYPE_PERCENTAGE, "100");
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("look X-Axis", OXTYPE_BOOL, "false");
        prototype.DeclareInParameter("look Y-Axis", OXTYPE_BOOL, "false");
        prototype.DeclareInParameter("look Z-Axis", OXTYPE_BOOL, "false");
        prototype.DeclareSetting("Time Based", OXTYPE_BOOL, "TRUE");
        prototype.DeclareSetting("Direction", OXTYPE_DIRECTION, "Z");
        prototype.DeclareSetting("Roll", OXTYPE_ANGLE, "0:0");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunAxisLookAt);
    });
}
