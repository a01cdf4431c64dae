#pragma once
// The singular value decomposition J = U diag(w) V^T of the 3 x m Jacobian of
// a kinematic chain, and the minimum-norm solution of J x = b it gives. The
// Jacobian is column-major, three floats per column (one column per degree of
// freedom).
#include "NuVector.h"

#include <array>
#include <vector>

class ROXSingularValueDecomposition
{
public:
    // Singular values below this count as 0: their terms are left out.
    static constexpr double Threshold = 1e-5;

    explicit ROXSingularValueDecomposition(const std::vector<float>& jacobian);

    // The singular values, unordered.
    const std::array<double, 3>& GetSingularValues() const { return m_W; }

    // x = V diag(1/w) U^T b, without the terms of values below the threshold.
    std::vector<float> BackSubstitute(const NuVector& b) const;

private:
    // The rows of U^T J, made orthogonal: row i is w_i times V's column i.
    std::array<std::vector<double>, 3> m_Rows;
    // m_U[i] is u_i.
    std::array<std::array<double, 3>, 3> m_U{};
    std::array<double, 3> m_W{};
};
