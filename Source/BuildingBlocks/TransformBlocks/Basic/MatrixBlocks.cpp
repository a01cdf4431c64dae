/*
 * Passes a matrix or another entity from an input pin to the target entity, as its local or world
 * matrix, its parent or its child. RunOnTarget supplies the target to a short lambda that reads
 * the pins by index. The creation functions declare those pins, so their order of declaration is
 * what the indices in the lambdas refer to.
 */
#include "MatrixBlocks.h"

#include "NuMatrix.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXSceneParameterTypes.h"
#include "TransformAccess.h"
#include "TransformPrototype.h"

namespace {

int SetLocalMatrix(const OXBehaviorContext& context)
{
    // This block uses PinOrder::TargetFirst while "Set World Matrix" uses PinsFirst, so the two
    // aren't interchangeable apart from the setter they call.
    return RunOnTarget(context, PinOrder::TargetFirst, [](BlockAccess& block, OX3dEntity& target) {
        target.SetLocalMatrix(block.Input(0, NuMatrix()), KeepChildren(block, 1));
    });
}

int SetWorldMatrix(const OXBehaviorContext& context)
{
    return RunOnTarget(context, PinOrder::PinsFirst, [](BlockAccess& block, OX3dEntity& target) {
        target.SetWorldMatrix(block.Input(0, NuMatrix()), KeepChildren(block, 1));
    });
}

// A missing parent detaches the entity; both keep the world positions.
int SetParent(const OXBehaviorContext& context)
{
    return RunOnTarget(context, PinOrder::TargetFirst,
                       [](BlockAccess& block, OX3dEntity& target) { target.SetParent(block.EntityInput(0), 1); });
}

int AddChild(const OXBehaviorContext& context)
{
    // The arguments mirror SetParent with the roles swapped: the target becomes the parent and the
    // entity on the pin the child.
    return RunOnTarget(context, PinOrder::TargetFirst,
                       [](BlockAccess& block, OX3dEntity& target) { target.AddChild(block.EntityInput(0), 1); });
}

} // namespace

OXERROR CreateSetLocalMatrixPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Local Matrix", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        // The matrix is pin 0 and Hierarchy pin 1, as SetLocalMatrix reads them; a pin declared
        // before either would shift both indices.
        prototype.DeclareInParameter("Local Matrix", OXTYPE_MATRIX);
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        SetTransformFunction(prototype, SetLocalMatrix);
    });
}

OXERROR CreateSetWorldMatrixPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set World Matrix", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("World Matrix", OXTYPE_MATRIX);
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        SetTransformFunction(prototype, SetWorldMatrix);
    });
}

OXERROR CreateSetParentPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Parent", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        // No default is given, so a block run with nothing on this pin detaches its target.
        prototype.DeclareInParameter("Parent", OXTYPE_3DENTITY);
        SetTransformFunction(prototype, SetParent);
    });
}

OXERROR CreateAddChildPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Add Child", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Child", OXTYPE_3DENTITY);
        SetTransformFunction(prototype, AddChild);
    });
}
