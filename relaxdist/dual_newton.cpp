// Newton's method with a backtracking line search on the dual of the regularised NNLS problem.
#include "dual_newton.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace relaxdist {
namespace {

// K_P K_P^T over the bins where z > 0: a product of the active columns alone.
Eigen::MatrixXd active_gram(const Eigen::MatrixXd &kernel, const Eigen::VectorXd &z)
{
    std::vector<Eigen::Index> active;
    for (Eigen::Index j = 0; j < z.size(); ++j)
        if (z(j) > 0.0) active.push_back(j);
    const Eigen::MatrixXd columns = kernel(Eigen::all, active);
    Eigen::MatrixXd g = Eigen::MatrixXd::Zero(kernel.rows(), kernel.rows());
    g.selfadjointView<Eigen::Lower>().rankUpdate(columns);
    return g.selfadjointView<Eigen::Lower>();
}

struct DualPoint {
    Eigen::VectorXd z;  // K^T c
    double chi = 0.0;
};

DualPoint evaluate(const CompressedProblem &p, double alpha, const Eigen::VectorXd &c)
{
    DualPoint point;
    point.z = p.kernel->transpose() * c;
    point.chi = 0.5 * point.z.cwiseMax(0.0).squaredNorm() + 0.5 * alpha * c.squaredNorm() - c.dot(p.data);
    return point;
}

}  // namespace

Solution solve_regularised(const CompressedProblem &p, double alpha, const Eigen::VectorXd *warm)
{
    const Eigen::Index r = p.kernel->rows();
    Solution s;
    s.alpha = alpha;
    Eigen::VectorXd c = warm != nullptr ? *warm : Eigen::VectorXd(p.data / alpha);
    DualPoint point = evaluate(p, alpha, c);
    const double scale = std::max(p.data.norm(), 1e-300);
    Eigen::LLT<Eigen::MatrixXd> llt;
    bool factored = false;
    for (s.iterations = 0; s.iterations < 200; ++s.iterations) {
        const Eigen::VectorXd f = point.z.cwiseMax(0.0);
        const Eigen::VectorXd gradient = *p.kernel * f + alpha * c - p.data;
        Eigen::MatrixXd hessian = active_gram(*p.kernel, point.z);
        hessian.diagonal().array() += alpha;
        llt.compute(hessian);
        factored = llt.info() == Eigen::Success;
        if (gradient.norm() <= 1e-10 * scale) {
            s.converged = true;
            break;
        }
        if (!factored) break;
        const Eigen::VectorXd step = -llt.solve(gradient);
        const double slope = gradient.dot(step);
        double t = 1.0;
        DualPoint next;
        Eigen::VectorXd next_c;
        for (;;) {
            next_c = c + t * step;
            next = evaluate(p, alpha, next_c);
            if (next.chi <= point.chi + 1e-4 * t * slope || t < 1e-12) break;
            t *= 0.5;
        }
        // No more descent to be had in floating point: as converged as it gets.
        if (!(next.chi < point.chi)) {
            s.converged = gradient.norm() <= 1e-6 * scale;
            break;
        }
        c = std::move(next_c);
        point = std::move(next);
    }
    s.amplitudes = point.z.cwiseMax(0.0);
    s.dual = c;
    s.residual_ss = (p.data - *p.kernel * s.amplitudes).squaredNorm() + p.outside_ss;
    s.solution_ss = s.amplitudes.squaredNorm();
    if (factored) {
        // trace(G (G + alpha I)^-1) = r - alpha trace((G + alpha I)^-1), the latter ||L^-1||_F^2.
        const Eigen::MatrixXd l_inverse = llt.matrixL().solve(Eigen::MatrixXd::Identity(r, r));
        s.dof = static_cast<double>(r) - alpha * l_inverse.squaredNorm();
    }
    return s;
}

}  // namespace relaxdist
