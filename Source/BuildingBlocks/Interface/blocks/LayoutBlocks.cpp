// The flow and grid layouts: 2D entities in a row, a column or a grid
// inside a 2D entity, 3D entities in the box of a model entity. A 3D entity
// is taken as a box centred on its position whose half-extents are its
// world scale.
#include <algorithm>
#include <vector>

#include "BlockAccess.h"
#include "InterfaceBlockPrototypes.h"
#include "InterfaceBlockSupport.h"
#include "InterfaceTypes.h"
#include "NuMatrix.h"
#include "NuRect.h"
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXGroup.h"
#include "OXSceneParameterTypes.h"

namespace {

// The values are compared for equality and not combined as flags. Both flow layouts test for left
// and centre and treat every other value as right.
enum FlowAlignment { FlowLeft = 1, FlowCenter = 2, FlowRight = 4 };
// Used by the 3D flow alone. A value that is neither LeftRight nor UpDown runs the members towards
// lower z.
enum FlowDirection { LeftRight = 1, UpDown = 2, RearFront = 4 };
// Shared by the 3D flow and the 3D grid, which turn it into different starting depths; in both, an
// unknown value is handled as SupportRear.
enum FlowSupport { SupportFront = 1, SupportIn = 2, SupportRear = 4 };

struct Orientation
{
    NuVector Direction;
    NuVector Up;
};

// The model as the 3D layouts see it: Position is the centre and Scale the half-extents, so the
// left face lies at Position.x - Scale.x and the full width is 2 * Scale.x.
struct ModelBox
{
    NuVector Position;
    Orientation Axes;
    NuVector Scale;
};

// The layouts take this copy once, before they move any member, so the whole run is measured
// against the same box.
ModelBox BoxOf(OX3dEntity& model)
{
    ModelBox box;
    model.GetPosition(&box.Position);
    model.GetOrientation(&box.Axes.Direction, &box.Axes.Up);
    model.GetScale(&box.Scale, 0);
    return box;
}

NuVector WorldScale(OX3dEntity& entity)
{
    NuVector scale;
    entity.GetScale(&scale, 0);
    return scale;
}

// "2D Flow Layout".
enum Flow2dInputs { ComponentsInput = 0, Flow2dAlignmentInput, TopMarginInput, SideMarginInput, GapInput, HorizontalInput, SetParentInput };

// Visits the members in group order and passes over those that are not 2D entities. The centring
// in FlowLayout2d depends on the measuring pass and the placing pass both going through here, so
// that they see the same members.
template <class Visit>
void ForEach2dMember(OXGroup& group, Visit&& visit)
{
    for (int index = 0; index < group.GetObjectCount(); ++index)
        if (OX2dEntity* entity = OX2dEntity::Cast(group.GetObjectA(index)))
            visit(*entity);
}

Nu2DVector SizeOf(OX2dEntity& entity)
{
    Nu2DVector size;
    entity.GetSize(size, 0);
    return size;
}

int FlowLayout2d(const OXBehaviorContext& context)
{
    // The input enumerators are positions in the list that Create2dFlowLayoutPrototype declares. A
    // parameter inserted in one place must be inserted at the same position in the other.
    BlockAccess block(context);
    block.Consume(0);
    OX2dEntity* frame = OX2dEntity::Cast(block.TargetObject());
    if (!frame)
        return BlockAccess::TargetError;
    // Without a group the block ends as done but does not fire its output, so the blocks behind it
    // are not triggered.
    OXGroup* group = OXGroup::Cast(block.ObjectInput(ComponentsInput));
    if (!group)
        return BlockAccess::Done;
    const int alignment = block.Input(Flow2dAlignmentInput, static_cast<int>(FlowLeft));
    const float top = static_cast<float>(block.Input(TopMarginInput, 10));
    const float side = static_cast<float>(block.Input(SideMarginInput, 10));
    const float gap = static_cast<float>(block.Input(GapInput, 10));
    const bool horizontal = block.BoolInput(HorizontalInput, true);
    const bool setParent = block.BoolInput(SetParentInput, false);
    // What pen.x stands for depends on the alignment: the left edge of the next member for left
    // and for a centred row, the centre line for a centred column, and the right edge of the next
    // member for right.
    Nu2DVector pen;
    frame->GetPosition(pen, 0);
    const Nu2DVector frameSize = SizeOf(*frame);
    if (alignment == FlowLeft) {
        pen.x += side;
    } else if (alignment == FlowCenter) {
        pen.x += frameSize.x / 2.0f;
        if (horizontal) {
            int count = 0;
            float width = 0.0f;
            ForEach2dMember(*group, [&](OX2dEntity& member) {
                ++count;
                width += SizeOf(member).x;
            });
            // Moves back by half the run, gaps included. With a frame at x 100 and 400 wide, three
            // members 60 wide and a gap of 10, the centre is 300 and the run 200, so the first
            // member starts at 200 and the last ends at 400.
            pen.x -= (static_cast<float>(count - 1) * gap + width) / 2.0f;
        }
    } else {
        pen.x += frameSize.x - side;
    }
    pen.y += top;
    const bool right = alignment != FlowLeft && alignment != FlowCenter;
    // Members are placed without a check against the frame's far edges; a run longer than the
    // frame goes on beyond it and does not wrap.
    ForEach2dMember(*group, [&](OX2dEntity& member) {
        const Nu2DVector size = SizeOf(member);
        Nu2DVector place = pen;
        // In a column each member is centred by its own width, which is why no width was summed
        // for this case above.
        if (!horizontal && alignment == FlowCenter)
            place.x -= size.x / 2.0f;
        else if (right)
            place.x -= size.x;
        member.SetPosition(place, 0);
        if (setParent)
            member.SetParent(frame);
        // A right-aligned row grows leftwards, so the first member is the rightmost. With the pen
        // at 390 and a gap of 10, a member 60 wide goes to 330 and the pen moves to 320 for the
        // next one.
        if (!horizontal)
            pen.y += gap + size.y;
        else if (right)
            pen.x -= gap + size.x;
        else
            pen.x += gap + size.x;
    });
    // Reached only when both the frame and the group were found; the early returns above leave the
    // output unfired.
    block.Fire(0);
    return BlockAccess::Done;
}

// "3D Flow Layout".
enum Flow3dInputs {
    // The order must match the parameters declared in Create3dFlowLayoutPrototype, since the
    // inputs are read by position.
    ModelInput = 0,
    DirectionInput,
    Flow3dAlignmentInput,
    SupportInput,
    Top3dMarginInput,
    Side3dMarginInput,
    OffsetMarginInput,
    Gap3dInput,
    KeepChildrenInput,
};

// The group target whose members are all of the class; its members then
// go in order. Null, with the result, when the block has nothing to lay out.
OXGroup* LayoutGroup(BlockAccess& block, OX_CLASSID memberClass, int& result)
{
    OXGroup* group = OXGroup::Cast(block.TargetObject());
    if (!group) {
        result = BlockAccess::TargetError;
        return nullptr;
    }
    result = BlockAccess::Done;
    // The test is made on the common class of the group, so one member of a foreign class stops
    // the layout before anything has moved. Refusing an empty group also guarantees at least one
    // member, which LayerHalfDepth needs because it divides by the count.
    if (group->GetObjectCount() == 0 || !OXIsChildClassOf(group->GetCommonClassID(), memberClass))
        return nullptr;
    return group;
}

// Passes over members that are not 3D entities, for the measuring pass and the placing pass alike.
template <class Visit>
void ForEach3dMember(OXGroup& group, Visit&& visit)
{
    for (int index = 0; index < group.GetObjectCount(); ++index)
        if (OX3dEntity* entity = OX3dEntity::Cast(group.GetObjectA(index)))
            visit(*entity);
}

// Gives the member the model's orientation as well as its place, then makes it a child of the
// model. The keepChildren choice applies to both the move and the turn.
void PlaceInModel(OX3dEntity& entity, const NuVector& position, const ModelBox& model, OX3dEntity& modelEntity,
                  int keepChildren)
{
    entity.SetPosition(&position, nullptr, keepChildren);
    entity.SetOrientation(&model.Axes.Direction, &model.Axes.Up, nullptr, nullptr, keepChildren);
    entity.SetParent(&modelEntity, 1);
}

int FlowLayout3d(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    int result = BlockAccess::Done;
    OXGroup* group = LayoutGroup(block, OXCID_3DENTITY, result);
    if (!group)
        return result;
    // The model is looked up after the group, so an empty group ends as done even when no model is
    // set; a group with members but no model is a parameter error.
    OX3dEntity* modelEntity = block.EntityInput(ModelInput);
    if (!modelEntity)
        return BlockAccess::ParameterError;
    const int direction = block.Input(DirectionInput, static_cast<int>(LeftRight));
    const int alignment = block.Input(Flow3dAlignmentInput, static_cast<int>(FlowLeft));
    const int support = block.Input(SupportInput, static_cast<int>(SupportFront));
    const float top = block.Input(Top3dMarginInput, 0.5f);
    const float side = block.Input(Side3dMarginInput, 0.5f);
    const float offset = block.Input(OffsetMarginInput, 0.0f);
    const float gap = block.Input(Gap3dInput, 0.5f);
    const int keepChildren = block.BoolInput(KeepChildrenInput, false) ? 1 : 0;
    const ModelBox model = BoxOf(*modelEntity);
    NuVector pen = model.Position;
    const NuVector& scale = model.Scale;
    // The pen starts at the model's centre and is raised to the top face less the margin. For a
    // model at y 0 with scale 5 and a margin of 0.5 it stands at 4.5.
    pen.y += scale.y - top;
    // A positive offset lowers z in all three cases. For a model at z 0 with scale 2 and an offset
    // of 0.5, front gives -2.5, in gives -0.5 and rear gives 1.5.
    if (support == SupportFront)
        pen.z -= scale.z + offset;
    else if (support == SupportIn)
        pen.z -= offset;
    else
        pen.z += scale.z - offset;
    const bool left = alignment == FlowLeft;
    const bool center = alignment == FlowCenter;
    const bool right = !left && !center;
    // Left and right start at the model's side face, moved inwards by the margin. The side margin
    // has no effect on centre alignment.
    if (left) {
        pen.x += side - scale.x;
    } else if (right) {
        pen.x += scale.x - side;
    } else if (direction == LeftRight) {
        int count = 0;
        float width = 0.0f;
        ForEach3dMember(*group, [&](OX3dEntity& member) {
            ++count;
            // The first row of the world matrix is the entity's x axis, whose length is its scale
            // in x. That is a half-extent, hence the factor of two for the full width.
            const float* axis = member.GetWorldMatrix()[0];
            width += 2.0f * NuVector(axis[0], axis[1], axis[2]).Magnitude();
        });
        // With no member measured there is nothing to place, and the gap count below would be -1.
        if (count == 0)
            return BlockAccess::Done;
        // Two members of x scale 1 with a gap of 0.5 make a run of 4.5, so the pen starts 2.25
        // left of the centre. The members then stand at -1.25 and 1.25, evenly about it.
        pen.x -= (static_cast<float>(count - 1) * gap + width) / 2.0f;
    }
    ForEach3dMember(*group, [&](OX3dEntity& member) {
        const NuVector size = WorldScale(member);
        NuVector place = pen;
        // An entity's position is its centre while the pen marks an edge, so the member is moved
        // by its half-extent: leftwards from a right edge, rightwards from a row's left edge.
        if (right)
            place.x -= size.x;
        else if (direction == LeftRight)
            place.x += size.x;
        // The pen's y is the upper edge in all directions, so the centre lies one half-extent
        // below it.
        place.y -= size.y;
        PlaceInModel(member, place, model, *modelEntity, keepChildren);
        // The step is the full size, twice the half-extent, plus the gap. Only the axis of the
        // flow advances; the other two coordinates of the pen stay as they were set before the
        // loop.
        if (direction == LeftRight)
            pen.x += right ? -(2.0f * size.x + gap) : 2.0f * size.x + gap;
        else if (direction == UpDown)
            pen.y -= 2.0f * size.y + gap;
        else
            pen.z -= 2.0f * size.z + gap;
    });
    return BlockAccess::Done;
}

// "2D Grid Layout".
enum Grid2dInputs { ComponentsArrayInput = 0, MarginsInput, HorizontalGapInput, VerticalGapInput, ResizeInput, Grid2dSetParentInput };

// Gives null for a cell whose object is not a 2D entity. Callers place nothing there but still
// count the cell, so gaps in the array stay gaps in the grid.
OX2dEntity* Entity2dAt(OXDataArray& array, int row, int column)
{
    return OX2dEntity::Cast(array.GetElementObject(row, column));
}

// Refused arrays are named on the console, as the author must mend them.
bool AcceptGridArray(BlockAccess& block, OXDataArray& array)
{
    OXContext* context = block.Context();
    // GridLayout2d divides by both counts, so an array without rows or without columns must be
    // refused before the cell size is worked out.
    if (array.GetRowCount() == 0 || array.GetColumnCount() == 0) {
        context->OutputToConsole("Invalid target array : No row", 1);
        return false;
    }
    // One column of another type refuses the whole array, because Entity2dAt reads every cell as
    // an object. The 3D grid differs: it skips such columns and lays out the rest.
    for (int column = 0; column < array.GetColumnCount(); ++column) {
        if (array.GetColumnType(column) != OX_ARRAYTYPE_OBJECT) {
            context->OutputToConsole("Invalid target array : column type", 1);
            return false;
        }
    }
    return true;
}

int GridLayout2d(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    OX2dEntity* frame = OX2dEntity::Cast(block.TargetObject());
    if (!frame)
        return BlockAccess::TargetError;
    OXDataArray* array = OXDataArray::Cast(block.ObjectInput(ComponentsArrayInput));
    if (!array || !AcceptGridArray(block, *array))
        return BlockAccess::ParameterError;
    // The rectangle holds four distances from the frame's edges, not the corners of an area.
    const NuRect margins = block.Input(MarginsInput, NuRect(10.0f, 10.0f, 10.0f, 10.0f));
    const float horizontalGap = static_cast<float>(block.Input(HorizontalGapInput, 10));
    const float verticalGap = static_cast<float>(block.Input(VerticalGapInput, 10));
    const bool resize = block.BoolInput(ResizeInput, true);
    const bool setParent = block.BoolInput(Grid2dSetParentInput, false);
    const int rows = array->GetRowCount();
    const int columns = array->GetColumnCount();
    Nu2DVector pen;
    frame->GetPosition(pen, 0);
    pen.x += margins.left;
    pen.y += margins.top;
    const Nu2DVector frameSize = SizeOf(*frame);
    // Kept so that the pen can return to the first column after each row.
    const float startX = pen.x;
    // The frame less its margins and gaps, shared out equally. A frame 400 wide with 3 columns,
    // gaps of 10 and margins of 10 gives (400 - 40) / 3 = 120, so the columns start 10, 140 and
    // 270 from the frame's left edge. This size is used only when resizing.
    const Nu2DVector cell(
        (frameSize.x - (static_cast<float>(columns - 1) * horizontalGap + margins.right + margins.left)) /
            static_cast<float>(columns),
        (frameSize.y - (static_cast<float>(rows - 1) * verticalGap + margins.bottom + margins.top)) /
            static_cast<float>(rows));
    // Without resizing, each column is as wide and each row as tall as its
    // largest entity, in whole pixels.
    std::vector<float> widths(static_cast<size_t>(columns), 0.0f);
    std::vector<float> heights(static_cast<size_t>(rows), 0.0f);
    // This pass is skipped when resizing. A column or row without entities keeps the size 0, so
    // only its gap separates its neighbours.
    for (int row = 0; !resize && row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            if (OX2dEntity* entity = Entity2dAt(*array, row, column)) {
                const Nu2DVector size = SizeOf(*entity);
                // Fractions are dropped before the comparison: widths of 60.7 and 55 give a column
                // 60 wide.
                widths[static_cast<size_t>(column)] = std::max(widths[static_cast<size_t>(column)],
                                                               static_cast<float>(TruncateToInt(size.x)));
                heights[static_cast<size_t>(row)] = std::max(heights[static_cast<size_t>(row)],
                                                             static_cast<float>(TruncateToInt(size.y)));
            }
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (OX2dEntity* entity = Entity2dAt(*array, row, column)) {
                if (resize)
                    entity->SetSize(cell, 0);
                entity->SetPosition(pen, 0);
                if (setParent)
                    entity->SetParent(frame);
            }
            // The pen advances for cells without an entity too, which keeps later entities in
            // their own columns.
            pen.x += horizontalGap + (resize ? cell.x : widths[static_cast<size_t>(column)]);
        }
        pen.x = startX;
        pen.y += verticalGap + (resize ? cell.y : heights[static_cast<size_t>(row)]);
    }
    block.Fire(0);
    return BlockAccess::Done;
}

// "3D Grid Layout".
enum Grid3dInputs {
    // Read by position, in the order that Create3dGridLayoutPrototype declares.
    Grid3dModelInput = 0,
    StdMarginsInput,
    FrontMarginInput,
    RearMarginInput,
    Grid3dSupportInput,
    Horizontal3dGapInput,
    Vertical3dGapInput,
    DepthGapInput,
};

// All of these are full distances, whereas the model's scale is a half-extent. That is why the
// formulas below halve their sum before subtracting it.
struct GridSpacing
{
    NuRect Margins;
    float Front;
    float Rear;
    float Horizontal;
    float Vertical;
    float Depth;
};

// Half the depth of a layer; every member of the group counts as a layer.
float LayerHalfDepth(const ModelBox& model, const GridSpacing& spacing, int layers)
{
    // A model of z scale 5 with 2 layers and a gap and margins of 0.5 gives (5 - 0.75) / 2 =
    // 2.125. Two layers of 4.25, the gap and both margins then fill the full depth of 10.
    return (model.Scale.z - (static_cast<float>(layers - 1) * spacing.Depth + spacing.Rear + spacing.Front) / 2.0f) /
           static_cast<float>(layers);
}

// One layer: the cells of an array in the model's box at depth z. An array
// of no row or column has no cell to divide the box into.
void LayOutLayer(OXDataArray& array, const ModelBox& model, OX3dEntity& modelEntity, const GridSpacing& spacing,
                 float startX, float startY, float z, float halfZ)
{
    const int rows = array.GetRowCount();
    const int columns = array.GetColumnCount();
    if (rows == 0 || columns == 0)
        return;
    const NuVector& scale = model.Scale;
    // Half a cell's width, worked out for each array from its own column count, so layers may have
    // different grids. With x scale 5, 2 columns, a gap of 0.5 and side margins of 1 it is (5 -
    // 1.25) / 2 = 1.875.
    const float halfX =
        (scale.x -
         (static_cast<float>(columns - 1) * spacing.Horizontal + spacing.Margins.right + spacing.Margins.left) / 2.0f) /
        static_cast<float>(columns);
    const float halfY =
        (scale.y - (static_cast<float>(rows - 1) * spacing.Vertical + spacing.Margins.bottom + spacing.Margins.top) /
                       2.0f) /
        static_cast<float>(rows);
    float y = startY;
    for (int row = 0; row < rows; ++row) {
        float x = startX;
        for (int column = 0; column < columns; ++column) {
            // Only object columns hold entities; other cells hold numbers.
            OX3dEntity* entity = array.GetColumnType(column) == OX_ARRAYTYPE_OBJECT
                                     ? OX3dEntity::Cast(array.GetElementObject(row, column))
                                     : nullptr;
            if (entity) {
                // The parent is set first here, so the position and orientation written afterwards
                // are the last word on where the entity stands.
                entity->SetParent(&modelEntity, 1);
                // From the cell's upper left corner at the layer's lower z to its centre. The
                // entity is only centred in the cell; its scale is left alone, so a large one can
                // reach into neighbouring cells.
                const NuVector place(x + halfX, y - halfY, z + halfZ);
                entity->SetPosition(&place, nullptr, 0);
                entity->SetOrientation(&model.Axes.Direction, &model.Axes.Up, nullptr, nullptr, 0);
            }
            // Columns that hold no objects still take up a cell's width.
            x += 2.0f * halfX + spacing.Horizontal;
        }
        y -= 2.0f * halfY + spacing.Vertical;
    }
}

int GridLayout3d(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    int result = BlockAccess::Done;
    OXGroup* group = LayoutGroup(block, OXCID_DATAARRAY, result);
    if (!group)
        return result;
    OX3dEntity* modelEntity = block.EntityInput(Grid3dModelInput);
    if (!modelEntity)
        return BlockAccess::ParameterError;
    GridSpacing spacing;
    spacing.Margins = block.Input(StdMarginsInput, NuRect(1.0f, 1.0f, 1.0f, 1.0f));
    spacing.Front = block.Input(FrontMarginInput, 0.5f);
    spacing.Rear = block.Input(RearMarginInput, 0.5f);
    const int support = block.Input(Grid3dSupportInput, static_cast<int>(SupportFront));
    spacing.Horizontal = block.Input(Horizontal3dGapInput, 0.5f);
    spacing.Vertical = block.Input(Vertical3dGapInput, 0.5f);
    spacing.Depth = block.Input(DepthGapInput, 0.5f);
    const ModelBox model = BoxOf(*modelEntity);
    // The grid starts at the model's left and top faces, moved inwards by the margins. Each layer
    // starts again from this same corner.
    const float startX = model.Position.x + spacing.Margins.left - model.Scale.x;
    const float startY = model.Position.y + model.Scale.y - spacing.Margins.top;
    float z = model.Position.z + spacing.Front;
    // Picks where the layers begin. For a model at z 0 with scale 2 and a front margin of 0.5,
    // front starts at -3.5, in at -1.5 and rear at 0.5, so the three choices lie one half-depth
    // apart.
    if (support == SupportFront)
        z -= 2.0f * model.Scale.z;
    else if (support == SupportIn)
        z -= model.Scale.z;
    const int layers = group->GetObjectCount();
    const float halfZ = LayerHalfDepth(model, spacing, layers);
    for (int index = 0; index < layers; ++index) {
        // Only arrays move the depth forward.
        OXDataArray* array = OXDataArray::Cast(group->GetObjectA(index));
        if (!array)
            continue;
        LayOutLayer(*array, model, *modelEntity, spacing, startX, startY, z, halfZ);
        // The depth moves on even when the array had no cells and LayOutLayer placed nothing, so
        // an empty array leaves an empty layer. With a half-depth of 2.125 and a gap of 0.5 the
        // step is 4.75.
        z += 2.0f * halfZ + spacing.Depth;
    }
    return BlockAccess::Done;
}

// The pins are shared by the four layouts. The 2D blocks consume and fire by index 0, which is
// this single input and this single output, so another pin must be added after them.
void DeclareLayoutPins(OXBehaviorPrototype& prototype)
{
    prototype.DeclareInput("In");
    prototype.DeclareOutput("Out");
    prototype.SetBehaviorFlags(TargetableBlock);
}

} // namespace

// The default texts here repeat the fallback values that FlowLayout2d passes when it reads its
// inputs; change both together.
OXERROR Create2dFlowLayoutPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "2D Flow Layout", [](OXBehaviorPrototype& prototype) {
        DeclareLayoutPins(prototype);
        prototype.DeclareInParameter("Components", OXTYPE_GROUP);
        prototype.DeclareInParameter("Flow Alignment", OXTYPE_FLOWALIGNMENT, "Left");
        prototype.DeclareInParameter("Top Margin", OXTYPE_INT, "10");
        prototype.DeclareInParameter("Side Margin", OXTYPE_INT, "10");
        prototype.DeclareInParameter("Gap Size", OXTYPE_INT, "10");
        prototype.DeclareInParameter("Horizontal Flow", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Set Parent", OXTYPE_BOOL, "FALSE");
        prototype.SetFunction(FlowLayout2d);
    });
}

// The direction comes before the alignment here, unlike in the 2D block, which has no direction
// parameter and puts a horizontal switch near the end instead.
OXERROR Create3dFlowLayoutPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "3D Flow Layout", [](OXBehaviorPrototype& prototype) {
        DeclareLayoutPins(prototype);
        prototype.DeclareInParameter("Model", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Flow Direction", OXTYPE_FLOWDIRECTION, "Left/Right");
        prototype.DeclareInParameter("Flow Alignment", OXTYPE_FLOWALIGNMENT, "Left");
        prototype.DeclareInParameter("Support", OXTYPE_FLOWSUPPORT, "Front");
        prototype.DeclareInParameter("Top Margin", OXTYPE_FLOAT, "0.5");
        prototype.DeclareInParameter("Side Margin", OXTYPE_FLOAT, "0.5");
        prototype.DeclareInParameter("Offset Margin", OXTYPE_FLOAT, "0");
        prototype.DeclareInParameter("Gap Size", OXTYPE_FLOAT, "0.5");
        prototype.DeclareInParameter("Keep Children ?", OXTYPE_BOOL, "FALSE");
        prototype.SetFunction(FlowLayout3d);
    });
}

OXERROR Create2dGridLayoutPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "2D Grid Layout", [](OXBehaviorPrototype& prototype) {
        DeclareLayoutPins(prototype);
        prototype.DeclareInParameter("Components Array", OXTYPE_DATAARRAY);
        // Four tens, matching the fallback rectangle in GridLayout2d.
        prototype.DeclareInParameter("Margins", OXTYPE_RECT, "(10,10),(10,10)");
        prototype.DeclareInParameter("Horizontal Gap Size", OXTYPE_INT, "10");
        prototype.DeclareInParameter("Vertical Gap Size", OXTYPE_INT, "10");
        prototype.DeclareInParameter("Resize", OXTYPE_BOOL, "TRUE");
        prototype.DeclareInParameter("Set Parent", OXTYPE_BOOL, "FALSE");
        prototype.SetFunction(GridLayout2d);
    });
}

// The arrays are not a parameter: GridLayout3d takes them from the target group, one array to a
// layer.
OXERROR Create3dGridLayoutPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "3D Grid Layout", [](OXBehaviorPrototype& prototype) {
        DeclareLayoutPins(prototype);
        prototype.DeclareInParameter("Model", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Std Margins", OXTYPE_RECT, "(1,1),(1,1)");
        prototype.DeclareInParameter("Front Margin", OXTYPE_FLOAT, "0.5");
        prototype.DeclareInParameter("Rear Margin", OXTYPE_FLOAT, "0.5");
        prototype.DeclareInParameter("Support", OXTYPE_FLOWSUPPORT, "Front");
        prototype.DeclareInParameter("Horizontal Gap Size", OXTYPE_FLOAT, "0.5");
        prototype.DeclareInParameter("Vertical Gap Size", OXTYPE_FLOAT, "0.5");
        prototype.DeclareInParameter("Depth Gap Size", OXTYPE_FLOAT, "0.5");
        prototype.SetFunction(GridLayout3d);
    });
}
