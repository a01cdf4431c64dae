#pragma once
// A linker node: a non-zero square of a linker layer, which joins its grid
// to the squares of the same linker type on other grids (teleporters) or
// to other doors. A problem's own start and goal nodes are linker nodes
// too, of layer type -1 and -2.
#include <vector>

#include "Node.h"
#include "NuVector.h"

class OXGrid;
class NodeLinker;

// The values of the "Linker" enumeration.
enum LinkerKind
{
    LinkerNone = 0,
    LinkerStart = 1,
    LinkerEnd = 2,
    LinkerStartEnd = 3,
    LinkerDoor = 4,
};

constexpr int StartNodeLayer = -1;
constexpr int GoalNodeLayer = -2;

// One precomputed walk to another linker of the same grid.
struct LinkerConnection
{
    NodeLinker* Target = nullptr;
    // Search cost of the walk (steps of 1 and 1.414).
    float Cost = 0.0f;
    // The largest obstacle-layer value met along the walk.
    int HighestValue = 0;
};

// The walks of one linker over one obstacle layer.
struct LinkerConnections
{
    int LayerType = 0;
    std::vector<LinkerConnection> Walks;
};

class NodeLinker : public Node
{
public:
    NodeLinker() = default;
    NodeLinker(OXGrid* grid, int x, int y, int layerType, int kind, int attribute, int obstacleLayers);

    // The kind a square value of a linker layer stands for.
    static int KindOfValue(int value) { return value >= LinkerStart && value <= LinkerStartEnd ? value : LinkerDoor; }

    bool IsDoor() const { return Kind == LinkerDoor; }
    // A linker of the graph, not a problem's start or goal.
    bool IsGraphLinker() const { return LayerType >= 0; }
    // The walks over the obstacle layer at that position of the build list,
    // null when there is none.
    const LinkerConnections* WalksOver(int layerIndex) const
    {
        return layerIndex >= 0 && layerIndex < static_cast<int>(Connections.size())
                   ? &Connections[static_cast<size_t>(layerIndex)]
                   : nullptr;
    }

    OXGrid* Grid = nullptr;
    int X = 0;
    int Y = 0;
    int LayerType = 0;
    int Kind = LinkerDoor;
    // World position of the square centre, doors only.
    NuVector DoorPosition;
    std::vector<NodeLinker*> Hops;
    std::vector<LinkerConnections> Connections;
    // Attribute type named after the linker's layer.
    int Attribute = -1;
    // Set while a follower travels through this linker.
    int Busy = 0;
};
