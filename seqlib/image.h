/* The pulse programmer's memory image: 4096 32-bit words (16384 bytes) that the compiled program
 * file carries first.
 *
 * Words 0 to 511 are the header: hardware registers (tuning words, amplitudes, gains, filter
 * settings, loop counts) and the six phase lists. Words 512 to 3071 are the event table (see
 * events.h): 640 events of four words, addressed by cell number (cell N = words 2N and 2N+1).
 * Word 3072 is the format marker and words 4000 to 4095 a tail of bookkeeping words.
 */
#ifndef SEQLIB_IMAGE_H
#define SEQLIB_IMAGE_H

#include <cstdint>

constexpr int IMAGE_WORDS = 4096;
constexpr int IMAGE_BYTES = IMAGE_WORDS * 4;
constexpr int IMAGE_HEADER_WORDS = 512;  // words before the event table

// Word numbers that more than one part of the library writes.
constexpr int WORD_MAGIC = 0;               // 0x01020801
constexpr int WORD_SCAN_COUNT = 27;         // NS of the first scan loop
constexpr int WORD_DUMMY_SCANS = 39;        // DS
constexpr int WORD_PHASE_LIST_BASE = 478;   // list n: words 478 + 2n (low), 479 + 2n (high)
constexpr int WORD_FORMAT_MARKER = 3072;    // 0x10061504
constexpr int WORD_TABLE_SIZE = 4000;       // table memory word count
constexpr int WORD_LONG_LOOP_FLAG = 4001;   // 12000 when loop slot 4 or 5 was closed
constexpr int WORD_REFERENCE_CELL = 4002;   // cell after the first RF1 pulse, or -1
constexpr int WORD_EVENT_CLOCK = 4003;      // ticks per microsecond
constexpr int WORD_DWELL_US = 4004;         // dwell time in microseconds, IEEE double, 2 words
constexpr int WORD_REFERENCE_VALUE = 4006;  // 8-byte reference value, 2 words
constexpr int WORD_HARDWARE_TYPE = 4008;
constexpr int WORD_CHANNELS = 4009;  // channel mask, or packed receivers on type 3
constexpr int WORD_FORCE_SETUP = 4094;
constexpr int WORD_TRANSFER_DIVIDER = 4095;  // D

// The image, little-endian when written; all words 0 except those the program sets.
extern uint32_t seq_image[IMAGE_WORDS];

// Clears the whole image and sets the fixed header words of start-up.
void image_reset();

// Writes a word of the image; a word number outside the image is ignored.
void set_image_word(int word, uint32_t value);

// Writes a header register (words 0 to 511). Register numbers come from configuration values
// (RF lines, channel receivers); a number outside the header is ignored so that a bad
// configuration can never overwrite the event table or the tail.
void set_register_word(int word, uint32_t value);

#endif
