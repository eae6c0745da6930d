/* The sample file: an initialisation file that describes a simulated sample (sample.h).
 *
 *   [sample]            name, nucleus_gamma_hz_per_t, noise, receiver_offset, larmor_mhz,
 *                       line_width_hz, x_length_m, y_length_m, z_length_m
 *   [rf]                p90_us, at_rfa
 *   [gradients]         x_t_per_m, y_t_per_m, z_t_per_m
 *   [component NAME]    m0, t1_s, t2_s, offset_hz, diffusion_m2_per_s, t2_spread_decades,
 *                       t1_spread_decades, d_spread_decades   (one section per component)
 *
 * Lines are "key = value"; "#" starts a comment anywhere on a line, ";" at the start of one.
 * Lines end in LF or CR LF; a CR inside a line (CR line ends would make one long line of the
 * file) and a byte-order mark anywhere but at the very start are refused. Section and key names
 * ignore case. Every number is a plain decimal number without a unit. The whole file is checked
 * before anything is simulated: a line that is neither a section header nor a key with a value, an
 * unknown section or key, a key given twice, a value that is not a number or lies outside what the
 * sample can be, a missing required key and a component beyond kMaxComponents are each refused
 * with the file name, the line number and one sentence (SampleFileError), and so are spreads
 * whose quadrature nodes pass kMaxPhaseGraphs (distribution.h). A T2 longer than twice T1 (for a
 * distribution, its median T2 than twice its median T1) is simulated as given, with a warning.
 */
#ifndef SEQSIM_SAMPLE_FILE_H
#define SEQSIM_SAMPLE_FILE_H

#include "seqsim/sample.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace seqsim {

// A sample file is a few dozen lines; reading stops here.
inline constexpr std::size_t kSampleFileMaxBytes = 1024 * 1024;

// The most components a sample has. Each carries its own phase graph through the whole run, so
// time and memory grow with their number (1,000 components of an imperfect CPMG train hold some
// 200 MB); realistic samples have a few, a distribution of relaxation times a few dozen.
inline constexpr std::size_t kMaxComponents = 1000;

// "FILE:LINE: sentence." (or "FILE: sentence." when the file cannot be read at all).
class SampleFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the sample file at path; warnings ("FILE:LINE: warning: ...") are appended to *warnings.
Sample read_sample_file(const std::string &path, std::vector<std::string> *warnings);

// The same for text already in memory; `file_name` names it in messages and gives the sample's
// name when the file has none (its last path part without the extension).
Sample parse_sample_text(std::string_view text, const std::string &file_name,
                         std::vector<std::string> *warnings);

}  // namespace seqsim

#endif
