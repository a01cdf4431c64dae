/*
 * Loads a control point from its old stored form, orders points by x for the curve's sort, and
 * passes edits on to the owning curve, which recomputes itself as a whole.
 */
#include "OX2dCurvePoint.h"

#include "OX2dCurve.h"
#include "OXStateChunk.h"

namespace {
constexpr uint32_t PositionAndFlagsIdentifier = 0x4000;
constexpr uint32_t ParametersIdentifier = 0x800;
constexpr uint32_t TangentsIdentifier = 0x1000;

void SetFlag(uint32_t& flags, uint32_t flag, uint32_t stored)
{
    // A stored zero clears the flag, so the chunk overrides whatever the point held before.
    if (stored)
        flags |= flag;
    else
        flags &= ~flag;
}
} // namespace

void OX2dCurvePoint::NotifyUpdate()
{
    // A point without a curve has nothing to refresh. Otherwise the update may sort, and this slot
    // can then hold another point.
    if (m_Curve)
        m_Curve->Update();
}

int OX2dCurvePoint::CurvePointSortFunc(const OX2dCurvePoint& a, const OX2dCurvePoint& b)
{
    return a.m_Position.x - b.m_Position.x >= 0.0f ? 1 : -1;
}

void OX2dCurvePoint::Read(OXStateChunk* chunk)
{
    if (!chunk)
        return;
    chunk->StartRead();
    if (chunk->SeekIdentifier(PositionAndFlagsIdentifier)) {
        // Read only to step past the id that precedes the two flag words.
        chunk->ReadObjectID();
        SetFlag(m_Flags, OX_2DCURVEPOINT_TCB, chunk->ReadDword());
        SetFlag(m_Flags, OX_2DCURVEPOINT_LINEAR, chunk->ReadDword());
        chunk->ReadAndFillBuffer_LEndian(static_cast<int>(sizeof(m_Position)), &m_Position);
    }
    if (chunk->SeekIdentifier(ParametersIdentifier)) {
        m_Tension = chunk->ReadFloat();
        m_Continuity = chunk->ReadFloat();
        m_Bias = chunk->ReadFloat();
    }
    if (chunk->SeekIdentifier(TangentsIdentifier)) {
        chunk->ReadAndFillBuffer_LEndian(static_cast<int>(sizeof(m_InTangent)), &m_InTangent);
        chunk->ReadAndFillBuffer_LEndian(static_cast<int>(sizeof(m_OutTangent)), &m_OutTangent);
    }
}
