/*
 * Answers questions about scene objects for behavior graphs and flushes the renderer's textures.
 * Each Run function reads its pins or target by index, writes or fires the result and finishes
 * within one execution, keeping no state between calls. The Create functions at the end declare
 * the pins in the order of those indexes, so a pin moved there must be moved in the Run function
 * too. The sphere test is the one with a helper, Sphere, which it calls once per entity before
 * comparing the two results.
 */
#include "QueryBlocks.h"

#include <algorithm>

#include "BlockAccess.h"
#include "NuBbox.h"
#include "NuRect.h"
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXGroup.h"
#include "OXRenderManager.h"
#include "OXSceneParameterTypes.h"

namespace {

constexpr uint32_t TargetableShaping = 0x4040000;

int RunGetGroupBoundingBox(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(0))
        block.Fire(0);
    // Starts inside out so that the first member replaces both corners: a box from -1 to 1 gives
    // min(10000, -1) = -1 and max(-10000, 1) = 1. With no group, or no 3D entity in it, this
    // inverted box is what the output receives.
    NuBbox box(NuVector(10000.0f, 10000.0f, 10000.0f), NuVector(-10000.0f, -10000.0f, -10000.0f));
    if (OXGroup* group = OXGroup::Cast(context.Behavior->GetInputParameterObject(0))) {
        for (int index = 0; index < group->GetObjectCount(); ++index) {
            OXObject* member = group->GetObjectA(index);
            // Groups can hold other kinds of objects; those and empty slots add nothing to the
            // box.
            if (!member || !OXIsChildClassOf(member, OXCID_3DENTITY))
                continue;
            // Merged as it comes, without a transform, whereas Sphere asks with 1 and transforms
            // the corners itself.
            const NuBbox& world = OX3dEntity::Cast(member)->GetBoundingBox(0);
            box.Min = NuVector(std::min(box.Min.x, world.Min.x), std::min(box.Min.y, world.Min.y),
                               std::min(box.Min.z, world.Min.z));
            box.Max = NuVector(std::max(box.Max.x, world.Max.x), std::max(box.Max.y, world.Max.y),
                               std::max(box.Max.z, world.Max.z));
        }
    }
    block.SetOutput(0, box);
    return BlockAccess::Done;
}

int RunGetZOrder(const OXBehaviorContext& context)
{
    // The cast is to the render object class, so the block is not tied to 2D or 3D entities alone.
    OXRenderObject* target = OXRenderObject::Cast(context.Behavior->GetTarget());
    if (!target)
        return BlockAccess::TargetError;
    BlockAccess(context).SetOutput(0, target->GetZOrder());
    return BlockAccess::Done;
}

int RunGetUV2DSprite(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // The output fires before the target is looked up, so it goes active even when the execution
    // ends in TargetError.
    if (block.Take(0))
        block.Fire(0);
    OX2dEntity* target = OX2dEntity::Cast(context.Behavior->GetTarget());
    if (!target)
        return BlockAccess::TargetError;
    NuRect rect;
    target->GetSourceRect(rect);
    block.SetOutput(0, rect);
    return BlockAccess::Done;
}

int RunFlushTextures(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    context.Behavior->ActivateInput(0, 0);
    // Without a context or render manager the flush is skipped and the output still fires.
    if (OXRenderManager* renderer = context.Context ? context.Context->GetRenderManager() : nullptr)
        renderer->FlushTextures();
    block.Fire(0);
    return BlockAccess::Done;
}

// The centre and "radius" of an entity's box in world space; with the
// default factor 0.5 the box's middle and half its squared diagonal.
void Sphere(OX3dEntity& entity, bool hierarchy, float factor, NuVector& centre, float& value)
{
    const NuBbox& box = hierarchy ? entity.GetHierarchicalBox(1) : entity.GetBoundingBox(1);
    NuVector minimum;
    NuVector maximum;
    // Both corners go from the entity's space to the world. After a rotation they are no longer
    // the smallest and largest coordinates, but their midpoint and the length between them still
    // fit the turned box.
    entity.Transform(&minimum, &box.Min);
    entity.Transform(&maximum, &box.Max);
    centre = (maximum + minimum) * factor;
    // Stays squared to avoid a root. Corners (0, 0, 0) and (2, 2, 2) with factor 0.5 give the
    // centre (1, 1, 1) and the value 12 * 0.5 = 6.
    value = (maximum - minimum).SquareMagnitude() * factor;
}

int RunBoundingSphereIntersection(const OXBehaviorContext& context)
{
    // Indexes of the parameters and outputs, in the order
    // CreateBoundingSphereIntersectionPrototype declares them.
    enum { FirstEntity = 0, SecondEntity, FirstHierarchy, SecondHierarchy, Threshold };
    enum { TrueOutput = 0, FalseOutput };
    BlockAccess block(context);
    context.Behavior->ActivateInput(0, 0);
    OX3dEntity* first = block.EntityInput(FirstEntity);
    OX3dEntity* second = block.EntityInput(SecondEntity);
    const float factor = block.Input(Threshold, 0.5f);
    // A missing entity counts as no intersection and takes the False output, not an error code.
    if (!first || !second) {
        block.Fire(FalseOutput);
        return BlockAccess::Done;
    }
    NuVector firstCentre, secondCentre;
    float firstValue = 0.0f, secondValue = 0.0f;
    Sphere(*first, block.BoolInput(FirstHierarchy, false), factor, firstCentre, firstValue);
    Sphere(*second, block.BoolInput(SecondHierarchy, false), factor, secondCentre, secondValue);
    // The sum of the two values is held against the squared distance of the centres, equality
    // included. Two unrotated, unscaled cubes of side 2 give 6 + 6 = 12, so at the default factor
    // they touch up to a distance of about 3.46.
    const bool touching = firstValue + secondValue >= (secondCentre - firstCentre).SquareMagnitude();
    block.Fire(touching ? TrueOutput : FalseOutput);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateGetGroupBoundingBoxPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF GetGroupBoundingBox", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Group", OXTYPE_GROUP);
        prototype.DeclareOutParameter("BBox", OXTYPE_BOX);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunGetGroupBoundingBox);
    });
}

OXERROR CreateGetZOrderPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_GetZOrder", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareOutParameter("Rendering Priority", OXTYPE_INT, "0");
        // This block takes its own flag value, where the other targetable blocks here use
        // TargetableBlock.
        prototype.SetBehaviorFlags(TargetableShaping);
        prototype.SetFunction(RunGetZOrder);
    });
}

OXERROR CreateGetUV2DSpritePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF GetUV2DSprite", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutParameter("UV-Rect", OXTYPE_RECT);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunGetUV2DSprite);
    });
}

OXERROR CreateFlushTexturesPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_FlushTextures", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.SetFunction(RunFlushTextures);
    });
}

OXERROR CreateBoundingSphereIntersectionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Bounding Sphere Intersection", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        // "True" has to be declared first, since RunBoundingSphereIntersection fires it as output
        // 0 and "False" as output 1.
        prototype.DeclareOutput("True");
        prototype.DeclareOutput("False");
        prototype.DeclareInParameter("Entity 0", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Entity 1", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Hierarchy 0", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Hierarchy 1", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Threshold", OXTYPE_FLOAT, "0.5");
        prototype.SetFunction(RunBoundingSphereIntersection);
    });
}
