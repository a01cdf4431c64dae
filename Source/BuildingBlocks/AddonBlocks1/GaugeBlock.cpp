/*
 * Shows a 2D entity as a progress bar by resizing it every frame. Each frame is computed from a
 * rectangle saved beforehand, not from the entity's current one, so rounding and earlier frames do
 * not add up. Gauge handles the inputs and draws, while GaugeCallback restores the entity when the
 * block is detached, reset or stopped and follows a change of target. Blocks older than
 * GaugeVersion save the rectangle when attached; later ones save it on "On" and keep the active
 * and paused states in two further locals.
 */
#include "GaugeBlock.h"

#include <cmath>
#include <utility>

#include "AddonTextures.h"
#include "BlockAccess.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterLocal.h"
#include "OXScene.h"
#include "OXSprite.h"

namespace {

constexpr OXGUID SpriteTextAlignmentType(0x6E49509A, 0x2F067425);
constexpr OXGUID TwoDEntityType(0x181671E3, 0x1BDC1503);

enum GaugeInputs { OnInput = 0, OffInput, PauseInput };
enum GaugeOutputs { ExitOnOutput = 0, ExitOffOutput, ExitPauseOutput };
enum GaugeParameters { ProgressionParameter = 0, OrientationParameter, StretchParameter };
// The first three follow the order of the prototype's local declarations. The fourth is not
// declared there: FollowTarget creates it at run time, and its index equals the number of declared
// locals.
enum GaugeLocals { SavedRectLocal = 0, ActiveLocal, PausedLocal, PreviousTargetLocal };
// The first version kept the previous target beside the rectangle.
constexpr int FirstVersionPreviousLocal = 1;

// Values of the "Orientation" input. ComputeGaugeBar matches them both as whole values and as
// bits.
enum Orientation { Center = 1, Left = 2, Right = 4, Top = 8, Bottom = 16, VCenter = 32, HCenter = 64 };

OX2dEntity* AsEntity2d(OXObject* object)
{
    return OXIsChildClassOf(object, Addon2dEntityClass) ? OX2dEntity::Cast(object) : nullptr;
}

OXSprite* AsSprite(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_SPRITE) ? dynamic_cast<OXSprite*>(object) : nullptr;
}

// Reads the rectangle in the units the entity works in; SetEntityRect makes the same choice, so a
// saved rectangle goes back in the units it was taken in as long as the entity's mode stays the
// same.
NuRect EntityRect(OX2dEntity& entity)
{
    NuRect rect;
    if (entity.IsHomogeneous())
        entity.GetHomogeneousRect(rect);
    else
        entity.GetRect(rect);
    return rect;
}

void SetEntityRect(OX2dEntity& entity, const NuRect& rect)
{
    if (entity.IsHomogeneous())
        entity.SetHomogeneousRect(rect, 0);
    else
        entity.SetRect(rect, 0);
}

// For an object that is not a 2D entity the rectangle saved earlier stays in place.
void SaveRect(OXBehavior& behavior, OXObject* object)
{
    if (OX2dEntity* entity = AsEntity2d(object)) {
        const NuRect rect = EntityRect(*entity);
        behavior.SetLocalParameterValue(SavedRectLocal, &rect, static_cast<int>(sizeof(rect)));
    }
}

void SetState(BlockAccess& block, int active, int paused)
{
    block.SetLocal(ActiveLocal, active);
    block.SetLocal(PausedLocal, paused);
}

// Draws one frame and asks for the next. A target that is no 2D entity ends the block's activity;
// a hidden one is left untouched, but the block stays active and carries on once it is visible.
int Draw(BlockAccess& block)
{
    OXObject* target = block.TargetObject();
    OX2dEntity* entity = AsEntity2d(target);
    if (!entity)
        return BlockAccess::Done;
    if (!target->IsVisible())
        return BlockAccess::ActivateNextFrame;
    const NuRect saved = block.Local<NuRect>(SavedRectLocal, NuRect());
    const float progression = block.Input<float>(ProgressionParameter, 0.0f);
    const int orientation = block.Input<int>(OrientationParameter, 0);
    const bool stretch = block.BoolInput(StretchParameter, true);
    // A sprite's source rectangle is measured in its own width and height, that of other entities
    // from 0 to 1.
    float width = 1.0f;
    float height = 1.0f;
    if (OXSprite* sprite = AsSprite(target)) {
        width = static_cast<float>(sprite->GetWidth());
        height = static_cast<float>(sprite->GetHeight());
    }
    const GaugeBar bar = ComputeGaugeBar(saved, progression, orientation, width, height);
    if (stretch) {
        // Stretched, the whole picture is squeezed into the bar; otherwise the bar shows just the
        // matching part of it.
        entity->UseSourceRect(0);
    } else {
        entity->UseSourceRect(1);
        entity->SetSourceRect(bar.Source);
    }
    SetEntityRect(*entity, bar.Rect);
    return BlockAccess::ActivateNextFrame;
}

// Tests "Off", then "On", then "Pause/Resume", and returns after the first one found, so "Off"
// wins when several arrive together. With no input it is a frame Draw asked for earlier.
int Gauge(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // The older path has no active or paused state: it draws whenever it runs without "Off", and
    // "Off" stops it with the bar left as it is.
    if (block.Version() < GaugeVersion) {
        if (block.Take(OffInput)) {
            block.Fire(ExitOffOutput);
            return BlockAccess::Done;
        }
        if (block.Take(OnInput))
            block.Fire(ExitOnOutput);
        return Draw(block);
    }
    OXObject* target = block.TargetObject();
    int active = block.Local<int>(ActiveLocal, 0);
    int paused = block.Local<int>(PausedLocal, 0);
    if (block.Take(OffInput)) {
        block.Fire(ExitOffOutput);
        if (active) {
            RestoreGaugeEntity(block.Behavior(), target);
            SetState(block, 0, 0);
        }
        return BlockAccess::Done;
    }
    if (block.IsActive(OnInput)) {
        block.Fire(ExitOnOutput);
        block.Consume(OnInput);
        // The rectangle is saved only on the change to active. Saving again while the bar runs
        // would take the shortened bar for the full size. "On" during a pause therefore leaves the
        // block paused.
        if (!active) {
            SaveRect(block.Behavior(), target);
            active = 1;
            paused = 0;
            SetState(block, active, paused);
        }
        return paused ? BlockAccess::Done : Draw(block);
    }
    if (block.Take(PauseInput)) {
        block.Fire(ExitPauseOutput);
        if (!active)
            return BlockAccess::Done;
        paused = !paused;
        block.SetLocal(PausedLocal, paused);
        // A pause ends the requests for further frames, and the bar stays as last drawn; resuming
        // draws at once.
        return paused ? BlockAccess::Done : Draw(block);
    }
    if (!active || paused)
        return BlockAccess::Done;
    return Draw(block);
}

// The target the block had before its target parameter changed, kept in a
// local of its own while it has a target parameter; null when nothing
// changed.
struct TargetChange
{
    bool Changed = false;
    OXObject* Previous = nullptr;
};

// The number of locals tells whether a previous target is kept. For the current version, 3 means
// none: the block has worked on its owner, so the owner is the previous target, and a local is
// added for the new one. 4 means the local exists and is compared with the current target. When
// the target parameter is gone, the local is read a last time and removed. Any other count reports
// no change.
TargetChange FollowTarget(OXBehavior& behavior, OXObject* current, int previousLocal)
{
    TargetChange change;
    const int count = behavior.GetLocalParameterCount();
    OXContext* context = behavior.GetOXContext();
    if (behavior.GetTargetParameter()) {
        if (count == previousLocal) {
            change.Previous = AsEntity2d(behavior.GetOwner());
            if (!behavior.CreateLocalParameter("", TwoDEntityType))
                return change;
            behavior.SetLocalParameterObject(previousLocal, current);
        } else if (count == previousLocal + 1) {
            change.Previous = behavior.GetLocalParameterObject(previousLocal);
            if (change.Previous == current)
                return change;
            behavior.SetLocalParameterObject(previousLocal, current);
        } else {
            return change;
        }
    } else {
        if (count != previousLocal + 1)
            return change;
        change.Previous = behavior.GetLocalParameterObject(previousLocal);
        // The local must go, not just be emptied, since its presence is what the count above
        // tests.
        if (OXParameterLocal* removed = behavior.RemoveLocalParameter(previousLocal); removed && context)
            context->DestroyObject(removed);
    }
    change.Changed = change.Previous != current;
    return change;
}

int GaugeCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    OXObject* target = block.TargetObject();
    // While the context clears everything, the entity is not restored.
    const bool clearing = block.Context() && block.Context()->IsInClearAll();
    const uint32_t message = context.CallbackMessage;
    if (block.Version() < GaugeVersion) {
        switch (message) {
        case OXCB_ATTACH:
            SaveRect(behavior, target);
            break;
        case OXCB_DETACH:
        case OXCB_RESET:
        case OXCB_LOAD:
        case OXCB_DEACTIVATESCRIPT:
            if (!clearing)
                RestoreGaugeEntity(behavior, target);
            break;
        case OXCB_EDITED:
            if (const TargetChange change = FollowTarget(behavior, target, FirstVersionPreviousLocal); change.Changed) {
                RestoreGaugeEntity(behavior, change.Previous);
                SaveRect(behavior, target);
            }
            break;
        default:
            break;
        }
        return OX_OK;
    }
    const int active = block.Local<int>(ActiveLocal, 0);
    switch (message) {
    case OXCB_ATTACH:
    // After attaching or loading, the block starts inactive, so a bar needs a new "On".
    case OXCB_LOAD:
        SetState(block, 0, 0);
        break;
    case OXCB_DETACH:
    case OXCB_RESET:
    case OXCB_DEACTIVATESCRIPT:
        // Only an active block has changed the entity, so an inactive one leaves it as it is.
        if (active && !clearing) {
            RestoreGaugeEntity(behavior, target);
            SetState(block, 0, 0);
        }
        break;
    case OXCB_EDITED:
        // FollowTarget runs even while inactive, which keeps the remembered target current; just
        // the restoring and saving depend on the active state.
        if (const TargetChange change = FollowTarget(behavior, target, PreviousTargetLocal);
            change.Changed && active) {
            RestoreGaugeEntity(behavior, change.Previous);
            SaveRect(behavior, target);
        }
        break;
    default:
        break;
    }
    return OX_OK;
}

} // namespace

// Scales the saved rectangle about an edge or its centre. For edges 10 to 110 and a progression of
// 0.25, Right gives 10 to 35, and HCenter starts at 10 + 0.75 * 100 / 2 = 47.5 and ends at 72.5.
// Left has a negative scale and runs from the left edge outwards, 10 to -15, which the swap below
// turns into -15 to 10. A value that matches no case keeps the full rectangle.
GaugeBar ComputeGaugeBar(const NuRect& saved, float progression, int orientation, float pictureWidth,
                         float pictureHeight)
{
    const float width = saved.right - saved.left;
    const float height = saved.bottom - saved.top;
    const float p = progression;
    float sx = 1.0f;
    float sy = 1.0f;
    float x0 = saved.left;
    float y0 = saved.top;
    switch (orientation) {
    case Center:
        sx = sy = p;
        x0 = saved.left + (1.0f - p) * width / 2.0f;
        y0 = saved.top + (1.0f - p) * height / 2.0f;
        break;
    case Left:
        sx = -p;
        break;
    case Right:
        sx = p;
        break;
    case Top:
        sy = -p;
        break;
    case Bottom:
        sy = p;
        break;
    case VCenter:
        sy = p;
        y0 = saved.top + (1.0f - p) * height / 2.0f;
        break;
    case HCenter:
        sx = p;
        x0 = saved.left + (1.0f - p) * width / 2.0f;
        break;
    default:
        break;
    }
    GaugeBar bar;
    bar.Rect = NuRect(x0, y0, x0 + sx * width, y0 + sy * height);
    if (bar.Rect.left > bar.Rect.right)
        std::swap(bar.Rect.left, bar.Rect.right);
    if (bar.Rect.top > bar.Rect.bottom)
        std::swap(bar.Rect.top, bar.Rect.bottom);
    float sourceLeft = 0.0f;
    float sourceTop = 0.0f;
    // Centred bars take the middle of the picture: for HCenter at 0.25 and a picture 64 wide, the
    // source runs from 0.75 * 64 / 2 = 24 to 40. The other orientations start at 0.
    if (orientation & VCenter)
        sourceTop = (1.0f - sy) * pictureHeight / 2.0f;
    if (orientation & HCenter)
        sourceLeft = (1.0f - sx) * pictureWidth / 2.0f;
    if (orientation & Center) {
        sourceTop += (1.0f - sy) * pictureHeight / 2.0f;
        sourceLeft += (1.0f - sx) * pictureWidth / 2.0f;
    }
    // The absolute value undoes the negative scales of Left and Top, which apply to the direction
    // of the bar and not to the size of the picture part.
    bar.Source = NuRect(sourceLeft, sourceTop, std::fabs(sx) * pictureWidth + sourceLeft,
                        std::fabs(sy) * pictureHeight + sourceTop);
    return bar;
}

// Prefers the entity's initial state in the current scene, which brings back more than its
// rectangle, and falls back on the saved rectangle when there is none.
void RestoreGaugeEntity(OXBehavior& behavior, OXObject* object)
{
    OX2dEntity* entity = AsEntity2d(object);
    if (!entity)
        return;
    OXContext* context = behavior.GetOXContext();
    if (OXScene* scene = context ? context->GetCurrentScene() : nullptr) {
        if (entity->IsInScene(scene)) {
            if (OXStateChunk* initial = scene->GetObjectInitialValue(entity)) {
                entity->Load(initial, nullptr);
                return;
            }
        }
    }
    NuRect saved;
    if (behavior.GetLocalParameterValue(SavedRectLocal, &saved) != OX_OK)
        return;
    // Edges that add up to zero count as no rectangle saved, and the entity is left alone.
    if (saved.left + saved.top + saved.right + saved.bottom == 0.0f)
        return;
    entity->UseSourceRect(0);
    SetEntityRect(*entity, saved);
    // Gives entities other than sprites the full source again, in the 0 to 1 range Draw uses for
    // them.
    if (!AsSprite(object))
        entity->SetSourceRect(NuRect(0.0f, 0.0f, 1.0f, 1.0f));
}

OXERROR CreateGaugePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(
        result, "Gauge",
        [](OXBehaviorPrototype& prototype) {
            prototype.DeclareInput("On");
            prototype.DeclareInput("Off");
            prototype.DeclareInput("Pause/Resume");
            prototype.DeclareOutput("Exit On");
            prototype.DeclareOutput("Exit Off");
            prototype.DeclareOutput("Exit Pause/Resume");
            prototype.DeclareInParameter("Bar Progression", OXTYPE_PERCENTAGE, "100");
            prototype.DeclareInParameter("Orientation", SpriteTextAlignmentType, "4");
            prototype.DeclareInParameter("Stretch", OXTYPE_BOOL, "TRUE");
            // These three locals are found by position. Another one declared here would shift
            // PreviousTargetLocal and the counts FollowTarget compares.
            prototype.DeclareLocalParameter("", OXTYPE_RECT);
            prototype.DeclareLocalParameter("", OXTYPE_BOOL);
            prototype.DeclareLocalParameter("", OXTYPE_BOOL);
            prototype.SetBehaviorFlags(TargetableBlock);
            prototype.SetFunction(Gauge);
            prototype.SetBehaviorCallbackFct(GaugeCallback, AllCallbackMessages);
        },
        0);
}
