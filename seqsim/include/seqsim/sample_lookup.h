/* Where a sample named on a command line lies (seqsim's, and seqseries's, which runs seqsim and
 * reads the same sample for its gradient calibration).
 */
#ifndef SEQSIM_SAMPLE_LOOKUP_H
#define SEQSIM_SAMPLE_LOOKUP_H

#include <string>

namespace seqsim {

// A path (a name with a '/') as given; a bare name is a file of that name in the working folder,
// else one in the installation's samples folder, with or without ".ini". Only a regular file is
// found: a folder called doped_water in the working folder is no sample file and does not hide the
// installed one. When nothing is found the name stays, and reading it says why.
std::string find_sample_file(const std::string &given);

}  // namespace seqsim

#endif
