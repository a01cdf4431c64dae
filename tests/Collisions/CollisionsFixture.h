#pragma once
// A context with the render engine from the build tree's "RenderEngines"
// folder, for real entities and meshes, and the collision library linked
// and registered as the plug-in manager holds it, so that its managers are
// the library's own classes.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <vector>

#include "CollisionDeclarations.h"
#include "CollisionsPlugin.h"
#include "FloorManager.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXMesh.h"
#include "OXPluginManager.h"

namespace collisionstest {

using Triangle = std::array<int, 3>;

class CollisionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        ASSERT_EQ(OXGetPluginManager()->ParsePlugins(OX_RENDER_ENGINES_DIR), 1);
        ASSERT_EQ(OXGetPluginManager()->RegisterStaticPlugin("Collisions", GetCollisionsInfoCount, GetCollisionsInfo,
                                                            nullptr, RegisterCollisionDeclarations),
                  OX_OK);
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
        floors = static_cast<FloorManager*>(context->GetManagerByGuid(FLOOR_MANAGER_GUID));
        ASSERT_NE(floors, nullptr);
    }

    void TearDown() override
    {
        OXCloseContext(context);
        OXShutdown();
    }

    OX3dEntity* Entity(const char* name, const NuVector& position = NuVector())
    {
        OX3dEntity* entity = OX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, name));
        EXPECT_NE(entity, nullptr);
        if (entity)
            entity->SetPosition(&position);
        return entity;
    }

    OXMesh* Mesh(const std::vector<NuVector>& vertices, const std::vector<Triangle>& faces)
    {
        OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, "mesh"));
        EXPECT_NE(mesh, nullptr);
        if (!mesh)
            return nullptr;
        mesh->SetVertexCount(static_cast<int>(vertices.size()));
        for (size_t vertex = 0; vertex < vertices.size(); ++vertex)
            mesh->SetVertexPosition(static_cast<int>(vertex), &vertices[vertex]);
        mesh->SetFaceCount(static_cast<int>(faces.size()));
        for (size_t face = 0; face < faces.size(); ++face)
            mesh->SetFaceVertexIndex(static_cast<int>(face), faces[face][0], faces[face][1], faces[face][2]);
        mesh->BuildFaceNormals();
        return mesh;
    }

    // A horizontal square of two triangles looking up, from (x0, y, z0) to
    // (x1, y, z1) in its entity's frame; the diagonal is shared.
    OXMesh* Quad(float x0, float z0, float x1, float z1, float y = 0.0f)
    {
        return Mesh({ NuVector(x0, y, z0), NuVector(x0, y, z1), NuVector(x1, y, z1), NuVector(x1, y, z0) },
                    { Triangle{ 0, 1, 2 }, Triangle{ 0, 2, 3 } });
    }

    // An entity showing the mesh, declared a floor.
    OX3dEntity* Floor(const char* name, OXMesh* mesh, int geometry = OX_FLOOR_FACES, int firstContact = 0,
                      const NuVector& position = NuVector())
    {
        OX3dEntity* entity = Entity(name, position);
        if (!entity)
            return nullptr;
        entity->SetCurrentMesh(mesh, 1);
        floors->AddFloorObject(entity, geometry, 1, 0, 0, firstContact);
        return entity;
    }

    OXContext* context = nullptr;
    FloorManager* floors = nullptr;
};

} // namespace collisionstest
