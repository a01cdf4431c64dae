/*
 * Keeps a curve informed of its control points. The overrides that move the entity, and most of
 * the parameter setters, do their work first and then call NotifyUpdate, which clears the curve's
 * up-to-date flag and computes nothing itself; the curve does its recomputing later. The curve is
 * held as an id and looked up through the context at each use, so a lookup can come back null.
 * Save and Load share one field order, and chunks with a data version below 5 take a separate
 * reading path. After a copy, the curve id still names the source's curve until RemapDependencies
 * has run.
 */
#include "ROXCurvePoint.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXCurve.h"
#include "OXDependencies.h"
#include "OXDependenciesContext.h"
#include "OXSceneCast.h"
#include "OXStateChunk.h"

namespace {

// Both layouts open the point's section with this identifier, but the fields after the linear flag
// differ, so the data version has to be checked before reading them.
constexpr uint32_t PointIdentifier = 0x10000000;
// Sections of chunks older than data version 5.
constexpr uint32_t OlderParametersIdentifier = 0x20000000;
constexpr uint32_t OlderTangentsIdentifier = 0x40000000;
constexpr uint32_t OlderLocalPositionIdentifier = 0x80000000;
// Version 4 still goes to LoadOlderLayout, version 5 is the first that Load reads itself.
constexpr int16_t FirstCurrentLayoutVersion = 5;
// Save flags of the point's own section when saving without a file.
constexpr uint32_t PointSaveFlags = 0xFFC00000;

} // namespace

// Moves

void ROXCurvePoint::Rotate(const NuVector* axis, float angle, OX3dEntity* referential, int keepChildren)
{
    ROX3dEntity::Rotate(axis, angle, referential, keepChildren);
    // Clearing the flag is idempotent, so a base move that passes through another override of this
    // class costs a second curve lookup and nothing more.
    NotifyUpdate();
}

void ROXCurvePoint::Translate(const NuVector* vector, OX3dEntity* referential, int keepChildren)
{
    ROX3dEntity::Translate(vector, referential, keepChildren);
    NotifyUpdate();
}

void ROXCurvePoint::AddScale(const NuVector* scale, int keepChildren, int local)
{
    ROX3dEntity::AddScale(scale, keepChildren, local);
    NotifyUpdate();
}

void ROXCurvePoint::SetPosition(const NuVector* position, OX3dEntity* referential, int keepChildren)
{
    ROX3dEntity::SetPosition(position, referential, keepChildren);
    NotifyUpdate();
}

void ROXCurvePoint::SetOrientation(const NuVector* direction, const NuVector* up, const NuVector* right,
                                   OX3dEntity* referential, int keepChildren)
{
    ROX3dEntity::SetOrientation(direction, up, right, referential, keepChildren);
    NotifyUpdate();
}

void ROXCurvePoint::SetQuaternion(const NuQuaternion* quaternion, OX3dEntity* referential, int keepChildren,
                                  int keepScale)
{
    ROX3dEntity::SetQuaternion(quaternion, referential, keepChildren, keepScale);
    NotifyUpdate();
}

void ROXCurvePoint::SetScale(const NuVector* scale, int keepChildren, int local)
{
    ROX3dEntity::SetScale(scale, keepChildren, local);
    NotifyUpdate();
}

int ROXCurvePoint::ConstructWorldMatrix(const NuVector* position, const NuVector* scale, const NuQuaternion* quaternion)
{
    // The base's result is held back so that the curve is outdated before returning, whatever the
    // result says.
    const int result = ROX3dEntity::ConstructWorldMatrix(position, scale, quaternion);
    NotifyUpdate();
    return result;
}

int ROXCurvePoint::ConstructWorldMatrixEx(const NuVector* position, const NuVector* scale,
                                          const NuQuaternion* quaternion, const NuQuaternion* scaleAxes)
{
    const int result = ROX3dEntity::ConstructWorldMatrixEx(position, scale, quaternion, scaleAxes);
    NotifyUpdate();
    return result;
}

int ROXCurvePoint::ConstructLocalMatrix(const NuVector* position, const NuVector* scale, const NuQuaternion* quaternion)
{
    const int result = ROX3dEntity::ConstructLocalMatrix(position, scale, quaternion);
    NotifyUpdate();
    return result;
}

int ROXCurvePoint::ConstructLocalMatrixEx(const NuVector* position, const NuVector* scale,
                                          const NuQuaternion* quaternion, const NuQuaternion* scaleAxes)
{
    const int result = ROX3dEntity::ConstructLocalMatrixEx(position, scale, quaternion, scaleAxes);
    NotifyUpdate();
    return result;
}

void ROXCurvePoint::SetLocalMatrix(const NuMatrix& matrix, int keepChildren)
{
    ROX3dEntity::SetLocalMatrix(matrix, keepChildren);
    NotifyUpdate();
}

void ROXCurvePoint::SetWorldMatrix(const NuMatrix& matrix, int keepChildren)
{
    ROX3dEntity::SetWorldMatrix(matrix, keepChildren);
    NotifyUpdate();
}

// Spline parameters

OXCurve* ROXCurvePoint::GetCurve()
{
    // Null for a point of no curve, for a point without a context, and when the id does not lead
    // to a curve object; callers must check.
    return m_CurveId && m_Context ? OXCurve::Cast(m_Context->GetObjectA(m_CurveId)) : nullptr;
}

void ROXCurvePoint::SetBias(float bias)
{
    m_Bias = bias;
    NotifyUpdate();
}

void ROXCurvePoint::SetTension(float tension)
{
    m_Tension = tension;
    NotifyUpdate();
}

void ROXCurvePoint::SetContinuity(float continuity)
{
    m_Continuity = continuity;
    NotifyUpdate();
}

void ROXCurvePoint::SetLinear(int linear)
{
    m_Linear = linear;
    NotifyUpdate();
}

void ROXCurvePoint::GetTangents(NuVector* in, NuVector* out)
{
    if (in)
        *in = m_InTangent;
    if (out)
        *out = m_OutTangent;
}

// A null argument leaves that tangent as it was, so one side can be set alone. The curve is
// outdated in either case.
void ROXCurvePoint::SetTangents(const NuVector* in, const NuVector* out)
{
    if (in)
        m_InTangent = *in;
    if (out)
        m_OutTangent = *out;
    NotifyUpdate();
}

// Works through the flag alone, so many changes in a row cost one lookup each and no curve
// computation. Without a curve it does nothing.
void ROXCurvePoint::NotifyUpdate()
{
    if (OXCurve* curve = GetCurve())
        curve->ModifyObjectFlags(0, OX_OBJECT_UPTODATE);
}

void ROXCurvePoint::SetCurve(OXCurve* curve)
{
    // With a null curve the point loses its curve id but keeps its present parent. The id changes
    // after the parenting, so a notification raised inside SetParent still reaches the curve named
    // before.
    if (curve)
        SetParent(curve, 1);
    m_CurveId = curve ? curve->GetID() : 0;
}

void ROXCurvePoint::GetCurveLocalPosition(NuVector* position) const
{
    if (position)
        *position = m_CurveLocalPosition;
}

void ROXCurvePoint::SetCurveLocalPosition(const NuVector* position)
{
    if (position)
        m_CurveLocalPosition = *position;
}

void ROXCurvePoint::GetFittedPosition(NuVector* position) const
{
    if (position)
        *position = m_FittedPosition;
}

void ROXCurvePoint::SetFittedPosition(const NuVector* position)
{
    if (position)
        m_FittedPosition = *position;
}

// Persistence

OXStateChunk* ROXCurvePoint::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = ROX3dEntity::Save(file, flags);
    // Without a file the point's section is written only if at least one of the upper ten flag
    // bits is set; otherwise the entity's chunk is the whole result.
    if (!file && !(flags & PointSaveFlags))
        return base;
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    chunk->WriteIdentifier(PointIdentifier);
    // Looked up afresh, so an id that no longer leads to a curve is written as a null object. From
    // here on the order of writes must match the reads in Load.
    OXCurve* curve = GetCurve();
    chunk->WriteObject(curve ? static_cast<OXObject*>(curve) : nullptr);
    chunk->WriteInt(m_TCB);
    chunk->WriteInt(m_Linear);
    chunk->WriteFloat(m_Tension);
    chunk->WriteFloat(m_Continuity);
    chunk->WriteFloat(m_Bias);
    chunk->WriteVector(m_InTangent);
    chunk->WriteVector(m_OutTangent);
    // Only the most derived class closes the chunk. For a subclass just the size is brought up to
    // date, since its own Save still has data to add.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

OXERROR ROXCurvePoint::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    const OXERROR error = ROX3dEntity::Load(chunk, file);
    if (error != OX_OK)
        return error;
    // The older layout has the same first identifier, so reading on below would take the
    // position's bytes for tension and the values after it.
    if (chunk->GetDataVersion() < FirstCurrentLayoutVersion) {
        LoadOlderLayout(chunk);
        return OX_OK;
    }
    // A chunk without this section is no error: the point keeps the values it had.
    if (chunk->SeekIdentifier(PointIdentifier)) {
        OXObject* curve = chunk->ReadObjectOfClass(m_Context, OXCID_CURVE);
        m_CurveId = curve ? curve->GetID() : 0;
        m_TCB = chunk->ReadInt();
        m_Linear = chunk->ReadInt();
        m_Tension = chunk->ReadFloat();
        m_Continuity = chunk->ReadFloat();
        m_Bias = chunk->ReadFloat();
        chunk->ReadVector(m_InTangent);
        chunk->ReadVector(m_OutTangent);
    }
    return OX_OK;
}

// Older chunks spread the point over up to four sections. Each is looked for on its own, and a
// missing one leaves its fields unchanged.
void ROXCurvePoint::LoadOlderLayout(OXStateChunk* chunk)
{
    if (chunk->SeekIdentifier(PointIdentifier)) {
        OXObject* curve = chunk->ReadObjectOfClass(m_Context, OXCID_CURVE);
        m_CurveId = curve ? curve->GetID() : 0;
        m_TCB = chunk->ReadInt();
        m_Linear = chunk->ReadInt();
        NuVector position;
        chunk->ReadVector(position);
        // Calls this class's override, so the curve whose id was read just above is outdated as
        // well.
        SetPosition(&position, nullptr, 0);
    }
    if (chunk->SeekIdentifier(OlderParametersIdentifier)) {
        m_Tension = chunk->ReadFloat();
        m_Continuity = chunk->ReadFloat();
        m_Bias = chunk->ReadFloat();
    }
    if (chunk->SeekIdentifier(OlderLocalPositionIdentifier))
        chunk->ReadVector(m_CurveLocalPosition);
    if (chunk->SeekIdentifier(OlderTangentsIdentifier)) {
        chunk->ReadVector(m_InTangent);
        chunk->ReadVector(m_OutTangent);
    }
}

int ROXCurvePoint::GetMemoryOccupation()
{
    // The base already counts its own part, so only the size this class adds is put on top.
    return ROX3dEntity::GetMemoryOccupation() + static_cast<int>(sizeof(ROXCurvePoint) - sizeof(ROX3dEntity));
}

OXERROR ROXCurvePoint::Copy(OXObject& source, OXDependenciesContext& context)
{
    const OXERROR error = ROX3dEntity::Copy(source, context);
    if (error != OX_OK)
        return error;
    ROXCurvePoint* point = Cast(&source);
    if (!point)
        return OXERR_INVALIDPARAMETER;
    // Taken over unchanged: until RemapDependencies runs, the copy names the source's curve and a
    // move of the copy outdates that curve. The computed values are copied too, so they are usable
    // before the next curve update.
    m_CurveId = point->m_CurveId;
    m_Tension = point->m_Tension;
    m_Continuity = point->m_Continuity;
    m_Bias = point->m_Bias;
    m_Length = point->m_Length;
    m_CurveLocalPosition = point->m_CurveLocalPosition;
    m_InTangent = point->m_InTangent;
    m_OutTangent = point->m_OutTangent;
    m_FittedPosition = point->m_FittedPosition;
    m_TCB = point->m_TCB;
    m_Linear = point->m_Linear;
    return OX_OK;
}

OXERROR ROXCurvePoint::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR error = ROX3dEntity::RemapDependencies(context);
    if (error != OX_OK)
        return error;
    // A point of no curve keeps the parent the entity's remap gave it.
    if (!m_CurveId)
        return OX_OK;
    OXObject* curveObject = m_Context ? m_Context->GetObjectA(m_CurveId) : nullptr;
    // If the remap yields no curve, the id becomes 0 and the parent is set to null, so id and
    // parent agree afterwards.
    OXCurve* curve = OXCurve::Cast(context.Remap(curveObject));
    m_CurveId = curve ? curve->GetID() : 0;
    SetParent(curve, 1);
    return OX_OK;
}

// Class

OXObject* ROXCurvePoint::CreateInstance(OXContext* context) { return new (std::nothrow) ROXCurvePoint(context); }

void ROXCurvePoint::Register() { OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x5CC5194F, 0x72342879)); }

const char* ROXCurvePoint::GetDependencies(int, int) { return nullptr; }

int ROXCurvePoint::GetDependenciesCount(int) { return 0; }

ROXCurvePoint* ROXCurvePoint::Cast(OXObject* object)
{
    // The class id is tested first, so an object of an unrelated class gives null instead of a
    // wrong pointer.
    return OXIsChildClassOf(object, m_ClassID) ? OXSceneCast<ROXCurvePoint>(object) : nullptr;
}
