// "Vector" results (and "Euler Angles" for the component setters): vector
// arithmetic, components of boxes and matrices, and vectors asked of
// entities, curves, meshes and sounds. Without its object a function leaves
// the result as it was unless it says otherwise.
#include <cmath>

#include "NuRandom.h"
#include "OX3dEntity.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXCurve.h"
#include "OXCurvePoint.h"
#include "OXMesh.h"
#include "OXRenderContext.h"
#include "OXTimeManager.h"
#include "OXWaveSound.h"
#include "OperandAccess.h"
#include "OperationMath.h"
#include "ParameterOperationFunctions.h"

namespace {

// The operand order counts: swapping a and b flips the sign of the result. X cross Y gives Z: for
// (1, 0, 0) and (0, 1, 0) the last component is 1 * 1 - 0 * 0 = 1 and the other two are 0.
NuVector Cross(const NuVector& a, const NuVector& b)
{
    return NuVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The reciprocal-square-root estimate refined by one Newton step, so the
// last bits may differ from a division by the length; a vector too short
// stays as it is.
NuVector NormalizedOrSame(const NuVector& v)
{
    // The squared length is what the threshold is compared with, so NuEpsilon bounds the square
    // and not the length itself.
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    // Written as a negated greater-than so that a NaN, for which every comparison is false, also
    // leaves here with the vector unchanged. Turning it into squared <= NuEpsilon would send NaN
    // on to the estimate.
    if (!(squared > NuEpsilon))
        return v;
    // For (3, 0, 4) the squared length is 25, the scale about 0.2 and the result about (0.6, 0,
    // 0.8).
    const float scale = NuFastReciprocalSquareRoot(squared);
    return NuVector(v.x * scale, v.y * scale, v.z * scale);
}

// Uses the first three columns and leaves the fourth out. A square root is never negative, so a
// row that mirrors its axis still gives a positive length: (0, -3, 4) gives 5.
float RowLength(const NuMatrix& m, int row)
{
    return std::sqrt(m[row][0] * m[row][0] + m[row][1] * m[row][1] + m[row][2] * m[row][2]);
}

using EntityTransform = void (OX3dEntity::*)(NuVector*, const NuVector*, OX3dEntity*);

// The shared body of the four entity transforms, which differ only in the member function they
// pass. Operand 1 is the vector and operand 2 the entity, so the order of the operands must stay
// the same in the four callers.
void TransformBy(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second,
                 EntityTransform transform)
{
    const NuVector v = ReadVector(first);
    OX3dEntity* entity = ReadObject<OX3dEntity>(context, second);
    if (!entity)
        return;
    // Kept apart from v, so the transform never writes into the vector it is still reading.
    NuVector out;
    (entity->*transform)(&out, &v, nullptr);
    WriteResult(result, out);
}

// The mesh leaves the index check to its caller.
OXMesh* MeshWithVertex(OXContext* context, OXParameterIn* first, int32_t vertex)
{
    // A missing mesh and an index out of range both come back as null, so the callers need a
    // single test before they use the index. A mesh of 8 vertices accepts 0 to 7.
    OXMesh* mesh = ReadObject<OXMesh>(context, first);
    return mesh && vertex >= 0 && vertex < mesh->GetVertexCount() ? mesh : nullptr;
}

// The sound's position or direction relative to the listener.
void WriteSoundPlacement(OXContext* context, OXParameterOut* result, OXParameterIn* first, bool direction)
{
    OXWaveSound* sound = ReadObject<OXWaveSound>(context, first);
    if (!sound)
        return;
    NuVector position, heading;
    float distance = 0.0f;
    // The call hands back position, direction and distance together. One of the first two is
    // written below; the distance is asked for only because the call has a place for it.
    sound->GetSound3DInformation(position, heading, distance);
    WriteResult(result, direction ? heading : position);
}

} // namespace

// ---------------------------------------------------------------------------
// Arithmetic

void OpAddition_Vector_Vector_Vector(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<NuVector> v = ReadOperands(first, second, NuVector());
    WriteResult(result, NuVector(v.a.x + v.b.x, v.a.y + v.b.y, v.a.z + v.b.z));
}

void OpSubtraction_Vector_Vector_Vector(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<NuVector> v = ReadOperands(first, second, NuVector());
    WriteResult(result, NuVector(v.a.x - v.b.x, v.a.y - v.b.y, v.a.z - v.b.z));
}

void OpMultiplication_Vector_Vector_Vector(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                           OXParameterIn* second)
{
    const OperandPair<NuVector> v = ReadOperands(first, second, NuVector());
    // Component by component, neither a dot nor a cross product: (1, 2, 3) and (4, 5, 6) give (4,
    // 10, 18).
    WriteResult(result, NuVector(v.a.x * v.b.x, v.a.y * v.b.y, v.a.z * v.b.z));
}

void OpMultiplication_Vector_Vector_Float(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                          OXParameterIn* second)
{
    const NuVector a = ReadVector(first);
    const float f = ReadFloat(second);
    WriteResult(result, NuVector(f * a.x, f * a.y, f * a.z));
}

// The vector transformed as a point, translation included.
void OpMultiplication_Vector_Vector_Matrix(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                           OXParameterIn* second)
{
    const NuVector a = ReadVector(first);
    // The matrix is operand 2 of the operation but the first argument of NuMultiplyVector.
    WriteResult(result, NuMultiplyVector(ReadMatrix(second), a));
}

// Unguarded: a zero component gives the IEEE infinity or NaN.
void OpDivision_Vector_Vector_Vector(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<NuVector> v = ReadOperands(first, second, NuVector());
    WriteResult(result, NuVector(v.a.x / v.b.x, v.a.y / v.b.y, v.a.z / v.b.z));
}

void OpDivision_Vector_Vector_Float(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                    OXParameterIn* second)
{
    // The divisor goes through GuardDivisor, unlike the components in the division by a vector.
    // One division followed by three multiplications may differ in the last bit from dividing each
    // component by itself.
    const float reciprocal = 1.0f / GuardDivisor(context, result, ReadFloat(second));
    const NuVector a = ReadVector(first);
    WriteResult(result, NuVector(a.x * reciprocal, a.y * reciprocal, a.z * reciprocal));
}

void OpCrossProduct_Vector_Vector_Vector(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                         OXParameterIn* second)
{
    const OperandPair<NuVector> v = ReadOperands(first, second, NuVector());
    // Operand 1 is the left side. Exchanging the operands turns the result around.
    WriteResult(result, Cross(v.a, v.b));
}

void OpInverse_Vector_Vector(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    const NuVector a = ReadVector(first);
    // The reciprocal of each component, not the vector turned around, which is the opposite below:
    // (2, 4, 0.5) gives (0.5, 0.25, 2). There is no guard, so a zero component gives an infinity
    // with the sign of that zero.
    WriteResult(result, NuVector(1.0f / a.x, 1.0f / a.y, 1.0f / a.z));
}

void OpOpposite_Vector_Vector(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    const NuVector a = ReadVector(first);
    WriteResult(result, NuVector(FlipSignBit(a.x), FlipSignBit(a.y), FlipSignBit(a.z)));
}

void OpMax_Vector_Vector_Vector(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<NuVector> v = ReadOperands(first, second, NuVector());
    // Chosen for each component separately, so the result can be a vector that is neither operand:
    // (1, 5, 0) and (3, 2, 0) give (3, 5, 0). Where either component is NaN the comparison is
    // false and operand 2's component is taken.
    WriteResult(result,
                NuVector(v.a.x > v.b.x ? v.a.x : v.b.x, v.a.y > v.b.y ? v.a.y : v.b.y, v.a.z > v.b.z ? v.a.z : v.b.z));
}

void OpMin_Vector_Vector_Vector(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<NuVector> v = ReadOperands(first, second, NuVector());
    // Like the maximum, this works on separate components: (1, 5, 0) and (3, 2, 0) give (1, 2, 0).
    // A NaN on either side again selects operand 2's component.
    WriteResult(result,
                NuVector(v.a.x < v.b.x ? v.a.x : v.b.x, v.a.y < v.b.y ? v.a.y : v.b.y, v.a.z < v.b.z ? v.a.z : v.b.z));
}

void OpNormalize_Vector_Vector(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, NormalizedOrSame(ReadVector(first)));
}

// On the plane whose normal is B; a B too short to normalise is used as it is.
void OpReflect_Vector_Vector_Vector(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<NuVector> v = ReadOperands(first, second, NuVector());
    const NuVector normal = NormalizedOrSame(v.b);
    // Twice the length of A along the normal; taking that much of the normal away from A turns its
    // part across the plane around and keeps the part within it. With A (1, -1, 0) and B (0, 2, 0)
    // the normal is about (0, 1, 0), twice is -2 and the result (1, 1, 0).
    const float twice = 2.0f * (v.a.x * normal.x + v.a.y * normal.y + v.a.z * normal.z);
    WriteResult(result, NuVector(v.a.x - twice * normal.x, v.a.y - twice * normal.y, v.a.z - twice * normal.z));
}

// The point A mirrored through the point B.
void OpSymmetry_Vector_Vector_Vector(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<NuVector> v = ReadOperands(first, second, NuVector());
    // Going from A to B and the same way again, which equals 2B - A. With A at x = 1 and B at x =
    // 3 the result lies at 1 + 2 * 2 = 5.
    WriteResult(result, NuVector(v.a.x + 2.0f * (v.b.x - v.a.x), v.a.y + 2.0f * (v.b.y - v.a.y),
                                 v.a.z + 2.0f * (v.b.z - v.a.z)));
}

// A tenth of the "Float" form's factor: scripts are authored against it.
void OpPerSecond_Vector_Vector(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // Without a context or a time manager the delta counts as 0, so the zero vector is written and
    // the old result does not stay.
    const OXTimeManager* time = context ? context->GetTimeManager() : nullptr;
    // With a last delta of 20 the factor is 0.002, and (100, 0, 0) becomes (0.2, 0, 0).
    const float factor = (time ? time->GetLastDeltaTime() : 0.0f) * 0.0001f;
    const NuVector a = ReadVector(first);
    WriteResult(result, NuVector(a.x * factor, a.y * factor, a.z * factor));
}

// Over 32767, so each component lies in [0, 1].
void OpRandom_Vector(OXContext*, OXParameterOut* result, OXParameterIn*, OXParameterIn*)
{
    constexpr float scale = 1.0f / 32767.0f;
    // Three statements rather than three calls inside the constructor's argument list: C++ leaves
    // the order of evaluation of arguments open, so there the same random sequence could fill x, y
    // and z differently from one compiler to another.
    const float x = static_cast<float>(NuRand()) * scale;
    const float y = static_cast<float>(NuRand()) * scale;
    const float z = static_cast<float>(NuRand()) * scale;
    WriteResult(result, NuVector(x, y, z));
}

// Operand 1 the elevation, operand 2 the azimuth, in radians.
void OpSphericToCartesian_Vector_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                             OXParameterIn* second)
{
    const float elevation = ReadFloat(first);
    const float azimuth = ReadFloat(second);
    // The result has length 1, and Y is the axis of elevation. Both angles at 0 give (1, 0, 0); an
    // elevation of a quarter turn gives about (0, 1, 0) whatever the azimuth; an azimuth of a
    // quarter turn at elevation 0 gives about (0, 0, 1).
    WriteResult(result, NuVector(std::cos(azimuth) * std::cos(elevation), std::sin(elevation),
                                 std::sin(azimuth) * std::cos(elevation)));
}

void OpConvert_Vector_Vector_Vector2D(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const NuVector a = ReadVector(first);
    const Nu2DVector b = ReadVector2D(second);
    // The 2D vector replaces x and y, while z comes from operand 1: (1, 2, 3) with (7, 8) gives
    // (7, 8, 3).
    WriteResult(result, NuVector(b.x, b.y, a.z));
}

// Also "Euler Angles".
void OpSetX_Vector_Vector_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    NuVector a = ReadVector(first);
    // Works on a copy of operand 1, whose other two components pass through unchanged. The Y and Z
    // setters follow the same pattern.
    a.x = ReadFloat(second);
    WriteResult(result, a);
}

void OpSetY_Vector_Vector_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    NuVector a = ReadVector(first);
    a.y = ReadFloat(second);
    WriteResult(result, a);
}

void OpSetZ_Vector_Vector_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    NuVector a = ReadVector(first);
    a.z = ReadFloat(second);
    WriteResult(result, a);
}

// ---------------------------------------------------------------------------
// Boxes and matrices

void OpGetGeometricCenter_Vector_Box(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    const NuBbox box = ReadBox(first);
    // The midpoint of the two corners: Min (0, 0, 0) and Max (4, 2, 6) give (2, 1, 3).
    WriteResult(result, NuVector((box.Max.x + box.Min.x) * 0.5f, (box.Max.y + box.Min.y) * 0.5f,
                                 (box.Max.z + box.Min.z) * 0.5f));
}

void OpMax_Vector_Box(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, ReadBox(first).Max);
}

void OpMin_Vector_Box(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, ReadBox(first).Min);
}

void OpGetScale_Vector_Box(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    const NuBbox box = ReadBox(first);
    // The extent of the box along each axis rather than a scale factor: Min (-1, 0, 0) and Max (1,
    // 3, 5) give (2, 3, 5). A box whose Min lies above its Max gives negative components, as
    // nothing here orders them.
    WriteResult(result, NuVector(box.Max.x - box.Min.x, box.Max.y - box.Min.y, box.Max.z - box.Min.z));
}

void OpGetX_Vector_Matrix(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // The row comes back as stored, not normalised, so the axis still carries the matrix's scale.
    // The Y and Z forms read rows 1 and 2 in the same way.
    WriteResult(result, ReadMatrix(first).GetRow(0));
}

void OpGetY_Vector_Matrix(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, ReadMatrix(first).GetRow(1));
}

void OpGetZ_Vector_Matrix(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, ReadMatrix(first).GetRow(2));
}

void OpGetPosition_Vector_Matrix(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // The matrix keeps its translation in row 3, after the three axis rows.
    WriteResult(result, ReadMatrix(first).GetRow(3));
}

void OpGetScale_Vector_Matrix(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    const NuMatrix m = ReadMatrix(first);
    // The lengths of the three axis rows. Mirroring is lost, since a length has no sign: a matrix
    // that scales X by -2 gives 2 for x.
    WriteResult(result, NuVector(RowLength(m, 0), RowLength(m, 1), RowLength(m, 2)));
}

// ---------------------------------------------------------------------------
// Entities

// In the frame of operand 2, the world without it; also the one-operand form.
void OpGetPosition_Vector_3DEntity_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                            OXParameterIn* second)
{
    OX3dEntity* entity = ReadObject<OX3dEntity>(context, first);
    if (!entity)
        return;
    // May be null, and unlike the entity itself that is no reason to return; the null is passed on
    // to GetPosition.
    OX3dEntity* referential = ReadObject<OX3dEntity>(context, second);
    NuVector position;
    entity->GetPosition(&position, referential);
    WriteResult(result, position);
}

void OpGetDistance_Vector_3DEntity_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                            OXParameterIn* second)
{
    OX3dEntity* from = ReadObject<OX3dEntity>(context, first);
    OX3dEntity* to = ReadObject<OX3dEntity>(context, second);
    if (!from || !to)
        return;
    NuVector start, end;
    // Both positions are asked for with a null referential, so they lie in the same frame and can
    // be subtracted even when the two entities have different parents.
    from->GetPosition(&start, nullptr);
    to->GetPosition(&end, nullptr);
    // The vector from operand 1 to operand 2, not its length: from (1, 0, 0) to (4, 0, 0) it is
    // (3, 0, 0).
    WriteResult(result, NuVector(end.x - start.x, end.y - start.y, end.z - start.z));
}

void OpGetDir_Vector_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OX3dEntity* entity = ReadObject<OX3dEntity>(context, first);
    if (!entity)
        return;
    NuVector direction;
    // The direction is the first output of GetOrientation. Null stands in for the outputs that are
    // not needed and for the referential.
    entity->GetOrientation(&direction, nullptr, nullptr, nullptr);
    WriteResult(result, direction);
}

// Also "Get Up", which gives the X axis as well: scripts are authored against it.
void OpGetRight_Vector_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OX3dEntity* entity = ReadObject<OX3dEntity>(context, first);
    if (!entity)
        return;
    NuVector right;
    // The third output of GetOrientation, where the direction above takes the first. The position
    // of &right in the argument list alone decides which axis is returned.
    entity->GetOrientation(nullptr, nullptr, &right, nullptr);
    WriteResult(result, right);
}

void OpGetScale_Vector_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OX3dEntity* entity = ReadObject<OX3dEntity>(context, first);
    if (!entity)
        return;
    NuVector scale;
    entity->GetScale(&scale, 1);
    WriteResult(result, scale);
}

void OpGetGeometricCenter_Vector_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                          OXParameterIn*)
{
    OX3dEntity* entity = ReadObject<OX3dEntity>(context, first);
    if (!entity)
        return;
    const NuBbox& box = entity->GetBoundingBox(0);
    // The middle of the entity's bounding box, which need not be its position: for an entity whose
    // origin lies at its base the centre is half its height above it.
    WriteResult(result, NuVector((box.Max.x + box.Min.x) * 0.5f, (box.Max.y + box.Min.y) * 0.5f,
                                 (box.Max.z + box.Min.z) * 0.5f));
}

void OpTransform_Vector_Vector_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                        OXParameterIn* second)
{
    // This function and the three after it only choose the member function; TransformBy reads the
    // operands, checks the entity and writes the result.
    TransformBy(context, result, first, second, &OX3dEntity::Transform);
}

void OpTransformVector_Vector_Vector_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                              OXParameterIn* second)
{
    TransformBy(context, result, first, second, &OX3dEntity::TransformVector);
}

void OpInverseTransform_Vector_Vector_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                               OXParameterIn* second)
{
    TransformBy(context, result, first, second, &OX3dEntity::InverseTransform);
}

void OpInverseTransformVector_Vector_Vector_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                                     OXParameterIn* second)
{
    TransformBy(context, result, first, second, &OX3dEntity::InverseTransformVector);
}

// A screen point at a depth, brought into the world through the camera of
// the player render context. Both coordinates are divided by the viewport's
// width: compositions are authored against it.
void OpTransform_Vector_Vector2D_Float(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                       OXParameterIn* second)
{
    const Nu2DVector point = ReadVector2D(first);
    const float depth = ReadFloat(second);
    OXRenderContext* renderContext = context ? context->GetPlayerRenderContext() : nullptr;
    if (!renderContext) {
        // Without a render context the zero vector is written, while a render context without a
        // camera, tested next, leaves the result as it was. Callers can see the difference, so
        // keep the two exits apart.
        WriteResult(result, NuVector());
        return;
    }
    OXCamera* camera = renderContext->GetAttachedCamera();
    if (!camera)
        return;
    NuRect view;
    renderContext->GetViewRect(&view);
    const float width = view.right - view.left;
    const float height = view.bottom - view.top;
    // The view rectangle need not start at 0, so its left and top edges are part of the centre.
    const float centreX = view.left + width * 0.5f;
    const float centreY = view.top + height * 0.5f;
    // Runs from -1 at the left edge of the view to 1 at the right edge.
    const float x = 2.0f * (point.x - centreX) / width;
    // Subtracted the other way round than x, because screen y grows downwards and the camera's y
    // upwards. In a view of 800 by 600 at the origin the point (800, 0) gives x = 1 and y = 2 *
    // 300 / 800 = 0.75.
    const float y = 2.0f * (centreY - point.y) / width;
    NuVector local;
    // Type 1 is handled as perspective, where the offset from the axis grows with the depth. Other
    // values are handled as orthographic, where the depth moves the point along z only.
    if (camera->GetProjectionType() == 1) {
        // The field of view is taken across the width, as x reaches 1 at the side edges. At a
        // quarter turn the spread is 1, so the corner point (1, 0.75) at depth 10 becomes (10,
        // 7.5, 10) in the camera's frame.
        const float spread = std::tan(camera->GetFov() * 0.5f);
        local = NuVector(x * spread * depth, y * spread * depth, depth);
    } else {
        // A larger zoom shows less of the world: with a zoom of 2 the offsets x and y are halved.
        const float zoom = 1.0f / camera->GetOrthographicZoom();
        local = NuVector(x * zoom, y * zoom, depth);
    }
    NuVector world;
    camera->Transform(&world, &local, nullptr);
    WriteResult(result, world);
}

// ---------------------------------------------------------------------------
// Curves

void OpGetCurvePosition_Vector_Float_Curve(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                           OXParameterIn* second)
{
    const float step = ReadFloat(first);
    OXCurve* curve = ReadObject<OXCurve>(context, second);
    // GetPos writes straight into the result's own storage here, with no local vector and no
    // WriteResult. That is why the pointer is tested together with the curve.
    NuVector* position = ResultAs<NuVector>(result);
    if (curve && position)
        curve->GetPos(step, position, nullptr);
}

// The difference of two positions a step 0.001 apart, not normalised; at
// the step 1 exactly the pair starts at 0.999.
void OpGetCurveTangent_Vector_Float_Curve(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                          OXParameterIn* second)
{
    OXCurve* curve = ReadObject<OXCurve>(context, second);
    if (!curve)
        return;
    float step = ReadFloat(first);
    // Without this the second sample would be taken at 1.001, past the end of the curve.
    if (step == 1.0f)
        step = 0.999f;
    NuVector from, to;
    curve->GetPos(step, &from, nullptr);
    curve->GetPos(step + 0.001f, &to, nullptr);
    // The length depends on the curve and on the 0.001 step. On a straight curve of length 100
    // walked evenly the result is about 0.1 long, so scripts that need a direction must normalise
    // it.
    WriteResult(result, NuVector(to.x - from.x, to.y - from.y, to.z - from.z));
}

void OpGetInTangent_Vector_CurvePoint(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OXCurvePoint* point = ReadObject<OXCurvePoint>(context, first);
    if (!point)
        return;
    NuVector in;
    // The incoming tangent is the first output and the outgoing one the second; each of the two
    // operations passes null for the other.
    point->GetTangents(&in, nullptr);
    WriteResult(result, in);
}

void OpGetOutTangent_Vector_CurvePoint(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OXCurvePoint* point = ReadObject<OXCurvePoint>(context, first);
    if (!point)
        return;
    NuVector out;
    point->GetTangents(nullptr, &out);
    WriteResult(result, out);
}

// ---------------------------------------------------------------------------
// Meshes: indices from scripts never reach the mesh outside its range.

// Outside the faces, on either side, the zero normal the mesh gives past its count.
void OpGetFaceNormal_Vector_Mesh_Integer(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                         OXParameterIn* second)
{
    OXMesh* mesh = ReadObject<OXMesh>(context, first);
    const int32_t face = ReadInteger(second);
    if (!mesh)
        return;
    // The range is tested before the call, and a null pointer coming back is covered as well, so
    // both cases end in the zero vector. Only a missing mesh leaves the old result in place.
    const NuVector* normal = face >= 0 && face < mesh->GetFaceCount() ? mesh->GetFaceNormal(face) : nullptr;
    WriteResult(result, normal ? *normal : NuVector());
}

// Index i is corner i mod 3 of face i / 3.
void OpGetFaceVertexIndices_Vector_Mesh_Integer(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                                OXParameterIn* second)
{
    OXMesh* mesh = ReadObject<OXMesh>(context, first);
    const int32_t index = ReadInteger(second);
    // The negative test must come before the division. Integer division rounds towards zero, so -1
    // / 3 is 0 and would pass as face 0, with -1 % 3 = -1 as its corner.
    if (!mesh || index < 0 || index / 3 >= mesh->GetFaceCount())
        return;
    // What is written is the position of the corner, not an index: index 7 reads corner 1 of face
    // 2. A null position leaves the result as it was.
    if (const NuVector* position = mesh->GetFaceVertex(index / 3, index % 3))
        WriteResult(result, *position);
}

void OpGetVertexNormal_Vector_Mesh_Integer(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                           OXParameterIn* second)
{
    // Read before the mesh, because MeshWithVertex checks the index against the mesh it finds.
    const int32_t vertex = ReadInteger(second);
    OXMesh* mesh = MeshWithVertex(context, first, vertex);
    if (!mesh)
        return;
    NuVector normal;
    mesh->GetVertexNormal(vertex, &normal);
    WriteResult(result, normal);
}

void OpGetVertexPosition_Vector_Mesh_Integer(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                             OXParameterIn* second)
{
    const int32_t vertex = ReadInteger(second);
    OXMesh* mesh = MeshWithVertex(context, first, vertex);
    if (!mesh)
        return;
    NuVector position;
    // Reached only with an index inside the mesh's range, which the call itself does not check.
    mesh->GetVertexPosition(vertex, &position);
    WriteResult(result, position);
}

// ---------------------------------------------------------------------------
// Sounds

void OpGetRelativePosition_Vector_WaveSound(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                            OXParameterIn*)
{
    // The last argument chooses between the two vectors: false writes the position, true the
    // direction.
    WriteSoundPlacement(context, result, first, false);
}

void OpGetRelativeDirection_Vector_WaveSound(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                             OXParameterIn*)
{
    WriteSoundPlacement(context, result, first, true);
}

void OpGetVelocity_Vector_WaveSound(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OXWaveSound* sound = ReadObject<OXWaveSound>(context, first);
    if (!sound)
        return;
    NuVector velocity;
    sound->GetVelocity(velocity);
    WriteResult(result, velocity);
}

// The sound keeps its angles in degrees.
void OpGetCone_Vector_WaveSound(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OXWaveSound* sound = ReadObject<OXWaveSound>(context, first);
    if (!sound)
        return;
    float inner = 0.0f, outer = 0.0f, gain = 0.0f;
    sound->GetCone(&inner, &outer, &gain);
    // The three components are not a point: x is the inner angle and y the outer one, both turned
    // into radians, and z the gain, which is no angle and stays unscaled. An inner angle of 90
    // degrees gives about 1.5708.
    WriteResult(result, NuVector(inner * 0.017453292f, outer * 0.017453292f, gain));
}
