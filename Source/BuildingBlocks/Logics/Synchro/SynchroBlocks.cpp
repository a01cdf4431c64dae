/*
 * Runs the blocks that make activations wait for a shared object or for each other. Waiting never
 * blocks the thread: a Run function returns ActivateNextFrame and makes its whole test again when
 * it is next called. What is remembered between frames lives in the section or meeting object, or
 * in the block's own input flags. The first three blocks act for their target, and without one
 * they return before consuming their input.
 */
#include "SynchroBlocks.h"

#include "BlockAccess.h"
#include "LogicsError.h"
#include "LogicsPrototype.h"
#include "OXBeObject.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCriticalSectionObject.h"
#include "OXSynchroObject.h"

namespace {

// The parameter types the engine registers for the two classes.
constexpr OXGUID CriticalSectionType(0x9438212A, 0xC2F4312C);
constexpr OXGUID SynchroObjectType(0x2314A763, 0xC2F49238);

// ---------------------------------------------------------------------------
// Enter Critical Section

int RunEnterCriticalSection(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBeObject* target = block.Behavior().GetTarget();
    if (!target)
        return BlockAccess::Done;
    // The input is consumed before the attempt, so a waiting block comes back through
    // ActivateNextFrame alone and not through an input that is still active.
    block.Consume(InPin);
    auto* section = OXCriticalSectionObject::Cast(block.Behavior().GetInputParameterObject(0));
    // Without a section there is nothing to wait for: the block ends and Out does not fire.
    if (!section)
        return BlockAccess::Done;
    // Held by anyone, the target included: try again next frame.
    if (!section->EnterCriticalSection(target))
        return BlockAccess::ActivateNextFrame;
    block.Fire(OutPin);
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Leave Critical Section

int RunLeaveCriticalSection(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBeObject* target = block.Behavior().GetTarget();
    if (!target)
        return BlockAccess::Done;
    block.Consume(InPin);
    // Out fires before the section is looked up, so the flow goes on whether or not the target
    // held it.
    block.Fire(OutPin);
    auto* section = OXCriticalSectionObject::Cast(block.Behavior().GetInputParameterObject(0));
    if (!section)
        RaiseLogicsError("You didn(t provide a Critical Section...");
    // Only the owner gives the section back.
    section->LeaveCriticalSection(target);
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Rendezvous

int RunRendezvous(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBeObject* target = block.Behavior().GetTarget();
    if (!target)
        return BlockAccess::Done;
    block.Consume(InPin);
    auto* meeting = OXSynchroObject::Cast(block.Behavior().GetInputParameterObject(0));
    if (!meeting)
        RaiseLogicsError("You didn't provide a valid Rendez Vous");
    // Counted before this call records the target's arrival.
    block.StoreOutput(0, meeting->GetRendezVousNumberOfArrivedObjects());
    if (!meeting->CanIPassRendezVous(target))
        return BlockAccess::ActivateNextFrame;
    block.Fire(OutPin);
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Wait For All: the inputs' active flags are its memory.

int RunWaitForAll(const OXBehaviorContext& context)
{
    // If In 0 fires in one frame and In 1 two frames later, In 0 stays active in between because
    // nothing is consumed until the whole set is there. Then Out fires once.
    BlockAccess block(context);
    for (int input = 0; input < block.InputCount(); ++input)
        if (!block.IsActive(input))
            return BlockAccess::ActivateNextFrame;
    // Consuming all inputs together starts a new round. A flag holds no count, so an input fired
    // twice within one round counts once.
    for (int input = 0; input < block.InputCount(); ++input)
        block.Consume(input);
    block.Fire(OutPin);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateEnterCriticalSectionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Enter Critical Section", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("CriticalSection", CriticalSectionType);
        prototype.SetBehaviorFlags(LogicsTargetable);
        prototype.SetFunction(RunEnterCriticalSection);
    });
}

OXERROR CreateLeaveCriticalSectionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Leave Critical Section", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("Critical Section", CriticalSectionType);
        prototype.SetBehaviorFlags(LogicsTargetable);
        prototype.SetFunction(RunLeaveCriticalSection);
    });
}

OXERROR CreateRendezvousPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Rendezvous", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("Rendezvous", SynchroObjectType);
        // This is output parameter 0, which RunRendezvous fills before it tests whether the target
        // may pass.
        prototype.DeclareOutParameter("Number already arrived", OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(LogicsTargetable);
        prototype.SetFunction(RunRendezvous);
    });
}

OXERROR CreateWaitForAllPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Wait For All", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In 0");
        prototype.DeclareInput("In 1");
        prototype.DeclareOutput("Out");
        // Authors can add inputs beyond these two, which is why RunWaitForAll goes by InputCount
        // and not by a fixed number.
        prototype.SetBehaviorFlags(LogicsVariableInputs);
        prototype.SetFunction(RunWaitForAll);
    });
}
