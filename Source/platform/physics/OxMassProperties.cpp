/*
 * Integrates volume, first and second moments over solid hulls and turns them into centroid and
 * inertia. AddSolid adds to running sums taken about the reference point, and Result derives the
 * properties from those sums without changing them, so more solids can be added afterwards.
 * InertiaAbout moves a finished tensor to another point, and PrincipalAxes diagonalises a
 * symmetric tensor independently of the rest.
 */
#include "OxMassProperties.h"

#include <cmath>

namespace OxPlatform {

namespace {

// Inertia is the trace on the diagonal minus the second moment: a diagonal of 1, 2, 3 has trace 6
// and gives 5, 4, 3.
void SecondMomentToInertia(const double second[3][3], double inertia[3][3])
{
    const double trace = second[0][0] + second[1][1] + second[2][2];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            inertia[row][column] = (row == column ? trace : 0.0) - second[row][column];
}

} // namespace

// Rotates a copy of the tensor until it is diagonal and gathers the same rotations in axes. Column
// i of axes belongs to moments[i]; the moments are not sorted.
void PrincipalAxes(const double tensor[3][3], double axes[3][3], double moments[3])
{
    double matrix[3][3];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            matrix[row][column] = tensor[row][column];
            axes[row][column] = row == column ? 1.0 : 0.0;
        }
    // Cyclic Jacobi rotations; a 3×3 tensor converges in a handful of sweeps.
    for (int sweep = 0; sweep < 32; ++sweep) {
        const double offDiagonal = std::fabs(matrix[0][1]) + std::fabs(matrix[0][2]) + std::fabs(matrix[1][2]);
        const double diagonal = std::fabs(matrix[0][0]) + std::fabs(matrix[1][1]) + std::fabs(matrix[2][2]);
        // The limit is relative to the diagonal, so the tensor's scale does not matter.
        if (offDiagonal <= 1e-15 * diagonal || offDiagonal == 0.0)
            break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                if (matrix[p][q] == 0.0)
                    continue;
                const double theta = (matrix[q][q] - matrix[p][p]) / (2.0 * matrix[p][q]);
                // The tangent of the smaller angle that zeroes matrix[p][q], never above 1 in
                // size. With 2 and 2 on the diagonal and 1 beside them, theta is 0, t is 1, c and
                // s are about 0.707, and the diagonal becomes 1 and 3.
                const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0);
                const double s = t * c;
                // Columns first, then rows: both halves are needed to keep the matrix symmetric
                // and its eigenvalues unchanged.
                for (int k = 0; k < 3; ++k) {
                    const double kp = matrix[k][p];
                    const double kq = matrix[k][q];
                    matrix[k][p] = c * kp - s * kq;
                    matrix[k][q] = s * kp + c * kq;
                }
                for (int k = 0; k < 3; ++k) {
                    const double pk = matrix[p][k];
                    const double qk = matrix[q][k];
                    matrix[p][k] = c * pk - s * qk;
                    matrix[q][k] = s * pk + c * qk;
                }
                // Only the columns are rotated here, which is what makes them the eigenvectors.
                for (int k = 0; k < 3; ++k) {
                    const double kp = axes[k][p];
                    const double kq = axes[k][q];
                    axes[k][p] = c * kp - s * kq;
                    axes[k][q] = s * kp + c * kq;
                }
            }
    }
    for (int axis = 0; axis < 3; ++axis)
        moments[axis] = matrix[axis][axis];
    // A negative determinant means a mirrored frame. Negating one column makes it a rotation, and
    // a negated eigenvector is still an eigenvector.
    const double determinant = axes[0][0] * (axes[1][1] * axes[2][2] - axes[1][2] * axes[2][1]) -
                               axes[0][1] * (axes[1][0] * axes[2][2] - axes[1][2] * axes[2][0]) +
                               axes[0][2] * (axes[1][0] * axes[2][1] - axes[1][1] * axes[2][0]);
    if (determinant < 0.0)
        for (int row = 0; row < 3; ++row)
            axes[row][2] = -axes[row][2];
}

// At unit density the volume serves as the mass. With volume 2 and an offset of (3, 0, 0), the xx
// entry stays as it is and yy and zz each grow by 2 * 9 = 18.
void MassProperties::InertiaAbout(const PhysicsVector& point, double tensor[3][3]) const
{
    const double offset[3] = { Centroid.x - point.x, Centroid.y - point.y, Centroid.z - point.z };
    const double squared = offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            tensor[row][column] =
                Inertia[row][column] + Volume * ((row == column ? squared : 0.0) - offset[row] * offset[column]);
}

// May be called for several hulls, whose sums add up; space shared by two of them counts twice.
// Flat and empty hulls add nothing. The signs rely on the outward winding of the triangles.
void VolumeIntegrator::AddSolid(const ConvexHull& hull)
{
    if (hull.Shape != ConvexHull::Kind::Solid)
        return;
    for (const std::array<int, 3>& triangle : hull.Triangles) {
        double corners[3][3];
        for (int corner = 0; corner < 3; ++corner) {
            const PhysicsVector& vertex = hull.Vertices[static_cast<size_t>(triangle[static_cast<size_t>(corner)])];
            corners[corner][0] = vertex.x - m_Reference.x;
            corners[corner][1] = vertex.y - m_Reference.y;
            corners[corner][2] = vertex.z - m_Reference.z;
        }
        const double* a = corners[0];
        const double* b = corners[1];
        const double* c = corners[2];
        const double determinant = a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                                   a[2] * (b[0] * c[1] - b[1] * c[0]);
        // Negative for a triangle that faces the reference, so the parts outside the solid cancel.
        // Corners at distance 1 along x, y and z give a determinant of 1 and a volume of 1/6.
        const double volume = determinant / 6.0;
        m_Volume += volume;
        double sum[3];
        for (int axis = 0; axis < 3; ++axis) {
            sum[axis] = a[axis] + b[axis] + c[axis];
            // The fourth corner is the origin, so a quarter of the sum is the tetrahedron's
            // centroid; the corners above add 1/24 per axis.
            m_First[axis] += volume * sum[axis] / 4.0;
        }
        // The tetrahedron (0, a, b, c): det / 120 · (Σ v vᵀ + s sᵀ).
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                m_Second[row][column] += determinant / 120.0 *
                                         (a[row] * a[column] + b[row] * b[column] + c[row] * c[column] +
                                          sum[row] * sum[column]);
    }
}

MassProperties VolumeIntegrator::Result() const
{
    MassProperties result;
    result.Volume = m_Volume;
    // Without a positive volume, as when no solid was added, centroid and inertia stay zero and
    // the division is avoided. The negated test catches NaN too.
    if (!(m_Volume > 0.0))
        return result;
    const double centroid[3] = { m_First[0] / m_Volume, m_First[1] / m_Volume, m_First[2] / m_Volume };
    // The sums are relative to the reference, which is added back here.
    result.Centroid = { m_Reference.x + centroid[0], m_Reference.y + centroid[1], m_Reference.z + centroid[2] };
    // Moves the second moment to the centroid before it becomes inertia. For a unit cube with the
    // reference at a corner, the xx entry is 1/3 - 1/4 = 1/12, and the inertia about each axis is
    // 1/6.
    double second[3][3];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            second[row][column] = m_Second[row][column] - m_Volume * centroid[row] * centroid[column];
    SecondMomentToInertia(second, result.Inertia);
    return result;
}

} // namespace OxPlatform
