#pragma once
// One grid of the path graph, with its linkers.
#include <vector>

class NodeLinker;
class OXGrid;

struct GraphGrid
{
    OXGrid* Grid = nullptr;
    // 0, 1, 2 ... in the order the grids were taken into the graph.
    int Index = 0;
    int Width = 0;
    int Length = 0;
    // Its linkers, x outer and y inner.
    std::vector<NodeLinker*> Linkers;
    // The linker on each square (x + y x width), empty when the grid has
    // none; several linker layers on one square keep the last one taken.
    std::vector<NodeLinker*> SquareLinkers;

    int GetLinkerCount() const { return static_cast<int>(Linkers.size()); }
    NodeLinker* LinkerAt(int square) const
    {
        return square >= 0 && square < static_cast<int>(SquareLinkers.size())
                   ? SquareLinkers[static_cast<size_t>(square)]
                   : nullptr;
    }
};
