// Tikhonov-regularised non-negative least squares on the compressed problem, by Newton's method
// on its dual (Butler, Reeds and Dawson 1981; Venkataramanan, Song and Hurlimann 2002):
//
//   minimise  1/2 ||D - A F B^T||^2 + alpha/2 ||F||^2  over F >= 0
//
// with A (r1 x N1) and B (r2 x N2) the compressed kernels of the two dimensions (B is 1 x 1 for a
// decay) and D (r1 x r2) the compressed data. The solution is F = max(0, A^T C B) for the C that
// minimises the smooth convex function
//
//   chi(C) = 1/2 ||max(0, A^T C B)||^2 + alpha/2 ||C||^2 - <C, D>,
//
// whose Hessian G + alpha I, G = K~ diag(F > 0) K~^T, is only r1 r2 square. G is formed through
// the Kronecker structure of K~ = A (x) B, never as an (r1 r2) x (N1 N2) matrix, so a 100 x 100
// map costs products of the compressed sizes.
#ifndef RELAXDIST_DUAL_NEWTON_H
#define RELAXDIST_DUAL_NEWTON_H

#include <Eigen/Dense>

namespace relaxdist {

struct CompressedProblem {
    Eigen::MatrixXd a;          // r1 x N1
    Eigen::MatrixXd b;          // r2 x N2
    Eigen::MatrixXd data;       // r1 x r2
    double outside_ss = 0.0;    // sum of squares of the data outside the compressed range
    double points = 0.0;        // data points in all
    Eigen::MatrixXd pairs_a;    // r1^2 x N1: row i + r1 k holds a_i * a_k elementwise (maps only)
    Eigen::MatrixXd pairs_b;    // r2^2 x N2 (maps only)

    // Fills pairs_a and pairs_b from a and b (once for every weight tried) for a map.
    void prepare();
    // The largest singular value of A (x) B: the scale of the weights.
    double largest_singular_value() const;
};

struct Solution {
    double alpha = 0.0;
    Eigen::MatrixXd amplitudes;  // F, N1 x N2
    Eigen::MatrixXd dual;        // C, r1 x r2
    double residual_ss = 0.0;    // of the whole data, outside part included
    double solution_ss = 0.0;    // ||F||^2
    double dof = 0.0;            // trace of the influence matrix
    int iterations = 0;
    bool converged = false;
};

// Solves for weight alpha > 0, starting from warm (a dual of the same size) when given.
Solution solve_regularised(const CompressedProblem &problem, double alpha, const Eigen::MatrixXd *warm = nullptr);

}  // namespace relaxdist

#endif
