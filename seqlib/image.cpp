// The memory image and its fixed start-up header words.
#include "image.h"

#include <cstring>

uint32_t seq_image[binfile::kImageWords];

void image_reset()
{
    memset(seq_image, 0, sizeof seq_image);
    seq_image[binfile::word::kMagic] = binfile::value::kMagic;
    seq_image[binfile::word::kFixed1] = binfile::value::kFixed1;
    seq_image[binfile::word::kFixed2] = binfile::value::kFixed2;
    seq_image[binfile::word::kFixed3] = 0;
    // Fixed before the configuration is read (24000 x 100), so also on type 2.
    seq_image[binfile::word::kFixed4] = binfile::value::kFixed4;
    // The filter's words until a filter file is read.
    seq_image[binfile::word::kDropPoints1] = binfile::value::kDropPointsAtStart;
    seq_image[binfile::word::kDecimation1] = binfile::value::kDecimationAtStart;
    seq_image[binfile::word::kDecimation2] = binfile::value::kDecimationAtStart;
    seq_image[binfile::word::kFilterControl1] = binfile::value::kFilterControlAtStart;
}

void set_image_word(int word, uint32_t value)
{
    if (word >= 0 && word < binfile::kImageWords) seq_image[word] = value;
}

void set_register_word(int word, uint32_t value)
{
    if (word >= 0 && word < binfile::kImageHeaderWords) seq_image[word] = value;
}
