// Which grids there are, and which grid holds, prefers or is nearest to a
// position. In its local frame a grid is width x length unit squares, one
// unit high.
#include "GridManager.h"
#include "NuVector.h"
#include "OXAttributeManager.h"
#include "OXContext.h"
#include "OXGrid.h"
#include "XObjectPointerArray.h"

namespace {

constexpr int CurrentSceneGrids = 0;
constexpr int AllGrids = 1;
// Grids at or below this priority are never preferred.
constexpr int NeverPreferred = -100000000;
// Grids at least this far are never the nearest.
constexpr float NeverNearest = 1e8f;

// GetGridArray returns a reference, so the empty answer needs an array that outlives the call.
const XObjectPointerArray& NoGrids()
{
    static const XObjectPointerArray empty;
    return empty;
}

OXGrid* ActiveGrid(OXObject* object)
{
    OXGrid* grid = OXGrid::Cast(object);
    return grid && grid->IsActive() ? grid : nullptr;
}

} // namespace

const XObjectPointerArray& GridManager::GetGridArray(int flag)
{
    OXAttributeManager* attributes = Attributes();
    if (!attributes)
        return NoGrids();
    if (flag == CurrentSceneGrids)
        return attributes->GetAttributeListPtr(m_GridAttribute);
    if (flag == AllGrids)
        return attributes->GetGlobalAttributeListPtr(m_GridAttribute);
    // Any other flag asks for the list of attribute -1, whereas GetGridObjectCount and
    // GetGridObject turn such flags away before calling this method.
    return attributes->GetAttributeListPtr(-1);
}

int GridManager::GetGridObjectCount(int flag)
{
    if (flag != CurrentSceneGrids && flag != AllGrids)
        return 0;
    return GetGridArray(flag).Size();
}

OXGrid* GridManager::GetGridObject(int index, int flag)
{
    if (flag != CurrentSceneGrids && flag != AllGrids)
        return nullptr;
    const XObjectPointerArray& grids = GetGridArray(flag);
    if (index < 0 || index >= grids.Size())
        return nullptr;
    return OXGrid::Cast(grids[index]);
}

int GridManager::IsInGrid(OXGrid* grid, NuVector* position, OX3dEntity* reference)
{
    if (!grid || !position || !grid->IsActive())
        return 0;
    NuVector local;
    grid->InverseTransform(&local, position, reference);
    // The test is half-open on each axis: a grid 10 wide holds local x from 0 up to, but not
    // including, 10. A position that passes therefore has a whole-number part that is a valid
    // square index.
    return local.x >= 0.0f && local.x < static_cast<float>(grid->GetWidth()) && local.z >= 0.0f &&
                   local.z < static_cast<float>(grid->GetLength()) && local.y >= 0.0f && local.y < 1.0f
               ? 1
               : 0;
}

// Where grids overlap, the highest priority wins, and the strict comparison keeps the first one in
// the list among equals. A null position needs no test here: IsInGrid refuses it for each grid, so
// the result is null.
OXGrid* GridManager::GetPreferredGrid(NuVector* position, OX3dEntity* reference)
{
    const XObjectPointerArray& grids = GetGridArray(CurrentSceneGrids);
    OXGrid* preferred = nullptr;
    int bestPriority = NeverPreferred;
    for (int index = 0; index < grids.Size(); ++index) {
        OXGrid* grid = ActiveGrid(grids[index]);
        if (!grid || !IsInGrid(grid, position, reference))
            continue;
        const int priority = grid->GetGridPriority();
        if (priority > bestPriority) {
            bestPriority = priority;
            preferred = grid;
        }
    }
    return preferred;
}

OXGrid* GridManager::GetNearestGrid(NuVector* position, OX3dEntity* reference)
{
    if (!position)
        return nullptr;
    const XObjectPointerArray& grids = GetGridArray(CurrentSceneGrids);
    OXGrid* nearest = nullptr;
    float bestDistance = NeverNearest;
    for (int index = 0; index < grids.Size(); ++index) {
        OXGrid* grid = ActiveGrid(grids[index]);
        if (!grid)
            continue;
        NuVector local;
        grid->InverseTransform(&local, position, reference);
        // Distance is taken from the grid's centre, not its edge, and in the grid's own units,
        // where 1 is the side of a square. At local (5, 0.5, 14) on a 10 by 20 grid the difference
        // is (0, 0, 4), so the distance is 4. A position inside one grid can thus be nearer to
        // another.
        const NuVector fromCentre(local.x - 0.5f * static_cast<float>(grid->GetWidth()), local.y - 0.5f,
                                  local.z - 0.5f * static_cast<float>(grid->GetLength()));
        const float distance = fromCentre.Magnitude();
        if (distance < bestDistance) {
            bestDistance = distance;
            nearest = grid;
        }
    }
    return nearest;
}
