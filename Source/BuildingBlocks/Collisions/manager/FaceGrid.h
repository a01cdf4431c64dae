#pragma once
// A uniform grid over the faces of one mesh within a region, for the face
// against face test of large meshes: the faces whose boxes may touch a
// given box come back in the order they were given, so the pair that the
// test reports is the one that the plain double loop would find first.
#include <cstdint>
#include <vector>

#include "NuBbox.h"
#include "NuVector.h"

// The cells of the grid over a region for a number of faces: which cells a
// box covers, clamped to the region, as the grid files a face.
class FaceGridCells
{
public:
    FaceGridCells(const NuBbox& region, size_t faceCount);

    // False when the box misses the region.
    bool CellRange(const NuBbox& box, int (&low)[3], int (&high)[3]) const;
    int Cells(int axis) const { return m_Cells[axis]; }
    // The part of space whose boxes may cover a cell of the range: beyond
    // the region on a side whose edge cell the range holds.
    NuBbox Reach(const int (&low)[3], const int (&high)[3]) const;

private:
    NuBbox m_Region;
    int m_Cells[3] = { 1, 1, 1 };
    NuVector m_Scale;
};

class FaceGrid
{
public:
    // One box per face; faces whose box misses the region are left out.
    FaceGrid(const NuBbox& region, const std::vector<NuBbox>& faceBoxes);

    // The places in the box list of the faces whose cells the box covers,
    // ascending; empty when the box misses the region.
    const std::vector<int>& Query(const NuBbox& box);

private:
    bool CellRange(const NuBbox& box, int (&low)[3], int (&high)[3]) const { return m_Grid.CellRange(box, low, high); }

    FaceGridCells m_Grid;
    int m_Cells[3] = { 1, 1, 1 };
    // The faces of each cell, cell after cell.
    std::vector<uint32_t> m_Start;
    std::vector<int> m_Faces;
    // The last query that met a face, by its place in the face list.
    std::vector<uint32_t> m_Seen;
    uint32_t m_Query = 0;
    std::vector<int> m_Result;
};
