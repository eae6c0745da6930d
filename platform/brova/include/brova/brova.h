/* The data link to the host application's current data set (Brova).
 *
 * The exporter reaches the data set that the host currently holds only through these four calls.
 * On the instrument PC they are the maker's Brova library; here they are our stand-in (brova.cpp),
 * which serves a data set kept as plain text in the installation's data folder. Either can be
 * linked without touching the callers.
 */
#ifndef TESSORA_BROVA_H
#define TESSORA_BROVA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the link to the host's current data set. Call once, before any other call.
 * The stand-in returns 1 when a data set is present and 0 when there is none. It opens the data
 * set's two files here, under a shared lock on the data folder (the lock under which the
 * simulator replaces them), and every later call serves what it opened then: the points and the
 * parameters of one data set, whatever replaces them meanwhile. Opening the link again serves the
 * data set as it is then. */
int32_t TessoraDataLink(void);

/* Fills the first N entries of real[] and imag[] (each with room for `capacity` values) with the
 * data set's complex points and returns N, 0 <= N <= capacity. The stand-in returns -1 when the
 * link is not open, the points cannot be read, or there are more than `capacity` of them. */
int32_t GetData(int32_t capacity, double *real, double *imag);

/* Looks up the host's parameter `name` (letter case ignored). When the host has it, writes the value
 * as NUL-terminated text into `value` and a short kind word into `kind` and returns nonzero;
 * otherwise returns 0 and leaves both buffers untouched. The buffers carry no size: callers give at
 * least 32 bytes for `value` and 5 for `kind`, and the stand-in writes no more than that. */
int32_t GetParameter(const char *name, char *value, char *kind);

/* Closes the link. Call once, at the end. */
int32_t CloseNMRDataLink(void);

#ifdef __cplusplus
}
#endif

#endif
