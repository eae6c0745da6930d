// The enabled channels and the receiving channel.
#include "seqlib/channels.h"

ChannelState seq_channels;

void channels_reset()
{
    seq_channels = ChannelState{1, 1};
}

void set_channels(int mask_shifted, int receiver_channel)
{
    // Only bits 16 to 19 of the argument count, so 0x50000 enables channels 1 and 3.
    seq_channels.channel_mask = (mask_shifted >> 16) & 0xF;
    set_receiver_channel(receiver_channel);
}

void set_receiver_channel(int receiver_channel)
{
    // A receiver outside 1 to 4 leaves the current one unchanged.
    if (receiver_channel >= 1 && receiver_channel <= 4) seq_channels.receiver_channel = receiver_channel;
}

int settle_channel_mask()
{
    // An empty mask becomes channel 1 alone, so at least one channel is always enabled.
    if (seq_channels.channel_mask == 0) seq_channels.channel_mask = 1;
    return seq_channels.channel_mask;
}
