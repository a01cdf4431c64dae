#pragma once
// The progressive state of a mesh: the collapse map that lets the first k
// vertices stand for a coarser mesh, and the settings the face selection
// reads before each draw.
#include "XArray.h"

#include <cstdint>

struct OXProgressiveMeshData {
    // -1 in a record made by the loader until its values are read.
    int32_t RenderedVertexCount = -1;
    int32_t MorphEnabled = 0;
    int32_t MorphStep = 0;
    // 8 floats per vertex while morphing.
    XArray<float> MorphBuffer;
    // The vertex count the last face selection used.
    int32_t SelectionBound = 0;
    // For vertex i, the lower vertex that replaces it when vertices from i on are cut away.
    XArray<int32_t> CollapseData;
};
