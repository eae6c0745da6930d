/* The pulse programmer's memory image: 4096 32-bit words (16384 bytes) that the compiled program
 * file carries first.
 *
 * Words 0 to 511 are the header: hardware registers (tuning words, amplitudes, gains, filter
 * settings, loop counts) and the six phase lists. Words 512 to 3071 are the event table (see
 * events.h): 640 events of four words, addressed by cell number (cell N = words 2N and 2N+1).
 * Word 3072 is the format marker and words 4000 to 4095 a tail of bookkeeping words. The words
 * are named in binfile/layout.h, which the reader of the file shares.
 */
#ifndef SEQLIB_IMAGE_H
#define SEQLIB_IMAGE_H

#include "binfile/layout.h"

#include <cstdint>

// The image, little-endian when written; all words 0 except those the program sets.
extern uint32_t seq_image[binfile::kImageWords];

// Clears the whole image and sets the fixed header words of start-up.
void image_reset();

// Writes a word of the image; a word number outside the image is ignored.
void set_image_word(int word, uint32_t value);

// Writes a header register (words 0 to 511). Register numbers come from configuration values
// (RF lines, channel receivers); a number outside the header is ignored so that a bad
// configuration can never overwrite the event table or the tail.
void set_register_word(int word, uint32_t value);

#endif
