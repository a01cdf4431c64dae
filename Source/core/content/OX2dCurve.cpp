/*
 * Keeps a list of 2D control points in order of x and answers two queries on it: the y at a given
 * x, and the position at a fraction of the length. Update brings the derived state in line with
 * the points, in the order sort, tangents, lengths, and the queries read that state without
 * recomputing it. GetY searches the points by x and solves a cubic segment by bisection, while
 * GetPos searches by accumulated length. Dump and Read must agree word for word on the stored
 * layout, and Read ends in Update because lengths are not stored.
 */
#include "OX2dCurve.h"

#include <cmath>

#include "OXStateChunk.h"
#include "XObjectArray.h"
#include "XSObjectArray.h"

namespace {

constexpr OX_CLASSID CurveChunkClassId = 14;
constexpr int16_t CurveDataVersion = 10;
constexpr uint32_t FittingCoeffIdentifier = 0x40;     // oldest format
constexpr uint32_t OldPointListIdentifier = 0x3F800;  // oldest format
constexpr uint32_t PointListIdentifier = 0x100;
// Set on a point's flags word when the point's values follow it.
constexpr uint32_t PointDataFollows = 0x10000000;
constexpr float Epsilon = 1.1920929e-7f;
// SegmentLength turns a sample number into t with a literal 0.01, so this count and that factor
// must change together for the last sample to land on t = 1.
constexpr int LengthSamples = 100;
// Ends the search in GetY when no t meets the tolerance; low and high then stop moving and the
// loop would never finish by itself.
constexpr int MaximumBisections = 1000;
constexpr float BisectionTolerance = 1e-5f;

float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

float Distance(const Nu2DVector& a, const Nu2DVector& b)
{
    const Nu2DVector difference = b - a;
    return std::sqrt(difference.Dot(difference));
}

// Keeps a zero width, from neighbours that share their x, from becoming the target: RescaleTangent
// would then leave the tangent with an x of 0.
float TargetOrEpsilon(float target) { return std::fabs(target) < Epsilon ? Epsilon : target; }

// A tangent too steep to solve x for t is brought back to the target x.
// An x of exactly 0 gives no direction to keep: x takes the target, y stays.
void RescaleTangent(Nu2DVector& tangent, float target)
{
    if (std::fabs(tangent.x) >= Epsilon)
        return;
    if (tangent.x == 0.0f) {
        tangent.x = target;
        return;
    }
    // Scaling both components keeps the direction. A tangent (5e-8, 1e-7) with target 0.5 is
    // multiplied by 1e7 and becomes (0.5, 1).
    tangent *= target / tangent.x;
}

} // namespace

OX2dCurve::OX2dCurve()
{
    AddControlPoint(Nu2DVector(0.0f, 0.0f));
    AddControlPoint(Nu2DVector(1.0f, 1.0f));
}

// The point list is still empty here, as the two default points are added only by the default
// constructor.
OX2dCurve::OX2dCurve(const OX2dCurve& other) { *this = other; }

OX2dCurve& OX2dCurve::operator=(const OX2dCurve& other)
{
    // Without this test, self-assignment would empty the very list it is about to copy.
    if (this == &other)
        return *this;
    m_ControlPoints.Resize(0);
    m_ControlPoints.Reserve(other.m_ControlPoints.Size());
    for (const OX2dCurvePoint& point : other.m_ControlPoints) {
        m_ControlPoints.PushBack(point);
        // The copied point still refers to the other curve, and its NotifyUpdate would update that
        // one instead of this.
        m_ControlPoints[m_ControlPoints.Size() - 1].m_Curve = this;
    }
    // No Update is needed: the points arrive already sorted, with their tangents and lengths.
    m_TotalLength = other.m_TotalLength;
    m_FittingCoeff = other.m_FittingCoeff;
    return *this;
}

OX2dCurvePoint* OX2dCurve::GetControlPoint(int index)
{
    // The pointer names a slot, not a lasting point: sorting swaps points between slots, so after
    // an Update that reorders them it shows a different point.
    return index >= 0 && index < m_ControlPoints.Size() ? &m_ControlPoints[index] : nullptr;
}

void OX2dCurve::AddControlPoint(const Nu2DVector& position)
{
    OX2dCurvePoint point;
    point.m_Curve = this;
    point.m_Position = position;
    // Appended at the end whatever its x; the sort inside Update moves it to its place.
    m_ControlPoints.PushBack(point);
    Update();
}

// ---------------------------------------------------------------------------
// Update

void OX2dCurve::Update()
{
    // Sorting comes first because tangents are built from the neighbours on each side, and lengths
    // come last because they sample the curve those tangents shape.
    if (m_ControlPoints.Size() >= 2)
        SortControlPoints();
    UpdatePointsAndTangents();
    if (m_ControlPoints.Size() >= 2)
        UpdateLengths();
}

// Bubble sort, each pass from the last pair to the first; stable. Passes are
// bounded by the point count: a NaN x compares out of order with everything
// and would otherwise keep every pass swapping.
void OX2dCurve::SortControlPoints()
{
    const int count = m_ControlPoints.Size();
    for (int pass = 0; pass < count; ++pass) {
        bool swapped = false;
        // Going backwards carries the smallest x to the front in one pass. A point just appended
        // to a sorted list therefore settles in the first pass, and the second finds nothing to
        // swap.
        for (int index = count - 2; index >= 0; --index) {
            OX2dCurvePoint& earlier = m_ControlPoints[index];
            OX2dCurvePoint& later = m_ControlPoints[index + 1];
            if (OX2dCurvePoint::CurvePointSortFunc(later, earlier) < 0) {
                const OX2dCurvePoint kept = earlier;
                earlier = later;
                later = kept;
                swapped = true;
            }
        }
        if (!swapped)
            break;
    }
}

// Points with the TCB flag get both tangents rewritten on each call, so manual edits to them are
// lost. Other points keep their tangents, apart from the correction of a near-zero x.
void OX2dCurve::UpdatePointsAndTangents()
{
    const int count = m_ControlPoints.Size();
    if (count < 2)
        return;
    const int last = count - 1;
    for (int index = 0; index < count; ++index) {
        OX2dCurvePoint& point = m_ControlPoints[index];
        const float tension = 1.0f - point.m_Tension;
        const float inContinuity = 2.0f - point.m_Continuity;
        const float outContinuity = 1.0f - point.m_Continuity;
        // The first point has only the difference to its successor to work from. Its in tangent is
        // not used by any segment.
        if (index == 0) {
            const Nu2DVector d = m_ControlPoints[1].m_Position - point.m_Position;
            if (point.m_Flags & OX_2DCURVEPOINT_TCB) {
                const float bias = 1.0f - point.m_Bias;
                point.m_InTangent = 0.5f * inContinuity * tension * bias * d;
                point.m_OutTangent = 0.5f * outContinuity * tension * bias * d;
            }
            RescaleTangent(point.m_InTangent, Epsilon);
            RescaleTangent(point.m_OutTangent, d.x);
        } else if (index == last) {
            const Nu2DVector d = point.m_Position - m_ControlPoints[last - 1].m_Position;
            if (point.m_Flags & OX_2DCURVEPOINT_TCB) {
                point.m_InTangent = 0.5f * inContinuity * tension * (2.0f - point.m_Bias) * d;
                point.m_OutTangent = 0.5f * outContinuity * tension * (1.0f - point.m_Bias) * d;
            }
            // Only the in tangent is corrected, as no segment starts at the last point.
            RescaleTangent(point.m_InTangent, TargetOrEpsilon(d.x));
        } else {
            const Nu2DVector l = point.m_Position - m_ControlPoints[index - 1].m_Position;
            const Nu2DVector m = m_ControlPoints[index + 1].m_Position - point.m_Position;
            if (point.m_Flags & OX_2DCURVEPOINT_TCB) {
                // With tension, continuity and bias at 0, l = (0.5, 0) and m = (0.5, 1) blend to
                // (1.5, 2), which gives an in tangent of (1.5, 2) and an out tangent of (0.75, 1).
                const Nu2DVector blend = (1.0f - point.m_Bias) * l + (2.0f - point.m_Bias) * m;
                point.m_InTangent = 0.5f * inContinuity * tension * blend;
                point.m_OutTangent = 0.5f * outContinuity * tension * blend;
            }
            RescaleTangent(point.m_InTangent, TargetOrEpsilon(l.x));
            RescaleTangent(point.m_OutTangent, TargetOrEpsilon(m.x));
        }
    }
}

void OX2dCurve::UpdateLengths()
{
    // Lengths accumulate from the first point: segments of length 1 and 2 store 0, 1 and 3 on the
    // three points. GetPos relies on these values never decreasing.
    m_TotalLength = 0.0f;
    m_ControlPoints[0].m_Length = 0.0f;
    for (int index = 0; index + 1 < m_ControlPoints.Size(); ++index) {
        m_TotalLength += SegmentLength(index);
        m_ControlPoints[index + 1].m_Length = m_TotalLength;
    }
}

float OX2dCurve::SegmentLength(int index) const
{
    const OX2dCurvePoint& start = m_ControlPoints[index];
    if (start.m_Flags & OX_2DCURVEPOINT_LINEAR)
        return Distance(start.m_Position, m_ControlPoints[index + 1].m_Position);
    // A curved segment is measured as the sum of the chords between samples, a close approximation
    // of its length.
    float length = 0.0f;
    Nu2DVector previous = start.m_Position;
    for (int sample = 1; sample <= LengthSamples; ++sample) {
        const Nu2DVector current = Evaluate(index, static_cast<float>(sample) * 0.01f);
        length += Distance(previous, current);
        previous = current;
    }
    return length;
}

// The Hermite form of the segment from point index to the next.
Nu2DVector OX2dCurve::Evaluate(int index, float t) const
{
    // Needs a point after index. For points (0, 0) and (1, 1) with both tangents (1, 0), t = 0.25
    // gives x = 0.25 and y = 0.15625.
    const OX2dCurvePoint& start = m_ControlPoints[index];
    const OX2dCurvePoint& end = m_ControlPoints[index + 1];
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
    const float h01 = 3.0f * t2 - 2.0f * t3;
    const float h10 = t3 - 2.0f * t2 + t;
    const float h11 = t3 - t2;
    return h00 * start.m_Position + h01 * end.m_Position + h10 * start.m_OutTangent + h11 * end.m_InTangent;
}

// ---------------------------------------------------------------------------
// Evaluation

float OX2dCurve::GetY(float x)
{
    const int count = m_ControlPoints.Size();
    if (count < 2)
        return 0.0f;
    x = Clamp01(x);
    int segment = 0;
    // Finds the first segment whose end is at or beyond x. The negated test is also true for a
    // NaN, which so runs to the end and yields the last y.
    while (segment < count - 1 && !(x <= m_ControlPoints[segment + 1].m_Position.x))
        ++segment;
    // Beyond the last point's x the curve holds the last point's y.
    if (segment == count - 1)
        return m_ControlPoints[count - 1].m_Position.y;

    const OX2dCurvePoint& start = m_ControlPoints[segment];
    const OX2dCurvePoint& end = m_ControlPoints[segment + 1];
    if (x == start.m_Position.x)
        return start.m_Position.y;
    if (x == end.m_Position.x)
        return end.m_Position.y;
    if (start.m_Flags & OX_2DCURVEPOINT_LINEAR) {
        const float width = end.m_Position.x - start.m_Position.x;
        // Reached only before the first point when the first two share their x.
        if (width == 0.0f)
            return start.m_Position.y;
        // From (0.2, 0.4) to (0.6, 0.8), x = 0.3 gives 0.1 / 0.4 * 0.4 + 0.4 = 0.5. An x before
        // the first point extends the line backwards.
        return (x - start.m_Position.x) / width * (end.m_Position.y - start.m_Position.y) + start.m_Position.y;
    }

    float t = 0.5f;
    float low = 0.0f;
    float high = 1.0f;
    Nu2DVector point;
    // Halves the range of t until the curve's x meets the requested one, which relies on x growing
    // with t. In the example at Evaluate, x = 0.25 first tries t = 0.5, finds 0.5 too large, and
    // hits at t = 0.25.
    for (int step = 0; step < MaximumBisections; ++step) {
        point = Evaluate(segment, t);
        if (std::fabs(point.x - x) < BisectionTolerance)
            break;
        if (x > point.x)
            low = t;
        else
            high = t;
        t = (low + high) * 0.5f;
    }
    // Tangents can carry a cubic segment above or below its end points, so its y is limited to
    // 0..1.
    return Clamp01(point.y);
}

int OX2dCurve::GetPos(float step, Nu2DVector* position)
{
    const int count = m_ControlPoints.Size();
    if (!position || count < 2)
        return -1;
    const float distance = Clamp01(step) * m_TotalLength;
    int segment = 0;
    // The strict comparison passes over segments of no length and gives a distance that falls on a
    // point to the segment starting there.
    while (segment < count - 1 && !(m_ControlPoints[segment + 1].m_Length > distance))
        ++segment;
    // At the full length (or on a curve of no length) the last point.
    if (segment == count - 1) {
        *position = m_ControlPoints[count - 1].m_Position;
        return 0;
    }
    const OX2dCurvePoint& start = m_ControlPoints[segment];
    const OX2dCurvePoint& end = m_ControlPoints[segment + 1];
    const float span = end.m_Length - start.m_Length;
    // With stored lengths 0, 1 and 3, step 0.5 means distance 1.5, so segment 1 and t = 0.5 / 2 =
    // 0.25. On a cubic segment this t is a share of the length used as the curve parameter, so the
    // spacing is only approximate.
    const float t = span > 0.0f ? (distance - start.m_Length) / span : 0.0f;
    if (start.m_Flags & OX_2DCURVEPOINT_LINEAR)
        *position = start.m_Position + t * (end.m_Position - start.m_Position);
    else
        *position = Evaluate(segment, t);
    return 0;
}

// ---------------------------------------------------------------------------
// Persistence

OXStateChunk* OX2dCurve::Dump()
{
    OXStateChunk* chunk = CreateOXStateChunk(CurveChunkClassId);
    if (!chunk)
        return nullptr;
    chunk->StartWrite();
    chunk->SetDataVersion(CurveDataVersion);
    chunk->WriteIdentifier(PointListIdentifier);
    // Only the count matters: the ids are all 0.
    XSObjectArray placeholders;
    // ReadPointList sizes the curve from this array before it reads any point.
    placeholders.Resize(m_ControlPoints.Size());
    for (OX_ID& id : placeholders)
        id = 0;
    placeholders.Save(chunk);
    chunk->WriteFloat(m_FittingCoeff);
    for (const OX2dCurvePoint& point : m_ControlPoints) {
        chunk->WriteDword(point.m_Flags | PointDataFollows);
        chunk->WriteFloat(point.m_Position.x);
        chunk->WriteFloat(point.m_Position.y);
        chunk->WriteFloat(point.m_Tension);
        chunk->WriteFloat(point.m_Continuity);
        chunk->WriteFloat(point.m_Bias);
        // These two words hold no point data, but ReadPointList skips exactly two here, so
        // dropping them would shift the tangents.
        chunk->WriteFloat(0.0f);
        chunk->WriteFloat(0.0f);
        chunk->WriteFloat(point.m_InTangent.x);
        chunk->WriteFloat(point.m_InTangent.y);
        chunk->WriteFloat(point.m_OutTangent.x);
        chunk->WriteFloat(point.m_OutTangent.y);
    }
    chunk->CloseChunk();
    return chunk;
}

int OX2dCurve::Read(OXStateChunk* chunk)
{
    if (!chunk)
        return -1;
    chunk->StartRead();
    if (chunk->GetDataVersion() <= 0) {
        if (chunk->SeekIdentifier(FittingCoeffIdentifier))
            m_FittingCoeff = chunk->ReadFloat();
        if (chunk->SeekIdentifier(OldPointListIdentifier))
            ReadOldPointList(chunk);
    }
    if (chunk->SeekIdentifier(PointListIdentifier))
        ReadPointList(chunk);
    // Restores order, tangents and lengths whichever format supplied the points, and also when no
    // section was found.
    Update();
    return 0;
}

void OX2dCurve::ReadOldPointList(OXStateChunk* chunk)
{
    // A stored value too large for an int turns negative and is refused below, which leaves the
    // existing points as they were.
    const int count = static_cast<int>(chunk->ReadDword());
    // Each point takes an id and a sub-chunk: a count beyond the words left
    // comes from damaged data and would only allocate without bound.
    const int remainingWords = chunk->GetDataSize() / 4 - chunk->GetCurrentPos();
    if (count < 0 || count > remainingWords)
        return;
    ResizeControlPoints(count);
    for (OX2dCurvePoint& point : m_ControlPoints) {
        // The id is not used, but it must be consumed to reach the sub-chunk behind it.
        chunk->ReadObjectID();
        OXStateChunk* pointChunk = chunk->ReadSubChunk();
        point.m_Curve = this;
        point.Read(pointChunk);
        DeleteOXStateChunk(pointChunk);
    }
}

void OX2dCurve::ReadPointList(OXStateChunk* chunk)
{
    const XObjectArray* placeholders = chunk->ReadXObjectArray();
    ResizeControlPoints(placeholders ? placeholders->Size() : 0);
    m_FittingCoeff = chunk->ReadFloat();
    for (OX2dCurvePoint& point : m_ControlPoints) {
        point.m_Curve = this;
        const uint32_t flags = chunk->ReadDword();
        // No values follow such a point, so reading any would take words that belong to the next
        // one.
        if (!(flags & PointDataFollows)) {
            point.m_Flags = flags;
            continue;
        }
        point.m_Flags = flags & ~PointDataFollows;
        point.m_Position.x = chunk->ReadFloat();
        point.m_Position.y = chunk->ReadFloat();
        point.m_Tension = chunk->ReadFloat();
        point.m_Continuity = chunk->ReadFloat();
        point.m_Bias = chunk->ReadFloat();
        chunk->ReadFloat();
        chunk->ReadFloat();
        point.m_InTangent.x = chunk->ReadFloat();
        point.m_InTangent.y = chunk->ReadFloat();
        point.m_OutTangent.x = chunk->ReadFloat();
        point.m_OutTangent.y = chunk->ReadFloat();
    }
}

// Points beyond the old count start zeroed, whether or not the array had to grow.
void OX2dCurve::ResizeControlPoints(int count)
{
    const int previous = m_ControlPoints.Size();
    if (count > m_ControlPoints.Capacity())
        m_ControlPoints.Reserve(count);
    m_ControlPoints.Resize(count);
    for (int index = previous; index < count; ++index) {
        m_ControlPoints[index] = OX2dCurvePoint();
        // Set after the assignment, which has just overwritten the owner with null.
        m_ControlPoints[index].m_Curve = this;
    }
}
