// spinecho: a single Hahn spin echo. A 90-degree pulse, a refocusing pulse of twice its length
// whose centre lies TAU after the 90-degree pulse's centre, and an acquisition timed around the
// echo TAU after the refocusing pulse's centre: the echo delay E = TAU - (AQ / 2 + P90 + DEAD)
// brings the point LEAD + AQ / 2 into the acquisition event to TAU + LEAD after the refocusing
// centre. Phase lists: 1 = "2013" (90-degree pulse), 2 = "0" (refocusing pulse), 3 = "0213"
// (receiver).
#include "seqlib/seqlib.h"

int main(int argc, char *argv[])
{
    seq_init(argc, argv);

    int ns, ds, si;
    double tau_us, p90_us, rg_percent, sf_mhz, dead_us, rd_ms, rfa;
    char filter[PAR_VALUE_SIZE], trigger[PAR_VALUE_SIZE];
    par_int("NS", &ns);
    par_units("NS", nullptr);
    par_int("DS", &ds);
    par_units("DS", nullptr);
    par_double("TAU", &tau_us);
    par_units("TAU", nullptr);
    par_double("P90", &p90_us);
    par_units("P90", nullptr);
    par_double("RG", &rg_percent);
    par_units("RG", nullptr);
    par_double("SF", &sf_mhz);
    par_units("SF", nullptr);
    par_double("DEAD", &dead_us);
    par_units("DEAD", nullptr);
    par_double("RD", &rd_ms);
    par_units("RD", nullptr);
    par_double("RFA", &rfa);
    par_units("RFA", nullptr);
    par_int("SI", &si);
    par_units("SI", nullptr);
    par_string("Filter", filter, sizeof filter);
    par_units("Filter", nullptr);
    par_string("Trigger", trigger, sizeof trigger);
    par_units("Trigger", nullptr);
    par_list_exit();

    set_frequency(sf_mhz);
    set_rf_amplitude(rfa);
    set_data_points(si);
    set_receiver_gain(rg_percent);
    set_phase_list(1, "2013");
    set_phase_list(2, "0");
    set_phase_list(3, "0213");
    read_filter(filter);
    set_dummy_scans(ds);
    set_trigger(trigger);

    const double echo_delay_us = tau_us - (0.5 * seq_acq.acq_time + p90_us + dead_us);

    seq_begin(ns);
    const int rf1 = seq_config.rf_line[1];
    const double txe_us = seq_config.tx_enable_time;
    const uint32_t enable = tx_enable_bit(rf1);
    const uint32_t pulse = tx_enable_bit(rf1) | rf_gate_bit(rf1);
    add_event(rd_ms * 1000, 0);                                      // relaxation delay
    add_event(txe_us, enable + phase_control(rf_gate_bit(rf1), 1));  // lead, phase from list 1
    add_event(p90_us, pulse);                                        // 90-degree pulse
    add_event(tau_us - (1.5 * p90_us + txe_us), 0);                  // first half of the echo time
    add_event(txe_us, enable + phase_control(rf_gate_bit(rf1), 2));  // lead, phase from list 2
    add_event(2 * p90_us, pulse);                                    // refocusing pulse
    add_event(echo_delay_us, 0);                                     // up to the dead time
    add_event(dead_us, 0 + phase_control(PHASE_RECEIVER, 3));        // dead time
    acquire(0);
    add_event(10, 0 + phase_advance(1));  // step the three lists
    add_event(10, 0 + phase_advance(2));
    add_event(10, 0 + phase_advance(3));
    seq_end(50000, 0);
    return 0;
}
