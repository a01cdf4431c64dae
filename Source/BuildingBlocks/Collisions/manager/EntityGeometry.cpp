/*
 * Presents an entity's triangles to the face tests as base pointers, strides and counts, so that
 * one reader serves meshes and sprites alike. The constructor sets these up once and the accessors
 * only do index arithmetic on them, with no range check on the face, line or vertex they are
 * given. For a sprite the pointers lead into this object's own arrays, so they hold only while the
 * object stays in place.
 */
#include "EntityGeometry.h"

#include <cstring>

#include "Nu2DVector.h"
#include "OX3dEntity.h"
#include "OXClassRegistry.h"
#include "OXMesh.h"
#include "OXSprite3D.h"

EntityGeometry::EntityGeometry(OX3dEntity* entity)
{
    if (!entity)
        return;
    if (OXIsChildClassOf(entity, OXCID_SPRITE3D)) {
        OXSprite3D* sprite = OXSprite3D::Cast(entity);
        if (!sprite)
            return;
        Nu2DVector size;
        Nu2DVector offset;
        sprite->GetSize(&size);
        sprite->GetOffset(&offset);
        // Size acts as a half extent and offset counts in half extents: size.x 2 with offset.x 1
        // spans x from 0 to 4.
        m_SpriteVertices[0] = NuVector((offset.x - 1.0f) * size.x, (offset.y - 1.0f) * size.y, 0.0f);
        m_SpriteVertices[1] = NuVector((offset.x - 1.0f) * size.x, (offset.y + 1.0f) * size.y, 0.0f);
        m_SpriteVertices[2] = NuVector((offset.x + 1.0f) * size.x, (offset.y + 1.0f) * size.y, 0.0f);
        m_SpriteVertices[3] = NuVector((offset.x + 1.0f) * size.x, (offset.y - 1.0f) * size.y, 0.0f);
        m_SpriteNormals[0] = m_SpriteNormals[1] = NuVector(0.0f, 0.0f, 1.0f);
        VertexCount = 4;
        Positions = reinterpret_cast<const uint8_t*>(m_SpriteVertices);
        PositionStride = sizeof(NuVector);
        FaceCount = 2;
        Faces = m_SpriteFaces;
        Normals = reinterpret_cast<const uint8_t*>(m_SpriteNormals);
        NormalStride = sizeof(NuVector);
        return;
    }
    Mesh = entity->GetCurrentMesh();
    if (!Mesh)
        return;
    Positions = static_cast<const uint8_t*>(Mesh->GetPositionsPtr(&PositionStride));
    VertexCount = Positions ? Mesh->GetVertexCount() : 0;
    Faces = Mesh->GetFaceIndices();
    FaceCount = Faces ? Mesh->GetFaceCount() : 0;
    Normals = static_cast<const uint8_t*>(Mesh->GetFaceNormalsPtr(&NormalStride));
    // Normal reads through this pointer unchecked, so faces without normals are not offered at
    // all.
    if (!Normals)
        FaceCount = 0;
    Lines = Mesh->GetLineIndices();
    LineCount = Lines ? Mesh->GetLineCount() : 0;
}

NuVector EntityGeometry::Position(int vertex) const
{
    NuVector position;
    // The cast to size_t keeps the byte offset from wrapping in 32 bits.
    std::memcpy(&position, Positions + static_cast<size_t>(vertex) * PositionStride, sizeof(NuVector));
    return position;
}

NuVector EntityGeometry::Normal(int face) const
{
    NuVector normal;
    std::memcpy(&normal, Normals + static_cast<size_t>(face) * NormalStride, sizeof(NuVector));
    return normal;
}

bool EntityGeometry::FaceVertices(int face, int (&vertices)[3]) const
{
    for (int corner = 0; corner < 3; ++corner) {
        vertices[corner] = Faces[face * 3 + corner];
        // Corners before the failing one are already written, so the output counts only on true.
        if (vertices[corner] >= VertexCount)
            return false;
    }
    return true;
}

bool EntityGeometry::LineVertices(int line, int (&vertices)[2]) const
{
    for (int end = 0; end < 2; ++end) {
        vertices[end] = Lines[line * 2 + end];
        if (vertices[end] >= VertexCount)
            return false;
    }
    return true;
}
