// 2D entities spread along the screen projection of a curve, 3D entities
// along the curve itself, and the alignment of a 2D entity on a model
// rectangle or of a 3D entity on the box of a model entity (a box centred
// on its position, half-extents its world scale).
#include "BlockAccess.h"
#include "InterfaceBlockPrototypes.h"
#include "InterfaceBlockSupport.h"
#include "InterfaceTypes.h"
#include "NuRect.h"
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXCurve.h"
#include "OXDataArray.h"
#include "OXGroup.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"

namespace {

// "2D Curve Layout": one component a row, the 2D entity in column 0 and its
// size, when given, in a "Vector 2D" column 1.
enum CurveLayout2dInputs { ComponentsInput = 0, CenterInput };
constexpr int EntityColumn = 0;
constexpr int SizeColumn = 1;

// Checks the table before any cell is read. A single object column is enough. A second column must
// hold 2D vectors, and columns after it are not looked at.
bool AcceptComponents(OXDataArray& array)
{
    const int columns = array.GetColumnCount();
    if (columns == 0 || array.GetColumnType(EntityColumn) != OX_ARRAYTYPE_OBJECT)
        return false;
    return columns < 2 || (array.GetColumnType(SizeColumn) == OX_ARRAYTYPE_PARAMETER &&
                           array.GetColumnParameterGuid(SizeColumn) == OXTYPE_2DVECTOR);
}

// Places each row's entity at an even share of the curve, seen through the current render context.
// The output fires just after the whole table has been handled, so the early returns leave it
// silent.
int CurveLayout2d(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    OXCurve* curve = OXCurve::Cast(block.TargetObject());
    if (!curve)
        return BlockAccess::ParameterError;
    OXDataArray* components = OXDataArray::Cast(block.ObjectInput(ComponentsInput));
    // An empty table is not an error, and since this test comes before the column check, its
    // column types do not matter.
    if (!components || components->GetRowCount() == 0)
        return BlockAccess::Done;
    if (!AcceptComponents(*components))
        return BlockAccess::ParameterError;
    const bool center = block.BoolInput(CenterInput, false);
    OXRenderContext* renderContext = block.RenderContext();
    if (!renderContext)
        return BlockAccess::ContextError;
    // The camera is optional. Without one the entities are still placed, but their Z order is left
    // as it was.
    OXCamera* camera = renderContext->GetAttachedCamera();
    const int rows = components->GetRowCount();
    const bool sized = components->GetColumnCount() > SizeColumn;
    // Dividing by one less than the number of rows puts the first entity at the start and the last
    // at the end. Five rows give 0, 0.25, 0.5, 0.75 and 1. A single row divides by 1 and sits at
    // the start.
    const float divisor = rows > 1 ? static_cast<float>(rows - 1) : 1.0f;
    for (int row = 0; row < rows; ++row) {
        OX2dEntity* entity = OX2dEntity::Cast(components->GetElementObject(row, EntityColumn));
        // A row without a 2D entity still uses up its share of the curve. If the third of five
        // rows is empty, a gap stays at 0.5.
        if (!entity)
            continue;
        NuVector point;
        // The point is in the curve's own space, which is why both transforms below name the curve
        // as the frame it comes from.
        curve->GetLocalPos(static_cast<float>(row) / divisor, &point);
        float screen[4] = {};
        renderContext->Transform(screen, &point, curve);
        // Nearer components are drawn over farther ones.
        if (camera) {
            NuVector seen;
            curve->Transform(&seen, &point, camera);
            // The Z order is the whole part of the depth in camera space, so depths of 12.3 and
            // 12.9 both give 12.
            entity->SetZOrder(TruncateToInt(seen.z));
        }
        // The size is applied before centring, because the centring below reads it back from the
        // entity.
        if (sized) {
            // A parameter cell copies its whole value, whatever its size.
            float value[16] = {};
            if (components->GetElementValue(row, SizeColumn, value))
                entity->SetSize(Nu2DVector(value[0], value[1]), 0);
        }
        Nu2DVector place(screen[0], screen[1]);
        // The projected point becomes the middle of the entity instead of its corner. An entity of
        // 40 by 20 at (100, 50) is placed at (80, 40).
        if (center) {
            Nu2DVector size;
            entity->GetSize(size, 0);
            place.x -= size.x / 2.0f;
            place.y -= size.y / 2.0f;
        }
        entity->SetPosition(place, 0);
    }
    block.Fire(0);
    return BlockAccess::Done;
}

// "3D Curve Layout".
enum CurveLayout3dInputs { CurveInput = 0, StartInput, EndInput, FollowInput, RollInput, DirectionInput, HierarchyInput };
// The values run from 1 to 6. OrientAlong tests for the X and Y pairs by name, so any other value,
// 0 included, is handled as a Z axis.
enum Direction { AxisX = 1, AxisMinusX, AxisY, AxisMinusY, AxisZ, AxisMinusZ };

// Works on its own copy, so callers can go on using the unnormalized vector in later cross
// products.
NuVector Normalized(NuVector vector) { return vector.Normalize(); }

// The entity's frame with the axis of the direction along the tangent and
// its up side towards the world's up; the roll turns it about that axis.
void OrientAlong(OX3dEntity& entity, NuVector tangent, int direction, float roll, int keepChildren)
{
    // The scale is read first and put back as the last step, so that rebuilding the axes and
    // rolling cannot alter it.
    NuVector scale;
    entity.GetScale(&scale, 1);
    // For a negative axis the tangent is reversed, and the positive axis is then laid along it.
    // The negative axis therefore points forward along the curve, and the branches below need no
    // cases of their own for it.
    if (direction == AxisMinusX || direction == AxisMinusY || direction == AxisMinusZ)
        tangent = NuVector(-tangent.x, -tangent.y, -tangent.z);
    const NuVector up(0.0f, 1.0f, 0.0f);
    NuVector axis(0.0f, 0.0f, 1.0f);
    // The X axis follows the tangent, and two cross products build the rest of the frame. A
    // tangent of (1, 0, 0) gives a side of (0, 0, 1) and a top of (0, 1, 0), which is the
    // unrotated frame. Swapping the operands of a cross product would flip that axis.
    if (direction == AxisX || direction == AxisMinusX) {
        const NuVector side = NuVector::Cross(tangent, up);
        const NuVector right = Normalized(tangent);
        const NuVector forward = Normalized(side);
        const NuVector top = Normalized(NuVector::Cross(side, tangent));
        entity.SetOrientation(&forward, &top, &right, nullptr, keepChildren);
        axis = NuVector(1.0f, 0.0f, 0.0f);
    } else if (direction == AxisY || direction == AxisMinusY) {
        // Here the top follows the tangent, so the world's up can guide just the right axis. A
        // tangent of (1, 0, 0) gives forward (0, 0, -1) and right (0, 1, 0).
        const NuVector side = NuVector::Cross(up, tangent);
        const NuVector top = Normalized(tangent);
        const NuVector forward = Normalized(side);
        const NuVector right = Normalized(NuVector::Cross(tangent, side));
        entity.SetOrientation(&forward, &top, &right, nullptr, keepChildren);
        axis = NuVector(0.0f, 1.0f, 0.0f);
    } else {
        // The usual case, with forward on the tangent. A tangent of (0, 0, 1) gives right (1, 0,
        // 0) and top (0, 1, 0), so the entity stays unrotated.
        const NuVector side = NuVector::Cross(up, tangent);
        const NuVector forward = Normalized(tangent);
        const NuVector top = Normalized(NuVector::Cross(tangent, side));
        const NuVector right = Normalized(side);
        entity.SetOrientation(&forward, &top, &right, nullptr, keepChildren);
    }
    // The axis is given in the entity's own frame, hence the entity as reference, and it must be
    // the one that was laid on the tangent. The roll can then spin the entity without turning it
    // off the curve.
    if (roll != 0.0f)
        entity.Rotate(&axis, roll, &entity, keepChildren);
    entity.SetScale(&scale, keepChildren, 1);
}

// Spreads the objects of the target group between two fractions of the curve, in group order, and
// turns them along the tangent when asked.
int CurveLayout3d(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXCurve* curve = OXCurve::Cast(block.ObjectInput(CurveInput));
    if (!curve)
        return BlockAccess::ParameterError;
    OXGroup* group = OXGroup::Cast(block.TargetObject());
    // An empty group, or one whose common class is not a 3D entity, ends the block quietly and
    // nothing is moved.
    if (!group || group->GetObjectCount() == 0 || !OXIsChildClassOf(group->GetCommonClassID(), OXCID_3DENTITY))
        return BlockAccess::Done;
    const float start = block.Input(StartInput, 0.0f);
    const float end = block.Input(EndInput, 1.0f);
    const bool follow = block.BoolInput(FollowInput, true);
    const float roll = block.Input(RollInput, 0.0f);
    const int direction = block.Input(DirectionInput, static_cast<int>(AxisZ));
    // The flag given to the entity calls is the reverse of the input: Hierarchy TRUE passes 0.
    const int keepChildren = block.BoolInput(HierarchyInput, true) ? 0 : 1;
    const int count = group->GetObjectCount();
    // Five objects from 0 to 1 are 0.25 apart, with the last on the end value. A lone object sits
    // at the start, and its step is never used for a position.
    const float step = count > 1 ? (end - start) / static_cast<float>(count - 1) : end - start;
    float at = start;
    // The step is added in the loop header, so an object skipped by continue still leaves its
    // place free on the curve.
    for (int index = 0; index < count; ++index, at += step) {
        OX3dEntity* entity = OX3dEntity::Cast(group->GetObjectA(index));
        if (!entity)
            continue;
        NuVector position;
        NuVector tangent;
        curve->GetPos(at, &position, &tangent);
        entity->SetPosition(&position, nullptr, keepChildren);
        if (follow)
            OrientAlong(*entity, tangent, direction, roll, keepChildren);
    }
    return BlockAccess::Done;
}

// "Align 2D" and "Align 3D": bit 1 left, bit 2 right, bit 4 top, bit 8
// bottom; without either bit of an axis the entity is centred on that axis
// when asked, else left where it is.
enum AlignmentBits { AlignLeftBit = 1, AlignRightBit = 2, AlignTopBit = 4, AlignBottomBit = 8 };
// These numbers must follow the order in which the prototype declares its input parameters, since
// the block reads its inputs by position. The same holds for the other input lists here.
enum Align2dInputs { Model2dInput = 0, Alignment2dInput, Center2dInput, Margins2dInput };

// Moves the target inside a frame without changing its size. The frame is the model's rectangle,
// or the player's view when no model is given, in both cases reduced by the margins.
int Align2d(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OX2dEntity* target = OX2dEntity::Cast(block.TargetObject());
    if (!target)
        return BlockAccess::TargetError;
    NuRect model;
    if (OX2dEntity* modelEntity = OX2dEntity::Cast(block.ObjectInput(Model2dInput))) {
        modelEntity->GetRect(model);
    } else if (OXRenderContext* view = block.Context()->GetPlayerRenderContext()) {
        view->GetViewRect(&model);
    } else {
        return BlockAccess::ContextError;
    }
    const int alignment = block.Input(Alignment2dInput, 0);
    const bool center = block.BoolInput(Center2dInput, false);
    const NuRect margins = block.Input(Margins2dInput, NuRect());
    // Margins push inwards on all four sides. A model from 0 to 100 with margins of 10 and 20
    // leaves 10 to 80. A target 30 wide then starts at 10 for left, 50 for right and 30 for
    // centre.
    model = NuRect(model.left + margins.left, model.top + margins.top, model.right - margins.right,
                   model.bottom - margins.bottom);
    NuRect rect;
    target->GetRect(rect);
    const float width = rect.GetWidth();
    const float height = rect.GetHeight();
    // When both bits of an axis are set, left wins over right and top over bottom.
    if (alignment & AlignLeftBit)
        rect.left = model.left;
    else if (alignment & AlignRightBit)
        rect.left = model.right - width;
    else if (center)
        rect.left = model.left + (model.right - model.left) / 2.0f - width / 2.0f;
    if (alignment & AlignTopBit)
        rect.top = model.top;
    else if (alignment & AlignBottomBit)
        rect.top = model.bottom - height;
    else if (center)
        rect.top = model.top + (model.bottom - model.top) / 2.0f - height / 2.0f;
    // The alignment moved just the left and top edges. The other two are rebuilt from the size
    // saved beforehand, or the entity would be stretched.
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    target->SetRect(rect, 0);
    return BlockAccess::Done;
}

enum Align3dInputs { Model3dInput = 0, Alignment3dInput, SupportInput, Center3dInput, Margins3dInput, DepthMarginsInput };
// The values look like bits but are compared as whole numbers. SupportIn has no branch of its own,
// so the depth is then centred when Center is on and otherwise left as it was.
enum Support { SupportFront = 1, SupportIn = 2, SupportRear = 4 };
constexpr int TopLeft = AlignLeftBit | AlignTopBit;

// Gives the target the model's orientation, then sets each axis of its position from centre,
// half-extent and margin. An axis that no rule touches keeps the value read at the start.
int Align3d(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    OX3dEntity* model = block.EntityInput(Model3dInput);
    if (!model)
        return BlockAccess::ParameterError;
    const int alignment = block.Input(Alignment3dInput, TopLeft);
    const int support = block.Input(SupportInput, static_cast<int>(SupportFront));
    const bool center = block.BoolInput(Center3dInput, false);
    const NuRect margins = block.Input(Margins3dInput, NuRect());
    const Nu2DVector depth = block.Input(DepthMarginsInput, Nu2DVector());
    NuVector modelPlace;
    NuVector place;
    NuVector modelScale;
    NuVector scale;
    model->GetPosition(&modelPlace);
    target->GetPosition(&place);
    model->GetScale(&modelScale, 0);
    target->GetScale(&scale, 0);
    NuVector direction;
    NuVector up;
    model->GetOrientation(&direction, &up);
    target->SetOrientation(&direction, &up, nullptr, nullptr, 0);
    // The two half-extents make the sides meet from within, and the margin moves the target
    // further in. With the model at 10, half-extents of 5 and 1 and a margin of 0.5, x is 10 - 5 +
    // 1 + 0.5 = 6.5. The target's left side is then at 5.5, half a unit inside the model's side at
    // 5.
    if (alignment & AlignLeftBit)
        place.x = modelPlace.x - modelScale.x + scale.x + margins.left;
    else if (alignment & AlignRightBit)
        place.x = modelPlace.x + modelScale.x - scale.x - margins.right;
    else if (center)
        place.x = modelPlace.x;
    // Y grows upwards here, unlike in the 2D block, so top adds the model's half-extent and bottom
    // subtracts it.
    if (alignment & AlignTopBit)
        place.y = modelPlace.y + modelScale.y - scale.y - margins.top;
    else if (alignment & AlignBottomBit)
        place.y = modelPlace.y - modelScale.y + scale.y + margins.bottom;
    else if (center)
        place.y = modelPlace.y;
    // The front is the side of lower z. The x of the depth margins applies there, and their y
    // applies at the rear.
    if (support == SupportFront)
        place.z = modelPlace.z - modelScale.z + scale.z + depth.x;
    else if (support == SupportRear)
        place.z = modelPlace.z + modelScale.z - scale.z - depth.y;
    else if (center)
        place.z = modelPlace.z;
    target->SetPosition(&place, nullptr, 0);
    return BlockAccess::Done;
}

// Shared by the four prototypes below. They need the targetable flag because each of their
// functions works on the block's target: a curve, a group, a 2D entity or a 3D entity.
void DeclareLayoutPins(OXBehaviorPrototype& prototype)
{
    prototype.DeclareInput("In");
    prototype.DeclareOutput("Out");
    prototype.SetBehaviorFlags(TargetableBlock);
}

} // namespace

OXERROR Create2dCurveLayoutPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "2D Curve Layout", [](OXBehaviorPrototype& prototype) {
        DeclareLayoutPins(prototype);
        // The declaration order sets the input numbers, so "Components" must come first to match
        // ComponentsInput.
        prototype.DeclareInParameter("Components", OXTYPE_DATAARRAY);
        prototype.DeclareInParameter("Center", OXTYPE_BOOL, "FALSE");
        prototype.SetFunction(CurveLayout2d);
    });
}

OXERROR Create3dCurveLayoutPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "3D Curve Layout", [](OXBehaviorPrototype& prototype) {
        DeclareLayoutPins(prototype);
        prototype.DeclareInParameter("Curve", OXTYPE_CURVE);
        prototype.DeclareInParameter("A", OXTYPE_PERCENTAGE, "0");
        // "A" and "B" are percentages that the block reads as fractions, so the declared 100
        // stands for 1, the end of the curve.
        prototype.DeclareInParameter("B", OXTYPE_PERCENTAGE, "100");
        prototype.DeclareInParameter("Follow", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Roll", OXTYPE_ANGLE, "0");
        prototype.DeclareInParameter("Direction", OXTYPE_DIRECTION, "Z");
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        prototype.SetFunction(CurveLayout3d);
    });
}

OXERROR CreateAlign2dPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Align 2D", [](OXBehaviorPrototype& prototype) {
        DeclareLayoutPins(prototype);
        prototype.DeclareInParameter("Model", OXTYPE_2DENTITY);
        prototype.DeclareInParameter("Alignment", OXTYPE_ALIGNMENT, "Left");
        prototype.DeclareInParameter("Center", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Margins", OXTYPE_RECT, "(0,0),(0,0)");
        prototype.SetFunction(Align2d);
    });
}

OXERROR CreateAlign3dPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Align 3D", [](OXBehaviorPrototype& prototype) {
        DeclareLayoutPins(prototype);
        prototype.DeclareInParameter("Model", OXTYPE_3DENTITY);
        // The same choice as the TopLeft constant, 1 | 4 = 5, which Align3d uses as its fallback.
        prototype.DeclareInParameter("Alignment", OXTYPE_ALIGNMENT, "Top-Left");
        prototype.DeclareInParameter("Support", OXTYPE_FLOWSUPPORT, "Front");
        prototype.DeclareInParameter("Center", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Margins", OXTYPE_RECT, "(0,0),(0,0)");
        prototype.DeclareInParameter("Depth Margins", OXTYPE_2DVECTOR, "0,0");
        prototype.SetFunction(Align3d);
    });
}
