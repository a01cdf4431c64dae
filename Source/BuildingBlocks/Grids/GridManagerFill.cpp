// Filling grid layers from objects: the squares an entity's geometry
// covers (with the ring of squares around them), and the squares under a
// box. A square is covered when the geometry crosses the vertical segment
// through its centre.
#include <algorithm>
#include <cstdint>

#include "GridManager.h"
#include "NuBbox.h"
#include "NuIntersect.h"
#include "NuVector.h"
#include "OXGrid.h"
#include "OXLayer.h"
#include "OXMesh.h"
#include "XObjectPointerArray.h"

namespace {

constexpr int NoLayer = -1;

// Takes 64-bit input so that a bound plus its margin can't overflow before it is brought into
// 0..last. last must not be negative, because std::clamp needs its limits in order.
int Clamp(int64_t value, int last) { return static_cast<int>(std::clamp<int64_t>(value, 0, last)); }

// Bits 0, 1 and 2 of corner choose Max over Min for x, y and z: corner 5 (binary 101) is Max.x,
// Min.y, Max.z.
NuVector BoxCorner(const NuBbox& box, int corner)
{
    return NuVector((corner & 1) ? box.Max.x : box.Min.x, (corner & 2) ? box.Max.y : box.Min.y,
                    (corner & 4) ? box.Max.z : box.Min.z);
}

OXLayer* LayerOf(OXGrid* grid, int type) { return type == NoLayer ? nullptr : grid->GetLayer(type); }

} // namespace

std::vector<OXGrid*> GridManager::GridsOverlapping(const NuBbox& box)
{
    std::vector<OXGrid*> overlapping;
    const XObjectPointerArray& grids = GetGridArray(0);
    for (int index = 0; index < grids.Size(); ++index) {
        OXGrid* grid = OXGrid::Cast(grids[index]);
        if (!grid || !grid->IsActive() || grid->GetWidth() <= 0 || grid->GetLength() <= 0)
            continue;
        const NuBbox& gridBox = grid->GetBoundingBox(0);
        if (gridBox.IsValid() && NuIntersect::AABBAABB(gridBox, box))
            overlapping.push_back(grid);
    }
    return overlapping;
}

// The grid may be turned against the world axes, so all eight corners are converted and their
// extremes taken. Each corner lies between the bounds and clamping keeps their order, so the range
// holds at least one square even when the box is beside the grid. With corners over squares 3 to 5
// of a grid 10 wide, margins 1 and 2 give 2 to 7.
GridManager::SquareRange GridManager::RangeUnderBox(OXGrid* grid, const NuBbox& box, const SquareRange& start,
                                                    int lowMargin, int highMargin)
{
    int64_t minX = start.MinX;
    int64_t minZ = start.MinZ;
    int64_t maxX = start.MaxX;
    int64_t maxZ = start.MaxZ;
    for (int corner = 0; corner < 8; ++corner) {
        NuVector position = BoxCorner(box, corner);
        int x = 0;
        int z = 0;
        grid->Get2dCoordsFromPos(&position, &x, &z);
        minX = std::min<int64_t>(minX, x);
        minZ = std::min<int64_t>(minZ, z);
        maxX = std::max<int64_t>(maxX, x);
        maxZ = std::max<int64_t>(maxZ, z);
    }
    const int lastX = grid->GetWidth() - 1;
    const int lastZ = grid->GetLength() - 1;
    return { Clamp(minX - lowMargin, lastX), Clamp(minZ - lowMargin, lastZ), Clamp(maxX + highMargin, lastX),
             Clamp(maxZ + highMargin, lastZ) };
}

// The segment is given in the grid's frame, one unit from the grid's base
// to its top; the hit distance is measured along it.
bool GridManager::CoversSquare(OX3dEntity* entity, OXGrid* grid, int x, int z, bool withinHeight)
{
    const NuVector bottom(static_cast<float>(x) + 0.5f, 0.0f, static_cast<float>(z) + 0.5f);
    const NuVector top(bottom.x, 1.0f, bottom.z);
    OXRayIntersectionDesc hit;
    if (!entity->RayIntersection(&bottom, &top, &hit, grid))
        return false;
    // With withinHeight set, a hit at distance 1 or more, at or past the grid's top, doesn't
    // count; without it, whatever hit the ray test reports is enough.
    return !withinHeight || hit.Distance < 1.0f;
}

void GridManager::RasterizeShape(OX3dEntity* entity, OXGrid* grid, const SquareRange& range)
{
    // assign also clears the flags of the previous fill. The loops run z outside and x inside,
    // which is the layout IsCovered indexes, so the two must change together.
    m_CoveredSquares.assign(static_cast<size_t>(range.Width()) * static_cast<size_t>(range.Length()), 0);
    uint8_t* covered = m_CoveredSquares.data();
    for (int z = range.MinZ; z <= range.MaxZ; ++z)
        for (int x = range.MinX; x <= range.MaxX; ++x)
            *covered++ = CoversSquare(entity, grid, x, z, true) ? 1 : 0;
}

bool GridManager::IsCovered(const SquareRange& range, int x, int z) const
{
    // Squares outside the range read as uncovered, so the ring test can ask for neighbours at the
    // edge without bounds checks of its own. For x from 2 to 7 (width 6) and MinZ 1, square (4, 3)
    // is at 2 * 6 + 2 = 14.
    if (x < range.MinX || x > range.MaxX || z < range.MinZ || z > range.MaxZ)
        return false;
    const size_t index = static_cast<size_t>(z - range.MinZ) * static_cast<size_t>(range.Width()) +
                         static_cast<size_t>(x - range.MinX);
    return m_CoveredSquares[index] != 0;
}

// value must point to an int, as it is passed on as int*. Each grid is rasterized just before its
// own layers are written, because m_CoveredSquares holds the flags of one grid at a time.
void GridManager::FillGridWithObjectShape(OX3dEntity* entity, int solidLayerType, int shapeLayerType, void* value)
{
    if (!entity || !value)
        return;
    const NuBbox box = entity->GetBoundingBox(0);
    if (!box.IsValid())
        return;
    for (OXGrid* grid : GridsOverlapping(box)) {
        // The margins make room for the ring: corners over squares 3 to 5 put it at 2 and 6 at the
        // widest, both inside the range 2 to 7.
        const SquareRange start = { grid->GetWidth(), grid->GetLength(), 0, 0 };
        const SquareRange range = RangeUnderBox(grid, box, start, 1, 2);
        RasterizeShape(entity, grid, range);
        if (OXLayer* solid = LayerOf(grid, solidLayerType))
            for (int z = range.MinZ; z <= range.MaxZ; ++z)
                for (int x = range.MinX; x <= range.MaxX; ++x)
                    if (IsCovered(range, x, z))
                        solid->SetValue(x, z, static_cast<int*>(value));
        // Only the four side neighbours count, so a square that meets the shape just at a corner
        // is not set. Ring and solid squares never coincide, so both types may name the same layer
        // without one write undoing the other.
        if (OXLayer* ring = LayerOf(grid, shapeLayerType))
            for (int z = range.MinZ; z <= range.MaxZ; ++z)
                for (int x = range.MinX; x <= range.MaxX; ++x)
                    if (!IsCovered(range, x, z) && (IsCovered(range, x - 1, z) || IsCovered(range, x + 1, z) ||
                                                    IsCovered(range, x, z - 1) || IsCovered(range, x, z + 1)))
                        ring->SetValue(x, z, static_cast<int*>(value));
    }
}

// This variant fills one grid, the preferred one at the entity's position, and draws no ring.
// Nothing is written when no active grid of the current scene holds that position.
void GridManager::FillGridWithObjectShape(OX3dEntity* entity, int layerType, void* value)
{
    if (!entity || !value)
        return;
    const NuBbox box = entity->GetBoundingBox(0);
    if (!box.IsValid())
        return;
    NuVector position;
    entity->GetPosition(&position, nullptr);
    OXGrid* grid = GetPreferredGrid(&position, nullptr);
    OXLayer* layer = grid ? LayerOf(grid, layerType) : nullptr;
    if (!layer)
        return;
    NuVector corners[2] = { box.Max, box.Min };
    int xs[2] = {};
    int zs[2] = {};
    for (int corner = 0; corner < 2; ++corner)
        grid->Get2dCoordsFromPos(&corners[corner], &xs[corner], &zs[corner]);
    const int lastX = grid->GetWidth() - 1;
    const int lastZ = grid->GetLength() - 1;
    const int minX = Clamp(std::min(xs[0], xs[1]), lastX);
    const int maxX = Clamp(std::max(xs[0], xs[1]), lastX);
    const int minZ = Clamp(std::min(zs[0], zs[1]), lastZ);
    const int maxZ = Clamp(std::max(zs[0], zs[1]), lastZ);
    for (int z = minZ; z <= maxZ; ++z)
        for (int x = minX; x <= maxX; ++x)
            if (CoversSquare(entity, grid, x, z, false))
                layer->SetValue(x, z, static_cast<int*>(value));
}

void GridManager::FillGridWithBox(NuBbox* box, int layerType, void* value)
{
    if (!box || !value || !box->IsValid())
        return;
    for (OXGrid* grid : GridsOverlapping(*box)) {
        OXLayer* layer = LayerOf(grid, layerType);
        if (!layer)
            continue;
        // Without margins, corners over squares 3 to 5 fill just 3 to 5, and no geometry is
        // tested.
        const SquareRange start = { grid->GetWidth() - 1, grid->GetLength() - 1, 0, 0 };
        const SquareRange range = RangeUnderBox(grid, *box, start, 0, 0);
        for (int z = range.MinZ; z <= range.MaxZ; ++z)
            for (int x = range.MinX; x <= range.MaxX; ++x)
                layer->SetValue(x, z, static_cast<int*>(value));
    }
}
