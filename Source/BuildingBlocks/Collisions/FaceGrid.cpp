/*
 * Sorts face boxes into a uniform grid over a region, so a box query visits only nearby cells. The
 * constructor packs the cells into one array, with m_Start marking where each begins; Query
 * gathers the entries of the touched cells, drops repeats and answers face numbers in their given
 * order. Results are candidates that share a cell, not proven overlaps. The returned list is a
 * member that the next query overwrites.
 */
#include "FaceGrid.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int MaxCellsPerAxis = 64;

} // namespace

FaceGrid::FaceGrid(const NuBbox& region, const std::vector<int>& faces, const std::vector<NuBbox>& faceBoxes)
    : m_Region(region)
{
    // Aims at about one cell per face: 100 faces have a cube root near 4.64, giving 5 cells per
    // axis and 125 in all. No faces still gives one cell.
    const int perAxis =
        std::clamp(static_cast<int>(std::ceil(std::cbrt(static_cast<double>(faces.size())))), 1, MaxCellsPerAxis);
    const NuVector size = region.Max - region.Min;
    for (int axis = 0; axis < 3; ++axis) {
        m_Cells[axis] = size[axis] > 0.0f ? perAxis : 1;
        // A flat axis gets one cell and scale 0, which avoids a division by zero.
        m_Scale[axis] = size[axis] > 0.0f ? static_cast<float>(m_Cells[axis]) / size[axis] : 0.0f;
    }
    const size_t cellCount = static_cast<size_t>(m_Cells[0]) * m_Cells[1] * m_Cells[2];
    m_Start.assign(cellCount + 1, 0);
    // Two passes: count, then fill in face order so each cell ascends.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<uint32_t> fill;
        if (pass == 1) {
            // Turns counts into offsets: cells holding 2, 0 and 3 entries give starts 0, 2, 2, 5.
            for (size_t cell = 0; cell < cellCount; ++cell)
                m_Start[cell + 1] += m_Start[cell];
            m_Faces.resize(m_Start[cellCount]);
            // A moving copy of the starts, so m_Start itself stays intact for queries.
            fill.assign(m_Start.begin(), m_Start.end() - 1);
        }
        for (size_t entry = 0; entry < faces.size(); ++entry) {
            int low[3];
            int high[3];
            // Both passes must skip the same boxes, or the counts would not match the slots
            // filled.
            if (!CellRange(faceBoxes[entry], low, high))
                continue;
            for (int z = low[2]; z <= high[2]; ++z)
                for (int y = low[1]; y <= high[1]; ++y)
                    for (int x = low[0]; x <= high[0]; ++x) {
                        const size_t cell = (static_cast<size_t>(z) * m_Cells[1] + y) * m_Cells[0] + x;
                        if (pass == 0)
                            ++m_Start[cell + 1];
                        else
                            m_Faces[fill[cell]++] = static_cast<int>(entry);
                    }
        }
    }
    m_Seen.assign(faces.size(), 0);
    m_FaceOf = faces;
}

// Finds the inclusive cell span of a box cut to the region. On false, low and high may be partly
// set and must not be used.
bool FaceGrid::CellRange(const NuBbox& box, int (&low)[3], int (&high)[3]) const
{
    for (int axis = 0; axis < 3; ++axis) {
        if (box.Max[axis] < m_Region.Min[axis] || box.Min[axis] > m_Region.Max[axis])
            return false;
        const float start = (std::max(box.Min[axis], m_Region.Min[axis]) - m_Region.Min[axis]) * m_Scale[axis];
        const float end = (std::min(box.Max[axis], m_Region.Max[axis]) - m_Region.Min[axis]) * m_Scale[axis];
        low[axis] = std::clamp(static_cast<int>(start), 0, m_Cells[axis] - 1);
        // The region's far side would land one past the last cell: on 0 to 10 with 5 cells, 10 *
        // 0.5 = 5 becomes 4.
        high[axis] = std::clamp(static_cast<int>(end), 0, m_Cells[axis] - 1);
    }
    return true;
}

const std::vector<int>& FaceGrid::Query(const NuBbox& box)
{
    m_Result.clear();
    int low[3];
    int high[3];
    if (!CellRange(box, low, high))
        return m_Result;
    // A new stamp makes all old marks stale without clearing them; only when the counter wraps to
    // 0 are they reset.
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
                    if (m_Seen[entry] == m_Query)
                        continue;
                    m_Seen[entry] = m_Query;
                    m_Result.push_back(entry);
                }
            }
    // Sorted as entry positions first, then translated, so the order follows the input list and
    // not the face numbers.
    std::sort(m_Result.begin(), m_Result.end());
    for (int& entry : m_Result)
        entry = m_FaceOf[entry];
    return m_Result;
}
