// A small sequence program for the tests of the frame: its parameter ACTION picks what it does
// ("return": ends without seq_end; "text": a program error with its own message; anything else:
// a short program), SETTINGS which required settings it makes (1 frequency, 2 RF amplitude,
// 4 gain).
#include "seqlib/seqlib.h"

#include <cstring>

int main(int argc, char *argv[])
{
    seq_init(argc, argv);
    char action[PAR_VALUE_SIZE];
    int settings;
    par_string("ACTION", action, sizeof action);
    par_units("ACTION", nullptr);
    par_int("SETTINGS", &settings);
    par_units("SETTINGS", nullptr);
    par_list_exit();

    if (strcmp(action, "return") == 0) return 0;
    if (strcmp(action, "text") == 0) seq_error_text(901, "Echo time too short");
    if (settings & SETTING_FREQUENCY) set_frequency(20);
    if (settings & SETTING_RF_AMPLITUDE) set_rf_amplitude(100);
    if (settings & SETTING_RECEIVER_GAIN) set_receiver_gain(50);
    seq_begin(1);
    add_event(10, 0x21);
    seq_end(50000, 0);
    return 0;
}
