#pragma once
// A closed box mesh from its two corners, faces looking outwards, for the
// rooms, walls and cubes of the portal tests and benchmark.
#include "NuVector.h"
#include "OXContext.h"
#include "OXMesh.h"

inline OXMesh* MakeBoxMesh(OXContext& context, const char* name, const NuVector& minimum, const NuVector& maximum)
{
    OXMesh* mesh = OXMesh::Cast(context.CreateObject(OXCID_MESH, name));
    if (!mesh)
        return nullptr;
    mesh->SetVertexCount(8);
    for (int corner = 0; corner < 8; ++corner) {
        const NuVector position(corner & 1 ? maximum.x : minimum.x, corner & 2 ? maximum.y : minimum.y,
                                corner & 4 ? maximum.z : minimum.z);
        mesh->SetVertexPosition(corner, &position);
    }
    const int faces[12][3] = { { 0, 2, 1 }, { 1, 2, 3 }, { 4, 5, 6 }, { 5, 7, 6 }, { 0, 1, 4 }, { 1, 5, 4 },
                               { 2, 6, 3 }, { 3, 6, 7 }, { 0, 4, 2 }, { 2, 4, 6 }, { 1, 3, 5 }, { 3, 7, 5 } };
    mesh->SetFaceCount(12);
    for (int face = 0; face < 12; ++face)
        mesh->SetFaceVertexIndex(face, faces[face][0], faces[face][1], faces[face][2]);
    mesh->BuildFaceNormals();
    return mesh;
}
