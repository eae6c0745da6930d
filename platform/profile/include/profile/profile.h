/* Lookup in sectioned initialisation files ("[Section]" headers and "key=value" lines).
 *
 * The hardware configuration of the instrument PC is read through the operating system's
 * initialisation-file lookup; this is our own implementation of the same C interface and rules:
 * sections and keys are matched without regard to case, the first matching section and the first
 * matching key in it count, a missing file, section or key gives the default, and the value is
 * returned without surrounding blanks (and without one pair of enclosing quotes), cut to fit the
 * caller's buffer. Lines starting with ';' are comments.
 *
 * The file is read as an input file of the suite: only a regular file (a FIFO or a device counts
 * as a missing file), a UTF-8 byte-order mark skipped, and at most PROFILE_MAX_BYTES of it, far
 * more than any configuration holds. A program that looks up many keys loads the file once with
 * profile_load and looks them up with profile_lookup; GetPrivateProfileStringA does both.
 */
#ifndef TESSORA_PROFILE_H
#define TESSORA_PROFILE_H

#include <stddef.h>
#include <stdint.h>

#define PROFILE_MAX_BYTES (1024 * 1024)

#ifdef __cplusplus
extern "C" {
#endif

/* Copies the value of key in section of the file at path (or the default, NULL meaning "") into
 * out[size], zero-terminated and cut to size - 1 characters. Returns the number of characters
 * copied, without the terminating zero. */
uint32_t GetPrivateProfileStringA(const char *section, const char *key, const char *default_value, char *out,
                                  uint32_t size, const char *path);

/* Reads the file at path into buffer[capacity] (at most capacity bytes of it). Returns the number
 * of bytes read, or -1 when there is no regular file to read (every lookup then gives its
 * default). */
long profile_load(const char *path, char *buffer, size_t capacity);

/* The lookup of GetPrivateProfileStringA in a text loaded by profile_load (length bytes, -1 for a
 * missing file). */
uint32_t profile_lookup(const char *text, long length, const char *section, const char *key,
                        const char *default_value, char *out, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
