/* What seqsim tells its user after a run: a few lines of text, or with --json one JSON object
 * (scans run, points, filter and group delay, the frequency, the times, each window's echo top
 * within it, the files written, the warnings).
 */
#ifndef SEQSIM_SUMMARY_H
#define SEQSIM_SUMMARY_H

#include "seqsim/echo_list.h"
#include "seqsim/simulation.h"

#include <string>
#include <vector>

namespace seqsim {

struct WrittenFiles {
    std::string program;     // the .bin that was run
    std::string sample;      // the sample file
    std::string points;      // current.dat
    std::string parameters;  // current.par
    std::string echoes;      // "" when not asked for
    std::string svg;         // "" when not asked for
};

std::string summary_text(const Simulation &sim, const std::vector<EchoPoint> &echoes,
                         const WrittenFiles &files);
std::string summary_json(const Simulation &sim, const std::vector<EchoPoint> &echoes,
                         const WrittenFiles &files);

}  // namespace seqsim

#endif
