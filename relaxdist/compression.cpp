// The QR and singular value decomposition of a dimension's kernel columns, on Eigen.
#include "compression.h"

#include <algorithm>

namespace relaxdist {

// The Householder QR comes first so that the SVD works on the k x N triangle R instead of the n
// data rows. Eigen stores R in the upper triangle of matrixQR, with reflector data below the
// diagonal, which is why those entries are set to zero first.
CompressedDimension::CompressedDimension(const Eigen::MatrixXd &columns, double threshold)
{
    const Eigen::HouseholderQR<Eigen::MatrixXd> qr(columns);
    const Eigen::Index k = std::min(columns.rows(), columns.cols());
    Eigen::MatrixXd r = qr.matrixQR().topRows(k);
    for (Eigen::Index j = 0; j < r.cols(); ++j)
        for (Eigen::Index i = j + 1; i < k; ++i) r(i, j) = 0.0;
    const Eigen::BDCSVD<Eigen::MatrixXd> svd(r, Eigen::ComputeThinU | Eigen::ComputeThinV);
    const Eigen::VectorXd &s = svd.singularValues();
    Eigen::Index kept = 0;
    while (kept < s.size() && s(kept) > threshold * s(0)) ++kept;
    // Pads the kept columns of U_R with zero rows out to n and then applies Q, which gives U = Q
    // U_R at the data's points.
    basis_ = Eigen::MatrixXd::Zero(columns.rows(), kept);
    basis_.topRows(k) = svd.matrixU().leftCols(kept);
    basis_.applyOnTheLeft(qr.householderQ());
    kernel_ = s.head(kept).asDiagonal() * svd.matrixV().leftCols(kept).transpose();
}

Eigen::MatrixXd CompressedDimension::project(const Eigen::MatrixXd &m) const
{
    if (m.cols() == 1) return basis_.transpose() * m.col(0);
    return basis_.transpose() * m;
}

Eigen::MatrixXd CompressedDimension::expand(const Eigen::MatrixXd &c) const
{
    if (c.cols() == 1) return basis_ * c.col(0);
    return basis_ * c;
}

}  // namespace relaxdist
