/*
 * Evaluates a curve through control points, as straight or Hermite spline segments, and keeps a
 * line mesh that displays it. Edits only mark the curve out of date; the next length, position,
 * render or frustum query runs Update, which refreshes point positions, tangents, fitting,
 * lengths, search table and mesh in that order. A position query turns a parameter into a distance
 * along the curve, finds the segment holding it and blends that segment's ends. Saving and loading
 * keep the point list and shape settings, while derived data is recomputed afterwards.
 */
#include "ROXCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include <xmmintrin.h>

#include "NuColor.h"
#include "NuMatrix.h"
#include "NuStridedCopy.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependencies.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXMesh.h"
#include "OXSceneCast.h"
#include "OXStateChunk.h"
#include "ROXCurvePoint.h"

namespace {

constexpr uint32_t MainIdentifier = 0xFFC00000;
constexpr uint32_t PointChunksIdentifier = 0xFF000000;
// Sections of chunks older than data version 5.
constexpr uint32_t OlderPointsIdentifier = 0x800000;
constexpr uint32_t OlderFittingIdentifier = 0x400000;
constexpr uint32_t OlderStepCountIdentifier = 0x1000000;
constexpr uint32_t OlderOpenIdentifier = 0x2000000;
constexpr int16_t FirstCurrentLayoutVersion = 5;
// Without a file, Save adds the curve's own section only when the caller's flags share at least
// one bit with this mask.
constexpr uint32_t CurveSaveFlags = 0xFFC00000;
// Chords summed to measure one spline segment.
constexpr int LengthSamples = 100;
// The display mesh's lines index 16-bit vertices.
constexpr int MaxMeshLines = 65535;
constexpr uint32_t LineMeshObjectFlags = OX_OBJECT_INTERFACEOBJ | OX_OBJECT_PRIVATE | OX_OBJECT_NOTTOBESAVED;

// The four weights are 1, 0, 0, 0 at t = 0 and 0, 0, 1, 0 at t = 1, so the segment starts exactly
// on p0 and ends on p1. At t = 0.5 they are 0.5, 0.125, 0.5 and -0.125. PlaceLanes repeats these
// formulas in the same order, so a change here has to be made there too.
NuVector Hermite(const NuVector& p0, const NuVector& t0, const NuVector& p1, const NuVector& t1, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    return (2.0f * t3 - 3.0f * t2 + 1.0f) * p0 + (t3 - 2.0f * t2 + t) * t0 + (3.0f * t2 - 2.0f * t3) * p1 +
           (t3 - t2) * t1;
}

float Distance(const NuVector& a, const NuVector& b)
{
    const NuVector d = b - a;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The lines a spline segment spreads over: its share of the step count.
int SplineLineCount(int stepCount, float segmentLength, float totalLength)
{
    // A curve whose points all coincide has no length to share out, and the division below would
    // have a zero divisor.
    if (totalLength == 0.0f)
        return 1;
    // With 100 steps, a segment of length 2.5 on a curve of length 10 gets 25 lines; fractions are
    // dropped.
    const double lines = std::trunc(static_cast<double>(stepCount) * segmentLength / totalLength);
    // Written as a negation so that a result that is not a number also ends up as one line.
    if (!(lines >= 1.0))
        return 1;
    // The limit is applied while the value is still a double, because converting one too large for
    // an int is undefined.
    return lines > MaxMeshLines ? MaxMeshLines : static_cast<int>(lines);
}

} // namespace

// Points

ROXCurvePoint* ROXCurve::Entry(int index) const
{
    // Null stands for an index out of range as well as for an entry that is not a ROXCurvePoint,
    // so callers test the result even when the index is known to be good.
    if (index < 0 || index >= m_ControlPoints.Size())
        return nullptr;
    return dynamic_cast<ROXCurvePoint*>(m_ControlPoints[index]);
}

int ROXCurve::IndexOf(OXCurvePoint* point) const
{
    if (!point)
        return -1;
    // The array holds OXObject pointers, so the point is converted first and the search compares
    // pointers of the same type.
    OXObject* object = point;
    return m_ControlPoints.GetPosition(object);
}

// Gives the index to read for a point's neighbour, even one step past either end. With 4 points, a
// closed curve turns -1 into 3 and 4 into 0, while an open one turns them into 0 and 3, so an end
// point becomes its own neighbour.
int ROXCurve::NeighbourIndex(int index) const
{
    const int count = m_ControlPoints.Size();
    if (count <= 0)
        return 0;
    if (m_Open)
        return index < 0 ? 0 : (index >= count ? count - 1 : index);
    // The remainder of a negative number is negative in C++, hence the added count: -1 % 4 is -1,
    // plus 4 is 3.
    return ((index % count) + count) % count;
}

// Four points make 3 segments when open and 4 when closed, the last one leading back to point 0.
// Two points on a closed curve make 2 segments, there and back.
int ROXCurve::SegmentCount() const
{
    const int count = m_ControlPoints.Size();
    if (count < 2)
        return 0;
    return m_Open ? count - 1 : count;
}

// Segment index runs from point index to the one after it, wrapping to point 0. The index must be
// below SegmentCount: that is 0 for an empty curve, which keeps the remainder below from dividing
// by zero. On failure the segment is left as it was. The start point alone decides whether the
// segment is straight.
int ROXCurve::GetSegment(int index, Segment& segment) const
{
    ROXCurvePoint* start = Entry(index);
    const ROXCurvePoint* end = Entry((index + 1) % m_ControlPoints.Size());
    if (!start || !end)
        return 0;
    segment.P0 = start->FittedPosition();
    segment.T0 = start->OutTangent();
    segment.P1 = end->FittedPosition();
    segment.T1 = end->InTangent();
    segment.Linear = start->IsLinear();
    return 1;
}

// A straight segment is measured exactly; a spline is measured as the sum of short chords, which
// comes out slightly under the true arc length. A segment with an unusable end counts as 0.
float ROXCurve::SegmentLength(int index) const
{
    Segment segment;
    if (!GetSegment(index, segment))
        return 0.0f;
    if (segment.Linear)
        return Distance(segment.P0, segment.P1);
    float length = 0.0f;
    NuVector previous = segment.P0;
    for (int sample = 1; sample <= LengthSamples; ++sample) {
        const NuVector next = Hermite(segment.P0, segment.T0, segment.P1, segment.T1,
                                      static_cast<float>(sample) / static_cast<float>(LengthSamples));
        length += Distance(previous, next);
        previous = next;
    }
    return length;
}

// Unlike Entry, this accepts any OXCurvePoint and not just a ROXCurvePoint.
OXCurvePoint* ROXCurve::GetControlPoint(int index)
{
    if (index < 0 || index >= m_ControlPoints.Size())
        return nullptr;
    return dynamic_cast<OXCurvePoint*>(m_ControlPoints[index]);
}

OXERROR ROXCurve::AddControlPoint(OXCurvePoint* point)
{
    if (!point)
        return OXERR_INVALIDPARAMETER;
    // A point may appear only once, since IndexOf finds a single position for it and the point
    // stores a single length and a single pair of tangents.
    if (IndexOf(point) >= 0)
        return OXERR_ALREADYPRESENT;
    OXObject* object = point;
    m_ControlPoints.PushBack(object);
    if (ROXCurvePoint* own = dynamic_cast<ROXCurvePoint*>(point))
        own->SetCurve(this);
    Outdate();
    return OX_OK;
}

OXERROR ROXCurve::InsertControlPoint(OXCurvePoint* before, OXCurvePoint* point)
{
    if (!point)
        return OXERR_INVALIDPARAMETER;
    if (IndexOf(point) >= 0)
        return OXERR_ALREADYPRESENT;
    OXObject* object = point;
    // A null or unknown point to insert before gives -1, and the new point then goes to the end.
    const int position = IndexOf(before);
    if (position >= 0)
        m_ControlPoints.Insert(position, object);
    else
        m_ControlPoints.PushBack(object);
    if (ROXCurvePoint* own = dynamic_cast<ROXCurvePoint*>(point))
        own->SetCurve(this);
    Outdate();
    return OX_OK;
}

OXERROR ROXCurve::RemoveControlPoint(OXCurvePoint* point)
{
    if (!point)
        return OXERR_INVALIDPARAMETER;
    const int position = IndexOf(point);
    if (position >= 0)
        m_ControlPoints.RemoveAt(position);
    if (ROXCurvePoint* own = dynamic_cast<ROXCurvePoint*>(point))
        own->SetCurve(nullptr);
    Outdate();
    return OX_OK;
}

OXERROR ROXCurve::RemoveAllControlPoints()
{
    // A point that already names another curve is left alone, so emptying this list does not
    // detach it from there.
    for (int index = 0; index < m_ControlPoints.Size(); ++index)
        if (ROXCurvePoint* point = Entry(index); point && point->GetCurve() == static_cast<OXCurve*>(this))
            point->SetCurve(nullptr);
    XObjectPointerArray().Swap(m_ControlPoints);
    Outdate();
    return OX_OK;
}

// Points are held by id: one left naming a deleted curve would name whatever
// object takes the id next. Copies of points name the curve too, so the whole
// class is looked at.
void ROXCurve::ReleasePoints()
{
    if (!m_Context)
        return;
    const XObjectPointerArray& points = m_Context->GetObjectListByType(ROXCurvePoint::m_ClassID, 1);
    for (OXObject* object : points)
        if (ROXCurvePoint* point = ROXCurvePoint::Cast(object);
            point && point->GetCurve() == static_cast<OXCurve*>(this))
            point->SetCurve(nullptr);
}

void ROXCurve::PreDelete()
{
    ReleasePoints();
    ROX3dEntity::PreDelete();
}

// Shape parameters

void ROXCurve::Open()
{
    // Asking for the state the curve already has returns early and so costs no recomputation;
    // Close does the same.
    if (m_Open)
        return;
    Outdate();
    m_Open = 1;
}

void ROXCurve::Close()
{
    if (!m_Open)
        return;
    Outdate();
    m_Open = 0;
}

// Update skips the fitting step when the coefficient is zero or negative. At 1 each point lands on
// the midpoint of its neighbours, and values above 1 carry it past that midpoint.
void ROXCurve::SetFittingCoeff(float coefficient)
{
    Outdate();
    m_FittingCoefficient = coefficient;
}

// The count is stored unchecked. SplineLineCount and WriteFlatMesh bring it into range where it is
// used.
OXERROR ROXCurve::SetStepCount(int count)
{
    Outdate();
    m_StepCount = count;
    return OX_OK;
}

NuColor* ROXCurve::GetColor(NuColor* color)
{
    if (!color)
        return color;
    // One part in 255, which maps a byte to the range 0 to 1. The color is packed with alpha in
    // the top byte, then red, green and blue: 0x80FF0000 reads as red 1 and alpha about 0.502.
    constexpr float scale = 0.003921569f;
    color->r = static_cast<float>((m_Color >> 16) & 0xFF) * scale;
    color->g = static_cast<float>((m_Color >> 8) & 0xFF) * scale;
    color->b = static_cast<float>(m_Color & 0xFF) * scale;
    color->a = static_cast<float>(m_Color >> 24) * scale;
    return color;
}

OXERROR ROXCurve::SetColor(NuColor* color)
{
    if (!color)
        return OXERR_INVALIDPARAMETER;
    // Color has no effect on positions or lengths, so the mesh is rewritten directly and the curve
    // is not marked out of date. UpdateMesh does nothing for a hidden curve, which then only
    // stores the value.
    m_Color = PackColorARGB(color->r, color->g, color->b, color->a);
    return UpdateMesh();
}

// Tangents

OXERROR ROXCurve::GetTangents(OXCurvePoint* point, NuVector* in, NuVector* out)
{
    return GetTangentsByIndex(IndexOf(point), in, out);
}

OXERROR ROXCurve::SetTangents(OXCurvePoint* point, NuVector* in, NuVector* out)
{
    return SetTangentsByIndex(IndexOf(point), in, out);
}

// Outside TCB mode the point's stored tangents are returned. In TCB mode they are derived from the
// steps to the point (d0) and from it (d1), using curve-local positions, so ComputeLocalPositions
// must have run for the answer to be current.
OXERROR ROXCurve::GetTangentsByIndex(int index, NuVector* in, NuVector* out)
{
    ROXCurvePoint* point = Entry(index);
    if (!point)
        return OXERR_INVALIDPARAMETER;
    if (!point->IsTCBMode()) {
        point->GetTangents(in, out);
        return OX_OK;
    }
    const ROXCurvePoint* previous = Entry(NeighbourIndex(index - 1));
    const ROXCurvePoint* next = Entry(NeighbourIndex(index + 1));
    if (!previous || !next)
        return OXERR_INVALIDPARAMETER;
    const NuVector& position = point->CurveLocalPosition();
    const NuVector d0 = position - previous->CurveLocalPosition();
    const NuVector d1 = next->CurveLocalPosition() - position;
    // From here on this holds one minus the point's tension, so a point with tension 1 gets zero
    // tangents. With tension, continuity and bias all 0, both tangents are half of d0 + d1: points
    // at 0, 1 and 4 give d0 = 1, d1 = 3 and a tangent of 2. At the end of an open curve one of the
    // two steps is zero.
    const float tension = 1.0f - point->GetTension();
    const float continuity = point->GetContinuity();
    const float bias = point->GetBias();
    if (out)
        *out = 0.5f * (tension * (1.0f + continuity) * (1.0f + bias) * d0 +
                       tension * (1.0f - continuity) * (1.0f - bias) * d1);
    if (in)
        *in = 0.5f *
              (tension * (1.0f - continuity) * (1.0f + bias) * d0 + tension * (1.0f + continuity) * (1.0f - bias) * d1);
    return OX_OK;
}

OXERROR ROXCurve::SetTangentsByIndex(int index, NuVector* in, NuVector* out)
{
    ROXCurvePoint* point = Entry(index);
    if (!point)
        return OXERR_INVALIDPARAMETER;
    if (!point->IsTCBMode()) {
        point->SetTangents(in, out);
        return OX_OK;
    }
    const ROXCurvePoint* previous = Entry(NeighbourIndex(index - 1));
    const ROXCurvePoint* next = Entry(NeighbourIndex(index + 1));
    // TCB mode needs both tangents, as the bias is worked out from their sum.
    if (!previous || !next || !in || !out)
        return OXERR_INVALIDPARAMETER;
    const NuVector& position = point->CurveLocalPosition();
    const NuVector d0 = position - previous->CurveLocalPosition();
    const NuVector d1 = next->CurveLocalPosition() - position;
    const NuVector difference = Absolute(d0 - d1);
    // Selects the axis on which d0 and d1 differ most, which gives the division below its largest
    // possible denominator. It is zero only when the two steps are equal on every axis.
    int axis = 2;
    if (difference.x >= difference.y && difference.x >= difference.z)
        axis = 0;
    else if (difference.y >= difference.z)
        axis = 1;
    // D0 and D1 are both added to the tangent term, not subtracted.
    const float denominator = d0[axis] - d1[axis];
    float bias = 0.0f;
    // At tension 1 the tangents are zero whatever the bias: it stays as it is.
    const float slack = 1.0f - point->GetTension();
    if (slack == 0.0f)
        return OX_OK;
    if (denominator != 0.0f) {
        const float tangents = ((*in)[axis] + (*out)[axis]) / slack;
        bias = (tangents + d0[axis] + d1[axis]) / denominator;
    }
    point->SetBias(bias);
    return OX_OK;
}

// Recomputation

void ROXCurve::EnsureUpToDate()
{
    if (!IsUpToDate())
        Update();
}

// The order matters. Tangents and fitting read the local positions, lengths read the tangents and
// fitted positions, and both the search table and the mesh read the lengths. The flag goes up
// last, because SearchedEntry and FirstPointReaching trust the table only once it is set. The
// result of UpdateMesh is not examined, so a curve without a mesh still counts as up to date.
void ROXCurve::Update()
{
    // Load raises this while the fields are only partly read, and a recomputation then would mix
    // old and new values.
    if (m_Loading)
        return;
    ComputeLocalPositions();
    ComputeTangents();
    if (m_FittingCoefficient > 0.0f)
        FitPositions();
    ComputeLengths();
    BuildSearchTable();
    UpdateMesh();
    ModifyObjectFlags(OX_OBJECT_UPTODATE, 0);
}

// Takes each point's world position into the curve's own space, where all later steps work; GetPos
// applies the world matrix again at the end. The fitted position is reset to the same value, so it
// is right when fitting is skipped and does not build up from one update to the next.
void ROXCurve::ComputeLocalPositions()
{
    NuMatrix inverse;
    Nu3DInverseMatrix(inverse, GetWorldMatrix());
    for (int index = 0; index < m_ControlPoints.Size(); ++index) {
        ROXCurvePoint* point = Entry(index);
        if (!point)
            continue;
        NuVector world;
        point->GetPosition(&world, nullptr);
        const NuVector local = NuMultiplyVector(inverse, world);
        point->SetCurveLocalPosition(&local);
        point->SetFittedPosition(&local);
    }
}

// Stores the tangents in the points themselves, where GetSegment and PlaceLanes read them. For a
// point outside TCB mode this reads its own tangents and writes them back.
void ROXCurve::ComputeTangents()
{
    for (int index = 0; index < m_ControlPoints.Size(); ++index) {
        NuVector in;
        NuVector out;
        if (GetTangentsByIndex(index, &in, &out) == OX_OK)
            Entry(index)->SetTangents(&in, &out);
    }
}

// Each point is pulled towards the midpoint of its neighbours; the ends of
// an open curve are their own missing neighbour.
void ROXCurve::FitPositions()
{
    for (int index = 0; index < m_ControlPoints.Size(); ++index) {
        ROXCurvePoint* point = Entry(index);
        const ROXCurvePoint* previous = Entry(NeighbourIndex(index - 1));
        const ROXCurvePoint* next = Entry(NeighbourIndex(index + 1));
        if (!point || !previous || !next)
            continue;
        const NuVector& local = point->CurveLocalPosition();
        const NuVector midpoint = 0.5f * (previous->CurveLocalPosition() + next->CurveLocalPosition());
        // A point at 4 with neighbours at 0 and 2 has its midpoint at 1, and a coefficient of 0.5
        // moves it to 2.5. Only unfitted positions are read, so points handled earlier in the loop
        // do not influence later ones.
        const NuVector fitted = local + m_FittingCoefficient * (midpoint - local);
        point->SetFittedPosition(&fitted);
    }
}

// Gives each point its distance from the start of the curve and sums the total. On a closed curve
// with segments of 2, 3 and 5, the points get 0, 2 and 5 and the total is 10.
void ROXCurve::ComputeLengths()
{
    m_Length = 0.0f;
    const int count = m_ControlPoints.Size();
    const int segments = SegmentCount();
    for (int index = 0; index < segments; ++index) {
        ROXCurvePoint* start = Entry(index);
        if (!start)
            continue;
        start->SetLength(m_Length);
        ROXCurvePoint* end = Entry((index + 1) % count);
        if (!end)
            continue;
        m_Length += SegmentLength(index);
        // The closing segment ends at point 0, which has to keep length 0 as the start of the
        // curve. Code that needs that segment's end length takes m_Length instead.
        if (index != count - 1)
            end->SetLength(m_Length);
    }
}

// The lengths of the points only grow along the curve, so that the last
// update's table answers by a binary search; without it, or when the
// lengths do not grow (not numbers), the points are read one by one.
void ROXCurve::BuildSearchTable()
{
    m_SearchLengths.clear();
    m_SearchIndices.clear();
    // This array is indexed like the control points and keeps null for unusable entries. The
    // lengths and indices below leave those entries out, so a position found among the lengths has
    // to be translated through m_SearchIndices.
    m_SearchPoints.assign(static_cast<size_t>(m_ControlPoints.Size()), nullptr);
    m_SearchTableValid = true;
    // The remembered segment holds point pointers and lengths from the previous update.
    m_FoundValid = false;
    for (int index = 0; index < m_ControlPoints.Size(); ++index)
        if (ROXCurvePoint* point = Entry(index)) {
            m_SearchPoints[static_cast<size_t>(index)] = point;
            const float length = point->GetLength();
            // The negated test also catches a length that is not a number, which would break the
            // ordering a binary search depends on.
            if (!m_SearchLengths.empty() && !(length >= m_SearchLengths.back()))
                m_SearchTableValid = false;
            m_SearchLengths.push_back(length);
            m_SearchIndices.push_back(index);
        }
}

// Spares the dynamic_cast in Entry while the table matches the curve, and falls back to Entry
// otherwise.
ROXCurvePoint* ROXCurve::SearchedEntry(int index) const
{
    if (m_SearchTableValid && IsUpToDate() && index >= 0 && index < static_cast<int>(m_SearchPoints.size()))
        return m_SearchPoints[static_cast<size_t>(index)];
    return Entry(index);
}

// With lengths 0, 2 and 5, a distance of 2 gives point 1, 3 gives point 2 and 6 gives -1. Both
// ways of searching return the lowest such index, so points sharing a length resolve alike.
int ROXCurve::FirstPointReaching(float length) const
{
    if (m_SearchTableValid && IsUpToDate()) {
        const auto found = std::lower_bound(m_SearchLengths.begin(), m_SearchLengths.end(), length);
        return found == m_SearchLengths.end() ? -1
                                              : m_SearchIndices[static_cast<size_t>(found - m_SearchLengths.begin())];
    }
    for (int index = 0; index < m_ControlPoints.Size(); ++index) {
        ROXCurvePoint* point = Entry(index);
        if (point && point->GetLength() >= length)
            return index;
    }
    return -1;
}

float ROXCurve::GetLength()
{
    EnsureUpToDate();
    return m_Length;
}

// Queries

namespace {

// A vector's three floats in lanes 0 to 2 and 0 in lane 3, and back.
__m128 Load3(const NuVector& v)
{
    // Reads two floats and then one, so nothing beyond the vector's 12 bytes is touched; Store3
    // writes back in the same way.
    return _mm_movelh_ps(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&v.x)), _mm_load_ss(&v.z));
}

NuVector Store3(__m128 v)
{
    NuVector out;
    _mm_storel_pi(reinterpret_cast<__m64*>(&out.x), v);
    _mm_store_ss(&out.z, _mm_movehl_ps(v, v));
    return out;
}

// Hermite, normalising, NuMultiplyVector and NuRotateVector lane by lane,
// each lane summed in the order of the scalar element, so rounding alike.
// A vector too short to be given a direction is left as it is.
__m128 NormalizedOrUnchangedLanes(__m128 v)
{
    const __m128 squares = _mm_mul_ps(v, v);
    __m128 squared = _mm_add_ss(squares, _mm_shuffle_ps(squares, squares, 0x55));
    squared = _mm_add_ss(squared, _mm_movehl_ps(squares, squares));
    // Despite its name this is the squared length, which is what the reciprocal square root takes
    // and what is compared with NuEpsilon. Lane 3 is left out of the sum.
    const float length = _mm_cvtss_f32(squared);
    if (length > NuEpsilon)
        return _mm_mul_ps(v, _mm_set1_ps(NuFastReciprocalSquareRoot(length)));
    return v;
}

// Vectors are rows: x, y and z scale the first three matrix rows, and the sum is the result.
// Whatever ends up in lane 3 is dropped by Store3.
__m128 RotateLanes(const NuMatrix& m, __m128 d)
{
    const __m128 x = _mm_mul_ps(_mm_shuffle_ps(d, d, 0x00), _mm_loadu_ps(m.Data[0]));
    const __m128 y = _mm_mul_ps(_mm_shuffle_ps(d, d, 0x55), _mm_loadu_ps(m.Data[1]));
    const __m128 z = _mm_mul_ps(_mm_shuffle_ps(d, d, 0xAA), _mm_loadu_ps(m.Data[2]));
    return _mm_add_ps(_mm_add_ps(x, y), z);
}

// Row 3 holds the translation. It applies to positions only, so directions go through RotateLanes
// alone.
__m128 TransformLanes(const NuMatrix& m, __m128 p) { return _mm_add_ps(RotateLanes(m, p), _mm_loadu_ps(m.Data[3])); }

} // namespace

// Turns a parameter into two points and a fraction between them. The curve must be up to date, as
// the distance is a share of m_Length. An open curve clamps to the range 0 to 1, infinities
// included. A closed one wraps: 2.25 becomes 0.25, -0.25 becomes 0.75 and 1 becomes 0.
[[gnu::always_inline]] inline OXERROR ROXCurve::FindPlace(float parameter, Place& place)
{
    const int count = m_ControlPoints.Size();
    if (count < 2)
        return OXERR_INVALIDPARAMETER;

    // No place on the curve answers a parameter that is not a number, nor an
    // infinite one on a closed curve.
    if (std::isnan(parameter) || (!m_Open && std::isinf(parameter)))
        return OXERR_INVALIDPARAMETER;
    float u = parameter;
    if (m_Open) {
        u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
    } else {
        if (u >= 1.0f)
            u -= std::trunc(u);
        // One subtraction rather than adding 1 until positive, which never
        // ends for a large negative parameter.
        if (u < 0.0f)
            u -= std::floor(u);
    }

    float s = u * m_Length;
    // A sorted table puts the first length reaching s at the found segment's
    // end when the start's length (the one before) falls short of s.
    if (m_FoundValid && m_SearchTableValid && IsUpToDate() && m_Found.StartLength < s && s <= m_Found.EndLength) {
        // Neighbouring queries often fall on the same segment, and this answers them without a
        // search. The fraction is computed just as in SearchPlace, so both paths give the same
        // place.
        place.Start = m_Found.Start;
        place.End = m_Found.End;
        const float span = m_Found.EndLength - m_Found.StartLength;
        place.T = span != 0.0f ? (s - m_Found.StartLength) / span : 0.0f;
        return OX_OK;
    }
    return SearchPlace(s, place);
}

// With points at 0, 2 and 5 on an open curve, a distance of 3 falls between points 1 and 2 with T
// = 1/3. If the curve is closed with a total of 10, a distance of 7 is reached by no point, so the
// end becomes point 0, the start point 2, and T = (7 - 5) / (10 - 5) = 0.4.
OXERROR ROXCurve::SearchPlace(float s, Place& place)
{
    const int count = m_ControlPoints.Size();
    int end = FirstPointReaching(s);
    if (end < 0)
        end = m_Open ? count - 1 : 0;
    // The start of an open curve lies on its first segment: a segment from
    // point 0 to itself would give the same position but no tangent.
    if (m_Open && end == 0)
        end = 1;
    int start = end - 1;
    if (start < 0)
        start = m_Open ? 0 : count - 1;
    place.Start = SearchedEntry(start);
    place.End = SearchedEntry(end);
    if (!place.Start || !place.End)
        return OXERR_INVALIDPARAMETER;

    // Distance 0 on a closed curve finds point 0 as the end and the last point as the start. Being
    // short of the start's length, it is moved to the total length below, which gives T = 1 and so
    // the position of point 0.
    const float startLength = place.Start->GetLength();
    const float endLength = end == 0 ? m_Length : place.End->GetLength();
    // The closing segment of a closed curve ends at the total length.
    if (!m_Open && end == 0 && s < startLength)
        s = m_Length;
    const float span = endLength - startLength;
    place.T = span != 0.0f ? (s - startLength) / span : 0.0f;
    // The closing segment is not remembered, because its end length is the total and not the
    // length stored in its end point.
    m_FoundValid = m_SearchTableValid && IsUpToDate() && end != 0;
    if (m_FoundValid)
        m_Found = {place.Start, place.End, startLength, endLength};
    return OX_OK;
}

namespace {

// The position at a place and the direction of the curve there, not yet of
// unit length. Inlined: a position is a chain of dependent steps, which the
// processor overlaps between calls only when each call is short.
[[gnu::always_inline]] inline void PlaceLanes(ROXCurvePoint& start, ROXCurvePoint& end, float t, __m128& position, __m128& direction)
{
    const __m128 p0 = Load3(start.FittedPosition());
    const __m128 p1 = Load3(end.FittedPosition());
    if (start.IsLinear()) {
        // On a straight segment the direction is the whole step between the ends, and the same
        // step scaled by t gives the position.
        direction = _mm_sub_ps(p1, p0);
        position = _mm_add_ps(p0, _mm_mul_ps(_mm_set1_ps(t), direction));
    } else {
        const __m128 t0 = Load3(start.OutTangent());
        const __m128 t1 = Load3(end.InTangent());
        // The weights at t in lane 0 and at t + 0.01 in lane 1, each computed as Hermite computes it.
        const __m128 at = _mm_setr_ps(t, t + 0.01f, 0.0f, 0.0f);
        const __m128 at2 = _mm_mul_ps(at, at);
        const __m128 at3 = _mm_mul_ps(at2, at);
        const __m128 two = _mm_set1_ps(2.0f);
        const __m128 three = _mm_set1_ps(3.0f);
        const __m128 w0 = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(two, at3), _mm_mul_ps(three, at2)), _mm_set1_ps(1.0f));
        const __m128 w1 = _mm_add_ps(_mm_sub_ps(at3, _mm_mul_ps(two, at2)), at);
        const __m128 w2 = _mm_sub_ps(_mm_mul_ps(three, at2), _mm_mul_ps(two, at3));
        const __m128 w3 = _mm_sub_ps(at3, at2);
        const auto sum = [&](auto lane) {
            // Lane 0 gives the shuffle mask 0x00 and lane 1 gives 0x55, each copying that lane to
            // all four. The mask must be a compile-time constant, which is why the lane arrives as
            // a type and not as an ordinary argument.
            constexpr int broadcast = decltype(lane)::value * 0x55;
            __m128 value = _mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(w0, w0, broadcast), p0),
                                      _mm_mul_ps(_mm_shuffle_ps(w1, w1, broadcast), t0));
            value = _mm_add_ps(value, _mm_mul_ps(_mm_shuffle_ps(w2, w2, broadcast), p1));
            return _mm_add_ps(value, _mm_mul_ps(_mm_shuffle_ps(w3, w3, broadcast), t1));
        };
        position = sum(std::integral_constant<int, 0>());
        // The direction is the difference between two positions 0.01 apart in t, not an exact
        // derivative. At t = 1 the second one is taken at 1.01, just past the segment's end.
        direction = _mm_sub_ps(sum(std::integral_constant<int, 1>()), position);
    }
}

} // namespace

// Answers in the curve's own space. The tangent is optional, and on an error neither output is
// written.
OXERROR ROXCurve::GetLocalPos(float parameter, NuVector* position, NuVector* tangent)
{
    if (!position)
        return OXERR_INVALIDPARAMETER;
    EnsureUpToDate();
    Place place;
    const OXERROR error = FindPlace(parameter, place);
    if (error != OX_OK)
        return error;
    __m128 at, direction;
    PlaceLanes(*place.Start, *place.End, place.T, at, direction);
    *position = Store3(at);
    if (tangent)
        *tangent = Store3(NormalizedOrUnchangedLanes(direction));
    return OX_OK;
}

OXERROR ROXCurve::GetPos(float parameter, NuVector* position, NuVector* tangent)
{
    if (!position)
        return OXERR_INVALIDPARAMETER;
    EnsureUpToDate();
    Place place;
    const OXERROR error = FindPlace(parameter, place);
    if (error != OX_OK)
        return error;
    __m128 at, direction;
    PlaceLanes(*place.Start, *place.End, place.T, at, direction);
    // The direction is given unit length before the rotation and again after it, since a world
    // matrix with scale would change its length.
    const NuMatrix& world = GetWorldMatrix();
    *position = Store3(TransformLanes(world, at));
    if (tangent)
        *tangent = Store3(NormalizedOrUnchangedLanes(RotateLanes(world, NormalizedOrUnchangedLanes(direction))));
    return OX_OK;
}

// Display mesh

OXERROR ROXCurve::CreateLineMesh()
{
    const std::string name = (m_Name && *m_Name) ? std::string(m_Name) + "LineMesh" : std::string("LineMesh");
    OXObject* object =
        m_Context ? m_Context->CreateObject(OXCID_MESH, name.c_str(), IsDynamic() ? OX_CREATE_DYNAMIC : 0) : nullptr;
    OXMesh* mesh = OXMesh::Cast(object);
    if (!mesh)
        return OXERR_OUTOFMEMORY;
    mesh->ModifyObjectFlags(LineMeshObjectFlags, 0);
    SetCurrentMesh(mesh, 1);
    return OX_OK;
}

OXERROR ROXCurve::UpdateMesh()
{
    // A hidden curve gets no mesh work, and none is created for it.
    if (!IsVisible())
        return OX_OK;
    if (!GetCurrentMesh())
        CreateLineMesh();
    OXMesh* mesh = GetCurrentMesh();
    if (!mesh)
        return OXERR_NOTFOUND;
    mesh->ModifyObjectFlags(LineMeshObjectFlags, 0);

    const int count = m_ControlPoints.Size();
    if (count >= 2) {
        const OXERROR error = WriteCurveMesh(mesh);
        if (error != OX_OK)
            return error;
    } else {
        WriteFlatMesh(mesh);
    }
    // The line mesh is shown only in interface mode; in any other case, or without a context, it
    // is hidden after each rewrite.
    if (!m_Context || !m_Context->IsInInterfaceMode())
        mesh->Show(OX_HIDE);
    return OX_OK;
}

// Segments counting one line, and straight ones, give their start only;
// the others their samples at k / count.
OXERROR ROXCurve::WriteCurveMesh(OXMesh* mesh)
{
    // Works in two passes: the first fixes how many lines each segment gets, so the mesh can be
    // sized once, and the second writes the vertices. With 100 steps, splines of length 2, 3 and 5
    // get 20, 30 and 50 lines, hence 101 vertices.
    const int count = m_ControlPoints.Size();
    const int segments = SegmentCount();
    std::vector<int> lineCounts(static_cast<size_t>(segments), 0);
    const auto countLines = [&](bool splinesAsOne) {
        int lines = 0;
        for (int index = 0; index < segments; ++index) {
            Segment segment;
            if (!GetSegment(index, segment)) {
                lineCounts[static_cast<size_t>(index)] = 0;
                continue;
            }
            int segmentLines = 1;
            if (!segment.Linear && !splinesAsOne) {
                // The closing segment ends at point 0, whose stored length is 0, so its end is the
                // total length.
                const float endLength = index == count - 1 ? m_Length : Entry(index + 1)->GetLength();
                segmentLines = SplineLineCount(m_StepCount, endLength - Entry(index)->GetLength(), m_Length);
            }
            lineCounts[static_cast<size_t>(index)] = segmentLines;
            // Adding stops once the limit is passed, which keeps the sum from overflowing on a
            // curve with very many segments.
            lines = lines > MaxMeshLines ? lines : lines + segmentLines;
        }
        return lines;
    };
    // If the shares exceed the limit, splines are counted again as one line each. A curve still
    // over it is refused before the mesh is touched.
    int lines = countLines(false);
    if (lines > MaxMeshLines)
        lines = countLines(true);
    if (lines > MaxMeshLines)
        return OXERR_INVALIDPARAMETER;

    mesh->SetVertexCount(lines + 1);
    mesh->SetLineCount(lines);
    uint32_t stride = 0;
    uint8_t* positions = static_cast<uint8_t*>(mesh->GetPositionsPtr(&stride));
    int vertex = 0;
    // Vertices are stride bytes apart, so each is copied on its own. The counter advances even
    // without a buffer, and the bound protects the end of it.
    const auto write = [&](const NuVector& position) {
        if (positions && vertex <= lines)
            std::memcpy(positions + static_cast<size_t>(vertex) * stride, &position, sizeof(NuVector));
        ++vertex;
    };
    for (int index = 0; index < segments; ++index) {
        const int segmentLines = lineCounts[static_cast<size_t>(index)];
        Segment segment;
        if (segmentLines == 0 || !GetSegment(index, segment))
            continue;
        if (segment.Linear || segmentLines == 1) {
            write(segment.P0);
            continue;
        }
        // The samples stop short of the segment's end, because the next segment's start, or the
        // final vertex below, supplies that point.
        for (int sample = 0; sample < segmentLines; ++sample)
            write(Hermite(segment.P0, segment.T0, segment.P1, segment.T1,
                          static_cast<float>(sample) / static_cast<float>(segmentLines)));
    }
    // Closes the strip with the one vertex no segment writes: the last point of an open curve, or
    // point 0 again on a closed one.
    const ROXCurvePoint* last = Entry(m_Open ? count - 1 : 0);
    write(last ? last->FittedPosition() : NuVector());

    FillColors(mesh, lines + 1, 0xFF000000);
    mesh->MakeLineStrip(0, lines, 0);
    mesh->PositionsChanged();
    return OX_OK;
}

// Without a segment the mesh is a strip of step count lines at the origin.
void ROXCurve::WriteFlatMesh(OXMesh* mesh)
{
    // A negative step count becomes 0, which leaves a single vertex and no lines.
    const int lines = m_StepCount < 0 ? 0 : (m_StepCount > MaxMeshLines ? MaxMeshLines : m_StepCount);
    mesh->SetVertexCount(lines + 1);
    mesh->SetLineCount(lines);
    uint32_t stride = 0;
    uint8_t* positions = static_cast<uint8_t*>(mesh->GetPositionsPtr(&stride));
    const NuVector origin;
    if (positions)
        NuFillStructure(lines + 1, positions, stride, sizeof(NuVector), &origin);
    uint32_t uvStride = 0;
    uint8_t* uvs = static_cast<uint8_t*>(mesh->GetTextureCoordinatesPtr(&uvStride, -1));
    const float zeroUV[2] = { 0.0f, 0.0f };
    if (uvs)
        NuFillStructure(lines + 1, uvs, uvStride, sizeof(zeroUV), zeroUV);
    FillColors(mesh, lines + 1, 0);
    mesh->MakeLineStrip(0, lines, 0);
    mesh->PositionsChanged();
    mesh->UVsChanged();
}

void ROXCurve::FillColors(OXMesh* mesh, int vertexCount, uint32_t specular)
{
    uint32_t stride = 0;
    if (void* colors = mesh->GetColorsPtr(&stride))
        NuFillStructure(vertexCount, colors, stride, sizeof(uint32_t), &m_Color);
    if (void* speculars = mesh->GetSpecularColorsPtr(&stride))
        NuFillStructure(vertexCount, speculars, stride, sizeof(uint32_t), &specular);
    mesh->ColorsChanged();
}

int ROXCurve::Render(OXRenderContext* renderContext, uint32_t flags)
{
    EnsureUpToDate();
    return ROX3dEntity::Render(renderContext, flags);
}

// A curve outdated by a load or an edit has an empty display mesh until it
// is brought up to date, and the frustum test would refuse it before Render
// could: its render callbacks would never run.
int ROXCurve::IsInViewFrustum(OXRenderContext* renderContext, uint32_t flags)
{
    EnsureUpToDate();
    return ROX3dEntity::IsInViewFrustum(renderContext, flags);
}

int ROXCurve::IsInViewFrustumHierarchic(OXRenderContext* renderContext)
{
    EnsureUpToDate();
    return ROX3dEntity::IsInViewFrustumHierarchic(renderContext);
}

// Persistence

void ROXCurve::PreSave(OXFile* file, uint32_t flags)
{
    // The points go into the file along with the curve, because Save writes their own state only
    // when there is no file.
    ROX3dEntity::PreSave(file, flags);
    if (file && m_ControlPoints.Size() > 0)
        file->SaveObjects(m_ControlPoints.Begin(), m_ControlPoints.Size(), 0xFFFFFFFF);
}

OXStateChunk* ROXCurve::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = ROX3dEntity::Save(file, flags);
    // In memory, a caller that asks for none of the curve's sections gets the entity's chunk
    // alone.
    if (!file && !(flags & CurveSaveFlags))
        return base;
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    // Load reads the point list, coefficient, step count and open flag back in exactly this order.
    chunk->WriteIdentifier(MainIdentifier);
    m_ControlPoints.Save(chunk);
    chunk->WriteFloat(m_FittingCoefficient);
    chunk->WriteDword(static_cast<uint32_t>(m_StepCount));
    chunk->WriteDword(m_Open);
    if (!file) {
        // A chunk kept in memory carries the points' own state as well.
        chunk->WriteIdentifier(PointChunksIdentifier);
        chunk->WriteDword(static_cast<uint32_t>(m_ControlPoints.Size()));
        // A null entry still writes an object and a sub-chunk, so that LoadPointChunks can read
        // the data as pairs. Each point's chunk is deleted once it has been written.
        for (OXObject* point : m_ControlPoints) {
            chunk->WriteObject(point);
            OXStateChunk* pointChunk = point ? point->Save(nullptr, flags) : nullptr;
            chunk->WriteSubChunk(pointChunk);
            DeleteOXStateChunk(pointChunk);
        }
    }
    // Only a plain curve closes the chunk; a derived class has its own data to add, so here just
    // the size is brought up to date.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

OXERROR ROXCurve::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    const OXERROR error = ROX3dEntity::Load(chunk, file);
    if (error != OX_OK)
        return error;
    m_Loading = 1;
    // The current layout keeps all fields in one section, while the older one gives each its own.
    // A section that is absent leaves the present value of its fields in place.
    if (chunk->GetDataVersion() >= FirstCurrentLayoutVersion) {
        if (chunk->SeekIdentifier(MainIdentifier)) {
            m_ControlPoints.Clear();
            m_ControlPoints.Load(m_Context, chunk);
            m_FittingCoefficient = chunk->ReadFloat();
            m_StepCount = static_cast<int32_t>(chunk->ReadDword());
            m_Open = chunk->ReadDword() ? 1 : 0;
        }
        if (!file && chunk->SeekIdentifier(PointChunksIdentifier))
            LoadPointChunks(chunk);
    } else {
        if (chunk->SeekIdentifier(OlderPointsIdentifier)) {
            m_ControlPoints.Clear();
            m_ControlPoints.Load(m_Context, chunk);
        }
        if (chunk->SeekIdentifier(OlderFittingIdentifier))
            m_FittingCoefficient = chunk->ReadFloat();
        if (chunk->SeekIdentifier(OlderStepCountIdentifier))
            m_StepCount = static_cast<int32_t>(chunk->ReadDword());
        if (chunk->SeekIdentifier(OlderOpenIdentifier))
            m_Open = chunk->ReadDword() ? 1 : 0;
        if (chunk->SeekIdentifier(PointChunksIdentifier))
            LoadPointChunks(chunk);
    }
    // Nothing is recomputed here. The curve is left out of date, and the next query rebuilds it.
    Outdate();
    m_Loading = 0;
    return OX_OK;
}

// Only curve points take a chunk: the count and the ids come from the data.
void ROXCurve::LoadPointChunks(OXStateChunk* chunk)
{
    const int count = static_cast<int>(chunk->ReadDword());
    for (int index = 0; index < count; ++index) {
        // The position counts 32-bit words and the size counts bytes, hence the division by 4.
        // This ends the loop when the stored count promises more pairs than the data holds.
        if (chunk->GetCurrentPos() >= chunk->GetDataSize() / 4)
            break;
        // Both halves of the pair are read before the point is looked up, so an id that names no
        // curve point is skipped without losing the place in the chunk.
        const OX_ID id = chunk->ReadObjectID();
        OXStateChunk* pointChunk = chunk->ReadSubChunk();
        ROXCurvePoint* point = m_Context ? ROXCurvePoint::Cast(m_Context->GetObjectA(id)) : nullptr;
        if (point && pointChunk)
            point->Load(pointChunk, nullptr);
        DeleteOXStateChunk(pointChunk);
    }
}

void ROXCurve::CheckPreDeletion()
{
    ROX3dEntity::CheckPreDeletion();
    // Once the list has changed, the search table's pointers must not be used; marking the curve
    // out of date turns them off until the next update.
    if (m_ControlPoints.Check())
        Outdate();
}

int ROXCurve::GetMemoryOccupation()
{
    return ROX3dEntity::GetMemoryOccupation() + static_cast<int>(sizeof(ROXCurve) - sizeof(ROX3dEntity)) +
           m_ControlPoints.Capacity() * static_cast<int>(sizeof(OXObject*));
}

int ROXCurve::IsObjectUsed(OXObject* object, OX_CLASSID classId)
{
    if (classId == ROXCurvePoint::m_ClassID)
        return m_ControlPoints.IsHere(object) ? 1 : 0;
    return ROX3dEntity::IsObjectUsed(object, classId);
}

OXERROR ROXCurve::PrepareDependencies(OXDependenciesContext& context)
{
    const OXERROR error = ROX3dEntity::PrepareDependencies(context);
    if (error != OX_OK)
        return error;
    m_ControlPoints.Prepare(context);
    if (OXMesh* mesh = GetCurrentMesh())
        mesh->PrepareDependencies(context);
    return context.FinishPrepareDependencies(this, m_ClassID);
}

OXERROR ROXCurve::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR error = ROX3dEntity::RemapDependencies(context);
    if (error != OX_OK)
        return error;
    m_ControlPoints.Remap(context);
    // The list may now name other points, so positions, lengths and the search table have to be
    // worked out again.
    Outdate();
    return OX_OK;
}

OXERROR ROXCurve::Copy(OXObject& source, OXDependenciesContext& context)
{
    const OXERROR error = ROX3dEntity::Copy(source, context);
    if (error != OX_OK)
        return error;
    ROXCurve* curve = Cast(&source);
    if (!curve)
        return OXERR_INVALIDPARAMETER;
    // Gives the copy a line mesh of its own, so that updating one curve does not rewrite the lines
    // of the other.
    CreateLineMesh();
    // The list still names the source's points at this stage; RemapDependencies is the step that
    // redirects it.
    m_ControlPoints = curve->m_ControlPoints;
    m_Open = curve->m_Open;
    m_Length = curve->m_Length;
    m_StepCount = curve->m_StepCount;
    m_FittingCoefficient = curve->m_FittingCoefficient;
    m_Color = curve->m_Color;
    return OX_OK;
}

// Class

OXObject* ROXCurve::CreateInstance(OXContext* context) { return new (std::nothrow) ROXCurve(context); }

void ROXCurve::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, ROXCurvePoint::m_ClassID);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x1072130B, 0x1F9572BA));
}

const char* ROXCurve::GetDependencies(int, int) { return nullptr; }

int ROXCurve::GetDependenciesCount(int) { return 0; }

ROXCurve* ROXCurve::Cast(OXObject* object)
{
    // The class id is checked first, so an object of an unrelated class gives null.
    return OXIsChildClassOf(object, m_ClassID) ? OXSceneCast<ROXCurve>(object) : nullptr;
}
