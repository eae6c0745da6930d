/* The last look at a simulated experiment before anything is written: every point of the data set
 * and every echo of the echo list is a finite number. The physics keeps them finite (a state that
 * diffusion or relaxation wipes out contributes exactly 0); should a number still come out
 * infinite or not a number, the run is refused with where it lies, rather than a data set of NaN
 * handed to the host as a success.
 */
#ifndef SEQSIM_FINITE_CHECK_H
#define SEQSIM_FINITE_CHECK_H

#include "seqsim/echo_list.h"
#include "seqsim/simulation.h"

#include <string>
#include <vector>

namespace seqsim {

// "" when every number is finite; otherwise the first that is not, for a message: "point 17 of
// the data set is nan nan", "echo 3 lies at time nan s with magnitude 0".
std::string first_non_finite(const Simulation &sim, const std::vector<EchoPoint> &echoes);

}  // namespace seqsim

#endif
