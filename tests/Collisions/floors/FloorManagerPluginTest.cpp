// The floor manager of the plug-in loaded from the build tree, as other
// deliverables meet it: through its engine header from a module compiled on
// its own, and through a composition saved and loaded again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "NuSharedLibrary.h"
#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXFloorManager.h"
#include "OXGlobals.h"
#include "OXMesh.h"
#include "OXObjectArray.h"
#include "OXParameterOut.h"
#include "OXPluginManager.h"
#include "OXStructHelper.h"
#include "fixtures/FloorCallerReport.h"

namespace {

namespace fs = std::filesystem;

// Starts the engine with the real plug-in for each test and finds the manager by its GUID, so
// nothing here depends on the manager's own class, only on the OXFloorManager interface.
class FloorManagerPluginTest : public ::testing::Test
{
protected:
    // The order matters: the engine is started first, the render engines and plug-ins are
    // registered next, and only then is the context created, which is expected to come with the
    // plug-in's floor manager.
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        OXPluginManager* plugins = OXGetPluginManager();
        ASSERT_EQ(plugins->ParsePlugins(OX_RENDER_ENGINES_DIR), 1);
        ASSERT_EQ(plugins->RegisterPlugin(COLLISIONS_PLUGIN_PATH), OX_OK);
        ASSERT_EQ(plugins->RegisterPlugin(LUMIVORE_LOADER_PATH), OX_OK);
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
        floors = static_cast<OXFloorManager*>(context->GetManagerByGuid(FLOOR_MANAGER_GUID));
        ASSERT_NE(floors, nullptr);
    }
    // The context is closed while the engine is still running, because the shutdown has to come
    // last.
    void TearDown() override
    {
        OXCloseContext(context);
        OXShutdown();
    }

    // A floor entity over the square (0, 0) to (4, 4) at height 1.
    OX3dEntity* Ground()
    {
        // Counts are set before the vertices and faces they make room for, and the normals are
        // built last, from the finished faces. The winding makes both faces look up. Face 0 covers
        // the half with z above x, face 1 the half with x above z; the tests rely on that split.
        OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, "Ground Mesh"));
        mesh->SetVertexCount(4);
        const NuVector corners[4] = { NuVector(0, 1, 0), NuVector(0, 1, 4), NuVector(4, 1, 4), NuVector(4, 1, 0) };
        for (int vertex = 0; vertex < 4; ++vertex)
            mesh->SetVertexPosition(vertex, &corners[vertex]);
        mesh->SetFaceCount(2);
        mesh->SetFaceVertexIndex(0, 0, 1, 2);
        mesh->SetFaceVertexIndex(1, 0, 2, 3);
        mesh->BuildFaceNormals();
        OX3dEntity* ground = OX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, "Ground"));
        ground->SetCurrentMesh(mesh, 1);
        return ground;
    }

    OXContext* context = nullptr;
    OXFloorManager* floors = nullptr;
};

TEST_F(FloorManagerPluginTest, AModuleBuiltApartReachesEverySlotThroughTheHeader)
{
    OX3dEntity* ground = Ground();
    floors->AddFloorObject(ground, OX_FLOOR_FACES, 1, 0, 0, 1);
    // The module must stay loaded as long as its function is called, so it is released only at the
    // end, after the report has been read.
    NuSharedLibrary caller;
    ASSERT_TRUE(caller.Load(FLOOR_MANAGER_CALLER_PATH));
    // The function is found by its plain name, and nothing checks its signature. The cast is right
    // only while the module and this test share the declaration in FloorCallerReport.h.
    auto call = reinterpret_cast<CallFloorManagerFunction>(caller.GetFunctionPtr("CallFloorManager"));
    ASSERT_NE(call, nullptr);
    FloorCallerReport report{};
    // The point is at height 3 over a floor at height 1, so the distance is 1 - 3 = -2, negative
    // for a floor below. With x = 3 and z = 2 it lies over face 1.
    const NuVector point(3.0f, 3.0f, 2.0f);
    ASSERT_EQ(call(context, &point, &report), 1);
    EXPECT_EQ(report.Nearest, OX_FLOOR_BELOW);
    EXPECT_EQ(report.Floors.Below.ObjectId, ground->GetID());
    EXPECT_EQ(report.Floors.Below.FaceIndex, 1);
    EXPECT_FLOAT_EQ(report.Floors.Below.Distance, -2.0f);
    EXPECT_FLOAT_EQ(report.Floors.Below.Normal[1], 1.0f);
    EXPECT_EQ(report.Floors.Above.ObjectId, 0u);
    EXPECT_EQ(report.Nearer, OX_FLOOR_BELOW);
    EXPECT_EQ(report.Floor, ground);
    EXPECT_EQ(report.Face, 1);
    EXPECT_EQ(report.Normal, NuVector(0, 1, 0));
    EXPECT_FLOAT_EQ(report.Distance, -2.0f);
    EXPECT_FLOAT_EQ(report.AngleLimit, 1.0f);
    // The same limit read here, past the module, shows that its call changed this very manager and
    // not a copy of its own.
    EXPECT_FLOAT_EQ(floors->GetAngleLimit(), 1.0f);
    EXPECT_EQ(report.FloorCount, 1);
    EXPECT_EQ(report.First, ground);
    EXPECT_EQ(report.FloorAttribute, floors->GetFloorAttribute());
    EXPECT_EQ(report.Geometry, OX_FLOOR_FACES);
    EXPECT_EQ(report.FirstContact, 1);
    // Moving towards the edge x = 4, the body stops a radius inside it.
    EXPECT_EQ(report.Constrained, 1);
    // The edge is at x = 4 and the body ends at 3, so the radius used by the module is 1.
    EXPECT_NEAR(report.ConstrainedPoint.x, 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(report.CacheThreshold, 0.25f);
    EXPECT_EQ(report.CacheSize, 3);
    caller.ReleaseLibrary();
}

TEST_F(FloorManagerPluginTest, AnOldBoundingBoxGeometryReadsBackAsBoundingBox)
{
    OX3dEntity* ground = Ground();
    // Geometry 2 is neither of the two values the other tests declare floors with. The manager
    // stores it as given, which the read below confirms; only saving and loading turns it into the
    // bounding box value.
    floors->AddFloorObject(ground, 2, 0, 5, 0, 0);
    int geometry = -1;
    floors->GetFloorObjectParameters(ground, &geometry, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(geometry, 2);
    // The process number keeps test runs at the same time from writing into each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("FloorManagerPluginTest-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string path = (folder / "floors.olc").string();
    OXObjectArray saved;
    saved.InsertRear(ground);
    // The mesh is saved along with the entity, since the box query at the end needs it.
    saved.InsertRear(ground->GetCurrentMesh());
    ASSERT_EQ(context->Save(path.c_str(), &saved, 0xFFFFFFFF), OX_OK);
    // Deletes the originals, so the lookup by name can only find the loaded floor. The pointer
    // ground must not be used from here on.
    context->ClearAll();
    OXObjectArray loaded;
    ASSERT_EQ(context->Load(path.c_str(), &loaded), OX_OK);
    fs::remove_all(folder);
    OX3dEntity* reloaded = OX3dEntity::Cast(context->GetObjectByNameAndClass("Ground", OXCID_3DENTITY));
    ASSERT_NE(reloaded, nullptr);
    int floorType = -1;
    // The floor type 5 comes back unchanged, so only the geometry was converted.
    ASSERT_EQ(floors->GetFloorObjectParameters(reloaded, &geometry, nullptr, &floorType, nullptr, nullptr), 1);
    EXPECT_EQ(geometry, OX_FLOOR_BOUNDINGBOX);
    EXPECT_EQ(floorType, 5);
    // As a box floor the square's box answers.
    const NuVector point(2, 3, 2);
    NearestFloors found;
    ASSERT_EQ(floors->GetNearestFloors(&point, &found, nullptr), OX_FLOOR_BELOW);
    // Box floors have no face to name and report index 0. The box of the flat square lies at
    // height 1, which gives 1 - 3 = -2.
    EXPECT_EQ(found.Below.FaceIndex, 0);
    EXPECT_FLOAT_EQ(found.Below.Distance, -2.0f);
    EXPECT_FLOAT_EQ(found.Below.Normal[1], 1.0f);
}

} // namespace
