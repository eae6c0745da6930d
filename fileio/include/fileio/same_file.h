/* Whether two names lead to the same file, as the suite's writers see it: an output must not take
 * the place of an input or of another output.
 */
#ifndef TESSORA_FILEIO_SAME_FILE_H
#define TESSORA_FILEIO_SAME_FILE_H

#include <string>

// The same device and inode when both exist (a hard link, a symbolic link, another spelling);
// otherwise the same path once the symbolic links of each name's last part are followed (as the
// replacement writer follows them) and both are made absolute and resolved.
bool names_same_file(const std::string &a, const std::string &b);

#endif
