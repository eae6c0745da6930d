// magtempset: sets the magnet temperature. MagTemp (degrees) becomes the register value V in
// tenths of a degree, rounded to the nearest tenth; the program prints it, builds the Modbus
// request "write V into holding register 2" (function 6) for device 1, the magnet's temperature
// controller, prints the frame in hexadecimal, and compiles a program in which the pulse
// programmer sends the frame byte by byte and then runs one acquisition. P90 and DEAD are read and
// not used.
//
// V travels as 16 bits, a negative value as its two's complement (-5 is sent as FF FB and printed
// as 65531). A setpoint whose V does not fit 16 signed bits is refused with error 901 rather than
// sent as some other, wrapped value; so is a MagTemp that is not wholly a number ("abc", "25,5",
// or none at all), which would otherwise read as 0 degrees, or 25.
#include "modbus_crc16.h"
#include "seqlib/seqlib.h"
#include "serial_transfer.h"

#include <cstdio>

namespace {

constexpr int ERR_SETPOINT_RANGE = 901;

uint8_t request_frame[MODBUS_FRAME_BYTES];

// Register value in tenths of a degree, rounded to the nearest tenth with halves away from zero
// (25.05 gives 251, -2.56 gives -26).
int setpoint_tenths(double magtemp)
{
    const double tenths = magtemp * 10;
    if (!(tenths > -32768.5 && tenths < 32767.5)) {
        seq_error_text(ERR_SETPOINT_RANGE, "MagTemp out of range");
        return 0;
    }
    return static_cast<int>(tenths >= 0 ? tenths + 0.5 : tenths - 0.5);
}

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

    if (!par_is_number("MagTemp")) seq_error_text(ERR_SETPOINT_RANGE, "MagTemp is not a number");

    set_frequency(sf_mhz);
    set_data_points(256);
    set_rf_amplitude(1023);
    set_receiver_gain(100);
    read_filter("");

    const uint16_t value = static_cast<uint16_t>(setpoint_tenths(magtemp));
    printf("Temperature %d  %f\n", static_cast<int>(value), magtemp);

    request_frame[0] = 1;  // device address
    request_frame[1] = 6;  // write single register
    request_frame[2] = 0;  // register 0x0002
    request_frame[3] = 2;
    request_frame[4] = static_cast<uint8_t>(value >> 8);  // the value, high byte first
    request_frame[5] = static_cast<uint8_t>(value & 0xFF);
    modbus_crc16(request_frame, 6);
    for (uint8_t byte : request_frame) printf("%2x ", static_cast<unsigned>(byte));
    printf("\n");

    seq_begin(1);
    add_event(SERIAL_SETTLE_US, 0);
    add_event(10, 0 + set_control(binfile::op::kSerialControl, 32));
    for (uint8_t byte : request_frame)
        add_event(SERIAL_BYTE_US, 0 + set_control(binfile::op::kSerialByte, byte));
    acquire(0);
    add_event(10, 0 + phase_advance(1));
    seq_end(50000, 0);
    return 0;
}
