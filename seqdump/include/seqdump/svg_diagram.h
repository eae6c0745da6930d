/* The timing diagram of one scan as an SVG picture: RF gates with their phases, transmitter
 * enables, receiver gate with the data window and its centre, and the gradient outputs X, Y, Z
 * played from the table memory, on one time axis.
 *
 * Long stretches in which no line is on and no gradient is held (relaxation delay, data set-up)
 * are drawn as labelled breaks of fixed width, so the pulses and acquisitions stay readable; the
 * rest of the axis is linear in time.
 */
#ifndef SEQDUMP_SVG_DIAGRAM_H
#define SEQDUMP_SVG_DIAGRAM_H

#include "seqdump/program_dump.h"

#include <ostream>

namespace seqdump {

void write_svg(std::ostream &out, const ProgramDump &dump);

}  // namespace seqdump

#endif
