// The rotation and TCB controllers evaluate from segment records and try the
// segment found last first. The evaluation they had before, a binary search
// over the keys per call with tangents, controls and arcs derived on the
// spot, stays here as the oracle: the controllers must answer it bit for
// bit, over keys in order, keys sharing times, keys out of order and NaN
// key times from saved data, walks forward and back, key times themselves,
// times outside the keys and non-finite times, and after keys change.
#include <gtest/gtest.h>

#include "ROXKeyController.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

using ControllerPtr = std::unique_ptr<OXAnimController>;

namespace oracle {

// Takes the short way round by negating b when the dot product is negative. Weights and sums must
// keep this exact form and order: the results are compared bit for bit, and a rearranged float
// expression can round differently.
NuQuaternion Slerp(float t, const NuQuaternion& a, const NuQuaternion& b)
{
    float cosom = a.Dot(b);
    NuQuaternion target = b;
    if (cosom < 0.0f) {
        cosom = -cosom;
        target = -b;
    }
    float k0;
    float k1;
    // Close rotations are blended straight and not renormalised, which also avoids dividing by a
    // sine near zero. A dot of 0.995 leaves 0.005 and blends; a dot of 0.5 takes the arc, where t
    // = 0.5 gives both weights 0.5 / 0.866 = 0.577.
    if (1.0f - cosom < 0.01f) {
        k0 = 1.0f - t;
        k1 = t;
    } else {
        const float omega = std::acos(cosom);
        const float sine = std::sin(omega);
        k0 = std::sin((1.0f - t) * omega) / sine;
        k1 = std::sin(t * omega) / sine;
    }
    return NuQuaternion(k0 * a.x + k1 * target.x, k0 * a.y + k1 * target.y, k0 * a.z + k1 * target.z,
                        k0 * a.w + k1 * target.w);
}

// Maps the position in a segment to an eased one with a cubic from 0 to 1, whose slope is 1 -
// easeFrom at the start and easeTo at the end. Both eases at zero do not give u back: 0.5 becomes
// 0.5 + 0.125 = 0.625.
float Ease(float u, float easeTo, float easeFrom)
{
    if (u <= 0.0f)
        return 0.0f;
    if (u >= 1.0f)
        return 1.0f;
    const float sum = easeTo + easeFrom;
    // Eases that add up to more than 1 are scaled to a sum of 1: 0.9 and 0.6 become 0.6 and 0.4.
    if (sum > 1.0f) {
        easeTo /= sum;
        easeFrom /= sum;
    }
    const float u2 = u * u;
    const float u3 = u2 * u;
    return (3.0f * u2 - 2.0f * u3) + (u3 - 2.0f * u2 + u) * (1.0f - easeFrom) + (u3 - u2) * easeTo;
}

// The spherical midpoint, where both weights are sin(theta / 2) / sin(theta): perpendicular
// quaternions get 0.7071 each. The sign turns b to a's side, and close pairs take plain halves as
// in Slerp.
NuQuaternion Halfway(const NuQuaternion& a, const NuQuaternion& b)
{
    const float dot = a.Dot(b);
    const float sign = dot < 0.0f ? -1.0f : 1.0f;
    const float k = std::fabs(dot);
    float weight = 0.5f;
    if (1.0f - k >= 0.01f) {
        const float theta = std::acos(k);
        weight = std::sin(theta * 0.5f) / std::sin(theta);
    }
    return weight * a + (sign * weight) * b;
}

// The key before, the key after or the inner segment [lo, lo + 1] at u.
template <class Key>
int Search(const Key* keys, int count, float time, float& u)
{
    // Times at or beyond an end key are answered by that key, so a time equal to the last key does
    // not reach the search. A NaN time fails both tests and goes on below.
    if (time <= keys[0].Time)
        return -1;
    if (time >= keys[count - 1].Time)
        return -2;
    int lo = 0;
    int hi = count - 1;
    // Halves until lo and hi are neighbours. With keys at 0, 10, 20, 30 and time 12, mid = 1 moves
    // lo to 1 and mid = 2 moves hi to 2, which leaves segment 1 at u = 0.2.
    while (lo < hi - 1) {
        const int mid = (lo + hi) >> 1;
        // With keys out of order or NaN key times, the outcome depends on which keys are probed
        // and on this exact comparison. A NaN time is less than nothing, so lo moves up to the
        // last segment.
        if (time < keys[mid].Time)
            hi = mid;
        else
            lo = mid;
    }
    const float duration = keys[hi].Time - keys[lo].Time;
    // A duration of zero, below zero or NaN gives u = 0, the segment's first key, and no division
    // takes place.
    u = duration > 0.0f ? (time - keys[lo].Time) / duration : 0.0f;
    return lo;
}

// One key answers its value at any time (before, a NaN time with one TCB
// key read tangents that were never built).
template <class Key, class Value, class Inner>
Value Evaluate(const std::vector<Key>& keys, float time, Value Key::*value, Inner inner)
{
    // There must be at least one key. A single key is answered before Search, which for a NaN time
    // would otherwise report a segment whose second key does not exist.
    const int count = static_cast<int>(keys.size());
    if (count == 1)
        return keys[0].*value;
    float u = 0.0f;
    const int lo = Search(keys.data(), count, time, u);
    if (lo == -1)
        return keys[0].*value;
    if (lo == -2)
        return keys[count - 1].*value;
    return inner(lo, u);
}

NuQuaternion LinearRotation(const std::vector<OXRotationKey>& keys, float time)
{
    return Evaluate(keys, time, &OXRotationKey::Rotation,
                    [&](int lo, float u) { return Slerp(u, keys[lo].Rotation, keys[lo + 1].Rotation); });
}

NuVector TCBPosition(const std::vector<OXTCBPositionKey>& keys, float time)
{
    const int n = static_cast<int>(keys.size());
    // Two per key: the tangent arriving at key i is at 2 * i and the one leaving it at 2 * i + 1.
    std::vector<NuVector> tangents(2 * keys.size());
    // A lone key gets no tangents, as the end cases read its neighbour; Evaluate answers it
    // without them.
    for (int i = 0; n >= 2 && i < n; ++i) {
        const OXTCBPositionKey& key = keys[i];
        NuVector back;
        NuVector forward;
        // An end key has one neighbour, whose difference serves for both sides. With values 0, 10,
        // 30 and all parameters zero, the first key's tangents are 10 and the middle key's are 0.5
        // * 10 + 0.5 * 20 = 15.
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
        // Continuity enters the two tangents with opposite signs, so any value but zero makes the
        // arriving and leaving ones differ and puts a corner at the key, unless tension 1 cancels
        // both.
        tangents[2 * i] = (t * (1.0f + c) * (1.0f + b) * 0.5f) * back + (t * (1.0f - c) * (1.0f - b) * 0.5f) * forward;
        tangents[2 * i + 1] =
            (t * (1.0f - c) * (1.0f + b) * 0.5f) * back + (t * (1.0f + c) * (1.0f - b) * 0.5f) * forward;
    }
    return Evaluate(keys, time, &OXTCBPositionKey::Value, [&](int lo, float u) {
        const int hi = lo + 1;
        // The eases come from different keys: EaseTo from the one being left and EaseFrom from the
        // one ahead.
        const float s = Ease(u, keys[lo].EaseTo, keys[hi].EaseFrom);
        const float s2 = s * s;
        const float s3 = s2 * s;
        // Uses the tangent leaving lo and the one arriving at hi. They are not scaled by the
        // segment's duration, so uneven key times do not change the curve's shape.
        return (2.0f * s3 - 3.0f * s2 + 1.0f) * keys[lo].Value + (3.0f * s2 - 2.0f * s3) * keys[hi].Value +
               (s3 - 2.0f * s2 + s) * tangents[2 * lo + 1] + (s3 - s2) * tangents[2 * hi];
    });
}

NuQuaternion TCBRotation(const std::vector<OXTCBRotationKey>& keys, float time)
{
    const int n = static_cast<int>(keys.size());
    std::vector<NuQuaternion> controls(keys.size());
    for (int i = 0; n >= 2 && i < n; ++i) {
        // An inner key's control is the midpoint of its two neighbours and leaves out the key's
        // own rotation. An end key has one neighbour and uses the midpoint between the two.
        if (i == 0)
            controls[i] = Halfway(keys[0].Rotation, keys[1].Rotation);
        else if (i == n - 1)
            controls[i] = Halfway(keys[n - 2].Rotation, keys[n - 1].Rotation);
        else
            controls[i] = Halfway(keys[i - 1].Rotation, keys[i + 1].Rotation);
    }
    return Evaluate(keys, time, &OXTCBRotationKey::Rotation, [&](int lo, float u) {
        const int hi = lo + 1;
        const float s = Ease(u, keys[lo].EaseTo, keys[hi].EaseFrom);
        const NuQuaternion between = Slerp(s, keys[lo].Rotation, keys[hi].Rotation);
        const NuQuaternion control = Slerp(s, controls[lo], controls[hi]);
        // The weight 2s(1 - s) is 0 at both ends, so the curve passes through the keys, and rises
        // to 0.5 in the middle, halfway between the two arcs.
        return Slerp(2.0f * s * (1.0f - s), between, control);
    });
}

} // namespace oracle

// Bit for bit, or NaN in the same elements.
template <class Value>
bool Same(const Value& a, const Value& b)
{
    // Treats the value as a row of floats, so Value must consist of floats and nothing else.
    constexpr int elements = sizeof(Value) / sizeof(float);
    for (int i = 0; i < elements; ++i) {
        const float x = reinterpret_cast<const float*>(&a)[i];
        const float y = reinterpret_cast<const float*>(&b)[i];
        // Comparing the bytes tells 0.0 from -0.0, which == would not. NaNs count as equal
        // whatever their bits.
        if (std::isnan(x) != std::isnan(y) || (!std::isnan(x) && std::memcmp(&x, &y, sizeof x) != 0))
            return false;
    }
    return true;
}

// A random rotation, every fourth one close to the identity, so that arcs
// below the blend threshold occur.
NuQuaternion KeyRotation(std::mt19937& random)
{
    std::normal_distribution<float> value;
    NuQuaternion q(value(random), value(random), value(random), value(random));
    // A short arc takes two such keys side by side, which happens for roughly one pair in sixteen.
    if (random() % 4 == 0)
        q = NuQuaternion(0.01f * q.x, 0.01f * q.y, 0.0f, 1.0f);
    return q.Normalize();
}

// Key times of a kind: rising, rising with repeats, shuffled, or rising
// with one NaN.
std::vector<float> KeyTimes(std::mt19937& random, int count, int kind)
{
    std::uniform_real_distribution<float> step(0.1f, 3.0f);
    std::vector<float> times(count);
    float time = std::uniform_real_distribution<float>(-5.0f, 5.0f)(random);
    for (int i = 0; i < count; ++i) {
        // In kind 1 about a third of the keys repeat the time before them, giving segments of zero
        // duration.
        if (!(kind == 1 && i > 0 && random() % 3 == 0))
            time += step(random);
        times[i] = time;
    }
    if (kind == 2)
        std::shuffle(times.begin(), times.end(), random);
    // The NaN can land on any key, the first and last included, where it makes the end tests of
    // the search fail.
    if (kind == 3)
        times[random() % count] = std::numeric_limits<float>::quiet_NaN();
    return times;
}

// Times a player asks for: a walk forward in small steps, a walk back,
// random jumps, each key time and its neighbours, and the non-finite ones.
std::vector<float> AskedTimes(std::mt19937& random, const std::vector<float>& keys)
{
    // Starting from 0 and 1 keeps the range usable when the one key there is has a NaN time.
    // Skipping the times that are not finite keeps the walks below from running on without end.
    float low = 0.0f, high = 1.0f;
    for (float time : keys)
        if (std::isfinite(time)) {
            low = std::min(low, time);
            high = std::max(high, time);
        }
    std::vector<float> times;
    // The order matters: small steps forward and then back keep hitting the segment found last or
    // one beside it, while the random jumps after them mostly miss it.
    for (float time = low - 1.0f; time < high + 1.0f; time += 0.37f)
        times.push_back(time);
    for (float time = high + 1.0f; time > low - 1.0f; time -= 0.61f)
        times.push_back(time);
    std::uniform_real_distribution<float> anywhere(low - 2.0f, high + 2.0f);
    for (int i = 0; i < 40; ++i)
        times.push_back(anywhere(random));
    for (float time : keys) {
        times.push_back(time);
        // The closest floats on both sides of a key time show whether the segments change over at
        // exactly the same time as in the search.
        times.push_back(std::nextafter(time, -INFINITY));
        times.push_back(std::nextafter(time, INFINITY));
    }
    for (float time : {INFINITY, -INFINITY, std::numeric_limits<float>::quiet_NaN()})
        times.push_back(time);
    return times;
}

// Keys written as saved data, so that their order is kept as it is.
template <class Key>
ControllerPtr Load(uint32_t type, const std::vector<Key>& keys)
{
    ControllerPtr controller(CreateAnimController(type, 100.0f));
    // A 4 byte key count followed by the keys' own memory. This depends on a key being laid out in
    // memory exactly as in its saved record.
    std::vector<uint8_t> bytes(4 + keys.size() * sizeof(Key));
    const int32_t count = static_cast<int32_t>(keys.size());
    std::memcpy(bytes.data(), &count, 4);
    std::memcpy(bytes.data() + 4, keys.data(), keys.size() * sizeof(Key));
    // EXPECT is used because ASSERT cannot appear in a function that returns a value.
    EXPECT_EQ(controller->ReadKeys(bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
    return controller;
}

template <class Key>
std::vector<Key> KeysOf(OXAnimController& controller)
{
    std::vector<Key> keys;
    for (int i = 0; i < controller.GetKeyCount(); ++i)
        keys.push_back(*static_cast<const Key*>(controller.GetKey(i)));
    return keys;
}

// Controllers of every kind of key times for one family, each asked the
// times in turn, then again after a key was added and one removed.
template <class Key, class Value, class MakeKey, class Oracle>
void ExpectAnswersOfTheSearch(uint32_t type, MakeKey makeKey, Oracle answer)
{
    // Seeded by the type, so each type gets its own keys and the same ones on each run.
    std::mt19937 random(type);
    for (int kind = 0; kind < 4; ++kind)
        for (int count : {1, 2, 3, 7, 40}) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", kind " << kind << ", keys " << count);
            std::vector<Key> keys;
            for (float time : KeyTimes(random, count, kind))
                keys.push_back(makeKey(random, time));
            ControllerPtr controller = Load(type, keys);
            // The same controller is asked in three states: as loaded, after adding a key and
            // after removing one. It has already answered for the earlier keys, so segment records
            // or a last segment that were not renewed show up as wrong answers.
            for (int change = 0; change < 3; ++change) {
                if (change == 1) {
                    Key added = makeKey(random, std::uniform_real_distribution<float>(0.0f, 50.0f)(random));
                    controller->AddKey(&added);
                } else if (change == 2) {
                    // The remainder needs at least one key; the key added in the step before
                    // provides it.
                    controller->RemoveKey(static_cast<int>(random() % controller->GetKeyCount()));
                }
                // Read back from the controller after each change, so the oracle sees the keys in
                // the order the controller put them, whatever place the new key got.
                keys = KeysOf<Key>(*controller);
                if (keys.empty())
                    break;
                std::vector<float> keyTimes;
                for (const Key& key : keys)
                    keyTimes.push_back(key.Time);
                int wrong = 0;
                for (float time : AskedTimes(random, keyTimes)) {
                    Value got;
                    ASSERT_EQ(controller->Evaluate(time, &got), 1);
                    const Value wanted = answer(keys, time);
                    // Reports at most three times per state, since one stale segment could fail
                    // hundreds; the full count follows after the loop.
                    if (!Same(got, wanted) && ++wrong <= 3)
                        ADD_FAILURE() << "change " << change << ", time " << time;
                }
                EXPECT_EQ(wrong, 0) << "change " << change;
            }
        }
}

} // namespace

TEST(ROXKeyControllerSegmentTest, LinearRotationsAnswerWhatTheSearchPerCallAnswered)
{
    auto makeKey = [](std::mt19937& random, float time) {
        OXRotationKey key;
        key.Time = time;
        key.Rotation = KeyRotation(random);
        return key;
    };
    // Both types go through the same oracle, so they have to agree on the rule and differ just in
    // their random keys.
    for (uint32_t type : {OX_LINEARROTATION_CONTROLLER, OX_LINEARSCALEAXIS_CONTROLLER})
        ExpectAnswersOfTheSearch<OXRotationKey, NuQuaternion>(type, makeKey, oracle::LinearRotation);
}

TEST(ROXKeyControllerSegmentTest, TCBPositionsAnswerWhatTheSearchPerCallAnswered)
{
    auto makeKey = [](std::mt19937& random, float time) {
        std::uniform_real_distribution<float> value(-10.0f, 10.0f), parameter(-1.0f, 1.0f), ease(0.0f, 1.0f);
        OXTCBPositionKey key;
        key.Time = time;
        key.Value = NuVector(value(random), value(random), value(random));
        key.Tension = parameter(random);
        key.Continuity = parameter(random);
        key.Bias = parameter(random);
        // Each ease is zero about half the time, so segments occur with none, one or both, and
        // with sums on either side of 1.
        key.EaseTo = random() % 2 ? ease(random) : 0.0f;
        key.EaseFrom = random() % 2 ? ease(random) : 0.0f;
        return key;
    };
    for (uint32_t type : {OX_TCBPOSITION_CONTROLLER, OX_TCBSCALE_CONTROLLER})
        ExpectAnswersOfTheSearch<OXTCBPositionKey, NuVector>(type, makeKey, oracle::TCBPosition);
}

TEST(ROXKeyControllerSegmentTest, TCBRotationsAnswerWhatTheSearchPerCallAnswered)
{
    // Sets no tension, continuity or bias: the oracle derives the controls from the rotations
    // alone and reads none of them.
    auto makeKey = [](std::mt19937& random, float time) {
        std::uniform_real_distribution<float> ease(0.0f, 1.0f);
        OXTCBRotationKey key;
        key.Time = time;
        key.Rotation = KeyRotation(random);
        key.EaseTo = random() % 2 ? ease(random) : 0.0f;
        key.EaseFrom = random() % 2 ? ease(random) : 0.0f;
        return key;
    };
    for (uint32_t type : {OX_TCBROTATION_CONTROLLER, OX_TCBSCALEAXIS_CONTROLLER})
        ExpectAnswersOfTheSearch<OXTCBRotationKey, NuQuaternion>(type, makeKey, oracle::TCBRotation);
}
