/*
 * Writes one value to many squares in a single run. The entity fill passes an object's bounding
 * box or its shape to the grid manager, which does the writing, while the layer fill goes through
 * the active grids itself and covers the whole layer of the chosen type in each. Both fire their
 * output before any work is done, so it fires even when there turns out to be nothing to fill.
 */
#include "SquareFillBlocks.h"

#include <algorithm>
#include <cstdint>

#include "GridManager.h"
#include "GridsAccess.h"
#include "GridsTypes.h"
#include "NuBbox.h"
#include "OXBuiltinParameterTypes.h"
#include "OXGrid.h"
#include "OXLayer.h"
#include "XObjectPointerArray.h"

namespace {

constexpr int In = 0;
constexpr int Out = 0;
constexpr int NoLayer = -1;
constexpr int32_t DefaultValue = 255;
constexpr int32_t DefaultLayer = 1;

// "3D Entity Fill"

constexpr int ObjectInput = 0;
// The input indices repeat the order of the DeclareInParameter calls in CreateEntityFillPrototype;
// inserting a parameter there shifts those after it.
constexpr int SolidLayerInput = 1;
constexpr int ShapeLayerInput = 2;
constexpr int EntityValueInput = 3;
constexpr int OnlyBoundingBoxSetting = 0;

int EntityFill(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(In);
    block.Fire(Out);
    GridManager* grids = FindGridManager(block);
    if (!grids)
        return BlockAccess::ContextError;
    OX3dEntity* object = OX3dEntity::Cast(block.ObjectInput(ObjectInput));
    // A missing object is no error, unlike a missing manager: the block ends normally with nothing
    // filled.
    if (!object)
        return BlockAccess::Done;
    const int32_t solidLayer = block.Input<int32_t>(SolidLayerInput, NoLayer);
    const int32_t shapeLayer = block.Input<int32_t>(ShapeLayerInput, NoLayer);
    int32_t value = block.Input<int32_t>(EntityValueInput, DefaultValue);
    // The setting is declared as TRUE, so a new block fills by box. That path passes on the solid
    // layer only; the shape layer input matters just for the other one.
    if (block.Local<int32_t>(OnlyBoundingBoxSetting, 0)) {
        NuBbox box = object->GetBoundingBox(0);
        grids->FillGridWithBox(&box, solidLayer, &value);
    } else {
        grids->FillGridWithObjectShape(object, solidLayer, shapeLayer, &value);
    }
    return BlockAccess::Done;
}

// "Fill Layer"

constexpr int LayerInput = 0;
constexpr int LayerValueInput = 1;

// Through the square array when it holds every square of the grid; a grid
// resized after its layer was made has a shorter one, filled square by square.
void FillSquares(OXGrid* grid, OXLayer* layer, int32_t value)
{
    const int width = grid->GetWidth();
    const int length = grid->GetLength();
    // Sizes of 0 would probe square -1 below, and a negative one would turn into a huge count when
    // cast to size_t.
    if (width <= 0 || length <= 0)
        return;
    int last = 0;
    OXLayerSquare* squares = layer->GetSquareArray();
    // The far corner is the probe: on a 10 by 8 grid it is square (9, 7), the last of 80, and a
    // layer that has it is taken to hold them all. The value read into last is not used.
    if (squares && layer->GetValueChecked(width - 1, length - 1, &last)) {
        // Both sizes are widened before the multiplication, so the product is not formed in int.
        // Only Value is assigned in each square.
        std::for_each(squares, squares + static_cast<size_t>(width) * static_cast<size_t>(length),
                      [value](OXLayerSquare& square) { square.Value = value; });
        return;
    }
    for (int z = 0; z < length; ++z)
        for (int x = 0; x < width; ++x)
            layer->SetValue(x, z, &value);
}

int FillLayer(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(In);
    block.Fire(Out);
    const int32_t type = block.Input<int32_t>(LayerInput, DefaultLayer);
    // Clamped once, ahead of the loop, so every grid gets the same value: 300 becomes 255 and -1
    // becomes 0.
    const int32_t value = std::clamp<int32_t>(block.Input<int32_t>(LayerValueInput, DefaultValue), 0, 255);
    GridManager* grids = FindGridManager(block);
    if (!grids)
        return BlockAccess::Done;
    const XObjectPointerArray& list = grids->GetGridArray(0);
    for (int index = 0; index < list.Size(); ++index) {
        OXGrid* grid = OXGrid::Cast(list[index]);
        // Inactive grids and grids without a layer of this type are passed over and keep their
        // values.
        OXLayer* layer = grid && grid->IsActive() ? grid->GetLayer(type) : nullptr;
        if (layer)
            FillSquares(grid, layer, value);
    }
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateEntityFillPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "3D Entity Fill", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Object", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Solid Layer", OXTYPE_LAYERTYPE);
        prototype.DeclareInParameter("Shape Layer", OXTYPE_LAYERTYPE);
        prototype.DeclareInParameter("Value", OXTYPE_INT, "255");
        prototype.DeclareSetting("Only Bounding Box", OXTYPE_BOOL, "TRUE");
        prototype.SetFunction(EntityFill);
    });
}

OXERROR CreateFillLayerPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Fill Layer", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Layer", OXTYPE_LAYERTYPE, "- default -");
        prototype.DeclareInParameter("Value", OXTYPE_INT, "255");
        prototype.SetFunction(FillLayer);
    });
}
