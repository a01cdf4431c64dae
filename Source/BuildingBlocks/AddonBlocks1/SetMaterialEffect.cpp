/*
 * Gives the target material an effect, up to three further textures and a value for the effect's
 * parameter. The run function applies the inputs in one go and is then done. The edit callback
 * keeps the fifth input in step with the chosen effect: it makes, retypes or removes that input
 * from the effect's description, and the run function copies its value if it is there.
 */
#include <cstring>

#include "BlockAccess.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXEffectDescription.h"
#include "OXMaterial.h"
#include "OXParameterIn.h"
#include "OXRenderManager.h"
#include "OXSceneParameterTypes.h"
#include "OXTexture.h"
#include "RenderEffectBlocks.h"

namespace {

// Input positions: the effect at 0, the textures at 1 to 3 and the value at 4, right behind the
// declared inputs.
enum Parameters { EffectParameter, FirstTextureParameter, EffectValueParameter = 4 };
constexpr int TextureStages = 3;
constexpr uint32_t SetMaterialEffectFlags = 0x4040000;
constexpr uint32_t EditedMask = 0x400;

// The texture the parameter names: a parameter holding the id of an object
// of another class names none.
OXTexture* TextureNamedBy(OXContext* context, OXParameter& source)
{
    OX_ID id = 0;
    // A failed read gives null like an id that names no texture, so the caller clears the stage in
    // both cases.
    if (!ReadParameterValue(&source, &id, sizeof(id)) || !context)
        return nullptr;
    OXObject* object = context->GetObjectA(id);
    return object && object->GetClassID() == OXCID_TEXTURE ? dynamic_cast<OXTexture*>(object) : nullptr;
}

const OXEffectDescription* DescriptionOf(OXContext* context, int effect)
{
    OXRenderManager* manager = context ? context->GetRenderManager() : nullptr;
    return manager ? manager->GetEffectDescription(effect) : nullptr;
}

} // namespace

int RunSetMaterialEffect(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch(0, 0);
    auto* material = dynamic_cast<OXMaterial*>(block.TargetObject());
    if (!material)
        return BlockAccess::TargetError;
    const int effect = block.Input(EffectParameter, 0);
    material->SetEffect(effect);
    // Effect 0 has been set by now, which replaces the former effect; textures and parameter are
    // left as they are.
    if (effect == 0)
        return BlockAccess::Done;
    // Stage 1 reads input 1, up to stage 3 and input 3; stage 0 is not touched. An input without a
    // source leaves its stage alone, while a source that names no texture sets the stage to null.
    for (int stage = 1; stage <= TextureStages; ++stage)
        if (OXParameter* source = block.InputSource(FirstTextureParameter + stage - 1))
            material->SetTexture(stage, TextureNamedBy(block.Context(), *source));
    // Asked for after SetEffect, so that the parameter fits the effect just set.
    OXParameter* effectParameter = material->GetEffectParameter();
    OXParameter* value = block.InputSource(EffectValueParameter);
    if (effectParameter && value)
        effectParameter->CopyValue(value);
    return BlockAccess::Done;
}

int SetMaterialEffectCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_EDITED)
        return 0;
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    const int effect = block.Input(EffectParameter, 0);
    const OXEffectDescription* description = effect != 0 ? DescriptionOf(block.Context(), effect) : nullptr;
    // Effect 0, an effect without description and one without a parameter type all end here, and
    // the value input goes away.
    if (!description || !description->ParameterType.IsValid()) {
        block.DestroyInputParameter(EffectValueParameter);
        return 0;
    }
    const char* name = description->ParameterDescription.CStr() ? description->ParameterDescription.CStr() : "";
    // With the four declared inputs the count is 4, so the new input lands at index 4. With a
    // count of 5 it exists already and is given the new type and name in place.
    if (behavior.GetInputParameterCount() <= EffectValueParameter)
        behavior.CreateInputParameter(name, description->ParameterType);
    else if (OXParameterIn* parameter = behavior.GetInputParameter(EffectValueParameter))
        parameter->SetGUID(description->ParameterType, 1, name);
    return 0;
}

OXERROR CreateSetMaterialEffectPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Material Effect", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        // Just four inputs are declared here; the fifth comes from the edit callback.
        prototype.DeclareInParameter("Effect", MaterialEffectParameterType, "0");
        prototype.DeclareInParameter("Texture 1", OXTYPE_TEXTURE);
        prototype.DeclareInParameter("Texture 2", OXTYPE_TEXTURE);
        prototype.DeclareInParameter("Texture 3", OXTYPE_TEXTURE);
        prototype.SetFunction(RunSetMaterialEffect);
        prototype.SetBehaviorFlags(SetMaterialEffectFlags);
        prototype.SetBehaviorCallbackFct(SetMaterialEffectCallback, EditedMask);
    });
}
