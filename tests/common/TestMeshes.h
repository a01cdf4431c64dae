#pragma once
// Meshes tests make for themselves: boxes of twelve triangles, from two
// corners or centred on their entity's origin, and a quad of two triangles
// looking up.
#include "NuVector.h"
#include "OXContext.h"
#include "OXMesh.h"

namespace testmeshes {

// A closed box from its two corners, faces looking outwards.
inline OXMesh* BoxBetween(OXContext* context, const char* name, const NuVector& minimum, const NuVector& maximum)
{
    OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, name));
    if (!mesh)
        return nullptr;
    mesh->SetVertexCount(8);
    for (int corner = 0; corner < 8; ++corner) {
        const NuVector position((corner & 1) ? maximum.x : minimum.x, (corner & 2) ? maximum.y : minimum.y,
                                (corner & 4) ? maximum.z : minimum.z);
        mesh->SetVertexPosition(corner, &position);
    }
    constexpr int faces[12][3] = { { 0, 2, 1 }, { 1, 2, 3 }, { 4, 5, 6 }, { 5, 7, 6 }, { 0, 1, 4 }, { 1, 5, 4 },
                                   { 2, 6, 3 }, { 3, 6, 7 }, { 0, 4, 2 }, { 2, 4, 6 }, { 1, 3, 5 }, { 3, 7, 5 } };
    mesh->SetFaceCount(12);
    for (int face = 0; face < 12; ++face)
        mesh->SetFaceVertexIndex(face, faces[face][0], faces[face][1], faces[face][2]);
    mesh->BuildFaceNormals();
    return mesh;
}

inline OXMesh* Box(OXContext* context, const NuVector& half)
{
    return BoxBetween(context, "box mesh", NuVector(-half.x, -half.y, -half.z), half);
}

// From (x0, z0) at height y0 to (x1, z1) at height y1: sloped along x when
// the heights differ.
inline OXMesh* Quad(OXContext* context, float x0, float z0, float x1, float z1, float y0, float y1)
{
    OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, "quad"));
    if (!mesh)
        return nullptr;
    const NuVector corners[4] = { NuVector(x0, y0, z0), NuVector(x0, y0, z1), NuVector(x1, y1, z1),
                                  NuVector(x1, y1, z0) };
    mesh->SetVertexCount(4);
    for (int corner = 0; corner < 4; ++corner)
        mesh->SetVertexPosition(corner, &corners[corner]);
    mesh->SetFaceCount(2);
    mesh->SetFaceVertexIndex(0, 0, 1, 2);
    mesh->SetFaceVertexIndex(1, 0, 2, 3);
    mesh->BuildFaceNormals();
    return mesh;
}

} // namespace testmeshes
