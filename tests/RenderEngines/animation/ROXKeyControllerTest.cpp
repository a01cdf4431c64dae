/*
 * Exercises the keyed animation controllers through the common OXAnimController interface: a
 * factory creates one by type code, keys go in by AddKey or ReadKeys, and Evaluate turns a time
 * into a value. The helpers at the top build keys, evaluate with a pre-filled result and save a
 * controller into a byte vector, and the tests combine them. Expected values are mostly small
 * enough to work out by hand from two or three keys. Several tests write through the pointer that
 * GetKey returns, so they depend on it reaching the controller's own stored key. The last tests
 * cover repeated key times in saved data and values derived from keys that later change.
 */
#include <gtest/gtest.h>

#include "ROXKeyController.h"

#include <cmath>
#include <functional>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using ControllerPtr = std::unique_ptr<OXAnimController>;

// The caller owns the controller through the unique_ptr. A type code the factory does not know
// comes back as an empty pointer, which the factory test relies on.
ControllerPtr Make(uint32_t type, float length = 100.0f) { return ControllerPtr(CreateAnimController(type, length)); }

OXPositionKey PositionKey(float time, NuVector value)
{
    OXPositionKey key;
    key.Time = time;
    key.Value = value;
    return key;
}

OXRotationKey RotationKey(float time, NuQuaternion rotation)
{
    OXRotationKey key;
    key.Time = time;
    key.Rotation = rotation;
    return key;
}

// Both 16-bit halves of the default modes hold the same value, so the incoming and the outgoing
// tangent of a key are treated alike unless a test passes something else.
OXBezierKey BezierKey(float time, NuVector value, uint32_t modes = 0x00010001)
{
    OXBezierKey key;
    key.Time = time;
    key.Value = value;
    key.TangentModes = modes;
    return key;
}

// Needs a controller with at least one key, because an empty one answers 0 and fails the check.
// The result starts at -7, a value no test expects, so a controller that reports success without
// writing is noticed.
NuVector EvaluateVector(OXAnimController& controller, float time)
{
    NuVector result(-7.0f, -7.0f, -7.0f);
    EXPECT_EQ(controller.Evaluate(time, &result), 1);
    return result;
}

void ExpectNear(const NuVector& actual, const NuVector& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Saving takes two calls: a null buffer only asks for the size, then the same call fills a buffer
// of that size. Both calls must report the same number, or the buffer would not match what is
// written.
std::vector<uint8_t> Saved(OXAnimController& controller)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(controller.WriteKeys(nullptr)));
    EXPECT_EQ(controller.WriteKeys(bytes.data()), static_cast<int>(bytes.size()));
    return bytes;
}

const uint32_t AllTypes[] = {OX_LINEARPOSITION_CONTROLLER, OX_LINEARROTATION_CONTROLLER, OX_LINEARSCALE_CONTROLLER,
                             OX_LINEARSCALEAXIS_CONTROLLER, OX_TCBPOSITION_CONTROLLER,    OX_TCBROTATION_CONTROLLER,
                             OX_TCBSCALE_CONTROLLER,        OX_TCBSCALEAXIS_CONTROLLER,   OX_BEZIERPOSITION_CONTROLLER,
                             OX_BEZIERSCALE_CONTROLLER,     OX_MORPH_CONTROLLER};

} // namespace

TEST(ROXKeyControllerTest, FactoryKnowsExactlyTheElevenCodesAndEmptyControllersLeaveResults)
{
    for (uint32_t type : AllTypes) {
        SCOPED_TRACE(type);
        ControllerPtr controller = Make(type, 42.0f);
        ASSERT_TRUE(controller);
        EXPECT_EQ(controller->GetType(), type);
        EXPECT_EQ(controller->GetKeyCount(), 0);
        EXPECT_EQ(controller->GetLength(), 42.0f);
        // Four floats leave room for the widest result, the quaternion of the rotation
        // controllers. Checking the first and the last shows that an empty controller writes to
        // neither end.
        float untouched[4] = {3.0f, 3.0f, 3.0f, 3.0f};
        EXPECT_EQ(controller->Evaluate(10.0f, untouched), 0);
        EXPECT_EQ(untouched[0], 3.0f);
        EXPECT_EQ(untouched[3], 3.0f);
        EXPECT_EQ(controller->GetKey(0), nullptr);
        // A null key is refused with -1, which cannot be mistaken for an index, since indices
        // start at 0.
        EXPECT_EQ(controller->AddKey(nullptr), -1);
    }
    for (uint32_t unknown : {0u, 0x637C4302u, 0x12345601u, 0x73847811u})
        EXPECT_FALSE(Make(unknown)) << unknown;
}

TEST(ROXKeyControllerTest, LinearPositionFindsTheSegmentOfATime)
{
    ControllerPtr controller = Make(OX_LINEARPOSITION_CONTROLLER);
    // Added out of order: the keys end up sorted by time.
    OXPositionKey keys[] = {PositionKey(10, {10, 0, 0}), PositionKey(0, {0, 0, 0}), PositionKey(20, {10, 20, 0})};
    // AddKey answers the index at which the key landed. Time 10 goes into an empty list at 0, time
    // 0 then goes in front of it, also at 0, and time 20 goes behind both at 2.
    EXPECT_EQ(controller->AddKey(&keys[0]), 0);
    EXPECT_EQ(controller->AddKey(&keys[1]), 0);
    EXPECT_EQ(controller->AddKey(&keys[2]), 2);
    ASSERT_EQ(controller->GetKeyCount(), 3);

    // Times before the first key or after the last hold the end value. Between keys the blend is
    // linear: 2.5 is a quarter of the way from 0 to 10 and gives x = 2.5, and 15 is halfway
    // between (10, 0, 0) and (10, 20, 0), giving (10, 10, 0).
    const struct {
        float Time;
        NuVector Expected;
    } cases[] = {
        {-5.0f, {0, 0, 0}},  {0.0f, {0, 0, 0}},   {2.5f, {2.5f, 0, 0}},
        {10.0f, {10, 0, 0}}, {15.0f, {10, 10, 0}}, {20.0f, {10, 20, 0}}, {99.0f, {10, 20, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Time);
        EXPECT_EQ(EvaluateVector(*controller, c.Time), c.Expected);
    }

    // The same time replaces the key in place.
    OXPositionKey replacement = PositionKey(10, {5, 5, 5});
    // The answer is the index of the replaced key, and the count stays at 3. A second key at time
    // 10 would leave a segment of zero length.
    EXPECT_EQ(controller->AddKey(&replacement), 1);
    EXPECT_EQ(controller->GetKeyCount(), 3);
    EXPECT_EQ(EvaluateVector(*controller, 10.0f), NuVector(5, 5, 5));

    // Indices outside the list, on either side, are ignored.
    controller->RemoveKey(7);
    controller->RemoveKey(-1);
    EXPECT_EQ(controller->GetKeyCount(), 3);
    controller->RemoveKey(1);
    EXPECT_EQ(controller->GetKeyCount(), 2);
    // With the middle key gone, time 10 lies halfway along the single segment from (0, 0, 0) to
    // (10, 20, 0), hence (5, 10, 0).
    EXPECT_EQ(EvaluateVector(*controller, 10.0f), NuVector(5, 10, 0));
}

TEST(ROXKeyControllerTest, RotationsTakeTheShorterArcAndBlendCloseKeysLinearly)
{
    // The sine and cosine of 45 degrees are both sqrt(0.5), so this one number gives the y and w
    // parts of a quarter turn about y.
    const float half = std::sqrt(0.5f);
    ControllerPtr controller = Make(OX_LINEARROTATION_CONTROLLER);
    // The second key is the negated quarter turn: the same orientation.
    OXRotationKey keys[] = {RotationKey(0, NuQuaternion(0, 0, 0, 1)), RotationKey(10, NuQuaternion(0, -half, 0, -half))};
    for (OXRotationKey& key : keys)
        controller->AddKey(&key);
    NuQuaternion middle;
    ASSERT_EQ(controller->Evaluate(5.0f, &middle), 1);
    // Half of a quarter turn is 45 degrees, and a quaternion stores the half angle, so y is
    // sin(pi/8), about 0.383, and w is cos(pi/8), about 0.924. The dot product of the two keys is
    // negative, so without flipping one sign the blend would run the long way round and miss these
    // values.
    const float eighth = std::sin(3.14159265f / 8.0f);
    EXPECT_NEAR(middle.y, eighth, 1e-5f);
    EXPECT_NEAR(middle.w, std::cos(3.14159265f / 8.0f), 1e-5f);

    NuQuaternion a(0, 0, 0, 1);
    NuQuaternion b(0, 0.05f, 0, 0.99875f);
    NuQuaternion blended;
    // The dot product here is 0.99875, close enough to 1 for the plain linear blend. That gives y
    // = 0.5 * 0.05 = 0.025 and w = 0.999375. The result is not scaled back to unit length, which
    // the tight float comparison would notice.
    QuaternionSlerp(&blended, 0.5f, &a, &b);
    EXPECT_FLOAT_EQ(blended.y, 0.025f);
    EXPECT_FLOAT_EQ(blended.w, 0.5f + 0.5f * 0.99875f);
}

TEST(ROXKeyControllerTest, TCBEaseMapsTheParameterAndNormalisesLargeEases)
{
    // At u = 0.5 the mapping without ease gives 0.5 + 0.25 - 0.125 = 0.625, so the expected x is
    // 6.25. Eases of 1 and 1 add up to 2 and are divided by that sum, which brings the midpoint
    // back to 0.5 and x to 5.
    const struct {
        float EaseTo;
        float EaseFrom;
        float ExpectedAtHalf;
    } cases[] = {
        // Without ease the mapping is u + u^2 - u^3, not the identity.
        {0.0f, 0.0f, 0.625f},
        // 1 and 1 become 0.5 and 0.5.
        {1.0f, 1.0f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.EaseTo);
        ControllerPtr controller = Make(OX_TCBPOSITION_CONTROLLER);
        OXTCBPositionKey first;
        first.Value = NuVector(0, 0, 0);
        // The ease of a segment comes from EaseTo of the key that starts it and EaseFrom of the
        // key that ends it, so just these two fields are set. The first key keeps its default
        // time, which has to be 0 for time 5 to be the midpoint.
        first.EaseTo = c.EaseTo;
        OXTCBPositionKey second;
        second.Time = 10.0f;
        second.Value = NuVector(10, 0, 0);
        second.EaseFrom = c.EaseFrom;
        controller->AddKey(&first);
        controller->AddKey(&second);
        // Straight keys with neutral tension: the spline is the eased line.
        ExpectNear(EvaluateVector(*controller, 5.0f), NuVector(10.0f * c.ExpectedAtHalf, 0, 0));
        EXPECT_EQ(EvaluateVector(*controller, 10.0f), NuVector(10, 0, 0));
    }
}

TEST(ROXKeyControllerTest, BezierTangentsFollowTheirModes)
{
    // One key: zero tangents at the first evaluation, even when custom.
    ControllerPtr single = Make(OX_BEZIERPOSITION_CONTROLLER);
    OXBezierKey only = BezierKey(0, {1, 2, 3}, 0x00200020);
    only.InTangent = NuVector(9, 9, 9);
    only.OutTangent = NuVector(9, 9, 9);
    single->AddKey(&only);
    EXPECT_EQ(EvaluateVector(*single, 50.0f), NuVector(1, 2, 3));
    // GetKey gives access to the stored key, not to the local one passed in. Evaluating has
    // replaced the tangents there, so the custom 9s are gone.
    auto* stored = static_cast<OXBezierKey*>(single->GetKey(0));
    EXPECT_EQ(stored->InTangent, NuVector());
    EXPECT_EQ(stored->OutTangent, NuVector());

    // Smooth inner key of 0, 1, 3: in -1/3, out 1; ends get zero.
    ControllerPtr smooth = Make(OX_BEZIERPOSITION_CONTROLLER);
    OXBezierKey keys[] = {BezierKey(0, {0, 0, 0}), BezierKey(10, {1, 0, 0}), BezierKey(20, {3, 0, 0})};
    for (OXBezierKey& key : keys)
        smooth->AddKey(&key);
    NuVector start;
    // The tangents are worked out during evaluation, not while keys are added, so this call has to
    // come before the stored keys are inspected. Its result is not used.
    smooth->Evaluate(0.0f, &start);
    auto* inner = static_cast<OXBezierKey*>(smooth->GetKey(1));
    ExpectNear(inner->InTangent, NuVector(-1.0f / 3.0f, 0, 0));
    ExpectNear(inner->OutTangent, NuVector(1, 0, 0));
    // Tangents are offsets from their key. Between key 0 and key 1 the control points are
    // therefore 0, 0, 1 - 1/3 and 1, weighted 1/8, 3/8, 3/8 and 1/8 at the middle, which adds up
    // to 0.25 + 0.125 = 0.375.
    EXPECT_EQ(static_cast<OXBezierKey*>(smooth->GetKey(0))->OutTangent, NuVector());
    // u = 0.5 between key 0 (out 0) and key 1 (in -1/3): 3/8 * (1 - 1/3) + 1/8.
    ExpectNear(EvaluateVector(*smooth, 5.0f), NuVector(0.375f * (2.0f / 3.0f) + 0.125f, 0, 0));

    // Span mode on a first key: kept by the position controller, zero on the scale controller.
    for (uint32_t type : {OX_BEZIERPOSITION_CONTROLLER, OX_BEZIERSCALE_CONTROLLER}) {
        SCOPED_TRACE(type);
        ControllerPtr controller = Make(type);
        // Both controllers get identical keys, so a different stored tangent can only come from
        // the controller type.
        OXBezierKey first = BezierKey(0, {0, 0, 0}, 0x00080008);
        first.OutTangent = NuVector(2, 0, 0);
        OXBezierKey last = BezierKey(10, {4, 0, 0});
        controller->AddKey(&first);
        controller->AddKey(&last);
        NuVector ignored;
        // Any time would do, since the call is made only to have the tangents computed and written
        // into the stored keys.
        controller->Evaluate(1.0f, &ignored);
        const NuVector expected = type == OX_BEZIERPOSITION_CONTROLLER ? NuVector(2, 0, 0) : NuVector();
        EXPECT_EQ(static_cast<OXBezierKey*>(controller->GetKey(0))->OutTangent, expected);
    }
}

TEST(ROXKeyControllerTest, SavedKeysReadBackIntoAnEqualController)
{
    for (uint32_t type : AllTypes) {
        SCOPED_TRACE(type);
        ControllerPtr source = Make(type);
        if (type == OX_MORPH_CONTROLLER) {
            auto* morph = static_cast<OXMorphController*>(source.get());
            // The vertex count has to be set before the keys are written to, because it decides
            // how long their Positions and Normals arrays are. The writes below reach index 2 and
            // so need a count of 3.
            morph->SetMorphVertexCount(3);
            // The second argument asks for normals. Only this key gets them, so the round trip
            // covers a key with normals beside one without.
            morph->AddKey(0.0f, 1);
            morph->AddKey(5.0f, 0);
            static_cast<OXMorphKey*>(morph->GetKey(1))->Positions[2] = NuVector(1, 2, 3);
            static_cast<OXMorphKey*>(morph->GetKey(0))->Normals[1] = NuCompressedVector(10, -20);
        } else {
            // Records large enough for every family; each reads its own part.
            OXBezierKey records[2] = {BezierKey(0, {1, 2, 3}), BezierKey(4, {4, 5, 6})};
            for (OXBezierKey& record : records)
                source->AddKey(&record);
        }
        const std::vector<uint8_t> bytes = Saved(*source);
        // Asking for the size again after a save gives the same answer, so saving has not changed
        // what would be saved.
        EXPECT_EQ(source->WriteKeys(nullptr), static_cast<int>(bytes.size()));

        ControllerPtr copy = Make(type);
        // ReadKeys answers the number of bytes it consumed, here the whole buffer. Comparing with
        // tolerance 0 in both directions then demands equal keys whichever side asks.
        EXPECT_EQ(copy->ReadKeys(bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
        EXPECT_EQ(copy->Compare(source.get(), 0.0f), 1);
        EXPECT_EQ(source->Compare(copy.get(), 0.0f), 1);

        // Data shorter than its header announces changes nothing.
        ControllerPtr truncated = Make(type);
        // Dropping the last four bytes leaves the header complete but the key data short. The
        // answer is 0 and no partial list of keys remains.
        EXPECT_EQ(truncated->ReadKeys(bytes.data(), static_cast<int>(bytes.size()) - 4), 0);
        EXPECT_EQ(truncated->GetKeyCount(), 0);
        // A null buffer is refused whatever size is claimed, and the two keys already loaded stay
        // in place.
        EXPECT_EQ(copy->ReadKeys(nullptr, 100), 0);
        EXPECT_EQ(copy->GetKeyCount(), 2);
    }
}

TEST(ROXKeyControllerTest, CompareAndCloneWorkKeyByKey)
{
    ControllerPtr a = Make(OX_LINEARPOSITION_CONTROLLER);
    OXPositionKey key = PositionKey(1, {1, 1, 1});
    a->AddKey(&key);
    ControllerPtr b = Make(OX_LINEARPOSITION_CONTROLLER);
    EXPECT_EQ(b->Clone(a.get()), 1);
    EXPECT_EQ(b->Compare(a.get(), 0.0f), 1);

    // A deep copy: changing the source leaves the clone as it was.
    static_cast<OXPositionKey*>(a->GetKey(0))->Value.x = 1.25f;
    // The values now differ by 0.25, which is more than tolerance 0 but within 0.3.
    EXPECT_EQ(b->Compare(a.get(), 0.0f), 0);
    EXPECT_EQ(b->Compare(a.get(), 0.3f), 1);
    EXPECT_EQ(b->Compare(nullptr, 1.0f), 0);
    ControllerPtr scale = Make(OX_LINEARSCALE_CONTROLLER);
    // The result of cloning across types is deliberately not checked. Whatever it does with the
    // keys, the comparison must fail on the type alone, even with a generous tolerance.
    scale->Clone(a.get());
    EXPECT_EQ(scale->Compare(a.get(), 1.0f), 0) << "different type";
    b->RemoveKey(0);
    EXPECT_EQ(b->Compare(a.get(), 1.0f), 0) << "different key count";

    // TCB parameters compare exactly.
    ControllerPtr tcbA = Make(OX_TCBPOSITION_CONTROLLER);
    ControllerPtr tcbB = Make(OX_TCBPOSITION_CONTROLLER);
    OXTCBPositionKey tcb;
    tcbA->AddKey(&tcb);
    // One local key serves both controllers, so tcbA keeps the default tension and only tcbB sees
    // 0.001. That difference is far below the tolerance of 1, yet the controllers must count as
    // different.
    tcb.Tension = 0.001f;
    tcbB->AddKey(&tcb);
    EXPECT_EQ(tcbA->Compare(tcbB.get(), 1.0f), 0);
}

TEST(ROXKeyControllerTest, MorphVerticesComeFromTheKeysAroundATime)
{
    ControllerPtr controller = Make(OX_MORPH_CONTROLLER);
    auto* morph = static_cast<OXMorphController*>(controller.get());
    // Set before any key exists, so that each key added below has arrays for two vertices.
    morph->SetMorphVertexCount(2);
    morph->AddKey(10.0f, 1);
    // Added after the key at 10 but sorted in front of it, so index 0 below is the key at time 0
    // and index 1 the key at time 10.
    morph->AddKey(0.0f, 1);
    auto* first = static_cast<OXMorphKey*>(morph->GetKey(0));
    first->Positions[1] = NuVector(2, 2, 2);
    first->Normals[0] = NuCompressedVector(0, 10);
    auto* second = static_cast<OXMorphKey*>(morph->GetKey(1));
    second->Positions[0] = NuVector(10, 0, 0);
    second->Positions[1] = NuVector(4, 4, 4);
    second->Normals[0] = NuCompressedVector(0, -15);

    // Positions sixteen bytes apart; the fourth float of each is left alone.
    float positions[8];
    NuCompressedVector normals[2];
    // Times outside the keys take the nearest key unchanged. At 2.5 the blend is a quarter: x is
    // 2.5, and the heading is 10 + 0.25 * (-15 - 10) = 3.75, stored as the integer 3.
    const struct {
        float Time;
        float FirstX;
        int16_t Heading;
    } cases[] = {{-1.0f, 0.0f, 10}, {0.0f, 0.0f, 10}, {2.5f, 2.5f, 3}, {50.0f, 10.0f, -15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Time);
        // Refilled for each case, so that the untouched fourth float is tested anew and no value
        // survives from the previous time.
        std::fill(std::begin(positions), std::end(positions), -1.0f);
        ASSERT_EQ(morph->EvaluateVertices(c.Time, 2, positions, 16, normals), 1);
        EXPECT_FLOAT_EQ(positions[0], c.FirstX);
        EXPECT_EQ(positions[3], -1.0f);
        EXPECT_EQ(normals[0].Heading, c.Heading) << "truncated toward zero";
    }
    // Asking for no vertices counts as nothing evaluated and answers 0.
    EXPECT_EQ(morph->EvaluateVertices(1.0f, 0, positions, 12, nullptr), 0);

    // A count beyond the keys' vertices reads only what the keys hold.
    std::vector<NuVector> wide(5, NuVector(-1, -1, -1));
    // The buffer has room for five vertices but the keys hold two, so entries from index 2 on must
    // keep their -1. Normals are optional, and null skips them.
    morph->EvaluateVertices(0.0f, 5, wide.data(), 12, nullptr);
    EXPECT_EQ(wide[1], NuVector(2, 2, 2));
    EXPECT_EQ(wide[2], NuVector(-1, -1, -1));

    // Resizing keeps the leading vertices and zero-fills the new ones.
    morph->SetMorphVertexCount(3);
    // Fetched after the resize, because the arrays a key points to depend on the vertex count.
    auto* resized = static_cast<OXMorphKey*>(morph->GetKey(1));
    EXPECT_EQ(resized->Positions[1], NuVector(4, 4, 4));
    EXPECT_EQ(resized->Positions[2], NuVector());
    ASSERT_NE(resized->Normals, nullptr);
    morph->SetMorphVertexCount(0);
    // With no vertices left there is no empty array either, and Positions becomes null. Code that
    // reads a key has to expect that.
    EXPECT_EQ(static_cast<OXMorphKey*>(morph->GetKey(0))->Positions, nullptr);
}

TEST(ROXKeyControllerTest, MorphKeyWithoutPositionsStillSavesItsBlock)
{
    ControllerPtr controller = Make(OX_MORPH_CONTROLLER);
    auto* morph = static_cast<OXMorphController*>(controller.get());
    morph->SetMorphVertexCount(2);
    // Only the time is set, so the key goes in without positions although the controller expects
    // two vertices per key.
    OXMorphKey bare;
    bare.Time = 3.0f;
    EXPECT_EQ(morph->AddKeyEx(&bare), 0);
    const std::vector<uint8_t> bytes = Saved(*controller);
    // The size is 8 bytes of header, 8 for the key and 12 for each of two positions, 40 in all.
    // The position block is written even though the key has none, so a reader can work out the
    // layout from the vertex count alone.
    EXPECT_EQ(bytes.size(), 8u + 8u + 2u * 12u);

    ControllerPtr copy = Make(OX_MORPH_CONTROLLER);
    ASSERT_EQ(copy->ReadKeys(bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
    auto* loaded = static_cast<OXMorphKey*>(copy->GetKey(0));
    ASSERT_NE(loaded->Positions, nullptr);
    // The block written in place of missing positions holds zeros, so the loaded key has real
    // positions at the origin.
    EXPECT_EQ(loaded->Positions[1], NuVector());
}

TEST(ROXKeyControllerTest, KeysOfOneTimeFromSavedDataGiveFiniteValues)
{
    // Saved keys are not checked for order: a time may repeat, which must
    // not turn the segment parameter into a division by zero.
    const float times[] = {0.0f, 5.0f, 5.0f, 10.0f};
    // The saved form is a 32-bit count followed by the raw key records. It is built by hand
    // because AddKey would replace the first key at time 5 instead of keeping both.
    std::vector<uint8_t> bytes(4 + 4 * sizeof(OXPositionKey));
    const int32_t count = 4;
    std::memcpy(bytes.data(), &count, 4);
    for (int i = 0; i < 4; ++i) {
        const OXPositionKey key = PositionKey(times[i], NuVector(static_cast<float>(i), 0.0f, 0.0f));
        std::memcpy(bytes.data() + 4 + i * sizeof key, &key, sizeof key);
    }
    for (uint32_t type : {OX_LINEARPOSITION_CONTROLLER, OX_LINEARSCALE_CONTROLLER}) {
        ControllerPtr controller = Make(type);
        ASSERT_EQ(controller->ReadKeys(bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
        // The x of a key is its index, so results must stay within 0 to 3. Time 4.999 falls just
        // short of the repeated pair, 5.001 just after it, and 7.5 gives 2.5, halfway between the
        // last two keys.
        for (float time : {4.999f, 5.0f, 5.001f, 7.5f}) {
            const NuVector value = EvaluateVector(*controller, time);
            EXPECT_TRUE(std::isfinite(value.x)) << time;
            EXPECT_GE(value.x, 0.0f);
            EXPECT_LE(value.x, 3.0f);
        }
        // On the repeated time itself the later key starts its segment.
        EXPECT_EQ(EvaluateVector(*controller, 5.0f).x, 2.0f);
    }

    // The pointer is released and wrapped again so that a single owner remains while the morph
    // functions become reachable.
    auto morph = std::unique_ptr<OXMorphController>(static_cast<OXMorphController*>(Make(OX_MORPH_CONTROLLER).release()));
    morph->SetMorphVertexCount(1);
    for (float time : {0.0f, 5.0f, 10.0f}) {
        const int index = morph->AddKey(time, 0);
        static_cast<OXMorphKey*>(morph->GetKey(index))->Positions[0] = NuVector(time, 0.0f, 0.0f);
    }
    // Two keys of one time through saved data.
    std::vector<uint8_t> saved(static_cast<size_t>(morph->WriteKeys(nullptr)));
    morph->WriteKeys(saved.data());
    const float repeated = 5.0f;
    // The time of the first key follows the 8-byte header. Changing it from 0 to 5 makes the key
    // times 5, 5 and 10, so the first segment has no length. The times tested lie before it, on it
    // and after it.
    std::memcpy(saved.data() + 8, &repeated, 4);
    ASSERT_GT(morph->ReadKeys(saved.data(), static_cast<int>(saved.size())), 0);
    for (float time : {2.5f, 5.0f, 7.5f}) {
        NuVector position(-1, -1, -1);
        ASSERT_EQ(morph->EvaluateVertices(time, 1, &position, sizeof position, nullptr), 1);
        EXPECT_TRUE(std::isfinite(position.x)) << time;
    }
}

// What a TCB controller derives from its keys (tangents, the key times it
// searches) follows every change of the keys: after each change it answers
// bit for bit what a controller built from the changed keys answers.
TEST(ROXKeyControllerTest, TCBControllersFollowEveryChangeOfTheirKeys)
{
    // The whole value follows from one number, so a key can be rebuilt from its x alone, as the
    // next helper does.
    const auto add = [](OXAnimController& controller, float time, float value) {
        OXTCBPositionKey key;
        key.Time = time;
        key.Value = NuVector(value, 2.0f * value, -value);
        controller.AddKey(&key);
    };
    // Builds the reference by adding the current keys one at a time to a new controller, which
    // cannot carry over anything derived from earlier keys.
    const auto fresh = [&](OXAnimController& from) {
        ControllerPtr copy = Make(OX_TCBPOSITION_CONTROLLER);
        for (int i = 0; i < from.GetKeyCount(); ++i) {
            const auto* key = static_cast<const OXTCBPositionKey*>(from.GetKey(i));
            add(*copy, key->Time, key->Value.x);
        }
        return copy;
    };
    // The changes build on each other: 0, 10, 20, 30 gains 15 and then 40, loses the key at 10, is
    // replaced by the saved 5, 25, 35 and at last by the cloned 2, 12.
    const std::function<void(OXAnimController&)> changes[] = {
        [&](OXAnimController& c) { add(c, 15.0f, 9.0f); },  // a key between two
        [&](OXAnimController& c) { add(c, 40.0f, -3.0f); }, // a key after the last
        [&](OXAnimController& c) { c.RemoveKey(1); },
        [&](OXAnimController& c) {
            ControllerPtr other = Make(OX_TCBPOSITION_CONTROLLER);
            add(*other, 5.0f, 1.0f);
            add(*other, 25.0f, 4.0f);
            add(*other, 35.0f, -2.0f);
            const std::vector<uint8_t> bytes = Saved(*other);
            ASSERT_GT(c.ReadKeys(bytes.data(), static_cast<int>(bytes.size())), 0);
        },
        [&](OXAnimController& c) {
            ControllerPtr other = Make(OX_TCBPOSITION_CONTROLLER);
            add(*other, 2.0f, 7.0f);
            add(*other, 12.0f, 1.0f);
            ASSERT_EQ(c.Clone(other.get()), 1);
        },
    };
    ControllerPtr controller = Make(OX_TCBPOSITION_CONTROLLER);
    for (float time : { 0.0f, 10.0f, 20.0f, 30.0f })
        add(*controller, time, time * 0.1f);
    int step = 0;
    for (const auto& change : changes) {
        SCOPED_TRACE(step++);
        // Evaluating before the change makes the controller derive its tangents and times from the
        // old keys. Without this there would be nothing stale for the change to leave behind.
        EvaluateVector(*controller, 17.0f);
        change(*controller);
        ControllerPtr expected = fresh(*controller);
        // The times are spread so that after each change some fall between keys and others may
        // fall before the first or after the last. After the clone, for example, 3 lies between 2
        // and 12 while 14 and later hold the end.
        for (float time : { 3.0f, 14.0f, 17.0f, 22.0f, 33.0f, 38.0f }) {
            const NuVector got = EvaluateVector(*controller, time);
            const NuVector wanted = EvaluateVector(*expected, time);
            // Comparing the bytes leaves no tolerance, so even a difference in the last bit or in
            // the sign of a zero counts.
            EXPECT_EQ(std::memcmp(&got, &wanted, sizeof(NuVector)), 0) << time;
        }
    }
}
