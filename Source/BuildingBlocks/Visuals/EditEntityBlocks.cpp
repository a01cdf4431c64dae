/*
 * Lets a behaviour change a sprite's slot, or a chosen set of a 2D entity's properties, in one
 * activation. The Components table ties each setting bit to its input parameters; RunEdit2DEntity
 * and RebuildParameters walk it in the same order and skip the bits that are off, so the two agree
 * on every input by position alone. Editing the setting makes the callback rename, retype, add or
 * remove inputs until they fit, and loading converts a setting of another type. Each run reads the
 * setting afresh and applies the inputs in table order.
 */
#include "EditEntityBlocks.h"

#include <array>

#include "BlockAccess.h"
#include "Nu2DVector.h"
#include "OX2dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXSprite.h"
#include "VisualsClasses.h"
#include "VisualsPlugin.h"

namespace {

// Edit 2D Entity passes these to SetBehaviorFlags where Change Sprite Slot passes TargetableBlock.
constexpr uint32_t EditBehaviorFlags = 0x4040000;
// The stick bits of a 2D entity's flags, left, right, top and bottom.
constexpr OX_2DENTITY_FLAGS StickFlags[4] = { static_cast<OX_2DENTITY_FLAGS>(0x80000),
                                              static_cast<OX_2DENTITY_FLAGS>(0x100000),
                                              static_cast<OX_2DENTITY_FLAGS>(0x200000),
                                              static_cast<OX_2DENTITY_FLAGS>(0x400000) };

struct ComponentParameter
{
    const char* Name;
    OXGUID Type;
};

// Count says how many entries of Parameters are in use; the entries after it hold a null name, so
// loops must stop at Count and not at the array's size.
struct Component
{
    uint32_t Bit;
    int Count;
    std::array<ComponentParameter, 4> Parameters;
};

// The row order is the parameter layout: an input's index is the sum of the counts of the chosen
// rows before it. With position, z order and background chosen, Background is input 2 + 1 = 3.
// Moving a row changes which input is read for the same setting.
const Component Components[] = {
    { EditPosition, 2, { { { "Pos X", OXTYPE_FLOAT }, { "Pos Y", OXTYPE_FLOAT } } } },
    { EditZOrdering, 1, { { { "Z Order", OXTYPE_INT } } } },
    { EditBackground, 1, { { { "Background", OXTYPE_BOOL } } } },
    { EditSize, 2, { { { "Size X", OXTYPE_FLOAT }, { "Size Y", OXTYPE_FLOAT } } } },
    { EditPickable, 1, { { { "Pickable", OXTYPE_BOOL } } } },
    { EditClipToParent, 1, { { { "Clip To Parent", OXTYPE_BOOL } } } },
    { EditParentAlignment, 4,
      { { { "Stick Left", OXTYPE_BOOL },
          { "Stick Right", OXTYPE_BOOL },
          { "Stick Top", OXTYPE_BOOL },
          { "Stick Bottom", OXTYPE_BOOL } } } },
};

// The activation is passed on before the target is looked up, so "Out" fires even when the target
// is no sprite and TargetError is returned.
int RunChangeSpriteSlot(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXSprite* target = OXSprite::Cast(block.TargetObject());
    if (!target)
        return BlockAccess::TargetError;
    target->SetCurrentSlot(block.Input(0, 0));
    return BlockAccess::Done;
}

// The type of what feeds the input: its resolved source, else the input.
OXGUID SourceType(OXBehavior& behavior, int index)
{
    OXParameterIn* input = behavior.GetInputParameter(index);
    if (!input)
        return OXGUID();
    OXParameter* source = input->ResolveSource();
    return source ? source->GetGUID() : input->GetGUID();
}

// Compositions made when positions were integers feed them from Integer
// sources; their values cannot stand for homogeneous coordinates.
void EditPositionComponent(BlockAccess& block, OX2dEntity& target, int index, int homogeneous)
{
    // The type of the X source decides how both coordinates are read. Integers are read as
    // integers and then converted, because the bits of an integer are not those of the float of
    // equal value.
    if (SourceType(block.Behavior(), index) == OXTYPE_INT) {
        if (homogeneous) {
            block.Context()->OutputToConsoleEx("Edit 2D Entity can't stay with 'Integer' for position if coordinates "
                                               "are Homogenous ! (Need to Drag'N Drop again)");
            return;
        }
        // Given as non-homogeneous, since this point is reached with the target's homogeneous flag
        // at 0.
        const Nu2DVector position(static_cast<float>(block.Input(index, 0)), static_cast<float>(block.Input(index + 1, 0)));
        target.SetPosition(position, 0, 0, nullptr);
        return;
    }
    const Nu2DVector position(block.Input(index, 0.0f), block.Input(index + 1, 0.0f));
    target.SetPosition(position, homogeneous, 0, nullptr);
}

// The index is that of the component's first input. Position and size also read index + 1, and
// parent alignment reads up to index + 3; these must agree with Count in the table, by which the
// caller moves on.
void EditComponent(BlockAccess& block, OX2dEntity& target, uint32_t component, int index, int homogeneous)
{
    switch (component) {
    case EditPosition:
        EditPositionComponent(block, target, index, homogeneous);
        break;
    case EditZOrdering:
        target.SetZOrder(block.Input(index, 0));
        break;
    case EditBackground:
        target.SetBackground(block.Input(index, 0));
        break;
    case EditSize:
        target.SetSize(Nu2DVector(block.Input(index, 0.0f), block.Input(index + 1, 0.0f)), homogeneous, 0);
        break;
    case EditPickable:
        target.SetPickable(block.Input(index, 0));
        break;
    case EditClipToParent:
        target.SetClipToParent(block.Input(index, 0));
        break;
    case EditParentAlignment:
        // The sides run in the order of both StickFlags and the "Stick" parameters. Each call
        // names the bit of one side, as first argument when the input is true and as second when
        // it is false, so the other sides stay out of it.
        for (int side = 0; side < 4; ++side) {
            if (block.Input(index + side, 0))
                target.ModifyFlags(StickFlags[side], static_cast<OX_2DENTITY_FLAGS>(0));
            else
                target.ModifyFlags(static_cast<OX_2DENTITY_FLAGS>(0), StickFlags[side]);
        }
        break;
    default:
        break;
    }
}

int RunEdit2DEntity(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX2dEntity* target = OX2dEntity::Cast(block.TargetObject());
    if (!target)
        return BlockAccess::TargetError;
    // Read once before any edit, so that position and size are given in the same coordinate mode.
    const int homogeneous = target->IsHomogeneous();
    const uint32_t edited = block.Local<uint32_t>(0, EditFallbackComponents);
    int index = 0;
    for (const Component& component : Components) {
        // A component that is off has no inputs, so the index moves on for applied components
        // alone. With z ordering and pickable chosen (2 + 16 = 18), Z Order is input 0 and
        // Pickable input 1.
        if (!(edited & component.Bit))
            continue;
        EditComponent(block, *target, component.Bit, index, homogeneous);
        index += component.Count;
    }
    block.Switch();
    return BlockAccess::Done;
}

// Older compositions saved the setting with another type: it becomes a
// "SpriteEdition" of the three first components.
void ConvertSetting(OXBehavior& behavior)
{
    OXParameterLocal* setting = behavior.GetLocalParameter(0);
    if (!setting || setting->GetGUID() == VISUALS_TYPE_SPRITEEDITION)
        return;
    // The type changes before the value, so that the bits (1 + 2 + 4 = 7) are written under the
    // new type.
    setting->SetGUID(VISUALS_TYPE_SPRITEEDITION);
    const uint32_t components = EditFallbackComponents;
    setting->SetValue(&components, static_cast<int>(sizeof(components)));
}

// The parameter at the index takes the name and type of its place in the
// layout, and so does the block's own local that feeds it; links and values
// stay with the index.
void FitParameter(OXBehavior& behavior, int index, const ComponentParameter& expected)
{
    OXParameterIn* parameter = behavior.GetInputParameter(index);
    // RebuildParameters comes here with rising indices, so missing inputs are created in layout
    // order.
    if (!parameter) {
        behavior.CreateInputParameter(expected.Name, expected.Type);
        return;
    }
    parameter->SetName(expected.Name);
    if (parameter->GetGUID() != expected.Type)
        parameter->SetGUID(expected.Type, 1, nullptr);
    OXParameter* source = parameter->ResolveSource();
    if (source && source->GetClassID() == OXCID_PARAMETERLOCAL)
        source->SetName(expected.Name);
}

// Fits the inputs in place, then drops the surplus. Going from position, z order and background to
// the last two, input 0 turns from Pos X into Z Order, input 1 from Pos Y into Background, and
// inputs 2 and 3 are destroyed.
void RebuildParameters(OXBehavior& behavior, OXContext& context)
{
    uint32_t edited = EditFallbackComponents;
    if (OXParameterLocal* setting = behavior.GetLocalParameter(0))
        ReadParameterValue(setting, &edited, static_cast<int>(sizeof(edited)));
    int index = 0;
    for (const Component& component : Components) {
        if (!(edited & component.Bit))
            continue;
        for (int parameter = 0; parameter < component.Count; ++parameter)
            FitParameter(behavior, index++, component.Parameters[static_cast<size_t>(parameter)]);
    }
    // The index now equals the number of inputs wanted. Removing at that same place takes the
    // surplus one by one, and each parameter taken out of the block is then destroyed through the
    // context.
    while (behavior.GetInputParameterCount() > index)
        if (OXParameterIn* removed = behavior.RemoveInputParameter(index))
            context.DestroyObject(removed);
}

// Loading converts the setting but leaves the inputs alone; they are rebuilt when the setting is
// edited. Other messages do nothing.
int Edit2DEntityCallback(const OXBehaviorContext& context)
{
    if (!context.Behavior)
        return 0;
    if (context.CallbackMessage == OXCB_LOAD)
        ConvertSetting(*context.Behavior);
    else if (context.CallbackMessage == OXCB_SETTINGSEDITED && context.Context)
        RebuildParameters(*context.Behavior, *context.Context);
    return 0;
}

} // namespace

OXERROR CreateChangeSpriteSlotPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Change Sprite Slot", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Slot Index", OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunChangeSpriteSlot);
    });
}

// The declared inputs must already be the layout of the default setting, as nothing here calls
// RebuildParameters. That default leaves out size, so no Size X or Size Y is declared: the bits 1
// + 2 + 4 + 16 + 32 + 64 = 119 give 2 + 1 + 1 + 1 + 1 + 4 = 10 inputs.
OXERROR CreateEdit2DEntityPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Edit 2D Entity", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Pos X", OXTYPE_FLOAT, "0");
        prototype.DeclareInParameter("Pos Y", OXTYPE_FLOAT, "0");
        prototype.DeclareInParameter("Z Order", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Background", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Pickable", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Clip To Parent", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Stick Left", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Stick Right", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Stick Top", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Stick Bottom", OXTYPE_BOOL, "FALSE");
        prototype.DeclareSetting("Edited Components :", VISUALS_TYPE_SPRITEEDITION,
                                 "Position,Z Ordering,Background,Pickable,Clip To Parent,Parent Alignment");
        prototype.SetBehaviorFlags(EditBehaviorFlags);
        prototype.SetFunction(RunEdit2DEntity);
        prototype.SetBehaviorCallbackFct(Edit2DEntityCallback, AllCallbackMessages);
    });
}
