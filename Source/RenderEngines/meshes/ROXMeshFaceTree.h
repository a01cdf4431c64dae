#pragma once
// The face tree a render engine mesh keeps, and what it was built from:
// the mesh rebuilds it when any of these no longer match.
#include <cstdint>
#include <vector>

#include "NuFaceTree.h"

struct ROXMeshFaceTree
{
    NuFaceTree Tree;
    uint32_t Revision = 0;
    int VertexCount = 0;
    int FaceCount = 0;
    const void* Positions = nullptr;
    const void* Indices = nullptr;
};
