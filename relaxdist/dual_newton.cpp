// Newton's method with a backtracking line search on the dual of the regularised NNLS problem.
#include "dual_newton.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace relaxdist {
namespace {

// K_P K_P^T over the bins P where z > 0 (its lower triangle), kept up to date as P changes: a
// bin that enters or leaves adds or takes off its column's outer product, r^2 operations in place
// of the r^2 |P| / 2 of forming it anew. Between Newton steps, and between neighbouring weights,
// a few bins change.
void update_gram(const Eigen::MatrixXd &kernel, const Eigen::VectorXd &z, Eigen::MatrixXd &g, std::vector<char> &in_use)
{
    const Eigen::Index bins = z.size();
    std::vector<Eigen::Index> active, enter, leave;
    const bool known = g.rows() == kernel.rows() && in_use.size() == static_cast<std::size_t>(bins);
    for (Eigen::Index j = 0; j < bins; ++j) {
        const bool now = z(j) > 0.0;
        if (now) active.push_back(j);
        if (known && now != static_cast<bool>(in_use[static_cast<std::size_t>(j)])) (now ? enter : leave).push_back(j);
    }
    if (known && 2 * (enter.size() + leave.size()) <= active.size()) {
        for (Eigen::Index j : enter) g.selfadjointView<Eigen::Lower>().rankUpdate(kernel.col(j), 1.0);
        for (Eigen::Index j : leave) g.selfadjointView<Eigen::Lower>().rankUpdate(kernel.col(j), -1.0);
    } else {
        const Eigen::MatrixXd columns = kernel(Eigen::all, active);
        g.setZero(kernel.rows(), kernel.rows());
        g.selfadjointView<Eigen::Lower>().rankUpdate(columns);
    }
    in_use.assign(static_cast<std::size_t>(bins), 0);
    for (Eigen::Index j : active) in_use[static_cast<std::size_t>(j)] = 1;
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

Solution solve_regularised(const CompressedProblem &p, double alpha, const Solution *warm)
{
    const Eigen::Index r = p.kernel->rows();
    Solution s;
    s.alpha = alpha;
    Eigen::VectorXd c = warm != nullptr ? warm->dual : Eigen::VectorXd(p.data / alpha);
    if (warm != nullptr) {
        s.gram = warm->gram;
        s.in_use = warm->in_use;
    }
    DualPoint point = evaluate(p, alpha, c);
    const double scale = std::max(p.data.norm(), 1e-300);
    Eigen::LLT<Eigen::MatrixXd> llt;
    bool factored = false;
    for (s.iterations = 0; s.iterations < 200; ++s.iterations) {
        const Eigen::VectorXd f = point.z.cwiseMax(0.0);
        const Eigen::VectorXd gradient = *p.kernel * f + alpha * c - p.data;
        update_gram(*p.kernel, point.z, s.gram, s.in_use);
        Eigen::MatrixXd hessian = s.gram;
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
