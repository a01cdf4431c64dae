/*
 * Runs a block whose small balls orbit the target until the ball comes near, then fly apart and
 * are drawn into that ball. RunExtra handles the inputs, and RunStep picks one step per frame by
 * the Status local: WaitStep, FlyAwayStep or CollectStep, each of which moves the status on when
 * its part is over. Initialize has to build the small ball list before a step can work, and
 * Release drops it. What lasts between frames lives in the block's locals and in that list, as the
 * Extra object is made anew for each call.
 */
#include "Extra.h"

#include <cstring>
#include <memory>

#include "BlockAccess.h"
#include "BlockRecords.h"
#include "NuMatrix.h"
#include "OX3dEntity.h"
#include "OXBeObject.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXGroup.h"
#include "OXScene.h"
#include "OXSceneParameterTypes.h"

namespace {

enum Inputs { OnInput = 0, OffInput, InitializeInput };
enum Outputs { ActivatedOutput = 0, HitOutput, ReadyOutput };
// The values are positions, so they have to follow the order of the DeclareInParameter calls in
// CreateExtraPrototype. The other enums here depend on their declarations in the same way.
enum Parameters {
    BallParameter = 0,
    SmallBallCountParameter,
    ActivationDistanceParameter,
    CollectDistanceParameter,
    RotationSpeedParameter,
    AwayForceParameter,
    AwayDampingParameter,
    ForceParameter,
    DampingParameter,
    ForceWidthParameter,
    FlyAwayTimeParameter,
    HitFrameGroupParameter,
    FlyingExtraParameter,
    ExactnessFrameDelayParameter,
};
enum OutputParameters { CurrentHitsOutput = 0 };
// The setting is declared after the eleven locals and shares their numbering, which makes it
// number 11. A new local has to go into both places before it.
enum Locals {
    ActivationStatusLocal = 0,
    SmallBallListLocal,
    ShadowObjectLocal,
    CenterObjectLocal,
    StatusLocal,
    InitializedLocal,
    TimeCounterLocal,
    BallCounterLocal,
    TimeValueLocal,
    NextCheckLocal,
    AwayPositionLocal,
    ExactnessSetting,
};
// The normal course is upwards from Waiting to Collected. Collected has no step of its own:
// RunStep then moves nothing and only keeps the block active.
enum Status { NotInitialized = -1, Waiting = 0, FlyingAway = 1, Collecting = 2, Collected = 3 };

constexpr int Succeeded = 0;
// The small balls are told apart by a single digit from '1' to '9' in their names.
constexpr int MaximumSmallBalls = 9;
// The distance from the target at which ExtraOrbitStep holds a small ball.
constexpr float OrbitRadius = 2.0f;

// One small ball. There is no stored velocity: the steps derive it from the current and the
// previous position. A collected ball is only marked inactive and its node stays, so that the
// places of the others in the list do not change. Freeing a node leaves its billboard entity
// alone.
struct SmallBallNode
{
    SmallBallNode* Next = nullptr;
    OX3dEntity* Billboard = nullptr;
    NuVector PreviousPosition;
    float Force = 0.0f;
    bool Active = true;
};

void FreeList(SmallBallNode* node)
{
    while (node) {
        // Read before the delete, as the node is gone afterwards.
        SmallBallNode* next = node->Next;
        delete node;
        node = next;
    }
}

struct SmallBallListFree
{
    void operator()(SmallBallNode* first) const { FreeList(first); }
};

// The lists belong to the library's records of each context, not to the
// blocks' locals: the engine tells a block nothing when it is destroyed or
// its context cleared or closed, and the records are freed then. The local
// keeps the address for the block's saved layout, but is never followed.
struct SmallBallList
{
    std::unique_ptr<SmallBallNode, SmallBallListFree> First;
};
using SmallBallLists = BlockRecords<SmallBallList>;
constexpr OXGUID SmallBallListsGuid(0x0F5C0A11, 0x42457874);

// With create false this is a plain lookup, and callers take a null result to mean that no lists
// are held.
SmallBallLists* ListsOf(OXContext* context, bool create)
{
    return SmallBallLists::Of(context, SmallBallListsGuid, "BF Extra Lists", create);
}

class Extra
{
public:
    explicit Extra(const OXBehaviorContext& context) : block(context) {}

    BlockAccess block;

    OXContext* Context() const { return block.Context(); }
    OXScene* Scene() const { return Context() ? Context()->GetCurrentScene() : nullptr; }
    // Looked up by behavior on each call, never through the local. Null means that the block has
    // no list.
    SmallBallNode* List() const
    {
        SmallBallLists* lists = ListsOf(Context(), false);
        SmallBallList* list = lists ? lists->Find(block.Behavior()) : nullptr;
        return list ? list->First.get() : nullptr;
    }
    // The list the block holds from now on; the one it held is freed.
    void SetList(SmallBallNode* first)
    {
        // Records are created only when there is a list to store. The call takes ownership of
        // first in either case: without records the list is freed here and the local becomes null,
        // so the caller must not free it.
        if (SmallBallLists* lists = ListsOf(Context(), first != nullptr)) {
            if (first)
                lists->Store(block.Behavior()).First.reset(first);
            else
                lists->Forget(block.Behavior());
        } else {
            FreeList(first);
            first = nullptr;
        }
        block.SetLocal(SmallBallListLocal, first);
    }
    int GetStatus() const { return block.Local(StatusLocal, static_cast<int>(NotInitialized)); }
    void SetStatus(int status) { block.SetLocal(StatusLocal, status); }
    bool Flying() const { return block.BoolInput(FlyingExtraParameter, false); }
    OX3dEntity* LocalEntity(int local) const
    {
        return OX3dEntity::Cast(block.Behavior().GetLocalParameterObject(local));
    }

    void Print(const char* text) const
    {
        if (Context())
            Context()->OutputToConsole(text, 0);
    }
    void PrintBeep(const char* text) const
    {
        if (Context())
            Context()->OutputToConsole(text, 1);
    }

    // Script 0 of the object's first child; a child without one is named in
    // the site's message, and the block goes on.
    OXBehavior* FrameScript(OX3dEntity* object, const char* message) const
    {
        // A missing object or child gives null without a message; only a child without a script is
        // reported.
        OX3dEntity* frame = object ? object->GetChild(0) : nullptr;
        if (!frame)
            return nullptr;
        OXBehavior* script = frame->GetScript(0);
        // The message has to contain exactly one %s, which takes the child's name.
        if (!script && Context())
            Context()->OutputToConsoleEx(message, frame->GetName() ? frame->GetName() : "");
        return script;
    }
    void ActivateFrame(OX3dEntity* object, const char* message) const
    {
        if (OXBehavior* script = FrameScript(object, message); script && Scene())
            Scene()->Activate(script, 1);
    }
    void DeactivateFrame(OX3dEntity* object, const char* message) const
    {
        if (OXBehavior* script = FrameScript(object, message); script && Scene())
            Scene()->DeActivate(script);
    }

    int Initialize();
    int Release();
    int Activate();
    int Deactivate();
    int WaitStep();
    int FlyAwayStep();
    int CollectStep();

private:
    int BuildList(int count);
};

NuVector WorldPosition(OX3dEntity& entity)
{
    NuVector position;
    entity.GetPosition(&position);
    return position;
}

void Show(OXObject* object, bool visible)
{
    if (object)
        object->Show(visible ? OX_SHOW : OX_HIDE);
}

// The first child whose name has the text at the position, the name being
// longer than the given length.
OX3dEntity* ChildNamed(OX3dEntity& parent, size_t longerThan, size_t position, const char* text)
{
    // The length test keeps name + position inside the string, so longerThan must not be less than
    // position. With 14, 14 and "Floor", a name of 14 characters is passed over and a longer one
    // is compared from index 14. Only the text's own length is compared, so the name may go on
    // after it.
    for (int index = 0; index < parent.GetChildrenCount(); ++index) {
        OX3dEntity* child = parent.GetChild(index);
        const char* name = child ? child->GetName() : nullptr;
        if (name && std::strlen(name) > longerThan && std::strncmp(name + position, text, std::strlen(text)) == 0)
            return child;
    }
    return nullptr;
}

// Makes the block ready to wait. A list that is waiting, collecting or collected is kept and
// counts as success; one that is flying away is released first and then built anew. Entities are
// looked up by name among the target's children, and the first one missing ends the attempt with
// an error.
int Extra::Initialize()
{
    OXScene* scene = Scene();
    if (!scene)
        return BlockAccess::ParameterError;
    const int status = GetStatus();
    if (status == NotInitialized && List()) {
        // A list without its status is built again.
        SetList(nullptr);
    } else if (status == FlyingAway) {
        if (Release() != Succeeded)
            return BlockAccess::ParameterError;
    } else if (List()) {
        return Succeeded;
    }
    int count = block.Input(SmallBallCountParameter, 6);
    // Held to 1 through 9: 0 becomes 1 and 12 becomes 9. BuildList divides by the count and makes
    // a digit from it, so both ends matter.
    count = count <= 0 ? 1 : count > MaximumSmallBalls ? MaximumSmallBalls : count;
    // CollectStep counts this down to 0 to know when the last ball is in.
    block.SetLocal(BallCounterLocal, count);
    OX3dEntity* extra = block.Target();
    if (!extra)
        return BlockAccess::TargetError;
    const bool flying = Flying();
    OX3dEntity* glow = ChildNamed(*extra, 14, 14, "Floor");
    OX3dEntity* center = ChildNamed(*extra, 14, 14, "Ball0");
    // The center is required, while the glow may be missing for a flying extra. In that case its
    // message is printed only if the center is missing too.
    if (!center || (!glow && !flying)) {
        if (!glow && (!flying || !center))
            Print("There is no Floorglowobject in hirachy!");
        if (!center)
            Print("There is no Centerbillboard in hirachy!");
        return BlockAccess::ParameterError;
    }
    // May store null for a flying extra; the later calls skip the glow then, and Show accepts
    // null.
    block.Behavior().SetLocalParameterObject(ShadowObjectLocal, glow);
    block.Behavior().SetLocalParameterObject(CenterObjectLocal, center);
    if (glow) {
        scene->DeActivate(glow);
        Show(glow, false);
    }
    OX3dEntity* centerFrame = center->GetChild(0);
    if (!centerFrame) {
        Print("There is no Frame at Centerbillboard.");
        return BlockAccess::ParameterError;
    }
    OXBehavior* centerScript = centerFrame->GetScript(0);
    if (!centerScript) {
        Print("There is no Script at Centerbillboard frame.");
        return BlockAccess::ParameterError;
    }
    // The center's script is stopped before the center is hidden; WaitStep starts it when the ball
    // comes near.
    scene->DeActivate(centerScript);
    Show(center, false);
    return BuildList(count);
}

// Builds the whole list or none of it. The list, the Initialized local and the Waiting status are
// set only after the last ball was found, so a failed attempt does not count as initialized.
int Extra::BuildList(int count)
{
    OX3dEntity* extra = block.Target();
    const float step = block.Input(ForceWidthParameter, 0.06f) / static_cast<float>(count);
    // Starts one step low because the loop adds the step before using it. With six balls, force
    // 0.06 and width 0.06, the step is 0.01, the start is 0.05 and the balls get 0.06, 0.07 and so
    // on up to 0.11.
    float force = block.Input(ForceParameter, 0.06f) - step;
    SmallBallNode* first = nullptr;
    // Points at the link to fill next, so nodes are appended and the list follows the digits.
    // WaitStep and CollectStep use a node's place in the list to choose its orbit axis and its hit
    // frame.
    SmallBallNode** last = &first;
    for (int ball = 0; ball < count; ++ball) {
        // The first ball looks for '1' and the ninth for '9', at index 18 of the child's name.
        const char digit[2] = { static_cast<char>('1' + ball), 0 };
        OX3dEntity* billboard = ChildNamed(*extra, 18, 18, digit);
        const char* failure = nullptr;
        OX3dEntity* frame = billboard ? billboard->GetChild(0) : nullptr;
        OXBehavior* script = frame ? frame->GetScript(0) : nullptr;
        if (!billboard)
            failure = "Missing one or more Billboards.";
        else if (!frame)
            failure = "There is no Frame at one of the Billboards.";
        else if (!script)
            failure = "There is no Script at one of the Billboardframes.";
        if (failure) {
            Print(failure);
            // These nodes have not been passed to SetList yet, so they have to be freed here.
            FreeList(first);
            return BlockAccess::ParameterError;
        }
        Scene()->DeActivate(script);
        Show(billboard, false);
        force += step;
        auto* node = new SmallBallNode;
        node->Billboard = billboard;
        node->PreviousPosition = WorldPosition(*billboard);
        node->Force = force;
        *last = node;
        last = &node->Next;
        script->Activate(0, 0);
    }
    SetList(first);
    // Refills the countdown that FlyAwayStep uses up.
    block.SetLocal(TimeCounterLocal, block.Input(FlyAwayTimeParameter, 1000.0f));
    block.SetLocal(InitializedLocal, 1);
    SetStatus(Waiting);
    return Succeeded;
}

// Undoes the initialization: the billboards are shown again, collected ones included, and the list
// is freed. Without a list only the two locals are reset, and no scene is needed for that.
int Extra::Release()
{
    if (SmallBallNode* node = List()) {
        if (!Scene())
            return BlockAccess::ParameterError;
        for (; node; node = node->Next) {
            DeactivateFrame(node->Billboard, "4Script not found %s");
            DeactivateFrame(node->Billboard, "5Script not found %s");
            Show(node->Billboard, true);
        }
        // Has to follow the loop, as it frees the nodes the loop walks.
        SetList(nullptr);
    }
    block.SetLocal(InitializedLocal, 0);
    SetStatus(NotInitialized);
    return Succeeded;
}

// Shows the parts and starts the small balls' scripts. The status is not touched, so an On after
// an Off goes on with the step that was interrupted.
int Extra::Activate()
{
    if (!List() || !Scene())
        return BlockAccess::ParameterError;
    Show(LocalEntity(CenterObjectLocal), true);
    if (!Flying())
        Show(LocalEntity(ShadowObjectLocal), true);
    for (SmallBallNode* node = List(); node; node = node->Next) {
        ActivateFrame(node->Billboard, "8Script not found %s");
        Show(node->Billboard, true);
        ActivateFrame(node->Billboard, "8Script not found %s");
    }
    return Succeeded;
}

// Hides the parts and stops their scripts but, unlike Release, keeps the list, the status and the
// Initialized local for a later On.
int Extra::Deactivate()
{
    if (!List() || !Scene())
        return BlockAccess::ParameterError;
    OX3dEntity* center = LocalEntity(CenterObjectLocal);
    DeactivateFrame(center, "9Script not found %s");
    Show(center, false);
    if (!Flying())
        Show(LocalEntity(ShadowObjectLocal), false);
    for (SmallBallNode* node = List(); node; node = node->Next) {
        DeactivateFrame(node->Billboard, "11Script not found %s");
        Show(node->Billboard, false);
        DeactivateFrame(node->Billboard, "12Script not found %s");
        DeactivateFrame(node->Billboard, "13Script not found %s");
    }
    return Succeeded;
}

// Turns the small balls while the ball is out of range. Once it is in range, switches to
// FlyingAway and prepares what that step needs.
int Extra::WaitStep()
{
    OX3dEntity* extra = block.Target();
    if (!extra)
        return BlockAccess::TargetError;
    OX3dEntity* ball = block.EntityInput(BallParameter);
    if (!ball)
        return BlockAccess::ParameterError;
    const NuVector ballPosition = WorldPosition(*ball);
    const float distance = block.Input(ActivationDistanceParameter, 2.0f);
    // Squares are compared, which saves a root: a distance of 2 is tested as 4. A ball exactly at
    // the distance already activates the extra.
    if ((ballPosition - WorldPosition(*extra)).SquareMagnitude() > distance * distance) {
        // Scaled by the sampled frame time to keep the speed even: 5 times 0.02 turns by 0.1 in a
        // frame.
        const float angle = block.Input(RotationSpeedParameter, 5.0f) * block.Local(TimeValueLocal, 0.0f);
        if (!List())
            return BlockAccess::ParameterError;
        int index = 0;
        for (SmallBallNode* node = List(); node; node = node->Next, ++index) {
            NuVector position;
            // Read and written relative to the target, so the orbit moves along with it.
            node->Billboard->GetPosition(&position, extra);
            const NuVector turned = ExtraOrbitStep(position, ExtraOrbitAxis(index), angle);
            node->Billboard->SetPosition(&turned, extra);
        }
        return Succeeded;
    }
    // From the next frame on RunStep calls FlyAwayStep, so what follows runs once per flight.
    SetStatus(FlyingAway);
    if (!Scene())
        return BlockAccess::ParameterError;
    if (!Flying())
        Show(LocalEntity(ShadowObjectLocal), false);
    if (OX3dEntity* center = LocalEntity(CenterObjectLocal)) {
        DeactivateFrame(center, "14Script not found %s");
        Show(center, false);
        // Only the center itself disappears. Its first child is shown separately and that child's
        // script, just stopped, is started again.
        Show(center->GetChild(0), true);
        ActivateFrame(center, "15Script not found %s");
    }
    if (!List())
        return BlockAccess::ParameterError;
    // Orbiting moves the balls without updating this field. Unless it is renewed, the first
    // FlyAwayStep would take the whole way since initialization for one frame's movement.
    for (SmallBallNode* node = List(); node; node = node->Next)
        node->PreviousPosition = WorldPosition(*node->Billboard);
    block.SetOutput(CurrentHitsOutput, 1);
    block.Fire(ActivatedOutput);
    // The point is fixed now and does not follow the ball. FlyAwayStep lowers it by another 3.
    block.SetLocal(AwayPositionLocal, ballPosition - NuVector(0.0f, 2.1f, 0.0f));
    return Succeeded;
}

// Drives the small balls away from the saved point until the countdown ends.
int Extra::FlyAwayStep()
{
    // Together with the 2.1 taken off in WaitStep the point lies 5.1 lower in y than the ball did:
    // a ball at 10 gives 4.9. Small balls above that point are pushed upwards.
    const NuVector away = block.Local(AwayPositionLocal, NuVector()) - NuVector(0.0f, 3.0f, 0.0f);
    const float remaining = block.Local(TimeCounterLocal, 0.0f) - block.DeltaTime();
    // The frame that uses up the time moves nothing. A counter of 1000 with frames of 20 gives 49
    // moves, and the 50th call switches to collecting.
    if (remaining <= 0.0f) {
        SetStatus(Collecting);
        return Succeeded;
    }
    block.SetLocal(TimeCounterLocal, remaining);
    const float push = block.Input(AwayForceParameter, 50.0f) * block.Local(TimeValueLocal, 0.0f);
    const float damping = block.Input(AwayDampingParameter, 0.5f);
    if (!List())
        return BlockAccess::ParameterError;
    for (SmallBallNode* node = List(); node; node = node->Next) {
        const NuVector position = WorldPosition(*node->Billboard);
        const NuVector previous = node->PreviousPosition;
        node->PreviousPosition = position;
        // The last frame's movement, damped, stands in for velocity, and the push grows with the
        // distance from the point. On one axis, position 4, previous 3, damping 0.5, point 0 and
        // push 0.1 give 4 + 0.5 + 0.4 = 4.9.
        const NuVector next = position + (position - previous) * damping + (position - away) * push;
        node->Billboard->SetPosition(&next);
    }
    return Succeeded;
}

// Pulls the remaining small balls towards the ball and takes in those that are close enough.
int Extra::CollectStep()
{
    // Tested before any ball is moved, so Ready fires in the step after the one that collected the
    // last ball, not together with its Hit.
    int remaining = block.Local(BallCounterLocal, 0);
    if (remaining <= 0) {
        SetStatus(Collected);
        block.Fire(ReadyOutput);
        return Succeeded;
    }
    OX3dEntity* ball = block.EntityInput(BallParameter);
    if (!ball)
        return BlockAccess::ParameterError;
    const NuVector ballPosition = WorldPosition(*ball);
    const float damping = block.Input(DampingParameter, 0.9f);
    if (!List() || !Scene())
        return BlockAccess::ParameterError;
    const float timeValue = block.Local(TimeValueLocal, 0.0f);
    auto* hitFrames = OXGroup::Cast(block.Behavior().GetInputParameterObject(HitFrameGroupParameter));
    int hits = 0;
    int index = 0;
    for (SmallBallNode* node = List(); node; node = node->Next, ++index) {
        // The loop still advances index for a collected ball, so the others keep their own hit
        // frames.
        if (!node->Active)
            continue;
        const NuVector position = WorldPosition(*node->Billboard);
        // The threshold is compared with the squared distance as it stands.
        const float threshold = block.Input(CollectDistanceParameter, 2.0f);
        // With the default of 2 a small ball is taken in from about 1.41 away, as 1.41 squared is
        // about 2.
        if ((ballPosition - position).SquareMagnitude() <= threshold) {
            ++hits;
            node->Active = false;
            block.SetLocal(BallCounterLocal, --remaining);
            DeactivateFrame(node->Billboard, "17Script not found %s");
            DeactivateFrame(node->Billboard, "18Script not found %s");
            Show(node->Billboard, false);
            // The hit frame is optional: without a group, with too few entries or with an entry
            // that is no 3D entity, the ball is collected without one.
            OX3dEntity* hitFrame =
                hitFrames && index < hitFrames->GetObjectCount() ? OX3dEntity::Cast(hitFrames->GetObjectA(index)) : nullptr;
            if (hitFrame) {
                // Moved to where the small ball was before its script is started.
                hitFrame->SetPosition(&position);
                OXBehavior* script = hitFrame->GetScript(0);
                if (!script && Context())
                    Context()->OutputToConsoleEx("19Script not found %s", hitFrame->GetName() ? hitFrame->GetName() : "");
                else if (script)
                    Scene()->Activate(script, 1);
            }
        } else {
            // The same movement as in FlyAwayStep, but drawn towards the ball's current position.
            // Each node has its own force, which gives the balls different pulls: 0.06 with a time
            // value of 0.02 covers 0.0012 of the distance in a frame, besides the damped movement.
            const NuVector previous = node->PreviousPosition;
            node->PreviousPosition = position;
            const NuVector next =
                position + (position - previous) * damping + (ballPosition - position) * (node->Force * timeValue);
            node->Billboard->SetPosition(&next);
        }
    }
    // Fired once per frame however many balls came in: two at once give one Hit with a count of 2.
    // The count is set first so that it is there when the output fires.
    if (hits > 0) {
        block.SetOutput(CurrentHitsOutput, hits);
        block.Fire(HitOutput);
    }
    return Succeeded;
}

// Renews the time value every few steps instead of in each one. With a delay of 2 the counter goes
// 2, 1, 0, and at 0 the frame time is sampled and the counter refilled. With the setting off, the
// value taken at On stays in use.
void SampleTime(Extra& extra)
{
    BlockAccess& block = extra.block;
    if (!block.BoolLocal(ExactnessSetting, true))
        return;
    int nextCheck = block.Local(NextCheckLocal, 0) - 1;
    // Only an exact 0 samples, so a counter that starts at 0 or less steps past it and the earlier
    // time value stays.
    if (nextCheck == 0) {
        block.SetLocal(TimeValueLocal, block.DeltaTime() * 0.001f);
        nextCheck = block.Input(ExactnessFrameDelayParameter, 2);
    }
    block.SetLocal(NextCheckLocal, nextCheck);
}

// Samples the time first, as the steps multiply by it, then runs the step for the current status.
int RunStep(Extra& extra)
{
    SampleTime(extra);
    int result = Succeeded;
    switch (extra.GetStatus()) {
    case Waiting:
        result = extra.WaitStep();
        break;
    case FlyingAway:
        result = extra.FlyAwayStep();
        break;
    case Collecting:
        result = extra.CollectStep();
        break;
    default:
        break;
    }
    // Whatever error a step returns, a missing target included, leaves here as ParameterError.
    if (result != Succeeded) {
        extra.PrintBeep("Couldn't execute the Extra.");
        return BlockAccess::ParameterError;
    }
    return BlockAccess::ActivateNextFrame;
}

// Off is tested before On, and On before Initialize, and each of them returns, so the earlier one
// wins when several are active. A call without an input carries on with the running step.
int RunExtra(const OXBehaviorContext& context)
{
    Extra extra(context);
    BlockAccess& block = extra.block;
    if (block.Take(OffInput)) {
        block.SetLocal(ActivationStatusLocal, 0);
        // The result is ignored, so an Off before initialization simply ends the block.
        extra.Deactivate();
        return BlockAccess::Done;
    }
    const bool initialized = block.BoolLocal(InitializedLocal, false);
    if (block.Take(OnInput)) {
        // On does a missing initialization itself, at the price of doing all the lookups in this
        // frame.
        if (!initialized) {
            extra.Print("Extra isn't initialized yet, this could slow all down.");
            if (extra.Initialize() != Succeeded) {
                extra.PrintBeep("Couldn't initialize the Extra.");
                return BlockAccess::ParameterError;
            }
        }
        block.SetLocal(ActivationStatusLocal, 1);
        // Sampled right away, because RunStep below already needs a time value and SampleTime may
        // not renew it for some frames.
        block.SetLocal(TimeValueLocal, block.DeltaTime() * 0.001f);
        if (block.BoolLocal(ExactnessSetting, true))
            block.SetLocal(NextCheckLocal, block.Input(ExactnessFrameDelayParameter, 2));
        if (extra.Activate() != Succeeded) {
            extra.PrintBeep("Couldn't activate the Extra.");
            return BlockAccess::ParameterError;
        }
        return RunStep(extra);
    }
    if (block.Take(InitializeInput)) {
        // An extra that is already set up is left alone and the block stays active; after a fresh
        // setup it ends and waits for On.
        if (initialized)
            return BlockAccess::ActivateNextFrame;
        if (extra.Initialize() != Succeeded) {
            extra.PrintBeep("Couldn't initialize the Extra.");
            return BlockAccess::ParameterError;
        }
        return BlockAccess::Done;
    }
    // Without a prior On, or after the state was dropped, there is no step to run.
    if (!block.BoolLocal(ActivationStatusLocal, false) || !initialized)
        return BlockAccess::ActivateNextFrame;
    return RunStep(extra);
}

// Resets the block's state without touching an entity, unlike Release. It is used on attach and
// load, when the locals may hold values that do not belong to a list in this context.
void ForgetState(Extra& extra)
{
    BlockAccess& block = extra.block;
    extra.SetList(nullptr);
    block.SetLocal(InitializedLocal, 0);
    block.SetLocal(StatusLocal, static_cast<int>(NotInitialized));
    block.SetLocal(ActivationStatusLocal, 0);
}

// Makes the inputs fit the setting: 14 with exactness, 13 without. The counts are checked first,
// so a repeated call changes nothing, and as the input is the last one, the numbers of the others
// stay the same.
void MatchFrameDelayInput(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    const bool exact = block.BoolLocal(ExactnessSetting, true);
    const int count = behavior.GetInputParameterCount();
    if (exact && count < ExactnessFrameDelayParameter + 1)
        behavior.CreateInputParameter("Exactness Framedelay", OXTYPE_INT);
    else if (!exact && count == ExactnessFrameDelayParameter + 1)
        block.DestroyInputParameter(ExactnessFrameDelayParameter);
}

int ExtraCallback(const OXBehaviorContext& context)
{
    if (!context.Behavior)
        return 0;
    Extra extra(context);
    switch (context.CallbackMessage) {
    case OXCB_ATTACH:
    case OXCB_LOAD:
        ForgetState(extra);
        break;
    case OXCB_DETACH:
    case OXCB_RESET:
    case OXCB_DEACTIVATESCRIPT:
        // Release stops scripts and shows billboards, so it is called only if an initialization
        // has succeeded.
        if (extra.block.BoolLocal(InitializedLocal, false))
            extra.Release();
        break;
    case OXCB_SETTINGSEDITED:
        MatchFrameDelayInput(extra.block);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

// The number of small ball lists held for the context. Asking does not create the records; without
// them the answer is 0.
int ExtraSmallBallListsHeld(OXContext* context)
{
    const SmallBallLists* lists = ListsOf(context, false);
    return lists ? lists->Count() : 0;
}

// Six axes of about unit length. Any other index gets the y axis, so the seventh to ninth balls,
// index 6 to 8, turn about the same axis as the first.
NuVector ExtraOrbitAxis(int index)
{
    static const NuVector axes[] = { NuVector(0.0f, 1.0f, 0.0f),      NuVector(0.0f, 0.0f, 1.0f),
                                     NuVector(1.0f, 0.0f, 0.0f),      NuVector(0.5f, 0.5f, 0.707f),
                                     NuVector(0.707f, -0.707f, 0.0f), NuVector(-0.5f, -0.5f, 0.707f) };
    return index >= 0 && index < 6 ? axes[index] : NuVector(0.0f, 1.0f, 0.0f);
}

// Turns the position about the axis, then scales it to the orbit radius: a result of length 3 is
// multiplied by 2/3. This brings a ball onto the orbit in its first step and keeps rounding from
// changing its distance. A zero length is left as it is, as it has no direction and would divide
// by zero.
NuVector ExtraOrbitStep(const NuVector& position, const NuVector& axis, float angle)
{
    NuMatrix rotation;
    MatrixFromAxisAngle(rotation, axis, angle);
    NuVector turned = position * rotation;
    const float length = turned.Magnitude();
    if (length > 0.0f && length != OrbitRadius)
        turned *= OrbitRadius / length;
    return turned;
}

// Declares the block. The order of the calls fixes the numbers in the enums above. Several
// defaults appear again as fallback values where the inputs are read, so the two have to be
// changed together.
OXERROR CreateExtraPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Extra", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareInput("Initialize");
        prototype.DeclareOutput("Activated");
        prototype.DeclareOutput("Hit");
        prototype.DeclareOutput("Ready");
        prototype.DeclareInParameter("Ball", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Number of Smallballs", OXTYPE_INT, "6");
        prototype.DeclareInParameter("Activationdistance", OXTYPE_FLOAT, "2");
        prototype.DeclareInParameter("Extra_Points CollDistance", OXTYPE_FLOAT, "2");
        prototype.DeclareInParameter("Rotationspeed", OXTYPE_FLOAT, "5");
        prototype.DeclareInParameter("Awayforce", OXTYPE_FLOAT, "50");
        prototype.DeclareInParameter("Awaydamping", OXTYPE_FLOAT, "0.5");
        prototype.DeclareInParameter("Force", OXTYPE_FLOAT, "0.06");
        prototype.DeclareInParameter("Damping", OXTYPE_FLOAT, "0.9");
        prototype.DeclareInParameter("Forcewidth", OXTYPE_FLOAT, "0.06");
        prototype.DeclareInParameter("Flyawaytime", OXTYPE_FLOAT, "1000.0");
        prototype.DeclareInParameter("Hitframegroup", OXTYPE_GROUP);
        prototype.DeclareInParameter("Flying Extra?", OXTYPE_BOOL, "FALSE");
        // Has to remain the last input, as MatchFrameDelayInput adds and removes it by the input
        // count.
        prototype.DeclareInParameter("Exactness Framedelay", OXTYPE_INT, "2");
        prototype.DeclareOutParameter("Current Hits", OXTYPE_INT, "0");
        prototype.DeclareLocalParameter("Activationstatus", OXTYPE_BOOL, "FALSE");
        prototype.DeclareLocalParameter("Smallballlist", OXTYPE_POINTER);
        prototype.DeclareLocalParameter("Shadowobject", OXTYPE_3DENTITY);
        prototype.DeclareLocalParameter("Centerobject", OXTYPE_3DENTITY);
        prototype.DeclareLocalParameter("Status", OXTYPE_INT, "-1");
        prototype.DeclareLocalParameter("Initialized", OXTYPE_BOOL, "FALSE");
        prototype.DeclareLocalParameter("Timecounter", OXTYPE_FLOAT, "0");
        prototype.DeclareLocalParameter("Ballcounter", OXTYPE_INT, "0");
        prototype.DeclareLocalParameter("Timevalue", OXTYPE_FLOAT, "0");
        prototype.DeclareLocalParameter("Next Check", OXTYPE_INT, "0");
        prototype.DeclareLocalParameter("Away Positionsave", OXTYPE_VECTOR);
        prototype.DeclareSetting("Exactness?", OXTYPE_BOOL, "TRUE");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunExtra);
        prototype.SetBehaviorCallbackFct(ExtraCallback, AllCallbackMessages);
    });
}
