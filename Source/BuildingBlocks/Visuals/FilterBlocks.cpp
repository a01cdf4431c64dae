/*
 * Draws view-sized quads from render-context hooks that the "On" and "Off" pins add and remove.
 * The run functions handle the pins alone; the drawing happens when the render context calls
 * DrawGlobalBlur or DrawPlanarFilter, which find their behaviour from the hook's argument and read
 * its inputs anew, so parameter changes show at the next frame. Each draw function sets its states
 * through a RenderStateGuard and hands one ScreenQuad to DrawScreenQuad. The behaviour callbacks
 * pass engine messages to FollowHookMessages, with the steps that go along with each hook.
 */
#include "FilterBlocks.h"

#include "BlockAccess.h"
#include "NuColor.h"
#include "NuRandom.h"
#include "NuRect.h"
#include "OXBuiltinParameterTypes.h"
#include "OXMaterial.h"
#include "OXRasterizerEnums.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"
#include "OXTexture.h"
#include "RenderHooks.h"
#include "RenderStateGuard.h"
#include "ScreenQuads.h"
#include "VisualsClasses.h"

namespace {

// Input and output pins are numbered separately, each from 0 in the order of declaration, hence
// the repeated values.
enum FilterPins { OnInput = 0, OffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };
// The values are positions in the prototype's list of declared parameters; a parameter inserted
// there moves every later one here.
enum FilterInputs {
    FilteringColorInput = 0,
    AdditionalColorInput = 1,
    TextureInput = 2,
    SourceBlendInput = 3,
    DestinationBlendInput = 4,
    MagnificationInput = 5,
    MinificationInput = 6,
};
constexpr int BlurMaterialInput = 0;
constexpr uint32_t CullNone = 1;
constexpr uint32_t BlendSourceAlpha = 5;
constexpr uint32_t BlendInverseSourceAlpha = 6;
constexpr uint32_t FilterLinear = 2;
constexpr uint32_t TextureModulate = 4;
// The stage combination that switches a stage off.
constexpr uint32_t StageOff = 0;
// The blur leaves out the specular colour, which the filter needs for its additional colour.
constexpr uint32_t BlurDrawFlags = OX_DP_COLOR | OX_DP_TEXTURE0;
constexpr uint32_t FilterDrawFlags = OX_DP_COLOR | OX_DP_SPECULAR | OX_DP_TEXTURE0;
constexpr int LitMaterial = 1;
// Keeps the low ten bits of the random number, 0 to 1023.
constexpr uint32_t BlurAlphaBits = 0x3FF;
constexpr float BlurAlphaStep = 0.0002f;
constexpr float BlurAlphaFloor = 0.01f;

// The blur lives on what the previous frame left behind, so clearing must be off for as long as
// its hook is in place. RunGlobalBlur calls these two directly, and BlurSteps hands them to the
// message callback.
void BlurStarts(OXRenderContext& renderContext) { renderContext.SetClearBackground(0); }
void BlurStops(OXRenderContext& renderContext) { renderContext.SetClearBackground(1); }

// Adding, removing and following messages share the one constant, so that they name the same list
// and function.
const RenderHook BlurHook{ RenderHook::List::PreRender, DrawGlobalBlur };
const RenderHook FilterHook{ RenderHook::List::PostSpriteRender, DrawPlanarFilter };
const HookCompanionSteps BlurSteps{ BlurStarts, BlurStops, true };
const HookCompanionSteps FilterSteps{ nullptr, nullptr, true };

NuRect ViewRectangle(OXRenderContext& renderContext)
{
    NuRect view;
    renderContext.GetViewRect(&view);
    return view;
}

// "Off" is looked at first: when both pins are active the blur ends and "On" is not taken. The
// block has no outputs to fire. Without a render context the pins still decide whether the block
// stays active, but no hook is touched.
int RunGlobalBlur(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXRenderContext* renderContext = block.RenderContext();
    if (block.Take(OffInput)) {
        if (renderContext) {
            BlurStops(*renderContext);
            RemoveHook(renderContext, BlurHook, block.Behavior());
        }
        return BlockAccess::Done;
    }
    // With neither pin active the block just stays alive for the next frame; the drawing is left
    // to the hook.
    if (!block.Take(OnInput))
        return BlockAccess::ActivateNextFrame;
    if (renderContext) {
        BlurStarts(*renderContext);
        AddHook(renderContext, BlurHook, block.Behavior());
    }
    return BlockAccess::ActivateNextFrame;
}

int GlobalBlurCallback(const OXBehaviorContext& context)
{
    FollowHookMessages(context, BlurHook, &BlurSteps);
    return 0;
}

// "Off" comes before "On" here too, so with both active only "Exit Off" fires and the block ends.
// Otherwise it stays active, whether or not "On" was set.
int RunPlanarFilter(const OXBehaviorContext& context)
{
    if (!context.Behavior)
        return BlockAccess::ContextError;
    BlockAccess block(context);
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        RemoveHook(block.RenderContext(), FilterHook, block.Behavior());
        return BlockAccess::Done;
    }
    if (block.Take(OnInput)) {
        block.Fire(ExitOnOutput);
        AddHook(block.RenderContext(), FilterHook, block.Behavior());
    }
    return BlockAccess::ActivateNextFrame;
}

int PlanarFilterCallback(const OXBehaviorContext& context)
{
    FollowHookMessages(context, FilterHook, &FilterSteps);
    return 0;
}

} // namespace

// 2548 is 2 x 1024 + 500, so its low bits are 500 and the alpha is 500 x 0.0002 + 0.01 = 0.11. The
// unsigned cast gives negative numbers a defined result as well: -1 counts as 1023.
float GlobalBlurAlpha(int randomValue)
{
    return static_cast<float>(static_cast<uint32_t>(randomValue) & BlurAlphaBits) * BlurAlphaStep + BlurAlphaFloor;
}

void DrawGlobalBlur(OXRenderContext* renderContext, void* argument)
{
    OXBehavior* behavior = renderContext ? BehaviorOfArgument(*renderContext, argument) : nullptr;
    if (!behavior)
        return;
    const OXBehaviorContext context = CallbackContextFor(*behavior, renderContext);
    BlockAccess block(context);
    // Without a material of its own the blur takes the background's, and with neither it draws
    // nothing.
    OXMaterial* material = AsMaterial(block.ObjectInput(BlurMaterialInput));
    if (!material)
        material = renderContext->GetBackgroundMaterial();
    if (!material)
        return;
    // The material goes first, so that the blending, culling and depth states set below have the
    // last word.
    material->SetAsCurrent(renderContext, LitMaterial, 0);

    RenderStateGuard guard(*renderContext);
    guard.SetTextureStageState(NU_TSS_COMBINEPRESET, StageOff, 1);
    guard.SetTextureStageState(NU_TSS_TEXTUREBLENDMODE, TextureModulate, 0);
    guard.SetState(NU_RS_CULLMODE, CullNone);
    guard.SetState(NU_RS_SRCBLEND, BlendSourceAlpha);
    guard.SetState(NU_RS_DESTBLEND, BlendInverseSourceAlpha);
    guard.SetState(NU_RS_ALPHABLENDENABLE, 1);
    // The quad neither tests nor writes depth: it covers the whole view and cannot hide the scene
    // drawn after it.
    guard.SetState(NU_RS_ZENABLE, 0);
    guard.SetState(NU_RS_ZWRITEENABLE, 0);

    // The material gives the colour but not its alpha, which is drawn anew each frame. All four
    // corners share it, so the veil is even over the view and varies only in time.
    const NuColor& diffuse = material->GetDiffuse();
    const uint32_t color = PackColorARGB(diffuse.r, diffuse.g, diffuse.b, GlobalBlurAlpha(NuRand()));
    ScreenQuad quad;
    quad.Rectangle = ViewRectangle(*renderContext);
    for (uint32_t& corner : quad.Colors)
        corner = color;
    DrawScreenQuad(*renderContext, quad, BlurDrawFlags);
}

void DrawPlanarFilter(OXRenderContext* renderContext, void* argument)
{
    OXBehavior* behavior = renderContext ? BehaviorOfArgument(*renderContext, argument) : nullptr;
    if (!behavior)
        return;
    const OXBehaviorContext context = CallbackContextFor(*behavior, renderContext);
    BlockAccess block(context);
    // An unreadable colour counts as zero in all four components, unlike the declared "255, 255,
    // 255, 128". The blend and filter fallbacks do agree with the declared defaults.
    const NuColor filtering = block.Input(FilteringColorInput, NuColor(0.0f, 0.0f, 0.0f, 0.0f));
    const NuColor additional = block.Input(AdditionalColorInput, NuColor(0.0f, 0.0f, 0.0f, 0.0f));
    OXTexture* texture = AsTexture(block.ObjectInput(TextureInput));
    const auto sourceBlend = block.Input<uint32_t>(SourceBlendInput, BlendSourceAlpha);
    const auto destinationBlend = block.Input<uint32_t>(DestinationBlendInput, BlendInverseSourceAlpha);
    const auto magnification = block.Input<uint32_t>(MagnificationInput, FilterLinear);
    const auto minification = block.Input<uint32_t>(MinificationInput, FilterLinear);

    RenderStateGuard guard(*renderContext);
    guard.SetTexture(texture, 0, 0);
    guard.SetState(NU_RS_FOGENABLE, 0);
    guard.SetState(NU_RS_WRAP0, 0);
    guard.SetState(NU_RS_CULLMODE, CullNone);
    guard.SetState(NU_RS_SRCBLEND, sourceBlend);
    guard.SetState(NU_RS_DESTBLEND, destinationBlend);
    guard.SetState(NU_RS_ALPHABLENDENABLE, 1);
    guard.SetState(NU_RS_ZENABLE, 0);
    guard.SetState(NU_RS_ZWRITEENABLE, 0);
    guard.SetTextureStageState(NU_TSS_TEXTUREBLENDMODE, TextureModulate, 0);
    guard.SetTextureStageState(NU_TSS_MINFILTER, minification, 0);
    guard.SetTextureStageState(NU_TSS_MAGFILTER, magnification, 0);
    // The additional colour travels as the quad's specular colour, which is added after the
    // texture has been multiplied by the filtering colour; with this state off it would be lost.
    guard.SetState(NU_RS_SPECULARENABLE, 1);
    // Stage 1 is switched off so that stage 0 alone makes the colour, with untransformed
    // coordinates from the first set.
    guard.SetTextureStageState(NU_TSS_COMBINEPRESET, StageOff, 1);
    guard.SetTextureStageState(NU_TSS_TEXTURETRANSFORMFLAGS, 0, 0);
    guard.SetTextureStageState(NU_TSS_TEXCOORDINDEX, 0, 0);

    ScreenQuad quad;
    quad.Rectangle = ViewRectangle(*renderContext);
    const uint32_t color = filtering.ToARGB();
    for (uint32_t& corner : quad.Colors)
        corner = color;
    quad.Specular = additional.ToARGB();
    DrawScreenQuad(*renderContext, quad, FilterDrawFlags);
}

// "On" and "Off" are declared in the order of FilterPins, and Material is input 0, as
// BlurMaterialInput has it.
OXERROR CreateGlobalBlurPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Global Blur", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareInParameter("Material", OXTYPE_MATERIAL);
        prototype.SetFunction(RunGlobalBlur);
        prototype.SetBehaviorCallbackFct(GlobalBlurCallback, AllCallbackMessages);
    });
}

// The seven parameters are declared in the order of FilterInputs, which DrawPlanarFilter reads
// them by.
OXERROR CreatePlanarFilterPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Planar Filter", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareInParameter("Filtering Color", OXTYPE_COLOR, "255, 255, 255, 128");
        prototype.DeclareInParameter("Additional Color", OXTYPE_COLOR, "0, 0, 0, 0");
        prototype.DeclareInParameter("Texture", OXTYPE_TEXTURE);
        prototype.DeclareInParameter("Source Blend", OXTYPE_BLENDFACTOR, "Source Alpha");
        prototype.DeclareInParameter("Dest Blend", OXTYPE_BLENDFACTOR, "Inverse Source Alpha");
        prototype.DeclareInParameter("Texture Mag Mode", OXTYPE_FILTERMODE, "Linear");
        prototype.DeclareInParameter("Texture Min Mode", OXTYPE_FILTERMODE, "Linear");
        prototype.SetFunction(RunPlanarFilter);
        prototype.SetBehaviorCallbackFct(PlanarFilterCallback, AllCallbackMessages);
    });
}
