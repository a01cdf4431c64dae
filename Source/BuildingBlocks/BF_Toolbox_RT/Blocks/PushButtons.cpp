/*
 * Polls the mouse on each execution and turns it into button events for a 2D entity. RunPushButton
 * finds the entity under the cursor, and PushButtonStep compares that and the left button with the
 * hover and button state left in the block's two locals by the last execution. The resulting
 * events are fired as outputs whose indexes equal the event values, so the declared output order
 * and PushButtonEvent must stay in step. Returning ActivateNextFrame keeps the polling going until
 * Off is taken.
 */
#include "PushButtons.h"

#include "BlockAccess.h"
#include "Nu2DVector.h"
#include "NuRect.h"
#include "OX2dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXInputManager.h"
#include "OXMaterial.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"

namespace {

enum Inputs { OnInput = 0, OffInput };
enum Locals { HoverLocal = 0, ButtonLocal };
enum Materials { ReleasedMaterial = 0, PressedMaterial, RollOverMaterial };

// The 2D entity under the mouse in the player's render context; false when
// the frame cannot look (no input manager or render context).
bool MouseOver(const OXBehaviorContext& context, OXInputManager*& input, OX2dEntity*& picked)
{
    input = BlockAccess(context).Find<OXInputManager>(INPUT_MANAGER_GUID);
    OXRenderContext* renderContext = context.Context ? context.Context->GetPlayerRenderContext() : nullptr;
    if (!input || !renderContext)
        return false;
    Nu2DVector mouse;
    input->GetMousePosition(&mouse, 0);
    NuRect window;
    renderContext->GetWindowRect(&window, 0);
    // The window's left and top are added before picking: a mouse at (10, 20) in a window at (100,
    // 50) picks at (110, 70).
    picked = renderContext->Pick2D(Nu2DVector(mouse.x + window.left, mouse.y + window.top));
    return true;
}

enum class Variant { WithMaterials, WithoutMaterials };

int RunPushButton(const OXBehaviorContext& context, Variant variant)
{
    BlockAccess block(context);
    OX2dEntity* target = OX2dEntity::Cast(context.Behavior->GetTarget());
    // With materials a missing target is waited for and looked up again next frame; without them
    // it is reported as an error.
    if (!target)
        return variant == Variant::WithMaterials ? BlockAccess::ActivateNextFrame : BlockAccess::TargetError;
    // On forgets the earlier state, so a mouse already resting on the button fires Roll Over again
    // and a button already held counts as a new press.
    if (block.Take(OnInput)) {
        block.SetLocal(HoverLocal, 0);
        block.SetLocal(ButtonLocal, 0);
    }
    // Tested after On, so Off wins when both arrive in one execution. It fires no output.
    if (block.Take(OffInput))
        return BlockAccess::Done;
    OXInputManager* input = nullptr;
    OX2dEntity* picked = nullptr;
    // The locals stay untouched here, so the next frame that can look is compared with the last
    // one that could.
    if (!MouseOver(context, input, picked))
        return BlockAccess::ActivateNextFrame;
    bool over = picked == target;
    // A hidden cursor counts as being off the button, so hiding it while hovering fires Released.
    if (variant == Variant::WithoutMaterials)
        over = over && input->GetCursorVisibility();
    int hover = block.Local(HoverLocal, 0);
    bool buttonWasDown = block.BoolLocal(ButtonLocal, false);
    const std::vector<PushButtonEvent> events = PushButtonStep(hover, buttonWasDown, over, input->IsMouseButtonDown(0));
    block.SetLocal(HoverLocal, hover);
    block.SetLocal(ButtonLocal, buttonWasDown ? 1 : 0);
    for (PushButtonEvent event : events) {
        if (variant == Variant::WithoutMaterials && event == PushButtonEvent::MouseUp)
            continue;
        block.Fire(static_cast<int>(event));
        if (variant == Variant::WithoutMaterials)
            continue;
        // Indexed by event value. MouseUp goes back to the roll-over material because it arises
        // only while the mouse is still over the button.
        static constexpr int MaterialOf[] = { ReleasedMaterial, RollOverMaterial, PressedMaterial, RollOverMaterial };
        OXObject* material = context.Behavior->GetInputParameterObject(MaterialOf[static_cast<int>(event)]);
        target->SetMaterial(dynamic_cast<OXMaterial*>(material));
    }
    return BlockAccess::ActivateNextFrame;
}

int RunPushButtonWithMaterials(const OXBehaviorContext& context) { return RunPushButton(context, Variant::WithMaterials); }
int RunPushButtonWithoutMaterials(const OXBehaviorContext& context)
{
    return RunPushButton(context, Variant::WithoutMaterials);
}

// The three shared outputs come before the caller's declarations, which gives an added "Mouse Up"
// index 3, the value of MouseUp. The two locals follow the order of HoverLocal and ButtonLocal.
template <class Declare>
OXERROR MakePushButtonPrototype(OXBehaviorPrototype** result, const char* name, Declare&& declare)
{
    return MakeBlockPrototype(result, name, [&](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Released");
        prototype.DeclareOutput("Roll Over");
        prototype.DeclareOutput("Mouse Down");
        declare(prototype);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_INT, "0");
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BOOL, "FALSE");
        prototype.SetBehaviorFlags(TargetableBlock);
    });
}

} // namespace

std::vector<PushButtonEvent> PushButtonStep(int& hover, bool& buttonWasDown, bool over, bool down)
{
    std::vector<PushButtonEvent> events;
    const int next = over ? 1 : 0;
    bool edge = false;
    // The button memory follows presses made off the button too, so pressing outside and dragging
    // in gives RollOver but no MouseDown.
    if (down != buttonWasDown) {
        buttonWasDown = down;
        edge = true;
    }
    if (next != hover) {
        events.push_back(next ? PushButtonEvent::RollOver : PushButtonEvent::Released);
        hover = next;
    }
    // Comes after the hover change: entering and pressing in one frame gives RollOver, then
    // MouseDown. Leaving and releasing in one frame gives just Released.
    if (edge && next)
        events.push_back(down ? PushButtonEvent::MouseDown : PushButtonEvent::MouseUp);
    return events;
}

OXERROR CreatePushButtonPrototype(OXBehaviorPrototype** result)
{
    return MakePushButtonPrototype(result, "BF PushButton", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareOutput("Mouse Up");
        prototype.DeclareInParameter("Released Material", OXTYPE_MATERIAL);
        prototype.DeclareInParameter("Pressed Material", OXTYPE_MATERIAL);
        prototype.DeclareInParameter("RollOver Material", OXTYPE_MATERIAL);
        prototype.SetFunction(RunPushButtonWithMaterials);
    });
}

OXERROR CreatePushButton2Prototype(OXBehaviorPrototype** result)
{
    return MakePushButtonPrototype(result, "BF PushButton2", [](OXBehaviorPrototype& prototype) {
        prototype.SetFunction(RunPushButtonWithoutMaterials);
    });
}
