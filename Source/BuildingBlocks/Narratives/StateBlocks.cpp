// The state blocks: global states entered, left and tested, an object's
// saved values taken into a parameter and written back, and its initial
// condition in the scene being played stored and restored.
#include "NarrativesBlocks.h"
#include "OXBeObject.h"
#include "OXBuiltinParameterTypes.h"
#include "OXScene.h"
#include "OXStateChunk.h"
#include "OXStateObject.h"
#include "OXUtilities.h"

namespace {

// All 32 bits set. Save State and Set IC share it, so both ask for the same full set of an
// object's values.
constexpr uint32_t EverySaveFlag = 0xFFFFFFFF;

// Reads input parameter 0 as a state. The three global state functions treat null as a
// ParameterError and then fire no output, though their input pin is already consumed.
OXStateObject* StateInput(const BlockAccess& block) { return OXStateObject::Cast(block.ObjectInput(0)); }

// "Out" fires only once the state was found.
int RunActivateGlobalState(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    OXStateObject* state = StateInput(block);
    if (!state)
        return BlockAccess::ParameterError;
    state->EnterState();
    block.Fire(0);
    return BlockAccess::Done;
}

int RunDeactivateGlobalState(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    OXStateObject* state = StateInput(block);
    if (!state)
        return BlockAccess::ParameterError;
    state->LeaveState();
    block.Fire(0);
    return BlockAccess::Done;
}

// Fires one of two outputs. With no state found neither fires, so a missing state is not reported
// as False.
int RunIsGlobalStateActive(const OXBehaviorContext& context)
{
    // The order must match the outputs declared in CreateIsGlobalStateActivePrototype: True is 0,
    // False is 1.
    enum { True, False };
    BlockAccess block(context);
    block.Consume(0);
    OXStateObject* state = StateInput(block);
    if (!state)
        return BlockAccess::ParameterError;
    block.Fire(state->IsStateActive() ? True : False);
    return BlockAccess::Done;
}

// Switch runs ahead of the target check, so it takes place even when the function then returns
// TargetError.
int RunSaveState(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXBeObject* target = block.TargetObject();
    if (!target)
        return BlockAccess::TargetError;
    OXStateChunk* saved = OXSaveObjectState(target, EverySaveFlag);
    // The output parameter keeps its own chunk and has the saved values cloned into it; the
    // pointer in the parameter is not replaced. The temporary chunk is therefore deleted below
    // whether or not a copy was made.
    if (OXStateChunk* held = block.Output<OXStateChunk*>(0, nullptr); held && saved)
        held->Clone(saved);
    DeleteOXStateChunk(saved);
    block.Announce(0);
    return BlockAccess::Done;
}

int RunReadState(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXBeObject* target = block.TargetObject();
    if (!target)
        return BlockAccess::TargetError;
    // The chunk still belongs to the input parameter. It is not deleted here, so the same saved
    // values can be read back again.
    OXReadObjectState(target, block.HeldByInput<OXStateChunk>(0));
    return BlockAccess::Done;
}

enum class InitialCondition { Set, Restore };

// Common body of Set IC and Restore IC. A missing target gives TargetError and a missing scene
// NoFunction, but a target outside the scene is no error: the function returns Done and changes
// nothing.
int RunInitialCondition(const OXBehaviorContext& context, InitialCondition action)
{
    BlockAccess block(context);
    block.Switch();
    OXBeObject* target = block.TargetObject();
    if (!target)
        return BlockAccess::TargetError;
    OXScene* scene = BehaviorScene(block);
    if (!scene)
        return BlockAccess::NoFunction;
    if (!target->IsInScene(scene))
        return BlockAccess::Done;
    // The new chunk is handed to the scene and so is not deleted here, unlike the temporary one in
    // RunSaveState. When restoring, the chunk is borrowed from the scene and is not deleted
    // either; an object with no stored value is left as it is.
    if (action == InitialCondition::Set)
        scene->SetObjectInitialValue(target, OXSaveObjectState(target, EverySaveFlag));
    else if (OXStateChunk* initial = scene->GetObjectInitialValue(target))
        OXReadObjectState(target, initial);
    return BlockAccess::Done;
}

// A behaviour function receives just the context, so these two wrappers supply the action.
int RunSetIC(const OXBehaviorContext& context) { return RunInitialCondition(context, InitialCondition::Set); }
int RunRestoreIC(const OXBehaviorContext& context) { return RunInitialCondition(context, InitialCondition::Restore); }

// Declares "In" first, which makes it input 0, the pin the global state functions consume. The
// lambda holds function and declare by reference, so it must be run before this function returns
// and must not be kept.
template <class Declare>
OXERROR MakeStatePrototype(OXBehaviorPrototype** result, const char* name, OXBehaviorFunction function,
                           Declare&& declare)
{
    return MakeBlockPrototype(result, name, [&](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        declare(prototype);
        prototype.SetFunction(function);
    });
}

// Shared by the activating and deactivating blocks. "State" must stay the first input parameter,
// because StateInput reads index 0.
void GlobalStatePins(OXBehaviorPrototype& prototype)
{
    prototype.DeclareOutput("Out");
    prototype.DeclareInParameter("State", OXTYPE_STATE);
}

} // namespace

OXERROR CreateActivateGlobalStatePrototype(OXBehaviorPrototype** result)
{
    return MakeStatePrototype(result, "Activate Global State", RunActivateGlobalState, GlobalStatePins);
}

OXERROR CreateDeactivateGlobalStatePrototype(OXBehaviorPrototype** result)
{
    return MakeStatePrototype(result, "Deactivate Global State", RunDeactivateGlobalState, GlobalStatePins);
}

OXERROR CreateIsGlobalStateActivePrototype(OXBehaviorPrototype** result)
{
    // Declares its own pins, as it needs two outputs where GlobalStatePins gives one.
    return MakeStatePrototype(result, "Is Global State Active", RunIsGlobalStateActive,
                              [](OXBehaviorPrototype& prototype) {
                                  prototype.DeclareOutput("True");
                                  prototype.DeclareOutput("False");
                                  prototype.DeclareInParameter("State", OXTYPE_STATE);
                              });
}

OXERROR CreateSaveStatePrototype(OXBehaviorPrototype** result)
{
    // "Object State" is output parameter 0, the index RunSaveState uses both to find the chunk and
    // to announce it.
    return MakeStatePrototype(result, "Save State", RunSaveState, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareOutput("Out");
        prototype.DeclareOutParameter("Object State", OXTYPE_STATECHUNK);
        prototype.SetBehaviorFlags(TargetableBlock);
    });
}

OXERROR CreateReadStatePrototype(OXBehaviorPrototype** result)
{
    return MakeStatePrototype(result, "Read State", RunReadState, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Object State", OXTYPE_STATECHUNK);
        prototype.SetBehaviorFlags(TargetableBlock);
    });
}

OXERROR CreateSetICPrototype(OXBehaviorPrototype** result)
{
    // No parameters are declared: the values come from the target and are kept by the scene, where
    // Restore IC looks them up.
    return MakeStatePrototype(result, "Set IC", RunSetIC, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareOutput("Out");
        prototype.SetBehaviorFlags(TargetableBlock);
    });
}

OXERROR CreateRestoreICPrototype(OXBehaviorPrototype** result)
{
    return MakeStatePrototype(result, "Restore IC", RunRestoreIC, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareOutput("Out");
        prototype.SetBehaviorFlags(TargetableBlock);
    });
}
