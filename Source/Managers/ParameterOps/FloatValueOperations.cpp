// Float results measured on vectors, quaternions and colours, or asked of
// scene objects, sounds and 2D curves. Without its object a function leaves
// the result as it was.
#include <cmath>

#include "OX2dCurve.h"
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OXAnimation.h"
#include "OXCamera.h"
#include "OXCurve.h"
#include "OXCurvePoint.h"
#include "OXLight.h"
#include "OXMesh.h"
#include "OXWaveSound.h"
#include "OperandAccess.h"
#include "ParameterOperationFunctions.h"

namespace {

// A vector of length 0 stays as it is.
Nu2DVector Unit(const Nu2DVector& v)
{
    // For (3, 4) the length is 5 and the result (0.6, 0.8). Components so small that their squares
    // underflow also give length 0 and take the early return.
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // The negated test also catches a NaN length, which a plain comparison with 0 would let
    // through to the division.
    if (!(length > 0.0f))
        return v;
    const float scale = 1.0f / length;
    return Nu2DVector(v.x * scale, v.y * scale);
}

// The 3D form follows the same steps and has the same early return. (1, 2, 2) has length 3 and
// becomes about (0.333, 0.667, 0.667).
NuVector Unit(const NuVector& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0f))
        return v;
    const float scale = 1.0f / length;
    return NuVector(v.x * scale, v.y * scale, v.z * scale);
}

// The order of the points does not matter, since the differences are squared. (1, 2, 3) and (4, 6,
// 3) differ by 3, 4 and 0, which gives 5.
float Distance(const NuVector& a, const NuVector& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

float Distance(const Nu2DVector& a, const Nu2DVector& b)
{
    const float x = a.x - b.x, y = a.y - b.y;
    return std::sqrt(x * x + y * y);
}

// Shared body of the three entity coordinate getters. The component must be 0, 1 or 2, as it
// indexes the position without a check; the callers pass constants. A missing entity leaves the
// result unchanged instead of writing 0.
void WriteWorldComponent(OXContext* context, OXParameterOut* result, OXParameterIn* first, int component)
{
    OX3dEntity* entity = ReadObject<OX3dEntity>(context, first);
    if (!entity)
        return;
    NuVector position;
    // The full position is fetched even though one component is used, as the entity fills a whole
    // vector.
    entity->GetPosition(&position, nullptr);
    WriteResult(result, position[component]);
}

} // namespace

// ---------------------------------------------------------------------------
// Vectors and components

void OpDotProduct_Float_Vector2D_Vector2D(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                          OXParameterIn* second)
{
    const OperandPair<Nu2DVector> v = CopyOperands<Nu2DVector>(first, second);
    // The operands are not normalised, so the value depends on their lengths as well as the angle:
    // (1, 2) and (3, 4) give 11.
    WriteResult(result, v.a.x * v.b.x + v.a.y * v.b.y);
}

void OpDotProduct_Float_Vector_Vector(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<NuVector> v = CopyOperands<NuVector>(first, second);
    // As in 2D the raw lengths count: (1, 2, 3) and (4, 5, 6) give 4 + 10 + 18 = 32. Zero means
    // perpendicular, or that one vector is zero.
    WriteResult(result, v.a.x * v.b.x + v.a.y * v.b.y + v.a.z * v.b.z);
}

// Unclamped in 2D: rounding past 1 gives NaN; scripts rely on the 2D form as it is.
void OpGetAngle_Float_Vector2D_Vector2D(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<Nu2DVector> v = CopyOperands<Nu2DVector>(first, second);
    // Normalising first makes the dot product the cosine of the angle. A zero vector stays zero,
    // so the cosine is 0 and the angle comes out as pi/2, about 1.571.
    const Nu2DVector a = Unit(v.a);
    const Nu2DVector b = Unit(v.b);
    // The angle is in radians, from 0 to pi, and unsigned: swapping the vectors gives the same
    // value, so it does not tell which way to turn.
    WriteResult(result, std::acos(a.x * b.x + a.y * b.y));
}

void OpGetAngle_Float_Vector_Vector(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<NuVector> v = CopyOperands<NuVector>(first, second);
    const NuVector a = Unit(v.a);
    const NuVector b = Unit(v.b);
    const float cosine = a.x * b.x + a.y * b.y + a.z * b.z;
    // Rounding can push the cosine of two parallel vectors slightly past 1, for instance to
    // 1.0000001, where acos would return NaN; the clamp turns that into angle 0. A NaN cosine
    // fails both comparisons and still reaches acos.
    WriteResult(result, std::acos(cosine < -1.0f ? -1.0f : (cosine > 1.0f ? 1.0f : cosine)));
}

void OpGetDistance_Float_Vector2D_Vector2D(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                           OXParameterIn* second)
{
    const OperandPair<Nu2DVector> v = CopyOperands<Nu2DVector>(first, second);
    // The call resolves to the 2D overload by the type of the pair, as the 3D function below
    // resolves to the NuVector one.
    WriteResult(result, Distance(v.a, v.b));
}

void OpGetDistance_Float_Vector_Vector(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<NuVector> v = CopyOperands<NuVector>(first, second);
    WriteResult(result, Distance(v.a, v.b));
}

void OpGetMagnitude_Float_Vector2D(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    const Nu2DVector v = ReadVector2D(first);
    WriteResult(result, std::sqrt(v.x * v.x + v.y * v.y));
}

void OpGetMagnitude_Float_Vector(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    const NuVector v = ReadVector(first);
    // (2, 3, 6) gives the root of 4 + 9 + 36, which is 7. The value is never negative.
    WriteResult(result, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
}

void OpGetX_Float_Vector2D(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, ReadVector2D(first).x);
}

void OpGetY_Float_Vector2D(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, ReadVector2D(first).y);
}

// Also "Euler Angles", whose components are radians as stored.
void OpGetX_Float_Vector(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, ReadVector(first).x);
}

void OpGetY_Float_Vector(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, ReadVector(first).y);
}

void OpGetZ_Float_Vector(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, ReadVector(first).z);
}

// Quaternions and colours are read in place: a missing one is (0, 0, 0, 1).
void OpGetX_Float_Quaternion(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, ReadOperand(first, DefaultQuaternion).x);
}

void OpGetY_Float_Quaternion(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, ReadOperand(first, DefaultQuaternion).y);
}

void OpGetZ_Float_Quaternion(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, ReadOperand(first, DefaultQuaternion).z);
}

void OpGetW_Float_Quaternion(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // A missing quaternion gives 1 here, while the component setters in BoxColorOperations.cpp
    // start a missing one from zeros, w included.
    WriteResult(result, ReadOperand(first, DefaultQuaternion).w);
}

void OpGetRed_Float_Color(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, ReadOperand(first, DefaultColor).r);
}

void OpGetGreen_Float_Color(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, ReadOperand(first, DefaultColor).g);
}

void OpGetBlue_Float_Color(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, ReadOperand(first, DefaultColor).b);
}

void OpGetAlpha_Float_Color(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // A missing colour reads as opaque black, so alpha gives 1 where red, green and blue give 0.
    WriteResult(result, ReadOperand(first, DefaultColor).a);
}

// ---------------------------------------------------------------------------
// Entities, cameras, lights, animations and curves

void OpGetX_Float_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // The coordinate getters for entities differ only in the index they pass to
    // WriteWorldComponent.
    WriteWorldComponent(context, result, first, 0);
}

void OpGetY_Float_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteWorldComponent(context, result, first, 1);
}

void OpGetZ_Float_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteWorldComponent(context, result, first, 2);
}

void OpGetDistance_Float_3DEntity_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                           OXParameterIn* second)
{
    OX3dEntity* a = ReadObject<OX3dEntity>(context, first);
    // Both operands are read before either is tested, so the second is evaluated even when the
    // first entity is missing.
    OX3dEntity* b = ReadObject<OX3dEntity>(context, second);
    // Both entities are required. With one missing the result keeps its old value, so a script
    // cannot take an unchanged result as proof of a distance of 0.
    if (!a || !b)
        return;
    NuVector positionA, positionB;
    // Both positions are asked for with the same null argument, so they can be subtracted. A
    // referential passed to one call and not to the other would mix frames.
    a->GetPosition(&positionA, nullptr);
    b->GetPosition(&positionB, nullptr);
    WriteResult(result, Distance(positionA, positionB));
}

void OpGetDistance_Float_2dEntity_2dEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                           OXParameterIn* second)
{
    OX2dEntity* a = ReadObject<OX2dEntity>(context, first);
    OX2dEntity* b = ReadObject<OX2dEntity>(context, second);
    if (!a || !b)
        return;
    Nu2DVector positionA, positionB;
    // The 2D entity fills its position through a reference and takes one more argument than the 3D
    // one. Both calls must pass the same values there for the distance to mean anything.
    a->GetPosition(positionA, 0, nullptr);
    b->GetPosition(positionB, 0, nullptr);
    WriteResult(result, Distance(positionA, positionB));
}

// From here on the simple getters share one pattern: resolve the object, and if there is one,
// write its value without scaling or converting it.
void OpGetRadius_Float_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OX3dEntity* entity = ReadObject<OX3dEntity>(context, first))
        WriteResult(result, entity->GetRadius());
}

void OpGetNearClip_Float_Camera(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXCamera* camera = ReadObject<OXCamera>(context, first))
        WriteResult(result, camera->GetNearClip());
}

void OpGetFarClip_Float_Camera(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXCamera* camera = ReadObject<OXCamera>(context, first))
        WriteResult(result, camera->GetFarClip());
}

void OpGetFieldOfView_Float_Camera(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXCamera* camera = ReadObject<OXCamera>(context, first))
        WriteResult(result, camera->GetFov());
}

void OpGetOrthographicZoom_Float_Camera(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                        OXParameterIn*)
{
    // The camera's projection mode is not checked, so the zoom is also returned for a camera that
    // is not currently orthographic.
    if (OXCamera* camera = ReadObject<OXCamera>(context, first))
        WriteResult(result, camera->GetOrthographicZoom());
}

void OpGetRange_Float_Light(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // The kind of light is not checked; the range is written for whichever light the operand
    // names.
    if (OXLight* light = ReadObject<OXLight>(context, first))
        WriteResult(result, light->GetRange());
}

void OpGetLength_Float_Animation(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXAnimation* animation = ReadObject<OXAnimation>(context, first))
        WriteResult(result, animation->GetLength());
}

void OpGetLength_Float_Curve(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXCurve* curve = ReadObject<OXCurve>(context, first))
        WriteResult(result, curve->GetLength());
}

// The curve is only checked to exist; the length is the point's own.
void OpGetLength_Float_Curve_CurvePoint(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                        OXParameterIn* second)
{
    OXCurve* curve = ReadObject<OXCurve>(context, first);
    // A missing curve also keeps the second operand from being read, unlike the distance functions
    // above, which read both operands first.
    OXCurvePoint* point = curve ? ReadObject<OXCurvePoint>(context, second) : nullptr;
    if (point)
        WriteResult(result, point->GetLength());
}

// The mesh leaves the index check to its caller; an index outside the
// vertices leaves the result as it was.
void OpGetVertexWeight_Float_Mesh_Integer(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                          OXParameterIn* second)
{
    OXMesh* mesh = ReadObject<OXMesh>(context, first);
    const int32_t vertex = ReadInteger(second);
    // The tests run from left to right, so the vertex count is asked of an existing mesh only. The
    // last valid index is the count minus 1: with 8 vertices, 7 is read and 8 is ignored.
    if (mesh && vertex >= 0 && vertex < mesh->GetVertexCount())
        WriteResult(result, mesh->GetVertexWeight(vertex));
}

// ---------------------------------------------------------------------------
// Sounds

void OpGetDistance_Float_WaveSound(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    OXWaveSound* sound = ReadObject<OXWaveSound>(context, first);
    if (!sound)
        return;
    // The sound reports position, direction and distance in one call. The two vectors are needed
    // as arguments and then dropped.
    NuVector position, direction;
    // Starting at 0 gives the result a defined value should the call leave the distance unset.
    float distance = 0.0f;
    sound->GetSound3DInformation(position, direction, distance);
    WriteResult(result, distance);
}

void OpGetLength_Float_WaveSound(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXWaveSound* sound = ReadObject<OXWaveSound>(context, first))
        WriteResult(result, static_cast<float>(sound->GetSoundLength()));
}

void OpGetPlayedTime_Time_WaveSound(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXWaveSound* sound = ReadObject<OXWaveSound>(context, first))
        WriteResult(result, static_cast<float>(sound->GetPlayedMs()));
}

void OpGetPan_Float_WaveSound(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXWaveSound* sound = ReadObject<OXWaveSound>(context, first))
        WriteResult(result, sound->GetPan());
}

void OpGetPitch_Float_WaveSound(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXWaveSound* sound = ReadObject<OXWaveSound>(context, first))
        WriteResult(result, sound->GetPitch());
}

void OpGetGain_Float_WaveSound(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OXWaveSound* sound = ReadObject<OXWaveSound>(context, first))
        WriteResult(result, sound->GetGain());
}

// ---------------------------------------------------------------------------
// 2D curves

// The length of the curve's last update.
void OpGetLength_Float_2DCurve(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // The curve comes from the operand itself through ReadOperandCurve2D, which takes no context,
    // whereas scene objects are looked up through ReadObject.
    if (OX2dCurve* curve = ReadOperandCurve2D(first))
        WriteResult(result, curve->GetLength());
}

void OpGetY_Float_2DCurve_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    OX2dCurve* curve = ReadOperandCurve2D(first);
    // The position is read before the curve is tested, so the second operand is evaluated even if
    // there is no curve.
    const float x = ReadFloat(second);
    // x is passed on as it is, without clamping; how a position beyond the ends is answered is up
    // to the curve.
    if (curve)
        WriteResult(result, curve->GetY(x));
}
