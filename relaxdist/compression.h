// Compressing one dimension of the inversion by the singular value decomposition of its kernel
// columns K (n rows, N columns): K = U S V^T, with the singular values below a fraction of the
// largest dropped. The data m of that dimension enter the fit only as U^T m (as many numbers as
// the rank kept), and the part of m outside U's columns adds a constant to every residual, so that
// 4,096 echoes cost what the kernel's rank costs.
//
// K is first reduced by a Householder QR (K = Q R), and the decomposition is that of R: the n-row
// work is one QR. U = Q U_R is then formed once (n rows, the kept rank of columns), so that each
// measurement that shares the kernel, as a batch of decays does, projects its data with one
// product, not the QR's hundred reflections.
#ifndef RELAXDIST_COMPRESSION_H
#define RELAXDIST_COMPRESSION_H

#include <Eigen/Dense>

namespace relaxdist {

// Singular values below this fraction of the largest are dropped: what they carry of a signal
// of unit amplitude is far below the noise of any measured decay.
constexpr double kRankThreshold = 1e-9;

class CompressedDimension {
public:
    CompressedDimension() = default;
    explicit CompressedDimension(const Eigen::MatrixXd &columns, double threshold = kRankThreshold);

    // S V^T of the kept rank: rank() rows, one column per kernel column.
    const Eigen::MatrixXd &kernel() const { return kernel_; }
    Eigen::Index rank() const { return kernel_.rows(); }
    Eigen::Index points() const { return basis_.rows(); }

    // U^T m for each column of m (points() rows).
    Eigen::MatrixXd project(const Eigen::MatrixXd &m) const;
    // U c for each column of c (rank() rows): back to the data's points.
    Eigen::MatrixXd expand(const Eigen::MatrixXd &c) const;

private:
    Eigen::MatrixXd basis_;  // U: the left singular vectors of the kept rank, at the data's points
    Eigen::MatrixXd kernel_;
};

}  // namespace relaxdist

#endif
