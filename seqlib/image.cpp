// The memory image and its fixed start-up header words.
#include "image.h"

#include <cstring>

uint32_t seq_image[IMAGE_WORDS];

void image_reset()
{
    memset(seq_image, 0, sizeof seq_image);
    seq_image[WORD_MAGIC] = 0x01020801;
    seq_image[1] = 256;
    seq_image[2] = 240;
    seq_image[3] = 0;
    seq_image[4] = 24000 * 100;  // fixed before the configuration is read, so also on type 2
    seq_image[25] = 1;           // DropPoints - 1 until a filter is read
    seq_image[26] = 49;          // decimation - 1 until a filter is read
    seq_image[91] = 49;
    seq_image[84] = 0;  // FilterControl
}

void set_image_word(int word, uint32_t value)
{
    if (word >= 0 && word < IMAGE_WORDS) seq_image[word] = value;
}

void set_register_word(int word, uint32_t value)
{
    if (word >= 0 && word < IMAGE_HEADER_WORDS) seq_image[word] = value;
}
