// "Sky Around", "Clouds Around", "Sky Around(CubeMap)" and "Light Sprite"
// with their Buffer locals holding the input, as a composition from
// elsewhere could hold them, loaded and run for a few frames with their
// boxes drawn. Whatever the saved bytes: Load leaves a record of the
// block's own size, nothing reads past the bytes, and objects the block
// did not make (a bystander of a companion's class and name whose id the
// bytes may hold) are never shown, moved or destroyed.
// Input: the block's choice, the messages' choice, where to put the
// bystander's id, then the bytes of the Buffer local.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "EnvironmentPlugin.h"
#include "FuzzBytes.h"
#include "FuzzEngineContext.h"
#include "LightsPlugin.h"
#include "OXBehavior.h"
#include "OXCamera.h"
#include "OXLevel.h"
#include "OXLight.h"
#include "OXMaterial.h"
#include "OXParameterLocal.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "OXRenderContext.h"
#include "OXSprite3D.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"

namespace {

struct BlockKind
{
    OXGUID Guid;
    const char* CompanionName;
    OX_CLASSID CompanionClass;
    int RecordSize;
};

const BlockKind Kinds[] = {
    { OXGUID(0xED453298, 0x01AE789F), "SkyAround", OXCID_3DENTITY, 76 },
    { OXGUID(0x77C04509, 0x00A36A46), "CloudsAround", OXCID_3DENTITY, 80 },
    { OXGUID(0x01157F66, 0x0AF04FD2), "SkyAroundCubeMap", OXCID_3DENTITY, 104 },
    { OXGUID(0x4DEF3319, 0x075B5CC8), "DOL Sprite3D", OXCID_SPRITE3D, 12 },
};
constexpr uint32_t Messages[] = { 5, 9, 14, 15, 16, 17 };
constexpr int MaximumRecord = 200;

class Environment : public FuzzEngineContext
{
public:
    Environment()
    {
        RegisterRenderEngineClasses();
        OXPluginManager* plugins = OXGetPluginManager();
        plugins->RegisterStaticPlugin("EnvironmentBlocks", GetEnvironmentInfoCount, GetEnvironmentInfo, nullptr,
                                      RegisterEnvironmentDeclarations);
        plugins->RegisterStaticPlugin("Lights", GetLightsInfoCount, GetLightsInfo, nullptr,
                                      RegisterLightsDeclarations);
        if (m_Context)
            OXCloseContext(m_Context);
        m_Context = nullptr;
        OXCreateContext(&m_Context, nullptr, 0, 0);
        if (!m_Context)
            return;
        auto* renderManager = new ROXRenderManager(m_Context);
        OXLevel* level = OXLevel::Cast(m_Context->CreateObject(OXCID_LEVEL, "Level"));
        m_Context->SetCurrentLevel(level);
        OXRECT rect = { 0, 0, 64, 48 };
        m_View = renderManager->CreateRenderContext(nullptr, 0, &rect);
        m_Camera = OXCamera::Cast(m_Context->CreateObject(OXCID_CAMERA, "Camera"));
        if (m_View && m_Camera)
            m_View->AttachViewpointToCamera(m_Camera);
        m_Light = OXLight::Cast(m_Context->CreateObject(OXCID_LIGHT, "Light"));
        for (const BlockKind& kind : Kinds) {
            OXObject* bystander = m_Context->CreateObject(kind.CompanionClass, kind.CompanionName);
            bystander->Show(OX_HIDE);
            m_Bystanders.push_back(OX3dEntity::Cast(bystander));
        }
    }

    // The block in a dynamic script of the light (which every kind accepts),
    // so that it and all it makes go with the context's dynamic objects.
    OXBehavior* MakeBlock(const BlockKind& kind)
    {
        auto* script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Script", OX_CREATE_DYNAMIC));
        auto* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, nullptr, OX_CREATE_DYNAMIC));
        script->UseGraph();
        script->SetType(1);
        if (m_Light->AddScript(script) != OX_OK || block->InitFromGuid(kind.Guid) != OX_OK ||
            script->AddSubBehavior(block) != OX_OK)
            std::abort();
        return block;
    }

    void Frame(OXBehavior* block, int input)
    {
        for (int pin = 0; pin < block->GetInputCount(); ++pin)
            block->ActivateInput(pin, pin == input ? 1 : 0);
        block->ExecuteFunction();
        if (m_View)
            m_View->Render();
    }

    void CheckBystanders()
    {
        for (OX3dEntity* bystander : m_Bystanders) {
            NuVector position;
            bystander->GetPosition(&position);
            if (bystander->IsVisible() || position.SquareMagnitude() != 0.0f || !m_Context->GetObjectA(bystander->GetID()))
                std::abort();
        }
    }

    void Clean() { m_Context->DestroyAllDynamicObjects(); }

    OX_ID BystanderId(int kind) const { return m_Bystanders[static_cast<size_t>(kind)]->GetID(); }

private:
    OXRenderContext* m_View = nullptr;
    OXCamera* m_Camera = nullptr;
    OXLight* m_Light = nullptr;
    std::vector<OX3dEntity*> m_Bystanders;
};

Environment& Engine()
{
    static Environment environment;
    return environment;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Environment& engine = Engine();
    if (!engine.Context())
        return 0;
    FuzzBytes bytes(data, size);
    const int kind = bytes.Next() % 4;
    const uint8_t messages = bytes.Next();
    const uint8_t bystanderAt = bytes.Next();
    std::vector<uint8_t> record = bytes.Take(MaximumRecord);
    // The bystander's id where the byte says, when the record has room.
    const OX_ID bystander = engine.BystanderId(kind);
    if (bystanderAt & 0x80 && record.size() >= sizeof(bystander)) {
        const size_t offset = (bystanderAt & 0x7F) % (record.size() - sizeof(bystander) + 1);
        std::memcpy(record.data() + offset, &bystander, sizeof(bystander));
    }

    OXBehavior* block = engine.MakeBlock(Kinds[kind]);
    block->SetLocalParameterValue(0, record.empty() ? nullptr : record.data(), static_cast<int>(record.size()));
    // A first frame on the saved bytes as they are, then the Load.
    engine.Frame(block, 0);
    block->CallCallbackFunction(OXCB_LOAD);
    OXParameterLocal* local = block->GetLocalParameter(0);
    if (!local || local->GetDataSize() != Kinds[kind].RecordSize)
        std::abort();
    engine.Frame(block, 0);
    block->CallCallbackFunction(Messages[messages % 6]);
    engine.Frame(block, -1);
    block->CallCallbackFunction(Messages[(messages >> 3) % 6]);
    engine.Frame(block, 1);
    engine.CheckBystanders();
    engine.Clean();
    return 0;
}
