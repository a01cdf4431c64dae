/*
 * Gives the grid blocks two lookups and one parameter fix. A block finds the manager through its
 * context, then passes it with a position to get the square there.
 */
#include "GridsAccess.h"

#include "GridManager.h"
#include "GridsTypes.h"
#include "NuVector.h"
#include "OXContext.h"
#include "OXGrid.h"
#include "OXParameterIn.h"

// The context is asked by GUID and the answer is cast dynamically, so a manager of another class
// yields null just as a missing context does.
GridManager* FindGridManager(const BlockAccess& block)
{
    OXContext* context = block.Context();
    return context ? dynamic_cast<GridManager*>(context->GetManagerByGuid(GRID_MANAGER_GUID)) : nullptr;
}

GridSquare FindSquareAt(GridManager& grids, NuVector& position, OX3dEntity* reference)
{
    GridSquare square;
    square.Grid = grids.GetPreferredGrid(&position, reference);
    if (!square.Grid)
        return square;
    NuVector local;
    square.Grid->InverseTransform(&local, &position, reference);
    // The preferred grid holds the position, so both lie within its squares.
    square.X = static_cast<int>(local.x);
    // The cast drops the fraction: a local z of 5.2 is square 5. The local y plays no part.
    square.Z = static_cast<int>(local.z);
    return square;
}

void RetypeToLayerType(OXParameterIn* input)
{
    // An input that already has the type ends the work here, so its shared source is not looked at
    // either.
    if (!input || input->GetGUID() == OXTYPE_LAYERTYPE)
        return;
    input->SetGUID(OXTYPE_LAYERTYPE, 1);
    if (OXParameterIn* shared = input->GetSharedSource(); shared && shared->GetGUID() != OXTYPE_LAYERTYPE)
        shared->SetGUID(OXTYPE_LAYERTYPE, 1);
}
