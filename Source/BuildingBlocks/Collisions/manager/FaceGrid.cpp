/*
 * Files faces into a uniform grid by their boxes and answers which of them share a cell with a
 * query box. The constructor counts the entries per cell, turns the counts into offsets and fills
 * one flat array; Query then walks the covered cells, drops repeats and sorts. Filing and querying
 * both go through CellRange, so they round to cells alike. Query reuses its result and stamps, so
 * a returned list lasts only until the next call.
 */
#include "FaceGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// Bounds the grid at 64 * 64 * 64 = 262144 cells however many faces there are.
constexpr int MaxCellsPerAxis = 64;

} // namespace

FaceGridCells::FaceGridCells(const NuBbox& region, size_t faceCount) : m_Region(region)
{
    // About one cell per face: 100 faces have a cube root near 4.64, giving 5 cells per axis, and
    // no faces still give 1.
    const int perAxis =
        std::clamp(static_cast<int>(std::ceil(std::cbrt(static_cast<double>(faceCount)))), 1, MaxCellsPerAxis);
    const NuVector size = region.Max - region.Min;
    for (int axis = 0; axis < 3; ++axis) {
        // A flat axis gets a single cell and scale 0, which avoids a division by zero and puts
        // every coordinate in cell 0.
        m_Cells[axis] = size[axis] > 0.0f ? perAxis : 1;
        m_Scale[axis] = size[axis] > 0.0f ? static_cast<float>(m_Cells[axis]) / size[axis] : 0.0f;
    }
}

bool FaceGridCells::CellRange(const NuBbox& box, int (&low)[3], int (&high)[3]) const
{
    for (int axis = 0; axis < 3; ++axis) {
        if (box.Max[axis] < m_Region.Min[axis] || box.Min[axis] > m_Region.Max[axis])
            return false;
        // Clipping to the region comes before the conversion to int. With a region from 0 to 10
        // and 5 cells, a box from 3 to 20 gives 1.5 and 5.0, hence cells 1 to 4 after the clamp.
        const float start = (std::max(box.Min[axis], m_Region.Min[axis]) - m_Region.Min[axis]) * m_Scale[axis];
        const float end = (std::min(box.Max[axis], m_Region.Max[axis]) - m_Region.Min[axis]) * m_Scale[axis];
        low[axis] = std::clamp(static_cast<int>(start), 0, m_Cells[axis] - 1);
        high[axis] = std::clamp(static_cast<int>(end), 0, m_Cells[axis] - 1);
    }
    return true;
}

NuBbox FaceGridCells::Reach(const int (&low)[3], const int (&high)[3]) const
{
    // A cell's bounds in space, widened by a share of a cell for the
    // rounding of the cell index; the exact test is CellRange.
    NuBbox reach;
    for (int axis = 0; axis < 3; ++axis) {
        if (!(m_Scale[axis] > 0.0f)) {
            reach.Min[axis] = -INFINITY;
            reach.Max[axis] = INFINITY;
            continue;
        }
        const float cell = 1.0f / m_Scale[axis];
        // Edge cells are open outwards because CellRange clips boxes that stick out into them.
        // With cells 2 wide from 0, low 2 gives 3.98.
        reach.Min[axis] =
            low[axis] == 0 ? -INFINITY : m_Region.Min[axis] + (static_cast<float>(low[axis]) - 0.01f) * cell;
        reach.Max[axis] = high[axis] == m_Cells[axis] - 1
                              ? INFINITY
                              : m_Region.Min[axis] + (static_cast<float>(high[axis]) + 1.01f) * cell;
    }
    return reach;
}

FaceGrid::FaceGrid(const NuBbox& region, const std::vector<NuBbox>& faceBoxes) : m_Grid(region, faceBoxes.size())
{
    for (int axis = 0; axis < 3; ++axis)
        m_Cells[axis] = m_Grid.Cells(axis);
    const size_t cellCount = static_cast<size_t>(m_Cells[0]) * m_Cells[1] * m_Cells[2];
    struct Range
    {
        int Low[3];
        int High[3];
        bool Inside;
    };
    std::vector<Range> ranges(faceBoxes.size());
    // Each count goes one place past its cell, so that the running sum leaves every cell's start
    // at its own index.
    m_Start.assign(cellCount + 1, 0);
    for (size_t entry = 0; entry < faceBoxes.size(); ++entry) {
        Range& range = ranges[entry];
        range.Inside = CellRange(faceBoxes[entry], range.Low, range.High);
        if (!range.Inside)
            continue;
        for (int z = range.Low[2]; z <= range.High[2]; ++z)
            for (int y = range.Low[1]; y <= range.High[1]; ++y)
                for (int x = range.Low[0]; x <= range.High[0]; ++x)
                    ++m_Start[(static_cast<size_t>(z) * m_Cells[1] + y) * m_Cells[0] + x + 1];
    }
    // Counts of 2, 0 and 3 stand as 0, 2, 0, 3 and become 0, 2, 2, 5: the last cell owns slots 2
    // to 4.
    for (size_t cell = 0; cell < cellCount; ++cell)
        m_Start[cell + 1] += m_Start[cell];
    m_Faces.resize(m_Start[cellCount]);
    // Filled in face order, so each cell ascends.
    std::vector<uint32_t> fill(m_Start.begin(), m_Start.end() - 1);
    for (size_t entry = 0; entry < faceBoxes.size(); ++entry) {
        const Range& range = ranges[entry];
        if (!range.Inside)
            continue;
        // Must visit exactly the cells counted above, or a cell would spill into its neighbour's
        // slots.
        for (int z = range.Low[2]; z <= range.High[2]; ++z)
            for (int y = range.Low[1]; y <= range.High[1]; ++y)
                for (int x = range.Low[0]; x <= range.High[0]; ++x)
                    m_Faces[fill[(static_cast<size_t>(z) * m_Cells[1] + y) * m_Cells[0] + x]++] =
                        static_cast<int>(entry);
    }
    m_Seen.assign(faceBoxes.size(), 0);
}

const std::vector<int>& FaceGrid::Query(const NuBbox& box)
{
    m_Result.clear();
    int low[3];
    int high[3];
    if (!CellRange(box, low, high))
        return m_Result;
    // On wrap to 0 old stamps could match new query numbers, so they are wiped and counting
    // restarts at 1, as 0 means never met.
    if (++m_Query == 0) {
        std::fill(m_Seen.begin(), m_Seen.end(), 0);
        m_Query = 1;
    }
    for (int z = low[2]; z <= high[2]; ++z)
        for (int y = low[1]; y <= high[1]; ++y)
            for (int x = low[0]; x <= high[0]; ++x) {
                const size_t cell = (static_cast<size_t>(z) * m_Cells[1] + y) * m_Cells[0] + x;
                for (uint32_t slot = m_Start[cell]; slot < m_Start[cell + 1]; ++slot) {
                    const int entry = m_Faces[slot];
                    // A face lies in every cell its box covers and is reported only from the first
                    // one met.
                    if (m_Seen[entry] == m_Query)
                        continue;
                    m_Seen[entry] = m_Query;
                    m_Result.push_back(entry);
                }
            }
    // Faces ascend within a cell but not from one cell to the next.
    std::sort(m_Result.begin(), m_Result.end());
    return m_Result;
}
