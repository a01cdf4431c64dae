#pragma once
// The physics library linked and registered as the plug-in manager holds
// it, over the render engine of the build tree's "RenderEngines" folder, in
// the shared block harness: the physics manager is the library's own class,
// worlds are made on demand, and frames are stepped by setting the time
// manager's delta and running the manager's PostProcess.
#include <array>
#include <vector>

#include "BlockHarness.h"
#include "OX3dObject.h"
#include "OXIpionManager.h"
#include "OXMesh.h"
#include "OXTimeManager.h"
#include "OxPhysicsBody.h"
#include "OxPhysicsWorld.h"
#include "PhysicsBlocksPlugin.h"
#include "PhysicsDeclarations.h"
#include "fixtures/PhysicsMeshes.h"

namespace physicstest {

using Triangle = std::array<int, 3>;

constexpr OXGUID PhysicalizeGuid(0x7522370E, 0x37EC15EC);
constexpr OXGUID PhysicsImpulseGuid(0x0C7E39BB, 0x16DB20D5);
constexpr OXGUID SetPhysicsForceGuid(0x56E20C57, 0x0B926068);
constexpr OXGUID PhysicsWakeUpGuid(0x38B851B5, 0x72CA74AC);
constexpr OXGUID SetPhysicsGlobalsGuid(0x72AF347C, 0x03DA71E1);
constexpr OXGUID SetPhysicsHingeGuid(0x41CD3653, 0x0DE60C1D);
constexpr OXGUID SetPhysicsSpringGuid(0x24A06A3A, 0x07100FCE);
constexpr OXGUID SetPhysicsSliderGuid(0x2973360E, 0x23D31AA7);
constexpr OXGUID SetPhysicsBallJointGuid(0x5E624F0A, 0x35160450);
constexpr OXGUID PhysicsCollDetectionGuid(0x7435488D, 0x201D1188);
constexpr OXGUID PhysicsContinuousContactGuid(0x199E4CF1, 0x545A78FE);
constexpr OXGUID PhysicsBuoyancyGuid(0x2C015F2B, 0x5B147512);
constexpr OXGUID PhysicsResetGuid(0x5714345E, 0x792262AE);
constexpr OXGUID GetProfilerValuesGuid(0x1C8E61D1, 0x32723C6F);
constexpr OXGUID DeleteCollisionSurfacesGuid(0x53BF75AA, 0x770C7021);

class PhysicsTest : public blockharness::BlockHarness
{
protected:
    void RegisterLibraries(OXPluginManager& plugins) override
    {
        ASSERT_EQ(plugins.RegisterStaticPlugin("PhysicsBlocks", GetPhysicsBlocksInfoCount, GetPhysicsBlocksInfo,
                                               nullptr, RegisterPhysicsDeclarations),
                  OX_OK);
    }

    void SetUp() override
    {
        BlockHarness::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        manager = static_cast<OXIpionManager*>(context->GetManagerByGuid(BF_PHYSICS_MANAGER_GUID));
        ASSERT_NE(manager, nullptr);
    }

    OXMesh* Mesh(const std::vector<NuVector>& vertices, const std::vector<Triangle>& faces = {})
    {
        physicsmeshes::Triangles triangles{ vertices, {} };
        for (const Triangle& face : faces)
            triangles.Indices.insert(triangles.Indices.end(), face.begin(), face.end());
        return physicsmeshes::MakeMesh(context, "mesh", triangles);
    }

    // The eight corners, each given as often as the copies ask.
    OXMesh* Box(const NuVector& half, int copies = 1)
    {
        std::vector<NuVector> corners;
        for (int copy = 0; copy < copies; ++copy)
            for (int corner = 0; corner < 8; ++corner)
                corners.emplace_back(corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y,
                                     corner & 4 ? half.z : -half.z);
        return Mesh(corners);
    }

    // A square of cells × cells quads in the plane y = 0, centred on the origin.
    OXMesh* Floor(float size, int cells)
    {
        return physicsmeshes::MakeMesh(context, "mesh", physicsmeshes::GridFloor(size / cells, cells, cells));
    }

    OX3dEntity* Object(const char* name, OXMesh* mesh = nullptr, const NuVector& position = NuVector())
    {
        OX3dEntity* object = Entity(name, position, OXCID_3DOBJECT);
        if (object && mesh)
            object->SetCurrentMesh(mesh, 1);
        return object;
    }

    // What "Physicalize" hands over with its defaults, damping aside.
    PhysicalizeArguments Arguments(OX3dEntity* entity, const char* surface, std::vector<OXMesh*> convex = {},
                                   std::vector<OXMesh*> concave = {})
    {
        convexMeshes = std::move(convex);
        concaveMeshes = std::move(concave);
        PhysicalizeArguments arguments;
        arguments.Entity = entity;
        arguments.ConvexCount = static_cast<int>(convexMeshes.size());
        arguments.ConvexMeshes = convexMeshes.data();
        arguments.ConcaveCount = static_cast<int>(concaveMeshes.size());
        arguments.ConcaveMeshes = concaveMeshes.data();
        arguments.SurfaceName = surface;
        arguments.Material = manager->AddMaterial(0.7f, 0.0f);
        return arguments;
    }

    OxPlatform::PhysicsBody* BodyOf(OX3dEntity* entity)
    {
        PhysicsBodyRecord* record = manager->HasPhysics(entity, 0);
        return record ? record->Body : nullptr;
    }

    // One frame of the given length: the time manager's delta, then the
    // physics step.
    void Frame(float milliseconds = 20.0f)
    {
        context->GetTimeManager()->SetLastDeltaTime(milliseconds);
        manager->PostProcess();
    }

    // Frames until the smoothed delta stops changing: it has reached the
    // frame delta, within float rounding.
    void SettleStep(float milliseconds = 20.0f)
    {
        float previous = -1.0f;
        for (int frame = 0; frame < 200 && manager->GetSmoothedDelta() != previous; ++frame) {
            previous = manager->GetSmoothedDelta();
            Frame(milliseconds);
        }
        ASSERT_NEAR(manager->GetSmoothedDelta(), milliseconds, 1e-4f);
    }

    OXIpionManager* manager = nullptr;
    std::vector<OXMesh*> convexMeshes;
    std::vector<OXMesh*> concaveMeshes;
};

inline void ExpectNear(const OxPlatform::PhysicsVector& actual, const OxPlatform::PhysicsVector& expected,
                       double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace physicstest
