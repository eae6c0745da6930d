/* Opening a file that the suite reads, only when it is a regular file. A folder, a FIFO, a device
 * or a socket in a file's place is refused: a device is never even opened (opening one can act on
 * its hardware), and the open itself never waits (O_NONBLOCK), so that a FIFO put in the file's
 * place between the look and the open cannot hold the program up; what was opened is checked
 * again. O_NONBLOCK stays set: a regular file ignores it when it is read.
 */
#ifndef TESSORA_FILEIO_REGULAR_FILE_H
#define TESSORA_FILEIO_REGULAR_FILE_H

#include <sys/stat.h>

// The descriptor of the regular file at path, opened for reading, with its status in *info (when
// info is not null). -1 otherwise, with errno: that of the look or the open (ENOENT for a missing
// file), EISDIR for a folder, EINVAL for anything else that is not a regular file.
int open_regular_file(const char *path, struct stat *info);

#endif
