/*
 * Changes render state from behaviour blocks: three act when they are run, and the fourth works
 * through its callback alone. The run functions read their inputs by index and write either to the
 * render context or to the target entity, with a target error when that entity is absent. Entity
 * flags are read, changed and written back as one word, so bits a block does not own survive.
 * Depth-only drawing is reached in two ways that put on the same flags: a sweep over the
 * attribute's list on load and resume, and the attribute callback for a single object.
 */
#include "RenderOrderBlocks.h"

#include "BlockAccess.h"
#include "NuRect.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXRenderContext.h"
#include "VisualsClasses.h"
#include "VisualsPlugin.h"
#include "XObjectPointerArray.h"

namespace {

// "Render Options" flags that the viewport follows.
constexpr uint32_t UseCameraRatio = 8;
// The fallback for input 0. It has the eight low bits set, so it includes UseCameraRatio.
constexpr uint32_t AllClearsAndSprites = 255;
constexpr int MaterialDefaultShading = 4;

// Switch comes first here, so the block has already passed its signal on when there is no render
// context to change.
int RunSetRenderOptions(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    const uint32_t options = block.Input<uint32_t>(0, AllClearsAndSprites);
    const int shading = block.Input(1, MaterialDefaultShading);
    const int textures = block.Input(2, 1);
    const int wireframe = block.Input(3, 0);
    OXRenderContext* renderContext = block.RenderContext();
    if (!renderContext)
        return BlockAccess::Done;
    // Read before the new options overwrite them: the viewport work below depends on whether the
    // ratio flag changes, not on its value alone. Setting the same options twice therefore leaves
    // the view rectangle as it is.
    const uint32_t previous = renderContext->GetCurrentRenderOptions();
    renderContext->SetCurrentRenderOptions(options);
    renderContext->SetGlobalRenderMode(shading, textures, wireframe);
    const bool hadRatio = (previous & UseCameraRatio) != 0;
    const bool hasRatio = (options & UseCameraRatio) != 0;
    if (hadRatio && !hasRatio) {
        // The flag was just dropped, so the view goes back to the full size of the context, for
        // example (0, 0, 800, 600) at 800 by 600. The rectangle has to be set before the camera
        // update that follows it.
        NuRect whole(0.0f, 0.0f, static_cast<float>(renderContext->GetWidth()),
                     static_cast<float>(renderContext->GetHeight()));
        renderContext->SetViewRect(whole);
        renderContext->UpdateFromAttachedCamera();
    } else if (hasRatio && !hadRatio) {
        // The flag was just put on. No rectangle is computed here; the update from the attached
        // camera is the whole step.
        renderContext->UpdateFromAttachedCamera();
    }
    return BlockAccess::Done;
}

// Touches just the bits in flag: WithFlag(0x90000, 0x80000, false) gives 0x10000, and the same
// call with true gives 0x90000 back.
uint32_t WithFlag(uint32_t flags, uint32_t flag, bool on) { return on ? (flags | flag) : (flags & ~flag); }

// The two inputs are positive while the flags are negative, hence the negations. Read on and Write
// off, starting from flags of 0, clears DepthTestAlwaysFlag, sets NoDepthWriteFlag and stores
// 0x80000. Without a target the block returns before Switch.
int RunSetZBuffer(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    const bool read = block.BoolInput(0, true);
    const bool write = block.BoolInput(1, true);
    uint32_t flags = target->GetStateFlags();
    flags = WithFlag(flags, DepthTestAlwaysFlag, !read);
    flags = WithFlag(flags, NoDepthWriteFlag, !write);
    target->SetStateFlags(flags);
    block.Switch();
    return BlockAccess::Done;
}

// The flags go first: clearing "never drawn last" drops the priority to 0,
// which the asked priority then replaces in the same run.
int RunSetRenderOrder(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    const bool first = block.BoolInput(0, false);
    const bool last = block.BoolInput(1, false);
    uint32_t flags = target->GetStateFlags();
    // The two flags are independent: both inputs on sets both bits, and both off clears both.
    flags = WithFlag(flags, RenderFirstFlag, first);
    flags = WithFlag(flags, RenderLastFlag, last);
    target->SetStateFlags(flags);
    // With Display First on, the priority input is not applied in this run.
    if (!first)
        target->SetZOrder(block.Input(2, 0));
    block.Switch();
    return BlockAccess::Done;
}

// Puts the depth-only flags on objects that already carry the attribute.
// ZBufferOnlyAttributeCallback covers a single later change, while this sweep covers a whole scene
// after a load or resume.
void MarkDepthOnlyObjects(OXContext& context)
{
    OXAttributeManager* attributes = context.GetAttributeManager();
    if (!attributes)
        return;
    const int type = attributes->GetAttributeTypeByName(ZBufferOnlyAttribute);
    // A negative type stands for an attribute name that is not registered, so there is no list to
    // walk.
    if (type < 0)
        return;
    const XObjectPointerArray& objects = attributes->GetGlobalAttributeListPtr(type);
    for (int index = 0; index < objects.Size(); ++index)
        if (OX3dEntity* entity = OX3dEntity::Cast(objects[index]))
            entity->ModifyStateFlags(ZBufferOnlyFlags, 0);
}

void ApplyClearBackground(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const bool clear = block.BoolInput(0, false);
    if (OXRenderContext* renderContext = block.RenderContext())
        renderContext->SetClearBackground(clear ? 1 : 0);
}

// Load and resume do both jobs. An edit changes the block's parameters and not the objects, so it
// repeats the background setting alone.
int UseZInformationCallback(const OXBehaviorContext& context)
{
    switch (context.CallbackMessage) {
    case OXCB_RESUME:
    case OXCB_LOAD:
        if (context.Context)
            MarkDepthOnlyObjects(*context.Context);
        ApplyClearBackground(context);
        break;
    case OXCB_EDITED:
        ApplyClearBackground(context);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

// The arguments of ModifyStateFlags are the bits to add and the bits to remove, and the event
// swaps them: event 1 adds 0x2100000 and removes nothing, event 0 removes the same two bits.
// Objects that are not 3D entities are ignored.
void ZBufferOnlyAttributeCallback(int, int event, OXBeObject* object, void*)
{
    if (!object || !OXIsChildClassOf(object, OXCID_3DENTITY))
        return;
    if (OX3dEntity* entity = OX3dEntity::Cast(object))
        entity->ModifyStateFlags(event ? ZBufferOnlyFlags : 0, event ? 0 : ZBufferOnlyFlags);
}

OXERROR CreateSetRenderOptionsPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Render Options", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        // The run function reads parameters by position, so the order of these four declarations
        // must match its indices 0 to 3.
        prototype.DeclareInParameter("Render Options", OXTYPE_RENDEROPTIONS,
                                     "Background Sprites,Foreground Sprites,Use Camera Ratio,Clear ZBuffer,Clear Back "
                                     "Buffer,Clear Stencil Buffer,Buffer Swapping,Clear Only Viewport");
        prototype.DeclareInParameter("Global Shade Mode", OXTYPE_GLOBALSHADEMODE, "Material Default");
        prototype.DeclareInParameter("Use Textures", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Add Wireframe Layer", OXTYPE_BOOL, "FALSE");
        prototype.SetFunction(RunSetRenderOptions);
    });
}

OXERROR CreateSetZBufferPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Z Buffer", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Read", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Write", OXTYPE_BOOL, "TRUE");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunSetZBuffer);
    });
}

OXERROR CreateSetRenderOrderPrototype(OXBehaviorPrototype** result)
{
    // Declaration order gives the indices that RunSetRenderOrder reads: 0 for first, 1 for last, 2
    // for the priority.
    return MakeBlockPrototype(result, "Set Render Order", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Display First", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Display Last", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Rendering Priority", OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunSetRenderOrder);
    });
}

OXERROR CreateUseZInformationPrototype(OXBehaviorPrototype** result)
{
    // No pins and no run function are declared; the messages sent to the callback are what drives
    // this block.
    return MakeBlockPrototype(result, "Use Z information", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Clear Background", OXTYPE_BOOL, "TRUE");
        prototype.DeclareLocalParameter("Attribute", OXTYPE_INT);
        prototype.SetBehaviorCallbackFct(UseZInformationCallback, AllCallbackMessages);
    });
}
