#include "SynchroBlocks.h"

#include "LogicsBlock.h"
#include "LogicsDeclaration.h"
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
    LogicsBlock block(context);
    OXBeObject* target = block.Behavior().GetTarget();
    if (!target)
        return LogicsBlock::Done;
    block.Consume(LogicsBlock::In);
    auto* section = OXCriticalSectionObject::Cast(block.Behavior().GetInputParameterObject(0));
    if (!section)
        return LogicsBlock::Done;
    // Held by anyone, the target included: try again next frame.
    if (!section->EnterCriticalSection(target))
        return LogicsBlock::RunAgain;
    block.Fire(LogicsBlock::Out);
    return LogicsBlock::Done;
}

OXERROR CreateEnterCriticalSectionPrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Enter Critical Section", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("CriticalSection", CriticalSectionType);
        prototype.SetBehaviorFlags(LogicsTargetable);
        prototype.SetFunction(RunEnterCriticalSection);
    });
}

// ---------------------------------------------------------------------------
// Leave Critical Section

int RunLeaveCriticalSection(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    OXBeObject* target = block.Behavior().GetTarget();
    if (!target)
        return LogicsBlock::Done;
    block.Consume(LogicsBlock::In);
    block.Fire(LogicsBlock::Out);
    auto* section = OXCriticalSectionObject::Cast(block.Behavior().GetInputParameterObject(0));
    if (!section)
        LogicsBlock::RaiseError("You didn(t provide a Critical Section...");
    // Only the owner gives the section back.
    section->LeaveCriticalSection(target);
    return LogicsBlock::Done;
}

OXERROR CreateLeaveCriticalSectionPrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Leave Critical Section", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("Critical Section", CriticalSectionType);
        prototype.SetBehaviorFlags(LogicsTargetable);
        prototype.SetFunction(RunLeaveCriticalSection);
    });
}

// ---------------------------------------------------------------------------
// Rendezvous

int RunRendezvous(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    OXBeObject* target = block.Behavior().GetTarget();
    if (!target)
        return LogicsBlock::Done;
    block.Consume(LogicsBlock::In);
    auto* meeting = OXSynchroObject::Cast(block.Behavior().GetInputParameterObject(0));
    if (!meeting)
        LogicsBlock::RaiseError("You didn't provide a valid Rendez Vous");
    // Counted before this call records the target's arrival.
    block.SetOutput(0, meeting->GetRendezVousNumberOfArrivedObjects());
    if (!meeting->CanIPassRendezVous(target))
        return LogicsBlock::RunAgain;
    block.Fire(LogicsBlock::Out);
    return LogicsBlock::Done;
}

OXERROR CreateRendezvousPrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Rendezvous", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("Rendezvous", SynchroObjectType);
        prototype.DeclareOutParameter("Number already arrived", OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(LogicsTargetable);
        prototype.SetFunction(RunRendezvous);
    });
}

// ---------------------------------------------------------------------------
// Wait For All: the inputs' active flags are its memory.

int RunWaitForAll(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    for (int input = 0; input < block.InputCount(); ++input)
        if (!block.IsActive(input))
            return LogicsBlock::RunAgain;
    for (int input = 0; input < block.InputCount(); ++input)
        block.Consume(input);
    block.Fire(LogicsBlock::Out);
    return LogicsBlock::Done;
}

OXERROR CreateWaitForAllPrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Wait For All", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In 0");
        prototype.DeclareInput("In 1");
        prototype.DeclareOutput("Out");
        prototype.SetBehaviorFlags(LogicsVariableInputs);
        prototype.SetFunction(RunWaitForAll);
    });
}

} // namespace

OXObjectDeclaration* DeclareEnterCriticalSection()
{
    return DeclareLogicsBlock({ .Name = "Enter Critical Section",
                                .Description = "Waits until the target holds the critical section.",
                                .Category = LogicsSynchroCategory,
                                .Guid = OXGUID(0x3C442002, 0x5988257C),
                                .CreatePrototype = CreateEnterCriticalSectionPrototype });
}

OXObjectDeclaration* DeclareLeaveCriticalSection()
{
    return DeclareLogicsBlock({ .Name = "Leave Critical Section",
                                .Description = "Gives back the critical section the target holds.",
                                .Category = LogicsSynchroCategory,
                                .Guid = OXGUID(0x45DB3138, 0x4DB80F47),
                                .CreatePrototype = CreateLeaveCriticalSectionPrototype });
}

OXObjectDeclaration* DeclareRendezvous()
{
    return DeclareLogicsBlock({ .Name = "Rendezvous",
                                .Description = "Waits until every object expected has arrived.",
                                .Category = LogicsSynchroCategory,
                                .Guid = OXGUID(0x3A1A16C7, 0x20095C45),
                                .CreatePrototype = CreateRendezvousPrototype });
}

OXObjectDeclaration* DeclareWaitForAll()
{
    return DeclareLogicsBlock({ .Name = "Wait For All",
                                .Description = "Fires once every input has been activated.",
                                .Category = LogicsSynchroCategory,
                                .Guid = OXGUID(0xC044A999, 0xFDFEFAF7),
                                .CreatePrototype = CreateWaitForAllPrototype });
}
