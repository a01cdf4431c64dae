#include "SquareFillBlocks.h"

#include <algorithm>
#include <cstdint>

#include "GridManager.h"
#include "GridsBlock.h"
#include "GridsDeclaration.h"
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
constexpr int SolidLayerInput = 1;
constexpr int ShapeLayerInput = 2;
constexpr int EntityValueInput = 3;
constexpr int OnlyBoundingBoxSetting = 0;

int EntityFill(const OXBehaviorContext& context)
{
    GridsBlock block(context);
    block.Consume(In);
    block.Fire(Out);
    GridManager* grids = block.Grids();
    if (!grids)
        return GridsBlock::ContextError;
    OX3dEntity* object = OX3dEntity::Cast(block.InputObject(ObjectInput));
    if (!object)
        return GridsBlock::Done;
    const int32_t solidLayer = block.Input<int32_t>(SolidLayerInput, NoLayer);
    const int32_t shapeLayer = block.Input<int32_t>(ShapeLayerInput, NoLayer);
    int32_t value = block.Input<int32_t>(EntityValueInput, DefaultValue);
    if (block.Local<int32_t>(OnlyBoundingBoxSetting, 0)) {
        NuBbox box = object->GetBoundingBox(0);
        grids->FillGridWithBox(&box, solidLayer, &value);
    } else {
        grids->FillGridWithObjectShape(object, solidLayer, shapeLayer, &value);
    }
    return GridsBlock::Done;
}

OXERROR CreateEntityFillPrototype(OXBehaviorPrototype** result)
{
    return MakeGridsPrototype(result, "3D Entity Fill", [](OXBehaviorPrototype& prototype) {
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

// "Fill Layer"

constexpr int LayerInput = 0;
constexpr int LayerValueInput = 1;

// Through the square array when it holds every square of the grid; a grid
// resized after its layer was made has a shorter one, filled square by square.
void FillSquares(OXGrid* grid, OXLayer* layer, int32_t value)
{
    const int width = grid->GetWidth();
    const int length = grid->GetLength();
    if (width <= 0 || length <= 0)
        return;
    int last = 0;
    OXLayerSquare* squares = layer->GetSquareArray();
    if (squares && layer->GetValueChecked(width - 1, length - 1, &last)) {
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
    GridsBlock block(context);
    block.Consume(In);
    block.Fire(Out);
    const int32_t type = block.Input<int32_t>(LayerInput, DefaultLayer);
    const int32_t value = std::clamp<int32_t>(block.Input<int32_t>(LayerValueInput, DefaultValue), 0, 255);
    GridManager* grids = block.Grids();
    if (!grids)
        return GridsBlock::Done;
    const XObjectPointerArray& list = grids->GetGridArray(0);
    for (int index = 0; index < list.Size(); ++index) {
        OXGrid* grid = OXGrid::Cast(list[index]);
        OXLayer* layer = grid && grid->IsActive() ? grid->GetLayer(type) : nullptr;
        if (layer)
            FillSquares(grid, layer, value);
    }
    return GridsBlock::Done;
}

OXERROR CreateFillLayerPrototype(OXBehaviorPrototype** result)
{
    return MakeGridsPrototype(result, "Fill Layer", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Layer", OXTYPE_LAYERTYPE, "- default -");
        prototype.DeclareInParameter("Value", OXTYPE_INT, "255");
        prototype.SetFunction(FillLayer);
    });
}

} // namespace

OXObjectDeclaration* Declare3DEntityFill()
{
    return DeclareGridsBlock({ .Name = "3D Entity Fill",
                               .Guid = OXGUID(0x672F0997, 0x563644CC),
                               .CreatePrototype = CreateEntityFillPrototype });
}

OXObjectDeclaration* DeclareFillLayer()
{
    return DeclareGridsBlock({ .Name = "Fill Layer",
                               .Guid = OXGUID(0x513344BB, 0x6B943D9F),
                               .CreatePrototype = CreateFillLayerPrototype });
}
