#pragma once
// The meshes the tests and the player's composition deform: a cylinder of
// rings along z and a strip of faces through given points.
#include <cmath>
#include <initializer_list>
#include <vector>

#include "NuVector.h"
#include "OXContext.h"
#include "OXMesh.h"

namespace meshshapes {

// Rings of `segments` vertices from 0 to length along z, with texture
// coordinates around and along, faces between neighbouring rings.
inline OXMesh* Cylinder(OXContext* context, const char* name, int rings, int segments, float radius, float length)
{
    constexpr float Pi = 3.14159265358979f;
    OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, name));
    if (!mesh)
        return nullptr;
    mesh->SetVertexCount(rings * segments);
    for (int ring = 0; ring < rings; ++ring)
        for (int segment = 0; segment < segments; ++segment) {
            const float angle = 2.0f * Pi * static_cast<float>(segment) / static_cast<float>(segments);
            const NuVector position(radius * std::cos(angle), radius * std::sin(angle),
                                    length * static_cast<float>(ring) / static_cast<float>(rings - 1));
            mesh->SetVertexPosition(ring * segments + segment, &position);
            mesh->SetVertexTextureCoordinates(ring * segments + segment,
                                              static_cast<float>(segment) / static_cast<float>(segments),
                                              static_cast<float>(ring) / static_cast<float>(rings - 1));
        }
    mesh->SetFaceCount(2 * (rings - 1) * segments);
    int face = 0;
    for (int ring = 0; ring + 1 < rings; ++ring)
        for (int segment = 0; segment < segments; ++segment) {
            const int a = ring * segments + segment;
            const int b = ring * segments + (segment + 1) % segments;
            mesh->SetFaceVertexIndex(face++, a, b, a + segments);
            mesh->SetFaceVertexIndex(face++, b, b + segments, a + segments);
        }
    mesh->BuildNormals();
    return mesh;
}

// One face per three consecutive points, normals up.
inline OXMesh* Points(OXContext* context, const char* name, const std::vector<NuVector>& points)
{
    OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, name));
    if (!mesh)
        return nullptr;
    mesh->SetVertexCount(static_cast<int>(points.size()));
    const NuVector up(0, 1, 0);
    for (size_t index = 0; index < points.size(); ++index) {
        mesh->SetVertexPosition(static_cast<int>(index), &points[index]);
        mesh->SetVertexNormal(static_cast<int>(index), &up);
    }
    const int faces = static_cast<int>(points.size()) - 2;
    mesh->SetFaceCount(faces > 0 ? faces : 0);
    for (int face = 0; face < faces; ++face)
        mesh->SetFaceVertexIndex(face, face, face + 1, face + 2);
    return mesh;
}

} // namespace meshshapes
