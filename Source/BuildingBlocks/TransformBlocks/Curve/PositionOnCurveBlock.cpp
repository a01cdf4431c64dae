/*
 * Places an entity at a fraction of a curve's length and, on request, turns it along the curve and
 * leans it into the bend. Each call starts from the progression input, so there is no loop; the
 * one thing carried over is the reference vector in the first local, which LookAtDirection takes
 * and returns. The position is set first, then the turn, then the lean, because the lean rotates
 * about an axis of the already turned entity. The callback replaces the stored reference on reset.
 */
#include "PositionOnCurveBlock.h"

#include <cmath>

#include "LookAtDirection.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCurve.h"
#include "OXSceneParameterTypes.h"
#include "TransformAccess.h"
#include "TransformPrototype.h"

namespace {

// The values are input positions and must follow the order of the DeclareInParameter calls below.
enum PositionOnCurveInput {
    CurveInput = 0,
    ProgressionInput = 1,
    FollowInput = 2,
    BankInput = 3,
    BankAmountInput = 4,
    DirectionInput = 5,
    HierarchyInput = 6,
};

// Locals and settings share one numbering in order of declaration: the unnamed vector comes first,
// then "Roll".
constexpr int ReferenceLocal = 0;
constexpr int RollSetting = 1;
// The neighbouring points that give the curve's direction and bend.
constexpr float NeighbourOffset = 0.01f;

// Older blocks give the axis as a vector: its first non-zero component
// names it, whatever the sign; the zero vector names Z.
int DirectionCode(BlockAccess& block)
{
    if (block.InputType(DirectionInput) != OXTYPE_VECTOR)
        return block.Input(DirectionInput, static_cast<int>(LookAtZ));
    // The components are tested in the order x, y, z, so (0, -2, 5) names Y.
    const NuVector axis = block.Input(DirectionInput, NuVector());
    if (axis.x != 0.0f)
        return LookAtX;
    if (axis.y != 0.0f)
        return LookAtY;
    return LookAtZ;
}

NuVector CurvePoint(OXCurve& curve, float fraction)
{
    NuVector point;
    curve.GetPos(fraction, &point);
    return point;
}

// Leans the entity into the bend by its sharpness: the angle between the
// horizontal directions to the two neighbouring points.
void Bank(BlockAccess& block, OX3dEntity& target, const NuVector& point, const NuVector& ahead, const NuVector& behind,
          int code, const NuVector& reference, int keepChildren)
{
    NuVector toAhead = ahead - point;
    NuVector toBehind = behind - point;
    // Dropping the height leaves only the turn to the left or right, so a climb or a dip alone
    // causes no lean.
    toAhead.y = 0.0f;
    toBehind.y = 0.0f;
    // On a vertical stretch, or where a neighbour coincides with the point, there is no horizontal
    // direction to normalize, so the entity keeps its orientation.
    if (toAhead.SquareMagnitude() == 0.0f || toBehind.SquareMagnitude() == 0.0f)
        return;
    toAhead.Normalize();
    toBehind.Normalize();
    // Both vectors are horizontal and of unit length, so the product is vertical: its length is
    // the sine of the angle between them and its sign tells which way the curve turns.
    const NuVector bend = NuVector::Cross(toAhead, toBehind);
    // Rounding can make the sine of a right angle exceed 1.
    const float sine = bend.Magnitude();
    // On a straight curve the two directions are opposite and the sine is 0. Where the path turns
    // by 10 degrees they lie 170 degrees apart, and the arc sine gives 10 degrees. Above 1 it
    // would give NaN.
    const float angle = std::asin(sine > 1.0f ? 1.0f : sine);
    if (angle == 0.0f)
        return;
    const float amount = block.Input(BankAmountInput, 1.0f);
    const NuVector axis = LookAtSignedAxis(code);
    // The amount scales the angle, so 10 degrees with an amount of 1.5 leans by 15; the reference
    // decides the side.
    target.Rotate(&axis, bend.Dot(reference) > 0.0f ? angle * amount : -angle * amount, &target, keepChildren);
}

int PositionOnCurve(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    OXCurve* curve = OXCurve::Cast(block.ObjectInput(CurveInput));
    // Both checks come before the first change, so a failed call leaves the entity where it was.
    if (!curve)
        return OXBR_PARAMETERERROR;
    const float progression = block.Input(ProgressionInput, 0.5f);
    const int keepChildren = KeepChildren(block, HierarchyInput);
    const NuVector point = CurvePoint(*curve, progression);
    target->SetPosition(&point, nullptr, keepChildren);
    const bool follow = block.Input(FollowInput, 0) != 0;
    const bool bank = block.Input(BankInput, 0) != 0;
    if (!follow && !bank)
        return BlockAccess::Done;
    const int code = DirectionCode(block);
    const NuVector ahead = CurvePoint(*curve, progression + NeighbourOffset);
    const NuVector behind = CurvePoint(*curve, progression - NeighbourOffset);
    NuVector reference = block.Local(ReferenceLocal, NuVector(0.0f, 1.0f, 0.0f));
    if (follow) {
        // The chord from the point behind to the point ahead approximates the tangent at the
        // position between them.
        NuVector direction = ahead - behind;
        direction.Normalize();
        reference =
            LookAtDirection(*target, direction, code, block.Local(RollSetting, 0.0f), reference, 1.0f, keepChildren, 0);
        // Stored so that the next call turns from the reference this one ended with.
        block.SetLocal(ReferenceLocal, reference);
    }
    if (bank)
        Bank(block, *target, point, ahead, behind, code, reference, keepChildren);
    return BlockAccess::Done;
}

// A reset makes the next turn start from the entity's own axes.
int PositionOnCurveCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage == OXCB_RESET && context.Behavior)
        BlockAccess(context).SetLocal(ReferenceLocal, LookAtOwnAxis);
    return 0;
}

} // namespace

OXERROR CreatePositionOnCurvePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Position On Curve", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Curve", OXTYPE_CURVE);
        // The text "50" is a percentage; the function reads it as the fraction 0.5.
        prototype.DeclareInParameter("Progression", OXTYPE_PERCENTAGE, "50");
        prototype.DeclareInParameter("Follow", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Bank", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Bank Amount", OXTYPE_FLOAT, "1.0");
        prototype.DeclareInParameter("Direction", OXTYPE_DIRECTION, "Z");
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        prototype.DeclareLocalParameter("", OXTYPE_VECTOR, "0,1,0");
        prototype.DeclareSetting("Roll", OXTYPE_ANGLE, "0:0");
        SetTransformFunction(prototype, PositionOnCurve);
        prototype.SetBehaviorCallbackFct(PositionOnCurveCallback, 0xFFFFFFFF, nullptr);
    });
}
