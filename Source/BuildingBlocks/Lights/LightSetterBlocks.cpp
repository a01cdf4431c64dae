// The blocks that set one property of a light: each takes the target, reads
// its values over their fallbacks, calls the light's setters, then
// activates "Out".
#include "BlockAccess.h"
#include "LightBlocks.h"
#include "NuColor.h"
#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXLight.h"
#include "OXSceneParameterTypes.h"

namespace {

// Names the parameter type of the "Light Type" input. The type is asked for by this GUID, so the
// value has to stay as it is.
constexpr OXGUID LightTypeType(0x4F0F4891, 0x340A05D1);
// Used when the "Light Type" input yields no value; the prototype states the same choice as the
// text "Spot".
constexpr int SpotLight = 2;

// The setters test the result for null before they touch the light.
OXLight* TargetLight(const BlockAccess& block) { return OXLight::Cast(block.TargetObject()); }

// Called last in each prototype of this file, after its parameters are declared. The pins and the
// flag are shared, so a change here reaches all the setters at once.
void DeclareSetter(OXBehaviorPrototype& prototype, OXBehaviorFunction function)
{
    prototype.DeclareInput("In");
    prototype.DeclareOutput("Out");
    // The setters work on the block's target object, which TargetLight reads, so they need this
    // flag.
    prototype.SetBehaviorFlags(TargetableBlock);
    prototype.SetFunction(function);
}

// The common frame of the setters: the target light, the work, "Out".
template <class Work>
int OnLight(const OXBehaviorContext& context, Work&& work)
{
    BlockAccess block(context);
    OXLight* light = TargetLight(block);
    // Without a light the work is not run and "Out" stays silent; the caller sees just the error
    // code.
    if (!light)
        return BlockAccess::TargetError;
    // The work comes before Switch, so blocks started by "Out" already find the light with its new
    // values.
    work(block, *light);
    block.Switch();
    return BlockAccess::Done;
}

int SetLightColor(const OXBehaviorContext& context)
{
    // With no value the colour becomes a default-constructed NuColor, not the light's present one;
    // SetLightAttenuation goes the other way.
    return OnLight(context, [](BlockAccess& block, OXLight& light) { light.SetColor(block.Input(0, NuColor())); });
}

// An attenuation without a value keeps the light's own.
int SetLightAttenuation(const OXBehaviorContext& context)
{
    return OnLight(context, [](BlockAccess& block, OXLight& light) {
        // The indexes 0, 1 and 2 follow the order in which CreateSetLightAttenuationPrototype
        // declares its parameters; reordering them there would swap the factors here. If the
        // linear input has no value and the light's linear factor is 0.2, then 0.2 is read and set
        // again, which changes nothing.
        const float constant = block.Input(0, light.GetConstantAttenuation());
        const float linear = block.Input(1, light.GetLinearAttenuation());
        const float quadratic = block.Input(2, light.GetQuadraticAttenuation());
        light.SetConstantAttenuation(constant);
        light.SetLinearAttenuation(linear);
        light.SetQuadraticAttenuation(quadratic);
    });
}

int SpotLightProperties(const OXBehaviorContext& context)
{
    return OnLight(context, [](BlockAccess& block, OXLight& light) {
        // Read as radians, the fallbacks lie close to the declared angles: 0.87 is about 49.8
        // degrees beside "0:50", and 0.7 about 40.1 degrees beside "0:40". Change a default in
        // both places.
        light.SetFallOff(block.Input(0, 0.87f));
        light.SetFallOffShape(block.Input(1, 1.0f));
        light.SetHotSpot(block.Input(2, 0.7f));
    });
}

int SetLinearAttenuation(const OXBehaviorContext& context)
{
    // Touches the linear factor alone. A missing value sets it to 0 rather than keeping the
    // light's own, unlike SetLightAttenuation.
    return OnLight(context,
                   [](BlockAccess& block, OXLight& light) { light.SetLinearAttenuation(block.Input(0, 0.0f)); });
}

int SetQuadraticAttenuation(const OXBehaviorContext& context)
{
    // Like SetLinearAttenuation, this falls back to 0 and leaves the other two factors as they
    // are.
    return OnLight(context,
                   [](BlockAccess& block, OXLight& light) { light.SetQuadraticAttenuation(block.Input(0, 0.0f)); });
}

int SetLightRange(const OXBehaviorContext& context)
{
    // The fallback repeats the declared default of "50".
    return OnLight(context, [](BlockAccess& block, OXLight& light) { light.SetRange(block.Input(0, 50.0f)); });
}

int SetSpecularFlag(const OXBehaviorContext& context)
{
    // The flag is read as an int; 1 matches the declared "TRUE".
    return OnLight(context, [](BlockAccess& block, OXLight& light) { light.SetSpecularFlag(block.Input(0, 1)); });
}

int SetLightType(const OXBehaviorContext& context)
{
    return OnLight(context, [](BlockAccess& block, OXLight& light) { light.SetType(block.Input(0, SpotLight)); });
}

// "Out" fires before the target changes; anything but a 3D entity (or
// nothing) removes the light's target.
int SetLightTarget(const OXBehaviorContext& context)
{
    // OnLight does the work before "Out", so this block spells out the frame itself to keep the
    // opposite order.
    BlockAccess block(context);
    OXLight* light = TargetLight(block);
    if (!light)
        return BlockAccess::TargetError;
    block.Switch();
    OXObject* object = block.ObjectInput(0);
    // The test is on descent, so classes derived from the 3D entity class are accepted too, and
    // the cast is made after the test has passed.
    light->SetTarget(OXIsChildClassOf(object, OXCID_3DENTITY) ? OX3dEntity::Cast(object) : nullptr);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateSetLightColorPrototype(OXBehaviorPrototype** result)
{
    // MakeBlockPrototype hands the new prototype to this function to be filled. The colour is
    // declared first because SetLightColor reads it as input 0.
    return MakeBlockPrototype(result, "Set Light Color", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Color", OXTYPE_COLOR, "255,255,255,255");
        DeclareSetter(prototype, SetLightColor);
    });
}

OXERROR CreateSetLightAttenuationPrototype(OXBehaviorPrototype** result)
{
    // A block whose parameters are left alone sends the declared 1, 0, 0 to the light. The light's
    // own factors are kept just where an input yields no value.
    return MakeBlockPrototype(result, "Set Light Attenuation", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Constant Attenuation", OXTYPE_FLOAT, "1.0");
        prototype.DeclareInParameter("Linear Attenuation", OXTYPE_FLOAT, "0.0");
        prototype.DeclareInParameter("Quadratic Attenuation", OXTYPE_FLOAT, "0.0");
        DeclareSetter(prototype, SetLightAttenuation);
    });
}

OXERROR CreateSpotLightPropertiesPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Spot Light Properties", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Fall Off", OXTYPE_ANGLE, "0:50");
        prototype.DeclareInParameter("Fall Off Shape", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("Hot Spot", OXTYPE_ANGLE, "0:40");
        DeclareSetter(prototype, SpotLightProperties);
    });
}

OXERROR CreateSetLightTargetPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Light Target", [](OXBehaviorPrototype& prototype) {
        // No default is given, so a block left as it is has no target object and clears the
        // light's target.
        prototype.DeclareInParameter("Target", OXTYPE_3DENTITY);
        DeclareSetter(prototype, SetLightTarget);
    });
}

OXERROR CreateSetLinearAttenuationPrototype(OXBehaviorPrototype** result)
{
    // Registered with PrototypeObsolete, as is "Set Quadratic Attenuation"; "Set Light
    // Attenuation" covers both factors. The create function has to stay while the declaration
    // table names it.
    return MakeBlockPrototype(
        result, "Set Linear Attenuation",
        [](OXBehaviorPrototype& prototype) {
            prototype.DeclareInParameter("Linear Attenuation", OXTYPE_FLOAT, "0.0");
            DeclareSetter(prototype, SetLinearAttenuation);
        },
        PrototypeObsolete);
}

OXERROR CreateSetQuadraticAttenuationPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(
        result, "Set Quadratic Attenuation",
        [](OXBehaviorPrototype& prototype) {
            prototype.DeclareInParameter("Quadratic Attenuation", OXTYPE_FLOAT, "0.0");
            DeclareSetter(prototype, SetQuadraticAttenuation);
        },
        PrototypeObsolete);
}

OXERROR CreateSetLightRangePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Light Range", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Range", OXTYPE_FLOAT, "50");
        DeclareSetter(prototype, SetLightRange);
    });
}

OXERROR CreateSetSpecularFlagPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Specular Flag", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Specular Highlight", OXTYPE_BOOL, "TRUE");
        DeclareSetter(prototype, SetSpecularFlag);
    });
}

OXERROR CreateSetLightTypePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Light Type", [](OXBehaviorPrototype& prototype) {
        // The default is a text that the parameter type must be able to read, so it depends on the
        // type behind LightTypeType.
        prototype.DeclareInParameter("Light Type", LightTypeType, "Spot");
        DeclareSetter(prototype, SetLightType);
    });
}
