/* The picture of a simulated experiment (--svg): the accumulated signal (real part, imaginary
 * part, magnitude) against time over all acquisition windows, with the windows shaded and the echo
 * tops marked; for more than one window also the first window point by point and the echo
 * magnitudes against echo time. Times are from the centre of the scan's first RF pulse.
 */
#ifndef SEQSIM_SIGNAL_PLOT_H
#define SEQSIM_SIGNAL_PLOT_H

#include "seqsim/echo_list.h"
#include "seqsim/simulation.h"

#include <string>
#include <vector>

namespace seqsim {

std::string signal_plot_svg(const Simulation &sim, const std::vector<EchoPoint> &echoes);

}  // namespace seqsim

#endif
