/*
 * Keeps points in grid cells and answers nearest-point queries by scanning only the cells that the
 * tolerance box overlaps. Resize has to set the dimensions before Add stores anything. The
 * tolerance and distance limit are read during the query, so they can change without refilling the
 * grid.
 */
#include "ROXVertexGrid.h"

#include <cmath>

namespace {

int ClampToAxis(float coordinate, int count)
{
    // Written as a negation so that NaN also ends up at 0 and never reaches the integer conversion
    // below.
    if (!(coordinate >= 0.0f))
        return 0;
    if (coordinate >= static_cast<float>(count - 1))
        return count - 1;
    return static_cast<int>(coordinate);
}

bool InsideAxis(float coordinate, int count) { return coordinate >= 0.0f && coordinate < static_cast<float>(count); }

} // namespace

void ROXVertexGrid::Resize(int nx, int ny, int nz)
{
    m_Cells.clear();
    m_CountX = nx;
    m_CountY = ny;
    m_CountZ = nz;
    const bool valid = nx > 0 && ny > 0 && nz > 0;
    // With any count below 1 there are no cells, and Add relies on that to return before indexing.
    m_LayerSize = valid ? nx * ny : 0;
    m_CellCount = valid ? m_LayerSize * nz : 0;
    m_Cells.resize(static_cast<size_t>(m_CellCount));
}

void ROXVertexGrid::Add(const NuVector& point, int index)
{
    if (m_CellCount <= 0 || !InsideAxis(point.x, m_CountX) || !InsideAxis(point.y, m_CountY) ||
        !InsideAxis(point.z, m_CountZ))
        return;
    std::unique_ptr<Cell>& cell =
        m_Cells[static_cast<size_t>(CellIndex(static_cast<int>(point.x), static_cast<int>(point.y),
                                              static_cast<int>(point.z)))];
    // Cells are allocated on first use, so an empty one costs only a null pointer.
    if (!cell) {
        cell = std::make_unique<Cell>();
        cell->reserve(2);
    }
    cell->push_back({point.x, point.y, point.z, index});
}

int ROXVertexGrid::FindNearest(const NuVector& point) const
{
    if (m_CountX <= 0 || m_CountY <= 0 || m_CountZ <= 0)
        return -1;
    const float t = m_Tolerance;
    // With tolerance 0.1, an x of 2.95 scans cells 2 and 3.
    const int firstX = ClampToAxis(point.x - t, m_CountX);
    const int lastX = ClampToAxis(point.x + t, m_CountX);
    const int firstY = ClampToAxis(point.y - t, m_CountY);
    const int lastY = ClampToAxis(point.y + t, m_CountY);
    const int firstZ = ClampToAxis(point.z - t, m_CountZ);
    const int lastZ = ClampToAxis(point.z + t, m_CountZ);
    float best = m_MaxSquareDistance;
    int found = -1;
    for (int z = firstZ; z <= lastZ; ++z)
        for (int y = firstY; y <= lastY; ++y)
            for (int x = firstX; x <= lastX; ++x) {
                const Cell* cell = m_Cells[static_cast<size_t>(CellIndex(x, y, z))].get();
                if (!cell)
                    continue;
                for (const Entry& entry : *cell) {
                    const float dx = entry.x - point.x;
                    const float dy = entry.y - point.y;
                    const float dz = entry.z - point.z;
                    // The box alone is not enough: at tolerance 0.1 its corner has squared
                    // distance 0.03, above the default limit of 0.01.
                    if (std::fabs(dx) > t || std::fabs(dy) > t || std::fabs(dz) > t)
                        continue;
                    const float squared = dx * dx + dy * dy + dz * dz;
                    if (squared <= best) {
                        best = squared;
                        found = entry.index;
                    }
                }
            }
    return found;
}
