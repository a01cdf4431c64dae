// "Matrix" and "Quaternion" results. A missing matrix operand is sixteen
// zeros (not the identity), a missing quaternion read in place (0, 0, 0, 1).
#include "OX3dEntity.h"
#include "OperandAccess.h"
#include "OperationMath.h"
#include "ParameterOperationFunctions.h"

namespace {

// Builds matrix and quaternion results from matrices, vectors, angles, quaternions and 3D
// entities. Operands are read with a default for a missing source, the result is worked out in
// local values and then written once. Rows 0 to 2 of a matrix hold the axes and row 3 the
// position. Rotations given as an axis and angle or as Euler angles become a matrix first, and the
// quaternion versions convert that matrix. The entity functions differ: without an entity they
// write nothing.
NuQuaternion ReadQuaternion(OXParameterIn* input) { return ReadOperand(input, DefaultQuaternion); }

// The matrix operand with the three elements of one row replaced by the
// vector; the row's w element stays.
void ReplaceRow(OXParameterOut* result, OXParameterIn* first, OXParameterIn* second, int row)
{
    // The vector is the first operand and the matrix the second, the reverse of what the name of
    // this helper may suggest.
    const NuVector v = ReadVector(first);
    // Works on a local copy, so the operand's own matrix does not change.
    NuMatrix m = ReadMatrix(second);
    m[row][0] = v.x;
    m[row][1] = v.y;
    m[row][2] = v.z;
    WriteResult(result, m);
}

// The rotation about the axis (read as zeros when missing), which
// QuaternionFromMatrix may take as orthonormal.
NuMatrix AxisAngleRotation(OXParameterIn* first, OXParameterIn* second)
{
    // Axis and angle are fetched with CopyOperand, not with the ReadVector and ReadFloat used
    // elsewhere, so a missing one follows CopyOperand's rule.
    const NuVector axis = CopyOperand<NuVector>(first);
    const float angle = CopyOperand<float>(second);
    NuMatrix rotation;
    MatrixFromAxisAngle(rotation, axis, angle);
    return rotation;
}

} // namespace

// ---------------------------------------------------------------------------
// Matrices

void OpAddition_Matrix_Matrix_Matrix(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    OperandPair<NuMatrix> m = ReadOperands(first, second, DefaultMatrix);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m.a[row][column] += m.b[row][column];
    WriteResult(result, m.a);
}

void OpSubtraction_Matrix_Matrix_Matrix(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    OperandPair<NuMatrix> m = ReadOperands(first, second, DefaultMatrix);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m.a[row][column] -= m.b[row][column];
    WriteResult(result, m.a);
}

// Every element, the w column and M[3][3] included.
void OpMultiplication_Matrix_Matrix_Float(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                          OXParameterIn* second)
{
    NuMatrix m = ReadMatrix(first);
    const float factor = ReadFloat(second);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m[row][column] *= factor;
    WriteResult(result, m);
}

// B applied first, then A.
void OpMultiplication_Matrix_Matrix_Matrix(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                           OXParameterIn* second)
{
    const OperandPair<NuMatrix> m = ReadOperands(first, second, DefaultMatrix);
    NuMatrix product;
    // The order of m.a and m.b counts, since matrix products do not commute. A missing operand is
    // all zeros and makes the product all zeros too.
    Nu3DMultiplyMatrix(product, m.a, m.b);
    WriteResult(result, product);
}

// A singular B inverts to the identity.
void OpDivision_Matrix_Matrix_Matrix(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const OperandPair<NuMatrix> m = ReadOperands(first, second, DefaultMatrix);
    NuMatrix inverse;
    // A missing B is all zeros and therefore singular, so the quotient is then A itself.
    Nu3DInverseMatrix(inverse, m.b);
    NuMatrix quotient;
    // The inverse stands on the right, where B stands in the product, so dividing A x B by the
    // same invertible B gives A back, up to rounding.
    Nu3DMultiplyMatrix(quotient, m.a, inverse);
    WriteResult(result, quotient);
}

void OpInverse_Matrix_Matrix(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    NuMatrix inverse;
    // A missing matrix is singular as well and gives the identity, not zeros.
    Nu3DInverseMatrix(inverse, ReadMatrix(first));
    WriteResult(result, inverse);
}

void OpFromRotation_Matrix_Vector_Angle(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    WriteResult(result, AxisAngleRotation(first, second));
}

void OpConvert_Matrix_EulerAngles(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    const NuVector angles = ReadVector(first);
    NuMatrix rotation;
    EulerToMatrix(rotation, angles.x, angles.y, angles.z);
    WriteResult(result, rotation);
}

void OpConvert_Matrix_Quaternion(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    NuMatrix rotation;
    // The source comes first and the destination second, the other way round from
    // QuaternionFromMatrix and EulerToMatrix. A missing quaternion (0, 0, 0, 1) gives no rotation.
    QuaternionToMatrix(ReadQuaternion(first), rotation);
    WriteResult(result, rotation);
}

// Rows A, B and A x B as they are, neither normalised nor orthogonalised;
// every other element is 0, M[3][3] included.
void OpConvert_Matrix_Vector_Vector(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const NuVector a = ReadVector(first);
    const NuVector b = ReadVector(second);
    // Starting from the all-zero default is what leaves the w column and row 3 at 0, as the loop
    // sets only three elements in each of three rows.
    NuMatrix m = DefaultMatrix;
    // For A = (1, 0, 0) and B = (0, 1, 0) this is (0, 0, 1); swapping them flips its sign.
    // Parallel vectors give a row of zeros.
    const NuVector cross(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    for (int row = 0; row < 3; ++row) {
        const NuVector& axis = row == 0 ? a : (row == 1 ? b : cross);
        m[row][0] = axis.x;
        m[row][1] = axis.y;
        m[row][2] = axis.z;
    }
    WriteResult(result, m);
}

void OpSetX_Matrix_Vector_Matrix(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    ReplaceRow(result, first, second, 0);
}

void OpSetY_Matrix_Vector_Matrix(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    ReplaceRow(result, first, second, 1);
}

void OpSetZ_Matrix_Vector_Matrix(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    ReplaceRow(result, first, second, 2);
}

void OpSetPosition_Matrix_Vector_Matrix(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    // Row 3 is the translation; the axes in rows 0 to 2 stay as they were.
    ReplaceRow(result, first, second, 3);
}

void OpGetLocalMatrix_Matrix_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // Without an entity the result keeps its earlier matrix; the all-zero default applies to
    // matrix operands only.
    if (OX3dEntity* entity = ReadObject<OX3dEntity>(context, first))
        WriteResult(result, entity->GetLocalMatrix());
}

void OpGetWorldMatrix_Matrix_3DEntity(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (OX3dEntity* entity = ReadObject<OX3dEntity>(context, first))
        WriteResult(result, entity->GetWorldMatrix());
}

// ---------------------------------------------------------------------------
// Quaternions

void OpMultiplication_Quaternion_Quaternion_Quaternion(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                                       OXParameterIn* second)
{
    const NuQuaternion a = ReadQuaternion(first);
    const NuQuaternion b = ReadQuaternion(second);
    // The arguments are x, y, z, w, and the order of the factors counts: (1, 0, 0, 0) times (0, 1,
    // 0, 0) is (0, 0, 1, 0), and swapped it is (0, 0, -1, 0). The product is not normalised. A
    // missing operand, (0, 0, 0, 1), returns the other one unchanged.
    WriteResult(result, NuQuaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                                     a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                                     a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                                     a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z));
}

void OpDivision_Quaternion_Quaternion_Quaternion(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                                 OXParameterIn* second)
{
    // Held in a local so that the dividend is read before the divisor.
    const NuQuaternion a = ReadQuaternion(first);
    NuQuaternion quotient;
    QuaternionDivide(quotient, a, ReadQuaternion(second));
    WriteResult(result, quotient);
}

void OpFromRotation_Quaternion_Vector_Angle(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                            OXParameterIn* second)
{
    NuQuaternion rotation;
    // The 1 tells QuaternionFromMatrix to take the axes as orthonormal already and skip the
    // clean-up.
    QuaternionFromMatrix(rotation, AxisAngleRotation(first, second), 1);
    WriteResult(result, rotation);
}

void OpConvert_Quaternion_EulerAngles(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    const NuVector angles = ReadVector(first);
    NuMatrix rotation;
    EulerToMatrix(rotation, angles.x, angles.y, angles.z);
    NuQuaternion quaternion;
    // Passes 1 as well, since the matrix was just built from angles and carries no scale.
    QuaternionFromMatrix(quaternion, rotation, 1);
    WriteResult(result, quaternion);
}

// The axes are normalised and re-orthogonalised first: the matrix may scale.
void OpConvert_Quaternion_Matrix(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    NuQuaternion quaternion;
    // The 0 asks for that clean-up, because this matrix comes from an operand and not from a
    // rotation built here.
    QuaternionFromMatrix(quaternion, ReadMatrix(first), 0);
    WriteResult(result, quaternion);
}
