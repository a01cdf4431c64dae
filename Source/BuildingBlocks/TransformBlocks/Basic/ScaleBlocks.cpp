/*
 * Scales an entity, either relative to its present size or to an absolute value. Both run
 * functions first test whether the target is a 3D sprite, because a sprite is resized through its
 * two-dimensional quad and other entities through their scale vector. Hierarchy therefore has an
 * effect on the second path alone.
 */
#include "ScaleBlocks.h"

#include "Nu2DVector.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXSprite3D.h"
#include "TransformAccess.h"
#include "TransformPrototype.h"

namespace {

int Scale(const OXBehaviorContext& context)
{
    return RunOnTarget(context, PinOrder::TargetFirst, [](BlockAccess& block, OX3dEntity& target) {
        const NuVector scale = block.Input(0, NuVector(1.0f));
        const int keepChildren = KeepChildren(block, 1);
        const int absolute = block.Input(2, 0);
        if (OXSprite3D* sprite = OXSprite3D::Cast(&target)) {
            // The vector's z is dropped, since the quad has no depth.
            Nu2DVector size(scale.x, scale.y);
            // A relative scale multiplies the present size: a quad of 2 by 4 with the vector (1.5,
            // 0.5, 1) becomes 3 by 2. Running the block again multiplies again.
            if (!absolute) {
                Nu2DVector current;
                sprite->GetSize(&current);
                size = Nu2DVector(current.x * scale.x, current.y * scale.y);
            }
            sprite->SetSize(size);
        } else if (absolute) {
            target.SetScale(&scale, keepChildren, 1);
        } else {
            // The relative counterpart of SetScale, so repeated runs accumulate here as well.
            target.AddScale(&scale, keepChildren, 1);
        }
    });
}

int SetScale(const OXBehaviorContext& context)
{
    return RunOnTarget(context, PinOrder::TargetFirst, [](BlockAccess& block, OX3dEntity& target) {
        const NuVector scale = block.Input(0, NuVector(1.0f));
        const int keepChildren = KeepChildren(block, 1);
        // Makes the same calls as "Scale" with Absolute on, so a change to the absolute path there
        // belongs here too.
        if (OXSprite3D* sprite = OXSprite3D::Cast(&target))
            sprite->SetSize(Nu2DVector(scale.x, scale.y));
        else
            target.SetScale(&scale, keepChildren, 1);
    });
}

} // namespace

OXERROR CreateScalePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Scale", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Scaling Vector", OXTYPE_VECTOR, "1,1,1");
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        // FALSE makes the relative form the default; the index 2 read in Scale is this pin.
        prototype.DeclareInParameter("Absolute", OXTYPE_BOOL, "FALSE");
        SetTransformFunction(prototype, Scale);
    });
}

OXERROR CreateSetScalePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Scale", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Scale Vector", OXTYPE_VECTOR, "2,2,2");
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        SetTransformFunction(prototype, SetScale, PrototypeObsolete);
    });
}
