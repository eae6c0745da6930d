// The monitor's way to the hardware-access library: its two entries as function pointers, so
// that the window reaches the linked library in the program and a test's fake in the tests.
#ifndef VIGILO_HARDWARE_LINK_H
#define VIGILO_HARDWARE_LINK_H

#include <cstdint>

namespace vigilo {

struct ZyrLink {
    using ADCsEntry = int32_t (*)(int32_t *values, int32_t last_channel);
    using TransactionEntry = int32_t (*)(const uint8_t *command, int32_t command_length, uint8_t *reply,
                                         int32_t reply_length);
    ADCsEntry ZyrSystemADCs;
    TransactionEntry ZyrTransaction;

    // The entries of the linked libzyrsystem.so.
    static ZyrLink Library();
};

}  // namespace vigilo

#endif
