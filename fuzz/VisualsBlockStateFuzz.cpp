// "Simple Shadow" and "ShadowCaster" run with their Buffer locals holding
// the input, as a composition from elsewhere could hold them, over two
// floors and a receiver: whatever the saved bytes, a record of another size
// is replaced, the floor count is kept to its fifty, ids that name nothing
// or an object of another kind are passed over, and nothing is read past
// the record.
// Input: a choice byte (the block, whether Load comes first, where the
// owner stands), then the bytes of the Buffer local.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CollisionDeclarations.h"
#include "CollisionsPlugin.h"
#include "FuzzBytes.h"
#include "FuzzEngineContext.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "NuRect.h"
#include "OXAttributeManager.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXFloorManager.h"
#include "OXLight.h"
#include "OXMesh.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"
#include "VisualsDeclarations.h"
#include "VisualsPlugin.h"

namespace {

// InitFromGuid looks the blocks up by these values, so they must match what the Visuals library
// declares; a mismatch leaves a block null and every input is then skipped.
constexpr OXGUID SimpleShadowGuid(0x79B95ED0, 0x3E4A01F5);
constexpr OXGUID ShadowCasterGuid(0x0718360B, 0x71E5002F);

// A level square in the XZ plane around its own origin, with sides of twice half: 1.0 gives a 2 by
// 2 floor. The two faces share the diagonal from corner 0 to corner 2 and wind the same way, so
// their normals agree.
OXMesh* Square(OXContext* context, const char* name, float half)
{
    OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, name));
    mesh->SetVertexCount(4);
    const NuVector corners[4] = { NuVector(-half, 0, -half), NuVector(-half, 0, half), NuVector(half, 0, half),
                                  NuVector(half, 0, -half) };
    for (int corner = 0; corner < 4; ++corner)
        mesh->SetVertexPosition(corner, &corners[corner]);
    mesh->SetFaceCount(2);
    mesh->SetFaceVertexIndex(0, 0, 1, 2);
    mesh->SetFaceVertexIndex(1, 0, 2, 3);
    mesh->BuildFaceNormals();
    return mesh;
}

// The scene that all inputs share. When the context or a block cannot be made, m_Shadow or
// m_Caster stays null, which the entry point checks before it uses anything else.
class Environment : public FuzzEngineContext
{
public:
    Environment()
    {
        RegisterRenderEngineClasses();
        OXPluginManager* plugins = OXGetPluginManager();
        plugins->RegisterStaticPlugin("Collisions", GetCollisionsInfoCount, GetCollisionsInfo, nullptr,
                                      RegisterCollisionDeclarations);
        plugins->RegisterStaticPlugin("Visuals", GetVisualsInfoCount, GetVisualsInfo, nullptr,
                                      RegisterVisualsDeclarations);
        // The base constructor has already run and may have made a context before the
        // registrations above, so that one is closed and a new one is created with both plug-ins
        // known.
        if (m_Context)
            OXCloseContext(m_Context);
        // Cleared first, so that a failed creation cannot leave the closed context's pointer to
        // pass the check below.
        m_Context = nullptr;
        OXCreateContext(&m_Context, nullptr, 0, 0);
        if (!m_Context)
            return;
        auto* renderManager = new ROXRenderManager(m_Context);
        OXRECT area{ 0, 0, 64, 64 };
        m_Context->GetBehaviorContext().CurrentRenderContext = renderManager->CreateRenderContext(nullptr, 0, &area);
        auto* floors = static_cast<OXFloorManager*>(m_Context->GetManagerByGuid(FLOOR_MANAGER_GUID));
        // Each floor is 2 wide, so centres at -1 and 1 make them meet at x = 0 and cover x from -2
        // to 2.
        for (float x : { -1.0f, 1.0f }) {
            OX3dEntity* floor = Entity(x < 0 ? "Ground A" : "Ground B", NuVector(x, 0, 0), Square(m_Context, "Ground", 1.0f));
            if (floors)
                floors->AddFloorObject(floor, 0, 0, 0, 0, 0);
        }
        OX3dEntity* receiver = Entity("Receiver", NuVector(0, 0, 4), Square(m_Context, "Receiver", 2.0f));
        OXAttributeManager* attributes = m_Context->GetAttributeManager();
        receiver->SetAttribute(attributes->GetAttributeTypeByName(ShadowCasterReceiverAttribute));
        m_Ball = Entity("Ball", NuVector(0, 1, 0), Square(m_Context, "Ball", 0.5f));
        m_Lamp = OXLight::Cast(m_Context->CreateObject(OXCID_LIGHT, "Lamp"));
        m_Lamp->SetPosition(0.3f, 8.0f, 4.2f);
        m_Shadow = Block(m_Ball, SimpleShadowGuid);
        m_Caster = Block(m_Ball, ShadowCasterGuid);
        // The local copies the type of input parameter 0 and holds the lamp's object id, not its
        // pointer.
        if (m_Caster) {
            OXParameterLocal* light = m_Context->CreateOXParameterLocal("Light", m_Caster->GetInputParameter(0)->GetType(), 0);
            const OX_ID id = m_Lamp->GetID();
            light->SetValue(&id, static_cast<int>(sizeof(id)));
            m_Caster->GetInputParameter(0)->SetDirectSource(light);
        }
    }

    OX3dEntity* Entity(const char* name, const NuVector& position, OXMesh* mesh)
    {
        OX3dEntity* entity = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DOBJECT, name));
        entity->SetPosition(&position);
        entity->SetCurrentMesh(mesh, 1);
        return entity;
    }

    // Gives the block a script graph of its own on the owner. Returns null when the GUID cannot be
    // initialised; the empty script then stays on the owner.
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

    OX3dEntity* m_Ball = nullptr;
    OXLight* m_Lamp = nullptr;
    OXBehavior* m_Shadow = nullptr;
    OXBehavior* m_Caster = nullptr;
};

// Built on the first call and kept for the whole process, so whatever a block retains from one
// input is still there for the next.
Environment& Shared()
{
    static Environment environment;
    return environment;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Environment& environment = Shared();
    if (!environment.m_Shadow || !environment.m_Caster || size > 4096)
        return 0;
    FuzzBytes input(data, size);
    const uint8_t choice = input.Next();
    const std::vector<uint8_t> bytes = input.Take(size);
    OXBehavior* block = (choice & 1) ? environment.m_Caster : environment.m_Shadow;
    // x runs from -2 to 2, the span of the floors, and y from 1 to 8. A choice of 45 picks the
    // caster without Load: 45 >> 2 is 11, 11 % 5 is 1, so x is -1; 45 >> 5 is 1, so y is 2.
    const NuVector place(static_cast<float>((choice >> 2) % 5) - 2.0f, 1.0f + static_cast<float>(choice >> 5), 0.0f);
    environment.m_Ball->SetPosition(&place);
    block->SetLocalParameterValue(0, bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()));
    if (choice & 2)
        block->CallCallbackFunction(OXCB_LOAD);
    // Frame 0 activates input 0, frame 1 neither and frame 2 input 1. The zeros are written out so
    // that no activation carries over from an earlier frame or input.
    for (int frame = 0; frame < 3; ++frame) {
        block->ActivateInput(0, frame == 0 ? 1 : 0);
        block->ActivateInput(1, frame == 2 ? 1 : 0);
        block->ExecuteFunction();
    }
    block->CallCallbackFunction(OXCB_PAUSE);
    return 0;
}
