// The blocks that set the render context's look once per activation: the
// background material's colour, image or whole properties, the fog and the
// ambient light. Each fires "Out" first; without a render context it does
// nothing further.
#include "BlockAccess.h"
#include "EnvironmentBlocks.h"
#include "NuColor.h"
#include "OXBuiltinParameterTypes.h"
#include "OXMaterial.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"
#include "OXTexture.h"

namespace {

constexpr OXGUID FogModeType(0x686F28EF, 0x5ECC7766);
// The values are input indexes, so their order must match the order in which CreateSetFogPrototype
// declares the five fog parameters; both fog functions read their inputs through them.
enum FogParameters { FogModeParameter = 0, FogStartParameter, FogEndParameter, FogDensityParameter, FogColorParameter };
constexpr int FogNone = 0;
// Apart from None, this is the one mode SetFogFirstVersion ever passes on.
constexpr int FogLinear = 3;
// Compared for equality with the behaviour's version in SetFogCallback.
constexpr uint32_t FogSecondVersion = 0x00020000;
// Behaviours saved before "NewVersion" existed gave the fog distances in
// other units.
constexpr float OlderFogScale = 2.8f;

// Folds "no render context" and "no background material" into one null, so callers need a single
// test before they touch the material.
OXMaterial* BackgroundMaterial(const BlockAccess& block)
{
    OXRenderContext* renderContext = block.RenderContext();
    return renderContext ? renderContext->GetBackgroundMaterial() : nullptr;
}

void DeclareInOut(OXBehaviorPrototype& prototype)
{
    prototype.DeclareInput("In");
    prototype.DeclareOutput("Out");
}

int SetBackgroundColor(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    // The fallback is a default NuColor, not the grey the prototype declares. The colour is passed
    // on whole, so its alpha reaches the material too, unlike in the fog and ambient light blocks.
    const NuColor color = block.Input(0, NuColor());
    if (OXMaterial* background = BackgroundMaterial(block))
        background->SetDiffuse(color);
    return BlockAccess::Done;
}

// No texture removes the background image.
int SetBackgroundImage(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    // The cast gives null for an object of another class as well as for an empty input, so both
    // clear the image.
    OXTexture* texture = dynamic_cast<OXTexture*>(block.ObjectInput(0));
    if (OXMaterial* background = BackgroundMaterial(block))
        background->SetTexture0(texture);
    return BlockAccess::Done;
}

// The look of the source, in this order; depth, alpha blending and testing,
// perspective correction, the callback and the effect stay the background's.
void CopyLook(OXMaterial& source, OXMaterial& destination)
{
    destination.SetPower(source.GetPower());
    destination.SetAmbient(source.GetAmbient());
    destination.SetDiffuse(source.GetDiffuse());
    destination.SetSpecular(source.GetSpecular());
    destination.SetEmissive(source.GetEmissive());
    // Texture slot 0 is the one slot carried over. A source without a texture there hands over
    // null, which takes the background's own image away.
    destination.SetTexture0(source.GetTexture(0));
    destination.SetTextureBlendMode(source.GetTextureBlendMode());
    destination.SetTextureMinMode(source.GetTextureMinMode());
    destination.SetTextureMagMode(source.GetTextureMagMode());
    destination.SetTextureAddressMode(source.GetTextureAddressMode());
    destination.SetTextureBorderColor(source.GetTextureBorderColor());
    destination.SetSourceBlend(source.GetSourceBlend());
    destination.SetDestBlend(source.GetDestBlend());
    destination.SetTwoSided(source.IsTwoSided());
    destination.SetFillMode(source.GetFillMode());
    destination.SetShadeMode(source.GetShadeMode());
}

int SetBackgroundMaterial(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXMaterial* source = dynamic_cast<OXMaterial*>(block.ObjectInput(0));
    OXMaterial* background = BackgroundMaterial(block);
    // An empty input or an object that is not a material leaves the background as it was, where
    // the image block would clear it. The last test skips copying a material onto itself when the
    // input is the background material.
    if (source && background && source != background)
        CopyLook(*source, *background);
    return BlockAccess::Done;
}

// The stored fog colour always has alpha 255.
void ApplyFog(OXRenderContext& renderContext, int mode, float start, float end, float density, const NuColor& color)
{
    // All five values are stored in each mode, None included, so the distances, density and colour
    // are in place even while the fog is off.
    renderContext.SetFogMode(mode);
    renderContext.SetFogStart(start);
    renderContext.SetFogEnd(end);
    renderContext.SetFogDensity(density);
    renderContext.SetFogColor(PackColorARGB(color.r, color.g, color.b, 1.0f));
}

int SetFog(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXRenderContext* renderContext = block.RenderContext();
    // Checked here because ApplyFog takes a reference and has no way to handle a missing context.
    if (!renderContext)
        return BlockAccess::Done;
    // The fallbacks differ from the declared defaults: mode None against Linear, and distances of
    // 0 and 10 against 30 and 100. A change to the prototype's defaults therefore does not carry
    // over to these values.
    ApplyFog(*renderContext, block.Input(FogModeParameter, FogNone), block.Input(FogStartParameter, 0.0f),
             block.Input(FogEndParameter, 10.0f), block.Input(FogDensityParameter, 1.0f),
             block.Input(FogColorParameter, NuColor()));
    return BlockAccess::Done;
}

// Behaviours saved by the first version: every mode but None is linear,
// and without the "NewVersion" local the distances are scaled.
int SetFogFirstVersion(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXRenderContext* renderContext = block.RenderContext();
    if (!renderContext)
        return BlockAccess::Done;
    const int mode = block.Input(FogModeParameter, FogNone);
    float start = block.Input(FogStartParameter, 0.0f);
    float end = block.Input(FogEndParameter, 10.0f);
    // The prototype's one local is "NewVersion", so a count of 0 marks a behaviour saved without
    // it. Its distances of 30 and 100 then become 84 and 280; with the local present they pass
    // through unchanged.
    if (block.Behavior().GetLocalParameterCount() <= 0) {
        start *= OlderFogScale;
        end *= OlderFogScale;
    }
    // Modes 1 and 2 are both turned into 3 (linear) and 0 stays 0. The density is still handed
    // over, although this path never selects a mode other than linear or None.
    ApplyFog(*renderContext, mode == FogNone ? FogNone : FogLinear, start, end, block.Input(FogDensityParameter, 1.0f),
             block.Input(FogColorParameter, NuColor()));
    return BlockAccess::Done;
}

// Chooses at load time which of the two fog functions a saved behaviour runs. Other messages are
// ignored, so a behaviour that gets no load message keeps SetFog from the prototype.
int SetFogCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage == OXCB_LOAD) {
        OXBehavior& behavior = *context.Behavior;
        // Any version but exactly 0x00020000 gets the first version's function. Raising the
        // block's version without changing FogSecondVersion would send newly saved behaviours down
        // the old path.
        behavior.SetFunction(behavior.GetVersion() == FogSecondVersion ? SetFog : SetFogFirstVersion);
    }
    return 0;
}

// Stored with alpha 255, whatever the colour's alpha.
int SetAmbientLightColor(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    const NuColor color = block.Input(0, NuColor());
    // The three components are passed without the alpha, so the alpha in the input has no effect.
    if (OXRenderContext* renderContext = block.RenderContext())
        renderContext->SetAmbientLight(color.r, color.g, color.b);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateSetBackgroundColorPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Background Color", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        // Must stay the first input parameter, since SetBackgroundColor reads index 0. The default
        // 128 of 255 is a mid grey of about 0.5 per component.
        prototype.DeclareInParameter("Background Color", OXTYPE_COLOR, "128,128,128,255");
        prototype.SetFunction(SetBackgroundColor);
    });
}

OXERROR CreateSetBackgroundImagePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Background Image", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        prototype.DeclareInParameter("Background Texture", OXTYPE_TEXTURE);
        prototype.SetFunction(SetBackgroundImage);
    });
}

OXERROR CreateSetBackgroundMaterialPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Background Material", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        prototype.DeclareInParameter("Background Material", OXTYPE_MATERIAL);
        prototype.SetFunction(SetBackgroundMaterial);
    });
}

OXERROR CreateSetFogPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Fog", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        // The default is given as text and relies on the fog mode type knowing the name "Linear".
        prototype.DeclareInParameter("Fog Mode", FogModeType, "Linear");
        prototype.DeclareInParameter("Fog Start", OXTYPE_FLOAT, "30.0");
        prototype.DeclareInParameter("Fog End", OXTYPE_FLOAT, "100.0");
        prototype.DeclareInParameter("Fog Density", OXTYPE_FLOAT, "1.0");
        prototype.DeclareInParameter("Fog Color", OXTYPE_COLOR, "128,128,128,255");
        // Only its presence counts: it tells the first version's saved
        // behaviours apart.
        prototype.DeclareLocalParameter("NewVersion", OXTYPE_INT, "0");
        // This is the function for newly created behaviours; SetFogCallback sets it again, or
        // replaces it, when a saved one is loaded.
        prototype.SetFunction(SetFog);
        prototype.SetBehaviorCallbackFct(SetFogCallback, AllCallbackMessages);
    });
}

OXERROR CreateSetAmbientLightColorPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Ambient Light Color", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        // 15 of 255 is about 0.06 per component, a very dim grey.
        prototype.DeclareInParameter("Color", OXTYPE_COLOR, "15,15,15,255");
        prototype.SetFunction(SetAmbientLightColor);
    });
}
