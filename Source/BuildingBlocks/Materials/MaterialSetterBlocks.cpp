// The sixteen material setters as one scheme, a row each: the pins switched
// before the target is taken (pins first) or after the work (target first),
// then every input parameter read over its fallback and handed to its
// material operation, always or only when it could be read. Reading every
// value before calling any operation is the same as reading each before its
// call, since no operation changes what a parameter reads, and it is what
// "Set Material Z Buffer" asks.
#include <array>
#include <cstdint>
#include <utility>

#include "BlockAccess.h"
#include "MaterialBlocks.h"
#include "ObjectClasses.h"
#include "MaterialParameterTypes.h"
#include "NuColor.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterIn.h"
#include "OXSceneParameterTypes.h"

namespace {

// Decides what happens to the pins when the target is not a material: with PinsFirst they have
// already switched when the error returns, with TargetFirst they stay as they were.
enum class Order { PinsFirst, TargetFirst };
// Always applies the fallback when the parameter gives no value; OnRead then leaves that setting
// of the material untouched.
enum class Call { Always, OnRead };

// Holds a parameter's value in the one member its type selects; the others keep their defaults.
// The helpers below fill the members by position, so reordering them here means changing those
// too.
struct SetterValue
{
    int Integer = 0;
    float Float = 0.0f;
    NuColor Color;
    OXObject* Object = nullptr;
};

constexpr SetterValue IntegerValue(int value) { return { value, 0.0f, NuColor(), nullptr }; }
constexpr SetterValue FloatValue(float value) { return { 0, value, NuColor(), nullptr }; }
constexpr SetterValue ColorValue(float r, float g, float b, float a) { return { 0, 0.0f, NuColor(r, g, b, a), nullptr }; }
constexpr SetterValue NoValue() { return {}; }

using Operation = void (*)(OXMaterial& material, const SetterValue& value);

// One input parameter and the material call it feeds. Default is the text the prototype declares,
// Fallback the value used at run time when nothing could be read; with OnRead the fallback never
// reaches Apply.
struct SetterParameter
{
    const char* Name = nullptr;
    OXGUID Type;
    const char* Default = nullptr;
    SetterValue Fallback;
    Call When = Call::Always;
    Operation Apply = nullptr;
};

struct SetterRow
{
    const char* Name;
    Order Steps;
    OX_BEHAVIORPROTOTYPE_FLAGS PrototypeFlags;
    // Used entries come first and the rest keep a null Name, which ends the list. Four is the most
    // a row can hold, and ApplyRow's local arrays have the same size.
    std::array<SetterParameter, 4> Parameters;
    // A block whose work is its own; the row still declares its parameters.
    OXBehaviorFunction Own = nullptr;
};

// Declared ahead because its row in the table needs the address.
int SetDiffuse(const OXBehaviorContext& context);

// Compared with the version stored in the behaviour: 0x00010000 lies below it and gets the
// blending, 0x00020000 does not.
constexpr uint32_t FirstBlendingDiffuse = 0x00020000;

// Rows stand in the order of MaterialSetter, since the enumerator is the index. The lambdas
// capture nothing, so they fit the plain pointer Operation. A row with null operations, such as
// "Set Diffuse", must name a function of its own, because ApplyRow calls Apply without testing it.
// The alpha reference keeps only its low eight bits: 300 becomes 44.
const SetterRow Rows[] = {
    { "Set Alpha Test", Order::PinsFirst, PrototypeNormal,
      { { { "Alpha Test Enable", OXTYPE_BOOL, "TRUE", IntegerValue(1), Call::OnRead,
            [](OXMaterial& m, const SetterValue& v) { m.EnableAlphaTest(v.Integer); } },
          { "Alpha Test Function", ZCompareFunctionType, "Greater Equal", IntegerValue(7), Call::OnRead,
            [](OXMaterial& m, const SetterValue& v) { m.SetAlphaFunc(v.Integer); } },
          { "Alpha Reference Value", OXTYPE_INT, "0", IntegerValue(1), Call::OnRead,
            [](OXMaterial& m, const SetterValue& v) { m.SetAlphaRef(v.Integer & 0xFF); } } } } },
    { "Set Ambient", Order::TargetFirst, PrototypeNormal,
      { { { "Ambient Color", OXTYPE_COLOR, "0,0,0,255", ColorValue(0, 0, 0, 1), Call::Always,
            [](OXMaterial& m, const SetterValue& v) { m.SetAmbient(v.Color); } } } } },
    { "Set Blend Modes", Order::TargetFirst, PrototypeNormal,
      { { { "Blend", OXTYPE_BOOL, "TRUE", IntegerValue(1), Call::OnRead,
            [](OXMaterial& m, const SetterValue& v) { m.EnableAlphaBlend(v.Integer); } },
          { "Source Blend", BlendFactorType, "Source Alpha", IntegerValue(BlendSourceAlpha), Call::OnRead,
            [](OXMaterial& m, const SetterValue& v) { m.SetSourceBlend(v.Integer); } },
          { "Destination Blend", BlendFactorType, "Inverse Source Alpha", IntegerValue(BlendInverseSourceAlpha),
            Call::OnRead, [](OXMaterial& m, const SetterValue& v) { m.SetDestBlend(v.Integer); } },
          { "Texture Blend", TextureBlendModeType, "Modulate", IntegerValue(2), Call::OnRead,
            [](OXMaterial& m, const SetterValue& v) { m.SetTextureBlendMode(v.Integer); } } } } },
    { "Set Dest Blend", Order::TargetFirst, PrototypeObsolete,
      { { { "Blending Mode", BlendFactorType, "Zero", IntegerValue(BlendZero), Call::Always,
            [](OXMaterial& m, const SetterValue& v) { m.SetDestBlend(v.Integer); } } } } },
    { "Set Diffuse", Order::TargetFirst, PrototypeNormal,
      { { { "Diffuse Color", OXTYPE_COLOR, "255,255,255,255", NoValue(), Call::Always, nullptr },
          { "Keep Alpha Component", OXTYPE_BOOL, "TRUE", NoValue(), Call::Always, nullptr } } },
      SetDiffuse },
    { "Set Emissive", Order::PinsFirst, PrototypeNormal,
      { { { "Emissive Color", OXTYPE_COLOR, "0,0,0,255", ColorValue(0, 0, 0, 1), Call::Always,
            [](OXMaterial& m, const SetterValue& v) { m.SetEmissive(v.Color); } } } } },
    { "Set Fill Mode", Order::TargetFirst, PrototypeNormal,
      { { { "Fill Mode", FillModeType, "WireFrame", IntegerValue(2), Call::Always,
            [](OXMaterial& m, const SetterValue& v) { m.SetFillMode(v.Integer); } } } } },
    { "Set Specular Power", Order::TargetFirst, PrototypeObsolete,
      { { { "Power", OXTYPE_FLOAT, "0.0", FloatValue(0.0f), Call::Always,
            [](OXMaterial& m, const SetterValue& v) { m.SetPower(v.Float); } } } } },
    { "Set Shade Mode", Order::TargetFirst, PrototypeNormal,
      { { { "ShadeMode", ShadeModeType, "Flat", IntegerValue(1), Call::Always,
            [](OXMaterial& m, const SetterValue& v) { m.SetShadeMode(v.Integer); } } } } },
    { "Set Specular", Order::PinsFirst, PrototypeNormal,
      { { { "Specular Color", OXTYPE_COLOR, "0,0,0,255", ColorValue(0, 0, 0, 1), Call::Always,
            [](OXMaterial& m, const SetterValue& v) { m.SetSpecular(v.Color); } },
          { "Specular Power", OXTYPE_FLOAT, "1.0", FloatValue(1.0f), Call::OnRead,
            [](OXMaterial& m, const SetterValue& v) { m.SetPower(v.Float); } } } } },
    { "Set Src Blend", Order::TargetFirst, PrototypeObsolete,
      { { { "Blending Mode", BlendFactorType, "One", IntegerValue(BlendOne), Call::Always,
            [](OXMaterial& m, const SetterValue& v) { m.SetSourceBlend(v.Integer); } } } } },
    // The texture is read as the input's object, and only an input with a
    // source sets it: a source holding no object clears stage 0.
    { "Set Texture", Order::PinsFirst, PrototypeNormal,
      { { { "Texture", OXTYPE_TEXTURE, nullptr, NoValue(), Call::OnRead,
            [](OXMaterial& m, const SetterValue& v) { m.SetTexture0(AsTexture(v.Object)); } },
          { "Perspective Correct", OXTYPE_BOOL, "TRUE", IntegerValue(1), Call::OnRead,
            [](OXMaterial& m, const SetterValue& v) { m.EnablePerspectiveCorrection(v.Integer); } },
          { "Address Mode", AddressModeType, "Wrap", IntegerValue(1), Call::OnRead,
            [](OXMaterial& m, const SetterValue& v) { m.SetTextureAddressMode(v.Integer); } } } } },
    { "Set Texture Mag", Order::TargetFirst, PrototypeNormal,
      { { { "Mode", FilterModeType, "Linear", IntegerValue(2), Call::Always,
            [](OXMaterial& m, const SetterValue& v) { m.SetTextureMagMode(v.Integer); } } } } },
    { "Set Texture Min", Order::TargetFirst, PrototypeNormal,
      { { { "Mode", FilterModeType, "Linear", IntegerValue(2), Call::Always,
            [](OXMaterial& m, const SetterValue& v) { m.SetTextureMinMode(v.Integer); } } } } },
    { "Set Both Sided", Order::PinsFirst, PrototypeNormal,
      { { { "Both sided", OXTYPE_BOOL, "TRUE", IntegerValue(1), Call::Always,
            [](OXMaterial& m, const SetterValue& v) { m.SetTwoSided(v.Integer); } } } } },
    { "Set Material Z Buffer", Order::PinsFirst, PrototypeNormal,
      { { { "Z Buffer Write", OXTYPE_BOOL, "TRUE", IntegerValue(1), Call::Always,
            [](OXMaterial& m, const SetterValue& v) { m.EnableZWrite(v.Integer); } },
          { "Z Compare Function", ZCompareFunctionType, "Less Equal", IntegerValue(4), Call::Always,
            [](OXMaterial& m, const SetterValue& v) { m.SetZFunc(v.Integer); } } } } },
};
// Checks the number of rows only; two rows in swapped places would still compile and give each
// setter the other's work.
static_assert(sizeof(Rows) / sizeof(Rows[0]) == static_cast<size_t>(MaterialSetter::ZBuffer) + 1);

// Null when there is no target or it is not a material; the callers turn that into TargetError.
OXMaterial* TargetMaterial(const BlockAccess& block) { return AsMaterial(block.TargetObject()); }

// The value over the fallback, and whether the parameter gave one.
bool ReadValue(const BlockAccess& block, int index, const SetterParameter& parameter, SetterValue& value)
{
    // Set before any read, so that a parameter applied always has a value even when this returns
    // false.
    value = parameter.Fallback;
    if (parameter.Type == OXTYPE_TEXTURE) {
        // The texture branch tests for a source itself, because a null object alone could not tell
        // an unconnected input from one that holds no texture.
        OXParameterIn* input = block.Behavior().GetInputParameter(index);
        if (!input || !input->ResolveSource())
            return false;
        value.Object = block.ObjectInput(index);
        return true;
    }
    // Size and destination must suit the parameter's type: a colour fills the whole NuColor, a
    // float its own member.
    if (parameter.Type == OXTYPE_COLOR)
        return block.ReadInput(index, &value.Color, static_cast<int>(sizeof(value.Color)));
    if (parameter.Type == OXTYPE_FLOAT)
        return block.ReadInput(index, &value.Float, static_cast<int>(sizeof(value.Float)));
    // Whatever is left, meaning booleans, enumerations and integers, is read as one int.
    return block.ReadInput(index, &value.Integer, static_cast<int>(sizeof(value.Integer)));
}

void ApplyRow(const BlockAccess& block, const SetterRow& row, OXMaterial& material)
{
    SetterValue values[4];
    bool read[4] = {};
    // The position in the row is also the index of the input parameter, as the prototype declares
    // them in the same order. Stopping at the first null Name therefore requires that no gap lies
    // between used entries.
    for (size_t index = 0; index < row.Parameters.size() && row.Parameters[index].Name; ++index)
        read[index] = ReadValue(block, static_cast<int>(index), row.Parameters[index], values[index]);
    for (size_t index = 0; index < row.Parameters.size() && row.Parameters[index].Name; ++index) {
        const SetterParameter& parameter = row.Parameters[index];
        // For an unread parameter, "Set Specular" still writes its fallback black as the colour
        // but leaves the power alone, since the first is Always and the second OnRead.
        if (parameter.When == Call::Always || read[index])
            parameter.Apply(material, values[index]);
    }
}

// Runs a row that has no function of its own. The pins switch exactly once on success, before the
// target is looked up or after the material has been changed.
int RunRow(const OXBehaviorContext& context, const SetterRow& row)
{
    BlockAccess block(context);
    if (row.Steps == Order::PinsFirst)
        block.Switch();
    OXMaterial* material = TargetMaterial(block);
    if (!material)
        return BlockAccess::TargetError;
    ApplyRow(block, row, *material);
    if (row.Steps == Order::TargetFirst)
        block.Switch();
    return BlockAccess::Done;
}

// Behaviours of the first version blend by the new alpha unless they keep
// the material's; later ones leave the blending alone.
int SetDiffuse(const OXBehaviorContext& context)
{
    // Follows the TargetFirst order by hand, since RunRow is bypassed: an error returns before the
    // pins switch.
    BlockAccess block(context);
    OXMaterial* material = TargetMaterial(block);
    if (!material)
        return BlockAccess::TargetError;
    // The fallbacks repeat the declared defaults, opaque white and keeping the alpha, because the
    // row carries no values for this block.
    NuColor color = block.Input(0, NuColor(1.0f, 1.0f, 1.0f, 1.0f));
    const bool keepAlpha = block.BoolInput(1, true);
    // Only the alpha comes from the material; red, green and blue are still replaced. This branch
    // also skips the blending for old behaviours.
    if (keepAlpha)
        color.a = material->GetDiffuse().a;
    else if (block.Version() < FirstBlendingDiffuse) {
        // In an old behaviour an alpha of 0.5 turns blending on with the usual source and inverse
        // source factors, and exactly 1 turns it off. An alpha above 1 meets neither test and
        // leaves blending as it is.
        if (color.a < 1.0f) {
            material->EnableAlphaBlend(1);
            material->SetSourceBlend(BlendSourceAlpha);
            material->SetDestBlend(BlendInverseSourceAlpha);
        }
        if (color.a == 1.0f)
            material->EnableAlphaBlend(0);
    }
    material->SetDiffuse(color);
    block.Switch();
    return BlockAccess::Done;
}

// A behaviour function receives only the context, with no room for a row. Making the setter a
// template argument gives each block a distinct function that knows its row at compile time.
template <MaterialSetter Setter>
int RunSetter(const OXBehaviorContext& context)
{
    const SetterRow& row = Rows[static_cast<size_t>(Setter)];
    return row.Own ? row.Own(context) : RunRow(context, row);
}

template <MaterialSetter Setter>
OXERROR CreateSetterPrototype(OXBehaviorPrototype** result)
{
    const SetterRow& row = Rows[static_cast<size_t>(Setter)];
    // The row is captured by reference, which holds because the table has static storage.
    return MakeBlockPrototype(
        result, row.Name,
        [&row](OXBehaviorPrototype& prototype) {
            prototype.DeclareInput("In");
            prototype.DeclareOutput("Out");
            // Skips unused entries. A null Default, as the texture has, is handed on as no default
            // text.
            for (const SetterParameter& parameter : row.Parameters)
                if (parameter.Name)
                    prototype.DeclareInParameter(parameter.Name, parameter.Type, parameter.Default);
            prototype.SetBehaviorFlags(TargetableBlock);
            // Installs the instance for the same setter, so declaration and execution read the
            // same row.
            prototype.SetFunction(RunSetter<Setter>);
        },
        row.PrototypeFlags);
}

// Expands the indices 0, 1, 2 and so on into one create function each: index 0 becomes the creator
// for AlphaTest, index 1 the one for Ambient.
template <size_t... Index>
constexpr std::array<OXPrototypeCreateFunction, sizeof...(Index)> SetterPrototypes(std::index_sequence<Index...>)
{
    return { CreateSetterPrototype<static_cast<MaterialSetter>(Index)>... };
}

// Built at compile time and sized by the table, so a new row with its enumerator gets its create
// function without further edits.
constexpr auto Prototypes = SetterPrototypes(std::make_index_sequence<sizeof(Rows) / sizeof(Rows[0])>());

} // namespace

// The index is not checked, so the argument must be one of the declared enumerators.
OXPrototypeCreateFunction SetterPrototype(MaterialSetter setter) { return Prototypes[static_cast<size_t>(setter)]; }
