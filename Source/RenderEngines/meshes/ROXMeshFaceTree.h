#pragma once
// The face tree a render engine mesh keeps, and what it was built from:
// the mesh rebuilds it when any of these no longer match.
#include <cstdint>
#include <vector>

#include "NuFaceTree.h"

struct ROXMeshFaceTree
{
    NuFaceTree Tree;
    // Faces whose stored normal is not the normal of their corners (stale
    // or degenerate): a face test crosses the stored plane, so where such a
    // face is hit is not bounded by its corners, and every ray test takes
    // them.
    std::vector<int> UnsteadyNormals;
    // How far (on any axis) a hit of a steady face may lie outside its
    // corners' box, from the small disagreement of normals left steady.
    float NormalSlack = 0.0f;
    uint32_t Revision = 0;
    int VertexCount = 0;
    int FaceCount = 0;
    const void* Positions = nullptr;
    const void* Indices = nullptr;
};
