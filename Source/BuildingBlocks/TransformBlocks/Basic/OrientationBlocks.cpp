/*
 * Orients an entity either from a direction and an up vector or from a quaternion. The vector form
 * builds two orthonormal frames, one from the wanted pair and one from the entity's own local
 * pair, and derives the axes that carry the second onto the first. The quaternion form passes its
 * pin straight to the entity. In both, the Referential pin names the frame in which the
 * orientation is given.
 */
#include "OrientationBlocks.h"

#include <cmath>

#include "NuQuaternion.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXSceneParameterTypes.h"
#include "TransformAccess.h"
#include "TransformPrototype.h"

namespace {

// A unit frame: the direction, the up vector made perpendicular to it, and
// right = up × direction.
struct Frame
{
    NuVector Direction;
    NuVector Up;
    NuVector Right;
};

// False when the direction is zero or the up vector parallel to it: such a
// pair names no frame.
bool MakeFrame(const NuVector& direction, const NuVector& up, Frame& frame)
{
    // The squared length is compared, which avoids a root and a division for a vector too short to
    // normalise.
    const float directionSquared = direction.SquareMagnitude();
    if (directionSquared <= NuEpsilon)
        return false;
    frame.Direction = direction * (1.0f / std::sqrt(directionSquared));
    // Subtracting the part of up that lies along the direction leaves the perpendicular part.
    // Direction (0,0,1) with up (0,1,1) has a dot product of 1 and leaves (0,1,0); up (0,0,2)
    // leaves zero and is rejected below.
    const NuVector perpendicular = up - frame.Direction * frame.Direction.Dot(up);
    const float upSquared = perpendicular.SquareMagnitude();
    if (upSquared <= NuEpsilon)
        return false;
    frame.Up = perpendicular * (1.0f / std::sqrt(upSquared));
    // Both factors are unit length and perpendicular, so the product needs no normalising: up
    // (0,1,0) and direction (0,0,1) give (1,0,0).
    frame.Right = NuVector::Cross(frame.Up, frame.Direction);
    return true;
}

// Turns the entity so that its own "Local Dir" and "Local Up" point along
// "Dir" and "Up": the new axes carry the local frame onto the given one.
int SetOrientation(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    const NuVector direction = block.Input(0, NuVector(0.0f, 0.0f, 1.0f));
    const NuVector up = block.Input(1, NuVector(0.0f, 1.0f, 0.0f));
    const int keepChildren = KeepChildren(block, 2);
    OX3dEntity* referential = block.EntityInput(3);
    const NuVector localDirection = block.Input(4, NuVector(0.0f, 0.0f, 1.0f));
    const NuVector localUp = block.Input(5, NuVector(0.0f, 1.0f, 0.0f));
    Frame wanted;
    Frame local;
    // A degenerate pair would write NaN axes: the orientation stays.
    if (MakeFrame(direction, up, wanted) && MakeFrame(localDirection, localUp, local)) {
        // The x components of the local direction, up and right are the coordinates of the
        // entity's X axis in the local frame; the same weights on the wanted frame give its new
        // place. With Local Dir (1,0,0) and Local Up (0,1,0), local right is (0,0,-1), so X lands
        // on the wanted direction and Z on minus the wanted right.
        auto carried = [&](float d, float u, float r) {
            return wanted.Direction * d + wanted.Up * u + wanted.Right * r;
        };
        const NuVector x = carried(local.Direction.x, local.Up.x, local.Right.x);
        const NuVector y = carried(local.Direction.y, local.Up.y, local.Right.y);
        const NuVector z = carried(local.Direction.z, local.Up.z, local.Right.z);
        target->SetOrientation(&z, &y, &x, referential, keepChildren);
    }
    // Reached for a degenerate pair too, so bad vectors don't hold up the block.
    block.Switch();
    return BlockAccess::Done;
}

int SetQuaternionOrientation(const OXBehaviorContext& context)
{
    return RunOnTarget(context, PinOrder::PinsFirst, [](BlockAccess& block, OX3dEntity& target) {
        const NuQuaternion quaternion = block.Input(0, NuQuaternion(0.0f, 0.0f, 0.0f, 1.0f));
        // Hierarchy is pin 1 and Referential pin 2, but SetQuaternion takes the referential first.
        const int keepChildren = KeepChildren(block, 1);
        target.SetQuaternion(&quaternion, block.EntityInput(2), keepChildren, 1);
    });
}

} // namespace

OXERROR CreateSetOrientationPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Orientation", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        // The four vector defaults equal the fallbacks in SetOrientation; untouched, they give the
        // axes (1,0,0), (0,1,0) and (0,0,1), which aligns the entity with its referential.
        prototype.DeclareInParameter("Dir", OXTYPE_VECTOR, "0,0,1");
        prototype.DeclareInParameter("Up", OXTYPE_VECTOR, "0,1,0");
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Referential", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Local Dir", OXTYPE_VECTOR, "0,0,1");
        prototype.DeclareInParameter("Local Up", OXTYPE_VECTOR, "0,1,0");
        SetTransformFunction(prototype, SetOrientation);
    });
}

OXERROR CreateSetQuaternionOrientationPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Quaternion Orientation", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Orientation", OXTYPE_QUATERNION, "0:0");
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Referential", OXTYPE_3DENTITY);
        SetTransformFunction(prototype, SetQuaternionOrientation);
    });
}
