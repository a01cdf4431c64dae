#pragma once
// The progressive state of a mesh: the collapse map that lets the first k
// vertices stand for a coarser mesh, and the settings the face selection
// reads before each draw.
#include "XArray.h"

#include <cstdint>
#include <vector>

struct OXMaterialGroup;

// What the face selection keeps between updates so that a change of level
// replays only the collapses between the two levels. Each face corner holds
// where it lands at the current level; the level moves by the corners each
// collapse moves. It is used only while the corners and the collapse map are
// the ones it was made from (both are compared on every update), and only
// where the faces die in their order (they are as the build leaves them).
struct OXProgressiveSelection
{
    // Copies of what it was made from.
    std::vector<int32_t> Collapse;
    std::vector<uint16_t> Corners;
    int32_t VertexCount = -1;
    int32_t CollapseCount = -1;
    // Made from these inputs (false: the inputs were seen once, or the faces
    // do not die in their order).
    bool Made = false;
    bool Usable = false;
    // The level the landings are at: vertices below it stand for themselves.
    int32_t Level = 0;
    // The levels run from 1 to Top (the vertices a 16-bit corner can name).
    int32_t Top = 0;
    std::vector<uint16_t> Landings;
    // For vertex k, the corners that land on k one level above it and move
    // to Below[k] when k is cut, EventStart[k] .. EventStart[k + 1].
    std::vector<uint32_t> EventStart;
    std::vector<uint32_t> Events;
    std::vector<uint16_t> Below;
    // The faces whole at each level: the first AliveFaces[level].
    std::vector<uint32_t> AliveFaces;
    // The runs of faces of one group in face order: run r is RunStart[r] ..
    // RunStart[r + 1] of group RunGroup[r]. Read again once the mesh's
    // geometry revision, face count or group count moves.
    std::vector<uint32_t> RunStart;
    std::vector<uint16_t> RunGroup;
    bool RunsRead = false;
    // Some run names a group past the last one.
    bool RunsStray = false;
    uint32_t RunRevision = 0;
    int32_t RunFaceCount = -1;
    int32_t RunGroupCount = -1;
};

// A list the build left for the vertex cache to order, with what its order
// reads besides the list itself, as it stood at the build.
struct OXOwedListOrder
{
    OXMaterialGroup* Group;
    int32_t Primitive;
    // The vertices the list names.
    int32_t VertexCount;
    // The list may be ordered under the labels.
    bool Relabel;
};

// The cache order the build owes its groups' lists. An update replaces the
// lists before any draw (the pre-render callback runs it), so the order is
// made only when something reads them first; it is then the order the build
// would have made.
struct OXOwedGroupOrder
{
    int32_t CacheSize = 0;
    // Empty where the build had no labels.
    XArray<int32_t> Labels;
    // None: nothing owed.
    std::vector<OXOwedListOrder> Lists;
};

// Whether a build may leave its groups' cache order owed (the default);
// tests compare both ways.
void AllowOwedGroupOrder(bool allow);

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
    OXProgressiveSelection Selection;
    // Selects by walking every face (the code the selection replays).
    bool SelectByWalk = false;
    OXOwedGroupOrder OwedOrder;
};
