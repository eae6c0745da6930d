/* Where the fuzz targets keep the files they write for each input: /dev/shm when it can be
 * written (a memory file system), else /tmp. Replacing a file thousands of times a second on a
 * disk file system makes the kernel write it out each time, which slows the runs many times over. */
#ifndef FUZZ_COMMON_SCRATCH_FOLDER_H
#define FUZZ_COMMON_SCRATCH_FOLDER_H

#include <string>
#include <unistd.h>

namespace fuzzcommon {

inline std::string scratch_folder()
{
    return access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
}

}  // namespace fuzzcommon

#endif
