// invrec: inversion recovery, the measurement of spin-lattice relaxation (T1). Each scan inverts
// the magnetisation with a pulse of twice the 90-degree length, waits the recovery delay D1 (from
// the end of the inversion pulse to the start of the 90-degree pulse, its enable lead included),
// samples the recovered magnetisation with a 90-degree pulse and acquires the free-induction
// decay. Phase list 1 ("0213") cycles the 90-degree pulse and the receiver; list 2 ("0") holds the
// inversion pulse.
#include "seqlib/seqlib.h"

int main(int argc, char *argv[])
{
    seq_init(argc, argv);

    int ns, ds, si;
    double p90_us, rg_percent, sf_mhz, dead_us, rd_ms, rfa, d1_us;
    char filter[PAR_VALUE_SIZE], trigger[PAR_VALUE_SIZE];
    par_int("NS", &ns);
    par_units("NS", nullptr);
    par_int("DS", &ds);
    par_units("DS", nullptr);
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
    par_double("D1", &d1_us);
    par_units("D1", nullptr);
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
    set_phase_list(1, "0213");
    set_phase_list(2, "0");
    read_filter(filter);
    set_trigger(trigger);
    set_dummy_scans(ds);

    seq_begin(ns);
    const int rf1 = seq_config.rf_line[1];
    const double txe_us = seq_config.tx_enable_time;
    const uint32_t enable = tx_enable_bit(rf1);
    const uint32_t pulse = tx_enable_bit(rf1) | rf_gate_bit(rf1);
    add_event(rd_ms * 1000, 0);                                      // relaxation delay
    add_event(txe_us, enable + phase_control(rf_gate_bit(rf1), 2));  // lead, phase from list 2
    add_event(2 * p90_us, pulse);                                    // inversion pulse
    add_event(d1_us - txe_us, 0);                                    // recovery delay
    add_event(txe_us, enable + phase_control(rf_gate_bit(rf1), 1));  // lead, phase from list 1
    add_event(p90_us, pulse);                                        // 90-degree pulse
    add_event(dead_us, 0 + phase_control(PHASE_RECEIVER, 1));        // dead time
    acquire(0);
    add_event(10, 0 + phase_advance(1));  // next phase of list 1
    seq_end(50000, 0);
    return 0;
}
