// Tikhonov-regularised non-negative least squares on the compressed problem, by Newton's method
// on its dual (Butler, Reeds and Dawson 1981; Venkataramanan, Song and Hurlimann 2002):
//
//   minimise  1/2 ||d - K f||^2 + alpha/2 ||f||^2  over f >= 0
//
// with K the compressed kernel (r rows, one column per bin of the distribution or of the map laid
// out column by column) and d the compressed data. The solution is f = max(0, K^T c) for the c
// that minimises the smooth convex function
//
//   chi(c) = 1/2 ||max(0, K^T c)||^2 + alpha/2 ||c||^2 - <c, d>,
//
// whose Hessian K_P K_P^T + alpha I, over the bins P where f > 0, is only r square.
#ifndef RELAXDIST_DUAL_NEWTON_H
#define RELAXDIST_DUAL_NEWTON_H

#include <memory>
#include <vector>

#include <Eigen/Dense>

namespace relaxdist {

// A map's compressed kernel is made of the two dimensions' compressed kernels a (r1 x n1) and
// b (r2 x n2): its row for the kept pair (i, j) holds a(i, p) b(j, q) in column p + n1 q. Its
// products are formed through a and b, some r2 (n1 + r1) n2 operations in place of the r n1 n2 of
// the whole kernel (a tenth at 30 x 4,096 points on 100 x 100 bins).
struct PairRows {
    Eigen::MatrixXd a, b;
    std::vector<Eigen::Index> i, j;  // of each row
};

struct CompressedProblem {
    // r x bins; shared by the problems of a measurement's realisations, which differ in data only
    std::shared_ptr<const Eigen::MatrixXd> kernel;
    Eigen::VectorXd data;     // r
    double outside_ss = 0.0;  // sum of squares of the data outside the compressed range
    double points = 0.0;      // data points in all
    double largest_singular_value = 0.0;  // of the kernel: the scale of the weights
    // R of a penalty f^T R f other than the identity (smooth_solver.h), bins square; null for
    // the identity, which this solver takes
    std::shared_ptr<const Eigen::MatrixXd> penalty;
    std::shared_ptr<const PairRows> pairs;  // a map's; null for a decay
};

// K f and K^T c.
Eigen::VectorXd kernel_times(const CompressedProblem &problem, const Eigen::VectorXd &f);
Eigen::VectorXd kernel_transpose_times(const CompressedProblem &problem, const Eigen::VectorXd &c);

struct Solution {
    double alpha = 0.0;
    Eigen::VectorXd amplitudes;  // f
    Eigen::VectorXd dual;        // c
    double residual_ss = 0.0;    // of the whole data, outside part included
    double solution_ss = 0.0;    // ||f||^2
    double dof = 0.0;            // trace of the influence matrix
    int iterations = 0;
    bool converged = false;
    // K_P K_P^T over the bins P in use at the solution (its lower triangle), and those bins: where
    // the next weight's solution, which starts from this one's dual, starts
    Eigen::MatrixXd gram;
    std::vector<char> in_use;
};

// Solves for weight alpha > 0, starting from warm's dual (a solution of the same problem's
// kernel) when given.
Solution solve_regularised(const CompressedProblem &problem, double alpha, const Solution *warm = nullptr);

}  // namespace relaxdist

#endif
