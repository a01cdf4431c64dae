/*
 * Builds the prototypes of the blocks that show or hide an object, its hierarchy or the mouse
 * cursor, and holds the functions they run. Each Create function hands a name, a run function and
 * an optional parameter to MakeShowHidePrototype. At run time the function switches the block,
 * reads its input if it has one, and applies the option. Blocks that act on a target answer
 * TargetError without one.
 */
#include "ShowHideBlocks.h"

#include "BlockAccess.h"
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXInputManager.h"
#include "VisualsClasses.h"

namespace {

// The option on the object, then on each descendant of a 3D or 2D entity,
// depth first; the child count is asked again after each child, since
// showing may run callbacks that change the hierarchy.
void ShowHierarchy(OXObject& object, OX_OBJECT_SHOWOPTION option)
{
    object.Show(option);
    // An object that is neither a 3D nor a 2D entity gets the option alone, with no children to
    // visit.
    if (OXIsChildClassOf(&object, OXCID_3DENTITY)) {
        OX3dEntity* entity = OX3dEntity::Cast(&object);
        for (int child = 0; entity && child < entity->GetChildrenCount(); ++child)
            if (OX3dEntity* next = entity->GetChild(child))
                ShowHierarchy(*next, option);
    } else if (OXIsChildClassOf(&object, Entity2DClass)) {
        OX2dEntity* entity = OX2dEntity::Cast(&object);
        for (int child = 0; entity && child < entity->GetChildrenCount(); ++child)
            if (OX2dEntity* next = entity->GetChild(child))
                ShowHierarchy(*next, option);
    }
}

// The option is a template argument, so showing and hiding share one body and each instance is
// still a plain function that a prototype can hold. Input 0 is the "Hierarchy" parameter declared
// by the Create functions.
template <OX_OBJECT_SHOWOPTION Option>
int RunShowOrHide(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    const bool hierarchy = block.BoolInput(0, false);
    OXBeObject* target = block.TargetObject();
    if (!target)
        return BlockAccess::TargetError;
    if (hierarchy)
        ShowHierarchy(*target, Option);
    else
        target->Show(Option);
    return BlockAccess::Done;
}

// Reads no input, as the blocks using it declare no parameter.
template <OX_OBJECT_SHOWOPTION Option>
int RunShowTarget(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXBeObject* target = block.TargetObject();
    if (!target)
        return BlockAccess::TargetError;
    target->Show(Option);
    return BlockAccess::Done;
}

int RunShowMouseCursor(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    const bool show = block.BoolInput(0, false);
    // Without an input manager the block still finishes as Done and the cursor is left alone.
    if (OXInputManager* input = block.Find<OXInputManager>(INPUT_MANAGER_GUID))
        input->ShowCursor(show ? 1 : 0);
    return BlockAccess::Done;
}

// A null parameter name declares no input, so it must be paired with a function that reads none.
OXERROR MakeShowHidePrototype(OXBehaviorPrototype** result, const char* name, OXBehaviorFunction function,
                              const char* parameter, OX_BEHAVIORPROTOTYPE_FLAGS flags, bool targetable)
{
    return MakeBlockPrototype(
        result, name,
        [&](OXBehaviorPrototype& prototype) {
            prototype.DeclareInput("In");
            prototype.DeclareOutput("Out");
            if (parameter)
                prototype.DeclareInParameter(parameter, OXTYPE_BOOL, "FALSE");
            if (targetable)
                prototype.SetBehaviorFlags(TargetableBlock);
            prototype.SetFunction(function);
        },
        flags);
}

} // namespace

OXERROR CreateHidePrototype(OXBehaviorPrototype** result)
{
    return MakeShowHidePrototype(result, "Hide", RunShowOrHide<OX_HIDE>, "Hierarchy", PrototypeNormal, true);
}

OXERROR CreateShowPrototype(OXBehaviorPrototype** result)
{
    return MakeShowHidePrototype(result, "Show", RunShowOrHide<OX_SHOW>, "Hierarchy", PrototypeNormal, true);
}

OXERROR CreateHide2DEntityPrototype(OXBehaviorPrototype** result)
{
    return MakeShowHidePrototype(result, "Hide 2D Entity", RunShowTarget<OX_HIDE>, nullptr, PrototypeObsolete, true);
}

OXERROR CreateShow2DEntityPrototype(OXBehaviorPrototype** result)
{
    return MakeShowHidePrototype(result, "Show 2D Entity", RunShowTarget<OX_SHOW>, nullptr, PrototypeObsolete, true);
}

OXERROR CreateHideHierarchyPrototype(OXBehaviorPrototype** result)
{
    // Passes the hierarchical option to the target alone. Unlike "Hide" with its "Hierarchy" input
    // set, it does not walk the children or change their own options.
    return MakeShowHidePrototype(result, "Hide Hierarchy", RunShowTarget<OX_HIERARCHICALHIDE>, nullptr,
                                 PrototypeNormal, true);
}

OXERROR CreateShowMouseCursorPrototype(OXBehaviorPrototype** result)
{
    // Not targetable, since the cursor belongs to no object. The parameter defaults to FALSE, so
    // an untouched block hides the cursor.
    return MakeShowHidePrototype(result, "Show Mouse Cursor", RunShowMouseCursor, "Show", PrototypeNormal, false);
}
