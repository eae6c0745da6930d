/* Where the fixed installation folder lies on this machine, and how names inside it are found.
 *
 * The instrument software keeps its configuration, gain table, filters, shapes and data under one
 * fixed folder. Here that folder is /opt/tessora, or the folder named by the environment variable
 * TESSORA_ROOT when it is set (tests and demos point it at a sample tree). Names of the subfolders
 * and of the files inside them are matched without regard to case, as on the instrument PC's file
 * system, so "1MHZ" finds the filter file "1MHz".
 */
#ifndef TESSORA_INSTALL_PATH_H
#define TESSORA_INSTALL_PATH_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The installation folder, without a trailing slash. */
const char *tessora_root(void);

/* Whether the installation folder can be used: 0 when it exists and is a folder (or a link to
 * one). Otherwise -1, and out[size] receives one line for the user that names the folder and where
 * it came from, for example "/data/tessora does not exist (from TESSORA_ROOT)" or
 * "/opt/tessora does not exist (TESSORA_ROOT is not set)". A missing file inside an existing
 * folder is not a problem of the folder: each reader has its own rule for it. */
int tessora_root_check(char *out, size_t size);

/* Writes the path of file `name` in the installation subfolder `folder` (for example "system",
 * "filters", "shapes", "!!data") into out[size]. The folder and the name are each matched without
 * regard to case against what exists; an exact spelling wins over other spellings, and a name that
 * does not exist in any spelling keeps its own (a file about to be written).
 *
 * Returns 0, or -1 when the name is empty, "." or "..", contains a '/' or a '\\' (it would leave
 * the folder), or when the path does not fit into out. On -1, out holds an empty text. */
int tessora_path(const char *folder, const char *name, char *out, size_t size);

#ifdef __cplusplus
}
#endif

#endif
