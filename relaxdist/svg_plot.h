// The picture of an inversion (--svg): the data with the fit and, below, the residuals; the
// distribution on its logarithmic grid with the cut-offs and the peaks' positions marked (with
// realisations, the band); for a map, the map with its two projections; and the weights tried
// (GCV, or the L-curve) with the chosen weight marked.
#ifndef RELAXDIST_SVG_PLOT_H
#define RELAXDIST_SVG_PLOT_H

#include <string>

#include "inversion.h"
#include "measurement.h"

namespace relaxdist {

std::string svg_plot(const Measurement &m, const Inversion &inv);

}  // namespace relaxdist

#endif
