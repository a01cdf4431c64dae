/*
 * Fits oriented boxes to point sets, picks a canonical rotation for a stretch and guards calls
 * into the routines behind NuCoreKernels(). The box fit runs as a chain: covariance of the points,
 * reduction to tridiagonal form, QL iteration for the eigenvectors, then extents measured along
 * those axes. The rotation step branches on which scale factors are equal and may rewrite both of
 * its arguments. The remaining entry points check pointers and counts or convert flag types, then
 * hand the work to the kernels. Nothing here keeps state between calls.
 */
#include "NuGeometry.h"

#include "NuCoreKernels.h"

#include <cmath>
#include <cstring>

namespace {

// Both triangles are filled, though the Householder step reads only the diagonal and the upper
// one.
struct Symmetric3
{
    float c[3][3];
};

// The tridiagonal form of the covariance: diagonal, off-diagonal and the
// orthogonal matrix whose columns become the eigenvectors.
struct Tridiagonal
{
    float d[3];
    // e[0] couples d[0] with d[1] and e[1] couples d[1] with d[2]; e[2] is scratch space that the
    // QL sweep writes when its block reaches the last row.
    float e[3];
    float q[3][3];
};

NuVector ReadPoint(const uint8_t* points, unsigned stride, int index)
{
    float p[3];
    // Copying bytes avoids any alignment demand on the records. The offset is a 32-bit product, so
    // index * stride has to stay below 2^32.
    std::memcpy(p, points + static_cast<uint32_t>(index) * stride, sizeof p);
    return NuVector(p[0], p[1], p[2]);
}

// One pass gathers sums and products, then each entry is the mean of the product minus the product
// of the means. For x values 1 and 3 that is 10/2 - 2*2 = 1. count must be above zero because it
// is divided by.
Symmetric3 ComputeCovarianceMatrix(const uint8_t* points, unsigned stride, int count)
{
    NuVector sum;
    float xx = 0.0f, yy = 0.0f, zz = 0.0f, xy = 0.0f, xz = 0.0f, yz = 0.0f;
    for (int i = 0; i < count; ++i) {
        const NuVector p = ReadPoint(points, stride, i);
        sum += p;
        xx += p.x * p.x;
        yy += p.y * p.y;
        zz += p.z * p.z;
        xy += p.x * p.y;
        xz += p.x * p.z;
        yz += p.y * p.z;
    }
    const float inverseCount = 1.0f / static_cast<float>(count);
    const NuVector mean = sum * inverseCount;
    Symmetric3 covariance;
    covariance.c[0][0] = xx * inverseCount - mean.x * mean.x;
    covariance.c[1][1] = yy * inverseCount - mean.y * mean.y;
    covariance.c[2][2] = zz * inverseCount - mean.z * mean.z;
    covariance.c[0][1] = covariance.c[1][0] = xy * inverseCount - mean.x * mean.y;
    covariance.c[0][2] = covariance.c[2][0] = xz * inverseCount - mean.x * mean.z;
    covariance.c[1][2] = covariance.c[2][1] = yz * inverseCount - mean.y * mean.z;
    return covariance;
}

// One Householder step brings the 3x3 symmetric matrix to tridiagonal form.
Tridiagonal HouseholderTridiagonal(const Symmetric3& m)
{
    Tridiagonal t{};
    const float(&c)[3][3] = m.c;
    t.d[0] = c[0][0];
    t.e[2] = 0.0f;
    // With this corner element negligible the matrix is already tridiagonal, so q stays the
    // identity. Leaving here also keeps length below from being zero when it is divided by.
    if (std::fabs(c[0][2]) < NuEpsilon) {
        t.d[1] = c[1][1];
        t.d[2] = c[2][2];
        t.e[0] = c[0][1];
        t.e[1] = c[1][2];
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                t.q[row][column] = row == column ? 1.0f : 0.0f;
        return t;
    }
    const float length = std::sqrt(c[0][1] * c[0][1] + c[0][2] * c[0][2]);
    const float cosine = c[0][1] / length;
    const float sine = c[0][2] / length;
    const float q = sine * (c[2][2] - c[1][1]) + 2.0f * cosine * c[1][2];
    t.d[1] = c[1][1] + sine * q;
    t.d[2] = c[2][2] - sine * q;
    t.e[0] = length;
    t.e[1] = c[1][2] - cosine * q;
    // This reflection turns the pair (c01, c02) into (length, 0): for (3, 4) the cosine is 0.6 and
    // the sine 0.8, giving (5, 0). It is symmetric, so rows and columns can be read alike.
    const float rows[3][3] = { { 1.0f, 0.0f, 0.0f }, { 0.0f, cosine, sine }, { 0.0f, sine, -cosine } };
    std::memcpy(t.q, rows, sizeof rows);
    return t;
}

// r = a * sqrt(1 + (b / a)^2), a the larger of f and g in magnitude, so r keeps a's sign.
float SignedHypotenuse(float f, float g)
{
    // Dividing by the larger magnitude keeps the ratio within 1, so its square cannot overflow.
    // For f = 3 and g = -4 the result is -4 * 1.25 = -5. Two zeros would give 0/0, which
    // TridiagonalQL rules out before calling.
    if (std::fabs(f) >= std::fabs(g)) {
        const float ratio = g / f;
        return f * std::sqrt(1.0f + ratio * ratio);
    }
    const float ratio = f / g;
    return g * std::sqrt(1.0f + ratio * ratio);
}

// Implicit QL with shifts on the tridiagonal matrix, accumulating the plane
// rotations into the columns of t.q. false when an eigenvalue did not
// converge in 32 sweeps.
bool TridiagonalQL(Tridiagonal& t)
{
    constexpr int kSize = 3;
    constexpr int kMaximumSweeps = 32;
    float* d = t.d;
    float* e = t.e;
    // Two rounds are enough for three values: once e[0] and e[1] are negligible the matrix is
    // diagonal.
    for (int l = 0; l < kSize - 1; ++l) {
        int sweep = 0;
        for (; sweep < kMaximumSweeps; ++sweep) {
            int m = l;
            for (; m < kSize - 1; ++m) {
                const float dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
                // An off-diagonal counts as zero when adding it to its neighbours' magnitudes
                // changes nothing. The sum is made in double, which is far stricter than a float
                // comparison.
                if (static_cast<double>(std::fabs(e[m])) + static_cast<double>(dd) == static_cast<double>(dd))
                    break;
            }
            if (m == l)
                break;
            // The search did not stop at l, so e[l] is nonzero here. The shift is the eigenvalue
            // of the 2x2 block at l nearer to d[l]; for d = 2, 2 and e = 1 it is 1. Giving r the
            // sign of g keeps the divisor at magnitude 1 or more.
            float g = (d[l + 1] - d[l]) / (2.0f * e[l]);
            float r = std::sqrt(g * g + 1.0f);
            g = d[m] - d[l] + e[l] / (g + std::copysign(r, g));
            float s = 1.0f;
            float c = 1.0f;
            float p = 0.0f;
            bool underflow = false;
            // Rotations run from the bottom of the block up to l, each one passing its leftover g
            // and p to the next.
            for (int i = m - 1; i >= l; --i) {
                const float f = s * e[i];
                const float b = c * e[i];
                if (f == 0.0f && g == 0.0f) {
                    // Both terms vanished: the rotation is undefined, so the
                    // split is taken as converged here and the sweep restarted.
                    d[i + 1] -= p;
                    e[m] = 0.0f;
                    underflow = true;
                    break;
                }
                r = SignedHypotenuse(f, g);
                e[i + 1] = r;
                s = f / r;
                c = g / r;
                g = d[i + 1] - p;
                r = (d[i] - g) * s + 2.0f * c * b;
                p = s * r;
                d[i + 1] = g + p;
                g = c * r - b;
                // The same rotation is applied to columns i and i + 1 of q, so the columns stay
                // orthogonal after any number of sweeps.
                for (int k = 0; k < kSize; ++k) {
                    const float next = t.q[k][i + 1];
                    t.q[k][i + 1] = s * t.q[k][i] + c * next;
                    t.q[k][i] = c * t.q[k][i] - s * next;
                }
            }
            // The restart still counts as a sweep, so the limit holds on this path too.
            if (underflow)
                continue;
            d[l] -= p;
            e[l] = g;
            e[m] = 0.0f;
        }
        if (sweep == kMaximumSweeps)
            return false;
    }
    return true;
}

// The negated comparison also reports NaN as huge. Column 3 is skipped.
bool HasHugeElement(const NuMatrix& m)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            if (!(std::fabs(m.Data[row][column]) < 1000000.0f))
                return true;
    return false;
}

NuQuaternion CanonicalForTwoEqualFactors(NuQuaternion* q, const NuQuaternion& turn)
{
    *q = NuQuaternionConjugate(*q);
    return NuQuaternionConjugate(NuQuaternionMultiply(*q, turn));
}

NuQuaternion CanonicalForDistinctFactors(const NuQuaternion& q, NuVector& k)
{
    const float absolute[4] = { std::fabs(q.x), std::fabs(q.y), std::fabs(q.z), std::fabs(q.w) };
    const bool negative[4] = { q.x < 0.0f, q.y < 0.0f, q.z < 0.0f, q.w < 0.0f };
    const float all = (k.x + k.y + k.z + absolute[3]) * 0.5f;
    const float two = std::sqrt((absolute[0] + absolute[1]) * 0.70710677f);
    if (two > all) {
        const NuVector scale = k;
        // The exclusive or is 0 for an even number of negative components, and that parity picks
        // the direction in which the factors are cycled.
        if ((negative[0] ^ negative[1] ^ negative[2] ^ negative[3]) == 0)
            k = NuVector(scale.z, scale.x, scale.y);
        else
            k = NuVector(scale.y, scale.z, scale.x);
        return NuQuaternion(negative[0] ? 0.5f : -0.5f, negative[1] ? 0.5f : -0.5f, negative[2] ? 0.5f : -0.5f, 1.0f);
    }
    int largest = 0;
    // The strict comparison keeps the lowest index on a tie.
    for (int component = 1; component < 4; ++component)
        if (absolute[component] > absolute[largest])
            largest = component;
    NuQuaternion p(0.0f, 0.0f, 0.0f, 1.0f);
    p[largest] = negative[largest] ? -1.0f : 1.0f;
    return NuQuaternion(-p.x, -p.y, -p.z, p.w);
}

} // namespace

int NuComputeBestFitBBox(const uint8_t* points, unsigned stride, int count, NuMatrix& result, float additionalBorder)
{
    if (count <= 0 || !points) {
        result.SetIdentity();
        return 0;
    }
    Tridiagonal tridiagonal = HouseholderTridiagonal(ComputeCovarianceMatrix(points, stride, count));
    // A sweep that does not converge still leaves a usable orthogonal basis.
    TridiagonalQL(tridiagonal);

    NuVector axis0(tridiagonal.q[0][0], tridiagonal.q[1][0], tridiagonal.q[2][0]);
    NuVector axis1(tridiagonal.q[0][1], tridiagonal.q[1][1], tridiagonal.q[2][1]);
    axis0.Normalize();
    axis1.Normalize();
    // The cross product makes the basis right-handed; the third column of q could be mirrored,
    // since the Householder step is a reflection.
    const NuVector axis2 = NuVector::Cross(axis0, axis1);
    result.SetRow(0, axis0, 0.0f);
    result.SetRow(1, axis1, 0.0f);
    result.SetRow(2, axis2, 0.0f);
    // A zero translation makes the extents distances from the world origin, which the centre
    // calculation below relies on.
    result.SetRow(3, NuVector(), 1.0f);

    float minimum[3];
    float maximum[3];
    NuCoreKernels().AxisExtents(points, stride, count, result, minimum[0], maximum[0], minimum[1], maximum[1],
                                minimum[2], maximum[2]);

    NuVector center;
    const NuVector axes[3] = { axis0, axis1, axis2 };
    for (int axis = 0; axis < 3; ++axis)
        center += axes[axis] * ((minimum[axis] + maximum[axis]) * 0.5f);
    result.SetRow(3, center, 1.0f);
    // The unit axes are replaced by half-size axes only after measuring. Extents of -1 and 5 with
    // a border of 0.5 give a centre at 2 and a row of length 3.5.
    for (int axis = 0; axis < 3; ++axis)
        result.SetRow(axis, axes[axis] * ((maximum[axis] - minimum[axis]) * 0.5f + additionalBorder), 0.0f);
    // On a 0 from here result still holds the fitted matrix, not the identity.
    return HasHugeElement(result) ? 0 : 1;
}

NuQuaternion Nu3DQuaternionSnuggle(NuQuaternion* q, NuVector* k)
{
    if (!q || !k)
        return NuQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
    NuVector& scale = *k;
    // This test comes first because three equal factors would also satisfy each pair test below.
    if (scale.x == scale.y && scale.y == scale.z)
        return NuQuaternionConjugate(*q);
    if (scale.x == scale.z)
        return CanonicalForTwoEqualFactors(q, NuQuaternion(-0.5f, 0.5f, 0.5f, 0.5f));
    // The factors are cycled so that the equal pair ends up in x and z, as in the case above: (5,
    // 2, 2) becomes (2, 5, 2).
    if (scale.y == scale.z) {
        scale = NuVector(scale.z, scale.x, scale.y);
        return CanonicalForTwoEqualFactors(q, NuQuaternion(0.5f, 0.5f, 0.5f, 0.5f));
    }
    if (scale.x == scale.y) {
        // Cycling the other way reaches the same layout: (3, 3, 7) becomes (3, 7, 3).
        scale = NuVector(scale.y, scale.z, scale.x);
        return CanonicalForTwoEqualFactors(q, NuQuaternion(0.5f, -0.5f, 0.5f, 0.5f));
    }
    return CanonicalForDistinctFactors(*q, scale);
}

void NuProjectBoxZExtents(const NuMatrix& m, const NuBbox& box, float& zMin, float& zMax)
{
    NuCoreKernels().ProjectBoxZExtents(m, box, zMin, zMax);
}

int NuTransformBox2D(const NuMatrix& m, const NuBbox& box, const NuRect* screen, NuRect* extents, NUCLIP_FLAGS& orFlags,
                     NUCLIP_FLAGS& andFlags)
{
    unsigned orWord = 0;
    unsigned andWord = 0;
    const int visible = NuCoreKernels().TransformBox2D(m, box, screen, extents, orWord, andWord);
    // Both flag outputs are written whatever the visibility result is.
    orFlags = static_cast<NUCLIP_FLAGS>(orWord);
    andFlags = static_cast<NUCLIP_FLAGS>(andWord);
    return visible;
}

int NuPtInRect(const OXRECT* rect, const OXPOINT* point)
{
    if (!rect || !point)
        return 0;
    return NuCoreKernels().PtInRect(rect, point);
}

void InterpolateFloatArray(void* result, const void* a, const void* b, float factor, int count)
{
    // A null array or a count of zero or less leaves result untouched.
    if (!result || !a || !b || count <= 0)
        return;
    NuCoreKernels().InterpolateFloatArray(result, a, b, factor, count);
}

void InterpolateVectorArray(void* result, const void* a, const void* b, float factor, int count, unsigned resultStride,
                            unsigned sourceStride)
{
    if (!result || !a || !b || count <= 0)
        return;
    NuCoreKernels().InterpolateVectorArray(result, a, b, factor, count, resultStride, sourceStride);
}
