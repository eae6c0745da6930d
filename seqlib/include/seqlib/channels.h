/* The receiver channels: which of the four channels are enabled (the channel mask, bits 0 to 3;
 * channel 1 alone by default) and which one receives (G, 1 by default). Four-channel hardware
 * translates RF1's gate and enable to every enabled channel's transmitter line; the acquisition's
 * argument and the data transfer are placed by G. No sequence program changes them.
 */
#ifndef SEQLIB_CHANNELS_H
#define SEQLIB_CHANNELS_H

struct ChannelState {
    int channel_mask;      // bits 0 to 3: channels 1 to 4 enabled
    int receiver_channel;  // G, 1 to 4
};

extern ChannelState seq_channels;

void channels_reset();

// Channel mask (mask_shifted >> 16) and receiver channel; a channel outside 1 to 4 is ignored.
void set_channels(int mask_shifted, int receiver_channel);
void set_receiver_channel(int receiver_channel);

// The mask as seq_end writes it: an empty mask becomes channel 1 alone (and stays so).
int settle_channel_mask();

#endif
