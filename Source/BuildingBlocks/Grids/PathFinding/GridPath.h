#pragma once
// A solved path: its legs on single grids, stored goal side first, so that
// the last segment is the first leg to walk. A reversed list or square list
// is read from its other end.
#include <memory>
#include <vector>

#include "NuVector.h"

class NodeLinker;
class OXGrid;

struct GridPathSegment
{
    OXGrid* Grid = nullptr;
    int GridIndex = 0;
    // Where the leg ends and the path hops to another grid; for the leg
    // that reaches the goal from a linker, that arrival linker; null on a
    // direct leg.
    NodeLinker* EndLinker = nullptr;
    NodeLinker* StartLinker = nullptr;
    // Square indexes (x + y x width) in walking order.
    std::vector<int> Squares;
    float Cost = 0.0f;
    int Reversed = 0;
    int PathId = -1;

    int GetSquareCount() const { return static_cast<int>(Squares.size()); }
    int Square(int index) const
    {
        return Squares[static_cast<size_t>(Reversed ? GetSquareCount() - 1 - index : index)];
    }
};

using GridPathSegments = std::vector<std::unique_ptr<GridPathSegment>>;

struct GridPath
{
    GridPathSegments Segments;
    NuVector Goal;
    // Sum over the segments of (segment cost + 1).
    float Length = 0.0f;
    int Reversed = 0;
    int LinkersAsObstacles = 0;
    int ObstacleLayer = 0;
    int Threshold = 0;

    int GetSegmentCount() const { return static_cast<int>(Segments.size()); }
    GridPathSegment* Segment(int index) const
    {
        return Segments[static_cast<size_t>(Reversed ? GetSegmentCount() - 1 - index : index)].get();
    }
};
