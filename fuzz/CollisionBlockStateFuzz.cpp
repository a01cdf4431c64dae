// "Enhanced Character Keep On Floor" and "Object Slider" run with their
// Buffer locals holding the input, as a composition from elsewhere could
// hold them, over a floor and a wall: whatever the saved bytes, each call
// reads no more than they hold and leaves a state of its own size.
// Input: a choice byte (the block, "Keep In Floor Boundary", the slider's
// accuracy), then the bytes of the Buffer local.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TestMeshes.h"
#include "CollisionDeclarations.h"
#include "CollisionsPlugin.h"
#include "FuzzBytes.h"
#include "FuzzEngineContext.h"
#include "OXBehavior.h"
#include "OXBodyPart.h"
#include "OXCharacter.h"
#include "OXFloorManager.h"
#include "OXGroup.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"

namespace {

constexpr OXGUID EnhancedGuid(0xDBDE2424, 0x6ADDEF12);
constexpr OXGUID SliderGuid(0x13603DB0, 0x16BC321A);

// One piece of ground, one walker and both blocks on that walker, built once for the process. Each
// input sets the start position, the Buffer local and the two settings again before running one of
// the blocks.
class Environment : public FuzzEngineContext
{
public:
    Environment()
    {
        RegisterRenderEngineClasses();
        // Registered before the context is created, so a context already opened by the base class
        // is closed and a new one takes its place.
        OXGetPluginManager()->RegisterStaticPlugin("Collisions", GetCollisionsInfoCount, GetCollisionsInfo, nullptr,
                                                   RegisterCollisionDeclarations);
        if (m_Context)
            OXCloseContext(m_Context);
        m_Context = nullptr;
        OXCreateContext(&m_Context, nullptr, 0, 0);
        if (!m_Context)
            return;
        new ROXRenderManager(m_Context);
        // The same ground entity serves twice: as a floor, when a floor manager exists, and as the
        // only member of the group that the slider is given.
        auto* floors = static_cast<OXFloorManager*>(m_Context->GetManagerByGuid(FLOOR_MANAGER_GUID));
        OX3dEntity* ground = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY, "Ground"));
        ground->SetCurrentMesh(testmeshes::Box(m_Context, NuVector(5, 0.5f, 5)), 1);
        if (floors)
            floors->AddFloorObject(ground, OX_FLOOR_FACES, 0, 0, 0, 0);
        m_Walls = OXGroup::Cast(m_Context->CreateObject(OXCID_GROUP, "Walls"));
        m_Walls->AddObject(ground);
        m_Character = OXCharacter::Cast(m_Context->CreateObject(OXCID_CHARACTER, "Walker"));
        OXBodyPart* root = OXBodyPart::Cast(m_Context->CreateObject(OXCID_BODYPART, "Root"));
        root->SetCurrentMesh(testmeshes::Box(m_Context, NuVector(0.25f, 0.25f, 0.25f)), 1);
        m_Character->AddBodyPart(root);
        m_Enhanced = Block(m_Character, EnhancedGuid);
        m_Slider = Block(m_Character, SliderGuid);
        if (m_Slider) {
            // The source takes its type from the input it feeds, so the two agree. The group is
            // passed by its id, and the value stays the same for all inputs.
            OXParameterLocal* group = m_Context->CreateOXParameterLocal("Group", m_Slider->GetInputParameter(1)->GetType(), 0);
            const OX_ID id = m_Walls->GetID();
            group->SetValue(&id, static_cast<int>(sizeof(id)));
            m_Slider->GetInputParameter(1)->SetDirectSource(group);
            m_Sources.push_back(group);
        }
        // The target writes this source before each run, so no value is set here. The pointer is
        // kept for that purpose.
        if (m_Enhanced) {
            OXParameterLocal* keep = m_Context->CreateOXParameterLocal("Keep", m_Enhanced->GetInputParameter(2)->GetType(), 0);
            m_Enhanced->GetInputParameter(2)->SetDirectSource(keep);
            m_Keep = keep;
        }
    }

    // Each block gets its own graph script on the owner. Null is returned when the GUID gives no
    // block, which the constructor and the target both check before use.
    OXBehavior* Block(OX3dEntity* owner, OXGUID guid)
    {
        OXBehavior* script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Script"));
        script->UseGraph();
        script->SetType(1);
        owner->AddScript(script);
        OXBehavior* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        if (!block || block->InitFromGuid(guid) != OX_OK)
            return nullptr;
        script->AddSubBehavior(block);
        return block;
    }

    OXCharacter* m_Character = nullptr;
    OXGroup* m_Walls = nullptr;
    OXBehavior* m_Enhanced = nullptr;
    OXBehavior* m_Slider = nullptr;
    OXParameterLocal* m_Keep = nullptr;
    std::vector<OXParameterLocal*> m_Sources;
};

Environment& Shared()
{
    static Environment environment;
    return environment;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Environment& environment = Shared();
    // These three being set also proves that the constructor got past the context check, so the
    // character exists too.
    if (!environment.m_Enhanced || !environment.m_Slider || !environment.m_Keep || size > 4096)
        return 0;
    FuzzBytes input(data, size);
    const uint8_t choice = input.Next();
    const std::vector<uint8_t> bytes = input.Take(size);
    // The walker starts at a whole x from -3 to 3: choice 12 gives 12 % 7 - 3 = 2. Setting it for
    // each input undoes the moves of the run before.
    const NuVector start(static_cast<float>(choice % 7) - 3.0f, 0.6f, 0.0f);
    environment.m_Character->SetPosition(&start);
    OXBehavior* block = (choice & 1) ? environment.m_Slider : environment.m_Enhanced;
    // The Buffer sits at a different index in each block, so this choice must follow the block's.
    const int local = (choice & 1) ? 1 : 2;
    // No load message is sent after this, so the first ExecuteFunction meets the bytes exactly as
    // stored, whatever their size.
    block->SetLocalParameterValue(local, bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()));
    // Bit 0 picks the block, bit 1 this switch and bits 2 to 4 the accuracy, 0 to 7. Choice 0x17
    // runs the slider with keep 1, accuracy 5 and x at -1.
    const int keep = (choice >> 1) & 1;
    environment.m_Keep->SetValue(&keep, static_cast<int>(sizeof(keep)));
    const int accuracy = (choice >> 2) & 7;
    // Local 0 of the slider is written even when the other block runs; it has no part in that run.
    environment.m_Slider->SetLocalParameterValue(0, &accuracy, static_cast<int>(sizeof(accuracy)));
    // The first call raises the input and the next two do not, so they work on the state that the
    // first call left in the Buffer local.
    for (int call = 0; call < 3; ++call) {
        block->ActivateInput(0, call == 0 ? 1 : 0);
        block->ExecuteFunction();
    }
    return 0;
}
