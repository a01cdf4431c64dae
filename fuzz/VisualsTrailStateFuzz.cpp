// "Motion Blur" with its history local holding the input, and "Solid Trail"
// with its point indices and frame count taken from the input, as a
// composition from elsewhere could hold them, loaded and run for a few
// frames over a moving object whose mesh may change under the trail: a
// history of another size is made again, its count is kept to 1 to 30,
// indices that do not fit the mesh are chosen again, and nothing is read
// past a record or a mesh.
// Input: a choice byte (the block; for the blur whether its saved running
// flag is trusted without a Load; for the trail whether the owner's mesh
// shrinks after the trail was built), then the bytes of the history, or
// three 32-bit values for the trail's locals.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzBytes.h"
#include "FuzzEngineContext.h"
#include "MotionBlur.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXMesh.h"
#include "OXPluginManager.h"
#include "RenderHooks.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"
#include "VisualsDeclarations.h"
#include "VisualsPlugin.h"

namespace {

constexpr OXGUID MotionBlurGuid(0x06D0B04B, 0x1D4EA106);
constexpr OXGUID SolidTrailGuid(0xD00D010A, 0xE00D010A);

OXMesh* Fan(OXContext* context, const char* name, int vertices)
{
    OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, name));
    mesh->SetVertexCount(vertices);
    for (int vertex = 0; vertex < vertices; ++vertex) {
        const NuVector position(static_cast<float>(vertex % 3), static_cast<float>(vertex / 3), 0.0f);
        mesh->SetVertexPosition(vertex, &position);
    }
    mesh->SetFaceCount(vertices - 2);
    for (int face = 0; face + 2 < vertices; ++face)
        mesh->SetFaceVertexIndex(face, 0, face + 1, face + 2);
    mesh->BuildFaceNormals();
    return mesh;
}

class Environment : public FuzzEngineContext
{
public:
    Environment()
    {
        RegisterRenderEngineClasses();
        OXGetPluginManager()->RegisterStaticPlugin("Visuals", GetVisualsInfoCount, GetVisualsInfo, nullptr,
                                                   RegisterVisualsDeclarations);
        if (m_Context)
            OXCloseContext(m_Context);
        m_Context = nullptr;
        OXCreateContext(&m_Context, nullptr, 0, 0);
        if (!m_Context)
            return;
        auto* renderManager = new ROXRenderManager(m_Context);
        OXRECT area{ 0, 0, 64, 64 };
        m_RenderContext = renderManager->CreateRenderContext(nullptr, 0, &area);
        m_Context->GetBehaviorContext().CurrentRenderContext = m_RenderContext;
        m_Large = Fan(m_Context, "Large", 12);
        m_Small = Fan(m_Context, "Small", 3);
        m_Ball = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DOBJECT, "Ball"));
        m_Ball->SetCurrentMesh(m_Large, 1);
        m_Blur = Block(MotionBlurGuid);
        m_Trail = Block(SolidTrailGuid);
    }

    OXBehavior* Block(OXGUID guid)
    {
        OXBehavior* script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Script"));
        script->UseGraph();
        script->SetType(1);
        m_Ball->AddScript(script);
        OXBehavior* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        if (!block || block->InitFromGuid(guid) != OX_OK)
            return nullptr;
        script->AddSubBehavior(block);
        return block;
    }

    void Frame(OXBehavior* block, int frame)
    {
        const NuVector place(static_cast<float>(frame), 0.5f * static_cast<float>(frame), 0.0f);
        m_Ball->SetPosition(&place);
        block->ActivateInput(0, frame == 0 ? 1 : 0);
        block->ActivateInput(1, frame == 3 ? 1 : 0);
        block->ExecuteFunction();
    }

    OXRenderContext* m_RenderContext = nullptr;
    OXMesh* m_Large = nullptr;
    OXMesh* m_Small = nullptr;
    OX3dEntity* m_Ball = nullptr;
    OXBehavior* m_Blur = nullptr;
    OXBehavior* m_Trail = nullptr;
};

Environment& Shared()
{
    static Environment environment;
    return environment;
}

int32_t Word(const std::vector<uint8_t>& bytes, size_t index)
{
    int32_t value = 0;
    if (bytes.size() >= 4 * (index + 1))
        std::memcpy(&value, bytes.data() + 4 * index, sizeof(value));
    return value;
}

void RunBlur(Environment& environment, uint8_t choice, const std::vector<uint8_t>& bytes)
{
    OXBehavior* blur = environment.m_Blur;
    blur->SetLocalParameterValue(0, bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()));
    if (choice & 2) {
        const int running = 1;
        blur->SetLocalParameterValue(1, &running, sizeof(running));
    } else {
        blur->CallCallbackFunction(OXCB_LOAD);
    }
    for (int frame = 0; frame < 4; ++frame) {
        DrawMotionBlur(environment.m_RenderContext, environment.m_Ball, BehaviorArgument(*blur));
        environment.Frame(blur, frame);
    }
    blur->CallCallbackFunction(OXCB_PAUSE);
}

void RunTrail(Environment& environment, uint8_t choice, const std::vector<uint8_t>& bytes)
{
    OXBehavior* trail = environment.m_Trail;
    environment.m_Ball->SetCurrentMesh(environment.m_Large, 1);
    trail->CallCallbackFunction((choice & 4) ? OXCB_ATTACH : OXCB_LOAD);
    if (choice & 2)
        environment.m_Ball->SetCurrentMesh(environment.m_Small, 1);
    for (size_t local = 0; local < 3; ++local) {
        const int32_t value = Word(bytes, local);
        trail->SetLocalParameterValue(static_cast<int>(local) + 1, &value, sizeof(value));
    }
    if (choice & 8)
        trail->CallCallbackFunction(OXCB_RESET);
    for (int frame = 0; frame < 4; ++frame)
        environment.Frame(trail, frame);
    trail->CallCallbackFunction(OXCB_DETACH);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Environment& environment = Shared();
    if (!environment.m_Blur || !environment.m_Trail || size > 4096)
        return 0;
    FuzzBytes input(data, size);
    const uint8_t choice = input.Next();
    const std::vector<uint8_t> bytes = input.Take(size);
    if (choice & 1)
        RunTrail(environment, choice, bytes);
    else
        RunBlur(environment, choice, bytes);
    return 0;
}
