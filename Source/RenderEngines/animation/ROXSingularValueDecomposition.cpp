// One-sided Jacobi rotations in double precision on the three rows of J
// itself, until they are orthogonal: their lengths are the singular values,
// the rotations make U, and the rows divided by their lengths are V's
// columns, so that V (m x m) is never formed. Working on J rather than J J^T
// keeps a singular value exact to the precision of J's largest: squaring
// would make the zero values of a long lever grow past the cut.
#include "ROXSingularValueDecomposition.h"

#include <cmath>

namespace {

constexpr int MaximumSweeps = 30;
// Rows count as orthogonal when their cosine is below this.
constexpr double OrthogonalCosine = 1e-15;

double Dot(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0.0;
    for (size_t k = 0; k < a.size(); ++k)
        sum += a[k] * b[k];
    return sum;
}

} // namespace

ROXSingularValueDecomposition::ROXSingularValueDecomposition(const std::vector<float>& jacobian)
{
    const size_t columns = jacobian.size() / 3;
    // The product of the rotations, J = rotation * rows.
    double rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int r = 0; r < 3; ++r) {
        m_Rows[r].resize(columns);
        for (size_t c = 0; c < columns; ++c)
            m_Rows[r][c] = jacobian[3 * c + r];
    }
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int sweep = 0; sweep < MaximumSweeps; ++sweep) {
        bool rotated = false;
        for (const auto& pair : pairs) {
            std::vector<double>& p = m_Rows[pair[0]];
            std::vector<double>& q = m_Rows[pair[1]];
            const double alpha = Dot(p, p);
            const double beta = Dot(q, q);
            const double gamma = Dot(p, q);
            if (std::fabs(gamma) <= OrthogonalCosine * std::sqrt(alpha * beta))
                continue;
            const double zeta = (beta - alpha) / (2.0 * gamma);
            const double t = (zeta >= 0.0 ? 1.0 : -1.0) / (std::fabs(zeta) + std::sqrt(1.0 + zeta * zeta));
            const double c = 1.0 / std::sqrt(1.0 + t * t);
            const double s = c * t;
            for (size_t k = 0; k < columns; ++k) {
                const double x = p[k];
                const double y = q[k];
                p[k] = c * x - s * y;
                q[k] = s * x + c * y;
            }
            for (auto& row : rotation) {
                const double x = row[pair[0]];
                const double y = row[pair[1]];
                row[pair[0]] = c * x - s * y;
                row[pair[1]] = s * x + c * y;
            }
            rotated = true;
        }
        if (!rotated)
            break;
    }
    for (int i = 0; i < 3; ++i) {
        m_W[i] = std::sqrt(Dot(m_Rows[i], m_Rows[i]));
        for (int k = 0; k < 3; ++k)
            m_U[i][k] = rotation[k][i];
    }
}

// x = sum over kept i of (u_i . b / w_i^2) times row i.
std::vector<float> ROXSingularValueDecomposition::BackSubstitute(const NuVector& b) const
{
    const size_t columns = m_Rows[0].size();
    std::vector<float> step(columns, 0.0f);
    for (int i = 0; i < 3; ++i) {
        const double w = m_W[i];
        if (w < Threshold)
            continue;
        const auto& u = m_U[i];
        const double scale = (u[0] * b.x + u[1] * b.y + u[2] * b.z) / (w * w);
        for (size_t c = 0; c < columns; ++c)
            step[c] += static_cast<float>(scale * m_Rows[i][c]);
    }
    return step;
}
