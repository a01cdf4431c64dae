#pragma once
// A uniform 3D grid of cells for finding, for a point, the nearest stored
// point within a tolerance. Points are given in cell units.
#include "NuVector.h"

#include <memory>
#include <vector>

class ROXVertexGrid
{
public:
    ROXVertexGrid() = default;

    // Forgets every point and makes nx x ny x nz empty cells.
    void Resize(int nx, int ny, int nz);
    // Half the side of the box around a point within which entries count.
    void SetTolerance(float tolerance) { m_Tolerance = tolerance; }
    void SetMaxSquareDistance(float squareDistance) { m_MaxSquareDistance = squareDistance; }
    // A point outside the grid is left out.
    void Add(const NuVector& point, int index);
    // The index of the nearest stored point within the tolerance box and the
    // largest squared distance; among equal distances the last scanned. -1
    // when there is none.
    int FindNearest(const NuVector& point) const;

private:
    struct Entry {
        float x;
        float y;
        float z;
        int index;
    };
    using Cell = std::vector<Entry>;

    int CellIndex(int x, int y, int z) const { return z * m_LayerSize + y * m_CountX + x; }

    std::vector<std::unique_ptr<Cell>> m_Cells;
    int m_CountX = 0;
    int m_CountY = 0;
    int m_CountZ = 0;
    int m_LayerSize = 0;
    int m_CellCount = 0;
    float m_Tolerance = 0.1f;
    float m_MaxSquareDistance = 0.01f;
};
