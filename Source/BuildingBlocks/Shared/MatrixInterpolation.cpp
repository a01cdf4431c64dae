/*
 * Blends two affine matrices by taking each apart, blending like parts and multiplying them
 * together again. The linear part is first split into an orthogonal factor and a symmetric
 * stretch, and the stretch is then diagonalised into axes and factors. A mirror is carried as a
 * separate sign, because a quaternion can hold only a proper rotation. Translation bypasses all of
 * this and is written into the result last. In the matrix products here the right-hand operand
 * acts first.
 */
#include "MatrixInterpolation.h"

#include <cmath>

#include "NuGeometry.h"

namespace BuildingBlocksShared {

namespace {

// The linear part of a matrix, row after row.
struct Linear3
{
    float Data[3][3];

    NuVector Row(int row) const { return NuVector(Data[row][0], Data[row][1], Data[row][2]); }
    void SetRow(int row, const NuVector& value)
    {
        Data[row][0] = value.x;
        Data[row][1] = value.y;
        Data[row][2] = value.z;
    }
};

// PolarDecompose iterates on the transpose, which converges to the transpose of the orthogonal
// factor. That is also its inverse, the very matrix needed to take the rotation out of m.
Linear3 TransposedLinearPart(const NuMatrix& m)
{
    Linear3 result;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            result.Data[row][column] = m.Data[column][row];
    return result;
}

// The largest absolute column sum.
float NormOne(const Linear3& m)
{
    float largest = 0.0f;
    for (int column = 0; column < 3; ++column) {
        const float sum = std::fabs(m.Data[0][column]) + std::fabs(m.Data[1][column]) + std::fabs(m.Data[2][column]);
        if (sum > largest)
            largest = sum;
    }
    return largest;
}

// The largest absolute row sum.
float NormInfinity(const Linear3& m)
{
    float largest = 0.0f;
    for (int row = 0; row < 3; ++row) {
        const float sum = std::fabs(m.Data[row][0]) + std::fabs(m.Data[row][1]) + std::fabs(m.Data[row][2]);
        if (sum > largest)
            largest = sum;
    }
    return largest;
}

// Its rows are the cross products of m's rows: the adjugate, transposed.
Linear3 AdjugateTranspose(const Linear3& m)
{
    Linear3 result;
    result.SetRow(0, NuVector::Cross(m.Row(1), m.Row(2)));
    result.SetRow(1, NuVector::Cross(m.Row(2), m.Row(0)));
    result.SetRow(2, NuVector::Cross(m.Row(0), m.Row(1)));
    return result;
}

// The 4 x 4 matrix of a linear part, transposed when asked, without translation.
NuMatrix ToMatrix(const Linear3& m, bool transposed)
{
    NuMatrix result;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            result.Data[row][column] = transposed ? m.Data[column][row] : m.Data[row][column];
    return result;
}

NuMatrix Transposed(const NuMatrix& m)
{
    NuMatrix result;
    NuTransposeMatrix(result, m);
    return result;
}

// Three negated rows flip the sign of the determinant, so this turns a mirroring orthogonal matrix
// into a rotation. The translation row is untouched.
void NegateLinearPart(NuMatrix& m)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m.Data[row][column] = -m.Data[row][column];
}

// The off-diagonal element of the pair of two different indexes of a
// symmetric 3 x 3 matrix kept as its three off-diagonal values.
float& OffDiagonal(float (&offDiagonal)[3], int first, int second)
{
    // (0, 1) -> 0, (0, 2) -> 1, (1, 2) -> 2.
    return offDiagonal[first + second - 1];
}

// One Jacobi rotation zeroing the off-diagonal of the pair (p, q), p < q.
void RotatePair(float (&diagonal)[3], float (&offDiagonal)[3], NuMatrix& u, int p, int q)
{
    float& pair = OffDiagonal(offDiagonal, p, q);
    const float magnitude = std::fabs(pair);
    if (magnitude < 1e-9f)
        return;
    // Example: diagonal values 2 and 2 with an off-diagonal of 1 give h = 0, theta = 0 and t = 1,
    // and the diagonal becomes 1 and 3, the eigenvalues of that pair.
    const float h = diagonal[q] - diagonal[p];
    float t;
    // True when the off-diagonal is too small beside h to register in float. The short form then
    // stands in for the full one, whose theta would be huge and is squared.
    if (100.0f * magnitude + std::fabs(h) == std::fabs(h)) {
        t = pair / h;
    } else {
        const float theta = h / (2.0f * pair);
        t = 1.0f / (std::fabs(theta) + std::sqrt(theta * theta + 1.0f));
        // Together with the absolute value above this selects the smaller of the two possible
        // rotation angles, at most 45 degrees.
        if (theta < 0.0f)
            t = -t;
    }
    const float c = 1.0f / std::sqrt(t * t + 1.0f);
    const float s = t * c;
    // With tau, a - s * (b + tau * a) equals c * a - s * b, but is written as a small correction
    // to a, which loses less to rounding.
    const float tau = s / (1.0f + c);
    diagonal[p] -= t * pair;
    diagonal[q] += t * pair;
    pair = 0.0f;
    // The index that is neither p nor q: 1 for the pair (0, 2).
    const int r = 3 - p - q;
    float& pr = OffDiagonal(offDiagonal, p, r);
    float& qr = OffDiagonal(offDiagonal, q, r);
    // pr and qr are references into the array and each new value needs both old ones, hence the
    // copies.
    const float oldPr = pr;
    const float oldQr = qr;
    pr = oldPr - s * (oldQr + tau * oldPr);
    qr = oldQr + s * (oldPr - tau * oldQr);
    // The same rotation is applied to columns p and q of u, so that u gathers the product of all
    // rotations and its columns end as the eigenvectors.
    for (int row = 0; row < 3; ++row) {
        const float a = u.Data[row][p];
        const float b = u.Data[row][q];
        u.Data[row][p] = a - s * (b + tau * a);
        u.Data[row][q] = b + s * (a - tau * b);
    }
}

} // namespace

NuQuaternion QuaternionSlerp(const NuQuaternion& a, const NuQuaternion& b, float t)
{
    // The qualifier selects the global routine of the same name, which takes t first.
    return ::QuaternionSlerp(t, a, b);
}

float PolarDecompose(const NuMatrix& m, NuMatrix& q, NuMatrix& s)
{
    Linear3 iterate = TransposedLinearPart(m);
    float normOne = NormOne(iterate);
    float normInfinity = NormInfinity(iterate);
    for (int step = 0; step < 20; ++step) {
        const Linear3 adjugate = AdjugateTranspose(iterate);
        // Row 0 times the cross product of rows 1 and 2 is the determinant.
        const float determinant = iterate.Row(0).Dot(adjugate.Row(0));
        // Both gamma and g2 divide by the determinant.
        if (std::fabs(determinant) < 1e-12f)
            break;
        // Scales the iterate towards an orthogonal matrix to save steps. For 4 times the identity
        // the adjugate is 16 times the identity and the determinant 64, so gamma is 0.25, g1 is
        // 0.125 and g2 is 0.03125; each diagonal element becomes 0.5 + 0.5 = 1 in one step.
        const float gamma = std::sqrt(std::sqrt((NormOne(adjugate) * NormInfinity(adjugate)) /
                                                (normOne * normInfinity)) /
                                      std::fabs(determinant));
        const float g1 = 0.5f * gamma;
        // gamma is positive, so g2 has the sign of the determinant. A mirroring matrix therefore
        // converges to a mirroring q, which the returned determinant reveals.
        const float g2 = 0.5f / (gamma * determinant);
        Linear3 difference;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) {
                const float next = g1 * iterate.Data[row][column] + g2 * adjugate.Data[row][column];
                difference.Data[row][column] = iterate.Data[row][column] - next;
                iterate.Data[row][column] = next;
            }
        // normOne still belongs to the iterate before this step, which makes the test relative to
        // its size.
        if (NormOne(difference) < 1e-6f * normOne)
            break;
        normOne = NormOne(iterate);
        normInfinity = NormInfinity(iterate);
    }
    q = ToMatrix(iterate, true);
    Nu3DMultiplyMatrix(s, ToMatrix(iterate, false), m);
    // Rounding leaves s slightly unsymmetric, while SpectralDecompose reads only the elements on
    // and above the diagonal; averaging lets both halves count.
    for (int row = 0; row < 3; ++row)
        for (int column = row + 1; column < 3; ++column) {
            const float mean = (s.Data[row][column] + s.Data[column][row]) * 0.5f;
            s.Data[row][column] = mean;
            s.Data[column][row] = mean;
        }
    // The product was taken with the whole of m, translation included; the stretch must be purely
    // linear.
    for (int index = 0; index < 3; ++index) {
        s.Data[3][index] = 0.0f;
        s.Data[index][3] = 0.0f;
    }
    s.Data[3][3] = 1.0f;
    return NuVector::Cross(q.GetRow(1), q.GetRow(2)).Dot(q.GetRow(0));
}

NuVector SpectralDecompose(const NuMatrix& s, NuMatrix& u)
{
    u.SetIdentity();
    float diagonal[3] = { s.Data[0][0], s.Data[1][1], s.Data[2][2] };
    // The order has to match the index mapping in OffDiagonal.
    float offDiagonal[3] = { s.Data[0][1], s.Data[0][2], s.Data[1][2] };
    for (int sweep = 0; sweep < 20; ++sweep) {
        if (std::fabs(offDiagonal[0]) + std::fabs(offDiagonal[1]) + std::fabs(offDiagonal[2]) < 1e-9f)
            break;
        // Each rotation can make the elements zeroed before it nonzero again, so the three pairs
        // are swept repeatedly until all are negligible.
        RotatePair(diagonal, offDiagonal, u, 0, 1);
        RotatePair(diagonal, offDiagonal, u, 0, 2);
        RotatePair(diagonal, offDiagonal, u, 1, 2);
    }
    return NuVector(diagonal[0], diagonal[1], diagonal[2]);
}

float DecomposeAffineMatrix(const NuMatrix& m, AffineParts& parts)
{
    parts.Translation = m.GetRow(3);
    NuMatrix rotation;
    NuMatrix stretch;
    const float determinant = PolarDecompose(m, rotation, stretch);
    parts.Sign = 1.0f;
    // This has to happen before the quaternion is taken from the matrix.
    if (determinant < 0.0f) {
        NegateLinearPart(rotation);
        parts.Sign = -1.0f;
    }
    QuaternionFromMatrix(parts.Rotation, rotation, 1);
    NuMatrix stretchAxes;
    parts.Stretch = SpectralDecompose(stretch, stretchAxes);
    // u starts as the identity and is only ever rotated, so it needs no sign correction like the
    // one above.
    QuaternionFromMatrix(parts.StretchRotation, stretchAxes, 1);
    // One stretch can be described with its axes and factors in different orders. Both parts are
    // passed by address, and the returned quaternion is multiplied into the axes before
    // InterpolateMatrix blends the factors of two matrices one by one.
    const NuQuaternion canonical = Nu3DQuaternionSnuggle(&parts.StretchRotation, &parts.Stretch);
    parts.StretchRotation = NuQuaternionMultiply(parts.StretchRotation, canonical);
    return parts.Sign;
}

void InterpolateMatrix(float t, NuMatrix& result, const NuMatrix& a, const NuMatrix& b)
{
    AffineParts first;
    AffineParts second;
    DecomposeAffineMatrix(a, first);
    DecomposeAffineMatrix(b, second);
    const NuQuaternion rotation = QuaternionSlerp(first.Rotation, second.Rotation, t);
    const NuVector translation = first.Translation + (second.Translation - first.Translation) * t;
    // Factors are blended linearly: 1 and 3 at t = 0.25 give 1.5.
    const NuVector stretch = first.Stretch + (second.Stretch - first.Stretch) * t;
    const NuQuaternion stretchRotation = QuaternionSlerp(first.StretchRotation, second.StretchRotation, t);

    NuMatrix rotationMatrix;
    NuMatrix axes;
    QuaternionToMatrix(rotation, rotationMatrix);
    QuaternionToMatrix(stretchRotation, axes);
    NuMatrix scale;
    scale.Data[0][0] = stretch.x;
    scale.Data[1][1] = stretch.y;
    scale.Data[2][2] = stretch.z;
    // The stretch acts along its own axes: turned onto them, scaled, and
    // turned back, before the rotation.
    NuMatrix stretched;
    Nu3DMultiplyMatrix(stretched, scale, axes);
    Nu3DMultiplyMatrix(stretched, Transposed(axes), stretched);
    Nu3DMultiplyMatrix(result, rotationMatrix, stretched);
    // A blend of two mirrors stays a mirror.
    if (first.Sign < 0.0f && second.Sign < 0.0f)
        NegateLinearPart(result);
    // Set last, so that neither the products nor the negation act on the blended translation.
    result.SetPosition(translation);
}

} // namespace BuildingBlocksShared
