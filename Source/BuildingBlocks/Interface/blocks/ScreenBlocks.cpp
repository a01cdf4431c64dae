// The screen and view blocks: "2D Picking" of what lies under a screen
// position, "Set Pickable", "Additional View" (the scene drawn again from
// another camera into a region), "Resize View", and the conversions between
// pixel positions and fractions of the render context's size.
#include "BlockAccess.h"
#include "InterfaceBlockPrototypes.h"
#include "InterfaceBlockSupport.h"
#include "InterfaceDrawing.h"
#include "InterfaceTypes.h"
#include "Nu2DVector.h"
#include "NuRect.h"
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXInputManager.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"

namespace {

// "2D Picking".
enum PickingPins { TrueOutput = 0, FalseOutput = 1 };
// The values are positions in the prototype's settings, "Use 2D Vector?" first and "Use Mouse
// Coordinates?" second. BoolLocal reads them by index, so swapping the declarations would swap the
// two modes.
enum PickingLocals { Use2dVectorLocal = 0, UseMouseLocal };
// These follow the order of the DeclareOutParameter calls in the prototype; a new output belongs
// at the end of both lists, or the later results land in the wrong pins.
enum PickingOutputs {
    ObjectPickedOutput = 0,
    IntersectionPointOutput,
    IntersectionNormalOutput,
    UvOutput,
    DistanceOutput,
    FaceIndexOutput,
    SpriteOutput,
};
// A block saved with a lower version gets the extra local in the OXCB_LOAD case of
// Picking2dCallback.
constexpr uint32_t PickingVersion = 0x00020000;
// "Pos" and the flag, or "X", "Y" and the flag.
constexpr int VectorPositionInputs = 2;
// The two counts also locate the flag, which is the last input of either layout: index 1 after
// "Pos", index 2 after "X" and "Y".
constexpr int IntegerPositionInputs = 3;

// The position is cut to whole pixels before the conversion, because ScreenToClient changes an
// integer point in place. With a client area starting at screen position (100, 50), the screen
// position (130, 90) becomes (30, 40).
Nu2DVector ClientPosition(OXRenderContext& renderContext, const Nu2DVector& screen)
{
    OXPOINT point{ TruncateToInt(screen.x), TruncateToInt(screen.y) };
    renderContext.ScreenToClient(&point);
    return Nu2DVector(static_cast<float>(point.x), static_cast<float>(point.y));
}

// The position asked for, in client coordinates; false without the input
// manager in mouse mode.
bool PickingPosition(const BlockAccess& block, OXRenderContext& renderContext, Nu2DVector& position)
{
    // Mouse mode ignores the position inputs and the flag: the mouse position is taken as a screen
    // position, so it is converted in every case.
    if (block.BoolLocal(UseMouseLocal, false)) {
        OXInputManager* input = InputManagerOf(block.Context());
        if (!input)
            return false;
        Nu2DVector screen;
        input->GetMousePosition(&screen, 1);
        position = ClientPosition(renderContext, screen);
        return true;
    }
    // The flag's index depends on the layout, so it starts as the vector layout's 1 and is moved
    // to 2 when the integers are read.
    int flag = VectorPositionInputs - 1;
    if (block.BoolLocal(Use2dVectorLocal, false)) {
        position = block.Input(0, Nu2DVector());
    } else {
        position = Nu2DVector(static_cast<float>(block.Input(0, 0)), static_cast<float>(block.Input(1, 0)));
        flag = IntegerPositionInputs - 1;
    }
    // A true flag means the position is already in client coordinates and stays as given; false,
    // which is also the fallback, means a screen position that still has to be converted.
    if (!block.BoolInput(flag, false))
        position = ClientPosition(renderContext, position);
    return true;
}

// Finds the client position through PickingPosition, asks the render context what lies there, and
// fires "True" or "False". When there is no render context or no mouse to read, it returns an
// error code and fires neither output.
int Picking2d(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // The input is consumed before anything can fail, so a failed pick does not leave it active.
    block.Consume(0);
    OXRenderContext* renderContext = block.Context()->GetPlayerRenderContext();
    if (!renderContext)
        return BlockAccess::ContextError;
    Nu2DVector position;
    if (!PickingPosition(block, *renderContext, position))
        return BlockAccess::NoFunction;
    OXPickResult result;
    const OXPOINT point{ TruncateToInt(position.x), TruncateToInt(position.y) };
    OX3dEntity* entity = renderContext->Pick(point, &result, 0);
    // A pick can hit a sprite without an entity, so both must be missing before it counts as a
    // miss. On a miss only the picked object is cleared; the other outputs are not written and
    // must not be read after "False".
    if (!entity && !result.Sprite) {
        block.SetOutputObject(ObjectPickedOutput, nullptr);
        block.Fire(FalseOutput);
        return BlockAccess::Done;
    }
    block.SetOutputObject(ObjectPickedOutput, entity);
    // The point, normal, UV, distance and face belong to an entity hit. When only a sprite was hit
    // these outputs are left alone, the picked object is null and the sprite output names the hit.
    if (entity) {
        NuVector point3d;
        NuVector normal;
        // The intersection is reported in the entity's own frame. The point goes through the full
        // transform, the normal through the one for directions, which must not add the entity's
        // position.
        entity->Transform(&point3d, &result.IntersectionPoint);
        entity->TransformVector(&normal, &result.IntersectionNormal);
        block.SetOutput(IntersectionPointOutput, point3d);
        block.SetOutput(IntersectionNormalOutput, normal);
        block.SetOutput(UvOutput, Nu2DVector(result.TexU, result.TexV));
        block.SetOutput(DistanceOutput, result.Distance);
        block.SetOutput(FaceIndexOutput, static_cast<int>(result.FaceIndex));
    }
    block.SetOutput(SpriteOutput, result.Sprite);
    block.Fire(TrueOutput);
    return BlockAccess::Done;
}

// Runs over three indices, the size of the larger layout, so that it covers "X", "Y" and the flag
// as well as "Pos" and the flag.
void EnablePositionInputs(OXBehavior& behavior, bool enable)
{
    for (int input = 0; input < IntegerPositionInputs; ++input)
        behavior.EnableInputParameter(input, enable ? 1 : 0);
}

// Tells the layouts apart by the type of input 0. A missing first input counts as not integer, so
// with the vector setting off RebuildPositionInputs then creates the integer inputs.
bool FirstInputIsInteger(OXBehavior& behavior)
{
    OXParameterIn* first = behavior.GetInputParameter(0);
    return first && first->GetGUID() == OXTYPE_INT;
}

// Compositions address the inputs by index: "Pos" and the flag, or "X",
// "Y" and the flag, as "Use 2D Vector?" says.
void RebuildPositionInputs(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    const bool vector = block.BoolLocal(Use2dVectorLocal, false);
    // The inputs are rebuilt only when their type disagrees with the setting. Editing another
    // setting therefore leaves the existing inputs, and whatever feeds them, in place.
    if (vector && FirstInputIsInteger(behavior)) {
        // Destroyed from the last index down, since removing input 0 first would shift the others
        // and the next index would hit the wrong one.
        for (int input = IntegerPositionInputs - 1; input >= 0; --input)
            block.DestroyInputParameter(input);
        behavior.CreateInputParameter("Pos", OXTYPE_2DVECTOR);
        behavior.CreateInputParameter("Window Relative", OXTYPE_BOOL);
    } else if (!vector && !FirstInputIsInteger(behavior)) {
        for (int input = VectorPositionInputs - 1; input >= 0; --input)
            block.DestroyInputParameter(input);
        // The creation order fixes the indices PickingPosition reads: X at 0, Y at 1, the flag at
        // 2.
        behavior.CreateInputParameter("X", OXTYPE_INT);
        behavior.CreateInputParameter("Y", OXTYPE_INT);
        behavior.CreateInputParameter("Window Relative", OXTYPE_BOOL);
    }
}

int Picking2dCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    switch (context.CallbackMessage) {
    case BlockCreateMessage:
        // A new block starts with the position inputs disabled when the mouse setting is on, which
        // is the prototype's default.
        EnablePositionInputs(behavior, !block.BoolLocal(UseMouseLocal, false));
        break;
    case OXCB_LOAD:
        // Older blocks had a local of their own spelling, which stays beside the setting.
        if (block.Version() < PickingVersion) {
            // The boolean is written as an int, so the size passed is that of an int and not of a
            // C++ bool.
            const int no = 0;
            if (OXParameterLocal* old = behavior.CreateLocalParameter("Use 2d Vector ?", OXTYPE_BOOL))
                old->SetValue(&no, static_cast<int>(sizeof(no)));
        }
        break;
    case OXCB_SETTINGSEDITED:
        // While the mouse is used the inputs are only disabled and keep their layout, even if "Use
        // 2D Vector?" changed in the same edit. The layout catches up on the first edit that
        // leaves mouse mode off.
        if (block.BoolLocal(UseMouseLocal, false)) {
            EnablePositionInputs(behavior, false);
        } else {
            EnablePositionInputs(behavior, true);
            RebuildPositionInputs(block);
        }
        break;
    default:
        break;
    }
    return OX_OK;
}

// "Set Pickable".
int SetPickable(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXBeObject* target = block.TargetObject();
    if (!target)
        return BlockAccess::Done;
    // Reduced to exactly 1 or 0, the form handed to SetPickable of both entity kinds.
    const int pickable = block.BoolInput(0, false) ? 1 : 0;
    // The target may be of either kind, so each cast is tried in turn; a target that is neither 3D
    // nor 2D is left unchanged and the block still ends normally.
    if (OX3dEntity* entity = OX3dEntity::Cast(target))
        entity->SetPickable(pickable);
    else if (OX2dEntity* entity2d = OX2dEntity::Cast(target))
        entity2d->SetPickable(pickable);
    return BlockAccess::Done;
}

// "Additional View".
enum ViewPins { OnInput = 0, OffInput = 1, ExitOnOutput = 0, ExitOffOutput = 1 };
// "Additional View" uses all three, "Resize View" only the region. Both prototypes must therefore
// keep "View Region" as their first input parameter.
enum ViewInputs { RegionInput = 0, RenderOptionsInput, Overwrite2dInput };
// Cleared by ApplyRegion and set again by RestoreView, so the two have to stay a pair.
constexpr uint32_t UseCameraRatio = 0x8;
// This bit and the next are added to whatever "Render Options" holds each time the additional view
// is rendered.
constexpr uint32_t ClearOnlyViewport = 0x100;
constexpr uint32_t AdditionalViewRender = 0x800;
// The behaviour's application data while its view renders: the nested
// render calls the frame's callbacks, this one among them, again.
void* const Rendering = reinterpret_cast<void*>(1);

// Draws nothing itself: on each execution it registers DrawAdditionalView with the player's render
// context, and the drawing happens later, during that context's render. It stays active from frame
// to frame until "Off" arrives.
int AdditionalView(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // "Off" is tested first, so when both inputs are active only "Off" is served. Nothing is
    // unregistered here; the block simply stops asking for the next frame's drawing.
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        return BlockAccess::Done;
    }
    // "On" only fires its output. The registration below runs on every execution, whether or not
    // "On" has just arrived.
    if (block.Take(OnInput))
        block.Fire(ExitOnOutput);
    if (OXRenderContext* renderContext = block.Context()->GetPlayerRenderContext()) {
        void* argument = BehaviorCallbackArgument(block.Behavior());
        // The input is read again on each execution, so a change while the block runs moves the
        // drawing after or before the sprites from then on.
        if (block.BoolInput(Overwrite2dInput, true))
            renderContext->AddPostSpriteRenderCallback(DrawAdditionalView, argument, 1);
        else
            renderContext->AddPostRenderCallback(DrawAdditionalView, argument, 1, 0);
    }
    // Without this return value the block would run once and the view would be requested for a
    // single frame.
    return BlockAccess::ActivateNextFrame;
}

// "Resize View".
void ApplyRegion(BlockAccess& block)
{
    OXRenderContext* renderContext = block.Context() ? block.Context()->GetPlayerRenderContext() : nullptr;
    if (!renderContext)
        return;
    // The fallback repeats the prototype's default of (0,0),(100,60); change both together.
    NuRect region = block.Input(RegionInput, NuRect(0.0f, 0.0f, 100.0f, 60.0f));
    renderContext->SetViewRect(region);
    // Only this one bit is cleared, and the context's other render options are kept.
    renderContext->SetCurrentRenderOptions(renderContext->GetCurrentRenderOptions() & ~UseCameraRatio);
}

// Undoes ApplyRegion by giving the view the whole window rectangle. No earlier rectangle is
// remembered, so a region set by something else before "On" does not come back.
void RestoreView(BlockAccess& block)
{
    OXRenderContext* renderContext = block.Context() ? block.Context()->GetPlayerRenderContext() : nullptr;
    if (!renderContext)
        return;
    NuRect window;
    renderContext->GetWindowRect(&window, 0);
    renderContext->SetViewRect(window);
    // The option is switched back on before the camera update, so that the update already works
    // with the restored setting.
    renderContext->SetCurrentRenderOptions(renderContext->GetCurrentRenderOptions() | UseCameraRatio);
    renderContext->UpdateFromAttachedCamera();
}

// Applies the region once, when "On" arrives. The block then stays active only so that
// ResizeViewCallback can tell from IsActive whether a region is in force; a changed "View Region"
// waits for the next "On" or a callback that applies it again.
int ResizeView(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        RestoreView(block);
        return BlockAccess::Done;
    }
    if (block.Take(OnInput)) {
        block.Fire(ExitOnOutput);
        ApplyRegion(block);
    }
    return BlockAccess::ActivateNextFrame;
}

// True only when there is a current scene, the parent script is active in it, and the block itself
// is active; any missing part gives false.
bool ShownInCurrentScene(BlockAccess& block)
{
    OXScene* scene = block.Context() ? block.Context()->GetCurrentScene() : nullptr;
    return scene && block.Behavior().IsParentScriptActiveInScene(scene) && block.Behavior().IsActive();
}

// Keeps the view in step with the script's life: the region is given up when the script stops and
// applied again when it resumes, as no input arrives at those moments.
int ResizeViewCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    switch (context.CallbackMessage) {
    case OXCB_PAUSE:
    case OXCB_RESET:
    case OXCB_DEACTIVATESCRIPT:
        // An inactive block has no region in force, and restoring for it could undo the region of
        // another "Resize View" that is running.
        if (behavior.IsActive())
            RestoreView(block);
        break;
    case OXCB_DETACH:
        // On detaching, the view is restored whether the block is active or not.
        RestoreView(block);
        break;
    case OXCB_RESUME:
    case OXCB_ACTIVATESCRIPT:
        if (ShownInCurrentScene(block))
            ApplyRegion(block);
        break;
    case OXCB_NEWSCENE:
        // The region is applied only while playing and only if the new scene runs this script; in
        // any other case the full window returns.
        if (block.Context() && block.Context()->IsPlaying() && ShownInCurrentScene(block))
            ApplyRegion(block);
        else
            RestoreView(block);
        break;
    default:
        break;
    }
    return OX_OK;
}

// "Get Proportional Screen Pos" and "Get Screen Proportional Pos".
int GetProportionalScreenPos(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    const int x = block.Input(0, 0);
    const int y = block.Input(1, 0);
    // Without a render context the input is already consumed, but neither the outputs nor "Out"
    // are touched.
    OXRenderContext* renderContext = block.RenderContext();
    if (!renderContext)
        return BlockAccess::Done;
    // The result is not clamped. With a width of 640, x = 160 gives 0.25 and x = 800 gives 1.25.
    // The division is done in float, as whole numbers would give 0 for the first.
    const int width = renderContext->GetWidth();
    const int height = renderContext->GetHeight();
    // A render context without pixels has no proportion to give.
    block.SetOutput(0, width > 0 ? static_cast<float>(x) / static_cast<float>(width) : 0.0f);
    block.SetOutput(1, height > 0 ? static_cast<float>(y) / static_cast<float>(height) : 0.0f);
    block.Fire(0);
    return BlockAccess::Done;
}

// The reverse conversion: a fraction times the context's size. With a width of 640, 0.5 gives x =
// 320; a fraction outside 0 to 1 gives a position outside the context.
int GetScreenProportionalPos(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    const float proportionX = block.Input(0, 0.0f);
    const float proportionY = block.Input(1, 0.0f);
    OXRenderContext* renderContext = block.RenderContext();
    if (!renderContext)
        return BlockAccess::Done;
    int x = TruncateToInt(static_cast<float>(renderContext->GetWidth()) * proportionX);
    int y = TruncateToInt(static_cast<float>(renderContext->GetHeight()) * proportionY);
    // Local 0 is the "Window Relative" setting. When it is off, the window rectangle's corner is
    // added: with the left edge at 100, the 320 from above becomes 420.
    if (!block.BoolLocal(0, true)) {
        NuRect window;
        renderContext->GetWindowRect(&window, 0);
        x += TruncateToInt(window.left);
        y += TruncateToInt(window.top);
    }
    block.SetOutput(0, x);
    block.SetOutput(1, y);
    block.Fire(0);
    return BlockAccess::Done;
}

} // namespace

// Renders the player's context a second time from the target camera into the region, then puts
// back the camera and rectangle it found. It runs as a render callback, outside the block's own
// execution, so it has to find the behaviour and build a record for reading inputs itself.
void DrawAdditionalView(OXRenderContext* renderContext, void* behaviorId)
{
    OXBehavior* behavior = BehaviorOfCallbackArgument(renderContext, behaviorId, AdditionalView);
    // Application data that is set means this call comes from the nested render below; going on
    // would render the view inside itself without end.
    if (!behavior || behavior->GetAppData())
        return;
    OXContext* context = behavior->GetOXContext();
    OXRenderContext* view = context ? context->GetPlayerRenderContext() : nullptr;
    OXCamera* camera = OXCamera::Cast(behavior->GetTarget());
    if (!view || !camera)
        return;
    // From here to the reset after Render there must be no early return, or the marker would stay
    // set and this block would never draw again.
    behavior->SetAppData(Rendering);
    const OXBehaviorContext record = DrawingRecord(*behavior, renderContext);
    const BlockAccess block(record);
    NuRect region = block.Input(RegionInput, NuRect(0.0f, 0.0f, 100.0f, 60.0f));
    const uint32_t options = block.Input(RenderOptionsInput, 0u);
    // The attached camera and the view rectangle are read before either is replaced, because both
    // belong to the main view.
    OXCamera* attached = view->GetAttachedCamera();
    NuRect saved;
    view->GetViewRect(&saved);
    view->AttachViewpointToCamera(camera);
    view->SetViewRect(region);
    view->Render(options | ClearOnlyViewport | AdditionalViewRender);
    behavior->SetAppData(nullptr);
    // A context that had no camera attached is detached again rather than left on the additional
    // camera.
    if (attached)
        view->AttachViewpointToCamera(attached);
    else
        view->DetachViewpointFromCamera();
    // The rectangle is restored last, after the camera update, so that the saved values are the
    // ones that remain.
    view->UpdateFromAttachedCamera();
    view->SetViewRect(saved);
}

OXERROR Create2dPickingPrototype(OXBehaviorPrototype** result)
{
    // The order of the declarations is the contract with PickingLocals, PickingOutputs and the
    // input indices in PickingPosition. The two inputs declared here are the vector layout,
    // matching the default of "Use 2D Vector?".
    return MakeBlockPrototype(result, "2D Picking", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("True");
        prototype.DeclareOutput("False");
        prototype.DeclareInParameter("Pos", OXTYPE_2DVECTOR, "0");
        prototype.DeclareInParameter("Absolute Coordinates", OXTYPE_BOOL, "FALSE");
        prototype.DeclareSetting("Use 2D Vector?", OXTYPE_BOOL, "TRUE");
        prototype.DeclareSetting("Use Mouse Coordinates?", OXTYPE_BOOL, "TRUE");
        prototype.DeclareOutParameter("Object Picked", OXTYPE_3DENTITY);
        prototype.DeclareOutParameter("Intersection Point", OXTYPE_VECTOR);
        prototype.DeclareOutParameter("Intersection Normal", OXTYPE_VECTOR);
        prototype.DeclareOutParameter("UV Coordinates", OXTYPE_2DVECTOR);
        prototype.DeclareOutParameter("Distance from The Viewpoint", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("Face Index", OXTYPE_INT);
        prototype.DeclareOutParameter("Sprite", OXTYPE_SPRITE);
        prototype.SetBehaviorFlags(0x4000000);
        prototype.SetFunction(Picking2d);
        prototype.SetBehaviorCallbackFct(Picking2dCallback, AllCallbackMessages);
    });
}

OXERROR CreateSetPickablePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Pickable", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Pickable", OXTYPE_BOOL, "FALSE");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(SetPickable);
    });
}

OXERROR CreateAdditionalViewPrototype(OXBehaviorPrototype** result)
{
    // "On" and "Off" are inputs 0 and 1, as ViewPins expects, and the camera is not a parameter:
    // it is the block's target, hence the targetable flag.
    return MakeBlockPrototype(result, "Additional View", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareInParameter("View Region", OXTYPE_RECT, "(0,0),(100,60)");
        prototype.DeclareInParameter("Render Options", OXTYPE_RENDEROPTIONS,
                                     "Background Sprites,Clear ZBuffer,Clear Back Buffer");
        prototype.DeclareInParameter("Overwrite 2D", OXTYPE_BOOL, "TRUE");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(AdditionalView);
    });
}

OXERROR CreateResizeViewPrototype(OXBehaviorPrototype** result)
{
    // The callback is as necessary as the function here, since it alone restores the view when the
    // script is paused, reset or detached.
    return MakeBlockPrototype(result, "Resize View", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareInParameter("View Region", OXTYPE_RECT, "(0,0),(100,60)");
        prototype.SetFunction(ResizeView);
        prototype.SetBehaviorCallbackFct(ResizeViewCallback, AllCallbackMessages);
    });
}

OXERROR CreateGetProportionalScreenPosPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Get Proportional Screen Pos", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Pos X", OXTYPE_INT);
        prototype.DeclareInParameter("Pos Y", OXTYPE_INT);
        prototype.DeclareOutParameter("%Pos X", OXTYPE_PERCENTAGE);
        prototype.DeclareOutParameter("%Pos Y", OXTYPE_PERCENTAGE);
        prototype.SetFunction(GetProportionalScreenPos);
    });
}

OXERROR CreateGetScreenProportionalPosPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Get Screen Proportional Pos", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("%Pos X", OXTYPE_PERCENTAGE);
        prototype.DeclareInParameter("%Pos Y", OXTYPE_PERCENTAGE);
        prototype.DeclareOutParameter("Pos X", OXTYPE_INT);
        prototype.DeclareOutParameter("Pos Y", OXTYPE_INT);
        // The block's only setting and so its local 0, which the function reads with the same
        // default of true.
        prototype.DeclareSetting("Window Relative", OXTYPE_BOOL, "TRUE");
        prototype.SetFunction(GetScreenProportionalPos);
    });
}
