/*
 * Computes the expected value of a key channel at a given time, as a yardstick for the real
 * controllers. An Evaluate overload is chosen by key type; it prepares tangents or control
 * rotations where the type needs them, then Held finds the segment and either returns an end key
 * or calls the overload's own interpolation. Key lists must not be empty and must be in increasing
 * time order. Nothing is cached: tangents are worked out anew on each call.
 */
#pragma once
// The value of key controllers, computed here in double precision from the
// rules the controllers follow, their quirks included (a plain blend of close
// rotations, the ease without ease keys, the Bezier tangent modes), with glm.
#include "OXAnimController.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/spline.hpp>

#include <cmath>
#include <vector>

namespace KeyReference {

using dvec3 = glm::dvec3;
using dquat = glm::dquat;

inline dvec3 ToGlm(const NuVector& v) { return dvec3(v.x, v.y, v.z); }
inline dquat ToGlm(const NuQuaternion& q) { return dquat(q.w, q.x, q.y, q.z); }

// The segment of a time among increasing key times; Lo is -1 before the
// first key and -2 after the last.
struct Segment {
    // Indices of the keys on either side when not negative, with Hi equal to Lo + 1. U is the
    // fraction of the way between them.
    int Lo = -1;
    int Hi = -1;
    double U = 0.0;
};

template <class Key>
Segment FindSegment(const std::vector<Key>& keys, float time)
{
    const int n = static_cast<int>(keys.size());
    // The end tests include equality, so the search below runs just for times strictly inside the
    // range and with at least two keys.
    if (time <= keys[0].Time)
        return {-1, -1, 0.0};
    if (time >= keys[n - 1].Time)
        return {-2, -2, 0.0};
    int lo = 0, hi = n - 1;
    // Keeps keys[lo].Time <= time < keys[hi].Time. For keys at 0, 10, 20, 30 and time 15, lo moves
    // to 1, then hi to 2, and U is 5 / 10 = 0.5. A time exactly on an inner key makes that key lo,
    // with U = 0.
    while (lo < hi - 1) {
        const int mid = (lo + hi) / 2;
        if (time < keys[mid].Time)
            hi = mid;
        else
            lo = mid;
    }
    return {lo, hi,
            (static_cast<double>(time) - keys[lo].Time) / (static_cast<double>(keys[hi].Time) - keys[lo].Time)};
}

// Spherical interpolation along the shorter arc, and a plain blend, not
// renormalised, for keys closer than 0.01 in 1 - |cos|.
inline dquat Slerp(double t, const dquat& a, const dquat& b)
{
    // A rotation and its negated quaternion are the same, so a negative dot means the other sign
    // of b is nearer; flipping it gives the shorter arc.
    const double d = glm::dot(a, b);
    const double sign = d < 0.0 ? -1.0 : 1.0;
    const double k = std::fabs(d);
    // Beyond a cosine of 0.99 the blend takes over, which also avoids dividing by a sine near 0.
    // The result is slightly shorter than unit length, and callers must not normalise it if they
    // want to match.
    if (1.0 - k < 0.01)
        return (1.0 - t) * a + (sign * t) * b;
    const double theta = std::acos(k);
    return (std::sin((1.0 - t) * theta) / std::sin(theta)) * a + (sign * std::sin(t * theta) / std::sin(theta)) * b;
}

inline dquat Halfway(const dquat& a, const dquat& b)
{
    // Same sign and threshold rules as Slerp at t = 0.5, where both weights are equal. At theta =
    // 60 degrees the weight is 0.5 / 0.866, about 0.577.
    const double d = glm::dot(a, b);
    const double sign = d < 0.0 ? -1.0 : 1.0;
    const double k = std::fabs(d);
    double weight = 0.5;
    if (1.0 - k >= 0.01) {
        const double theta = std::acos(k);
        weight = std::sin(theta / 2.0) / std::sin(theta);
    }
    return weight * a + (sign * weight) * b;
}

inline double Ease(double u, double easeTo, double easeFrom)
{
    if (u <= 0.0)
        return 0.0;
    if (u >= 1.0)
        return 1.0;
    // Ease amounts that add up to more than 1 are scaled to a sum of 1: 0.9 and 0.6 become 0.6 and
    // 0.4.
    if (easeTo + easeFrom > 1.0) {
        const double sum = easeTo + easeFrom;
        easeTo /= sum;
        easeFrom /= sum;
    }
    // A Hermite curve from 0 to 1 with start slope 1 - easeFrom and end slope easeTo. With both at
    // 0 it is not linear: u = 0.5 gives 0.5 + 0.125 = 0.625.
    return (3 * u * u - 2 * u * u * u) + (u * u * u - 2 * u * u + u) * (1.0 - easeFrom) + (u * u * u - u * u) * easeTo;
}

// The held value outside the keys, else what `inner` makes of the segment.
template <class Key, class Value, class Inner>
Value Held(const std::vector<Key>& keys, float time, Value (*convert)(const Key&), Inner inner)
{
    // The key type is fixed by the vector, which picks the right ValueOf overload for convert.
    // Outside the keys the end value is returned without calling inner, so inner may index with Lo
    // and Hi freely.
    const Segment segment = FindSegment(keys, time);
    if (segment.Lo == -1)
        return convert(keys.front());
    if (segment.Lo == -2)
        return convert(keys.back());
    return inner(segment);
}

inline dvec3 ValueOf(const OXPositionKey& key) { return ToGlm(key.Value); }
inline dquat ValueOf(const OXRotationKey& key) { return ToGlm(key.Rotation); }
inline dvec3 ValueOf(const OXTCBPositionKey& key) { return ToGlm(key.Value); }
inline dquat ValueOf(const OXTCBRotationKey& key) { return ToGlm(key.Rotation); }
inline dvec3 ValueOf(const OXBezierKey& key) { return ToGlm(key.Value); }

inline dvec3 Evaluate(const std::vector<OXPositionKey>& keys, float time)
{
    return Held(keys, time, &ValueOf, [&](const Segment& s) { return glm::mix(ValueOf(keys[s.Lo]), ValueOf(keys[s.Hi]), s.U); });
}

inline dquat Evaluate(const std::vector<OXRotationKey>& keys, float time)
{
    return Held(keys, time, &ValueOf, [&](const Segment& s) { return Slerp(s.U, ValueOf(keys[s.Lo]), ValueOf(keys[s.Hi])); });
}

// Arriving and leaving tangents of every key of a TCB position channel.
inline void TCBTangents(const std::vector<OXTCBPositionKey>& keys, std::vector<dvec3>& arriving, std::vector<dvec3>& leaving)
{
    const int n = static_cast<int>(keys.size());
    arriving.assign(n, dvec3(0.0));
    leaving.assign(n, dvec3(0.0));
    if (n < 2)
        return;
    for (int i = 0; i < n; ++i) {
        dvec3 back = i > 0 ? ValueOf(keys[i]) - ValueOf(keys[i - 1]) : dvec3(0.0);
        dvec3 forward = i < n - 1 ? ValueOf(keys[i + 1]) - ValueOf(keys[i]) : dvec3(0.0);
        // An end key has one neighbour, so its single difference serves for both sides.
        if (i == 0)
            back = forward;
        if (i == n - 1)
            forward = back;
        const double t = keys[i].Tension, c = keys[i].Continuity, b = keys[i].Bias;
        // With all three parameters at 0 both tangents are the mean of the differences: values 0,
        // 10, 30 give (10 + 20) / 2 = 15 at the middle key. Tension 1 makes them zero, and
        // continuity enters with opposite signs, which splits arriving from leaving. Key times
        // play no part.
        arriving[i] = (1 - t) * (1 + c) * (1 + b) / 2 * back + (1 - t) * (1 - c) * (1 - b) / 2 * forward;
        leaving[i] = (1 - t) * (1 - c) * (1 + b) / 2 * back + (1 - t) * (1 + c) * (1 - b) / 2 * forward;
    }
}

inline dvec3 Evaluate(const std::vector<OXTCBPositionKey>& keys, float time)
{
    std::vector<dvec3> arriving, leaving;
    TCBTangents(keys, arriving, leaving);
    return Held(keys, time, &ValueOf, [&](const Segment& s) {
        // The segment uses the ease-to of its first key and the ease-from of its second, and the
        // tangents likewise: leaving the first, arriving at the second.
        const double eased = Ease(s.U, keys[s.Lo].EaseTo, keys[s.Hi].EaseFrom);
        return glm::hermite(ValueOf(keys[s.Lo]), leaving[s.Lo], ValueOf(keys[s.Hi]), arriving[s.Hi], eased);
    });
}

inline dquat Evaluate(const std::vector<OXTCBRotationKey>& keys, float time)
{
    const int n = static_cast<int>(keys.size());
    std::vector<dquat> controls(n);
    // An inner key's control is halfway between its neighbours, without its own rotation; an end
    // key uses itself and its one neighbour. A single key skips the loop, and its control is not
    // read because Held returns the key itself.
    for (int i = 0; n >= 2 && i < n; ++i) {
        const int before = i == 0 ? 0 : (i == n - 1 ? n - 2 : i - 1);
        const int after = i == 0 ? 1 : (i == n - 1 ? n - 1 : i + 1);
        controls[i] = Halfway(ValueOf(keys[before]), ValueOf(keys[after]));
    }
    return Held(keys, time, &ValueOf, [&](const Segment& s) {
        const double eased = Ease(s.U, keys[s.Lo].EaseTo, keys[s.Hi].EaseFrom);
        const dquat between = Slerp(eased, ValueOf(keys[s.Lo]), ValueOf(keys[s.Hi]));
        const dquat control = Slerp(eased, controls[s.Lo], controls[s.Hi]);
        // The pull towards the controls is 0 at both keys, so the curve passes through them, and
        // peaks at 0.5 in the middle.
        return Slerp(2 * eased * (1 - eased), between, control);
    });
}

// The automatic tangents of the Bezier families, key by key in key order.
inline void BezierTangents(const std::vector<OXBezierKey>& keys, bool scale, std::vector<dvec3>& in, std::vector<dvec3>& out)
{
    const int n = static_cast<int>(keys.size());
    in.assign(n, dvec3(0.0));
    out.assign(n, dvec3(0.0));
    if (n == 1)
        return;
    for (int i = 0; i < n; ++i) {
        const bool first = i == 0, last = i == n - 1, inner = !first && !last;
        dvec3 smoothIn(0.0), smoothOut(0.0), span(0.0);
        if (inner) {
            const dvec3 back = ValueOf(keys[i]) - ValueOf(keys[i - 1]);
            const dvec3 forward = ValueOf(keys[i + 1]) - ValueOf(keys[i]);
            double f = glm::length(back), g = glm::length(forward);
            // Neighbours with equal values have distance 0; using 1 instead avoids a division by
            // zero, and the matching difference vector is zero anyway.
            f = f == 0.0 ? 1.0 : f;
            g = g == 0.0 ? 1.0 : g;
            const double w = f / (f + g);
            smoothIn = (w / f) * back - ((1 - w) / g) * forward;
            smoothOut = ((1 - w) / f) * back + (w / g) * forward;
            span = ValueOf(keys[i + 1]) - ValueOf(keys[i - 1]);
        }
        auto tangent = [&](uint32_t mode, bool keptEnd, const dvec3& smooth, const dvec3& spanTangent, const NuVector& stored) {
            // Mode 0x20 takes the stored tangent in both families, so it is tested before the
            // scale rule, which would otherwise zero it at the end keys.
            if (mode == 0x20)
                return ToGlm(stored);
            // Scale channels are flat at the end keys and for modes 2, 4 and 0x10; other modes
            // give the smooth tangent.
            if (scale)
                return first || last || mode == 2 || mode == 4 || mode == 0x10 ? dvec3(0.0) : smooth;
            switch (mode) {
            case 2: return keptEnd ? ToGlm(stored) : dvec3(0.0);
            case 4:
            case 0x10: return dvec3(0.0);
            case 8: return inner ? spanTangent : ToGlm(stored);
            default: return inner ? smooth : dvec3(0.0);
            }
        };
        // The low 16 bits hold the mode of the incoming side and the high 16 that of the outgoing
        // side. For 0x00200004 the incoming tangent is zero and the outgoing one is the stored
        // value. Tangents are offsets from the key, hence the negated span on the incoming side.
        in[i] = tangent(keys[i].TangentModes & 0xFFFF, first, smoothIn, -span, keys[i].InTangent);
        out[i] = tangent(keys[i].TangentModes >> 16, last, smoothOut, span, keys[i].OutTangent);
    }
}

// Repeated blending of the four control points. For 0, 0, 10, 10 at u = 0.5 the steps are 0, 5,
// 10, then 2.5 and 7.5, then 5.
inline dvec3 DeCasteljau(const dvec3& p0, const dvec3& p1, const dvec3& p2, const dvec3& p3, double u)
{
    const dvec3 a = glm::mix(p0, p1, u), b = glm::mix(p1, p2, u), c = glm::mix(p2, p3, u);
    return glm::mix(glm::mix(a, b, u), glm::mix(b, c, u), u);
}

inline dvec3 Evaluate(const std::vector<OXBezierKey>& keys, float time, bool scale)
{
    std::vector<dvec3> in, out;
    BezierTangents(keys, scale, in, out);
    return Held(keys, time, &ValueOf, [&](const Segment& s) {
        const dvec3 a = ValueOf(keys[s.Lo]), b = ValueOf(keys[s.Hi]);
        // The inner control points are the key values plus their tangents. U goes in unchanged, as
        // these keys have no ease; the scale flag affects the tangents alone.
        return DeCasteljau(a, a + out[s.Lo], b + in[s.Hi], b, s.U);
    });
}

} // namespace KeyReference
