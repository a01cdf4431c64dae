// Writes a composition of a level and a patch mesh stored as a damaged
// state chunk read from a file (a fuzz input: its first byte chose the class,
// the rest is the chunk), so that a player can be shown loading it.
//   WriteDamagedComposition <composition> <damaged chunk file> <folder of the composition writer>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXObjectArray.h"
#include "OXPluginManager.h"
#include "OXStateChunk.h"
#include "ROXClassRegistration.h"
#include "ROXPatchMesh.h"

namespace {

// A patch mesh that saves the chunk it was given instead of its own state.
class StoredChunkPatchMesh : public ROXPatchMesh
{
public:
    StoredChunkPatchMesh(OXContext* context, const std::vector<char>& chunkBytes)
        : OXMesh(context, "Damaged Patch Mesh"), ROXPatchMesh(context, "Damaged Patch Mesh"), m_ChunkBytes(chunkBytes)
    {
    }
    OXStateChunk* Save(OXFile*, uint32_t) override
    {
        OXStateChunk* chunk = CreateOXStateChunk(ROXPatchMesh::m_ClassID);
        if (chunk && !chunk->ConvertFromBuffer(m_ChunkBytes.data(), static_cast<int>(m_ChunkBytes.size()))) {
            DeleteOXStateChunk(chunk);
            return nullptr;
        }
        return chunk;
    }

private:
    std::vector<char> m_ChunkBytes;
};

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount < 4) {
        std::printf("usage: WriteDamagedComposition <composition> <damaged chunk file> <plug-in folder>\n");
        return 2;
    }
    std::ifstream in(arguments[2], std::ios::binary);
    std::vector<char> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (input.size() < 2)
        return 1;
    OXStartUp();
    RegisterRenderEngineClasses();
    OXGetPluginManager()->ParsePlugins(arguments[3]);
    OXContext* context = nullptr;
    if (OXCreateContext(&context, nullptr, 0, 0) != OX_OK || !context)
        return 1;
    auto* mesh = new StoredChunkPatchMesh(context, std::vector<char>(input.begin() + 1, input.end()));
    // The player plays only a composition with a level.
    OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Damaged Level"));
    if (!level)
        return 1;
    level->AddObject(mesh);
    OXObjectArray saved;
    saved.InsertRear(level);
    saved.InsertRear(mesh);
    const OXERROR written = context->Save(arguments[1], &saved, 0xFFFFFFFF);
    std::printf("saved the damaged patch mesh to %s: %d\n", arguments[1], written);
    context->DestroyObject(mesh);
    OXCloseContext(context);
    OXShutdown();
    return written == OX_OK ? 0 : 1;
}
