#pragma once
// What the face tests read of an entity: its current mesh's positions,
// faces, face normals and lines, or for a 3D sprite the quad in its own
// plane z = 0 made of its size and offset. Indices that name a vertex past
// the vertex count (a mesh whose vertex count was lowered) are left to the
// tests, which skip such faces and lines.
#include <cstdint>

#include "NuVector.h"

class OX3dEntity;
class OXMesh;

class EntityGeometry
{
public:
    // Empty (no vertices) for a null entity or an entity without mesh.
    explicit EntityGeometry(OX3dEntity* entity);

    int VertexCount = 0;
    const uint8_t* Positions = nullptr;
    uint32_t PositionStride = 0;
    int FaceCount = 0;
    const uint16_t* Faces = nullptr;
    const uint8_t* Normals = nullptr;
    uint32_t NormalStride = 0;
    int LineCount = 0;
    const uint16_t* Lines = nullptr;
    OXMesh* Mesh = nullptr;

    NuVector Position(int vertex) const;
    NuVector Normal(int face) const;
    // The three vertices of the face; false when one lies past the vertices.
    bool FaceVertices(int face, int (&vertices)[3]) const;
    bool LineVertices(int line, int (&vertices)[2]) const;

private:
    NuVector m_SpriteVertices[4];
    uint16_t m_SpriteFaces[6] = { 0, 1, 2, 0, 2, 3 };
    NuVector m_SpriteNormals[2];
};
