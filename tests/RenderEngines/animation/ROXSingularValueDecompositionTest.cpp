// The kinematic chain's decomposition held against Eigen's JacobiSVD: the
// singular values, and the minimum-norm solution with the same 1e-5 cut, of
// random, rank-deficient and zero 3 x m matrices.
#include <gtest/gtest.h>

#include "ROXSingularValueDecomposition.h"

#include <eigen3/Eigen/Dense>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Column-major, three floats per column, as the chain builds it.
std::vector<float> Flatten(const Eigen::MatrixXd& matrix)
{
    // Three floats per column regardless of the matrix's width, so column c starts at 3 * c; a 3 x
    // 2 matrix gives six floats, with its second column at index 3.
    std::vector<float> flat(static_cast<size_t>(3 * matrix.cols()));
    for (int c = 0; c < matrix.cols(); ++c)
        for (int r = 0; r < 3; ++r)
            flat[static_cast<size_t>(3 * c + r)] = static_cast<float>(matrix(r, c));
    return flat;
}

// The floats the decomposition sees, back in double.
Eigen::MatrixXd Rounded(const std::vector<float>& flat)
{
    // The column count is recovered from the length alone, so the list must hold whole columns of
    // three.
    const int columns = static_cast<int>(flat.size() / 3);
    Eigen::MatrixXd matrix(3, columns);
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < 3; ++r)
            matrix(r, c) = flat[static_cast<size_t>(3 * c + r)];
    return matrix;
}

} // namespace

TEST(ROXSingularValueDecompositionTest, ValuesAndMinimumNormSolutionsMatchJacobiSVD)
{
    std::mt19937 random(4242);
    std::uniform_real_distribution<double> entry(-2.0, 2.0);
    // Captures the one generator by reference, so each matrix continues the same sequence and a
    // run repeats exactly from the seed.
    auto randomMatrix = [&](int rows, int columns) {
        Eigen::MatrixXd matrix(rows, columns);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                matrix(r, c) = entry(random);
        return matrix;
    };
    // The products and the zero matrix are wrapped in Eigen::MatrixXd to evaluate them inside the
    // lambda; a returned Eigen expression would refer to temporaries that are gone.
    struct Kind {
        const char* Name;
        std::function<Eigen::MatrixXd(int)> Make;
    } const kinds[] = {
        {"random", [&](int m) { return randomMatrix(3, m); }},
        {"rank 1", [&](int m) { return Eigen::MatrixXd(randomMatrix(3, 1) * randomMatrix(1, m)); }},
        {"rank 2", [&](int m) { return Eigen::MatrixXd(randomMatrix(3, 2) * randomMatrix(2, m)); }},
        {"zero", [](int m) { return Eigen::MatrixXd(Eigen::MatrixXd::Zero(3, m)); }},
        {"one column scaled", [&](int m) {
             Eigen::MatrixXd matrix = randomMatrix(3, m);
             // Spreads the singular values over several orders of magnitude, which exercises the
             // tolerance that scales with the largest one.
             matrix.col(0) *= 1000.0;
             return matrix;
         }},
    };
    for (const Kind& kind : kinds) {
        for (int m = 1; m <= 48; ++m) {
            SCOPED_TRACE(std::string(kind.Name) + " of " + std::to_string(m) + " columns");
            const std::vector<float> jacobian = Flatten(kind.Make(m));
            // The reference gets the values after rounding to float, so the rounding of the input
            // does not count as a difference between the two.
            const Eigen::MatrixXd matrix = Rounded(jacobian);
            const Eigen::JacobiSVD<Eigen::MatrixXd> reference(matrix, Eigen::ComputeThinU | Eigen::ComputeThinV);
            const ROXSingularValueDecomposition ours(jacobian);

            std::array<double, 3> values = ours.GetSingularValues();
            // Eigen lists singular values in descending order; sorting ours means the comparison
            // does not depend on the order they come in.
            std::sort(values.begin(), values.end(), std::greater<double>());
            const Eigen::VectorXd& expected = reference.singularValues();
            const double largest = std::max(1.0, expected.size() ? expected(0) : 0.0);
            for (int i = 0; i < 3; ++i) {
                // Eigen gives min(3, m) values. With m = 1 there is one, and our second and third
                // must then be close to zero.
                const double wanted = i < expected.size() ? expected(i) : 0.0;
                EXPECT_NEAR(values[i], wanted, 1e-7 * largest) << "value " << i;
            }

            const NuVector b(static_cast<float>(entry(random)), static_cast<float>(entry(random)),
                             static_cast<float>(entry(random)));
            Eigen::VectorXd solution = Eigen::VectorXd::Zero(m);
            const Eigen::Vector3d rhs(b.x, b.y, b.z);
            // Directions below the cut are skipped, not divided by a tiny value, which is what
            // keeps the solution at minimum norm. A zero matrix therefore expects a zero step.
            for (int i = 0; i < expected.size(); ++i)
                if (expected(i) >= ROXSingularValueDecomposition::Threshold)
                    solution += reference.matrixV().col(i) * (reference.matrixU().col(i).dot(rhs) / expected(i));
            const std::vector<float> step = ours.BackSubstitute(b);
            ASSERT_EQ(static_cast<int>(step.size()), m);
            const double scale = std::max(1.0, solution.cwiseAbs().maxCoeff());
            for (int c = 0; c < m; ++c)
                EXPECT_NEAR(step[static_cast<size_t>(c)], solution(c), 1e-5 * scale) << "column " << c;
            // Ends the test at the first matrix that differs, while the trace still names its kind
            // and width.
            ASSERT_FALSE(HasFailure());
        }
    }
}
