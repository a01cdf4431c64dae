// "PhysicsContinuousContact" blocks, their contact states and listeners and
// the manager's tracker driven by arbitrary sequences of lasting contacts
// starting and ending between four bodies (three in contact groups, one
// in none), bodies deleted and made again, "Create" and "Stop", targets
// changed, blocks destroyed and made again, the group count edited and the
// world's time moved on: every tracker entry names a record that holds a
// contact state with that group, no group count is negative, and the world
// holds no more listeners than there are states.
// Input: one byte per event (its kind in the low four bits), then its
// operands, one byte each.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "FuzzBytes.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXIpionManager.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "OXTimeManager.h"
#include "OxPhysicsWorld.h"
#include "PhysicsBlocksPlugin.h"
#include "PhysicsContactListener.h"
#include "PhysicsContactState.h"
#include "PhysicsContactTracker.h"
#include "PhysicsDeclarations.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"

namespace {

constexpr OXGUID ContinuousContactGuid(0x199E4CF1, 0x545A78FE);
constexpr int Bodies = 4;
constexpr int Blocks = 2;
// Bounds the work of one input; bytes after the last allowed event are not read.
constexpr int MostEvents = 512;
// Kinds must stay last, as it is the count used to wrap the event number. The low four bits reach
// 15, so 11 to 15 wrap to Create through Delete, which come up twice as often. A new kind shifts
// this mapping for existing inputs.
enum Event { Create, Stop, Start, End, Delete, Physicalize, Advance, Retarget, Destroy, EditGroups, Frame, Kinds };

// Aborts instead of using assert, so the checks also hold in builds with NDEBUG, and the fuzzer
// sees a crash.
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// The engine and its context live as long as the process, while bodies, blocks and script are made
// and destroyed within each Run(). Apply() changes the scene by one event and Check() then
// compares the manager's records, the tracker's entries and the world's listeners.
class FuzzEnvironment
{
public:
    FuzzEnvironment()
    {
        OXStartUp();
        RegisterRenderEngineClasses();
        // Rasterizer discovery is pointed at a folder that nothing is put into here. The error
        // code keeps a failed creation from throwing.
        const std::filesystem::path empty = std::filesystem::temp_directory_path() / "ContactTrackerFuzz-empty";
        std::error_code error;
        std::filesystem::create_directories(empty, error);
        GetRasterizerDiscovery().DiscoverRasterizers((empty.string() + "/").c_str());
        OXGetPluginManager()->RegisterStaticPlugin("PhysicsBlocks", GetPhysicsBlocksInfoCount, GetPhysicsBlocksInfo,
                                                   nullptr, RegisterPhysicsDeclarations);
        OXCreateContext(&m_Context, nullptr, 0, 0);
        if (!m_Context)
            return;
        new ROXRenderManager(m_Context);
        // The integer attribute that carries a body's contact group. Its index is kept because
        // MakeScene() needs it to set the groups.
        m_Contact = m_Context->GetAttributeManager()->RegisterNewAttributeType("Continuous Contact ID", OXTYPE_INT,
                                                                               OXCID_3DENTITY, 0);
        // Stays null when there is no context or no such manager, and Run() then does nothing.
        m_Manager = static_cast<OXIpionManager*>(m_Context->GetManagerByGuid(BF_PHYSICS_MANAGER_GUID));
    }
    // The context goes before the engine is shut down, the reverse of the constructor's order.
    ~FuzzEnvironment()
    {
        if (m_Context)
            OXCloseContext(m_Context);
        OXShutdown();
    }

    void Run(FuzzBytes& bytes)
    {
        if (!m_Manager)
            return;
        m_Manager->ResetPhysics();
        MakeScene();
        // Checking after each event makes a broken rule show at the event that caused it, not at
        // the end of the sequence.
        for (int event = 0; event < MostEvents && !bytes.AtEnd(); ++event) {
            Apply(bytes);
            Check();
        }
        // The next input starts from nothing.
        m_Manager->ResetPhysics();
        // Physics is reset while the entities still exist, then the blocks go, then the bodies,
        // and the script and its owner last. DestroyBlock() skips blocks that an event already
        // destroyed.
        for (int index = 0; index < Blocks; ++index)
            DestroyBlock(index);
        // Taken by reference so that the array's own slot is cleared, not a copy of it.
        for (OX3dEntity*& entity : m_Entities) {
            m_Context->DestroyObject(entity);
            entity = nullptr;
        }
        m_Context->DestroyObject(m_Script);
        m_Context->DestroyObject(m_Owner);
    }

private:
    // Bodies come before blocks, because aiming a block reads the id of its target body.
    void MakeScene()
    {
        m_Owner = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY, "Owner"));
        m_Script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Script"));
        m_Script->UseGraph();
        m_Script->SetType(1);
        m_Owner->AddScript(m_Script);
        for (int index = 0; index < Bodies; ++index) {
            m_Entities[index] = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY, "Body"));
            // Groups 1, 2 and 3; the last entity is in none.
            if (index < Bodies - 1) {
                // The attribute is set before its parameter is asked for, since the parameter's
                // value is written straight away.
                m_Entities[index]->SetAttribute(m_Contact);
                const int group = index + 1;
                m_Entities[index]->GetAttributeParameter(m_Contact)->SetValue(&group, static_cast<int>(sizeof(group)));
            }
            PhysicalizeBody(index);
        }
        // Block 0 aims at body 0 and block 1 at body 1, until a Retarget or a remade block changes
        // that.
        for (int index = 0; index < Blocks; ++index)
            MakeBlock(index, index);
    }

    // Does nothing for a body that already has physics, so the event can repeat freely; after a
    // Delete it gives the entity a new record.
    void PhysicalizeBody(int index)
    {
        if (m_Manager->HasPhysics(m_Entities[index], 0))
            return;
        PhysicalizeArguments arguments;
        arguments.Entity = m_Entities[index];
        arguments.Material = m_Manager->AddMaterial(0.5f, 0.0f);
        arguments.Fixed = true;
        m_Manager->Physicalize(arguments);
    }

    // UseTarget(1) comes before the target parameter is fetched, and the aim source is stored
    // before Aim() writes through it. The slot must be empty on entry, or the old block and source
    // would be lost.
    void MakeBlock(int index, int target)
    {
        OXBehavior* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        block->InitFromGuid(ContinuousContactGuid);
        m_Script->AddSubBehavior(block);
        block->UseTarget(1);
        OXParameterIn* aim = block->GetTargetParameter();
        m_Aims[index] = m_Context->CreateOXParameterLocal("aim", aim->GetType(), 0);
        aim->SetDirectSource(m_Aims[index]);
        m_Blocks[index] = block;
        Aim(index, target);
    }

    // Changes only the source's value. The block is not run here, so it can meet the new target at
    // a later Create or Stop.
    void Aim(int index, int target)
    {
        const OX_ID id = m_Entities[target]->GetID();
        m_Aims[index]->SetValue(&id, static_cast<int>(sizeof(id)));
    }

    // The block goes before the source it reads from. Both slots are cleared together, and a null
    // block is what the other events test for.
    void DestroyBlock(int index)
    {
        if (!m_Blocks[index])
            return;
        m_Context->DestroyObject(m_Blocks[index]);
        m_Context->DestroyObject(m_Aims[index]);
        m_Blocks[index] = nullptr;
        m_Aims[index] = nullptr;
    }

    // Input 0 is "Create" and input 1 is "Stop". A destroyed block is passed over, and the outputs
    // are lowered so that none stays raised for the next run.
    void RunBlock(int index, int input)
    {
        OXBehavior* block = m_Blocks[index];
        if (!block)
            return;
        block->ActivateInput(input, 1);
        block->ExecuteFunction();
        for (int output = 0; output < block->GetOutputCount(); ++output)
            block->ActivateOutput(output, 0);
    }

    // A lasting contact of a body's listener with another body.
    void Contact(int own, int other, bool started)
    {
        // Contacts are reported by calling the listener directly, without a real collision. The
        // event is dropped unless both bodies have physics and the first has a contact state with
        // a listener.
        PhysicsBodyRecord* record = m_Manager->HasPhysics(m_Entities[own], 0);
        PhysicsBodyRecord* otherRecord = m_Manager->HasPhysics(m_Entities[other], 0);
        if (!record || !otherRecord || !record->ContactState || !record->ContactState->Listener)
            return;
        PhysicsContactListener* listener = record->ContactState->Listener;
        if (started)
            listener->OnContactStarted(*record->Body, *otherRecord->Body);
        else
            listener->OnContactEnded(*record->Body, *otherRecord->Body);
    }

    void Apply(FuzzBytes& bytes)
    {
        // Three bytes are taken for each event, used or not, so the next event begins at a fixed
        // distance. Bytes 0x12, 0x05, 0x02 mean Start with body 5 % 4 = 1 against body 2.
        const uint8_t kind = bytes.Next() & 0x0F;
        const int first = bytes.Next();
        const int second = bytes.Next();
        OxPlatform::PhysicsWorld* world = m_Manager->GetWorld();
        switch (kind % Kinds) {
        case Create:
            // A destroyed block is made again aimed at the second operand's body; an existing one
            // keeps its target and is only run.
            if (!m_Blocks[first % Blocks])
                MakeBlock(first % Blocks, second % Bodies);
            RunBlock(first % Blocks, 0);
            break;
        case Stop:
            RunBlock(first % Blocks, 1);
            break;
        case Start:
        case End:
            Contact(first % Bodies, second % Bodies, kind % Kinds == Start);
            break;
        case Delete:
            // The body is deleted through the world and not through the manager, so the following
            // Check() shows whether records, tracker and listeners kept up.
            if (PhysicsBodyRecord* record = m_Manager->HasPhysics(m_Entities[first % Bodies], 0))
                world->DeleteBody(record->Body);
            break;
        case Physicalize:
            PhysicalizeBody(first % Bodies);
            break;
        case Advance:
            // Moves the world by 0 to 1.02, so an operand of 250 gives 1.0. The tracker is then
            // processed at the new world time, without the rest of the manager's PostProcess().
            world->Simulate(second * 0.004);
            m_Manager->GetContactTracker()->Process(m_Manager->GetWorldTime());
            break;
        case Retarget:
            if (m_Blocks[first % Blocks])
                Aim(first % Blocks, second % Bodies);
            break;
        case Destroy:
            DestroyBlock(first % Blocks);
            break;
        case EditGroups:
            if (OXBehavior* block = m_Blocks[first % Blocks]) {
                // Gives -1 to 6, so that a negative and a zero count are tried too: operand 8
                // gives -1 and 15 gives 6. The count is stored before the message so that the
                // block finds it there.
                const int groups = second % 8 - 1;
                block->SetLocalParameterValue(0, &groups, static_cast<int>(sizeof(groups)));
                block->CallCallbackFunction(OXCB_SETTINGSEDITED);
            }
            break;
        case Frame:
            // The time step, 0 to 255, is set by hand before PostProcess(), as this loop does not
            // run the engine's own frame.
            m_Context->GetTimeManager()->SetLastDeltaTime(static_cast<float>(second));
            m_Manager->PostProcess();
            break;
        }
    }

    void Check()
    {
        int states = 0;
        for (OX3dEntity* entity : m_Entities) {
            PhysicsBodyRecord* record = m_Manager->HasPhysics(entity, 0);
            if (!record || !record->ContactState)
                continue;
            ++states;
            const PhysicsContactState& state = *record->ContactState;
            // The state must point back to the very record that holds it, also after a body was
            // deleted and made again.
            Require(state.GetRecord() == record);
            for (int group = 0; group < state.GetGroupCount(); ++group)
                Require(state.Group(group).Count >= 0 && (state.Group(group).On == 0 || state.Group(group).On == 1));
        }
        for (const PhysicsContactTracker::Entry& entry : m_Manager->GetContactTracker()->GetEntries()) {
            bool named = false;
            // The entry's record is compared by address with those of the current bodies first.
            // Only a match lets the next line look inside it, so an entry left from a deleted body
            // fails the check without being read.
            for (OX3dEntity* entity : m_Entities)
                named = named || m_Manager->HasPhysics(entity, 0) == entry.Record;
            Require(named && entry.Record->ContactState && entry.Group < entry.Record->ContactState->GetGroupCount());
        }
        // An upper bound and not an equality: a state may lack a listener, but a listener that
        // outlives its state breaks the rule.
        Require(m_Manager->GetWorld()->GetCollisionListenerCount() <= states);
    }

    OXContext* m_Context = nullptr;
    OXIpionManager* m_Manager = nullptr;
    int m_Contact = -1;
    OX3dEntity* m_Owner = nullptr;
    OXBehavior* m_Script = nullptr;
    std::array<OX3dEntity*, Bodies> m_Entities{};
    // A null slot marks a destroyed block; the aim source with the same index is made and
    // destroyed with it.
    std::array<OXBehavior*, Blocks> m_Blocks{};
    std::array<OXParameterLocal*, Blocks> m_Aims{};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built at the first input and destroyed at exit, so engine start-up is paid for once.
    static FuzzEnvironment environment;
    FuzzBytes bytes(data, size);
    environment.Run(bytes);
    return 0;
}
