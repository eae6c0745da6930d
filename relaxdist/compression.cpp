// The QR and singular value decomposition of a dimension's kernel columns, on Eigen.
#include "compression.h"

#include <algorithm>

namespace relaxdist {

CompressedDimension::CompressedDimension(const Eigen::MatrixXd &columns, double threshold)
    : points_(columns.rows()), qr_(columns)
{
    const Eigen::Index k = std::min(columns.rows(), columns.cols());
    Eigen::MatrixXd r = qr_.matrixQR().topRows(k);
    for (Eigen::Index j = 0; j < r.cols(); ++j)
        for (Eigen::Index i = j + 1; i < k; ++i) r(i, j) = 0.0;
    const Eigen::BDCSVD<Eigen::MatrixXd> svd(r, Eigen::ComputeThinU | Eigen::ComputeThinV);
    const Eigen::VectorXd &s = svd.singularValues();
    Eigen::Index kept = 0;
    while (kept < s.size() && s(kept) > threshold * s(0)) ++kept;
    u_ = svd.matrixU().leftCols(kept);
    kernel_ = s.head(kept).asDiagonal() * svd.matrixV().leftCols(kept).transpose();
}

Eigen::MatrixXd CompressedDimension::project(const Eigen::MatrixXd &m) const
{
    const Eigen::MatrixXd qtm = qr_.householderQ().adjoint() * m;
    return u_.transpose() * qtm.topRows(u_.rows());
}

Eigen::MatrixXd CompressedDimension::expand(const Eigen::MatrixXd &c) const
{
    Eigen::MatrixXd padded = Eigen::MatrixXd::Zero(points_, c.cols());
    padded.topRows(u_.rows()) = u_ * c;
    return qr_.householderQ() * padded;
}

}  // namespace relaxdist
