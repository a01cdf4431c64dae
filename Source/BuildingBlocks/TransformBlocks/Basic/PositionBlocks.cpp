#include "PositionBlocks.h"

#include "NuMatrix.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXSceneParameterTypes.h"
#include "TransformBlock.h"
#include "TransformPrototype.h"

namespace {

int SetPosition(const OXBehaviorContext& context)
{
    return RunOnTarget(context, PinOrder::PinsFirst, [](TransformBlock& block, OX3dEntity& target) {
        const NuVector position = block.Input(0, NuVector());
        target.SetPosition(&position, block.EntityInput(1), block.KeepChildren(2));
    });
}

int Translate(const OXBehaviorContext& context)
{
    return RunOnTarget(context, PinOrder::TargetFirst, [](TransformBlock& block, OX3dEntity& target) {
        const NuVector vector = block.Input(0, NuVector());
        target.Translate(&vector, block.EntityInput(1), block.KeepChildren(2));
    });
}

int Rotate(const OXBehaviorContext& context)
{
    return RunOnTarget(context, PinOrder::TargetFirst, [](TransformBlock& block, OX3dEntity& target) {
        const NuVector axis = block.Input(0, NuVector(0.0f, 1.0f, 0.0f));
        const float angle = block.Input(1, 0.0f);
        target.Rotate(&axis, angle, block.EntityInput(2), block.KeepChildren(3));
    });
}

// The entity orbits the referential's origin (the world's without one).
int RotateAround(const OXBehaviorContext& context)
{
    return RunOnTarget(context, PinOrder::TargetFirst, [](TransformBlock& block, OX3dEntity& target) {
        const NuVector axis = block.Input(0, NuVector(0.0f, 1.0f, 0.0f));
        const float angle = block.Input(1, 0.0f);
        OX3dEntity* referential = block.EntityInput(2);
        const int keepOrientation = block.Input(3, 1);
        const int keepChildren = block.KeepChildren(4);
        if (!keepOrientation)
            target.Rotate(&axis, angle, referential, keepChildren);
        NuVector position;
        target.GetPosition(&position, referential);
        NuMatrix rotation;
        MatrixFromAxisAngle(rotation, axis, angle);
        const NuVector turned = NuRotateVector(rotation, position);
        target.SetPosition(&turned, referential, keepChildren);
    });
}

} // namespace

OXERROR CreateSetPositionPrototype(OXBehaviorPrototype** result)
{
    return MakeTransformPrototype(result, "Set Position", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Position", OXTYPE_VECTOR);
        prototype.DeclareInParameter("Referential", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        SetTransformFunction(prototype, SetPosition);
    });
}

OXERROR CreateTranslatePrototype(OXBehaviorPrototype** result)
{
    return MakeTransformPrototype(result, "Translate", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Translate Vector", OXTYPE_VECTOR);
        prototype.DeclareInParameter("Referential", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        SetTransformFunction(prototype, Translate);
    });
}

OXERROR CreateRotatePrototype(OXBehaviorPrototype** result)
{
    return MakeTransformPrototype(result, "Rotate", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Axis Of Rotation", OXTYPE_VECTOR, "0,1,0");
        prototype.DeclareInParameter("Angle Of Rotation", OXTYPE_ANGLE, "0:2");
        prototype.DeclareInParameter("Referential", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        SetTransformFunction(prototype, Rotate);
    });
}

OXERROR CreateRotateAroundPrototype(OXBehaviorPrototype** result)
{
    return MakeTransformPrototype(result, "Rotate Around", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Axis Of Rotation", OXTYPE_VECTOR, "0,1,0");
        prototype.DeclareInParameter("Angle Of Rotation", OXTYPE_ANGLE, "0:2");
        prototype.DeclareInParameter("Referential", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Keep Orientation", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        SetTransformFunction(prototype, RotateAround);
    });
}
