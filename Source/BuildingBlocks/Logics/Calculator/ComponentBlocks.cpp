/*
 * Builds three blocks that take composite values apart, put them together, or overwrite chosen
 * parts of them. Each has a run function, which works on the parameters as they stand, and a
 * callback, which reshapes those parameters on an edit, so a run relies on the shape the last edit
 * left. "Get Component" and "Set Component" derive their components from the type of their
 * "Variable" parameter and, for boxes and rectangles, read a mode from setting 0. "Modify
 * Component" keeps one setting word, a code for the kind of value plus a flag per component, and
 * looks it up in ComponentTable. The creation functions at the end tie each pair of functions to a
 * prototype shaped for a vector.
 */
#include "ComponentBlocks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "BlockAccess.h"
#include "ComponentSettings.h"
#include "LogicsCallbacks.h"
#include "LogicsPrototype.h"
#include "LogicsTypes.h"
#include "Nu2DVector.h"
#include "NuBbox.h"
#include "NuColor.h"
#include "NuRect.h"
#include "NuVector.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "OXStructHelper.h"

namespace {

// ---------------------------------------------------------------------------
// What "Get Component" and "Set Component" share: the mode of boxes and
// rectangles in setting 0, and the component parameters shaped after the
// value's type.

constexpr int ModeSetting = 0;
// The numbers are what setting 0 holds in a block, so renumbering them would change how existing
// blocks read. For an extent from 2 to 6 the pair is 2 and 6 as corners, 2 and 4 as minimum and
// size, 4 and 2 as center and half size.
enum RectangleMode { Corners = 1, MinimumAndSizes = 2, CenterAndHalfSizes = 3 };
// Blocks up to this version have no mode setting.
constexpr uint32_t ComponentModeVersion = 0x00010000;

// Stands in when no box can be read or the mode is unknown. Its minimum lies above its maximum, so
// it encloses no point, unlike a box of zeros, which would hold the origin.
constexpr NuBbox EmptyBox(NuVector(1000000.0f, 1000000.0f, 1000000.0f),
                          NuVector(-1000000.0f, -1000000.0f, -1000000.0f));

// A missing setting reads as Corners, but a stored number outside the enumeration is passed on
// unchanged; the split and join functions meet it in their default cases.
int ModeOf(BlockAccess& block) { return block.Local<int32_t>(ModeSetting, Corners); }

// The types of the components a value of the type has, in order; none for a
// type that is not composite.
std::vector<OXGUID> ComponentTypesOf(OXParameterManager* types, int type)
{
    // An empty list makes ShapeComponents remove each component present, so an edit without a
    // parameter manager clears them.
    if (!types)
        return {};
    const OXGUID guid = types->ParameterTypeToGuid(type);
    if (guid == OXTYPE_COLOR)
        return std::vector<OXGUID>(4, OXTYPE_FLOAT);
    if (guid == OXTYPE_VECTOR)
        return std::vector<OXGUID>(3, OXTYPE_FLOAT);
    // The components are typed as angles although the run functions move them as the plain floats
    // of a NuVector, the same way as for a vector.
    if (guid == OXTYPE_EULERANGLES)
        return std::vector<OXGUID>(3, OXTYPE_ANGLE);
    if (guid == OXTYPE_2DVECTOR)
        return std::vector<OXGUID>(2, OXTYPE_FLOAT);
    // Boxes and rectangles have two composite components in every mode. The mode changes what the
    // pair means, not its types, so changing it needs no reshaping.
    if (guid == OXTYPE_BOX)
        return std::vector<OXGUID>(2, OXTYPE_VECTOR);
    if (guid == OXTYPE_RECT)
        return std::vector<OXGUID>(2, OXTYPE_2DVECTOR);
    // Reached only by types that matched none above. The member types are copied in member order,
    // which is the rank SplitStructure and JoinStructure use to pair members with parameters.
    if (const OXStructStruct* structure = types->GetStructDescByType(type))
        return std::vector<OXGUID>(structure->MemberGuids, structure->MemberGuids + structure->Count);
    return {};
}

// Gives ShapeComponents one set of names over the separate input and output calls of a behaviour.
// Only the two specializations below are defined, so another parameter class fails to compile.
template <class Parameter>
struct ComponentParameters;

template <>
struct ComponentParameters<OXParameterIn>
{
    static int Count(OXBehavior& behavior) { return behavior.GetInputParameterCount(); }
    static OXParameterIn* Get(OXBehavior& behavior, int index) { return behavior.GetInputParameter(index); }
    static OXParameterIn* Remove(OXBehavior& behavior, int index) { return behavior.RemoveInputParameter(index); }
    static void Create(OXBehavior& behavior, const char* name, OXGUID type)
    {
        behavior.CreateInputParameter(name, type);
    }
    // "Set Component" carries a new type to the inputs that share it.
    static void Retype(OXParameterIn& parameter, OXGUID type) { parameter.SetGUID(type, 1); }
};

template <>
struct ComponentParameters<OXParameterOut>
{
    static int Count(OXBehavior& behavior) { return behavior.GetOutputParameterCount(); }
    static OXParameterOut* Get(OXBehavior& behavior, int index) { return behavior.GetOutputParameter(index); }
    static OXParameterOut* Remove(OXBehavior& behavior, int index) { return behavior.RemoveOutputParameter(index); }
    static void Create(OXBehavior& behavior, const char* name, OXGUID type)
    {
        behavior.CreateOutputParameter(name, type);
    }
    // Takes no second argument, unlike the input version: the new type is set on this output alone
    // as far as this call asks.
    static void Retype(OXParameterOut& parameter, OXGUID type) { parameter.SetGUID(type); }
};

// Components beyond the wanted ones go; the others take their types, and
// missing ones are made as "Component 1", "Component 2" and so on.
template <class Parameter>
void ShapeComponents(OXBehavior& behavior, const std::vector<OXGUID>& wanted)
{
    using Access = ComponentParameters<Parameter>;
    const int count = static_cast<int>(wanted.size());
    const int present = Access::Count(behavior);
    // Runs to the larger of the two counts, so one pass covers both surplus and missing
    // components. The number present is taken before the loop, because removals and creations
    // change it on the way.
    for (int index = 0; index < std::max(count, present); ++index) {
        if (index >= count) {
            // The index removed is count, not the loop's own: each removal moves the later
            // parameters down. With 4 present and 2 wanted, the passes for 2 and 3 both remove the
            // parameter at 2. Removal only detaches the parameter, so it is then destroyed through
            // the context.
            if (Parameter* removed = Access::Remove(behavior, count); removed && behavior.GetOXContext())
                behavior.GetOXContext()->DestroyObject(removed);
            continue;
        }
        if (Parameter* parameter = Access::Get(behavior, index)) {
            // A component that already has the wanted type is left untouched, so an edit that
            // changes nothing does not set types again.
            if (parameter->GetGUID() != wanted[index])
                Access::Retype(*parameter, wanted[index]);
        } else {
            // Earlier ranks are already filled when this is reached, so a parameter added at the
            // end lands at this index. The name counts from 1 while the index counts from 0.
            Access::Create(behavior, IndexedName("Component %d", index + 1).Text, wanted[index]);
        }
    }
}

// Blocks of the first versions lack the mode setting: they read corners.
void AddModeSetting(OXBehavior& behavior)
{
    // A block that already has a local parameter is left alone, so loading it again does not add a
    // second mode.
    if (behavior.GetVersion() > ComponentModeVersion || behavior.GetLocalParameterCount() > 0)
        return;
    OXParameterLocal* mode = behavior.CreateLocalParameter("Rectangle/Box Mode", LOGICS_TYPE_RECTANGLEMODE);
    if (!mode)
        return;
    mode->ModifyObjectFlags(OX_PARAMETER_SETTING, 0);
    // Written as a 32-bit integer because ModeOf reads the setting back as int32_t.
    const int32_t corners = Corners;
    mode->SetValue(&corners, static_cast<int>(sizeof(corners)));
}

// Removes from the end, so the locals below the given index keep their places. With 3 locals and
// first 1, index 2 goes, then index 1, and index 0 stays.
void DestroyLocalParametersFrom(OXBehavior& behavior, int first)
{
    while (behavior.GetLocalParameterCount() > first) {
        OXParameterLocal* removed = behavior.RemoveLocalParameter(behavior.GetLocalParameterCount() - 1);
        // A failed removal leaves the count as it was; without this return the loop would not end.
        if (!removed)
            return;
        if (OXContext* context = behavior.GetOXContext())
            context->DestroyObject(removed);
    }
}

// One activation input and one output, both at index 0, which is what the Consume(0) and Fire(0)
// of the three run functions refer to.
void DeclareComponentPins(OXBehaviorPrototype& prototype)
{
    prototype.DeclareInput("In");
    prototype.DeclareOutput("Out");
}

// ---------------------------------------------------------------------------
// "Get Component"

template <class T>
struct ComponentPair
{
    T First{};
    T Second{};
};

// Turns the corners into the pair the mode asks for; JoinBox is the inverse. An unknown mode gives
// two value-initialized vectors instead of failing.
ComponentPair<NuVector> SplitBox(const NuBbox& box, int mode)
{
    switch (mode) {
    case Corners:
        return { box.Min, box.Max };
    case MinimumAndSizes:
        return { box.Min, box.Max - box.Min };
    case CenterAndHalfSizes:
        return { (box.Min + box.Max) * 0.5f, (box.Max - box.Min) * 0.5f };
    default:
        return {};
    }
}

ComponentPair<Nu2DVector> SplitRectangle(const NuRect& rectangle, int mode)
{
    switch (mode) {
    case Corners:
        return { Nu2DVector(rectangle.left, rectangle.top), Nu2DVector(rectangle.right, rectangle.bottom) };
    case MinimumAndSizes:
        return { Nu2DVector(rectangle.left, rectangle.top),
                 Nu2DVector(rectangle.right - rectangle.left, rectangle.bottom - rectangle.top) };
    case CenterAndHalfSizes: {
        // The half sizes are worked out first because the center is the top left corner plus them.
        // From left 10, top 20, right 30, bottom 60 the half is (10, 20) and the center (20, 40).
        const Nu2DVector half((rectangle.right - rectangle.left) * 0.5f, (rectangle.bottom - rectangle.top) * 0.5f);
        return { Nu2DVector(rectangle.left + half.x, rectangle.top + half.y), half };
    }
    default:
        return {};
    }
}

// A pair would also fit the variadic overload below, but this one is more specialized and is
// chosen, so the two halves go to outputs 0 and 1 instead of the whole pair to output 0.
template <class T>
void SetOutputs(BlockAccess& block, const ComponentPair<T>& pair)
{
    block.StoreOutput(0, pair.First);
    block.StoreOutput(1, pair.Second);
}

template <class... Components>
void SetOutputs(BlockAccess& block, Components... components)
{
    // The fold over the comma operator runs left to right, so the increments match the argument
    // order: the first component goes to output 0, the next to output 1.
    int index = 0;
    (block.StoreOutput(index++, components), ...);
}

// Each member's value goes to the output of its rank, not pushed on.
void SplitStructure(OXBehavior& behavior, OXParameter* source)
{
    // Members and outputs are paired by index. A member without an output, or an output beyond the
    // last member, is passed over, which matters if the structure and the block's outputs differ
    // in number.
    const OXStructHelper members(source);
    for (int index = 0; index < members.GetMemberCount(); ++index) {
        OXParameter* member = members.GetMember(index);
        OXParameterOut* output = behavior.GetOutputParameter(index);
        if (member && output)
            output->OXParameter::CopyValue(member, 1);
    }
}

int RunGetComponent(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    block.Fire(0);
    OXBehavior& behavior = block.Behavior();
    OXParameterIn* variable = behavior.GetInputParameter(0);
    if (!variable)
        return BlockAccess::Done;
    // The type comes from the input parameter itself, the same one the edit callback shaped the
    // outputs after, and not from whatever source feeds it.
    const OXGUID type = variable->GetGUID();
    if (type == OXTYPE_COLOR) {
        const NuColor color = block.Input<NuColor>(0, NuColor());
        SetOutputs(block, color.r, color.g, color.b, color.a);
    } else if (type == OXTYPE_VECTOR || type == OXTYPE_EULERANGLES) {
        const NuVector vector = block.Input<NuVector>(0, NuVector());
        SetOutputs(block, vector.x, vector.y, vector.z);
    } else if (type == OXTYPE_2DVECTOR) {
        const Nu2DVector vector = block.Input<Nu2DVector>(0, Nu2DVector());
        SetOutputs(block, vector.x, vector.y);
    } else if (type == OXTYPE_BOX) {
        SetOutputs(block, SplitBox(block.Input<NuBbox>(0, EmptyBox), ModeOf(block)));
    } else if (type == OXTYPE_RECT) {
        SetOutputs(block, SplitRectangle(block.Input<NuRect>(0, NuRect()), ModeOf(block)));
    }
    // Structures match no branch above, and have no fixed C++ type to read, so their members are
    // copied parameter by parameter from the source the input resolves to.
    if (context.ParameterManager && context.ParameterManager->GetStructDescByType(variable->GetType()))
        SplitStructure(behavior, variable->ResolveSource());
    return BlockAccess::Done;
}

// On load it only supplies the mode setting; outputs are reshaped on an edit, when the type of
// "Variable" may have changed.
int GetComponentCallback(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    if (context.CallbackMessage == OXCB_LOAD) {
        AddModeSetting(behavior);
    } else if (context.CallbackMessage == OXCB_EDITED) {
        OXParameterIn* variable = behavior.GetInputParameter(0);
        if (variable)
            ShapeComponents<OXParameterOut>(behavior, ComponentTypesOf(context.ParameterManager, variable->GetType()));
    }
    return 0;
}

// ---------------------------------------------------------------------------
// "Set Component": components without a value read 0.

NuRect JoinRectangle(const Nu2DVector& a, const Nu2DVector& b, int mode)
{
    // Center (20, 40) with half sizes (10, 20) gives left 10, top 20, right 30, bottom 60. The
    // corners are taken as given, not sorted, so a negative size gives a rectangle whose right
    // lies left of its left.
    switch (mode) {
    case Corners:
        return NuRect(a.x, a.y, b.x, b.y);
    case MinimumAndSizes:
        return NuRect(a.x, a.y, a.x + b.x, a.y + b.y);
    case CenterAndHalfSizes:
        return NuRect(a.x - b.x, a.y - b.y, a.x + b.x, a.y + b.y);
    default:
        return NuRect();
    }
}

// The inverse of SplitBox, with the corners likewise left unsorted. An unknown mode gives the
// inverted EmptyBox, where JoinRectangle gives a default rectangle.
NuBbox JoinBox(const NuVector& a, const NuVector& b, int mode)
{
    switch (mode) {
    case Corners:
        return NuBbox(a, b);
    case MinimumAndSizes:
        return NuBbox(a, a + b);
    case CenterAndHalfSizes:
        return NuBbox(a - b, a + b);
    default:
        return EmptyBox;
    }
}

// Each input with a source sets the member of its rank.
void JoinStructure(OXBehavior& behavior, OXParameterOut* output)
{
    const OXStructHelper members(output);
    for (int index = 0; index < members.GetMemberCount(); ++index) {
        OXParameterIn* input = behavior.GetInputParameter(index);
        // A member whose input is missing or has no source keeps the value it had, unlike the
        // built-in types, whose unfed components read 0.
        OXParameter* source = input ? input->ResolveSource() : nullptr;
        OXParameter* member = members.GetMember(index);
        if (source && member)
            member->CopyValue(source, 1);
    }
}

int RunSetComponent(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    block.Fire(0);
    OXParameterOut* variable = block.Behavior().GetOutputParameter(0);
    if (!variable)
        return BlockAccess::Done;
    // The output's type decides what is assembled, mirroring "Get Component", where the input's
    // type does.
    const OXGUID type = variable->GetGUID();
    const auto component = [&block](int index) { return block.Input<float>(index, 0.0f); };
    if (type == OXTYPE_COLOR) {
        block.StoreOutput(0, NuColor(component(0), component(1), component(2), component(3)));
    } else if (type == OXTYPE_VECTOR || type == OXTYPE_EULERANGLES) {
        block.StoreOutput(0, NuVector(component(0), component(1), component(2)));
    } else if (type == OXTYPE_2DVECTOR) {
        block.StoreOutput(0, Nu2DVector(component(0), component(1)));
    } else if (type == OXTYPE_RECT) {
        block.StoreOutput(0, JoinRectangle(block.Input<Nu2DVector>(0, Nu2DVector()),
                                           block.Input<Nu2DVector>(1, Nu2DVector()), ModeOf(block)));
    } else if (type == OXTYPE_BOX) {
        block.StoreOutput(
            0, JoinBox(block.Input<NuVector>(0, NuVector()), block.Input<NuVector>(1, NuVector()), ModeOf(block)));
    }
    if (context.ParameterManager && context.ParameterManager->GetStructDescByType(variable->GetType()))
        JoinStructure(block.Behavior(), variable);
    return BlockAccess::Done;
}

int SetComponentCallback(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    if (context.CallbackMessage == OXCB_LOAD) {
        AddModeSetting(behavior);
        // Keeps only the local at index 0, the mode. It comes after AddModeSetting, which acts
        // only on a block with no locals.
        DestroyLocalParametersFrom(behavior, 1);
    } else if (context.CallbackMessage == OXCB_EDITED) {
        OXParameterOut* variable = behavior.GetOutputParameter(0);
        if (variable)
            ShapeComponents<OXParameterIn>(behavior, ComponentTypesOf(context.ParameterManager, variable->GetType()));
    }
    return 0;
}

// ---------------------------------------------------------------------------
// "Modify Component": the chosen components in the setting, one input
// parameter each after "Vin", named after the component.

constexpr int SettingsLocal = 0;
// Messages 2, 3, 4, 7, Edited and SettingsEdited; the first three are ignored.
constexpr uint32_t ModifyComponentMessages = 3150;

// Room for the floats of one value, wrapped in a structure because a bare array cannot be returned
// or assigned. Each table row's offsets and float counts must stay within these 6.
struct ValueFloats
{
    float Value[6];
};

// One component's floats, at most 3; a row with a larger component would overrun it.
struct ComponentFloats
{
    float Value[3];
};

// Starts from the row's default value, replaces it with "Vin", then lays each chosen component
// over its own floats and stores the result. Components not chosen pass through from "Vin".
void Modify(BlockAccess& block, const ModifyComponentRow& row, uint32_t chosen)
{
    ValueFloats value;
    std::copy(std::begin(row.Start), std::end(row.Start), value.Value);
    value = block.Input<ValueFloats>(0, value);
    // Advances only for chosen components, the same numbering RebuildComponentInputs gives the
    // inputs. If a row's first component is not chosen and its second is, the second reads input
    // 1.
    int input = 1;
    for (int index = 0; index < row.ComponentCount; ++index) {
        const ModifyComponent& component = row.Components[index];
        if (!(chosen & component.Flag))
            continue;
        ComponentFloats read;
        // The current floats serve as the default, so an input without a value leaves its
        // component unchanged. Only component.Floats entries are filled, and only those are copied
        // back.
        std::copy_n(value.Value + component.Offset, component.Floats, read.Value);
        read = block.Input<ComponentFloats>(input++, read);
        std::copy_n(read.Value, component.Floats, value.Value + component.Offset);
    }
    block.StoreOutput(0, value);
}

int RunModifyComponent(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const uint32_t setting = block.Local<uint32_t>(SettingsLocal, 0);
    // A setting whose code has no row leaves "Vout" alone, yet the activation below still goes
    // through.
    if (const ModifyComponentRow* row = ComponentTable().RowOfCode(setting))
        Modify(block, *row, setting & ModifyComponentFlagsMask);
    block.Consume(0);
    block.Fire(0);
    return BlockAccess::Done;
}

// Returns the first match, or -1 when there is none. "Vin" at index 0 is searched too, so results
// are real parameter indexes.
int InputParameterNamed(OXBehavior& behavior, const char* name)
{
    for (int index = 0; index < behavior.GetInputParameterCount(); ++index) {
        const OXParameterIn* input = behavior.GetInputParameter(index);
        if (input && input->GetName() && std::strcmp(input->GetName(), name) == 0)
            return index;
    }
    return -1;
}

// One input after "Vin" per chosen component, in the row's order.
void RebuildComponentInputs(OXBehavior& behavior, OXContext* context, uint32_t setting)
{
    // Without a row or a parameter manager the inputs stay as they are, since there is nothing to
    // shape them after.
    const ModifyComponentRow* row = ComponentTable().RowOfCode(setting);
    OXParameterManager* types = context ? context->GetParameterManager() : nullptr;
    if (!row || !types)
        return;
    // The index the next chosen component should have. With components A, B and C, inputs Vin, A,
    // C and a choice of B and C: A is removed, B is inserted at 1, and C is then found at 2, just
    // where expected.
    int next = 1;
    for (int index = 0; index < row->ComponentCount; ++index) {
        const ModifyComponent& component = row->Components[index];
        // Looked up afresh for each component, because removals and insertions shift the indexes.
        // An input found in place is kept as the same object, not rebuilt.
        const int found = InputParameterNamed(behavior, component.Name);
        if (!(setting & component.Flag)) {
            if (found >= 0)
                if (OXParameterIn* removed = behavior.RemoveInputParameter(found))
                    context->DestroyObject(removed);
            continue;
        }
        if (found < 0) {
            // The minimum keeps the insertion point from passing the end of the list when there
            // are fewer inputs than expected.
            behavior.InsertInputParameter(std::min(next, behavior.GetInputParameterCount()), component.Name,
                                          types->ParameterGuidToType(component.Type));
        } else if (found == next) {
            OXParameterIn* input = behavior.GetInputParameter(found);
            if (input->GetGUID() != component.Type)
                input->SetGUID(component.Type, 0);
        } else {
            // The input exists but out of the row's order. It is reported and not moved, and the
            // position still advances.
            context->OutputToConsole("Modify Component : Update Error !", 1);
        }
        ++next;
    }
    // Anything past the last chosen component goes, such as inputs that match no name in the row;
    // on the output side only "Vout" stays.
    DestroyInputParametersFrom(behavior, next);
    DestroyOutputParametersFrom(behavior, 1);
}

// A setting with no code bits is taken as a vector's, with its component flags kept; one that has
// a code is returned unchanged.
uint32_t WithCode(uint32_t setting)
{
    return (setting & ModifyComponentCodeMask) ? setting : (setting | ComponentTable().VectorRow().Code);
}

void EditModifyComponent(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    const uint32_t setting = WithCode(block.Local<uint32_t>(SettingsLocal, 0));
    block.StoreLocal(SettingsLocal, setting);
    OXParameterIn* vin = behavior.GetInputParameter(0);
    OXContext* context = block.Context();
    if (!vin || !context)
        return;
    // A type the table does not know is turned back into a vector, with a console message, so the
    // code below has a row to work with.
    const ModifyComponentRow* row = ComponentTable().RowOfType(vin->GetGUID());
    if (!row) {
        vin->SetGUID(OXTYPE_VECTOR, 0);
        context->OutputToConsole("Modify Component : type set to parameter input not allowed", 1);
        row = &ComponentTable().VectorRow();
    }
    // The kind of value is the same as before, so the chosen flags still apply and the inputs are
    // only brought in line with them.
    if ((setting & ModifyComponentCodeMask) == row->Code) {
        RebuildComponentInputs(behavior, context, setting);
        return;
    }
    // Another kind of value: no component chosen.
    DestroyInputParametersFrom(behavior, 1);
    DestroyOutputParametersFrom(behavior, 1);
    // "Vout" follows the type of "Vin", read after any fallback to a vector above.
    if (OXParameterOut* vout = behavior.GetOutputParameter(0))
        vout->SetGUID(vin->GetGUID());
    if (OXParameterLocal* settings = behavior.GetLocalParameter(SettingsLocal)) {
        // Each kind of value has its own settings type. The code is written once the local has
        // that type, and without flags, which agrees with the component inputs just removed.
        settings->SetGUID(row->SettingsType);
        block.StoreLocal(SettingsLocal, row->Code);
    }
}

int ModifyComponentCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    switch (context.CallbackMessage) {
    case LogicsHostMessage:
        // Gives a setting without a code the vector's, so that RunModifyComponent finds a row for
        // it.
        block.StoreLocal(SettingsLocal, WithCode(block.Local<uint32_t>(SettingsLocal, 0)));
        break;
    case OXCB_EDITED:
        EditModifyComponent(block);
        break;
    case OXCB_SETTINGSEDITED:
        // Only the choice of components can have changed here, so the types of "Vin" and "Vout"
        // are not looked at.
        RebuildComponentInputs(block.Behavior(), block.Context(), block.Local<uint32_t>(SettingsLocal, 0));
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

OXERROR CreateGetComponentPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Get Component", [](OXBehaviorPrototype& prototype) {
        DeclareComponentPins(prototype);
        prototype.DeclareInParameter("Variable", OXTYPE_VECTOR);
        // Three floats are what ComponentTypesOf gives for the vector declared above, so a new
        // block can run before any edit.
        prototype.DeclareOutParameter("Component 1", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("Component 2", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("Component 3", OXTYPE_FLOAT);
        prototype.DeclareSetting("Rectangle/Box Mode", LOGICS_TYPE_RECTANGLEMODE, "Corners");
        prototype.SetBehaviorFlags(LogicsVariableInputParameters | LogicsCreatesOutputParameters);
        prototype.SetFunction(RunGetComponent);
        prototype.SetBehaviorCallbackFct(GetComponentCallback);
    });
}

OXERROR CreateModifyComponentPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Modify Component", [](OXBehaviorPrototype& prototype) {
        DeclareComponentPins(prototype);
        prototype.DeclareInParameter("Vin", OXTYPE_VECTOR);
        prototype.DeclareOutParameter("Vout", OXTYPE_VECTOR);
        // The setting starts without a default value here; WithCode supplies the vector code on a
        // callback message, matching the type declared for "Vin".
        prototype.DeclareSetting("Settings", LOGICS_TYPE_MODIFYVECTORSETTINGS);
        prototype.SetBehaviorFlags(LogicsVariableInputParameters | LogicsCreatesInputParameters);
        prototype.SetFunction(RunModifyComponent);
        prototype.SetBehaviorCallbackFct(ModifyComponentCallback, ModifyComponentMessages);
    });
}

OXERROR CreateSetComponentPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Component", [](OXBehaviorPrototype& prototype) {
        DeclareComponentPins(prototype);
        // The reverse of "Get Component": the callback adds and removes these inputs to suit the
        // output's type, starting from three floats for a vector.
        prototype.DeclareInParameter("Component 1", OXTYPE_FLOAT);
        prototype.DeclareInParameter("Component 2", OXTYPE_FLOAT);
        prototype.DeclareInParameter("Component 3", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("Variable", OXTYPE_VECTOR);
        prototype.DeclareSetting("Rectangle/Box Mode", LOGICS_TYPE_RECTANGLEMODE, "Corners");
        prototype.SetBehaviorFlags(LogicsVariableOutputParameters | LogicsCreatesInputParameters);
        prototype.SetFunction(RunSetComponent);
        prototype.SetBehaviorCallbackFct(SetComponentCallback);
    });
}
