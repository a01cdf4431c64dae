/*
 * Searches the grids for squares whose value in a chosen layer passes a comparison, and reports
 * one match per activation. "In" starts a new walk and "Loop In" continues it; each match fires
 * "Loop Out", and "Out" fires when no further square passes. Between activations the walk lives in
 * a local parameter as a grid index, a cursor and the comparison. GetPosFromValue loads that
 * state, lets FindFrom scan each grid row by row, and saves the square after the match.
 */
#include "GetPosFromValue.h"

#include <cstring>

#include "GridManager.h"
#include "GridsAccess.h"
#include "GridsTypes.h"
#include "NuVector.h"
#include "OXBuiltinParameterTypes.h"
#include "OXGrid.h"
#include "OXLayer.h"
#include "OXParameterLocal.h"

namespace {

constexpr int In = 0;
constexpr int LoopIn = 1;
constexpr int Out = 0;
constexpr int LoopOut = 1;
constexpr int LayerInput = 0;
constexpr int ValueInput = 1;
constexpr int TestInput = 2;
constexpr int PositionOutput = 0;
constexpr int GridOutput = 1;
constexpr int StateLocal = 0;
constexpr int32_t Equal = 1;

// A comparison code outside 1 to 6 passes nothing, so the walk ends at "Out".
bool Passes(int32_t value, int32_t reference, int32_t comparison)
{
    switch (comparison) {
    case 1:
        return value == reference;
    case 2:
        return value != reference;
    case 3:
        return value < reference;
    case 4:
        return value <= reference;
    case 5:
        return value > reference;
    case 6:
        return value >= reference;
    default:
        return false;
    }
}

// Null for a missing or inactive grid, or when the grid gives no layer of this type; the walk then
// skips that grid.
OXLayer* ScannedLayer(OXGrid* grid, int32_t type) { return grid && grid->IsActive() ? grid->GetLayer(type) : nullptr; }

void StoreState(OXBehavior& behavior, const PosFromValueState& state)
{
    behavior.SetLocalParameterValue(StateLocal, &state, sizeof(state));
}

// The saved walk, or a new one at the first square of the first grid when
// the local holds no walk of this block or one the grids no longer match.
PosFromValueState LoadState(OXBehavior& behavior, GridManager& grids, int32_t type, int32_t comparison)
{
    const PosFromValueState restart = { 0, 0, 0, comparison };
    OXParameterLocal* local = behavior.GetLocalParameter(StateLocal);
    const void* data = local ? local->GetReadDataPtr(1) : nullptr;
    // The size is checked before the copy, so a buffer of another length is not read as a walk.
    if (!data || local->GetDataSize() != static_cast<int>(sizeof(PosFromValueState)))
        return restart;
    PosFromValueState state;
    std::memcpy(&state, data, sizeof(state));
    if (state.GridIndex < 0 || state.GridIndex >= grids.GetGridObjectCount(0))
        return restart;
    OXGrid* grid = grids.GetGridObject(state.GridIndex, 0);
    // CursorX may equal the width because the cursor is saved one past the match: on a grid 8
    // wide, a match at x = 7 is stored as 8. CursorZ has no such step and must stay below the
    // length. Grids that will be skipped are not checked.
    if (ScannedLayer(grid, type) && (state.CursorX < 0 || state.CursorX > grid->GetWidth() || state.CursorZ < 0 ||
                                     state.CursorZ >= grid->GetLength()))
        return restart;
    return state;
}

// The first square from the cursor on whose value passes; false when none.
bool FindFrom(OXLayer* layer, OXGrid* grid, int32_t reference, PosFromValueState& state)
{
    const int width = grid->GetWidth();
    const int length = grid->GetLength();
    for (int z = state.CursorZ; z < length; ++z)
        for (int x = z == state.CursorZ ? state.CursorX : 0; x < width; ++x) {
            int32_t value = 0;
            layer->GetValue(x, z, &value);
            if (Passes(value, reference, state.Comparison)) {
                state.CursorX = x;
                state.CursorZ = z;
                return true;
            }
        }
    return false;
}

int GetPosFromValue(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    const int32_t type = block.Input<int32_t>(LayerInput, 1);
    const int32_t reference = block.Input<int32_t>(ValueInput, 255);
    const int32_t comparison = block.Input<int32_t>(TestInput, Equal);
    // The comparison is fixed here for the whole walk, while the layer and value inputs are read
    // afresh on each activation.
    if (block.Take(In))
        StoreState(behavior, { 0, 0, 0, comparison });
    else
        block.Consume(LoopIn);
    GridManager* grids = FindGridManager(block);
    if (!grids) {
        block.Fire(Out);
        return BlockAccess::Done;
    }
    PosFromValueState state = LoadState(behavior, *grids, type, comparison);
    for (int index = state.GridIndex; index < grids->GetGridObjectCount(0); ++index) {
        OXGrid* grid = grids->GetGridObject(index, 0);
        OXLayer* layer = ScannedLayer(grid, type);
        if (layer && FindFrom(layer, grid, reference, state)) {
            // Half a square is added to reach the centre: square (3, 2) gives (3.5, 0.5, 2.5). The
            // position counts in squares of the grid sent to the "Grid Ref" output.
            const NuVector centre(static_cast<float>(state.CursorX) + 0.5f, 0.5f,
                                  static_cast<float>(state.CursorZ) + 0.5f);
            state.GridIndex = index;
            // Stepping past the match keeps the next "Loop In" from finding the same square again.
            ++state.CursorX;
            StoreState(behavior, state);
            block.StoreOutput(PositionOutput, centre);
            block.SetOutputObject(GridOutput, grid);
            block.Fire(LoopOut);
            return BlockAccess::Done;
        }
        // The saved cursor belongs to one grid only, so the next grid is scanned from its first
        // square.
        state.CursorX = 0;
        state.CursorZ = 0;
    }
    // The exhausted walk is not saved, so another "Loop In" searches again from just after the
    // last match.
    block.Fire(Out);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateGetPosFromValuePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Get Pos From Value", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareInput("Loop In");
        prototype.DeclareOutput("Out");
        prototype.DeclareOutput("Loop Out");
        // Declaration order must match the index constants at the top, and the defaults agree with
        // the fallbacks for value and test in GetPosFromValue.
        prototype.DeclareInParameter("Layer", OXTYPE_LAYERTYPE, "- default -");
        prototype.DeclareInParameter("Value", OXTYPE_INT, "255");
        prototype.DeclareInParameter("Test", OXTYPE_COMPARISON, "Equal");
        prototype.DeclareOutParameter("Pos3d", OXTYPE_VECTOR);
        prototype.DeclareOutParameter("Grid Ref", OXTYPE_3DENTITY);
        prototype.DeclareLocalParameter("local", OXTYPE_BUFFER);
        prototype.SetFunction(GetPosFromValue);
    });
}
