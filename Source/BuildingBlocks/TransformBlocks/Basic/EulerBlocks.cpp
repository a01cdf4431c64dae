/*
 * Sets an entity's orientation from three Euler angles and reads such angles back from its world
 * matrix. The setter has two pin layouts: one merged angle pin, or separate X, Y and Z pins. A
 * settings callback rebuilds the pins when the merge setting is edited, and the run function picks
 * its pin indices from the layout it finds, so the two must agree on the order. The angles become
 * three axis vectors for the target, and the getter inverts those same formulas.
 */
#include "EulerBlocks.h"

#include <cmath>

#include "NuMatrix.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXParameterManager.h"
#include "OXSceneParameterTypes.h"
#include "TransformAccess.h"
#include "TransformPrototype.h"

namespace {

// The setting that chooses the shape of "Set Euler Orientation".
constexpr int MergeAnglesSetting = 0;

// The three angles and the other inputs of either shape.
struct EulerInputs
{
    NuVector Angles;
    int KeepChildren = 0;
    OX3dEntity* Referential = nullptr;
};

EulerInputs ReadEulerInputs(BlockAccess& block)
{
    EulerInputs inputs;
    // Three input pins mean the merged layout whatever the setting says; with another count the
    // setting decides, and 1 is its fallback. Merged order is angles, Hierarchy, Referential;
    // split order is X, Y, Z, Hierarchy, Referential, so Hierarchy moves from index 1 to 3 and
    // Referential from 2 to 4.
    const bool merged = block.Behavior().GetInputParameterCount() == 3 || block.Local(MergeAnglesSetting, 1) != 0;
    if (merged) {
        inputs.Angles = block.Input(0, NuVector());
        inputs.KeepChildren = KeepChildren(block, 1);
        inputs.Referential = block.EntityInput(2);
    } else {
        inputs.Angles = NuVector(block.Input(0, 0.0f), block.Input(1, 0.0f), block.Input(2, 0.0f));
        inputs.KeepChildren = KeepChildren(block, 3);
        inputs.Referential = block.EntityInput(4);
    }
    return inputs;
}

// Below the threshold the sine is the angle itself and the cosine 1.
void CosineSine(float angle, float& cosine, float& sine)
{
    if (std::fabs(angle) <= NuEpsilon) {
        cosine = 1.0f;
        sine = angle;
    } else {
        cosine = std::cos(angle);
        sine = std::sin(angle);
    }
}

// The rotation about Z, then Y, then X as its three axes.
int SetEulerOrientation(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    // Without a target the function returns before reading the pins and before Switch.
    if (!target)
        return BlockAccess::TargetError;
    const EulerInputs inputs = ReadEulerInputs(block);
    float cx, sx, cy, sy, cz, sz;
    CosineSine(inputs.Angles.x, cx, sx);
    CosineSine(inputs.Angles.y, cy, sy);
    CosineSine(inputs.Angles.z, cz, sz);
    // These are the images of the entity's X, Y and Z axes. With Z at 90 degrees and the others 0,
    // cz is 0 and sz is 1, giving right (0,1,0), up (-1,0,0) and direction (0,0,1).
    const NuVector right(cz * cy, sz * cy, -sy);
    const NuVector up(sy * sx * cz - sz * cx, sy * sx * sz + cz * cx, cy * sx);
    const NuVector direction(sy * cx * cz + sz * sx, sy * cx * sz - cz * sx, cy * cx);
    target->SetOrientation(&direction, &up, &right, inputs.Referential, inputs.KeepChildren);
    block.Switch();
    return BlockAccess::Done;
}

void MergeAngleInputs(OXBehavior& behavior)
{
    OXParameterIn* first = behavior.GetInputParameter(0);
    // A first pin that already holds Euler angles means the merge is done, so a further settings
    // edit doesn't remove two more pins.
    if (!first || first->GetGUID() == OXTYPE_EULERANGLES)
        return;
    // Pin 0 is retyped in place. Removing index 1 twice then takes Y and, once the rest have moved
    // down, Z: X, Y, Z, Hierarchy, Referential ends as Orientation, Hierarchy, Referential.
    first->SetGUID(OXTYPE_EULERANGLES, 0, nullptr);
    first->SetName("Orientation");
    // The old "Y" and "Z".
    for (int removed = 0; removed < 2; ++removed)
        if (OXParameterIn* input = behavior.RemoveInputParameter(1))
            behavior.GetOXContext()->DestroyObject(input);
}

void SplitAngleInputs(OXBehavior& behavior)
{
    OXParameterIn* first = behavior.GetInputParameter(0);
    // The reverse guard: pins that are already split stay as they are.
    if (!first || first->GetGUID() != OXTYPE_EULERANGLES)
        return;
    first->SetGUID(OXTYPE_ANGLE, 0, nullptr);
    first->SetName("X");
    const int angleType = behavior.GetOXContext()->GetParameterManager()->ParameterGuidToType(OXTYPE_ANGLE);
    // Z goes in first, then Y at the same index pushes it to 2, which gives the X, Y, Z order that
    // ReadEulerInputs expects.
    behavior.InsertInputParameter(1, "Z", angleType);
    behavior.InsertInputParameter(1, "Y", angleType);
}

int SetEulerOrientationCallback(const OXBehaviorContext& context)
{
    // The callback is registered with a full mask, so this test does the filtering.
    if (context.CallbackMessage != OXCB_SETTINGSEDITED || !context.Behavior)
        return 0;
    BlockAccess block(context);
    if (block.Local(MergeAnglesSetting, 1))
        MergeAngleInputs(block.Behavior());
    else
        SplitAngleInputs(block.Behavior());
    return 0;
}

// The angles "Set Euler Orientation" would need to rebuild the rotation of
// the world matrix; with the X axis along ±Z the Z angle is taken as 0.
int GetEulerOrientation(const OXBehaviorContext& context)
{
    return RunOnTarget(context, PinOrder::TargetFirst, [](BlockAccess& block, OX3dEntity& target) {
        const NuMatrix& m = target.GetWorldMatrix();
        // Row 0 is (cz*cy, sz*cy, -sy), so c is the absolute cosine of Y and Y comes back between
        // -90 and 90 degrees. A Y set to 120 degrees is read as 60, with X and Z half a turn away:
        // the same rotation in other angles.
        const float c = std::sqrt(m.Data[0][0] * m.Data[0][0] + m.Data[0][1] * m.Data[0][1]);
        const float y = std::atan2(-m.Data[0][2], c);
        float x = 0.0f;
        float z = 0.0f;
        // Here both terms of the usual Z and X formulas vanish. With Z as 0, row 1 holds cos X at
        // [1][1] and row 2 holds -sin X at [2][1], which still yield X.
        if (c < NuEpsilon) {
            x = std::atan2(-m.Data[2][1], m.Data[1][1]);
        } else {
            z = std::atan2(m.Data[0][1], m.Data[0][0]);
            x = std::atan2(m.Data[1][2], m.Data[2][2]);
        }
        block.SetOutput(0, x);
        block.SetOutput(1, y);
        block.SetOutput(2, z);
    });
}

} // namespace

OXERROR CreateSetEulerOrientationPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Euler Orientation", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Orientation", OXTYPE_EULERANGLES);
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Referential", OXTYPE_3DENTITY);
        // TRUE matches the three pins declared above; a different default would need the split
        // pins here.
        prototype.DeclareSetting("Merge Angles Params", OXTYPE_BOOL, "TRUE");
        SetTransformFunction(prototype, SetEulerOrientation, PrototypeNormal, TransformTargetableReshaping);
        prototype.SetBehaviorCallbackFct(SetEulerOrientationCallback, 0xFFFFFFFF, nullptr);
    });
}

OXERROR CreateGetEulerOrientationPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Get Euler Orientation", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareOutParameter("X", OXTYPE_ANGLE, "0:0");
        prototype.DeclareOutParameter("Y", OXTYPE_ANGLE, "0:0");
        prototype.DeclareOutParameter("Z", OXTYPE_ANGLE, "0:0");
        SetTransformFunction(prototype, GetEulerOrientation, PrototypeObsolete);
    });
}
