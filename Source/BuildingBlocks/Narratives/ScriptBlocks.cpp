// The script blocks: scripts and whole objects switched on and off in the
// scene being played, a script started and waited for, a script run inside
// the calling block, and a copy of a script given to an object.
#include <algorithm>
#include <vector>

#include "NarrativesBlocks.h"
#include "OXBeObject.h"
#include "OXBehaviorManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXParameterIn.h"
#include "OXScene.h"

namespace {

// Switches scripts and objects on or off through a scene, and runs or copies scripts for a block.
// Activate Script and Execute Script share ActivateScript; the latter then comes back each frame
// until the script is inactive. Call Script executes the script inside its own run instead, which
// is why callStack and CallGuard exist: they let it refuse a script already under way. Attach
// Script copies a script and moves the copy to the target. The callbacks keep added inputs typed
// as scripts.
enum ActivateObjectInput { ActivatedObject, ObjectReset, AllScripts, ScriptsReset };
// Scripts begin at input 1 and go on to the last input the block has.
enum ActivateScriptInput { ScriptReset, FirstScript };
enum { AwakeSetting };
enum CallScriptInput { CallReset, CalledScript, WaitForCompletion };
enum AttachScriptInput { AttachDynamic, AttachedScript, AttachActivate, AttachReset };

constexpr uint32_t AddsInputParameters = 0x200;
constexpr uint32_t ScriptListBlock = 0x04000000 | AddsInputParameters;

// A script a block switches on: in the scene, with the reset asked, and its
// owner woken without reset when it sleeps in the scene being played.
void ActivateScript(const BlockAccess& block, OXScene* scene, OXBehavior* script, bool reset, bool awake)
{
    // The scene comes from the caller and may be null; waking the owner below uses the behaviour's
    // scene instead.
    if (scene)
        scene->Activate(script, reset ? 1 : 0);
    OXBeObject* owner = script->GetOwner();
    OXScene* behaviorScene = BehaviorScene(block);
    // An owner that is already active is left alone, and a script without an owner wakes nothing.
    if (awake && owner && behaviorScene && !owner->IsActiveInCurrentScene())
        behaviorScene->Activate(owner, 0);
}

// Every input parameter from the first given on takes the script type, its
// name kept.
int RetypeScriptInputs(const OXBehaviorContext& context, int first)
{
    OXBehavior& behavior = *context.Behavior;
    for (int index = first; index < behavior.GetInputParameterCount(); ++index) {
        OXParameterIn* input = behavior.GetInputParameter(index);
        if (input && input->GetGUID() != OXTYPE_SCRIPT)
            input->SetGUID(OXTYPE_SCRIPT, 0);
    }
    return 0;
}

// The scripts being run by a "Call Script" now, outermost first, each with
// the script its caller ran in. Running one of them again inside itself
// would restart its graph in the middle of its own run.
std::vector<OXBehavior*> callStack;

// Searches the graphs around the caller, then the calls under way. If A calls B and B calls A, the
// caller's parents lead to B but not to A; A is found in callStack, where the first call pushed it
// as its owner script.
bool IsRunning(OXBehavior* script, OXBehavior& caller)
{
    for (OXBehavior* graph = &caller; graph; graph = graph->GetParent())
        if (graph == script)
            return true;
    return std::find(callStack.begin(), callStack.end(), script) != callStack.end();
}

// Each call adds two entries: a first call takes callStack from 0 to 2, a nested one to 4, and the
// end of the nested one brings back 2. The destructor does this on each way out of the scope, the
// early return included.
class CallGuard
{
public:
    CallGuard(OXBehavior& caller, OXBehavior* script) : m_Depth(callStack.size())
    {
        callStack.push_back(caller.GetOwnerScript());
        callStack.push_back(script);
    }
    ~CallGuard() { callStack.resize(m_Depth); }
    // A copy would cut the stack a second time when destroyed.
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

private:
    size_t m_Depth;
};

// Runs the script up to the manager's iteration limit plus one times;
// whether it ended (is no longer active) within them.
bool RunToCompletion(OXContext* context, OXBehavior* script, float deltaTime)
{
    OXBehaviorManager* manager = context ? context->GetBehaviorManager() : nullptr;
    const int limit = manager ? manager->GetBehaviorMaxIteration() : OX_BEHAVIOR_DEFAULT_MAXITERATION;
    // With a limit of 3 the loop runs for 0, 1, 2 and 3, four executions in all. Activity is
    // tested after each, so a script that ends at once has still run once.
    for (int execution = 0; execution <= limit; ++execution) {
        // Given up without the console message, which is kept for running out of executions.
        if (script->Execute(deltaTime) == OXBR_INFINITELOOP)
            return false;
        if (!script->IsActive())
            return true;
    }
    if (context)
        context->OutputToConsoleExBeep("Execute Script : Script %s Executed too much times",
                                       script->GetName() ? script->GetName() : "");
    return false;
}

// With no played scene the output is still switched and nothing is activated.
int RunActivateObject(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXBeObject* object = OXBeObject::Cast(block.ObjectInput(ActivatedObject));
    if (!object)
        return BlockAccess::ParameterError;
    const bool reset = block.BoolInput(ObjectReset, false);
    OXScene* scene = PlayedScene(block);
    if (scene)
        scene->Activate(object, reset ? 1 : 0);
    if (block.BoolInput(AllScripts, false)) {
        // The object's own reset choice is the fallback for its scripts.
        const bool resetScripts = block.BoolInput(ScriptsReset, reset);
        for (int index = 0; scene && index < object->GetScriptCount(); ++index)
            if (OXBehavior* script = object->GetScript(index))
                scene->Activate(script, resetScripts ? 1 : 0);
    }
    return BlockAccess::Done;
}

int RunActivateScript(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXScene* scene = PlayedScene(block);
    // The type of the first input tells the layouts apart: a reset flag there means a list of
    // scripts behind it.
    if (block.InputType(ScriptReset) == OXTYPE_BOOL) {
        const bool reset = block.BoolInput(ScriptReset, true);
        const bool awake = block.BoolLocal(AwakeSetting, true);
        for (int index = FirstScript; index < block.Behavior().GetInputParameterCount(); ++index)
            if (OXBehavior* script = ScriptInput(block, index))
                ActivateScript(block, scene, script, reset, awake);
        return BlockAccess::Done;
    }
    // The first layout: the script first, its reset flag second, the owner
    // always woken.
    const bool reset = block.BoolInput(1, true);
    OXBehavior* script = ScriptInput(block, 0);
    if (!script)
        return BlockAccess::ParameterError;
    ActivateScript(block, scene, script, reset, true);
    return BlockAccess::Done;
}

int ActivateScriptCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_EDITED)
        return 0;
    BlockAccess block(context);
    // In the first layout input 1 is the reset flag, so retyping from FirstScript on would turn it
    // into a script input.
    return block.InputType(ScriptReset) == OXTYPE_BOOL ? RetypeScriptInputs(context, FirstScript) : 0;
}

int RunDeactivateObject(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXBeObject* object = OXBeObject::Cast(block.ObjectInput(0));
    if (!object)
        return BlockAccess::ParameterError;
    if (OXScene* scene = BehaviorScene(block))
        scene->DeActivate(object);
    return BlockAccess::Done;
}

int RunDeactivateScript(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXScene* scene = BehaviorScene(block);
    // There is no reset input here, so the list begins at input 0. Inputs that give no scene
    // object are skipped.
    for (int index = 0; scene && index < block.Behavior().GetInputParameterCount(); ++index)
        if (OXSceneObject* object = OXSceneObject::Cast(block.ObjectInput(index)))
            scene->DeActivate(object);
    return BlockAccess::Done;
}

int DeactivateScriptCallback(const OXBehaviorContext& context)
{
    return context.CallbackMessage == OXCB_EDITED ? RetypeScriptInputs(context, 0) : 0;
}

// Works over several frames. The run that takes the input pin starts the script and clears the
// output; later runs wait until the script is inactive and then fire it. With no script connected
// the output fires at once. A new pin during the wait activates the script again.
int RunExecuteScript(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior* script = ScriptInput(block, 1);
    if (!script) {
        block.Fire(0);
        return BlockAccess::Done;
    }
    if (block.Take(0)) {
        block.Behavior().ActivateOutput(0, 0);
        const bool reset = block.BoolInput(0, false);
        ActivateScript(block, BehaviorScene(block), script, reset, block.BoolLocal(AwakeSetting, true));
        // The script's activity is first looked at on the next run, however short the script is.
        return BlockAccess::ActivateNextFrame;
    }
    if (script->IsActive())
        return BlockAccess::ActivateNextFrame;
    block.Fire(0);
    return BlockAccess::Done;
}

int RunCallScript(const OXBehaviorContext& context)
{
    // The record is refilled by every block the script runs: what this
    // call needs is taken first.
    OXBehavior& caller = *context.Behavior;
    OXContext* engine = context.Context;
    const float deltaTime = context.DeltaTime;
    BlockAccess block(context);
    OXBehavior* script = ScriptInput(block, CalledScript);
    if (!script) {
        block.Fire(0);
        return BlockAccess::Done;
    }
    // A refused call still leaves by the output, so the caller's graph goes on.
    if (IsRunning(script, caller)) {
        if (engine)
            engine->OutputToConsoleEx("Call Script : Script %s is already running, it is not called again",
                                      script->GetName() ? script->GetName() : "");
        block.Switch();
        return BlockAccess::Done;
    }
    if (block.BoolInput(CallReset, false))
        script->Activate(0, 1);
    const bool wait = block.BoolInput(WaitForCompletion, true);
    {
        CallGuard guard(caller, script);
        // A script that ended by itself is already inactive and needs no switching off, hence the
        // early return. The pins are set on the caller directly, since the context record behind
        // the block may have been refilled by now.
        if (wait && RunToCompletion(engine, script, deltaTime)) {
            caller.ActivateInput(0, 0);
            caller.ActivateOutput(0, 1);
            return BlockAccess::Done;
        }
        if (!wait)
            script->Execute(deltaTime);
    }
    // Reached after the one execution of a call that does not wait, or when a waiting run was
    // given up. The script is switched off in both cases, so it is not left active after the call.
    script->Activate(0, 0);
    caller.ActivateInput(0, 0);
    caller.ActivateOutput(0, 1);
    return BlockAccess::Done;
}

int RunAttachScript(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXBeObject* target = block.TargetObject();
    if (!target)
        return BlockAccess::TargetError;
    const bool dynamic = block.BoolInput(AttachDynamic, true);
    OXBehavior* script = ScriptInput(block, AttachedScript);
    if (!script)
        return BlockAccess::ParameterError;

    // Mode and creation options are set before the script is added and copied, so that they apply
    // to this copy.
    OXDependenciesContext copying(block.Context());
    copying.SetOperationMode(OX_DEPENDENCIES_COPY);
    copying.SetCreationOptions(dynamic ? OX_CREATE_DYNAMIC : 0);
    const OX_ID id = script->GetID();
    copying.AddObjects(&id, 1);
    copying.Copy(nullptr);
    // When there is no copy, the output carries null and the target is left as it was.
    OXBehavior* copy = OXBehavior::Cast(copying.GetObjects(0));
    block.SetOutputObject(0, copy);
    if (!copy)
        return BlockAccess::Done;
    // The copy may come with an owner already. It is taken off there before the target adds it, so
    // two objects do not hold the same script.
    if (OXBeObject* former = copy->GetOwner())
        former->RemoveScript(copy->GetID());
    target->AddScript(copy);

    const bool activate = block.BoolInput(AttachActivate, true);
    const bool reset = block.BoolInput(AttachReset, true);
    OXScene* scene = BehaviorScene(block);
    // Without a scene the script is attached but not activated. A sleeping target is woken without
    // reset, like the owner in ActivateScript.
    if (activate && scene) {
        scene->Activate(copy, reset ? 1 : 0);
        if (!target->IsActiveInCurrentScene())
            scene->Activate(target, 0);
    }
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateActivateObjectPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Activate Object", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Object", OXTYPE_BEOBJECT);
        prototype.DeclareInParameter("Reset ?", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Activate All Scripts", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Reset Scripts", OXTYPE_BOOL, "FALSE");
        prototype.SetFunction(RunActivateObject);
    });
}

// The reset flag must stay the first input and keep its bool type, by which the run function and
// the callback recognise this layout.
OXERROR CreateActivateScriptPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Activate Script", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Reset ?", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Script", OXTYPE_SCRIPT);
        prototype.DeclareSetting("Awake Object", OXTYPE_BOOL, "TRUE");
        prototype.SetBehaviorFlags(ScriptListBlock);
        prototype.SetFunction(RunActivateScript);
        prototype.SetBehaviorCallbackFct(ActivateScriptCallback, AllCallbackMessages);
    });
}

OXERROR CreateDeactivateObjectPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Deactivate Object", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Object", OXTYPE_BEOBJECT);
        prototype.SetFunction(RunDeactivateObject);
    });
}

// The one declared script input is the start of a list; the callback gives added inputs the script
// type.
OXERROR CreateDeactivateScriptPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Deactivate Script", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Script", OXTYPE_SCRIPT);
        prototype.SetBehaviorFlags(ScriptListBlock);
        prototype.SetFunction(RunDeactivateScript);
        prototype.SetBehaviorCallbackFct(DeactivateScriptCallback, AllCallbackMessages);
    });
}

// Takes a single script at input 1, so it has neither the ScriptListBlock flags nor a callback.
OXERROR CreateExecuteScriptPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Execute Script", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Reset ?", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Script", OXTYPE_SCRIPT);
        prototype.DeclareSetting("Awake Object", OXTYPE_BOOL, "TRUE");
        prototype.SetFunction(RunExecuteScript);
    });
}

OXERROR CreateCallScriptPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Call Script", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Reset ?", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Script", OXTYPE_SCRIPT);
        prototype.DeclareInParameter("Wait For Completion?", OXTYPE_BOOL, "FALSE");
        prototype.SetFunction(RunCallScript);
    });
}

// The input order is that of AttachScriptInput. The object receiving the copy is the block's
// target, not an input.
OXERROR CreateAttachScriptPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Attach Script", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Dynamic?", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Script", OXTYPE_SCRIPT);
        prototype.DeclareInParameter("Activate?", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Reset?", OXTYPE_BOOL, "TRUE");
        prototype.DeclareOutParameter("Created Script", OXTYPE_SCRIPT);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunAttachScript);
    });
}
