// fid: single-pulse acquisition. One RF pulse on RF channel 1, a dead time and the acquisition of
// the free-induction decay, repeated NS times with the four-step phase cycle 0, 2, 1, 3.
#include "seqlib/seqlib.h"

int main(int argc, char *argv[])
{
    seq_init(argc, argv);

    int ns, ds, si;
    double p90_us, rg_percent, sf_mhz, dead_us, rd_ms, rfa;
    char filter[PAR_VALUE_SIZE], trigger[PAR_VALUE_SIZE];
    par_int("NS", &ns);
    par_units("NS", nullptr);
    par_int("DS", &ds);
    par_units("DS", nullptr);
    par_double("P90", &p90_us);
    par_units("P90", "us");
    par_double("RG", &rg_percent);
    par_units("RG", "%");
    par_double("SF", &sf_mhz);
    par_units("SF", "MHz");
    par_double("DEAD", &dead_us);
    par_units("DEAD", "us");
    par_double("RD", &rd_ms);
    par_units("RD", "ms");
    par_double("RFA", &rfa);
    par_units("RFA", "0-1023");
    par_int("SI", &si);
    par_units("SI", nullptr);
    par_string("Filter", filter, sizeof filter);
    par_units("Filter", nullptr);
    par_string("Trigger", trigger, sizeof trigger);
    par_units("Trigger", "yes/no");
    par_list_exit();

    set_frequency(sf_mhz);
    set_rf_amplitude(rfa);
    set_data_points(si);
    set_receiver_gain(rg_percent);
    set_phase_list(1, "0213");
    read_filter(filter);
    set_trigger(trigger);
    set_dummy_scans(ds);

    seq_begin(ns);
    const int rf1 = seq_config.rf_line[1];
    add_event(rd_ms * 1000, 0);  // relaxation delay
    add_event(seq_config.tx_enable_time, tx_enable_bit(rf1) + phase_control(rf_gate_bit(rf1), 1));
    add_event(p90_us, tx_enable_bit(rf1) | rf_gate_bit(rf1));  // the pulse
    add_event(dead_us, 0 + phase_control(PHASE_RECEIVER, 1));  // dead time
    acquire(0);
    add_event(10, 0 + phase_advance(1));  // next phase
    seq_end(50000, 0);
    return 0;
}
