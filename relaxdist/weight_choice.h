// Choosing the regularisation weight alpha: by generalised cross-validation (Golub, Heath and
// Wahba 1979), by the L-curve's corner (Hansen), by the discrepancy principle (the residual's sum of
// squares equal to points x sigma^2), or as given.
//
// The automatic rules try kCandidates weights, evenly spaced in log alpha from the square of the
// kernel's largest singular value down by kDecades decades, each solution starting from the last
// one's dual; GCV then narrows the best bracket by golden-section search and takes the largest
// weight whose GCV is within one standard error of that minimum (weight_choice.cpp), and the
// discrepancy principle bisects its bracket.
#ifndef RELAXDIST_WEIGHT_CHOICE_H
#define RELAXDIST_WEIGHT_CHOICE_H

#include <string>
#include <vector>

#include "dual_newton.h"

namespace relaxdist {

constexpr int kCandidates = 40;
constexpr double kDecades = 14.0;

enum class WeightRule { Gcv, LCurve, Discrepancy, Given };

std::string weight_rule_name(WeightRule rule);  // "gcv", "lcurve", "discrepancy", "given"

// One weight tried: what the GCV and L-curve pictures draw.
struct WeightPoint {
    double alpha = 0.0;
    double residual_ss = 0.0;
    double solution_ss = 0.0;
    double gcv = 0.0;  // points x residual_ss / (points - dof)^2
};

struct WeightChoice {
    Solution solution;
    std::vector<WeightPoint> tried;  // in order of decreasing alpha (the candidates only)
    std::string note;                // why the choice fell at an end of the range, or ""
};

// given: alpha for WeightRule::Given; sigma: the noise deviation for the discrepancy principle.
WeightChoice choose_weight(const CompressedProblem &problem, WeightRule rule, double given, double sigma);

}  // namespace relaxdist

#endif
