// "Vector 2D" results: arithmetic, conversions, rectangle corners and sizes,
// and the 2D quantities of objects and of the player render context.
#include "NuRandom.h"
#include "OX2dCurve.h"
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXMesh.h"
#include "OXRenderContext.h"
#include "OXWaveSound.h"
#include "OperandAccess.h"
#include "OperationMath.h"
#include "ParameterOperationFunctions.h"

namespace {

// rand() / 32768: each component lies in [0, 1).
float UnitDraw() { return static_cast<float>(NuRand()) / 32768.0f; }

} // namespace

// As in the other functions of two vectors, ReadOperands updates and reads operand 1 before
// operand 2, and a missing operand counts as a default-constructed vector.
void OpAddition_Vector2D_Vector2D_Vector2D(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                           OXParameterIn* second)
{
    const OperandPair<Nu2DVector> v = ReadOperands(first, second, Nu2DVector());
    WriteResult(result, Nu2DVector(v.a.x + v.b.x, v.a.y + v.b.y));
}

void OpSubtraction_Vector2D_Vector2D_Vector2D(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                              OXParameterIn* second)
{
    const OperandPair<Nu2DVector> v = ReadOperands(first, second, Nu2DVector());
    WriteResult(result, Nu2DVector(v.a.x - v.b.x, v.a.y - v.b.y));
}

// Component by component, not a dot product: (2, 3) and (4, 5) give (8, 15).
void OpMultiplication_Vector2D_Vector2D_Vector2D(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                                 OXParameterIn* second)
{
    const OperandPair<Nu2DVector> v = ReadOperands(first, second, Nu2DVector());
    WriteResult(result, Nu2DVector(v.a.x * v.b.x, v.a.y * v.b.y));
}

void OpMultiplication_Vector2D_Vector2D_Float(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                              OXParameterIn* second)
{
    const Nu2DVector a = ReadVector2D(first);
    const float b = ReadFloat(second);
    WriteResult(result, Nu2DVector(b * a.x, b * a.y));
}

// Unguarded: a zero component gives the IEEE infinity or NaN.
void OpDivision_Vector2D_Vector2D_Vector2D(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                           OXParameterIn* second)
{
    const OperandPair<Nu2DVector> v = ReadOperands(first, second, Nu2DVector());
    WriteResult(result, Nu2DVector(v.a.x / v.b.x, v.a.y / v.b.y));
}

// Multiplies by the reciprocal, not a division per component.
void OpDivision_Vector2D_Vector2D_Float(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                        OXParameterIn* second)
{
    // The divisor, operand 2, is read before the vector, the reverse of the other functions here,
    // so its source computes first. A divisor of 0 is reported and replaced by 1, which leaves the
    // vector unchanged; 4 turns (8, 2) into (2, 0.5).
    const float reciprocal = 1.0f / GuardDivisor(context, result, ReadFloat(second));
    const Nu2DVector a = ReadVector2D(first);
    WriteResult(result, Nu2DVector(reciprocal * a.x, reciprocal * a.y));
}

// The reciprocal of each component, without the divisor guard: (2, 4) gives (0.5, 0.25), 0 gives
// infinity and -0 gives minus infinity.
void OpInverse_Vector2D_Vector2D(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    const Nu2DVector a = ReadVector2D(first);
    WriteResult(result, Nu2DVector(1.0f / a.x, 1.0f / a.y));
}

// Flipping the sign bit turns 0 into -0, where subtracting from 0 would give 0. The difference
// shows once the result is inverted.
void OpOpposite_Vector2D_Vector2D(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    const Nu2DVector a = ReadVector2D(first);
    WriteResult(result, Nu2DVector(FlipSignBit(a.x), FlipSignBit(a.y)));
}

// A comparison with NaN fails, so b's component is taken.
void OpMax_Vector2D_Vector2D_Vector2D(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<Nu2DVector> v = ReadOperands(first, second, Nu2DVector());
    // Each component is chosen on its own, so the result can mix both operands: (1, 5) and (3, 2)
    // give (3, 5).
    WriteResult(result, Nu2DVector(v.a.x >= v.b.x ? v.a.x : v.b.x, v.a.y >= v.b.y ? v.a.y : v.b.y));
}

void OpMin_Vector2D_Vector2D_Vector2D(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    // The comparison is strict, so equal components are taken from b, as are those compared with a
    // NaN; OpMax takes a's when they are equal.
    const OperandPair<Nu2DVector> v = ReadOperands(first, second, Nu2DVector());
    WriteResult(result, Nu2DVector(v.a.x < v.b.x ? v.a.x : v.b.x, v.a.y < v.b.y ? v.a.y : v.b.y));
}

// a mirrored through the point b.
void OpSymmetry_Vector2D_Vector2D_Vector2D(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                           OXParameterIn* second)
{
    // b lies halfway between a and the result: a = (1, 2) and b = (4, 4) give (7, 6).
    const OperandPair<Nu2DVector> v = ReadOperands(first, second, Nu2DVector());
    WriteResult(result, Nu2DVector(2.0f * v.b.x - v.a.x, 2.0f * v.b.y - v.a.y));
}

void OpRandom_Vector2D(OXContext*, OXParameterOut* result, OXParameterIn*, OXParameterIn*)
{
    // The first draw goes into a local because C++ leaves the order of constructor arguments open;
    // this way x takes the earlier number of the random sequence and y the next.
    const float x = UnitDraw();
    WriteResult(result, Nu2DVector(x, UnitDraw()));
}

void OpConvert_Vector2D_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    // Read ahead of the constructor call for the same reason: operand 1's source must update
    // before operand 2's.
    const float x = ReadFloat(first);
    WriteResult(result, Nu2DVector(x, ReadFloat(second)));
}

void OpConvert_Vector2D_Integer_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    // A float holds whole numbers exactly only up to 2^24, so larger integers may be rounded:
    // 16777217 becomes 16777216.
    const float x = static_cast<float>(ReadInteger(first));
    WriteResult(result, Nu2DVector(x, static_cast<float>(ReadInteger(second))));
}

// Keeps x and y and drops z; nothing is projected or divided by z.
void OpConvert_Vector2D_Vector(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    const NuVector a = ReadVector(first);
    WriteResult(result, Nu2DVector(a.x, a.y));
}

void OpSetX_Vector2D_Vector2D_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    // The whole vector is read first although its x is discarded, which keeps operand 1's source
    // updating before operand 2's.
    const Nu2DVector a = ReadVector2D(first);
    WriteResult(result, Nu2DVector(ReadFloat(second), a.y));
}

void OpSetY_Vector2D_Vector2D_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const Nu2DVector a = ReadVector2D(first);
    WriteResult(result, Nu2DVector(a.x, ReadFloat(second)));
}

// ---------------------------------------------------------------------------
// Rectangles: left, top, right, bottom

void OpGetPosition_Vector2D_Rectangle(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // The position of a rectangle is its top left corner.
    const NuRect r = ReadRectangle(first);
    WriteResult(result, Nu2DVector(r.left, r.top));
}

void OpGetBottomRightCorner_Vector2D_Rectangle(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    const NuRect r = ReadRectangle(first);
    WriteResult(result, Nu2DVector(r.right, r.bottom));
}

void OpGetSize_Vector2D_Rectangle(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // Signed differences: a rectangle whose right edge lies before its left one has a negative
    // width. (10, 20, 30, 60) gives (20, 40).
    const NuRect r = ReadRectangle(first);
    WriteResult(result, Nu2DVector(r.right - r.left, r.bottom - r.top));
}

void OpGetGeometricCenter_Vector2D_Rectangle(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // Half the size added to the top left corner: (10, 20, 50, 40) has size (40, 20) and centre
    // (30, 30).
    const NuRect r = ReadRectangle(first);
    WriteResult(result, Nu2DVector((r.right - r.left) * 0.5f + r.left, (r.bottom - r.top) * 0.5f + r.top));
}

// ---------------------------------------------------------------------------
// Objects: nothing is written without them.

void OpGetPosition_Vector2D_2dEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OX2dEntity* entity = ReadObject<OX2dEntity>(context, first);
    // Null when the result is missing or holds fewer bytes than a Nu2DVector. The entity writes
    // through this pointer, so the check has to come before the call.
    Nu2DVector* position = ResultAs<Nu2DVector>(result);
    if (entity && position)
        entity->GetPosition(*position, 0, nullptr);
}

void OpGetSize_Vector2D_2dEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OX2dEntity* entity = ReadObject<OX2dEntity>(context, first);
    Nu2DVector* size = ResultAs<Nu2DVector>(result);
    if (entity && size)
        entity->GetSize(*size, 0);
}

void OpGetAspectRatio_Vector2D_Camera(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OXCamera* camera = ReadObject<OXCamera>(context, first);
    if (!camera)
        return;
    // The camera gives the ratio as two integers, so they pass through locals before they become
    // floats. Both terms are kept and not divided: 16 by 9 gives (16, 9).
    int horizontal = 0;
    int vertical = 0;
    camera->GetAspectRatio(horizontal, vertical);
    WriteResult(result, Nu2DVector(static_cast<float>(horizontal), static_cast<float>(vertical)));
}

void OpGetScreenOrigin_Vector2D(OXContext* context, OXParameterOut* result, OXParameterIn*, OXParameterIn*)
{
    OXRenderContext* renderContext = context ? context->GetPlayerRenderContext() : nullptr;
    // Without a render context the corner of a default-constructed rectangle is written, so unlike
    // the entity functions above this one still replaces the result.
    NuRect window;
    if (renderContext)
        renderContext->GetWindowRect(&window, 1);
    WriteResult(result, Nu2DVector(window.left, window.top));
}

// The screen position of a point given in the frame of b (the world without b).
void OpTransform_Vector2D_Vector_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                          OXParameterIn* second)
{
    NuVector point = ReadVector(first);
    OX3dEntity* referential = ReadObject<OX3dEntity>(context, second);
    OXRenderContext* renderContext = context ? context->GetPlayerRenderContext() : nullptr;
    // Zeroed so that the result is (0, 0) without a render context. Transform fills three
    // components, of which only the first two are kept.
    float screen[3] = {};
    if (renderContext)
        renderContext->Transform(screen, &point, referential);
    WriteResult(result, Nu2DVector(screen[0], screen[1]));
}

// The curve clamps the step; it writes nothing with fewer than two points.
void OpGetCurvePosition_Vector2D_Float_2DCurve(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                               OXParameterIn* second)
{
    // Both operands are read before the result is checked, so their sources update even when
    // nothing is written. A missing step reads as 0.
    const float step = ReadFloat(first);
    OX2dCurve* curve = ReadOperandCurve2D(second);
    Nu2DVector* position = ResultAs<Nu2DVector>(result);
    if (curve && position)
        curve->GetPos(step, position);
}

// The sound writes nothing without a sound manager.
void OpGetMinMax_Vector2D_WaveSound(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OXWaveSound* sound = ReadObject<OXWaveSound>(context, first);
    // The minimum distance goes into x and the maximum into y, both written in place by the sound.
    Nu2DVector* range = ResultAs<Nu2DVector>(result);
    // The call also hands back this flag, which has no place in a 2D vector and is dropped.
    uint32_t muteAfterMaximum = 0;
    if (sound && range)
        sound->GetMinMaxDistance(&range->x, &range->y, &muteAfterMaximum);
}

// The mesh leaves the index check to its caller: an index outside the
// vertices is treated as a missing mesh.
void OpGetVertexUVs_Vector2D_Mesh_Integer(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                          OXParameterIn* second)
{
    OXMesh* mesh = ReadObject<OXMesh>(context, first);
    // A missing index reads as 0 and so picks the first vertex. The index is read even without a
    // mesh, which keeps its source up to date.
    const int32_t vertex = ReadInteger(second);
    Nu2DVector* coordinates = ResultAs<Nu2DVector>(result);
    // Valid indices run from 0 to the count less one: a mesh of 4 vertices accepts 0 to 3. For -1
    // or 4 the result keeps its earlier value. The mesh test comes first because the count is
    // asked of the mesh.
    if (mesh && coordinates && vertex >= 0 && vertex < mesh->GetVertexCount())
        mesh->GetVertexTextureCoordinates(vertex, &coordinates->x, &coordinates->y, -1);
}
