/*
 * Checks quaternion products, conversion to and from matrices and slerp against glm, and the
 * matrix conversion also against reference routes kept here. Components are stored x, y, z, w
 * while glm's constructor takes w first, which ToGlm and FromGlm bridge. Matrices are used with
 * row vectors, so a converted quaternion turns opposite to the axis-angle matrix of the same axis
 * and angle. Seeded random quaternions go through the conversion and its references; the
 * comparison tightens from a tolerance, to bits with NaN matching NaN, to the bits of NaNs
 * themselves where at most one component is NaN.
 */
#include "NuQuaternion.h"
#include "NuMatrix.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace {

glm::quat ToGlm(const NuQuaternion& q) { return glm::quat(q.w, q.x, q.y, q.z); }
NuQuaternion FromGlm(const glm::quat& q) { return NuQuaternion(q.x, q.y, q.z, q.w); }

NuMatrix FromGlm(const glm::mat4& g)
{
    NuMatrix m;
    std::memcpy(m.Data, glm::value_ptr(g), sizeof m.Data);
    return m;
}

NuQuaternion RandomUnitQuaternion(std::mt19937& random)
{
    std::normal_distribution<float> normal;
    NuQuaternion q(normal(random), normal(random), normal(random), normal(random));
    return q.Normalize();
}

void ExpectQuaternionNear(const NuQuaternion& actual, const NuQuaternion& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

// q and -q are the same rotation.
void ExpectSameRotation(const NuQuaternion& actual, const NuQuaternion& expected, float tolerance)
{
    ExpectQuaternionNear(actual.Dot(expected) < 0.0f ? -actual : actual, expected, tolerance);
}

void ExpectMatrixNear(const NuMatrix& actual, const NuMatrix& expected, float tolerance)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(actual.Data[row][column], expected.Data[row][column], tolerance) << row << "," << column;
}

// The rotations whose matrices take the non-trace branches (half turns and near half turns).
const NuQuaternion kAwkwardRotations[] = {
    NuQuaternion(1, 0, 0, 0),
    NuQuaternion(0, 1, 0, 0),
    NuQuaternion(0, 0, 1, 0),
    NuQuaternion(0.70710677f, 0.70710677f, 0, 0),
    NuQuaternion(0, 0.6f, 0.79f, 0.1f).Normalize(),
    NuQuaternion(0.9f, -0.2f, 0.3f, 0.05f).Normalize(),
    NuQuaternion(-0.1f, 0.2f, -0.95f, 0.02f).Normalize(),
};

} // namespace

TEST(NuQuaternion, HamiltonProductMatchesGlm)
{
    std::mt19937 random(5);
    for (int trial = 0; trial < 50; ++trial) {
        // The factor 1.5 makes the left operand non-unit, so a product that normalised its result
        // would fail.
        const NuQuaternion p = RandomUnitQuaternion(random) * 1.5f;
        const NuQuaternion q = RandomUnitQuaternion(random);
        ExpectQuaternionNear(NuQuaternionMultiply(p, q), FromGlm(ToGlm(p) * ToGlm(q)), 1e-6f);
    }
    EXPECT_EQ(NuQuaternionConjugate(NuQuaternion(1, -2, 3, 4)), NuQuaternion(-1, 2, -3, 4));
}

// glm builds column-vector matrices; ours hold the transpose, which turns the other way.
TEST(NuQuaternion, ToMatrixIsTransposeOfGlmAndIgnoresScale)
{
    std::mt19937 random(9);
    for (int trial = 0; trial < 50; ++trial) {
        const NuQuaternion q = RandomUnitQuaternion(random);
        NuMatrix m;
        QuaternionToMatrix(q, m);
        ExpectMatrixNear(m, FromGlm(glm::transpose(glm::mat4_cast(ToGlm(q)))), 1e-6f);
        NuMatrix scaled;
        QuaternionToMatrix(q * 3.0f, scaled);
        ExpectMatrixNear(scaled, m, 1e-6f);
    }
}

TEST(NuQuaternion, ToMatrixOfScalarOrZeroQuaternionIsIdentity)
{
    // (0, 0, 0, 2) reaches identity because the products with x, y or z are zero, while (0, 0, 0,
    // 0) has norm 0, where 2 / norm would be infinite, and needs a branch of its own. Clear comes
    // first so that default contents cannot pass for the answer.
    NuMatrix m;
    m.Clear();
    QuaternionToMatrix(NuQuaternion(0, 0, 0, 2), m);
    EXPECT_EQ(m, NuMatrix::Identity());
    m.Clear();
    QuaternionToMatrix(NuQuaternion(0, 0, 0, 0), m);
    EXPECT_EQ(m, NuMatrix::Identity());
}

// Every element rounds as its formula in scalar operations, in this order,
// on unit, scaled and damaged quaternions (NaN for NaN).
TEST(NuQuaternion, ToMatrixRoundsEachElementAsItsFormula)
{
    const auto formula = [](const NuQuaternion& q, NuMatrix& m) {
        const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z, ww = q.w * q.w;
        // Float addition is not associative, so the order of this sum is part of what is tested.
        // Adding zz to ww first could change the last bit of norm, and with it the elements scaled
        // by s.
        const float norm = ((xx + yy) + zz) + ww;
        if (norm < NuEpsilon) {
            m.SetIdentity();
            return;
        }
        // If x is 3e38 and the rest are ordinary, xx and norm overflow to infinity and s becomes
        // 0. The first diagonal element is then 1, but the second is 1 - 0 * infinity, a NaN. The
        // conversion has to reproduce this, not repair it.
        const float s = 2.0f / norm;
        const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
        const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
        const float rows[4][4] = { { 1.0f - s * (yy + zz), s * (xy - wz), s * (xz + wy), 0.0f },
                                   { s * (xy + wz), 1.0f - s * (xx + zz), s * (yz - wx), 0.0f },
                                   { s * (xz - wy), s * (yz + wx), 1.0f - s * (xx + yy), 0.0f },
                                   { 0.0f, 0.0f, 0.0f, 1.0f } };
        std::memcpy(m.Data, rows, sizeof rows);
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = { 0.0f, -0.0f, 1e-45f, -1e-38f, 1e-20f, 3e38f, -inf, inf, std::nanf("") };
    std::mt19937 random(21);
    std::normal_distribution<float> normal;
    for (int trial = 0; trial < 60000; ++trial) {
        NuQuaternion q = RandomUnitQuaternion(random);
        if (trial % 3 == 1)
            q = q * std::ldexp(1.0f + 0.5f * normal(random), int(random() % 120) - 60);
        if (trial % 4 == 3)
            q[int(random() % 4)] = specials[random() % std::size(specials)];
        NuMatrix actual, expected;
        QuaternionToMatrix(q, actual);
        formula(q, expected);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column) {
                const float a = actual.Data[row][column], e = expected.Data[row][column];
                if (std::isnan(a) && std::isnan(e))
                    continue;
                ASSERT_EQ(std::memcmp(&a, &e, sizeof a), 0)
                    << trial << ": " << row << "," << column << " " << a << " vs " << e;
            }
    }
}

TEST(NuQuaternion, ToMatrixTurnsOppositeToAxisAngle)
{
    const NuVector axis = Normalize(NuVector(1, -2, 0.5f));
    for (float angle : { 0.3f, 1.2f, -2.0f }) {
        NuMatrix fromQuaternion;
        // A quarter turn about z has z = w = 0.7071, so s * (xy - wz) = 2 * (0 - 0.5) = -1 and row
        // 0, the image of x, is (0, -1, 0). The axis-angle matrix gives (0, 1, 0) for the same
        // angle, hence the negated angle below.
        QuaternionToMatrix(NuQuaternion::FromRotation(axis, angle), fromQuaternion);
        NuMatrix fromAxis;
        MatrixFromAxisAngle(fromAxis, axis, -angle);
        ExpectMatrixNear(fromQuaternion, fromAxis, 1e-6f);
    }
}

TEST(NuQuaternion, FromMatrixInvertsToMatrixOnEveryBranch)
{
    std::mt19937 random(13);
    std::vector<NuQuaternion> rotations(std::begin(kAwkwardRotations), std::end(kAwkwardRotations));
    for (int trial = 0; trial < 40; ++trial)
        rotations.push_back(RandomUnitQuaternion(random));
    for (const NuQuaternion& q : rotations) {
        NuMatrix m;
        QuaternionToMatrix(q, m);
        NuQuaternion back;
        // The last argument 1 says that the rows are already orthonormal. Both signs of a
        // quaternion give the same matrix, so the sign that comes back is left out of the
        // comparison.
        QuaternionFromMatrix(back, m, 1);
        ExpectSameRotation(back, q, 1e-5f);
        // glm reads the same rotation from the transposed (column-vector) matrix.
        glm::mat4 columns;
        std::memcpy(glm::value_ptr(columns), m.Data, sizeof m.Data);
        ExpectSameRotation(back, FromGlm(glm::quat_cast(glm::transpose(columns))), 1e-5f);
    }
}

TEST(NuQuaternion, FromMatrixRemovesScaleUnlessToldOrthonormal)
{
    const NuQuaternion q = NuQuaternion(0.2f, -0.5f, 0.4f, 0.7f).Normalize();
    NuMatrix m;
    QuaternionToMatrix(q, m);
    // Rows 0, 1 and 2 are stretched by 2, 3 and 4, a scale along the axes before the turn. With 0
    // as the last argument it must be taken out, and the position must have no effect.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m.Data[row][column] *= static_cast<float>(row + 2);
    m.SetPosition(NuVector(4, 5, 6));
    NuQuaternion back;
    QuaternionFromMatrix(back, m, 0);
    ExpectSameRotation(back, q, 1e-5f);
}

TEST(NuQuaternion, SlerpMatchesGlmAlongTheShortArc)
{
    std::mt19937 random(17);
    for (int trial = 0; trial < 30; ++trial) {
        // Signs are compared here too. When the dot product of a and b is negative, glm negates
        // the second operand, so at t = 1 the result is -b; negating a instead would give the same
        // rotations and still fail.
        const NuQuaternion a = RandomUnitQuaternion(random);
        const NuQuaternion b = RandomUnitQuaternion(random);
        for (float t : { 0.0f, 0.25f, 0.5f, 0.9f, 1.0f })
            ExpectQuaternionNear(QuaternionSlerp(t, a, b), FromGlm(glm::slerp(ToGlm(a), ToGlm(b), t)), 2e-5f);
    }
}

TEST(NuQuaternion, SlerpOfOppositeSignsStaysPut)
{
    const NuQuaternion q = NuQuaternion(0.1f, 0.7f, -0.2f, 0.5f).Normalize();
    EXPECT_EQ(QuaternionSlerp(0.0f, q, -q), q);
    ExpectQuaternionNear(QuaternionSlerp(0.5f, q, -q), q, 1e-6f);
    ExpectQuaternionNear(QuaternionSlerp(1.0f, q, -q), q, 1e-6f);
}

TEST(NuQuaternion, SlerpBlendsLinearlyWhenClose)
{
    const NuQuaternion a(0, 0, 0, 1);
    // The cosine is 1 / sqrt(1.0025) = 0.99875, so 1 - cos is about 0.00125. The plain average has
    // length sqrt((1 + cos) / 2), about 0.9997, so a result put back on the unit sphere would miss
    // the 1e-7 tolerance.
    const NuQuaternion b = NuQuaternion(0.05f, 0, 0, 1).Normalize(); // 1 - cos is below 0.01
    const NuQuaternion half = QuaternionSlerp(0.5f, a, b);
    ExpectQuaternionNear(half, (a + b) * 0.5f, 1e-7f);
    EXPECT_LT(half.Magnitude(), 1.0f); // not renormalised
}

namespace {

// The rotation matrix as it was written in scalar code, kept as the oracle of the vector one.
void ScalarQuaternionToMatrix(const NuQuaternion& q, NuMatrix& result)
{
    const float norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (norm < NuEpsilon) {
        result.SetIdentity();
        return;
    }
    const float s = 2.0f / norm;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // The comparison counts on each product and sum being rounded by itself. A build that fused
    // them into multiply-adds could change last bits here or in the vector code.
    const float rotation[4][4] = {
        { 1.0f - s * (y * y + z * z), s * (x * y - w * z), s * (x * z + w * y), 0.0f },
        { s * (x * y + w * z), 1.0f - s * (x * x + z * z), s * (y * z - w * x), 0.0f },
        { s * (x * z - w * y), s * (y * z + w * x), 1.0f - s * (x * x + y * y), 0.0f },
        { 0.0f, 0.0f, 0.0f, 1.0f },
    };
    std::memcpy(result.Data, rotation, sizeof rotation);
}

} // namespace

// Unit, scaled, tiny, huge and non-finite quaternions, with zeros of both
// signs: every element bit for bit as before.
TEST(NuQuaternion, ToMatrixRoundsAsTheScalarCode)
{
    static const float special[] = { 0.0f, -0.0f, 1e-20f, -2e-4f, 1e19f, -3e25f, INFINITY, -INFINITY, NAN, 1.0f };
    std::mt19937 random(23);
    std::uniform_real_distribution<float> scale(0.01f, 50.0f);
    for (int trial = 0; trial < 20000; ++trial) {
        NuQuaternion q = RandomUnitQuaternion(random) * (trial % 2 ? scale(random) : 1.0f);
        for (float* part : { &q.x, &q.y, &q.z, &q.w })
            if (random() % 6 == 0)
                *part = special[random() % std::size(special)];
        NuMatrix expected;
        ScalarQuaternionToMatrix(q, expected);
        NuMatrix actual;
        actual.Clear();
        QuaternionToMatrix(q, actual);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column) {
                const float a = actual.Data[row][column];
                const float e = expected.Data[row][column];
                if (!(std::isnan(a) && std::isnan(e))) {
                    ASSERT_EQ(std::memcmp(&a, &e, sizeof a), 0)
                        << "trial " << trial << " at " << row << "," << column << ": " << a << " vs " << e;
                }
            }
    }
}

namespace {

// The vector route as it was before its norm was summed in every lane, kept
// as the oracle of the present one down to the bits of every NaN.
void PreviousQuaternionToMatrix(const NuQuaternion& q, NuMatrix& result)
{
    using NuQuaternionDetail::Bits;
    using NuQuaternionDetail::Shuffle;
    // Needs x, y, z and w to lie side by side in that order. next is (y, z, x, w), so v * next
    // later yields xy, yz and zx in one multiplication.
    const __m128 v = _mm_loadu_ps(&q.x);
    const __m128 next = Shuffle<1, 2, 0, 3>(v, v);
    const __m128 ws = Shuffle<3, 3, 3, 3>(v, v);
    const __m128 squares = _mm_mul_ps(v, v);
    // The sum is kept in lane 0 alone: xx + yy, then zz, then ww, the order of the scalar formula.
    // The other lanes keep stray squares, which is why lane 0 is spread over the vector before the
    // division.
    __m128 norm = _mm_add_ss(squares, _mm_mul_ss(next, next));
    norm = _mm_add_ss(norm, _mm_movehl_ps(squares, squares));
    norm = _mm_add_ss(norm, _mm_mul_ss(ws, ws));
    if (_mm_cvtss_f32(norm) < NuEpsilon) {
        result.SetIdentity();
        return;
    }
    constexpr int sign = static_cast<int>(0x80000000u);
    const __m128 diagonalS = _mm_div_ps(_mm_setr_ps(2.0f, 2.0f, -2.0f, -2.0f), Shuffle<0, 0, 0, 0>(norm, norm));
    // Clearing lane 3 of the factor and of the squares makes the last column 0 * 0 = 0, even when
    // s or ww is infinite or NaN.
    const __m128 rowS = _mm_and_ps(diagonalS, Bits(-1, -1, -1, 0));
    const __m128 squares3 = _mm_and_ps(squares, Bits(-1, -1, -1, 0));
    const __m128 mixed = _mm_mul_ps(v, next);
    const __m128 withW = _mm_mul_ps(ws, v);
    // The lanes become xy - wz, xy + wz, yy + zz and xx + zz. The minus comes from flipping the
    // sign bit of wz, which also flips the sign of a NaN there, so a plain subtraction may not
    // give the same NaN bits.
    const __m128 uSum = _mm_add_ps(Shuffle<0, 0, 1, 0>(mixed, squares),
                                   _mm_xor_ps(Shuffle<2, 2, 2, 2>(withW, squares), Bits(sign, 0, 0, 0)));
    // _mm_set_ps lists lane 3 first, so 1 goes to the two upper lanes, whose factor is -s, giving
    // 1 - s * (yy + zz) and 1 - s * (xx + zz). The lower lanes get -0.0, which leaves both 0.0 and
    // -0.0 as they are; adding +0.0 would turn -0.0 into 0.0.
    const __m128 u = _mm_add_ps(_mm_mul_ps(diagonalS, uSum), _mm_set_ps(1.0f, 1.0f, -0.0f, -0.0f));
    // ab is (xz, yz, xx, 0) and cd is (wy, wx, yy, 0), so their sum and difference supply the
    // remaining off-diagonal pairs, and lane 2 of plus is -s * (xx + yy).
    const __m128 ab = Shuffle<2, 1, 0, 3>(mixed, squares3);
    const __m128 cd = Shuffle<1, 0, 1, 3>(withW, squares3);
    const __m128 plus = _mm_mul_ps(rowS, _mm_add_ps(ab, cd));
    const __m128 minus = _mm_mul_ps(rowS, _mm_sub_ps(ab, cd));
    _mm_storeu_ps(result.Data[0], Shuffle<2, 0, 0, 3>(u, plus));
    _mm_storeu_ps(result.Data[1], Shuffle<1, 3, 1, 3>(u, minus));
    _mm_storeu_ps(result.Data[2], _mm_move_ss(_mm_add_ps(plus, _mm_set_ps(0.0f, 1.0f, -0.0f, -0.0f)), minus));
    _mm_storeu_ps(result.Data[3], _mm_set_ps(1.0f, 0.0f, 0.0f, 0.0f));
}

float FromBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

// Components of any bit pattern (NaNs of every payload and sign, infinities,
// denormals, zeros of both signs, values whose squares overflow or vanish)
// beside unit and scaled quaternions: all 64 bytes of the matrix as the
// previous route wrote them, NaNs included. Only where two components are
// NaNs may an element hold the other one's: which operand of a product the
// compiler puts first picks it, in either route.
TEST(NuQuaternion, ToMatrixKeepsEveryBitOfThePreviousRoute)
{
    static const uint32_t special[] = {
        0x00000000u, 0x80000000u, 0x00000001u, 0x807FFFFFu, 0x00800000u, 0x7F7FFFFFu, 0xFF7FFFFFu, 0x7F800000u,
        0xFF800000u, 0x7FC00000u, 0xFFC00000u, 0x7FC12345u, 0xFFFFFFFFu, 0x7F800001u, 0xFFA00000u, 0x3F800000u,
        0x1F800000u, 0x5F800000u, 0x20000000u, 0x1A000000u,
    };
    std::mt19937 random(73);
    for (int trial = 0; trial < 400000; ++trial) {
        NuQuaternion q = RandomUnitQuaternion(random);
        if (trial % 5 == 1)
            q = q * std::ldexp(1.0f, int(random() % 200) - 100);
        for (int part = 0; part < 4; ++part) {
            const uint32_t pick = random() % 8;
            // In one trial of five all four components are raw random bits. Otherwise a component
            // has one chance in eight of raw bits and one in eight of a listed value, and is else
            // kept.
            if (trial % 5 == 2 || pick == 0)
                q[part] = FromBits(static_cast<uint32_t>(random()));
            else if (pick == 1)
                q[part] = FromBits(special[random() % std::size(special)]);
        }
        NuMatrix expected, actual;
        // Both start from the same filler, so an element that the conversion left unwritten would
        // still hold 0xA5 bytes and differ from the reference, where a default value might have
        // matched.
        std::memset(expected.Data, 0xA5, sizeof expected.Data);
        std::memset(actual.Data, 0xA5, sizeof actual.Data);
        PreviousQuaternionToMatrix(q, expected);
        QuaternionToMatrix(q, actual);
        const int nans = std::isnan(q.x) + std::isnan(q.y) + std::isnan(q.z) + std::isnan(q.w);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column) {
                const float a = actual.Data[row][column], e = expected.Data[row][column];
                if (nans >= 2 && std::isnan(a) && std::isnan(e))
                    continue;
                ASSERT_EQ(std::memcmp(&a, &e, sizeof a), 0) << "trial " << trial << " at " << row << "," << column
                                                             << ": " << q.x << " " << q.y << " " << q.z << " " << q.w;
            }
    }
}
