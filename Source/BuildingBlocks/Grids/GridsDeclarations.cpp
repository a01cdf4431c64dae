/*
 * Lists the declaration functions of the library's blocks in one table and runs them in a single
 * pass, storing each result in the caller's list. A new block is registered by adding its function
 * to the table.
 */
#include "GridsDeclarations.h"

#include "Basic/GetPosFromValue.h"
#include "Basic/LayerSlider.h"
#include "Basic/SquareAccessBlocks.h"
#include "Basic/SquareFillBlocks.h"
#include "Basic/SwitchIfSquare.h"
#include "GridsDeclaration.h"
#include "PathFinding/GridPathBlocks.h"
#include "OXDeclarationRegistry.h"

namespace {

// "Grids/Basic" first, then "Grids/Path Finding", whose three blocks come
// last.
const GridsDeclarationFunction RegistrationOrder[] = {
    // "Grids/Basic"
    DeclareFillLayer,
    DeclareGetSquareFrom3DPos,
    DeclareGetPosFromValue,
    DeclareLayerSlider,
    DeclareSetGridPriority,
    DeclareSetSquareFrom3DPos,
    DeclareSwitchIfSquare,
    Declare3DEntityFill,
    // "Grids/Path Finding"
    DeclareGridPathInit,
    DeclareGridPathSolver,
    DeclareCharacterGridPathFollow,
};

} // namespace

void RegisterGridsDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    // Without a list no declaration function is run, so nothing is created that nobody would hold.
    if (!declarations)
        return;
    for (GridsDeclarationFunction declare : RegistrationOrder)
        OXStoreDeclaration(declarations, declare());
}
