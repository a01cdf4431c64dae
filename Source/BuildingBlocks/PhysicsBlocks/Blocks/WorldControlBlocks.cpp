/*
 * Gives scripts control of the physics manager in two ways. Setting the globals and reading the
 * profiler act on the manager within the block's call. The other blocks share RunHandingOver,
 * which passes a PhysicsCallback to be tried at once and, if its Execute returns 0, again at later
 * steps. Their output fires on the hand-over, so it does not tell that the operation has finished.
 */
#include "WorldControlBlocks.h"

#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXIpionManager.h"
#include "OxPhysicsBody.h"
#include "PhysicsBlockSupport.h"

namespace {

enum GlobalsPins { SetValuesInput = 0, CleanWorldInput = 1 };
enum GlobalsParameters { GravityParameter = 0, TimeFactorParameter };
enum ProfilerPins { StartInput = 0, ResetInput = 1, ValuesOutput = 0, ResetOutput = 1 };
enum ProfilerOutputs { LookupCountOutput = 0, PhysicalizeCallsOutput, UnphysicalizeCallsOutput, LongestLookupOutput,
                       LastLookupOutput };

constexpr const char* DephysicalizeFirst =
    "Please dephysicalize all objects before calling DeleteCollisionSurfaces!!!";

// Both inputs are examined in one run, values first. When both are active the new factor survives,
// while the gravity goes with the old world; "Out" fires once.
int RunSetPhysicsGlobals(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const NuVector gravity = block.Input(GravityParameter, NuVector(0.0f, -9.81f, 0.0f));
    const float factor = block.Input(TimeFactorParameter, 1.0f);
    OXIpionManager* manager = PhysicsManager(block);
    if (block.Take(SetValuesInput) && manager) {
        // The factor is kept even without a world, whereas SetGravity has no effect then. A factor
        // of 2 is stored as 0.002, so a steady frame time of 20 ms gives a step of 0.04.
        manager->SetTimeFactor(factor);
        manager->SetGravity(gravity);
    }
    // The new world starts with the default gravity; the factor and the
    // compiled surfaces stay.
    if (block.Take(CleanWorldInput) && manager) {
        // CreateWorld returns early while a world exists, so the old one must go first. The body
        // table is cleared with it, and entities have to be physicalized again.
        manager->DestroyWorld();
        manager->CreateWorld();
    }
    block.Fire(0);
    return BlockAccess::Done;
}

// The three blocks that only hand their operation over.
template <class Operation, bool NeedsTarget>
int RunHandingOver(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // The template argument decides whether a missing target is an error; of the operations here,
    // waking up is the one that needs it.
    if (NeedsTarget && !block.Target())
        return BlockAccess::TargetError;
    if (OXIpionManager* manager = PhysicsManager(block))
        HandOver(std::make_unique<Operation>(manager, &block.Behavior()));
    block.Switch(0, 0);
    return BlockAccess::Done;
}

// Ticks of the performance counter in milliseconds; 0 without a frequency.
float Milliseconds(int64_t ticks, int64_t frequency)
{
    // The division is done in double to keep fractions of a millisecond: 2500000 ticks at
    // 1000000000 per second give 2.5.
    return frequency > 0 ? static_cast<float>(static_cast<double>(ticks) * 1000.0 / static_cast<double>(frequency))
                         : 0.0f;
}

int RunGetProfilerValues(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXIpionManager* manager = PhysicsManager(block);
    // Reset takes precedence: a run with it active writes no outputs.
    if (block.IsActive(ResetInput)) {
        if (manager)
            manager->ResetProfiler();
        block.Switch(ResetInput, ResetOutput);
        return BlockAccess::Done;
    }
    if (manager) {
        // The frequency must be known before the conversions below, which would otherwise yield 0.
        if (manager->GetCounterFrequency() == 0)
            manager->ReadCounterFrequency();
        const int64_t frequency = manager->GetCounterFrequency();
        block.SetOutput<int>(LookupCountOutput, manager->GetLookupCount());
        block.SetOutput<int>(PhysicalizeCallsOutput, manager->GetPhysicalizeCalls());
        block.SetOutput<int>(UnphysicalizeCallsOutput, manager->GetUnphysicalizeCalls());
        block.SetOutput<float>(LongestLookupOutput, Milliseconds(manager->GetLongestLookup(), frequency));
        block.SetOutput<float>(LastLookupOutput, Milliseconds(manager->GetLastLookup(), frequency));
    }
    block.Switch(StartInput, ValuesOutput);
    return BlockAccess::Done;
}

// "In" and "Out", nothing else.
void DeclarePassThrough(OXBehaviorPrototype& prototype)
{
    prototype.DeclareInput("In");
    prototype.DeclareOutput("Out");
}

} // namespace

int PhysicsResetCall::Execute()
{
    GetManager()->ResetPhysics();
    // The result must be "finished": the reset has deleted the queue that AddOperation was given,
    // and a 0 would make it append to that deleted queue.
    return 1;
}

// Waits by returning 0 while the target has no record. A vanished target, or a record without a
// body, ends the operation, since waiting would not help.
int PhysicsWakeUpCallback::Execute()
{
    OX3dEntity* target = OX3dEntity::Cast(GetBehavior()->GetTarget());
    if (!target)
        return 1;
    PhysicsBodyRecord* record = GetManager()->HasPhysics(target, 0);
    if (!record)
        return 0;
    if (record->Body)
        record->Body->Wake();
    return 1;
}

int DeleteCollisionSurfacesCallback::Execute()
{
    OXIpionManager* manager = GetManager();
    // While a single body remains the surfaces are kept and the 0 leaves the operation waiting; it
    // finishes at the first try that finds the table empty.
    if (manager->GetBodyCount() > 0) {
        manager->GetOXContext()->OutputToConsole(DephysicalizeFirst, 1);
        return 0;
    }
    manager->ResetSurfaceCache();
    return 1;
}

OXERROR CreateSetPhysicsGlobalsPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Physics Globals", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Set Values");
        prototype.DeclareInput("Clean Physics World");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Gravity", OXTYPE_VECTOR, "0,-9.81,0");
        prototype.DeclareInParameter("Physic Time Factor", OXTYPE_FLOAT, "1");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunSetPhysicsGlobals);
    });
}

OXERROR CreatePhysicsResetPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Physics Reset", [](OXBehaviorPrototype& prototype) {
        DeclarePassThrough(prototype);
        prototype.SetFunction(RunHandingOver<PhysicsResetCall, false>);
    });
}

OXERROR CreatePhysicsWakeUpPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Physics WakeUp", [](OXBehaviorPrototype& prototype) {
        DeclarePassThrough(prototype);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunHandingOver<PhysicsWakeUpCallback, true>);
    });
}

OXERROR CreateDeleteCollisionSurfacesPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "DeleteCollisionSurfaces", [](OXBehaviorPrototype& prototype) {
        DeclarePassThrough(prototype);
        prototype.SetFunction(RunHandingOver<DeleteCollisionSurfacesCallback, false>);
    });
}

OXERROR CreateGetProfilerValuesPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Get Profiler Values", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Start");
        prototype.DeclareInput("Reset");
        prototype.DeclareOutput("Out");
        prototype.DeclareOutput("ResetOut");
        // The outputs follow the order of ProfilerOutputs. The fourth receives the longest body
        // lookup and the fifth the latest one, both in milliseconds.
        prototype.DeclareOutParameter("HasPhysicsCalls", OXTYPE_INT);
        prototype.DeclareOutParameter("PhysicalizeCalls", OXTYPE_INT);
        prototype.DeclareOutParameter("DePhysicalizeCalls", OXTYPE_INT);
        prototype.DeclareOutParameter("HasPhysicsTime", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("DePhysicalizeTime", OXTYPE_FLOAT);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunGetProfilerValues);
    });
}
