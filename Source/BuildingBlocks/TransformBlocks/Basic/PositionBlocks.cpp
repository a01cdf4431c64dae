/*
 * Moves and turns an entity: placing it, shifting it, rotating it, or carrying it around a centre.
 * The first three read their pins and make one call on the target. The orbit is composed of an
 * optional turn followed by reading, rotating and rewriting the position, with the same
 * referential throughout. Pin indices follow the order of declaration in the creation functions,
 * where Referential comes before Hierarchy.
 */
#include "PositionBlocks.h"

#include "NuMatrix.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXSceneParameterTypes.h"
#include "TransformAccess.h"
#include "TransformPrototype.h"

namespace {

int SetPosition(const OXBehaviorContext& context)
{
    // Uses PinOrder::PinsFirst, unlike the other three blocks here.
    return RunOnTarget(context, PinOrder::PinsFirst, [](BlockAccess& block, OX3dEntity& target) {
        const NuVector position = block.Input(0, NuVector());
        target.SetPosition(&position, block.EntityInput(1), KeepChildren(block, 2));
    });
}

int Translate(const OXBehaviorContext& context)
{
    return RunOnTarget(context, PinOrder::TargetFirst, [](BlockAccess& block, OX3dEntity& target) {
        const NuVector vector = block.Input(0, NuVector());
        target.Translate(&vector, block.EntityInput(1), KeepChildren(block, 2));
    });
}

int Rotate(const OXBehaviorContext& context)
{
    return RunOnTarget(context, PinOrder::TargetFirst, [](BlockAccess& block, OX3dEntity& target) {
        // The fallback axis is Y, the same as the declared default.
        const NuVector axis = block.Input(0, NuVector(0.0f, 1.0f, 0.0f));
        const float angle = block.Input(1, 0.0f);
        target.Rotate(&axis, angle, block.EntityInput(2), KeepChildren(block, 3));
    });
}

// The entity orbits the referential's origin (the world's without one).
int RotateAround(const OXBehaviorContext& context)
{
    return RunOnTarget(context, PinOrder::TargetFirst, [](BlockAccess& block, OX3dEntity& target) {
        const NuVector axis = block.Input(0, NuVector(0.0f, 1.0f, 0.0f));
        const float angle = block.Input(1, 0.0f);
        OX3dEntity* referential = block.EntityInput(2);
        // Falls back to 1, matching the declared TRUE: the entity travels round the centre without
        // turning.
        const int keepOrientation = block.Input(3, 1);
        const int keepChildren = KeepChildren(block, 4);
        // Turning by the same axis and angle as the orbit makes the entity keep the same side
        // towards the centre, as the Moon does to the Earth.
        if (!keepOrientation)
            target.Rotate(&axis, angle, referential, keepChildren);
        NuVector position;
        // Taken relative to the referential, the position is the offset from the centre of the
        // orbit, so rotating it as a vector is enough. An entity sitting on that origin has a zero
        // offset and stays put.
        target.GetPosition(&position, referential);
        NuMatrix rotation;
        MatrixFromAxisAngle(rotation, axis, angle);
        // The distance from the axis and the height along it are kept: at (2,3,0) about the Y
        // axis, the height stays 3 and the radius 2 for whatever angle is given.
        const NuVector turned = NuRotateVector(rotation, position);
        // The result is still in the referential's frame, so it must be written back with the same
        // referential it was read with.
        target.SetPosition(&turned, referential, keepChildren);
    });
}

} // namespace

OXERROR CreateSetPositionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Position", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Position", OXTYPE_VECTOR);
        // Referential is pin 1 and Hierarchy pin 2, the reverse of "Set Quaternion Orientation";
        // SetPosition relies on this order.
        prototype.DeclareInParameter("Referential", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        SetTransformFunction(prototype, SetPosition);
    });
}

OXERROR CreateTranslatePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Translate", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Translate Vector", OXTYPE_VECTOR);
        prototype.DeclareInParameter("Referential", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        SetTransformFunction(prototype, Translate);
    });
}

OXERROR CreateRotatePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Rotate", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Axis Of Rotation", OXTYPE_VECTOR, "0,1,0");
        prototype.DeclareInParameter("Angle Of Rotation", OXTYPE_ANGLE, "0:2");
        prototype.DeclareInParameter("Referential", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        SetTransformFunction(prototype, Rotate);
    });
}

OXERROR CreateRotateAroundPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Rotate Around", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Axis Of Rotation", OXTYPE_VECTOR, "0,1,0");
        prototype.DeclareInParameter("Angle Of Rotation", OXTYPE_ANGLE, "0:2");
        prototype.DeclareInParameter("Referential", OXTYPE_3DENTITY);
        // Keep Orientation takes index 3 here, which puts Hierarchy at 4 instead of the 3 it has
        // in "Rotate".
        prototype.DeclareInParameter("Keep Orientation", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        SetTransformFunction(prototype, RotateAround);
    });
}
