/*
 * Checks the rules that operations share whatever they compute: how an operand finds its source,
 * what it reads when there is none, how a zero divisor is handled and how random values are drawn.
 * Most tests build an operation or fetch its function, wire up the inputs and then read the result
 * with GetReadDataPtr(1), which runs the operation and those feeding it. Console messages collect
 * in m_Console, and random draws come from one process-wide generator, so the order of calls
 * matters there. The last tests call the shared math functions directly and need no context.
 */
#include "OperationFixture.h"

#include "NuRandom.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXStateChunk.h"
#include "OperandAccess.h"
#include "OperationMath.h"
#include "ParameterOperationFunctions.h"

namespace opstest {
namespace {

class OperationConventionsTest : public OperationTest
{
};

// ---------------------------------------------------------------------------
// Operand sources

TEST_F(OperationConventionsTest, SharedInputsReadTheEndOfTheirChainAndALoopReadsAsTheDefault)
{
    // The first operand shares from middle, middle shares from last, and only last has a direct
    // source, 5. The sum is 5 + 2 = 7.
    OXParameterOperation* sum = MakeOperation(OXOP_ADDITION, OpType::Float, Unconnected(OpType::Float), F(2.0f));
    OXParameterIn* middle = m_Context->CreateOXParameterIn(nullptr, OpType::Float);
    OXParameterIn* last = m_Context->CreateOXParameterIn(nullptr, OpType::Float);
    ASSERT_EQ(last->SetDirectSource(SourceOf(F(5.0f))), OX_OK);
    ASSERT_EQ(middle->ShareSourceWith(last), OX_OK);
    ASSERT_EQ(sum->GetFirstOperand()->ShareSourceWith(middle), OX_OK);
    sum->GetResult()->GetReadDataPtr(1);
    EXPECT_EQ(ValueOf<float>(sum->GetResult()), 7.0f);

    // A file can close the loop the setter refuses: last shares the first operand.
    OXParameterIn* model = m_Context->CreateOXParameterIn(nullptr, OpType::Float);
    ASSERT_EQ(model->ShareSourceWith(sum->GetFirstOperand()), OX_OK);
    // model serves only as a donor: its saved state says that it shares the first operand, and
    // loading that state into last closes the loop from first operand to middle to last and back.
    OXStateChunk* chunk = model->Save(nullptr, 0xFFFF);
    chunk->CloseChunk();
    ASSERT_EQ(last->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    ASSERT_EQ(sum->GetFirstOperand()->ResolveSource(), nullptr);
    // The function is called directly on the result. The looped operand reads as 0, so 0 + 2
    // replaces the earlier 7, which proves that the value was computed again.
    OpAddition_Float_Float_Float(m_Context, sum->GetResult(), sum->GetFirstOperand(), sum->GetSecondOperand());
    EXPECT_EQ(ValueOf<float>(sum->GetResult()), 2.0f);
}

TEST_F(OperationConventionsTest, AnOperandFedByAnotherOperationComputesItFirst)
{
    OXParameterOperation* inner = MakeOperation(OXOP_MULTIPLICATION, OpType::Float, F(3.0f), F(4.0f));
    OXParameterOperation* outer = MakeOperation(OXOP_ADDITION, OpType::Float, Unconnected(OpType::Float), F(1.0f));
    ASSERT_EQ(outer->GetFirstOperand()->SetDirectSource(inner->GetResult()), OX_OK);
    // Only the outer result is read. It has to pull 3 * 4 = 12 from the inner operation before it
    // adds 1.
    outer->GetResult()->GetReadDataPtr(1);
    EXPECT_EQ(ValueOf<float>(outer->GetResult()), 13.0f);
}

// A file can give a parameter a value smaller than its type; it reads as no value.
TEST_F(OperationConventionsTest, ASourceSmallerThanItsTypeReadsAsTheDefault)
{
    OXParameterOperation* length = MakeOperation(OXOP_OPPOSITE, OpType::Vector2D, V2(1.0f, 2.0f), Nothing());
    OXParameter* source = length->GetFirstOperand()->ResolveSource();
    // Four bytes stand where a 2D vector needs eight, so the operand reads as (0, 0) and its
    // opposite is (-0, -0). The bits are compared because -0.0f == 0.0f would also accept a result
    // that was never negated.
    const float single = 3.0f;
    ASSERT_EQ(source->SetValue(&single, 4), OX_OK);
    length->GetResult()->GetReadDataPtr(1);
    const Nu2DVector opposite = ValueOf<Nu2DVector>(length->GetResult());
    EXPECT_EQ(BitsOf(opposite.x), BitsOf(-0.0f));
    EXPECT_EQ(BitsOf(opposite.y), BitsOf(-0.0f));

    // And a result too small for the value is left alone.
    const float kept = 9.0f;
    // Now the result is the short one, while the source gets its full eight bytes back. Both the
    // size of 4 and the value 9 must survive the evaluation.
    length->GetResult()->SetValue(&kept, 4);
    const Nu2DVector pair(1.0f, 2.0f);
    ASSERT_EQ(source->SetValue(&pair, 8), OX_OK);
    length->GetResult()->GetReadDataPtr(1);
    EXPECT_EQ(length->GetResult()->GetDataSize(), 4);
    EXPECT_EQ(ValueOf<float>(length->GetResult()), 9.0f);
}

// ---------------------------------------------------------------------------
// Division by zero

TEST_F(OperationConventionsTest, DivisionByZeroNamesTheScriptOwnerAndDividesByOne)
{
    // The message names the object that owns the script holding the operation, so the whole chain
    // is built: the script is added to Ball, then the division to the script.
    OXBeObject* ball = OXBeObject::Cast(m_Context->CreateObject(OXCID_BEOBJECT, "Ball"));
    OXBehavior* script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Script"));
    ASSERT_TRUE(ball && script);
    script->UseGraph();
    script->SetType(1);
    ASSERT_EQ(ball->AddScript(script), OX_OK);
    OXParameterOperation* division = MakeOperation(OXOP_DIVISION, OpType::Float, F(6.0f), F(0.0f));
    ASSERT_EQ(script->AddParameterOperation(division), OX_OK);
    division->GetResult()->GetReadDataPtr(1);
    // The zero divisor is replaced by 1, so 6 / 0 gives 6.
    EXPECT_EQ(ValueOf<float>(division->GetResult()), 6.0f);
    // This is an ASSERT because the next line indexes the first message and must not run on an
    // empty list.
    ASSERT_EQ(m_Console.size(), 1u);
    EXPECT_EQ(m_Console[0], "ParamerOperation 'Divide' : Divide by zero! in [Ball]\n");

    // Every evaluation that meets the zero reports it.
    division->GetResult()->GetReadDataPtr(1);
    EXPECT_EQ(m_Console.size(), 2u);
}

TEST_F(OperationConventionsTest, DivisionByZeroWithoutAnOwnerPrintsAnEmptyName)
{
    // A block's own output has no owner.
    OXParameterOut* output = m_Context->CreateOXParameterOut(nullptr, OpType::Float);
    OXParameterIn* dividend = m_Context->CreateOXParameterIn(nullptr, OpType::Float);
    ASSERT_EQ(dividend->SetDirectSource(SourceOf(F(8.0f))), OX_OK);
    OXOperationFunction division =
        m_Parameters->GetOperationFunction(OXOP_DIVISION, OpType::Float, OpType::Float, OpType::Float);
    ASSERT_NE(division, nullptr);
    // A null second operand reads as 0 and so takes the division by zero path: 8 / 1 = 8, with
    // nothing between the brackets of the message.
    division(m_Context, output, dividend, nullptr);
    EXPECT_EQ(ValueOf<float>(output), 8.0f);
    ASSERT_EQ(m_Console.size(), 1u);
    EXPECT_EQ(m_Console[0], "ParamerOperation 'Divide' : Divide by zero! in []\n");
}

// ---------------------------------------------------------------------------
// Random draws follow the process generator, seeded as the C runtime's

TEST_F(OperationConventionsTest, RandomOperationsDrawFromTheSeededProcessGenerator)
{
    // After seed 1 the generator yields 41, 18467 and 6334. Each Compute below consumes the next
    // draw, so adding or reordering calls shifts the expected values.
    NuSrand(1);
    EXPECT_EQ(Compute<int32_t>(OXOP_RANDOM, OpType::Integer, I(0), I(32767)), 41);
    // The ranged float scales the draw by about 1/32767, so the largest draw reaches the upper
    // bound. The vector and colour operations below divide by 32768 and stay under 1.
    EXPECT_EQ(Compute<float>(OXOP_RANDOM, OpType::Float, F(0.0f), F(1.0f)), 18467.0f * 0.0000305185f);
    EXPECT_EQ(Compute<int32_t>(OXOP_RANDOM, OpType::Boolean, Nothing(), Nothing()), 0) << "6334 is even";
    NuSrand(1);
    // The vector takes two draws, x before y, which leaves the third, 6334, for the red of the
    // colour. Alpha is fixed at 1.
    const Nu2DVector v = Compute<Nu2DVector>(OXOP_RANDOM, OpType::Vector2D, Nothing(), Nothing());
    EXPECT_EQ(v.x, 41.0f / 32768.0f);
    EXPECT_EQ(v.y, 18467.0f / 32768.0f);
    const NuColor c = Compute<NuColor>(OXOP_RANDOM, OpType::Color, Nothing(), Nothing());
    EXPECT_EQ(c.r, 6334.0f / 32768.0f);
    EXPECT_EQ(c.a, 1.0f);
}

// ---------------------------------------------------------------------------
// Shared math

TEST(OperationMath, EulerAnglesRoundTripAndSmallAnglesAreExact)
{
    // The middle angles stay within a quarter turn and the others within a half turn. Outside
    // these ranges the same rotation comes back as different angles and the round trip would not
    // match.
    const NuVector cases[] = { { 0.3f, -0.7f, 1.2f }, { -2.5f, 1.4f, -3.0f }, { 1e-8f, -1e-8f, 1e-8f } };
    for (const NuVector& angles : cases) {
        NuMatrix rotation;
        EulerToMatrix(rotation, angles.x, angles.y, angles.z);
        const NuVector back = MatrixToEuler(rotation);
        EXPECT_NEAR(back.x, angles.x, 1e-5f);
        EXPECT_NEAR(back.y, angles.y, 1e-5f);
        EXPECT_NEAR(back.z, angles.z, 1e-5f);
    }
    NuMatrix tiny;
    EulerToMatrix(tiny, 0.0f, 1e-8f, 0.0f);
    EXPECT_EQ(tiny[0][0], 1.0f) << "cos 1e-8 is taken as 1";
    EXPECT_EQ(tiny[0][2], -1e-8f) << "sin 1e-8 is taken as the angle";
    EXPECT_EQ(tiny[3][3], 1.0f);
}

TEST(OperationMath, MatrixToEulerAtTheGimbalPoleTakesZForZero)
{
    NuMatrix rotation;
    // With y at a quarter turn, x and z turn about the same axis, so the matrix cannot tell them
    // apart and z is set to exactly 0.
    EulerToMatrix(rotation, 0.4f, 1.5707964f, 0.0f);
    const NuVector angles = MatrixToEuler(rotation);
    EXPECT_NEAR(angles.y, 1.5707964f, 1e-3f);
    EXPECT_EQ(angles.z, 0.0f);
}

TEST(OperationMath, QuaternionQuotients)
{
    NuQuaternion out;
    QuaternionDivide(out, NuQuaternion(0.2f, 0.3f, 0.4f, 0.5f), NuQuaternion(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(out.w, 1.0f);
    EXPECT_EQ(out.x, 0.0f);
    const NuQuaternion q(0.1f, -0.4f, 0.7f, 2.0f);
    // The squared length of q is 4.66, so a quotient that skipped the division by it would give w
    // = 4.66 and not 1.
    QuaternionDivide(out, q, q);
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_NEAR(out.y, 0.0f, 1e-6f);
    EXPECT_NEAR(out.z, 0.0f, 1e-6f);
    EXPECT_NEAR(out.w, 1.0f, 1e-6f);
    // p / q times q gives p back.
    const NuQuaternion p(0.5f, 0.5f, -0.5f, 0.5f);
    QuaternionDivide(out, p, q);
    // This is the product out * q written out by hand. The order matters, since q has to stand on
    // the right to cancel its inverse.
    const NuQuaternion back(
        out.w * q.x + out.x * q.w + out.y * q.z - out.z * q.y, out.w * q.y - out.x * q.z + out.y * q.w + out.z * q.x,
        out.w * q.z + out.x * q.y - out.y * q.x + out.z * q.w, out.w * q.w - out.x * q.x - out.y * q.y - out.z * q.z);
    EXPECT_NEAR(back.x, p.x, 1e-5f);
    EXPECT_NEAR(back.y, p.y, 1e-5f);
    EXPECT_NEAR(back.z, p.z, 1e-5f);
    EXPECT_NEAR(back.w, p.w, 1e-5f);
}

TEST(OperationMath, TruncationGivesTheLowestIntegerOutsideTheRange)
{
    // Truncation goes toward zero, so -2.7 gives -2. 2147483520 is the largest float below 2^31
    // and still fits, while 2^31 itself does not. INT32_MIN is therefore ambiguous: it is the true
    // result for -2^31 and the marker for NaN, infinity and values out of range.
    EXPECT_EQ(TruncateToInteger(-2.7f), -2);
    EXPECT_EQ(TruncateToInteger(2147483520.0f), 2147483520);
    EXPECT_EQ(TruncateToInteger(2147483648.0f), INT32_MIN);
    EXPECT_EQ(TruncateToInteger(-2147483648.0f), INT32_MIN);
    EXPECT_EQ(TruncateToInteger(-3.0e9f), INT32_MIN);
    EXPECT_EQ(TruncateToInteger(std::nanf("")), INT32_MIN);
    EXPECT_EQ(TruncateToInteger(INFINITY), INT32_MIN);
}

} // namespace
} // namespace opstest
