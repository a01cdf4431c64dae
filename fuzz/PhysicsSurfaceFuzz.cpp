// Meshes of arbitrary vertices and faces (NaN, infinities, duplicates,
// points on a line or in a plane, huge counts, indices out of range)
// physicalized as convex and concave shapes, then stepped: whatever body
// comes out has a finite frame and mass, and stays finite.
// Input: a flags byte (fixed, start frozen, scale, ball), the convex and
// concave mesh counts, then per mesh a 16-bit vertex count with three
// floats per vertex and a 16-bit face count with three 16-bit indices per
// face.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "FuzzBytes.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXIpionManager.h"
#include "OXMesh.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "OXTimeManager.h"
#include "OxPhysicsBody.h"
#include "OxPhysicsWorld.h"
#include "PhysicsBlocksPlugin.h"
#include "PhysicsDeclarations.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"

namespace {

// Mesh counts are a byte modulo this, so each list holds 0 to 3 meshes and a run has six at the
// most; a byte of 7 gives 3.
constexpr int MaximumMeshes = 4;
constexpr int Frames = 5;
// Indexed by two bits of the flags byte, so the table must keep four entries. The last one mirrors
// along x.
const NuVector Scales[4] = { NuVector(1.0f), NuVector(2.0f, 0.5f, 1.0f), NuVector(0.0f), NuVector(-1.0f, 1.0f, 1.0f) };

// Low byte first: 0x34 then 0x12 gives 0x1234. The low byte is read in its own statement because
// C++ leaves the order of two calls within one | expression open.
uint16_t Next16(FuzzBytes& bytes)
{
    const uint16_t low = bytes.Next();
    return static_cast<uint16_t>(low | (bytes.Next() << 8));
}

// The bits are copied, not converted, so every float pattern can turn up: 0x7F800000 becomes
// infinity.
float NextFloat(FuzzBytes& bytes)
{
    const int32_t bits = bytes.NextInt();
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Unlike assert, this still stops the process when NDEBUG is defined, and the abort is what the
// fuzzer reports as a finding.
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// One NaN or infinity in the position or in any rotation element makes the whole frame fail.
bool IsFinite(const OxPlatform::PhysicsFrame& frame)
{
    bool finite = std::isfinite(frame.Position.x) && std::isfinite(frame.Position.y) && std::isfinite(frame.Position.z);
    for (const auto& row : frame.Rotation)
        for (double element : row)
            finite = finite && std::isfinite(element);
    return finite;
}

// The render engine's classes over the null rasterizer, the physics library
// registered, and a context with a world.
class FuzzEnvironment
{
public:
    // The classes, rasterizers and plugin are registered before the context is created. If the
    // context or the manager does not come up, m_Manager stays null and Run returns early.
    FuzzEnvironment()
    {
        OXStartUp();
        RegisterRenderEngineClasses();
        const std::filesystem::path empty = std::filesystem::temp_directory_path() / "PhysicsSurfaceFuzz-empty";
        std::error_code error;
        // With an error code passed in, a failure to create the folder does not throw.
        std::filesystem::create_directories(empty, error);
        GetRasterizerDiscovery().DiscoverRasterizers((empty.string() + "/").c_str());
        OXGetPluginManager()->RegisterStaticPlugin("PhysicsBlocks", GetPhysicsBlocksInfoCount, GetPhysicsBlocksInfo,
                                                   nullptr, RegisterPhysicsDeclarations);
        OXCreateContext(&m_Context, nullptr, 0, 0);
        if (!m_Context)
            return;
        new ROXRenderManager(m_Context);
        m_Manager = static_cast<OXIpionManager*>(m_Context->GetManagerByGuid(BF_PHYSICS_MANAGER_GUID));
        if (m_Manager)
            m_Manager->CreateWorld();
    }
    // The context is closed before the engine is shut down.
    ~FuzzEnvironment()
    {
        if (m_Context)
            OXCloseContext(m_Context);
        OXShutdown();
    }

    void Run(FuzzBytes& bytes)
    {
        if (!m_Manager || !m_Manager->GetWorld())
            return;
        const uint8_t flags = bytes.Next();
        const int convexCount = bytes.Next() % MaximumMeshes;
        const int concaveCount = bytes.Next() % MaximumMeshes;
        std::vector<OXMesh*> convex;
        std::vector<OXMesh*> concave;
        // The convex meshes come first in the input: with counts 2 and 1, meshes 0 and 1 go to
        // convex and mesh 2 to concave.
        for (int index = 0; index < convexCount + concaveCount; ++index)
            (index < convexCount ? convex : concave).push_back(ReadMesh(bytes));

        OX3dEntity* entity = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY, "Body"));
        // Bits 2 and 3 choose the scale: flags of 0x0C give index 3, the mirrored one.
        entity->SetScale(&Scales[(flags >> 2) & 3]);
        PhysicalizeArguments arguments;
        arguments.Entity = entity;
        arguments.ConvexCount = convexCount;
        // The arguments point into the two vectors, which must not grow from here until
        // Physicalize returns. An empty list goes in with a count of 0.
        arguments.ConvexMeshes = convex.data();
        arguments.ConcaveCount = concaveCount;
        arguments.ConcaveMeshes = concave.data();
        arguments.BallCount = (flags & 0x10) ? 1 : 0;
        arguments.SurfaceName = "surface";
        arguments.Fixed = (flags & 1) != 0;
        arguments.StartFrozen = (flags & 2) != 0;
        arguments.Material = m_Manager->AddMaterial(0.5f, 0.5f);
        const int result = m_Manager->Physicalize(arguments);
        PhysicsBodyRecord* record = m_Manager->HasPhysics(entity, 0);
        // Checked both ways: a success must leave a record for the entity, and a failure must
        // leave none behind.
        Require((result == 0) == (record != nullptr));
        if (record) {
            OxPlatform::PhysicsBody* body = record->Body;
            Require(IsFinite(body->GetWorldFrame()) && IsFinite(body->GetCoreFrame()));
            // Fixed bodies are exempt from the mass rule. The comparison alone would reject NaN
            // but let infinity pass, hence isfinite.
            Require(body->IsFixed() || (std::isfinite(body->GetMass()) && body->GetMass() > 0.0));
            for (int frame = 0; frame < Frames; ++frame) {
                // The elapsed time is set by hand before each step instead of being measured, so
                // it is the same on every replay.
                m_Context->GetTimeManager()->SetLastDeltaTime(20.0f);
                m_Manager->PostProcess();
            }
            Require(IsFinite(body->GetWorldFrame()));
        }
        // The next input starts from an empty world and cache.
        m_Context->DestroyObject(entity);
        for (OXMesh* mesh : convex)
            m_Context->DestroyObject(mesh);
        for (OXMesh* mesh : concave)
            m_Context->DestroyObject(mesh);
        m_Manager->ResetPhysics();
        m_Manager->ResetSurfaceCache();
    }

private:
    // Counts and indices are passed on as read, up to 65535, so a face may name a vertex the mesh
    // lacks. The caller destroys the mesh.
    OXMesh* ReadMesh(FuzzBytes& bytes)
    {
        OXMesh* mesh = OXMesh::Cast(m_Context->CreateObject(OXCID_MESH, "mesh"));
        const int vertices = Next16(bytes);
        mesh->SetVertexCount(vertices);
        for (int vertex = 0; vertex < vertices; ++vertex) {
            NuVector position;
            position.x = NextFloat(bytes);
            position.y = NextFloat(bytes);
            position.z = NextFloat(bytes);
            mesh->SetVertexPosition(vertex, &position);
        }
        const int faces = Next16(bytes);
        mesh->SetFaceCount(faces);
        for (int face = 0; face < faces; ++face) {
            // Declarators in one declaration are evaluated left to right, which keeps the input's
            // order; three Next16 calls as arguments would not.
            const int a = Next16(bytes), b = Next16(bytes), c = Next16(bytes);
            mesh->SetFaceVertexIndex(face, a, b, c);
        }
        return mesh;
    }

    OXContext* m_Context = nullptr;
    // Obtained from the context and not deleted here.
    OXIpionManager* m_Manager = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first input and shared by all later ones, which is why Run has to clear away
    // what it made.
    static FuzzEnvironment environment;
    FuzzBytes bytes(data, size);
    environment.Run(bytes);
    return 0;
}
