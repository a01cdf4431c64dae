#pragma once
// A context with the render engine loaded from the build tree's
// "RenderEngines" (its null rasterizer draws nothing) and the grid library
// registered as the player's plug-in manager holds it, a current level, and
// helpers that make grids, layers and meshed entities in the level's scene.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ConsoleRecorder.h"
#include "GridManager.h"
#include "GridsDeclarations.h"
#include "GridsPlugin.h"
#include "GridsTypes.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXGrid.h"
#include "OXLayer.h"
#include "OXLevel.h"
#include "OXMesh.h"
#include "OXObjectArray.h"
#include "OXPluginManager.h"
#include "OXScene.h"

namespace gridstest {

class GridsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        ASSERT_EQ(OXGetPluginManager()->ParsePlugins(OX_RENDER_ENGINES_DIR), 1);
        // The reader of the engine's own files, as the Player loads it.
        ASSERT_EQ(OXGetPluginManager()->RegisterPlugin(LUMIVORE_LOADER_PATH), OX_OK);
        RegisterGrids();
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
        context->SetInterfaceMode(1, RecordConsoleLine, &console);
        grids = dynamic_cast<OXGridManager*>(context->GetManagerByGuid(GRID_MANAGER_GUID));
        ASSERT_NE(grids, nullptr);
        level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        ASSERT_NE(level, nullptr);
        context->SetCurrentLevel(level);
    }

    void TearDown() override
    {
        OXCloseContext(context);
        OXShutdown();
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    // A file in a folder of the test's own, removed at its end.
    std::string TemporaryPath(const char* name)
    {
        if (folder.empty()) {
            const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
            folder = std::filesystem::temp_directory_path() /
                     (std::string("GridsTest-") + test->name() + "-" + std::to_string(getpid()));
            std::filesystem::create_directories(folder);
        }
        return (folder / name).string();
    }

    // The objects saved as a composition.
    OXERROR Save(const std::string& path, const std::vector<OXObject*>& objects)
    {
        OXObjectArray list;
        for (OXObject* object : objects)
            list.InsertRear(object);
        return context->Save(path.c_str(), &list, 0xFFFFFFFF);
    }

    // The library linked into the test; a test of the module loads it instead.
    virtual void RegisterGrids()
    {
        ASSERT_EQ(OXGetPluginManager()->RegisterStaticPlugin("Grids", GetGridsPluginInfoCount, GetGridsPluginInfo,
                                                            nullptr, RegisterGridsDeclarations),
                  OX_OK);
    }

    // The manager of the linked library.
    GridManager* Manager() { return dynamic_cast<GridManager*>(grids); }

    // Every object of the level scene active, as the launch of the level does.
    void Launch() { level->LaunchScene(nullptr, OX_SCENEOBJECTACTIVITY_ACTIVATE, OX_SCENEOBJECTRESET_DONOTHING); }

    // A grid of width x length squares of the cell size, its base corner at
    // the origin, in the level's scene.
    OXGrid* MakeGrid(const char* name, int width, int length, const NuVector& origin = NuVector(0.0f, 0.0f, 0.0f),
                     const NuVector& cell = NuVector(1.0f, 1.0f, 1.0f))
    {
        OXGrid* grid = OXGrid::Cast(context->CreateObject(OXCID_GRID, name));
        EXPECT_NE(grid, nullptr);
        if (!grid)
            return nullptr;
        grid->SetDimensions(width, length, cell.x * static_cast<float>(width), cell.z * static_cast<float>(length));
        grid->SetHeight(cell.y);
        grid->SetPosition(&origin);
        level->AddObject(grid);
        Launch();
        return grid;
    }

    // The grid's layer of the type (a new one when it has none), with the
    // values given row after row from z = 0.
    OXLayer* MakeLayer(OXGrid* grid, int type, const std::vector<int>& values = {})
    {
        OXLayer* layer = grid->GetLayer(type) ? grid->GetLayer(type) : grid->AddLayer(type);
        EXPECT_NE(layer, nullptr);
        for (size_t index = 0; layer && index < values.size(); ++index) {
            int value = values[index];
            const int width = grid->GetWidth();
            layer->SetValue(static_cast<int>(index) % width, static_cast<int>(index) / width, &value);
        }
        return layer;
    }

    int Value(OXLayer* layer, int x, int z)
    {
        int value = -12345;
        EXPECT_TRUE(layer->GetValueChecked(x, z, &value)) << x << ", " << z;
        return value;
    }

    // A plain entity in the level's scene.
    OX3dEntity* MakeEntity(const char* name, const NuVector& position = NuVector(0.0f, 0.0f, 0.0f))
    {
        OX3dEntity* entity = OX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, name));
        EXPECT_NE(entity, nullptr);
        if (!entity)
            return nullptr;
        entity->SetPosition(&position);
        level->AddObject(entity);
        return entity;
    }

    // A mesh of the triangles (three vertices each), shown by a new entity at the origin.
    OX3dEntity* MakeMeshEntity(const char* name, const std::vector<NuVector>& triangles)
    {
        OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, (std::string(name) + " mesh").c_str()));
        EXPECT_NE(mesh, nullptr);
        if (!mesh)
            return nullptr;
        const int vertices = static_cast<int>(triangles.size());
        mesh->SetVertexCount(vertices);
        for (int vertex = 0; vertex < vertices; ++vertex)
            mesh->SetVertexPosition(vertex, &triangles[static_cast<size_t>(vertex)]);
        mesh->SetFaceCount(vertices / 3);
        for (int face = 0; face < vertices / 3; ++face)
            mesh->SetFaceVertexIndex(face, 3 * face, 3 * face + 1, 3 * face + 2);
        mesh->BuildNormals();
        OX3dEntity* entity = MakeEntity(name);
        if (entity)
            entity->SetCurrentMesh(mesh, 1);
        return entity;
    }

    OXScene* Scene() { return level->GetLevelScene(); }

    OXContext* context = nullptr;
    OXGridManager* grids = nullptr;
    OXLevel* level = nullptr;
    std::vector<std::string> console;
    std::filesystem::path folder;
};

// A closed sphere of triangles whose faces look outwards (counter-clockwise
// seen from outside), rings x segments.
inline std::vector<NuVector> SphereTriangles(const NuVector& centre, float radius, int rings, int segments)
{
    constexpr float Pi = 3.14159265358979f;
    auto point = [&](int ring, int segment) {
        const float polar = Pi * static_cast<float>(ring) / static_cast<float>(rings);
        const float azimuth = 2.0f * Pi * static_cast<float>(segment) / static_cast<float>(segments);
        return NuVector(centre.x + radius * std::sin(polar) * std::cos(azimuth), centre.y + radius * std::cos(polar),
                        centre.z + radius * std::sin(polar) * std::sin(azimuth));
    };
    std::vector<NuVector> triangles;
    for (int ring = 0; ring < rings; ++ring)
        for (int segment = 0; segment < segments; ++segment) {
            const NuVector a = point(ring, segment);
            const NuVector b = point(ring + 1, segment);
            const NuVector c = point(ring + 1, segment + 1);
            const NuVector d = point(ring, segment + 1);
            if (ring + 1 < rings)
                triangles.insert(triangles.end(), { a, c, b });
            if (ring > 0)
                triangles.insert(triangles.end(), { a, d, c });
        }
    return triangles;
}

} // namespace gridstest
