// magtemp: reads the magnet temperature. The pulse programmer serves as a serial transmitter: it
// sends the Modbus request "read two holding registers from register 1" (function 3) to device 1,
// the magnet's temperature controller, and then waits 100 ms for the reply. There are no RF pulses
// and no acquisition; RF amplitude and receiver gain get the fixed values the library requires.
// MagTemp, P90 and DEAD are read and not used (they are the parameters of magtempset too).
#include "modbus_crc16.h"
#include "seqlib/seqlib.h"
#include "serial_transfer.h"

namespace {

uint8_t request_frame[MODBUS_FRAME_BYTES];

}  // namespace

int main(int argc, char *argv[])
{
    seq_init(argc, argv);

    double magtemp, p90_us, sf_mhz, dead_us;
    par_double("MagTemp", &magtemp);
    par_units("MagTemp", nullptr);
    par_double("P90", &p90_us);
    par_units("P90", nullptr);
    par_double("SF", &sf_mhz);
    par_units("SF", nullptr);
    par_double("DEAD", &dead_us);
    par_units("DEAD", nullptr);
    par_list_exit();

    set_frequency(sf_mhz);
    set_data_points(16);
    set_rf_amplitude(1023);
    set_receiver_gain(100);
    read_filter("");

    request_frame[0] = 1;  // device address
    request_frame[1] = 3;  // read holding registers
    request_frame[2] = 0;  // first register 0x0001
    request_frame[3] = 1;
    request_frame[4] = 0;  // two registers
    request_frame[5] = 2;
    modbus_crc16(request_frame, 6);

    seq_begin(1);
    add_event(SERIAL_SETTLE_US, 0);
    add_event(10, 0 + set_control(binfile::op::kSerialControl, 32));
    for (uint8_t byte : request_frame)
        add_event(SERIAL_BYTE_US, 0 + set_control(binfile::op::kSerialByte, byte));
    add_event(10, 0 + set_control(binfile::op::kSerialControl, 0));
    add_event(100000, 0 + set_control(binfile::op::kSerialReplyWait, 89));  // the reply, 100 ms
    add_event(10, 0 + set_control(binfile::op::kSerialControl, 32));
    seq_end(50000, 0);
    return 0;
}
