// Float values of vectors, vector results, rectangles, texts and list
// operations on values; those asked of objects are in the scene tests.
#include "OperationFixture.h"

#include <cmath>

#include "NuRandom.h"
#include "OX2dCurve.h"
#include "OXAttributeManager.h"
#include "OXMessageManager.h"
#include "OXRenderContext.h"
#include "OXTimeManager.h"
#include "ParameterOperationFunctions.h"

namespace opstest {
namespace {

// This is Pi rounded to float, so the rows that expect or feed in Pi or Pi / 2 also name a small
// tolerance.
constexpr float Pi = 3.14159265f;

// One row of the float table. Operations that take a single operand get Nothing() as Second, which
// differs from Unconnected(type): that one stands for an input of a known type with no source
// behind it.
struct FloatCase
{
    const char* Label;
    OXGUID Operation;
    Operand First;
    Operand Second;
    float Expected;
    float Tolerance = 0.0f;
};

// The result type is a column of its own because both OpType::Vector and OpType::EulerAngles
// results are read back as a NuVector, so one table can hold rows for either.
struct VectorCase
{
    const char* Label;
    OXGUID Operation;
    OXGUID Result;
    Operand First;
    Operand Second;
    NuVector Expected;
    float Tolerance = 0.0f;
};

// There is no tolerance column here because Check compares the edges of every rectangle row within
// the same 1e-4.
struct RectangleCase
{
    const char* Label;
    OXGUID Operation;
    Operand First;
    Operand Second;
    NuRect Expected;
};

Operand C(float r, float g, float b, float a) { return Of(OpType::Color, NuColor(r, g, b, a)); }
// The arguments are the four edges, not a position and a size: R(10, 20, 30, 60) is 20 wide and 40
// high.
Operand R(float left, float top, float right, float bottom)
{
    return Of(OpType::Rectangle, NuRect(left, top, right, bottom));
}
Operand Box(NuVector minimum, NuVector maximum) { return Of(OpType::Box, NuBbox(minimum, maximum)); }

// The tests fill tables of rows and hand each row to the Check overload that fits its type. Check
// runs the operation through the fixture's Compute and compares the value component by component.
// Tests that need the parameter itself, for its text or its size, use Run with TextOf or
// TextFormOf instead.
class ValueOperationsTest : public OperationTest
{
protected:
    // Some rows expect NaN, as in 0 / 0, so the comparison has to go through ExpectFloat: a plain
    // EXPECT_NEAR fails whenever either side is NaN.
    void Check(const VectorCase& c)
    {
        const NuVector v = Compute<NuVector>(c.Operation, c.Result, c.First, c.Second);
        // Indexing "xyz" adds one letter to the label, so a failure in the row "sum" on the second
        // axis is reported as "sum y".
        for (int axis = 0; axis < 3; ++axis)
            ExpectFloat(v[axis], c.Expected[axis], c.Tolerance, std::string(c.Label) + " " + "xyz"[axis]);
    }
    void Check(const RectangleCase& c)
    {
        const NuRect r = Compute<NuRect>(c.Operation, OpType::Rectangle, c.First, c.Second);
        const float actual[4] = { r.left, r.top, r.right, r.bottom };
        const float expected[4] = { c.Expected.left, c.Expected.top, c.Expected.right, c.Expected.bottom };
        // The edges are compared in the order left, top, right, bottom, so "edge 2" in a failure
        // message is the right edge.
        for (int edge = 0; edge < 4; ++edge)
            EXPECT_NEAR(actual[edge], expected[edge], 1e-4f) << c.Label << " edge " << edge;
    }
    // Reads the stored bytes of a text result as they are. It passes 0 to GetReadDataPtr so that
    // looking at a result does not compute it again, which the test with the growing source
    // depends on. The null and size checks come before the string is built, since a std::string
    // must not be made from a null pointer, and "<no value>" keeps a missing value apart from an
    // empty text.
    std::string TextOf(OXParameter* parameter)
    {
        const char* text = static_cast<const char*>(parameter->GetReadDataPtr(0));
        return text && parameter->GetDataSize() > 0 ? std::string(text) : std::string("<no value>");
    }
    // Asks the parameter to write its value as text, whatever its type, where TextOf reads bytes
    // that already are text. The first call has no buffer and only gives the length; the second
    // fills the buffer. The extra zero byte keeps the text terminated even if the length leaves no
    // room for a terminator, and the returned string ends at the first zero.
    static std::string TextFormOf(OXParameter* parameter)
    {
        std::vector<char> text(static_cast<size_t>(parameter->GetStringValue(nullptr, 0)) + 1, '\0');
        parameter->GetStringValue(text.data(), 0);
        return text.data();
    }
    // Creates a render context of the given size, so a test must call it before any operation that
    // maps to the screen. It has to return void because ASSERT_NE returns from the enclosing
    // function; a failure therefore ends this helper, not the test that called it.
    void ResizeRenderContext(int width, int height)
    {
        OXRECT rect = { 0, 0, width, height };
        ASSERT_NE(m_Manager->CreateRenderContext(nullptr, 0, &rect), nullptr);
    }
};

TEST_F(ValueOperationsTest, FloatValuesOfVectorsQuaternionsAndColours)
{
    // What an unconnected operand reads as depends on its type: a vector gives zeros, so its dot
    // product and magnitude are 0; a quaternion gives x 0 and w 1; a colour gives red 0 and alpha
    // 1. A zero vector has no direction, and its angle to any other is expected to be Pi / 2, the
    // angle that goes with a dot product of 0. The distances are 3-4-5 triangles: (1, 1) to (4, 5)
    // differs by 3 and 4, which gives 5.
    const FloatCase cases[] = {
        { "2D dot", OXOP_DOT_PRODUCT, V2(1, 2), V2(3, 4), 11 },
        { "dot", OXOP_DOT_PRODUCT, V3(1, 2, 3), V3(4, 5, 6), 32 },
        { "dot with unconnected", OXOP_DOT_PRODUCT, V3(1, 2, 3), Unconnected(OpType::Vector), 0 },
        { "2D angle of parallel vectors", OXOP_GET_ANGLE, V2(1, 0), V2(3, 0), 0 },
        { "2D angle of a right angle", OXOP_GET_ANGLE, V2(0, 2), V2(5, 0), Pi / 2, 1e-6f },
        { "angle with a zero vector", OXOP_GET_ANGLE, V3(1, 0, 0), V3(0, 0, 0), Pi / 2, 1e-6f },
        { "opposite vectors", OXOP_GET_ANGLE, V3(1, 0, 0), V3(-2, 0, 0), Pi, 1e-6f },
        { "2D distance", OXOP_GET_DISTANCE, V2(1, 1), V2(4, 5), 5 },
        { "distance", OXOP_GET_DISTANCE, V3(1, 2, 3), V3(1, 5, 7), 5 },
        { "2D magnitude", OXOP_GET_MAGNITUDE, V2(3, 4), Nothing(), 5 },
        { "magnitude of unconnected", OXOP_GET_MAGNITUDE, Unconnected(OpType::Vector), Nothing(), 0 },
        { "2D y", OXOP_GET_Y, V2(3, 4), Nothing(), 4 },
        { "vector z", OXOP_GET_Z, V3(1, 2, 3), Nothing(), 3 },
        { "Euler x", OXOP_GET_X, Of(OpType::EulerAngles, NuVector(0.5f, 1, 2)), Nothing(), 0.5f },
        { "quaternion w", OXOP_GET_W, Of(OpType::Quaternion, NuQuaternion(1, 2, 3, 4)), Nothing(), 4 },
        { "w of unconnected quaternion", OXOP_GET_W, Unconnected(OpType::Quaternion), Nothing(), 1 },
        { "x of unconnected quaternion", OXOP_GET_X, Unconnected(OpType::Quaternion), Nothing(), 0 },
        { "green", OXOP_GET_GREEN, C(0.1f, 0.2f, 0.3f, 0.4f), Nothing(), 0.2f },
        { "alpha of unconnected colour", OXOP_GET_ALPHA, Unconnected(OpType::Color), Nothing(), 1 },
        { "red of unconnected colour", OXOP_GET_RED, Unconnected(OpType::Color), Nothing(), 0 },
    };
    for (const FloatCase& c : cases)
        ExpectFloat(Compute<float>(c.Operation, OpType::Float, c.First, c.Second), c.Expected, c.Tolerance, c.Label);
}

TEST_F(ValueOperationsTest, TwoDimensionalCurveValues)
{
    // The default curve runs from (0, 0) to (1, 1); the same one answers here.
    OX2dCurve expected;
    // Both this curve and the operand's are updated before they are measured, so the exact
    // comparisons below set equal states against each other.
    expected.Update();
    // A curve parameter holds a pointer to its curve, hence the double indirection: the callback
    // reaches the curve the source already has and updates it in place, without replacing the
    // pointer.
    Operand curve = { OpType::Curve2D, true, [](OXParameter* source) {
                         OX2dCurve* value = *static_cast<OX2dCurve**>(source->GetWriteDataPtr());
                         value->Update();
                     } };
    EXPECT_EQ(Compute<float>(OXOP_GET_LENGTH, OpType::Float, curve, Nothing()), expected.GetLength());
    // A straight line from corner to corner is already about 1.414 long, so this rules out the
    // equality above holding merely because both lengths are 0.
    EXPECT_GT(expected.GetLength(), 1.0f);
    EXPECT_EQ(Compute<float>(OXOP_GET_Y, OpType::Float, curve, F(0.25f)), expected.GetY(0.25f));
    // An unconnected position counts as 0, the start of the curve.
    EXPECT_EQ(Compute<float>(OXOP_GET_Y, OpType::Float, curve, Unconnected(OpType::Float)), expected.GetY(0.0f));
    // Without a curve the operation leaves its result alone, so the 7 placed there beforehand must
    // still be there.
    EXPECT_EQ(ComputeOver(7.0f, OXOP_GET_LENGTH, OpType::Float, Unconnected(OpType::Curve2D), Nothing()), 7.0f);
}

TEST_F(ValueOperationsTest, VectorResults)
{
    const float nan = std::nanf("");
    // Division by a vector is not guarded: 1 / 0 gives infinity and 0 / 0 gives NaN, while an
    // unconnected float divisor leaves (1, 2, 4) as it was. Max and min take the second operand
    // where the first is NaN, so z becomes 4 in both. Normalising leaves a vector of length 0.0001
    // unchanged. The default box is inverted, with its minimum at 1000000 and its maximum at
    // -1000000, which makes its size -2000000 on each axis.
    const VectorCase cases[] = {
        { "sum", OXOP_ADDITION, OpType::Vector, V3(1, 2, 3), V3(4, 5, 6), { 5, 7, 9 } },
        { "difference", OXOP_SUBTRACTION, OpType::Vector, V3(1, 2, 3), V3(4, 5, 6), { -3, -3, -3 } },
        { "product", OXOP_MULTIPLICATION, OpType::Vector, V3(1, 2, 3), V3(4, 5, 6), { 4, 10, 18 } },
        { "scaled", OXOP_MULTIPLICATION, OpType::Vector, V3(1, 2, 3), F(2), { 2, 4, 6 } },
        { "a point through a matrix",
          OXOP_MULTIPLICATION,
          OpType::Vector,
          V3(1, 2, 3),
          Of(OpType::Matrix,
             [] {
                 // Rows are the images of the axes, and the last row is the translation. The point
                 // (1, 2, 3) gives 1 * (0, 1, 0) + 2 * (-1, 0, 0) + 3 * (0, 0, 2) = (-2, 1, 6),
                 // and adding (10, 20, 30) makes (8, 21, 36). A matrix applied by columns would
                 // give another point.
                 NuMatrix m;
                 m.SetRow(0, NuVector(0, 1, 0), 0);
                 m.SetRow(1, NuVector(-1, 0, 0), 0);
                 m.SetRow(2, NuVector(0, 0, 2), 0);
                 m.SetRow(3, NuVector(10, 20, 30), 1);
                 return m;
             }()),
          { 8, 21, 36 } },
        { "unguarded quotient", OXOP_DIVISION, OpType::Vector, V3(1, 0, 4), V3(0, 0, 2), { INFINITY, nan, 2 } },
        { "divided by 4", OXOP_DIVISION, OpType::Vector, V3(1, 2, 4), F(4), { 0.25f, 0.5f, 1 } },
        { "divided by unconnected",
          OXOP_DIVISION,
          OpType::Vector,
          V3(1, 2, 4),
          Unconnected(OpType::Float),
          { 1, 2, 4 } },
        { "cross", OXOP_CROSS_PRODUCT, OpType::Vector, V3(1, 0, 0), V3(0, 1, 0), { 0, 0, 1 } },
        { "inverse", OXOP_INVERSE, OpType::Vector, V3(2, 0, -4), Nothing(), { 0.5f, INFINITY, -0.25f } },
        { "opposite", OXOP_OPPOSITE, OpType::Vector, V3(0, 1, -2), Nothing(), { -0.0f, -1, 2 } },
        { "max", OXOP_MAX, OpType::Vector, V3(1, 5, nan), V3(2, 3, 4), { 2, 5, 4 } },
        { "min", OXOP_MIN, OpType::Vector, V3(1, 5, nan), V3(2, 3, 4), { 1, 3, 4 } },
        { "normalise (3, 0, 4)", OXOP_NORMALIZE, OpType::Vector, V3(3, 0, 4), Nothing(), { 0.6f, 0, 0.8f }, 1e-5f },
        { "too short to normalise", OXOP_NORMALIZE, OpType::Vector, V3(0.0001f, 0, 0), Nothing(), { 0.0001f, 0, 0 } },
        { "reflect", OXOP_REFLECT, OpType::Vector, V3(1, -1, 0), V3(0, 2, 0), { 1, 1, 0 }, 1e-5f },
        { "mirror through the origin", OXOP_SYMMETRY, OpType::Vector, V3(1, 2, 3), V3(0, 0, 0), { -1, -2, -3 } },
        { "spheric", OXOP_SPHERIC_TO_CARTESIAN, OpType::Vector, F(0), F(Pi / 2), { 0, 0, 1 }, 1e-6f },
        { "from a 2D vector", OXOP_CONVERT, OpType::Vector, V3(1, 2, 3), V2(4, 5), { 4, 5, 3 } },
        { "set y", OXOP_SET_Y, OpType::Vector, V3(1, 2, 3), F(9), { 1, 9, 3 } },
        { "set z of Euler angles",
          OXOP_SET_Z,
          OpType::EulerAngles,
          Of(OpType::EulerAngles, NuVector(1, 2, 3)),
          F(9),
          { 1, 2, 9 } },
        { "box centre",
          OXOP_GET_GEOMETRIC_CENTER,
          OpType::Vector,
          Box({ 0, 0, 0 }, { 2, 4, 6 }),
          Nothing(),
          { 1, 2, 3 } },
        { "box max", OXOP_MAX, OpType::Vector, Box({ 0, 0, 0 }, { 2, 4, 6 }), Nothing(), { 2, 4, 6 } },
        { "max of the default box",
          OXOP_MAX,
          OpType::Vector,
          Unconnected(OpType::Box),
          Nothing(),
          { -1000000, -1000000, -1000000 } },
        { "size of the default box",
          OXOP_GET_SCALE,
          OpType::Vector,
          Unconnected(OpType::Box),
          Nothing(),
          { -2000000, -2000000, -2000000 } },
        { "matrix row y",
          OXOP_GET_Y,
          OpType::Vector,
          Of(OpType::Matrix, NuMatrix::Identity()),
          Nothing(),
          { 0, 1, 0 } },
        { "matrix position",
          OXOP_GET_POSITION,
          OpType::Vector,
          Of(OpType::Matrix,
             [] {
                 NuMatrix m;
                 m.SetPosition(NuVector(7, 8, 9));
                 return m;
             }()),
          Nothing(),
          { 7, 8, 9 } },
        { "matrix scale",
          OXOP_GET_SCALE,
          OpType::Vector,
          Of(OpType::Matrix,
             [] {
                 // The scale is the length of each row: (3, 4, 0) has length 5. The other two rows
                 // are not set, so the expected 1s rely on a new NuMatrix starting with unit rows.
                 NuMatrix m;
                 m.SetRow(0, NuVector(3, 4, 0), 0);
                 return m;
             }()),
          Nothing(),
          { 5, 1, 1 } },
        // No render context is the player's yet.
        { "screen point without render context", OXOP_TRANSFORM, OpType::Vector, V2(10, 10), F(5), { 0, 0, 0 } },
    };
    for (const VectorCase& c : cases)
        Check(c);
}

TEST_F(ValueOperationsTest, PerSecondOfAVectorUsesATenthOfTheFloatFactor)
{
    // The time step must be set before either operation runs, as both scale by it. For a step of
    // 20 the float result is 10 * 20 / 1000 = 0.2, while the vector's x is 10 * 20 / 10000 = 0.02.
    // The difference is expected behaviour, so the two factors must not be unified.
    m_Context->GetTimeManager()->SetLastDeltaTime(20.0f);
    const NuVector v = Compute<NuVector>(OXOP_PER_SECOND, OpType::Vector, V3(10, 0, 0), Nothing());
    EXPECT_NEAR(v.x, 0.02f, 1e-7f);
    EXPECT_NEAR(Compute<float>(OXOP_PER_SECOND, OpType::Float, F(10), Nothing()), 0.2f, 1e-6f);
}

TEST_F(ValueOperationsTest, RandomVectorsDrawOverThe32767Range)
{
    // Seeding fixes the sequence, so nothing else may draw a number between this call and Compute.
    // The first three draws land in x, y and z in that order.
    NuSrand(1);
    const NuVector v = Compute<NuVector>(OXOP_RANDOM, OpType::Vector, Nothing(), Nothing());
    // The expected value multiplies by the reciprocal instead of dividing by 32767, because the
    // two can round differently and this comparison is exact.
    EXPECT_EQ(v.x, 41.0f * (1.0f / 32767.0f));
    EXPECT_EQ(v.y, 18467.0f * (1.0f / 32767.0f));
    EXPECT_EQ(v.z, 6334.0f * (1.0f / 32767.0f));
}

TEST_F(ValueOperationsTest, RectangleResults)
{
    // Setting a width or height moves the right or bottom edge and keeps the left or top: width 5
    // from left 10 puts the right edge at 15. Setting one edge leaves the other three, even when
    // the rectangle changes size. Setting the centre keeps the size: 10 by 20 around (100, 100)
    // runs from 95 to 105 and from 90 to 110. An unconnected rectangle starts as zeros.
    const RectangleCase cases[] = {
        { "width", OXOP_SET_WIDTH, R(10, 20, 30, 40), F(5), { 10, 20, 15, 40 } },
        { "height", OXOP_SET_HEIGHT, R(10, 20, 30, 40), F(5), { 10, 20, 30, 25 } },
        { "left of unconnected", OXOP_SET_LEFT, Unconnected(OpType::Rectangle), F(7), { 7, 0, 0, 0 } },
        { "top", OXOP_SET_TOP, R(10, 20, 30, 40), F(1), { 10, 1, 30, 40 } },
        { "right", OXOP_SET_RIGHT, R(10, 20, 30, 40), F(1), { 10, 20, 1, 40 } },
        { "bottom", OXOP_SET_BOTTOM, R(10, 20, 30, 40), F(1), { 10, 20, 30, 1 } },
        { "centre", OXOP_SET_GEOMETRIC_CENTER, R(0, 0, 10, 20), V2(100, 100), { 95, 90, 105, 110 } },
        { "view without render context", OXOP_GET_VIEW_RECT, Nothing(), Nothing(), { 0, 0, 0, 0 } },
        { "scaled to no render context", OXOP_TRANSFORM, R(0, 0, 320, 240), V2(640, 480), { 0, 0, 0, 0 } },
    };
    for (const RectangleCase& c : cases)
        Check(c);
}

TEST_F(ValueOperationsTest, RectanglesMapOntoThePlayerRenderContext)
{
    // The context has to exist first, because without one the same operations give an empty
    // rectangle. With 800 by 600, a right edge of 320 out of 640 lands at 320 / 640 * 800 = 400,
    // and a left edge of 10 in a reference 100 wide lands at 80.
    ResizeRenderContext(800, 600);
    Check({ "by a reference size", OXOP_TRANSFORM, R(0, 0, 320, 240), V2(640, 480), { 0, 0, 400, 300 } });
    Check({ "by a reference rectangle", OXOP_TRANSFORM, R(10, 10, 20, 20), R(0, 0, 100, 100), { 80, 60, 160, 120 } });
    NuRect view;
    // The expected viewport is read from the player's context itself, so this check does not rest
    // on how the context derives it from its size.
    m_Context->GetPlayerRenderContext()->GetViewRect(&view);
    Check({ "the viewport", OXOP_GET_VIEW_RECT, Nothing(), Nothing(), view });
}

TEST_F(ValueOperationsTest, TextsJoinAndMeasure)
{
    EXPECT_EQ(TextOf(Run(OXOP_ADDITION, OpType::String, Text("abc"), Unconnected(OpType::String))), "abc");
    // The parameter is kept so that its size can be checked too: joining two missing texts still
    // stores a terminator, not a value of no bytes.
    OXParameterOut* empty =
        Run(OXOP_ADDITION, OpType::String, Unconnected(OpType::String), Unconnected(OpType::String));
    EXPECT_EQ(TextOf(empty), "");
    EXPECT_EQ(empty->GetDataSize(), 1) << "a one-byte value";
    EXPECT_EQ(TextOf(Run(OXOP_ADDITION, OpType::String, Text("left "), Text("right"))), "left right");
    EXPECT_EQ(TextOf(Run(OXOP_GET_NAME, OpType::String, Unconnected(OpType::BasicObject), Nothing())), "");
    EXPECT_EQ(Compute<int32_t>(OXOP_GET_LENGTH, OpType::Integer, Text(""), Nothing()), 0);
    EXPECT_EQ(Compute<int32_t>(OXOP_GET_LENGTH, OpType::Integer, Text("four"), Nothing()), 4);
    EXPECT_EQ(Compute<int32_t>(OXOP_GET_LENGTH, OpType::Integer, Unconnected(OpType::String), Nothing()), 0);
    EXPECT_EQ(Compute<int32_t>(OXOP_GET_COUNT, OpType::Integer, List({ 4, 5, 6 }), Nothing()), 3);
    EXPECT_EQ(Compute<int32_t>(OXOP_GET_COUNT, OpType::Integer, Unconnected(OpType::Collection), Nothing()), 0);
}

// Each type's own text form, both ways.
TEST_F(ValueOperationsTest, ConversionsRoundTripThroughEveryTypesText)
{
    // Text is used in both directions, so it must be spelled exactly as the type writes it: "1.5"
    // would not match if given as "1.50", although it parses to the same number.
    struct Case
    {
        const char* Label;
        Operand Value;
        const char* Text;
    };
    const Case cases[] = {
        { "float", F(1.5f), "1.5" },
        { "integer", I(-42), "-42" },
        { "Boolean", B(1), "TRUE" },
        { "vector", V3(1, 2, 3), "1,2,3" },
        { "2D vector", V2(1.5f, -2), "1.5,-2" },
        { "rectangle", R(1, 2, 3, 4), "(1,2),(3,4)" },
        { "colour", Of(OpType::Color, NuColor(1, 0, 0, 1)), "255,0,0,255" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextOf(Run(OXOP_CONVERT, OpType::String, c.Value, Nothing())), c.Text) << c.Label;
        // And back: the value parsed from the text writes the same text.
        OXParameterOut* parsed = Run(OXOP_CONVERT, c.Value.Type, Text(c.Text), Nothing());
        EXPECT_EQ(TextFormOf(parsed), c.Text) << c.Label;
    }
    // The other listed types, against their own text form: value to text
    // where a "String" result is bound for them, text to value where theirs is.
    const int message = m_Context->GetMessageManager()->AddMessageType("OnOpen");
    // The type is registered first because the attribute row below holds the index this returns.
    const int attribute =
        m_Context->GetAttributeManager()->RegisterNewAttributeType("Health", OpType::Float, OXCID_BEOBJECT, 0);
    NuMatrix turned;
    MatrixFromAxisAngle(turned, NuVector(0, 1, 0), 0.5f);
    turned.SetPosition(NuVector(1, 2, 3));
    // ToText and FromText say which of the two conversions a row tries; a direction marked false
    // is not run at all.
    struct Listed
    {
        const char* Label;
        Operand Value;
        bool ToText;
        bool FromText;
    };
    const Listed listed[] = {
        { "time", Of(OpType::Time, 3500.0f), true, false },
        { "angle", Of(OpType::Angle, 0.5f), true, false },
        { "percentage", Of(OpType::Percentage, 0.25f), true, false },
        { "message", Of(OpType::Message, int32_t(message)), true, true },
        { "attribute", Of(OpType::Attribute, int32_t(attribute)), true, false },
        { "quaternion", Of(OpType::Quaternion, NuQuaternion(0.5f, 0.5f, 0.5f, 0.5f)), false, true },
        { "Euler angles", Of(OpType::EulerAngles, NuVector(0.25f, 0.5f, 1)), false, true },
        { "matrix", Of(OpType::Matrix, turned), false, true },
        { "box", Of(OpType::Box, NuBbox(NuVector(-1, -2, -3), NuVector(4, 5, 6))), false, true },
    };
    for (const Listed& c : listed) {
        OXParameterLocal* value = m_Context->CreateOXParameterLocal(nullptr, c.Value.Type);
        // The same callback that fills an operation's operand fills this local parameter, so its
        // own text and the converted one start from equal values.
        c.Value.Fill(value);
        const std::string own = TextFormOf(value);
        // Two empty texts would compare equal and prove nothing, so a type without a text form
        // stops the test here.
        ASSERT_FALSE(own.empty()) << c.Label;
        if (c.ToText) {
            EXPECT_EQ(TextOf(Run(OXOP_CONVERT, OpType::String, c.Value, Nothing())), own) << c.Label;
        }
        if (c.FromText) {
            EXPECT_EQ(TextFormOf(Run(OXOP_CONVERT, c.Value.Type, Text(own.c_str()), Nothing())), own) << c.Label;
        }
    }

    EXPECT_EQ(Compute<float>(OXOP_CONVERT, OpType::Float, Text("2.5"), Nothing()), 2.5f);
    EXPECT_EQ(Compute<NuVector>(OXOP_CONVERT, OpType::Vector, Text("1,2,3"), Nothing()), NuVector(1, 2, 3));
    // The result starts at 1, so reading 0 shows that a missing text was written as false. The
    // float conversion below does the opposite and keeps its earlier 3.
    EXPECT_EQ(ComputeOver(int32_t(1), OXOP_CONVERT, OpType::Boolean, Unconnected(OpType::String), Nothing()), 0)
        << "no text is false";
    EXPECT_EQ(ComputeOver(3.0f, OXOP_CONVERT, OpType::Float, Unconnected(OpType::String), Nothing()), 3.0f);
}

TEST_F(ValueOperationsTest, ConvertingToTextWithoutASourceKeepsThePreviousText)
{
    // The last argument prepares the output before the operation runs. The size 5 is the four
    // letters of "kept" and the terminator.
    OXParameterOut* text = Run(OXOP_CONVERT, OpType::String, Unconnected(OpType::Integer), Nothing(),
                               [](OXParameter* output) { output->SetValue("kept", 5); });
    EXPECT_EQ(TextOf(text), "kept");
}

// A source that gives a longer text each time it computes: the text is
// measured once and written, without computing again, into a value of
// exactly the size measured.
TEST_F(ValueOperationsTest, ConvertingToTextComputesTheSourceOnce)
{
    // Its own result times ten: each evaluation writes one digit more.
    OXParameterOperation* growing =
        MakeOperation(OXOP_MULTIPLICATION, OpType::Integer, Unconnected(OpType::Integer), I(10));
    const int32_t one = 1;
    growing->GetResult()->SetValue(&one);
    // Feeding the result back in as the first operand makes the operation count its own
    // evaluations: starting from 1, it holds 10 after the first and 100 after the second.
    ASSERT_EQ(growing->GetFirstOperand()->SetDirectSource(growing->GetResult()), OX_OK);
    OXParameterOperation* convert =
        MakeOperation(OXOP_CONVERT, OpType::String, Unconnected(OpType::Integer), Nothing());
    ASSERT_EQ(convert->GetFirstOperand()->SetDirectSource(growing->GetResult()), OX_OK);
    std::vector<std::string> texts;
    for (int round = 0; round < 3; ++round) {
        // Passing 1 makes the conversion compute, once per round. The reads after it pass 0 or
        // only ask for the size, so they do not advance the source.
        convert->GetResult()->GetReadDataPtr(1);
        texts.push_back(TextOf(convert->GetResult()));
        EXPECT_EQ(convert->GetResult()->GetDataSize(), static_cast<int>(texts.back().size()) + 1);
    }
    // If one conversion evaluated its source twice, once to measure and once to write, the first
    // round would already show "100".
    EXPECT_EQ(texts, (std::vector<std::string>{ "10", "100", "1000" }));
}

TEST_F(ValueOperationsTest, ListOperationsKeepRepetitionsAsTheirRulesSay)
{
    auto listOf = [&](OXGUID operation, Operand first, Operand second) {
        // The result parameter holds a pointer to the list, so the ids are copied into a vector of
        // their own before the comparison.
        OXParameterOut* result = Run(operation, OpType::Collection, first, second);
        const XObjectArray* list = *static_cast<XObjectArray* const*>(result->GetReadDataPtr(0));
        return std::vector<OX_ID>(list->Begin(), list->End());
    };
    // The 1 found in both lists appears once, but both 3s of the first list stay. The vectors are
    // compared element by element, so the order counts as well.
    EXPECT_EQ(listOf(OXOP_OR, List({ 3, 1, 3 }), List({ 1, 2 })), (std::vector<OX_ID>{ 1, 2, 3, 3 }));
    // Each entry of the first list that the second contains is kept, so a single 3 on the right
    // keeps both on the left; subtraction likewise removes both.
    EXPECT_EQ(listOf(OXOP_AND, List({ 3, 1, 3 }), List({ 3 })), (std::vector<OX_ID>{ 3, 3 }));
    EXPECT_EQ(listOf(OXOP_SUBTRACTION, List({ 3, 1, 3 }), List({ 3 })), (std::vector<OX_ID>{ 1 }));
    EXPECT_EQ(listOf(OXOP_OR, List({ 4 }), Unconnected(OpType::Collection)), (std::vector<OX_ID>{ 4 }));
    EXPECT_EQ(listOf(OXOP_AND, Unconnected(OpType::Collection), List({ 4 })), (std::vector<OX_ID>{}));
}

} // namespace
} // namespace opstest
