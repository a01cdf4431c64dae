// Feeds outside data to the Load of the render engine's scene classes: the
// first byte chooses the class, the rest is a state chunk in its buffer form.
// The object then saves itself, is copied and goes, in a context with the
// render engine's classes and a render manager over the null rasterizer.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzChunkInput.h"
#include "FuzzEngineContext.h"
#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXObject.h"
#include "OXRasterizerDiscovery.h"
#include "OXStateChunk.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"

namespace {

// Every class of the render engine that a composition stores.
constexpr OX_CLASSID SceneClasses[] = {
    15, // object animation
    16, // animation
    18, // keyed animation
    13, // kinematic chain
    22, // place
    27, // 2D entity
    28, // sprite
    29, // sprite text
    30, // material
    31, // texture
    32, // mesh
    33, // 3D entity
    34, // camera
    35, // target camera
    36, // curve point
    37, // 3D sprite
    38, // light
    39, // target light
    40, // character
    41, // 3D object
    42, // body part
    43, // curve
    50, // grid
    51, // layer
    53, // patch mesh
};
constexpr int SceneClassCount = static_cast<int>(sizeof(SceneClasses) / sizeof(SceneClasses[0]));

class RenderEngineFuzzContext
{
public:
    RenderEngineFuzzContext()
    {
        OXStartUp();
        RegisterRenderEngineClasses();
        // An empty folder: the process list holds the null rasterizer alone.
        const std::filesystem::path empty = std::filesystem::temp_directory_path() / "ROXSceneObjectLoadFuzz-empty";
        std::error_code error;
        std::filesystem::create_directories(empty, error);
        GetRasterizerDiscovery().DiscoverRasterizers((empty.string() + "/").c_str());
        OXCreateContext(&m_Context, nullptr, 0, 0);
        if (m_Context)
            new ROXRenderManager(m_Context);
    }
    ~RenderEngineFuzzContext()
    {
        if (m_Context)
            OXCloseContext(m_Context);
        OXShutdown();
    }
    RenderEngineFuzzContext(const RenderEngineFuzzContext&) = delete;
    RenderEngineFuzzContext& operator=(const RenderEngineFuzzContext&) = delete;

    OXContext* Context() const { return m_Context; }

private:
    OXContext* m_Context = nullptr;
};

RenderEngineFuzzContext& Environment()
{
    static RenderEngineFuzzContext environment;
    return environment;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OXContext* context = Environment().Context();
    if (!context || size < 1)
        return 0;
    const OX_CLASSID classId = SceneClasses[data[0] % SceneClassCount];
    OXStateChunk chunk(classId);
    if (!ChunkFromFuzzInput(data + 1, size - 1, chunk))
        return 0;

    OXObject* object = context->CreateObject(classId, "Fuzzed");
    if (!object)
        return 0;
    object->Load(&chunk, nullptr);
    DeleteOXStateChunk(object->Save(nullptr, 0xFFFFFFFFu));
    if (OXObject* copy = context->CopyObject(object))
        context->DestroyObject(copy, OX_DESTROY_REUSEID);
    context->DestroyObject(object, OX_DESTROY_REUSEID);
    return 0;
}
