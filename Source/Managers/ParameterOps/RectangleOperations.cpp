// "Rectangle" results: edges, sizes and centres replaced, the two mappings
// onto the player render context, and the screen rectangles of entities and
// of the viewport.
#include <cmath>

#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXRenderContext.h"
#include "OperandAccess.h"
#include "ParameterOperationFunctions.h"

namespace {

// The operands shared by the setters that replace one edge or one size of a rectangle.
struct RectangleAndFloat
{
    NuRect r;
    float f;
};

// Operand 1 is read first. A read updates its source, so this order also decides which feeding
// operation computes first.
RectangleAndFloat ReadRectangleAndFloat(OXParameterIn* first, OXParameterIn* second)
{
    const NuRect r = ReadRectangle(first);
    return { r, ReadFloat(second) };
}

// The player render context's size, 0 by 0 without one.
Nu2DVector PlayerSize(OXContext* context)
{
    OXRenderContext* renderContext = context ? context->GetPlayerRenderContext() : nullptr;
    if (!renderContext)
        return Nu2DVector(0.0f, 0.0f);
    return Nu2DVector(static_cast<float>(renderContext->GetWidth()), static_cast<float>(renderContext->GetHeight()));
}

} // namespace

// Only the left edge moves, so the width changes with it. Edges are not put in order: left = 50 on
// (10, 20, 30, 40) gives (50, 20, 30, 40), a width of -20. The setters for the other three edges
// work the same way.
void OpSetLeft_Rectangle_Rectangle_Float(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                         OXParameterIn* second)
{
    const RectangleAndFloat v = ReadRectangleAndFloat(first, second);
    WriteResult(result, NuRect(v.f, v.r.top, v.r.right, v.r.bottom));
}

void OpSetTop_Rectangle_Rectangle_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const RectangleAndFloat v = ReadRectangleAndFloat(first, second);
    WriteResult(result, NuRect(v.r.left, v.f, v.r.right, v.r.bottom));
}

void OpSetRight_Rectangle_Rectangle_Float(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                          OXParameterIn* second)
{
    const RectangleAndFloat v = ReadRectangleAndFloat(first, second);
    WriteResult(result, NuRect(v.r.left, v.r.top, v.f, v.r.bottom));
}

void OpSetBottom_Rectangle_Rectangle_Float(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                           OXParameterIn* second)
{
    const RectangleAndFloat v = ReadRectangleAndFloat(first, second);
    WriteResult(result, NuRect(v.r.left, v.r.top, v.r.right, v.f));
}

// The left edge is the anchor and the right edge follows: width 5 on (10, 20, 30, 40) gives (10,
// 20, 15, 40). A negative width puts the right edge before the left.
void OpSetWidth_Rectangle_Rectangle_Float(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                          OXParameterIn* second)
{
    const RectangleAndFloat v = ReadRectangleAndFloat(first, second);
    WriteResult(result, NuRect(v.r.left, v.r.top, v.r.left + v.f, v.r.bottom));
}

// The top edge is the anchor, as the left one is for the width: height 5 on (10, 20, 30, 40) gives
// (10, 20, 30, 25).
void OpSetHeight_Rectangle_Rectangle_Float(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                           OXParameterIn* second)
{
    const RectangleAndFloat v = ReadRectangleAndFloat(first, second);
    WriteResult(result, NuRect(v.r.left, v.r.top, v.r.right, v.r.top + v.f));
}

void OpSetGeometricCenter_Rectangle_Rectangle_Vector2D(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                                       OXParameterIn* second)
{
    const NuRect r = ReadRectangle(first);
    const Nu2DVector centre = ReadVector2D(second);
    // Half sizes laid out on both sides of the new centre keep the size: (10, 20, 30, 60) moved to
    // (100, 100) has halves 10 and 20 and becomes (90, 80, 110, 120).
    const float halfWidth = (r.right - r.left) * 0.5f;
    const float halfHeight = (r.bottom - r.top) * 0.5f;
    WriteResult(result,
                NuRect(centre.x - halfWidth, centre.y - halfHeight, centre.x + halfWidth, centre.y + halfHeight));
}

// Scaled from the reference size to the player render context's; a zero
// component of the reference gives infinities or NaN, unguarded.
void OpTransform_Rectangle_Rectangle_Vector2D(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                              OXParameterIn* second)
{
    const NuRect r = ReadRectangle(first);
    const Nu2DVector reference = ReadVector2D(second);
    // With a reference of (640, 480) and a player context of 1280 by 960, (64, 48, 320, 240)
    // becomes (128, 96, 640, 480). Without a render context the size is 0 by 0, and a finite
    // rectangle with a usable reference collapses to zeros.
    const Nu2DVector size = PlayerSize(context);
    const float scaleX = 1.0f / reference.x;
    const float scaleY = 1.0f / reference.y;
    WriteResult(result, NuRect(r.left * scaleX * size.x, r.top * scaleY * size.y, r.right * scaleX * size.x,
                               r.bottom * scaleY * size.y));
}

// The reference rectangle mapped onto (0, 0, width, height) of the player
// render context; the right and bottom edges are taken from the reference's.
void OpTransform_Rectangle_Rectangle_Rectangle(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                               OXParameterIn* second)
{
    const NuRect r = ReadRectangle(first);
    const NuRect s = ReadRectangle(second);
    const Nu2DVector size = PlayerSize(context);
    // For the reference (100, 100, 300, 200) and a context of 800 by 600 the scales are 4 and 6,
    // so (150, 125, 250, 175) becomes (200, 150, 600, 450). Measuring right and bottom from the
    // reference's own edges makes a rectangle equal to the reference land on exactly (0, 0, 800,
    // 600), with no rounding left over.
    const float scaleX = size.x / (s.right - s.left);
    const float scaleY = size.y / (s.bottom - s.top);
    WriteResult(result, NuRect((r.left - s.left) * scaleX, (r.top - s.top) * scaleY,
                               (r.right - s.right) * scaleX + size.x, (r.bottom - s.bottom) * scaleY + size.y));
}

// Whole pixels unless the entity is placed relative to the viewport.
void OpGetBoundingBox_Rectangle_2dEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                         OXParameterIn*)
{
    OX2dEntity* entity = ReadObject<OX2dEntity>(context, first);
    // Points into the result's own storage, which the entity fills directly. When either pointer
    // is null nothing is written and the result keeps its earlier value.
    NuRect* rectangle = ResultAs<NuRect>(result);
    if (!entity || !rectangle)
        return;
    entity->GetRect(*rectangle);
    if (entity->IsViewportRelative())
        return;
    // Floor rounds toward minus infinity, so 10.75 becomes 10 and -0.5 becomes -1; a cast to
    // integer would give 0 for the latter and shift edges left of or above the origin differently.
    rectangle->left = std::floor(rectangle->left);
    rectangle->top = std::floor(rectangle->top);
    rectangle->right = std::floor(rectangle->right);
    rectangle->bottom = std::floor(rectangle->bottom);
}

void OpGetBoundingBox_Rectangle_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                         OXParameterIn*)
{
    OX3dEntity* entity = ReadObject<OX3dEntity>(context, first);
    // The entity writes its extents straight into the result, with no rounding here, unlike the 2D
    // version.
    NuRect* extents = ResultAs<NuRect>(result);
    if (entity && extents)
        entity->GetRenderExtents(*extents);
}

void OpGetViewRect_Rectangle(OXContext* context, OXParameterOut* result, OXParameterIn*, OXParameterIn*)
{
    OXRenderContext* renderContext = context ? context->GetPlayerRenderContext() : nullptr;
    // Written even without a render context: the result is then a default-constructed rectangle,
    // not the value of an earlier run.
    NuRect view;
    if (renderContext)
        renderContext->GetViewRect(&view);
    WriteResult(result, view);
}
