/* Replacing an output file (the program file, the listing and the units file) without ever
 * leaving a cut or mixed file under its name.
 *
 * The new content goes to a temporary file beside the final name ("<name>.XXXXXX", in the same
 * folder so that the rename stays on one file system), is flushed to disk, and is renamed over the
 * final name only when every byte was written. A failure at any step removes the temporary file
 * and leaves an older file of the final name as it was. While a file is open, a write beyond the
 * process's file-size limit fails like a full disk instead of ending the process (SIGXFSZ).
 *
 * Use: replacement_open; write to .file; replacement_close; replacement_commit. On any failure,
 * or to give up, replacement_discard (safe in every state).
 */
#ifndef SEQLIB_REPLACE_FILE_H
#define SEQLIB_REPLACE_FILE_H

#include "frame.h"

#include <csignal>
#include <cstdio>

struct ReplacementFile {
    FILE *file;                           // open between replacement_open and replacement_close
    char temp_path[SEQ_PATH_CHARS + 16];  // the temporary file, "" when there is none
    struct sigaction previous_sigxfsz;    // restored when the file is closed
};

// Creates the temporary file for path (mode 0666 less the umask); false when it cannot be made.
bool replacement_open(ReplacementFile *out, const char *path);

// Flushes the written bytes to disk and closes the file; false (temporary file removed) when any
// write, the flush or the close failed.
bool replacement_close(ReplacementFile *out);

// Renames the closed temporary file to path; false (temporary file removed) when that fails, for
// instance because path names a folder.
bool replacement_commit(ReplacementFile *out, const char *path);

// Closes the file if it is open and removes the temporary file, if any.
void replacement_discard(ReplacementFile *out);

// True when path names a folder (a file can then never be renamed to it).
bool names_a_folder(const char *path);

#endif
