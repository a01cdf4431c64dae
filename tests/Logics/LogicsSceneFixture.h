#pragma once
// Small scenes of the render engine's own objects for the blocks that ask
// about the scene: a current level whose scene holds what is added, cubes
// and single triangles as meshes, 3D objects showing them.
#include <array>
#include <vector>

#include "LogicsBlockHarness.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXLevel.h"
#include "OXMesh.h"
#include "OXScene.h"

namespace logicstest {

using Triangle = std::array<int, 3>;

class LogicsSceneTest : public LogicsTest
{
protected:
    bool WithRenderEngine() const override { return true; }

    void SetUp() override
    {
        LogicsTest::SetUp();
        level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        context->SetCurrentLevel(level);
        // Blocks run here outside a frame: the record holds the scene a
        // frame would give them.
        context->GetBehaviorContext().CurrentScene = context->GetCurrentScene();
        level->AddObject(owner);
    }

    OXMesh* Mesh(const std::vector<NuVector>& vertices, const std::vector<Triangle>& faces)
    {
        OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, "Mesh"));
        mesh->SetVertexCount(static_cast<int>(vertices.size()));
        for (size_t vertex = 0; vertex < vertices.size(); ++vertex)
            mesh->SetVertexPosition(static_cast<int>(vertex), &vertices[vertex]);
        mesh->SetFaceCount(static_cast<int>(faces.size()));
        for (size_t face = 0; face < faces.size(); ++face)
            mesh->SetFaceVertexIndex(static_cast<int>(face), faces[face][0], faces[face][1], faces[face][2]);
        mesh->BuildNormals();
        return mesh;
    }

    // A cube of the half size about its entity's origin, each face with
    // corners of its own so that its vertex normals are the face's: face
    // pairs -X, +X, -Y, +Y, -Z, +Z, the corners of each (u, v) = (-,-),
    // (+,-), (-,+), (+,+) over the next two axes in turn.
    OXMesh* Cube(float half = 1.0f)
    {
        std::vector<NuVector> corners;
        std::vector<Triangle> faces;
        for (int axis = 0; axis < 3; ++axis) {
            for (float side : { -1.0f, 1.0f }) {
                const int first = static_cast<int>(corners.size());
                for (int corner = 0; corner < 4; ++corner) {
                    NuVector point;
                    point[axis] = side * half;
                    point[(axis + 1) % 3] = corner & 1 ? half : -half;
                    point[(axis + 2) % 3] = corner & 2 ? half : -half;
                    corners.push_back(point);
                }
                if (side > 0)
                    faces.insert(faces.end(), { { first, first + 1, first + 2 }, { first + 2, first + 1, first + 3 } });
                else
                    faces.insert(faces.end(), { { first, first + 2, first + 1 }, { first + 1, first + 2, first + 3 } });
            }
        }
        return Mesh(corners, faces);
    }

    // An entity of the class showing the mesh, in the current scene.
    OX3dEntity* Shape(const char* name, const NuVector& position, OXMesh* mesh, OX_CLASSID classId = OXCID_3DOBJECT)
    {
        OX3dEntity* entity = OX3dEntity::Cast(context->CreateObject(classId, name));
        EXPECT_NE(entity, nullptr) << name;
        if (!entity)
            return nullptr;
        entity->SetPosition(&position);
        if (mesh)
            entity->SetCurrentMesh(mesh);
        level->AddObject(entity);
        return entity;
    }

    void FeedObject(OXBehavior* block, int input, OXObject* object)
    {
        Feed(block, input, object ? object->GetID() : OX_ID(0));
    }

    OXLevel* level = nullptr;
};

} // namespace logicstest
