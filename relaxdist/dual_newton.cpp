// Newton's method with a backtracking line search on the dual of the regularised NNLS problem.
#include "dual_newton.h"

#include <cmath>
#include <vector>

namespace relaxdist {
namespace {

Eigen::MatrixXd elementwise_pairs(const Eigen::MatrixXd &m)
{
    const Eigen::Index r = m.rows();
    Eigen::MatrixXd pairs(r * r, m.cols());
    for (Eigen::Index k = 0; k < r; ++k)
        for (Eigen::Index i = 0; i < r; ++i) pairs.row(i + r * k) = m.row(i).cwiseProduct(m.row(k));
    return pairs;
}

// G = K~ diag(H) K~^T for the mask H (N1 x N2), in the order of vec(C) (column-major).
Eigen::MatrixXd masked_gram(const CompressedProblem &p, const Eigen::MatrixXd &mask)
{
    const Eigen::Index r1 = p.a.rows(), r2 = p.b.rows();
    if (p.b.size() == 1) {
        // A decay: G = b^2 A_P A_P^T over the columns P where F > 0, a product of the active
        // columns alone.
        std::vector<Eigen::Index> active;
        for (Eigen::Index j = 0; j < mask.rows(); ++j)
            if (mask(j, 0) > 0.0) active.push_back(j);
        const Eigen::MatrixXd columns = p.a(Eigen::all, active);
        Eigen::MatrixXd g = Eigen::MatrixXd::Zero(r1, r1);
        g.selfadjointView<Eigen::Lower>().rankUpdate(columns, p.b(0, 0) * p.b(0, 0));
        return g.selfadjointView<Eigen::Lower>();
    }
    const Eigen::MatrixXd left = p.pairs_a * mask;        // r1^2 x N2
    const Eigen::MatrixXd t = left * p.pairs_b.transpose();  // r1^2 x r2^2
    const Eigen::Index r = r1 * r2;
    Eigen::MatrixXd g(r, r);
    for (Eigen::Index l = 0; l < r2; ++l)
        for (Eigen::Index k = 0; k < r1; ++k)
            for (Eigen::Index j = 0; j < r2; ++j)
                for (Eigen::Index i = 0; i < r1; ++i) g(i + r1 * j, k + r1 * l) = t(i + r1 * k, j + r2 * l);
    return g;
}

struct DualPoint {
    Eigen::MatrixXd z;  // A^T C B
    double chi = 0.0;
};

DualPoint evaluate(const CompressedProblem &p, double alpha, const Eigen::MatrixXd &c)
{
    DualPoint point;
    point.z = p.a.transpose() * c * p.b;
    point.chi = 0.5 * point.z.cwiseMax(0.0).squaredNorm() + 0.5 * alpha * c.squaredNorm() - c.cwiseProduct(p.data).sum();
    return point;
}

}  // namespace

void CompressedProblem::prepare()
{
    if (b.size() == 1) return;  // a decay forms its Hessian from the active columns alone
    pairs_a = elementwise_pairs(a);
    pairs_b = elementwise_pairs(b);
}

double CompressedProblem::largest_singular_value() const
{
    // A and B are S V^T: their first rows' norms are their largest singular values.
    return a.row(0).norm() * b.row(0).norm();
}

Solution solve_regularised(const CompressedProblem &p, double alpha, const Eigen::MatrixXd *warm)
{
    const Eigen::Index r1 = p.a.rows(), r2 = p.b.rows(), r = r1 * r2;
    Solution s;
    s.alpha = alpha;
    Eigen::MatrixXd c = warm != nullptr ? *warm : Eigen::MatrixXd(p.data / alpha);
    DualPoint point = evaluate(p, alpha, c);
    const double tolerance = 1e-10 * std::max(p.data.norm(), 1e-300);
    Eigen::LLT<Eigen::MatrixXd> llt;
    bool factored = false;
    for (s.iterations = 0; s.iterations < 200; ++s.iterations) {
        const Eigen::MatrixXd f = point.z.cwiseMax(0.0);
        const Eigen::MatrixXd gradient = p.a * f * p.b.transpose() + alpha * c - p.data;
        const Eigen::MatrixXd mask = (point.z.array() > 0.0).cast<double>();
        Eigen::MatrixXd hessian = masked_gram(p, mask);
        hessian.diagonal().array() += alpha;
        llt.compute(hessian);
        factored = llt.info() == Eigen::Success;
        if (gradient.norm() <= tolerance) {
            s.converged = true;
            break;
        }
        if (!factored) break;
        const Eigen::VectorXd g = Eigen::Map<const Eigen::VectorXd>(gradient.data(), r);
        const Eigen::VectorXd step = -llt.solve(g);
        const double slope = g.dot(step);
        const Eigen::MatrixXd step_c = Eigen::Map<const Eigen::MatrixXd>(step.data(), r1, r2);
        double t = 1.0;
        DualPoint next;
        Eigen::MatrixXd next_c;
        for (;;) {
            next_c = c + t * step_c;
            next = evaluate(p, alpha, next_c);
            if (next.chi <= point.chi + 1e-4 * t * slope || t < 1e-12) break;
            t *= 0.5;
        }
        // No more descent to be had in floating point: as converged as it gets.
        if (!(next.chi < point.chi)) {
            s.converged = gradient.norm() <= 1e-6 * std::max(p.data.norm(), 1e-300);
            break;
        }
        c = std::move(next_c);
        point = std::move(next);
    }
    s.amplitudes = point.z.cwiseMax(0.0);
    s.dual = c;
    s.residual_ss = (p.data - p.a * s.amplitudes * p.b.transpose()).squaredNorm() + p.outside_ss;
    s.solution_ss = s.amplitudes.squaredNorm();
    if (factored) {
        // trace(G (G + alpha I)^-1) = r - alpha trace((G + alpha I)^-1), the latter ||L^-1||_F^2.
        const Eigen::MatrixXd l_inverse = llt.matrixL().solve(Eigen::MatrixXd::Identity(r, r));
        s.dof = static_cast<double>(r) - alpha * l_inverse.squaredNorm();
    }
    return s;
}

}  // namespace relaxdist
