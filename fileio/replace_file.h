/* Replacing an output file (a compiled program, a listing, a MAT-file, a data set) without ever
 * leaving a cut or mixed file under its name.
 *
 * The new content goes to a temporary file in the same folder, so that the rename stays on one
 * file system. Its name is hidden and always short enough for the file system, whatever the length
 * of the final name: "." + the final name (cut to 200 bytes) + ".partial-<process id>-<n>", n the
 * first count from 1 that names no file yet.
 * It is flushed to disk and renamed over the final name only when every byte was written. A
 * failure at any step removes the temporary file and leaves an older file of the final name as it
 * was. While the file is open, a write beyond the process's file-size limit fails like a full disk
 * instead of ending the process (SIGXFSZ).
 *
 * A process killed while writing leaves its temporary file behind; remove_stale_replacements
 * removes those of processes that no longer exist.
 *
 * Use: replacement_open; write to .file; replacement_close; replacement_commit. On any failure,
 * or to give up, replacement_discard (safe in every state).
 */
#ifndef TESSORA_FILEIO_REPLACE_FILE_H
#define TESSORA_FILEIO_REPLACE_FILE_H

#include <csignal>
#include <cstdio>

constexpr int REPLACEMENT_PATH_CHARS = 4096 + 64;  // room for a final path of up to 4095 characters

struct ReplacementFile {
    FILE *file;                              // open between replacement_open and replacement_close
    char *buffer;                            // the write buffer of the file while it is open
    char temp_path[REPLACEMENT_PATH_CHARS];  // the temporary file, "" when there is none
    struct sigaction previous_sigxfsz;       // restored when the file is closed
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

// Removes, in folder, the temporary files of replacements whose process no longer runs
// (".<name>.partial-<process id>", with or without a suffix "-" and up to six letters or digits).
// Returns how many it removed.
int remove_stale_replacements(const char *folder);

#endif
