/*
 * Reads or writes the single square under a 3D position, and sets the priority of a grid. The get
 * and set blocks share one lookup: position, reference entity and layer type come from the same
 * three input parameters, the grid manager yields the grid and square, and the grid yields its
 * layer of that type. When the lookup ends without a layer, the reader stores 0 and the writer
 * changes nothing. The priority block takes its grid from the behaviour's target instead.
 */
#include "SquareAccessBlocks.h"

#include <algorithm>
#include <cstdint>

#include "GridManager.h"
#include "GridsAccess.h"
#include "GridsTypes.h"
#include "NuVector.h"
#include "OXBuiltinParameterTypes.h"
#include "OXGrid.h"
#include "OXLayer.h"

namespace {

constexpr int In = 0;
constexpr int Out = 0;
// These indices follow the order in which the input parameters are declared: three in
// DeclarePositionPins, then "Value", which the set block alone adds as index 3.
constexpr int PositionInput = 0;
constexpr int ReferenceInput = 1;
constexpr int LayerInput = 2;
constexpr int ValueInput = 3;
constexpr int ValueOutput = 0;
constexpr int32_t DefaultLayer = 1;
constexpr int32_t DefaultValue = 255;

// The layer of the type under the position the block reads, or null.
OXLayer* LayerUnderPosition(BlockAccess& block, GridSquare& square)
{
    NuVector position = block.Input(PositionInput, NuVector(0.0f, 0.0f, 0.0f));
    OX3dEntity* reference = OX3dEntity::Cast(block.ObjectInput(ReferenceInput));
    const int32_t type = block.Input<int32_t>(LayerInput, DefaultLayer);
    GridManager* grids = FindGridManager(block);
    if (!grids)
        return nullptr;
    // The square is filled in even when its grid has no such layer, so callers use its coordinates
    // only after a non-null result.
    square = FindSquareAt(*grids, position, reference);
    return square.Grid ? square.Grid->GetLayer(type) : nullptr;
}

// Has to run before a block declares parameters of its own, so that indices 0 to 2 mean the same
// in both blocks.
void DeclarePositionPins(OXBehaviorPrototype& prototype, const char* positionName)
{
    prototype.DeclareInput("In");
    prototype.DeclareOutput("Out");
    prototype.DeclareInParameter(positionName, OXTYPE_VECTOR, "0,0,0");
    prototype.DeclareInParameter("Ref", OXTYPE_3DENTITY);
    prototype.DeclareInParameter("Layer", OXTYPE_LAYERTYPE, "- default -");
}

// "Get Square From 3D Pos"

int GetSquareFrom3DPos(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(In);
    block.Fire(Out);
    GridSquare square;
    // Stays 0 when there is no grid or layer, so the output is written on every run.
    int32_t value = 0;
    if (OXLayer* layer = LayerUnderPosition(block, square))
        layer->GetValue(square.X, square.Z, &value);
    block.StoreOutput(ValueOutput, value);
    return BlockAccess::Done;
}

// "Set Square From 3D Pos"

int SetSquareFrom3DPos(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(In);
    block.Fire(Out);
    GridSquare square;
    OXLayer* layer = LayerUnderPosition(block, square);
    if (!layer)
        return BlockAccess::Done;
    // Held to 0..255: an input of 300 is written as 255, and -5 as 0.
    int32_t value = std::clamp<int32_t>(block.Input<int32_t>(ValueInput, DefaultValue), 0, 255);
    layer->SetValue(square.X, square.Z, &value);
    return BlockAccess::Done;
}

// "Set Grid Priority"

constexpr int PriorityInput = 0;

int SetGridPriority(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXGrid* grid = OXGrid::Cast(block.Behavior().GetTarget());
    // Unlike in the two blocks above, "Out" fires last here, so a target that is no grid gives an
    // error and no output signal.
    if (!grid)
        return BlockAccess::TargetError;
    grid->SetGridPriority(block.Input<int32_t>(PriorityInput, 0));
    block.Fire(Out);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateGetSquarePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Get Square From 3D Pos", [](OXBehaviorPrototype& prototype) {
        DeclarePositionPins(prototype, "Pos3d");
        prototype.DeclareOutParameter("Value", OXTYPE_INT, "255");
        prototype.SetFunction(GetSquareFrom3DPos);
    });
}

OXERROR CreateSetSquarePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Square From 3D Pos", [](OXBehaviorPrototype& prototype) {
        DeclarePositionPins(prototype, "Pos 3D");
        prototype.DeclareInParameter("Value", OXTYPE_INT, "255");
        prototype.SetFunction(SetSquareFrom3DPos);
    });
}

OXERROR CreateSetGridPriorityPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Grid Priority", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Priority", OXTYPE_INT, "0");
        prototype.SetFunction(SetGridPriority);
        // The function works on GetTarget(), which the get and set blocks do not use, so this
        // block alone carries the flag.
        prototype.SetBehaviorFlags(TargetableBlock);
    });
}
