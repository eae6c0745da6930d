/* Lookup in sectioned initialisation files ("[Section]" headers and "key=value" lines).
 *
 * The hardware configuration of the instrument PC is read through the operating system's
 * initialisation-file lookup; this is our own implementation of the same C interface and rules:
 * sections and keys are matched without regard to case, the first matching section and the first
 * matching key in it count, a missing file, section or key gives the default, and the value is
 * returned without surrounding blanks (and without one pair of enclosing quotes), cut to fit the
 * caller's buffer. Lines starting with ';' are comments.
 */
#ifndef TESSORA_PROFILE_H
#define TESSORA_PROFILE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Copies the value of key in section of the file at path (or the default, NULL meaning "") into
 * out[size], zero-terminated and cut to size - 1 characters. Returns the number of characters
 * copied, without the terminating zero. */
uint32_t GetPrivateProfileStringA(const char *section, const char *key, const char *default_value, char *out,
                                  uint32_t size, const char *path);

#ifdef __cplusplus
}
#endif

#endif
