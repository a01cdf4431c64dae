/*
 * Turns the half sizes of a box into a mesh of eight shared corners and twelve triangles with face
 * normals, or nullptr if no mesh can be created.
 */
#pragma once
// A mesh of twelve triangles around a box centred on its entity's origin.
#include "NuVector.h"
#include "OXContext.h"
#include "OXMesh.h"

namespace collisionstest {

inline OXMesh* MakeBoxMesh(OXContext* context, const NuVector& half)
{
    OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, "box mesh"));
    if (!mesh)
        return nullptr;
    mesh->SetVertexCount(8);
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 of the number pick the positive side in x, y and z: corner 5 is (half.x,
        // -half.y, half.z).
        const NuVector position((corner & 1) ? half.x : -half.x, (corner & 2) ? half.y : -half.y,
                                (corner & 4) ? half.z : -half.z);
        mesh->SetVertexPosition(corner, &position);
    }
    // Wound so that (b - a) x (c - a) points outwards: 0, 2, 1 gives -z.
    constexpr int faces[12][3] = { { 0, 2, 1 }, { 1, 2, 3 }, { 4, 5, 6 }, { 5, 7, 6 }, { 0, 1, 4 }, { 1, 5, 4 },
                                   { 2, 6, 3 }, { 3, 6, 7 }, { 0, 4, 2 }, { 2, 4, 6 }, { 1, 3, 5 }, { 3, 7, 5 } };
    mesh->SetFaceCount(12);
    for (int face = 0; face < 12; ++face)
        mesh->SetFaceVertexIndex(face, faces[face][0], faces[face][1], faces[face][2]);
    mesh->BuildFaceNormals();
    return mesh;
}

} // namespace collisionstest
