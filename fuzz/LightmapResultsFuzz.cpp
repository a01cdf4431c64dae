// The "Lightmap" block's saved results read back from a chunk made of the
// input, then drawn over their object: whatever the counts, indices and
// references say, nothing is read past the chunk, no allocation follows an
// impossible count, and every drawn index lies inside its patch.
// Input: the chunk's words as written (identifier 4510204 and its link,
// the object count, and so on); the environment's wall, texture and mesh
// have the ids 2, 3 and 4, which the seeds use (LIGHTMAP_FUZZ_IDS set
// prints them and what each input loaded).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "AddonBlocksPlugin.h"
#include "AddonDeclarations.h"
#include "FuzzEngineContext.h"
#include "LightmapGenerator.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXMesh.h"
#include "OXPluginManager.h"
#include "OXRenderContext.h"
#include "OXStateChunk.h"
#include "OXTexture.h"
#include "ROXClassRegistration.h"
#include "RecordingRenderContext.h"

namespace {

class Environment : public FuzzEngineContext
{
public:
    Environment()
    {
        RegisterRenderEngineClasses();
        OXGetPluginManager()->RegisterStaticPlugin("AddonBlocks1", GetAddonBlocksInfoCount, GetAddonBlocksInfo,
                                                   nullptr, RegisterAddonBlocksDeclarations);
        if (m_Context)
            OXCloseContext(m_Context);
        m_Context = nullptr;
        OXCreateContext(&m_Context, nullptr, 0, 0);
        if (!m_Context)
            return;
        // A render context that keeps what is drawn, so the indices drawn
        // can be held against the vertices given.
        m_Render = new RecordingRenderContext(m_Context);
        m_Context->GetBehaviorContext().CurrentRenderContext = m_Render;
        m_Wall = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DOBJECT, "Wall"));
        auto* texture = dynamic_cast<OXTexture*>(m_Context->CreateObject(OXCID_TEXTURE, "Lightmap"));
        OXMesh* mesh = OXMesh::Cast(m_Context->CreateObject(OXCID_MESH, "Wall Mesh"));
        if (!m_Wall || !texture || !mesh)
            return;
        texture->Create(8, 8, 32, 0);
        mesh->SetVertexCount(3);
        mesh->SetFaceCount(1);
        mesh->SetFaceVertexIndex(0, 0, 1, 2);
        m_Wall->SetCurrentMesh(mesh, 1);
        if (std::getenv("LIGHTMAP_FUZZ_IDS"))
            std::printf("wall %d texture %d mesh %d\n", m_Wall->GetID(), texture->GetID(), mesh->GetID());
        m_Generator = new LightmapGenerator(m_Context);
    }

    ~Environment()
    {
        if (m_Generator)
            m_Generator->ClearResults(false);
        delete m_Generator;
        if (m_Context)
            m_Context->GetBehaviorContext().CurrentRenderContext = nullptr;
        delete m_Render;
    }

    RecordingRenderContext* m_Render = nullptr;
    OX3dEntity* m_Wall = nullptr;
    LightmapGenerator* m_Generator = nullptr;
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
    if (!environment.m_Generator || size > (1u << 16))
        return 0;
    OXStateChunk chunk;
    chunk.StartWrite();
    chunk.WriteBufferNoSize(static_cast<int>(size), data);
    chunk.CloseChunk();
    LightmapGenerator& generator = *environment.m_Generator;
    generator.LoadResults(chunk);
    for (const LightmapObjectRecord& record : generator.Results())
        for (const LightmapPatch& patch : record.Patches)
            for (const uint16_t index : patch.Indices)
                if (index >= patch.Vertices.size())
                    std::abort();
    if (std::getenv("LIGHTMAP_FUZZ_IDS"))
        std::printf("%zu records, first with %zu patches\n", generator.Results().size(),
                    generator.Results().empty() ? size_t(0) : generator.Results()[0].Patches.size());
    generator.SetShowPolygons(static_cast<int>(size & 1));
    environment.m_Render->Draws.clear();
    LightmapGenerator::DrawLightmaps(environment.m_Render, environment.m_Wall, &generator);
    for (const RecordedDraw& draw : environment.m_Render->Draws)
        for (const uint16_t index : draw.Indices)
            if (index >= draw.Vertices.size())
                std::abort();
    // The environment's texture outlives every run.
    generator.ClearResults(false);
    return 0;
}
