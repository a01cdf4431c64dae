/*
 * Samples, edits, saves, loads, copies and compares keyframe tracks for transforms and morphing
 * meshes. Tracks of plain key records share their storage, time-sorted insertion and byte format,
 * while concrete classes supply the interpolation. Rotation and TCB tracks precompute a record per
 * pair of neighbouring keys on first use and remember the last one found; Bezier tracks store
 * derived tangents in the keys themselves. Edits to plain tracks announce themselves through
 * KeysChanged, since this derived data must not outlive the keys it came from. Morph tracks stand
 * apart: their keys own vertex arrays, and sampling fills a mesh rather than one value.
 */
#include "ROXKeyController.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "NuStridedCopy.h"

namespace {

// Sizes of the pieces of the saved byte stream. WriteKeys and ReadKeys both count with them, so
// changing one changes the format on both sides and makes data saved earlier unreadable.
constexpr int KeyCountBytes = 4;
constexpr int MorphHeaderBytes = 8;
constexpr int MorphKeyHeaderBytes = 8;
constexpr int PositionBytes = static_cast<int>(sizeof(NuVector));
constexpr int NormalBytes = static_cast<int>(sizeof(NuCompressedVector));

// First and Last mean the stored key value is used as it is; lo, hi and u are filled in just for
// Inner.
enum class Segment { First, Last, Inner };

// Where a time lies between two key times, 0 at the first; a segment of no
// duration (keys of loaded data may share a time) starts and ends at once.
float SegmentParameter(float time, float start, float end)
{
    const float duration = end - start;
    return duration > 0.0f ? (time - start) / duration : 0.0f;
}

// Where a time falls among keys of strictly increasing times: before the
// first, after the last, or between lo and hi at parameter u. A time equal to
// an inner key lands on the segment that starts at it.
template <class TimeOf>
Segment FindSegmentBy(TimeOf timeOf, int count, float time, int& lo, int& hi, float& u)
{
    if (time <= timeOf(0))
        return Segment::First;
    if (time >= timeOf(count - 1))
        return Segment::Last;
    // The search keeps timeOf(lo) <= time < timeOf(hi) and stops once the two are neighbours. With
    // times 0, 10, 20, 30 and time 10: mid 1 moves lo to 1, mid 2 moves hi to 2, and u becomes 0
    // at the start of segment 1 to 2.
    lo = 0;
    hi = count - 1;
    while (lo < hi - 1) {
        const int mid = (lo + hi) >> 1;
        if (time < timeOf(mid))
            hi = mid;
        else
            lo = mid;
    }
    u = SegmentParameter(time, timeOf(lo), timeOf(hi));
    return Segment::Inner;
}

template <class Key>
Segment FindSegment(const Key* keys, int count, float time, int& lo, int& hi, float& u)
{
    return FindSegmentBy([keys](int i) { return keys[i].Time; }, count, time, lo, hi, u);
}

// The bound is inclusive, so a threshold of 0 still accepts equal values. A NaN on either side
// never matches.
bool Within(float a, float b, float threshold) { return std::fabs(a - b) <= threshold; }

// Tests each axis on its own, not the distance: with a threshold of 1, points that differ by (1,
// 1, 1) match although they lie about 1.73 apart.
bool Within(const NuVector& a, const NuVector& b, float threshold)
{
    return Within(a.x, b.x, threshold) && Within(a.y, b.y, threshold) && Within(a.z, b.z, threshold);
}

// Compares raw components, so q and -q do not match here even though they describe the same
// rotation.
bool Within(const NuQuaternion& a, const NuQuaternion& b, float threshold)
{
    return Within(a.x, b.x, threshold) && Within(a.y, b.y, threshold) && Within(a.z, b.z, threshold) &&
           Within(a.w, b.w, threshold);
}

// Ease of the TCB families: the ease-to of the earlier key and the
// ease-from of the later one, scaled down together when they sum past one.
ROXEase EaseOf(float easeTo, float easeFrom)
{
    // Scaling keeps the two eases from claiming more than the whole segment. Eases of 0.8 and 0.8
    // sum to 1.6 and become 0.5 and 0.5, so the second is handed on as 1 - 0.5 = 0.5. Storing it
    // already subtracted saves Ease that step on each sample.
    const float sum = easeTo + easeFrom;
    if (sum > 1.0f) {
        easeTo /= sum;
        easeFrom /= sum;
    }
    return {easeTo, 1.0f - easeFrom};
}

// Maps the segment parameter through an ease.
float Ease(float u, const ROXEase& ease)
{
    if (u <= 0.0f)
        return 0.0f;
    if (u >= 1.0f)
        return 1.0f;
    // A cubic Hermite curve from 0 to 1 whose slope is OneMinusFrom at the start and To at the
    // end. With both slopes at 0.5, u = 0.5 gives 0.5 + 0.125 * 0.5 - 0.125 * 0.5 = 0.5.
    const float u2 = u * u;
    const float u3 = u2 * u;
    return (3.0f * u2 - 2.0f * u3) + (u3 - 2.0f * u2 + u) * ease.OneMinusFrom + (u3 - u2) * ease.To;
}

// The slerp midpoint of two rotations along the shorter way round: a negative dot flips b, as -b
// is the same rotation. At a dot of 0 theta is 90 degrees and both weights are about 0.707.
NuQuaternion Halfway(const NuQuaternion& a, const NuQuaternion& b)
{
    const float dot = a.Dot(b);
    const float sign = dot < 0.0f ? -1.0f : 1.0f;
    const float k = std::fabs(dot);
    float weight = 0.5f;
    // Nearly equal rotations keep the plain average, because sin(theta) approaches zero there and
    // the division would lose its meaning. This also keeps a dot that rounding pushed above 1 away
    // from acos. The average is not normalized; at a dot of 0.99 its length is still about 0.9975.
    if (1.0f - k >= 0.01f) {
        const float theta = std::acos(k);
        weight = std::sin(theta * 0.5f) / std::sin(theta);
    }
    return weight * a + (sign * weight) * b;
}

// Yields null for a null pointer or another class. A derived class passes too, which is why
// CompareKeys also compares GetType().
template <class Controller>
Controller* SameClass(OXAnimController* other)
{
    return dynamic_cast<Controller*>(other);
}

// The value at a time: the stored value of the first or last key outside the
// keys, else what `inner` makes of the segment from lo to hi at parameter u.
template <class Key, class Value, class Inner>
int EvaluateKeys(const Key* keys, int count, float time, Value Key::*value, void* result, Inner inner)
{
    // Without keys the result is left untouched and 0 tells the caller so. Otherwise result must
    // point to a Value of this track's kind; the cast below cannot check that.
    if (count <= 0)
        return 0;
    auto* out = static_cast<Value*>(result);
    int lo = 0, hi = 0;
    float u = 0.0f;
    const Segment segment = FindSegment(keys, count, time, lo, hi, u);
    switch (segment) {
    case Segment::First: *out = keys[0].*value; break;
    case Segment::Last: *out = keys[count - 1].*value; break;
    case Segment::Inner: *out = inner(lo, hi, u); break;
    }
    return 1;
}

// Equal when the other is of the same class and type with as many keys, each
// pair accepted by `match`.
template <class Controller, class Match>
int CompareKeys(const Controller& self, OXAnimController* other, float threshold, Match match)
{
    auto* same = other ? SameClass<Controller>(other) : nullptr;
    if (!same || other->GetType() != self.GetType() || other->GetKeyCount() != self.GetKeyCount())
        return 0;
    // Keys are paired by index, so both tracks must hold them in the same order.
    for (int i = 0; i < self.GetKeyCount(); ++i)
        if (!match(self.GetKeys()[i], same->GetKeys()[i], threshold))
            return 0;
    return 1;
}

// Keys sorted by time: a key at a time already held replaces it, through
// `replace`; otherwise the array grows by one around it. Returns its index.
template <class Key, class Replace>
int InsertKeyByTime(std::unique_ptr<Key[]>& keys, int32_t& count, const Key& added, Replace replace)
{
    int index = 0;
    while (index < count && keys[index].Time < added.Time)
        ++index;
    // Times must be exactly equal to count as the same key. With keys at 0, 10 and 20, adding 10
    // replaces index 1 and keeps three keys, while adding 15 inserts at index 2 and makes four.
    if (index < count && keys[index].Time == added.Time) {
        replace(keys[index]);
        return index;
    }
    // The new array is filled completely before it takes over, so a failed allocation leaves keys
    // and count as they were. It also lets added refer to an element of the old array.
    std::unique_ptr<Key[]> grown(new Key[count + 1]);
    std::copy(keys.get(), keys.get() + index, grown.get());
    grown[index] = added;
    std::copy(keys.get() + index, keys.get() + count, grown.get() + index + 1);
    keys = std::move(grown);
    ++count;
    return index;
}

// The caller must have checked the index. Removing the last remaining key leaves a null array with
// a count of 0. Elements are merely copied, so whatever a key owns through raw pointers must be
// released beforehand.
template <class Key>
void RemoveKeyAt(std::unique_ptr<Key[]>& keys, int32_t& count, int index)
{
    std::unique_ptr<Key[]> shrunk;
    if (count > 1) {
        shrunk.reset(new Key[count - 1]);
        std::copy(keys.get(), keys.get() + index, shrunk.get());
        std::copy(keys.get() + index + 1, keys.get() + count, shrunk.get() + index);
    }
    keys = std::move(shrunk);
    --count;
}

} // namespace

// The caller owns the returned controller. Null means either a type not listed here or a failed
// allocation, since nothrow new reports failure that way instead of throwing.
OXAnimController* CreateAnimController(uint32_t type, float length)
{
    switch (type) {
    case OX_LINEARPOSITION_CONTROLLER: return new (std::nothrow) ROXLinearPositionController(length);
    case OX_LINEARROTATION_CONTROLLER: return new (std::nothrow) ROXLinearRotationController(length);
    case OX_LINEARSCALE_CONTROLLER: return new (std::nothrow) ROXLinearScaleController(length);
    case OX_LINEARSCALEAXIS_CONTROLLER: return new (std::nothrow) ROXLinearScaleAxisController(length);
    case OX_TCBPOSITION_CONTROLLER: return new (std::nothrow) ROXTCBPositionController(length);
    case OX_TCBROTATION_CONTROLLER: return new (std::nothrow) ROXTCBRotationController(length);
    case OX_TCBSCALE_CONTROLLER: return new (std::nothrow) ROXTCBScaleController(length);
    case OX_TCBSCALEAXIS_CONTROLLER: return new (std::nothrow) ROXTCBScaleAxisController(length);
    case OX_BEZIERPOSITION_CONTROLLER: return new (std::nothrow) ROXBezierPositionController(length);
    case OX_BEZIERSCALE_CONTROLLER: return new (std::nothrow) ROXBezierScaleController(length);
    case OX_MORPH_CONTROLLER: return new (std::nothrow) ROXMorphController(length);
    default: return nullptr;
    }
}

// Keys of plain records.

template <class Key>
int ROXKeyArrayController<Key>::AddKey(OXAnimKey* key)
{
    if (!key)
        return -1;
    // The cast is unchecked: the caller must pass the key record that this controller stores, as
    // its full size is copied. The key itself stays with the caller.
    const Key& added = *static_cast<const Key*>(key);
    KeysChanged();
    return InsertKeyByTime(m_Keys, m_KeyCount, added, [&](Key& stored) { stored = added; });
}

template <class Key>
OXAnimKey* ROXKeyArrayController<Key>::GetKey(int index)
{
    if (index < 0 || index >= m_KeyCount)
        return nullptr;
    // Points into the array, so the pointer goes stale as soon as a key is inserted or removed, or
    // the track is loaded or cloned.
    return &m_Keys[index];
}

template <class Key>
void ROXKeyArrayController<Key>::RemoveKey(int index)
{
    if (index < 0 || index >= m_KeyCount)
        return;
    RemoveKeyAt(m_Keys, m_KeyCount, index);
    KeysChanged();
}

template <class Key>
int ROXKeyArrayController<Key>::WriteKeys(void* buffer)
{
    // A null buffer makes this a size query, so callers can ask for the size, allocate, and call
    // again. The stream is the count followed by the records exactly as they lie in memory, which
    // ties the format to the layout of Key.
    const int size = KeyCountBytes + m_KeyCount * static_cast<int>(sizeof(Key));
    if (buffer) {
        auto* bytes = static_cast<uint8_t*>(buffer);
        const int32_t count = m_KeyCount;
        std::memcpy(bytes, &count, KeyCountBytes);
        if (m_KeyCount > 0)
            std::memcpy(bytes + KeyCountBytes, m_Keys.get(), m_KeyCount * sizeof(Key));
    }
    return size;
}

template <class Key>
int ROXKeyArrayController<Key>::ReadKeys(const void* buffer, int byteSize)
{
    if (!buffer || byteSize < KeyCountBytes)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int32_t count = 0;
    std::memcpy(&count, bytes, KeyCountBytes);
    // A negative count is read as an empty track, which succeeds and returns the 4 bytes of the
    // count, whereas 0 reports failure.
    if (count < 0)
        count = 0;
    // Dividing the space left, rather than multiplying the count, avoids overflow for a huge
    // count. If a record took 16 bytes, a byteSize of 100 would allow (100 - 4) / 16 = 6 keys and
    // a count of 7 would be refused.
    if (count > (byteSize - KeyCountBytes) / static_cast<int>(sizeof(Key)))
        return 0;
    std::unique_ptr<Key[]> keys;
    if (count > 0) {
        keys.reset(new (std::nothrow) Key[count]);
        if (!keys)
            return 0;
        std::memcpy(static_cast<void*>(keys.get()), bytes + KeyCountBytes, count * sizeof(Key));
    }
    // The old keys are given up here, after the checks and the allocation, so a failed read leaves
    // the track unchanged. Loaded keys are not sorted, unlike added ones, so lookups must cope
    // with times out of order.
    m_Keys = std::move(keys);
    m_KeyCount = count;
    KeysChanged();
    return KeyCountBytes + count * static_cast<int>(sizeof(Key));
}

template <class Key>
int ROXKeyArrayController<Key>::Clone(OXAnimController* source)
{
    // Accepts any controller built on the same key record, not just one of the same concrete
    // class.
    auto* other = SameClass<ROXKeyArrayController<Key>>(source);
    if (!other)
        return 0;
    // Cloning from itself must stop here, because the reset below would destroy the keys about to
    // be copied.
    if (other == this)
        return 1;
    // Must come before the copy: the lines below size and fill the array by m_KeyCount, relying on
    // the base Clone to have taken over the source's count.
    OXAnimController::Clone(source);
    m_Keys.reset();
    if (m_KeyCount > 0) {
        m_Keys.reset(new Key[m_KeyCount]);
        std::copy(other->m_Keys.get(), other->m_Keys.get() + m_KeyCount, m_Keys.get());
    }
    KeysChanged();
    return 1;
}

// The template bodies live in this source file, so other sources can link against these
// instantiations alone. A controller for a new key record needs its own line here.
template class ROXKeyArrayController<OXPositionKey>;
template class ROXKeyArrayController<OXRotationKey>;
template class ROXKeyArrayController<OXTCBPositionKey>;
template class ROXKeyArrayController<OXTCBRotationKey>;
template class ROXKeyArrayController<OXBezierKey>;

// Segment records.

template <class Key, class Segment>
const Segment* ROXSegmentController<Key, Segment>::Segments()
{
    // Fewer than two keys form no segment. Otherwise n keys give n - 1 records, built together on
    // first request and kept until m_Segments is dropped.
    const int n = this->m_KeyCount;
    if (n < 2)
        return nullptr;
    if (!m_Segments) {
        const Key* keys = this->m_Keys.get();
        m_Segments.reset(new Segment[n - 1]);
        bool inOrder = true;
        for (int lo = 0; lo < n - 1; ++lo) {
            Segment& segment = m_Segments[lo];
            segment.Start = keys[lo].Time;
            segment.End = keys[lo + 1].Time;
            // Not in order also when a time is NaN.
            inOrder = inOrder && segment.Start <= segment.End;
            BuildSegment(lo, segment);
        }
        m_FirstTime = keys[0].Time;
        m_LastTime = keys[n - 1].Time;
        // Starting with the first segment as the last one found gives FindSegmentOf a valid record
        // from the outset, so playback from the beginning needs no search.
        m_Found = m_Segments[0];
        m_FoundIndex = 0;
        m_InOrder = inOrder;
    }
    return m_Segments.get();
}

template <class Key, class Segment>
const Segment* ROXSegmentController<Key, Segment>::FindSegmentOf(float time, float& u)
{
    // Half open, so a time on an inner key belongs to the segment starting there, just as in
    // FindSegmentBy. A segment of no duration holds no time: with keys at 0, 10, 10, 20, time 10
    // goes to the segment from the second 10 to 20 by either route.
    const auto holds = [time](const Segment& segment) { return segment.Start <= time && time < segment.End; };
    // Quick path for repeated samples within one segment. It runs before Segments() can rebuild
    // anything, so m_InOrder must be false whenever the keys have changed, or a stale m_Found
    // would be used.
    if (m_InOrder && holds(m_Found)) {
        // At the very first key the caller is to use the stored value, not an interpolated one.
        if (time <= m_FirstTime)
            return nullptr;
        u = SegmentParameter(time, m_Found.Start, m_Found.End);
        return &m_Found;
    }
    const Segment* segments = Segments();
    if (!segments || time <= m_FirstTime || time >= m_LastTime)
        return nullptr;
    // Forward playback usually moves into the next segment, so that one is tried before searching.
    // With keys at 0, 10, 20, 30 and segment 0 found last, time 12 hits segment 1 at once with u =
    // 0.2.
    int lo = m_FoundIndex + 1;
    if (!m_InOrder || lo >= this->m_KeyCount - 1 || !holds(segments[lo])) {
        // Times at or beyond the ends were ruled out above, so the returned kind is ignored and
        // just lo and u matter.
        int hi = 0;
        ::FindSegment(this->m_Keys.get(), this->m_KeyCount, time, lo, hi, u);
        // With times out of order a segment's range says nothing reliable about where a search
        // would land, so nothing is remembered and each sample searches again.
        if (!m_InOrder)
            return &segments[lo];
    }
    // A copy is kept so that the quick path needs no array lookup. The returned pointer refers to
    // it, and the next lookup may overwrite what it points to.
    m_Found = segments[lo];
    m_FoundIndex = lo;
    u = SegmentParameter(time, m_Found.Start, m_Found.End);
    return &m_Found;
}

namespace {

// The value at a time: the stored value of the first or last key outside the
// keys, else what `inner` makes of the segment at parameter u.
template <class Controller, class Key, class Value, class Inner>
int EvaluateSegments(Controller& controller, float time, Value Key::*value, void* result, Inner inner)
{
    const int count = controller.GetKeyCount();
    if (count <= 0)
        return 0;
    auto* out = static_cast<Value*>(result);
    const Key* keys = controller.GetKeys();
    float u = 0.0f;
    // No segment means a single key or a time at or beyond an end, and then the nearest end key's
    // stored value is used unchanged.
    if (const auto* segment = controller.FindSegmentOf(time, u))
        *out = inner(*segment, u);
    else
        *out = keys[count == 1 || time <= keys[0].Time ? 0 : count - 1].*value;
    return 1;
}

} // namespace

template class ROXSegmentController<OXRotationKey, ROXRotationSegment>;
template class ROXSegmentController<OXTCBPositionKey, ROXTCBPositionSegment>;
template class ROXSegmentController<OXTCBRotationKey, ROXTCBRotationSegment>;

// Linear family.

int ROXLinearPositionController::Evaluate(float time, void* result)
{
    const OXPositionKey* keys = m_Keys.get();
    // A straight blend needs nothing prepared, so this track reads its keys directly and keeps no
    // segment records.
    return EvaluateKeys(keys, m_KeyCount, time, &OXPositionKey::Value, result, [keys](int lo, int hi, float u) {
        return keys[lo].Value + u * (keys[hi].Value - keys[lo].Value);
    });
}

int ROXLinearPositionController::Compare(OXAnimController* other, float threshold)
{
    return CompareKeys(*this, other, threshold, [](const OXPositionKey& a, const OXPositionKey& b, float within) {
        return Within(a.Time, b.Time, within) && Within(a.Value, b.Value, within);
    });
}

// Prepares what depends on the two rotations alone, leaving Evaluate a single slerp by u.
void ROXLinearRotationController::BuildSegment(int lo, ROXRotationSegment& segment) const
{
    segment.Arc = QuaternionArc(m_Keys[lo].Rotation, m_Keys[lo + 1].Rotation);
}

int ROXLinearRotationController::Evaluate(float time, void* result)
{
    return EvaluateSegments(*this, time, &OXRotationKey::Rotation, result,
                            [](const ROXRotationSegment& segment, float u) { return QuaternionSlerp(u, segment.Arc); });
}

int ROXLinearRotationController::Compare(OXAnimController* other, float threshold)
{
    return CompareKeys(*this, other, threshold, [](const OXRotationKey& a, const OXRotationKey& b, float within) {
        return Within(a.Time, b.Time, within) && Within(a.Rotation, b.Rotation, within);
    });
}

// TCB family.

namespace {

// These shape the curve between keys, so they must agree exactly; the threshold of Compare applies
// to times and values alone.
template <class Key>
bool SameTCBParameters(const Key& a, const Key& b)
{
    return a.Tension == b.Tension && a.Continuity == b.Continuity && a.Bias == b.Bias && a.EaseTo == b.EaseTo &&
           a.EaseFrom == b.EaseFrom;
}

} // namespace

namespace {

struct TCBTangents {
    NuVector Arriving;
    NuVector Leaving;
};

// The tangents of key i of n >= 2 from its tension, continuity and bias.
TCBTangents TangentsOf(const OXTCBPositionKey* keys, int n, int i)
{
    const OXTCBPositionKey& key = keys[i];
    NuVector back;
    NuVector forward;
    // An end key has one neighbour, so its single difference serves as both sides. With zero
    // tension, continuity and bias the tangent is then that difference itself.
    if (i == 0) {
        back = forward = keys[1].Value - keys[0].Value;
    } else if (i == n - 1) {
        back = forward = keys[n - 1].Value - keys[n - 2].Value;
    } else {
        back = key.Value - keys[i - 1].Value;
        forward = keys[i + 1].Value - key.Value;
    }
    const float t = 1.0f - key.Tension;
    const float c = key.Continuity;
    const float b = key.Bias;
    // The Kochanek-Bartels weights, without regard to key spacing in time. With all three at 0 and
    // values 0, 10, 30, the middle key gets 0.5 * 10 + 0.5 * 20 = 15 both ways. Tension 1 flattens
    // both tangents to zero; continuity 1 makes the arriving one 10 and the leaving one 20, a
    // corner.
    return {(t * (1.0f + c) * (1.0f + b) * 0.5f) * back + (t * (1.0f - c) * (1.0f - b) * 0.5f) * forward,
            (t * (1.0f - c) * (1.0f + b) * 0.5f) * back + (t * (1.0f + c) * (1.0f - b) * 0.5f) * forward};
}

// The squad's control quaternion of key i of n >= 2.
NuQuaternion ControlOf(const OXTCBRotationKey* keys, int n, int i)
{
    // An inner key takes the midpoint of its two neighbours; an end key lacks one and takes the
    // midpoint between itself and the other.
    if (i == 0)
        return Halfway(keys[0].Rotation, keys[1].Rotation);
    if (i == n - 1)
        return Halfway(keys[n - 2].Rotation, keys[n - 1].Rotation);
    return Halfway(keys[i - 1].Rotation, keys[i + 1].Rotation);
}

} // namespace

// Tangents look one key past each end of the segment, so a key's value can reach up to four
// segments. That is why an edit has to discard all the records, not just the two that touch the
// key.
void ROXTCBPositionController::BuildSegment(int lo, ROXTCBPositionSegment& segment) const
{
    const OXTCBPositionKey* keys = m_Keys.get();
    segment.Ease = EaseOf(keys[lo].EaseTo, keys[lo + 1].EaseFrom);
    segment.From = keys[lo].Value;
    segment.To = keys[lo + 1].Value;
    segment.Leaving = TangentsOf(keys, m_KeyCount, lo).Leaving;
    segment.Arriving = TangentsOf(keys, m_KeyCount, lo + 1).Arriving;
}

int ROXTCBPositionController::Evaluate(float time, void* result)
{
    auto inner = [](const ROXTCBPositionSegment& segment, float u) {
        const float s = Ease(u, segment.Ease);
        const float s2 = s * s;
        const float s3 = s2 * s;
        // The Hermite basis: at s = 0 just From counts, at s = 1 just To. At s = 0.5 the weights
        // are 0.5, 0.5, 0.125 and -0.125, so From 0, To 10, Leaving 10 and Arriving 15 give 5 +
        // 1.25 - 1.875 = 4.375.
        return (2.0f * s3 - 3.0f * s2 + 1.0f) * segment.From + (3.0f * s2 - 2.0f * s3) * segment.To +
               (s3 - 2.0f * s2 + s) * segment.Leaving + (s3 - s2) * segment.Arriving;
    };
    return EvaluateSegments(*this, time, &OXTCBPositionKey::Value, result, inner);
}

int ROXTCBPositionController::Compare(OXAnimController* other, float threshold)
{
    auto match = [](const OXTCBPositionKey& a, const OXTCBPositionKey& b, float within) {
        return SameTCBParameters(a, b) && Within(a.Time, b.Time, within) && Within(a.Value, b.Value, within);
    };
    return CompareKeys(*this, other, threshold, match);
}

// Prepares two arcs, one through the keys and one through their controls, so that sampling does
// not revisit the neighbouring keys.
void ROXTCBRotationController::BuildSegment(int lo, ROXTCBRotationSegment& segment) const
{
    const OXTCBRotationKey* keys = m_Keys.get();
    segment.Ease = EaseOf(keys[lo].EaseTo, keys[lo + 1].EaseFrom);
    segment.Keys = QuaternionArc(keys[lo].Rotation, keys[lo + 1].Rotation);
    segment.Controls = QuaternionArc(ControlOf(keys, m_KeyCount, lo), ControlOf(keys, m_KeyCount, lo + 1));
}

int ROXTCBRotationController::Evaluate(float time, void* result)
{
    auto inner = [](const ROXTCBRotationSegment& segment, float u) {
        const float s = Ease(u, segment.Ease);
        const NuQuaternion between = QuaternionSlerp(s, segment.Keys);
        const NuQuaternion control = QuaternionSlerp(s, segment.Controls);
        // The pull towards the control arc is 0 at both ends and peaks at 0.5 for s = 0.5, so the
        // curve still meets the keys exactly while bending between them.
        return QuaternionSlerp(2.0f * s * (1.0f - s), between, control);
    };
    return EvaluateSegments(*this, time, &OXTCBRotationKey::Rotation, result, inner);
}

int ROXTCBRotationController::Compare(OXAnimController* other, float threshold)
{
    auto match = [](const OXTCBRotationKey& a, const OXTCBRotationKey& b, float within) {
        return SameTCBParameters(a, b) && Within(a.Time, b.Time, within) && Within(a.Rotation, b.Rotation, within);
    };
    return CompareKeys(*this, other, threshold, match);
}

// Bezier family.

namespace {

struct SmoothTangents {
    NuVector In;
    NuVector Out;
};

// The automatic tangents of an inner key from its neighbours.
SmoothTangents ComputeSmooth(const OXBezierKey* keys, int i)
{
    const NuVector back = keys[i].Value - keys[i - 1].Value;
    const NuVector forward = keys[i + 1].Value - keys[i].Value;
    float f = back.Magnitude();
    float g = forward.Magnitude();
    // A neighbour with the same value gives a zero difference and a length of 0. Using 1 instead
    // keeps the divisions below finite, and w stays strictly between 0 and 1: lengths 3 and 1 give
    // 0.75.
    if (f == 0.0f)
        f = 1.0f;
    if (g == 0.0f)
        g = 1.0f;
    const float w = f / (f + g);
    return {(w / f) * back - ((1.0f - w) / g) * forward, ((1.0f - w) / f) * back + (w / g) * forward};
}

} // namespace

// Rewrites tangents in the stored keys according to each key's modes. It reads just the
// neighbours' values, never their tangents, so the order of the loop does not matter.
void ROXBezierPositionController::ComputeTangents()
{
    const int n = m_KeyCount;
    // A lone key has no segment for tangents to shape, so both are cleared whatever their mode,
    // custom included.
    if (n == 1) {
        m_Keys[0].InTangent = NuVector();
        m_Keys[0].OutTangent = NuVector();
        return;
    }
    for (int i = 0; i < n; ++i) {
        OXBezierKey& key = m_Keys[i];
        const bool first = i == 0;
        const bool last = i == n - 1;
        const bool inner = !first && !last;
        const SmoothTangents smooth = inner ? ComputeSmooth(m_Keys.get(), i) : SmoothTangents{};
        const NuVector span = inner ? m_Keys[i + 1].Value - m_Keys[i - 1].Value : NuVector();

        switch (key.GetInTangentMode()) {
        case OX_BEZIER_TANGENT_CUSTOM: break;
        case OX_BEZIER_TANGENT_FLATENDS:
            // The first key keeps the in-tangent it already has, as no segment arrives there; the
            // out-tangent of the last key is treated likewise below.
            if (!first)
                key.InTangent = NuVector();
            break;
        case OX_BEZIER_TANGENT_ZERO:
        case OX_BEZIER_TANGENT_FLAT: key.InTangent = NuVector(); break;
        case OX_BEZIER_TANGENT_SPAN:
            // Negated because Evaluate adds the in-tangent to the key's value to reach the control
            // point before it. End keys have no span and keep what they hold.
            if (inner)
                key.InTangent = -span;
            break;
        default: key.InTangent = smooth.In; break;
        }

        switch (key.GetOutTangentMode()) {
        case OX_BEZIER_TANGENT_CUSTOM: break;
        case OX_BEZIER_TANGENT_FLATENDS:
            if (!last)
                key.OutTangent = NuVector();
            break;
        case OX_BEZIER_TANGENT_ZERO:
        case OX_BEZIER_TANGENT_FLAT: key.OutTangent = NuVector(); break;
        case OX_BEZIER_TANGENT_SPAN:
            if (inner)
                key.OutTangent = span;
            break;
        default: key.OutTangent = smooth.Out; break;
        }
    }
}

void ROXBezierScaleController::ComputeTangents()
{
    const int n = m_KeyCount;
    if (n == 1) {
        m_Keys[0].InTangent = NuVector();
        m_Keys[0].OutTangent = NuVector();
        return;
    }
    // Differs from the position rules: end keys are cleared in any mode but custom, and the span
    // mode has no case of its own, so inner keys using it get the smooth tangent.
    auto tangent = [](uint32_t mode, bool end, const NuVector& smooth, NuVector& stored) {
        if (mode == OX_BEZIER_TANGENT_CUSTOM)
            return;
        if (end || mode == OX_BEZIER_TANGENT_FLATENDS || mode == OX_BEZIER_TANGENT_ZERO ||
            mode == OX_BEZIER_TANGENT_FLAT)
            stored = NuVector();
        else
            stored = smooth;
    };
    for (int i = 0; i < n; ++i) {
        OXBezierKey& key = m_Keys[i];
        const bool end = i == 0 || i == n - 1;
        const SmoothTangents smooth = end ? SmoothTangents{} : ComputeSmooth(m_Keys.get(), i);
        tangent(key.GetInTangentMode(), end, smooth.In, key.InTangent);
        tangent(key.GetOutTangentMode(), end, smooth.Out, key.OutTangent);
    }
}

int ROXBezierPositionController::Evaluate(float time, void* result)
{
    // Tangents are computed on the first sample after a change and written into the keys, so bytes
    // saved by WriteKeys can differ before and after that sample.
    if (m_KeyCount > 0 && !m_TangentsValid) {
        ComputeTangents();
        m_TangentsValid = 1;
    }
    const OXBezierKey* keys = m_Keys.get();
    return EvaluateKeys(keys, m_KeyCount, time, &OXBezierKey::Value, result, [keys](int lo, int hi, float u) {
        const OXBezierKey& a = keys[lo];
        const OXBezierKey& b = keys[hi];
        // A cubic Bezier with control points a, a + out, b + in and b; tangents are offsets from
        // their keys. With a = 0, out = 4, b = 8 and in = -4, u = 0.5 gives 0.375 * 4 + 0.375 * 4
        // + 0.125 * 8 = 4.
        const float v = 1.0f - u;
        return (v * v * v) * a.Value + (3.0f * v * v * u) * (a.Value + a.OutTangent) +
               (3.0f * v * u * u) * (b.Value + b.InTangent) + (u * u * u) * b.Value;
    });
}

int ROXBezierPositionController::Compare(OXAnimController* other, float threshold)
{
    return CompareKeys(*this, other, threshold, [](const OXBezierKey& a, const OXBezierKey& b, float within) {
        if (a.TangentModes != b.TangentModes)
            return false;
        // Just custom tangents are compared, and exactly. The others follow from values and modes
        // and may not have been computed yet on one side.
        if (a.GetInTangentMode() == OX_BEZIER_TANGENT_CUSTOM && !(a.InTangent == b.InTangent))
            return false;
        if (a.GetOutTangentMode() == OX_BEZIER_TANGENT_CUSTOM && !(a.OutTangent == b.OutTangent))
            return false;
        return Within(a.Time, b.Time, within) && Within(a.Value, b.Value, within);
    });
}

// Morph controller.

ROXMorphController::~ROXMorphController() { FreeKeys(); }

// Keys hold their vertex arrays through raw pointers, so these must be deleted before the key
// array goes. The count is reset with them, making a second call harmless.
void ROXMorphController::FreeKeys()
{
    for (int i = 0; i < m_KeyCount; ++i) {
        delete[] m_Keys[i].Positions;
        delete[] m_Keys[i].Normals;
    }
    m_Keys.reset();
    m_KeyCount = 0;
}

// A morph track has no single value to return, so this reports failure; EvaluateVertices does the
// sampling.
int ROXMorphController::Evaluate(float, void*) { return 0; }

OXAnimKey* ROXMorphController::GetKey(int index)
{
    if (index < 0 || index >= m_KeyCount)
        return nullptr;
    return &m_Keys[index];
}

// Takes over the key's arrays by copying the pointers. They must come from new[], hold at least
// m_VertexCount elements each, and not be deleted by the caller afterwards. The second argument
// has no effect.
int ROXMorphController::AddKeyEx(OXMorphKey* key, int)
{
    if (!key)
        return -1;
    return InsertKeyByTime(m_Keys, m_KeyCount, *key, [key](OXMorphKey& stored) {
        // A caller may pass back the arrays a stored key already uses; deleting them here would
        // leave the new key pointing at freed memory.
        if (stored.Positions != key->Positions)
            delete[] stored.Positions;
        if (stored.Normals != key->Normals)
            delete[] stored.Normals;
        stored = *key;
    });
}

int ROXMorphController::AddKey(float time, int allocateNormals)
{
    OXMorphKey key;
    key.Time = time;
    // The vertex count must be set beforehand for the key to get arrays. They are not filled here;
    // the returned index lets the caller reach the key through GetKey and do so.
    if (m_VertexCount > 0) {
        key.Positions = new NuVector[m_VertexCount];
        if (allocateNormals)
            key.Normals = new NuCompressedVector[m_VertexCount];
    }
    return AddKeyEx(&key, allocateNormals);
}

void ROXMorphController::RemoveKey(int index)
{
    if (index < 0 || index >= m_KeyCount)
        return;
    // RemoveKeyAt would merely drop these pointers, so the arrays are deleted first.
    delete[] m_Keys[index].Positions;
    delete[] m_Keys[index].Normals;
    RemoveKeyAt(m_Keys, m_KeyCount, index);
}

void ROXMorphController::CopyKeyVertices(const OXMorphKey& key, int count, void* positions, uint32_t stride,
                                         NuCompressedVector* normals) const
{
    // An array missing on either side is skipped and the destination keeps its contents. A stride
    // equal to one vector means packed positions and allows one block copy; normals are always
    // packed.
    if (key.Positions && positions) {
        if (stride == sizeof(NuVector))
            std::memcpy(positions, key.Positions, count * sizeof(NuVector));
        else
            NuCopyStructure(count, positions, stride, sizeof(NuVector), key.Positions, sizeof(NuVector));
    }
    if (key.Normals && normals)
        std::memcpy(normals, key.Normals, count * sizeof(NuCompressedVector));
}

int ROXMorphController::EvaluateVertices(float time, int count, void* positions, uint32_t stride,
                                         NuCompressedVector* normals)
{
    // The keys hold VertexCount vertices; a larger count would read past them.
    count = std::min(count, m_VertexCount);
    if (m_KeyCount <= 0 || count < 1)
        return 0;
    int index = 0;
    // Finds the first key not earlier than the time, which becomes the later of the pair. With
    // keys at 0, 10, 20 and time 15, index is 2 and u is 0.5; a time exactly on key 1 gives index
    // 1 and u = 1.
    while (index < m_KeyCount && m_Keys[index].Time < time)
        ++index;
    if (index == m_KeyCount) {
        CopyKeyVertices(m_Keys[m_KeyCount - 1], count, positions, stride, normals);
        return 1;
    }
    if (index == 0) {
        CopyKeyVertices(m_Keys[0], count, positions, stride, normals);
        return 1;
    }
    const OXMorphKey& a = m_Keys[index - 1];
    const OXMorphKey& b = m_Keys[index];
    const float u = SegmentParameter(time, a.Time, b.Time);
    // Blends just when both keys have the array. The result is 1 even if nothing was written, so
    // callers cannot tell from it whether positions or normals were filled.
    if (positions && a.Positions && b.Positions) {
        auto* out = static_cast<uint8_t*>(positions);
        // Stride counts bytes, so positions can sit inside larger vertex records. The copy by
        // memcpy makes no demand on their alignment.
        for (int i = 0; i < count; ++i, out += stride) {
            const NuVector value = a.Positions[i] + u * (b.Positions[i] - a.Positions[i]);
            std::memcpy(out, &value, sizeof(NuVector));
        }
    }
    if (normals && a.Normals && b.Normals) {
        for (int i = 0; i < count; ++i) {
            const NuCompressedVector& na = a.Normals[i];
            const NuCompressedVector& nb = b.Normals[i];
            // Each component is blended by itself and the cast drops the fraction towards zero: 0
            // and 5 at u = 0.5 give 2.5, stored as 2.
            normals[i].Elevation = static_cast<int16_t>(na.Elevation + u * (nb.Elevation - na.Elevation));
            normals[i].Heading = static_cast<int16_t>(na.Heading + u * (nb.Heading - na.Heading));
        }
    }
    return 1;
}

// Resizes the arrays of each key, keeping the leading vertices: going from 5 to 3 keeps the first
// three, from 3 to 5 leaves the last two for the caller to fill. A positive count gives positions
// even to keys that had none, but normals just where they existed. Zero frees both.
void ROXMorphController::SetMorphVertexCount(int count)
{
    if (count == m_VertexCount)
        return;
    const int kept = count < m_VertexCount ? count : m_VertexCount;
    for (int i = 0; i < m_KeyCount; ++i) {
        OXMorphKey& key = m_Keys[i];
        NuVector* positions = nullptr;
        NuCompressedVector* normals = nullptr;
        if (count > 0) {
            positions = new NuVector[count];
            if (key.Positions && kept > 0)
                std::copy(key.Positions, key.Positions + kept, positions);
            if (key.Normals && m_VertexCount > 0) {
                normals = new NuCompressedVector[count];
                if (kept > 0)
                    std::copy(key.Normals, key.Normals + kept, normals);
            }
        }
        delete[] key.Positions;
        delete[] key.Normals;
        key.Positions = positions;
        key.Normals = normals;
    }
    m_VertexCount = count;
}

// Moves old vertex i to slot newIndex[i] in each key. An index outside the new range drops the
// vertex, and if two share a slot the later one wins. With count 3 and indices 2, -1, 0, vertex 0
// goes to slot 2, vertex 1 is dropped and vertex 2 goes to slot 0.
void ROXMorphController::RemapVertices(const int32_t* newIndex, int indexCount, int count)
{
    count = std::max(count, 0);
    // Bounds the loop by both the index table and the old arrays, whichever is shorter.
    const int mapped = std::min(indexCount, m_VertexCount);
    auto remap = [&](auto* old) {
        using Element = std::remove_pointer_t<decltype(old)>;
        if (!old || count == 0)
            return static_cast<Element*>(nullptr);
        // The parentheses value-initialize the array, so slots that no old vertex reaches do not
        // hold leftover memory.
        auto* moved = new Element[count]();
        for (int i = 0; i < mapped; ++i)
            if (newIndex[i] >= 0 && newIndex[i] < count)
                moved[newIndex[i]] = old[i];
        return moved;
    };
    for (int i = 0; i < m_KeyCount; ++i) {
        OXMorphKey& key = m_Keys[i];
        NuVector* positions = remap(key.Positions);
        NuCompressedVector* normals = remap(key.Normals);
        delete[] key.Positions;
        delete[] key.Normals;
        key.Positions = positions;
        key.Normals = normals;
    }
    m_VertexCount = count;
}

int ROXMorphController::WriteKeys(void* buffer)
{
    const int vertices = m_VertexCount > 0 ? m_VertexCount : 0;
    int size = MorphHeaderBytes;
    // With two keys of 10 vertices, one having normals, and sizes of 12 and 4 bytes, this would
    // give 8 + (8 + 120 + 40) + (8 + 120) = 304. The write loop below must advance by the same
    // amounts.
    for (int i = 0; i < m_KeyCount; ++i)
        size += MorphKeyHeaderBytes + vertices * PositionBytes + (m_Keys[i].Normals ? vertices * NormalBytes : 0);
    if (!buffer)
        return size;
    auto* out = static_cast<uint8_t*>(buffer);
    auto writeWord = [&out](const void* word) {
        std::memcpy(out, word, 4);
        out += 4;
    };
    writeWord(&m_KeyCount);
    writeWord(&m_VertexCount);
    for (int i = 0; i < m_KeyCount; ++i) {
        const OXMorphKey& key = m_Keys[i];
        const int32_t hasNormals = key.Normals ? 1 : 0;
        writeWord(&key.Time);
        writeWord(&hasNormals);
        // A key without positions still writes its block, which the reader expects.
        if (key.Positions)
            std::memcpy(out, key.Positions, vertices * PositionBytes);
        else
            std::memset(out, 0, vertices * PositionBytes);
        out += vertices * PositionBytes;
        if (key.Normals) {
            std::memcpy(out, key.Normals, vertices * NormalBytes);
            out += vertices * NormalBytes;
        }
    }
    return size;
}

int ROXMorphController::ReadKeys(const void* buffer, int byteSize)
{
    if (!buffer || byteSize < MorphHeaderBytes)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int32_t keyCount = 0;
    int32_t vertexCount = 0;
    std::memcpy(&keyCount, bytes, 4);
    std::memcpy(&vertexCount, bytes + 4, 4);
    if (vertexCount < 0)
        vertexCount = 0;
    if (keyCount <= 0) {
        FreeKeys();
        m_VertexCount = vertexCount;
        return MorphHeaderBytes;
    }
    // Measure the keys first, so that data shorter than announced changes nothing.
    const int64_t positionBytes = static_cast<int64_t>(vertexCount) * PositionBytes;
    // Computed in 64 bits because a large vertex count read from the data could overflow an int
    // once multiplied.
    const int64_t normalBytes = static_cast<int64_t>(vertexCount) * NormalBytes;
    int64_t offset = MorphHeaderBytes;
    for (int i = 0; i < keyCount; ++i) {
        // A key needs at least its header, so a wildly large key count fails here before an array
        // of that size is requested.
        if (offset + MorphKeyHeaderBytes + positionBytes > byteSize)
            return 0;
        int32_t hasNormals = 0;
        std::memcpy(&hasNormals, bytes + offset + 4, 4);
        offset += MorphKeyHeaderBytes + positionBytes;
        // Exactly 1 means normals follow; any other flag means none. The filling loop below must
        // use the same test, or it would lose step with the sizes measured here.
        if (hasNormals == 1) {
            if (offset + normalBytes > byteSize)
                return 0;
            offset += normalBytes;
        }
    }
    FreeKeys();
    m_VertexCount = vertexCount;
    m_Keys.reset(new OXMorphKey[keyCount]);
    const uint8_t* in = bytes + MorphHeaderBytes;
    for (int i = 0; i < keyCount; ++i) {
        OXMorphKey& key = m_Keys[i];
        int32_t hasNormals = 0;
        std::memcpy(&key.Time, in, 4);
        std::memcpy(&hasNormals, in + 4, 4);
        in += MorphKeyHeaderBytes;
        key.Positions = new NuVector[vertexCount > 0 ? vertexCount : 1];
        std::memcpy(static_cast<void*>(key.Positions), in, positionBytes);
        in += positionBytes;
        if (hasNormals == 1) {
            key.Normals = new NuCompressedVector[vertexCount > 0 ? vertexCount : 1];
            std::memcpy(static_cast<void*>(key.Normals), in, normalBytes);
            in += normalBytes;
        }
    }
    // Set last: FreeKeys left the count at 0, so it does not announce keys before they are filled.
    m_KeyCount = keyCount;
    // The cast cannot overflow, as the checks above kept offset within byteSize.
    return static_cast<int>(offset);
}

int ROXMorphController::Compare(OXAnimController* other, float threshold)
{
    auto* same = other ? SameClass<ROXMorphController>(other) : nullptr;
    if (!same || other->GetType() != m_Type || other->GetKeyCount() != m_KeyCount ||
        same->m_VertexCount != m_VertexCount)
        return 0;
    const int vertices = m_VertexCount > 0 ? m_VertexCount : 0;
    for (int i = 0; i < m_KeyCount; ++i) {
        const OXMorphKey& a = m_Keys[i];
        const OXMorphKey& b = same->m_Keys[i];
        if (!Within(a.Time, b.Time, threshold))
            return 0;
        // The threshold covers key times alone; vertex data is compared byte for byte, so even 0.0
        // and -0.0 count as different.
        if (a.Positions &&
            (!b.Positions || std::memcmp(a.Positions, b.Positions, vertices * sizeof(NuVector)) != 0))
            return 0;
        if (a.Normals &&
            (!b.Normals || std::memcmp(a.Normals, b.Normals, vertices * sizeof(NuCompressedVector)) != 0))
            return 0;
    }
    return 1;
}

int ROXMorphController::Clone(OXAnimController* source)
{
    auto* other = SameClass<ROXMorphController>(source);
    if (!other || other == this)
        return other ? 1 : 0;
    // Has to precede the base Clone: FreeKeys walks m_KeyCount to find the arrays to delete, and
    // the code below expects that call to replace the count with the source's.
    FreeKeys();
    OXAnimController::Clone(source);
    m_VertexCount = other->m_VertexCount;
    if (m_KeyCount > 0) {
        m_Keys.reset(new OXMorphKey[m_KeyCount]);
        for (int i = 0; i < m_KeyCount; ++i) {
            const OXMorphKey& from = other->m_Keys[i];
            OXMorphKey& to = m_Keys[i];
            to.Time = from.Time;
            if (m_VertexCount <= 0)
                continue;
            // Each key gets arrays of its own, because both controllers delete theirs and sharing
            // would free them twice. An array missing in the source stays missing.
            if (from.Positions) {
                to.Positions = new NuVector[m_VertexCount];
                std::copy(from.Positions, from.Positions + m_VertexCount, to.Positions);
            }
            if (from.Normals) {
                to.Normals = new NuCompressedVector[m_VertexCount];
                std::copy(from.Normals, from.Normals + m_VertexCount, to.Normals);
            }
        }
    }
    return 1;
}
