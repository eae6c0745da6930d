/* Writing an output file (a compiled program, a listing, a MAT-file, a data set, a picture, the
 * window's settings) without ever leaving a cut or mixed file under its name. Every writer of the
 * suite goes through here, so that one rule holds for all of them:
 *
 * - What the name leads to. A symbolic link is followed to the file it leads to (up to 40 links,
 *   as the system itself follows): that file is written, and the link stays as it is, as when a
 *   shell writes through a link. A link that leads nowhere yet makes the file where it ends.
 * - A regular file, or no file yet: the new content goes to a temporary file in the same folder,
 *   so that the rename stays on one file system. Its name is hidden and always short enough for
 *   the file system, whatever the length of the final name: "." + the final name (cut to 200
 *   bytes) + ".partial-<process id>-<n>", n the first count from 1 that names no file yet. It is
 *   flushed to disk and renamed over the final name only when every byte was written. A failure
 *   at any step removes the temporary file and leaves an older file of the final name as it was.
 *   The new file keeps the permission bits of the file it replaces (read, write and execute for
 *   owner, group and others; not the set-id bits, which a file written by someone else must not
 *   inherit); a file that is new gets 0666 less the umask.
 * - A character device (/dev/null, /dev/full, a terminal): written into directly, never replaced
 *   and never synced; a write it refuses (/dev/full says ENOSPC) is a failure like any other.
 * - Anything else - a folder, a FIFO, a socket, a block device - is refused before anything is
 *   written, and left as it is: a folder with EISDIR, the others with EINVAL and a sentence that
 *   says what it is (replacement_reason).
 *
 * A process killed while writing leaves its temporary file behind. Opening a replacement first
 * removes, in the folder it writes to, the temporary files of processes that no longer exist
 * (remove_stale_replacements), so that no writer can forget to.
 *
 * A write beyond the process's file-size limit fails like a full disk instead of ending the
 * process: the first replacement opened catches SIGXFSZ for the rest of the process (with a handler
 * that does nothing, so that programs it starts get the signal's default again).
 *
 * After the rename, the folder is synced too, so that the new name survives a power cut.
 *
 * Use: replacement_open; write to .file; replacement_close; replacement_commit. On any failure,
 * or to give up, replacement_discard (safe in every state). A replacement that goes out of scope
 * uncommitted is discarded, so no path leaves its temporary file behind; it moves but is never
 * copied. (A program that ends with exit() does not leave the scope: it discards first.) After a
 * failure errno holds the reason of the step that failed, and replacement_reason turns it into text.
 */
#ifndef TESSORA_FILEIO_REPLACE_FILE_H
#define TESSORA_FILEIO_REPLACE_FILE_H

#include <cstddef>
#include <cstdio>

constexpr int REPLACEMENT_PATH_CHARS = 4096 + 64;  // room for a final path of up to 4095 characters

struct ReplacementFile {
    FILE *file = nullptr;                           // open between replacement_open and replacement_close
    char *buffer = nullptr;                         // the write buffer of the file while it is open
    char temp_path[REPLACEMENT_PATH_CHARS] = "";    // the temporary file, "" when there is none
    char target_path[REPLACEMENT_PATH_CHARS] = "";  // the file written: the path with its links followed
    bool into_device = false;                       // written straight into a character device
    const char *refusal = nullptr;  // what the target is when its kind was refused, or null

    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(ReplacementFile &&other) noexcept;
    ReplacementFile &operator=(ReplacementFile &&other) noexcept;
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;
};

// Opens the file that will replace path (or the device path leads to); false, with errno set, when
// path cannot be written. Writes to .file are buffered (64 KB).
bool replacement_open(ReplacementFile *out, const char *path);

// The same without a write buffer: every fwrite goes to the file at once, from the caller's own
// memory. For a writer that hands over its content in a few large pieces (the compiled program's
// image), which a buffer would only copy, in memory touched for nothing.
bool replacement_open_unbuffered(ReplacementFile *out, const char *path);

// Flushes the written bytes to disk and closes the file; false (temporary file removed) when any
// write, the flush or the close failed.
bool replacement_close(ReplacementFile *out);

// Renames the closed temporary file over the target (for a device there is nothing left to do);
// false (temporary file removed) when that fails, for instance because a folder or a FIFO has
// taken the target's place since the open.
bool replacement_commit(ReplacementFile *out);

// Closes the file if it is open and removes the temporary file, if any; errno is kept.
void replacement_discard(ReplacementFile *out);

// Why a step failed, as a short text for a message: what the target is when its kind was refused
// ("it is a FIFO, not a regular file or a device"), else the system's text for error
// ("No space left on device"), or "the write failed" when error is 0.
const char *replacement_reason(const ReplacementFile *out, int error);

// Writes into out[size] the file that replacing path writes: path with the symbolic links of its
// last part followed. False (errno set: ELOOP, ENAMETOOLONG, or that of reading a link) when they
// cannot be followed or the result does not fit.
bool replacement_target(const char *path, char *out, size_t size);

// Removes, in folder, the temporary files of replacements whose process no longer runs
// (".<name>.partial-<process id>", with or without a suffix "-" and up to six letters or digits):
// only a process id that the system says does not exist (ESRCH) counts as ended. Returns how many
// it removed.
int remove_stale_replacements(const char *folder);

#endif
