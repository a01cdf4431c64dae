// The key controllers held against an evaluation of their own, written here
// in double precision from the rules they follow (the quirks included), and
// against glm's mix, slerp and hermite.
#include <gtest/gtest.h>

#include "KeyControllerReference.h"
#include "ROXKeyController.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace KeyReference;
using ControllerPtr = std::unique_ptr<OXAnimController>;

// The round number also sets how many keys a controller gets: 2 + round gives 2 to 11 keys, and 1
// + round starts at a single key.
constexpr int ControllersPerFamily = 10;
// Total evaluation times per controller, key times included: a controller of 11 keys is asked at
// those 11 times and at 89 random ones.
constexpr int TimesPerController = 100;
// Passed to the factory for each controller. KeyTimes does not keep to it: eleven keys can reach
// about 5 + 10 * 20 = 205.
constexpr float KeySpan = 100.0f;

// Takes ownership of the raw pointer from the factory, so each controller is deleted at the end of
// its scope even when an ASSERT returns early.
ControllerPtr Make(uint32_t type) { return ControllerPtr(CreateAnimController(type, KeySpan)); }

// The tolerance is absolute and applies to each component. The checks are not fatal, so one run
// reports each time that misses.
void ExpectNear(const NuVector& actual, const dvec3& expected, double tolerance, float time)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "time " << time;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "time " << time;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "time " << time;
}

// Compares components, not rotations: q and -q turn the same way yet fail here. A reference must
// therefore end on the same side of the sphere as the controller.
void ExpectNear(const NuQuaternion& actual, const dquat& expected, double tolerance, float time)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "time " << time;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "time " << time;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "time " << time;
    EXPECT_NEAR(actual.w, expected.w, tolerance) << "time " << time;
}

// Key times strictly increasing over the span, with random gaps.
std::vector<float> KeyTimes(std::mt19937& random, int count)
{
    // The lower bound of 0.5 rules out equal key times, so a segment's duration can be used as a
    // divisor.
    std::uniform_real_distribution<float> gap(0.5f, 20.0f);
    std::vector<float> times;
    float time = std::uniform_real_distribution<float>(-5.0f, 5.0f)(random);
    for (int i = 0; i < count; ++i, time += gap(random))
        times.push_back(time);
    return times;
}

// Times to evaluate at: random ones over and beyond the keys, and every key time.
std::vector<float> EvaluationTimes(std::mt19937& random, const std::vector<float>& keys)
{
    // Reaches 10 beyond both ends, so that the value before the first key and after the last one
    // is tested too. Needs at least one key, and keys in rising order.
    std::uniform_real_distribution<float> around(keys.front() - 10.0f, keys.back() + 10.0f);
    // Starting from a copy of the key times puts each of them in the list exactly, where a random
    // draw would hardly ever hit one.
    std::vector<float> times(keys);
    while (static_cast<int>(times.size()) < TimesPerController)
        times.push_back(around(random));
    return times;
}

NuVector RandomVector(std::mt19937& random, float extent = 10.0f)
{
    // The order in which the three draws below are made is up to the compiler, so a seed may give
    // other components elsewhere. The tests compute their expectations from the drawn values and
    // depend on no particular ones.
    std::uniform_real_distribution<float> value(-extent, extent);
    return NuVector(value(random), value(random), value(random));
}

NuQuaternion RandomRotation(std::mt19937& random)
{
    // Four independent normal values, scaled to length one, spread evenly over the unit sphere.
    // Uniform components would favour its diagonals.
    std::normal_distribution<float> value;
    NuQuaternion q(value(random), value(random), value(random), value(random));
    const float length = std::sqrt(q.Dot(q));
    return NuQuaternion(q.x / length, q.y / length, q.z / length, q.w / length);
}

// Successive rotations far enough apart that the controllers and glm both
// take the true spherical path, on either side of the sphere.
std::vector<NuQuaternion> SpreadRotations(std::mt19937& random, int count)
{
    std::vector<NuQuaternion> rotations;
    while (static_cast<int>(rotations.size()) < count) {
        // A candidate too close to its predecessor is thrown away and drawn again. The absolute
        // dot product counts q and -q as close: a dot of -0.97 leaves 0.03 and is rejected, while
        // -0.5 leaves 0.5 and is kept. The limit of 0.05 stays well clear of the 0.01 below which
        // the controllers blend. Only neighbours in the list are compared, as only they share a
        // segment.
        const NuQuaternion next = RandomRotation(random);
        if (rotations.empty() || 1.0f - std::fabs(rotations.back().Dot(next)) > 0.05f)
            rotations.push_back(next);
    }
    return rotations;
}

template <class Key>
void FillKeys(OXAnimController& controller, std::vector<Key>& keys)
{
    // ASSERT needs a function returning void, and leaves just this function when it fails; the
    // caller goes on with the keys added so far.
    for (Key& key : keys)
        ASSERT_GE(controller.AddKey(&key), 0);
    ASSERT_EQ(controller.GetKeyCount(), static_cast<int>(keys.size()));
}

// A controller of the keys evaluated at random times and every key time,
// each value held against the reference's; answers the controller.
template <class Result, class Key, class Reference>
ControllerPtr ExpectFollows(uint32_t type, std::vector<Key>& keys, std::mt19937& random, double tolerance,
                            Reference reference)
{
    // One controller answers all the times, so whatever it keeps between calls is exercised as
    // well: first the key times in order, then random jumps.
    ControllerPtr controller = Make(type);
    FillKeys(*controller, keys);
    std::vector<float> times;
    for (const Key& key : keys)
        times.push_back(key.Time);
    // The keys must be in rising order and not empty, because the range of times is taken from the
    // first and the last.
    for (float time : EvaluationTimes(random, times)) {
        Result value;
        EXPECT_EQ(controller->Evaluate(time, &value), 1);
        // The reference gets the same float time as the controller and does its own arithmetic in
        // double, so the tolerance covers the controller's rounding.
        ExpectNear(value, reference(time), tolerance, time);
    }
    return controller;
}

} // namespace

TEST(ROXKeyControllerReferenceTest, LinearKeysFollowMixAndSlerp)
{
    // A fixed seed repeats the same keys and times on each run, so a failure can be reproduced.
    std::mt19937 random(101);
    for (int round = 0; round < ControllersPerFamily; ++round) {
        const std::vector<float> times = KeyTimes(random, 2 + round);
        // Both types share the key times but get values of their own. They must follow the same
        // rule, so one reference serves both.
        for (uint32_t type : {OX_LINEARPOSITION_CONTROLLER, OX_LINEARSCALE_CONTROLLER}) {
            std::vector<OXPositionKey> keys(times.size());
            for (size_t i = 0; i < keys.size(); ++i) {
                keys[i].Time = times[i];
                keys[i].Value = RandomVector(random);
            }
            // The lambda gives just the value inside a segment, from the key indices Lo and Hi and
            // the position U between them.
            ExpectFollows<NuVector>(type, keys, random, 1e-4, [&keys](float time) {
                return Held(keys, time, &ValueOf, [&keys](const Segment& segment) {
                    return glm::mix(ValueOf(keys[segment.Lo]), ValueOf(keys[segment.Hi]), segment.U);
                });
            });
        }
        // Spread rotations are needed here: closer ones would take the controllers' straight
        // blend, which glm's slerp does not follow at this distance.
        const std::vector<NuQuaternion> rotations = SpreadRotations(random, static_cast<int>(times.size()));
        for (uint32_t type : {OX_LINEARROTATION_CONTROLLER, OX_LINEARSCALEAXIS_CONTROLLER}) {
            std::vector<OXRotationKey> keys(times.size());
            for (size_t i = 0; i < keys.size(); ++i) {
                keys[i].Time = times[i];
                keys[i].Rotation = rotations[i];
            }
            // glm's slerp negates the second rotation when the dot product is negative, so pairs
            // on opposite sides of the sphere can be compared component by component.
            ExpectFollows<NuQuaternion>(type, keys, random, 1e-4, [&keys](float time) {
                return Held(keys, time, &ValueOf, [&keys](const Segment& segment) {
                    return glm::slerp(ValueOf(keys[segment.Lo]), ValueOf(keys[segment.Hi]), segment.U);
                });
            });
        }
    }
}

TEST(ROXKeyControllerReferenceTest, CloseRotationsBlendWithoutRenormalising)
{
    // Below the 0.01 threshold the controllers blend where glm still takes
    // the arc: both stay within the blend's tiny error, and the blend's
    // length shows that it is not renormalised.
    std::mt19937 random(7);
    for (int round = 0; round < 100; ++round) {
        const NuQuaternion a = RandomRotation(random);
        NuQuaternion b = RandomRotation(random);
        // Adding at most 0.09 of a unit quaternion turns a by at most asin(0.09), about 0.09
        // radians. One minus the cosine is then about 0.004, so each pair lies below the 0.01
        // threshold.
        const float mix = std::uniform_real_distribution<float>(0.001f, 0.09f)(random);
        b = NuQuaternion(a.x + mix * b.x, a.y + mix * b.y, a.z + mix * b.z, a.w + mix * b.w);
        const float length = std::sqrt(b.Dot(b));
        b = NuQuaternion(b.x / length, b.y / length, b.z / length, b.w / length);
        // Odd rounds use the negated quaternion, which is the same rotation with a dot product
        // near -1. This takes the path that flips the target's sign before blending.
        if (round % 2)
            b = NuQuaternion(-b.x, -b.y, -b.z, -b.w);
        const float t = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
        NuQuaternion ours;
        QuaternionSlerp(&ours, t, &a, &b);
        const dquat reference = Slerp(t, ToGlm(a), ToGlm(b));
        // The blend factor takes the place of the time in the failure message.
        ExpectNear(ours, reference, 1e-6, t);
        const double apart = 1.0 - std::fabs(glm::dot(ToGlm(a), ToGlm(b)));
        // The squared length of the blend is 1 - 2t(1 - t) * apart. At the limits t = 0.1 and
        // apart = 1e-4 the length falls short of one by about 9e-6, still clear of the 1e-6 asked
        // for below. Closer pairs, or t nearer an end, would drown in float rounding.
        if (apart < 0.01 && apart > 1e-4 && t > 0.1f && t < 0.9f) {
            // The blend falls inside the sphere where glm's arc stays on it.
            EXPECT_LT(std::sqrt(ours.Dot(ours)), 1.0f - 1e-6f);
            // The cast to double is needed because glm takes the factor in the quaternion's own
            // element type.
            EXPECT_NEAR(glm::length(glm::slerp(ToGlm(a), ToGlm(b), static_cast<double>(t))), 1.0, 1e-6);
            EXPECT_LT(glm::length(reference - glm::slerp(ToGlm(a), ToGlm(b), static_cast<double>(t))), 0.01);
        }
    }
}

TEST(ROXKeyControllerReferenceTest, TCBKeysFollowHermiteWithTheirTangents)
{
    std::mt19937 random(202);
    // Tension, continuity and bias cover -1 to 1, while the eases stay within 0 to 1.
    std::uniform_real_distribution<float> parameter(-1.0f, 1.0f);
    std::uniform_real_distribution<float> ease(0.0f, 1.0f);
    for (int round = 0; round < ControllersPerFamily; ++round) {
        const std::vector<float> times = KeyTimes(random, 2 + round);
        const int n = static_cast<int>(times.size());
        for (uint32_t type : {OX_TCBPOSITION_CONTROLLER, OX_TCBSCALE_CONTROLLER}) {
            std::vector<OXTCBPositionKey> keys(times.size());
            for (int i = 0; i < n; ++i) {
                keys[i].Time = times[i];
                keys[i].Value = RandomVector(random);
                keys[i].Tension = parameter(random);
                keys[i].Continuity = parameter(random);
                keys[i].Bias = parameter(random);
                // Rounds 0, 3, 6 and 9 have no ease at all. In the others the two eases that meet
                // in a segment may add up to more than 1, which has a rule of its own.
                keys[i].EaseTo = round % 3 ? ease(random) : 0.0f;
                keys[i].EaseFrom = round % 3 ? ease(random) : 0.0f;
            }
            // Hermite through the tangents of the keys' tension, continuity and bias.
            ExpectFollows<NuVector>(type, keys, random, 2e-3, [&keys](float time) { return Evaluate(keys, time); });
        }

        // Made once for both rotation types. They differ in the random tension and eases they get
        // below.
        const std::vector<NuQuaternion> rotations = SpreadRotations(random, n);
        for (uint32_t type : {OX_TCBROTATION_CONTROLLER, OX_TCBSCALEAXIS_CONTROLLER}) {
            std::vector<OXTCBRotationKey> keys(times.size());
            for (int i = 0; i < n; ++i) {
                keys[i].Time = times[i];
                keys[i].Rotation = rotations[i];
                keys[i].Tension = parameter(random);
                keys[i].EaseTo = round % 3 ? ease(random) : 0.0f;
                keys[i].EaseFrom = round % 3 ? ease(random) : 0.0f;
            }
            // The key type selects the overload of Evaluate, here the one for rotation keys.
            ExpectFollows<NuQuaternion>(type, keys, random, 1e-4, [&keys](float time) { return Evaluate(keys, time); });
        }
    }
}

TEST(ROXKeyControllerReferenceTest, BezierKeysFollowDeCasteljauThroughTheirTangents)
{
    std::mt19937 random(303);
    // Each entry fits into 16 bits, so that two of them can be packed into one TangentModes word.
    // The last entry sets two mode bits at once.
    const uint32_t modes[] = {1, 2, 4, 8, 0x10, 0x20, 3};
    // The upper bound of this distribution is included, hence the minus one.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(modes)) - 1);
    for (int round = 0; round < ControllersPerFamily; ++round) {
        // Starts at a single key, where there is no neighbour to derive a tangent from and no
        // segment to evaluate.
        const std::vector<float> times = KeyTimes(random, 1 + round);
        for (uint32_t type : {OX_BEZIERPOSITION_CONTROLLER, OX_BEZIERSCALE_CONTROLLER}) {
            std::vector<OXBezierKey> keys(times.size());
            for (size_t i = 0; i < keys.size(); ++i) {
                keys[i].Time = times[i];
                keys[i].Value = RandomVector(random);
                keys[i].TangentModes = modes[pick(random)] | (modes[pick(random)] << 16);
                keys[i].InTangent = RandomVector(random, 3.0f);
                keys[i].OutTangent = RandomVector(random, 3.0f);
            }
            // Worked out from the test's own keys before the controller is created, so the
            // expectation cannot pick up anything the controller writes. Position and scale keys
            // need separate calls because the flag changes the result.
            std::vector<dvec3> in, out;
            BezierTangents(keys, type == OX_BEZIERSCALE_CONTROLLER, in, out);
            const ControllerPtr controller = ExpectFollows<NuVector>(type, keys, random, 1e-4, [&](float time) {
                return Held(keys, time, &ValueOf, [&](const Segment& segment) {
                    const dvec3 a = ValueOf(keys[segment.Lo]), b = ValueOf(keys[segment.Hi]);
                    // Tangents are offsets from their own key's value. With a = 2, out = 3, b = 10
                    // and in = -3 the control points are 2, 5, 7 and 10, and the middle of the
                    // curve is (2 + 3 * 5 + 3 * 7 + 10) / 8 = 6.
                    return DeCasteljau(a, a + out[segment.Lo], b + in[segment.Hi], b, segment.U);
                });
            });
            // The evaluation wrote the automatic tangents into the keys.
            for (size_t i = 0; i < keys.size(); ++i) {
                // Read from the controller that has just been evaluated, which is why
                // ExpectFollows hands it back. The indices agree because the keys were added in
                // rising time.
                const auto* stored = static_cast<OXBezierKey*>(controller->GetKey(static_cast<int>(i)));
                ExpectNear(stored->InTangent, in[i], 1e-5, stored->Time);
                ExpectNear(stored->OutTangent, out[i], 1e-5, stored->Time);
            }
        }
    }
}

TEST(ROXKeyControllerReferenceTest, MorphVerticesInterpolateBetweenTheKeysAroundATime)
{
    std::mt19937 random(404);
    // Stays inside the range of int16_t, so the casts below lose nothing.
    std::uniform_int_distribution<int> angle(-30000, 30000);
    for (int round = 0; round < ControllersPerFamily; ++round) {
        const int vertices = 1 + round;
        const std::vector<float> times = KeyTimes(random, 1 + round % 5);
        // Ownership moves from the base pointer to one of the morph type, whose own AddKey and
        // EvaluateVertices are needed here. The cast relies on the factory returning that class
        // for this type.
        auto morph = std::unique_ptr<OXMorphController>(static_cast<OXMorphController*>(Make(OX_MORPH_CONTROLLER).release()));
        // Comes before the keys are added, since the loop below writes this many positions and
        // normals into each key.
        morph->SetMorphVertexCount(vertices);
        // A copy of what went into each key, so that the expectation does not read the
        // controller's memory.
        struct Values {
            std::vector<NuVector> Positions;
            std::vector<NuCompressedVector> Normals;
        };
        std::vector<Values> keys(times.size());
        for (size_t k = 0; k < times.size(); ++k) {
            // AddKey answers the index that GetKey takes. The 1 asks for a key with normals, and
            // the pointer is not used again after the next key is added.
            auto* key = static_cast<OXMorphKey*>(morph->GetKey(morph->AddKey(times[k], 1)));
            for (int v = 0; v < vertices; ++v) {
                key->Positions[v] = RandomVector(random);
                key->Normals[v] = NuCompressedVector(static_cast<int16_t>(angle(random)), static_cast<int16_t>(angle(random)));
                keys[k].Positions.push_back(key->Positions[v]);
                keys[k].Normals.push_back(key->Normals[v]);
            }
        }
        for (float time : EvaluationTimes(random, times)) {
            // The first key at or after the time; the one before it.
            size_t after = 0;
            // Equality stops the loop, so a key time belongs to the segment that ends there. With
            // keys at 0, 10 and 20, time 10 gives after = 1 and u = 1, time 15 gives after = 2 and
            // u = 0.5, and time 25 runs off the end with after = 3.
            while (after < times.size() && times[after] < time)
                ++after;
            // Four floats per vertex for three components: the fourth is a marker that must
            // survive, which shows that the 16 byte stride is kept and nothing is written between
            // the positions.
            std::vector<float> out(4 * vertices, -99.0f);
            std::vector<NuCompressedVector> normals(vertices);
            ASSERT_EQ(morph->EvaluateVertices(time, vertices, out.data(), 16, normals.data()), 1);
            for (int v = 0; v < vertices; ++v) {
                const NuVector position(out[4 * v], out[4 * v + 1], out[4 * v + 2]);
                EXPECT_EQ(out[4 * v + 3], -99.0f) << "stride";
                if (after == 0 || after == times.size()) {
                    const Values& held = keys[after == 0 ? 0 : times.size() - 1];
                    // Outside the keys the values must be those of the end key exactly, with no
                    // tolerance: nothing is interpolated there.
                    EXPECT_EQ(position, held.Positions[v]);
                    EXPECT_EQ(normals[v].Elevation, held.Normals[v].Elevation);
                    EXPECT_EQ(normals[v].Heading, held.Normals[v].Heading);
                    continue;
                }
                // Widened to double before subtracting. The divisor is at least about 0.5, the
                // smallest gap KeyTimes draws.
                const double u = (static_cast<double>(time) - times[after - 1]) / (static_cast<double>(times[after]) - times[after - 1]);
                const Values& a = keys[after - 1];
                const Values& b = keys[after];
                ExpectNear(position, glm::mix(ToGlm(a.Positions[v]), ToGlm(b.Positions[v]), u), 1e-4, time);
                // The packed angles are promoted to int before the subtraction, so a difference of
                // 60000 does not overflow. The path is a plain line with no wrapping round: from
                // 30000 to -30000 the middle is 0.
                const double elevation = a.Normals[v].Elevation + u * (b.Normals[v].Elevation - a.Normals[v].Elevation);
                const double heading = a.Normals[v].Heading + u * (b.Normals[v].Heading - a.Normals[v].Heading);
                // One unit of slack, because truncation magnifies tiny errors: 41.9999 becomes 41
                // and 42.0001 becomes 42.
                EXPECT_NEAR(normals[v].Elevation, std::trunc(elevation), 1.0) << time;
                EXPECT_NEAR(normals[v].Heading, std::trunc(heading), 1.0) << time;
            }
        }
    }
}

namespace {

// Little-endian words of a saved record, written field by field.
class Bytes
{
public:
    // Appends the lowest byte first whatever the machine's own order: 0x00200020 becomes 20 00 20
    // 00. Going through the unsigned type keeps the shift of a negative value well defined.
    Bytes& Int(int32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            m_Bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
        return *this;
    }
    // Appends the float's bit pattern, not its converted value: 1.0f is 0x3F800000 and is written
    // as 00 00 80 3F.
    Bytes& Float(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return Int(static_cast<int32_t>(bits));
    }
    Bytes& Floats(std::initializer_list<float> values)
    {
        for (float value : values)
            Float(value);
        return *this;
    }
    // Two bytes, the low one first: -7 is 0xFFF9 and is written as F9 FF.
    Bytes& Short(int16_t value)
    {
        m_Bytes.push_back(static_cast<uint8_t>(value));
        m_Bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
        return *this;
    }
    // The reference is valid only as long as this object lives.
    const std::vector<uint8_t>& Get() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

} // namespace

TEST(ROXKeyControllerReferenceTest, OneKeyOfEveryTypeSavesItsGoldenBytes)
{
    const float time = 2.5f;
    struct Case {
        uint32_t Type;
        std::vector<uint8_t> Expected;
    };
    OXPositionKey position;
    position.Time = time;
    position.Value = NuVector(1, -2, 3);
    OXRotationKey rotation;
    rotation.Time = time;
    rotation.Rotation = NuQuaternion(0.5f, -0.5f, 0.25f, 0.75f);
    OXTCBPositionKey tcbPosition;
    tcbPosition.Time = time;
    tcbPosition.Value = NuVector(1, -2, 3);
    tcbPosition.Tension = 0.1f;
    tcbPosition.Continuity = 0.2f;
    tcbPosition.Bias = 0.3f;
    tcbPosition.EaseTo = 0.4f;
    tcbPosition.EaseFrom = 0.5f;
    OXTCBRotationKey tcbRotation;
    tcbRotation.Time = time;
    tcbRotation.Rotation = NuQuaternion(0.5f, -0.5f, 0.25f, 0.75f);
    tcbRotation.Tension = 0.1f;
    tcbRotation.Continuity = 0.2f;
    tcbRotation.Bias = 0.3f;
    tcbRotation.EaseTo = 0.4f;
    tcbRotation.EaseFrom = 0.5f;
    OXBezierKey bezier;
    bezier.Time = time;
    bezier.Value = NuVector(1, -2, 3);
    // The key is saved without being evaluated first. Evaluation may write automatic tangents into
    // the keys, and the expected record holds the tangents exactly as set here.
    bezier.TangentModes = 0x00200020;
    bezier.InTangent = NuVector(4, 5, 6);
    bezier.OutTangent = NuVector(-4, -5, -6);

    // Stored as an object, not as a reference: the chained calls return a reference to a temporary
    // that is gone at the end of the statement. The record is 4 bytes of key count and 4 floats,
    // 20 bytes in all.
    const Bytes positionBytes = Bytes().Int(1).Floats({time, 1, -2, 3});
    const Bytes rotationBytes = Bytes().Int(1).Floats({time, 0.5f, -0.5f, 0.25f, 0.75f});
    const Bytes tcbPositionBytes = Bytes().Int(1).Floats({time, 1, -2, 3, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f});
    const Bytes tcbRotationBytes = Bytes().Int(1).Floats({time, 0.5f, -0.5f, 0.25f, 0.75f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f});
    // The mode word sits between the value and the two tangents and is written as an integer: 4 +
    // 16 + 4 + 24 = 48 bytes.
    const Bytes bezierBytes = Bytes().Int(1).Floats({time, 1, -2, 3}).Int(0x00200020).Floats({4, 5, 6, -4, -5, -6});
    // Types that share a key layout share one key and one expected record. The pointers refer to
    // the locals above.
    const std::pair<uint32_t, std::pair<OXAnimKey*, const Bytes*>> cases[] = {
        {OX_LINEARPOSITION_CONTROLLER, {&position, &positionBytes}},
        {OX_LINEARSCALE_CONTROLLER, {&position, &positionBytes}},
        {OX_LINEARROTATION_CONTROLLER, {&rotation, &rotationBytes}},
        {OX_LINEARSCALEAXIS_CONTROLLER, {&rotation, &rotationBytes}},
        {OX_TCBPOSITION_CONTROLLER, {&tcbPosition, &tcbPositionBytes}},
        {OX_TCBSCALE_CONTROLLER, {&tcbPosition, &tcbPositionBytes}},
        {OX_TCBROTATION_CONTROLLER, {&tcbRotation, &tcbRotationBytes}},
        {OX_TCBSCALEAXIS_CONTROLLER, {&tcbRotation, &tcbRotationBytes}},
        {OX_BEZIERPOSITION_CONTROLLER, {&bezier, &bezierBytes}},
        {OX_BEZIERSCALE_CONTROLLER, {&bezier, &bezierBytes}},
    };
    for (const auto& [type, record] : cases) {
        SCOPED_TRACE(type);
        ControllerPtr controller = Make(type);
        controller->AddKey(record.first);
        const std::vector<uint8_t>& expected = record.second->Get();
        // With a null buffer WriteKeys just answers the size, which is what the buffer below is
        // allocated from.
        ASSERT_EQ(controller->WriteKeys(nullptr), static_cast<int>(expected.size()));
        std::vector<uint8_t> written(expected.size());
        controller->WriteKeys(written.data());
        EXPECT_EQ(written, expected);
        // The golden bytes read back into an equal controller; one byte
        // short is refused and changes nothing.
        ControllerPtr read = Make(type);
        ASSERT_EQ(read->ReadKeys(expected.data(), static_cast<int>(expected.size())), static_cast<int>(expected.size()));
        // A tolerance of zero asks for equal keys, so reading must bring back the exact floats.
        EXPECT_EQ(read->Compare(controller.get(), 0.0f), 1);
        EXPECT_EQ(read->ReadKeys(expected.data(), static_cast<int>(expected.size()) - 1), 0);
        EXPECT_EQ(read->Compare(controller.get(), 0.0f), 1);
        // Both sizes are too short to hold even the 4 byte key count. A fresh controller is used
        // for each.
        for (int size : {0, 3})
            EXPECT_EQ(Make(type)->ReadKeys(expected.data(), size), 0) << size;
    }

    // Morph: key count, vertex count, then per key time, has-normals,
    // positions and (with normals) the packed angles.
    auto morph = std::unique_ptr<OXMorphController>(static_cast<OXMorphController*>(Make(OX_MORPH_CONTROLLER).release()));
    morph->SetMorphVertexCount(2);
    auto* withNormals = static_cast<OXMorphKey*>(morph->GetKey(morph->AddKey(time, 1)));
    withNormals->Positions[0] = NuVector(1, 2, 3);
    withNormals->Positions[1] = NuVector(4, 5, 6);
    withNormals->Normals[0] = NuCompressedVector(-7, 8);
    withNormals->Normals[1] = NuCompressedVector(9, -10);
    auto* withoutNormals = static_cast<OXMorphKey*>(morph->GetKey(morph->AddKey(time + 1.0f, 0)));
    // Position 0 is left unset on purpose of the record below, which expects three zeros for it: a
    // new key's positions start at zero.
    withoutNormals->Positions[1] = NuVector(-1, -2, -3);
    // The header takes 8 bytes, the key with normals 4 + 4 + 24 + 8 = 40 and the one without 4 + 4
    // + 24 = 32, which makes 80. A key without normals has no bytes for them, so the records
    // differ in length.
    const Bytes expected = Bytes()
                               .Int(2)
                               .Int(2)
                               .Float(time)
                               .Int(1)
                               .Floats({1, 2, 3, 4, 5, 6})
                               .Short(-7)
                               .Short(8)
                               .Short(9)
                               .Short(-10)
                               .Float(time + 1.0f)
                               .Int(0)
                               .Floats({0, 0, 0, -1, -2, -3});
    ASSERT_EQ(morph->WriteKeys(nullptr), static_cast<int>(expected.Get().size()));
    std::vector<uint8_t> written(expected.Get().size());
    morph->WriteKeys(written.data());
    EXPECT_EQ(written, expected.Get());
    auto read = Make(OX_MORPH_CONTROLLER);
    // The reading controller was not told a vertex count; it has to take it from the data.
    ASSERT_EQ(read->ReadKeys(written.data(), static_cast<int>(written.size())), static_cast<int>(written.size()));
    EXPECT_EQ(read->Compare(morph.get(), 0.0f), 1);
    // Nothing at all, one byte less than the 8 byte header, and one byte less than the whole
    // record.
    for (int size : {0, 7, static_cast<int>(written.size()) - 1})
        EXPECT_EQ(Make(OX_MORPH_CONTROLLER)->ReadKeys(written.data(), size), 0) << size;
}
