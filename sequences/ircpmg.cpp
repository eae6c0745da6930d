// ircpmg: inversion recovery read out by a CPMG echo train, the two-dimensional T1-T2 experiment.
// Each scan inverts the magnetisation with a pulse of twice the 90-degree length, waits the
// recovery delay D1 (from the end of the inversion pulse to the start of the 90-degree pulse, its
// enable lead included, as in invrec), and reads the recovered magnetisation with the CPMG train
// of cpmg: a 90-degree pulse and Echoes refocusing pulses (2 x P90) 2 x TAU apart, each followed
// by an acquisition whose echo point (LEAD + AQ / 2 into the event) lies TAU after the refocusing
// pulse's centre.
//   echo delay   X = TAU - (AQ / 2 + P90 + DEAD + LEAD)
//   return delay Y = TAU - (AQ / 2 + P90) - TXE
// Phase lists: 1 = "0213" (90-degree pulse), 2 = "1122" (refocusing pulses), 3 = "0213" (receiver),
// 4 = "00002222" (inversion pulse). Lists 1 and 3 turn the excitation and the receiver together,
// so a receiver offset cancels over four scans. The inversion pulse turns by 180 degrees after
// four scans while nothing else does: the longitudinal magnetisation it leaves does not depend on
// its phase, whatever an imperfect inversion leaves transverse (its FID, and the echoes the later
// pulses make of it) changes sign and cancels over the eight scans.
#include "seqlib/seqlib.h"

int main(int argc, char *argv[])
{
    seq_init(argc, argv);

    int ns, ds, si, echoes;
    double p90_us, tau_us, rg_percent, sf_mhz, dead_us, rd_ms, rfa, d1_us;
    char filter[PAR_VALUE_SIZE], trigger[PAR_VALUE_SIZE];
    par_int("NS", &ns);
    par_units("NS", nullptr);
    par_int("DS", &ds);
    par_units("DS", nullptr);
    par_double("P90", &p90_us);
    par_units("P90", nullptr);
    par_double("TAU", &tau_us);
    par_units("TAU", nullptr);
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
    par_int("Echoes", &echoes);
    par_units("Echoes", nullptr);
    par_string("Trigger", trigger, sizeof trigger);
    par_units("Trigger", nullptr);
    par_list_exit();

    set_frequency(sf_mhz);
    set_rf_amplitude(rfa);
    set_data_points(si);
    set_receiver_gain(rg_percent);
    set_phase_list(1, "0213");
    set_phase_list(2, "1122");
    set_phase_list(3, "0213");
    set_phase_list(4, "00002222");
    set_dummy_scans(ds);
    read_filter(filter);
    set_trigger(trigger);

    const double txe_us = seq_config.tx_enable_time;
    const double aq_us = seq_acq.acq_time;
    const double lead_us = seq_acq.acq_lead_time;
    const double recovery_us = d1_us - txe_us;
    const double first_half_us = tau_us - (1.5 * p90_us + txe_us);
    const double echo_delay_us = tau_us - (0.5 * aq_us + p90_us + dead_us + lead_us);
    const double return_delay_us = tau_us - (0.5 * aq_us + p90_us) - txe_us;
    // The library would refuse these delays as "Event too short"; the parameter to change is named.
    if (recovery_us < 0.2) seq_error_text(901, "D1 too short");
    if (first_half_us < 0.2 || echo_delay_us < 0.2 || return_delay_us < 0.2)
        seq_error_text(902, "TAU too short");

    seq_begin(ns);
    const int rf1 = seq_config.rf_line[1];
    const uint32_t enable = tx_enable_bit(rf1);
    const uint32_t pulse = tx_enable_bit(rf1) | rf_gate_bit(rf1);
    add_event(rd_ms * 1000, 0);                                        // relaxation delay
    add_event(txe_us, enable + phase_control(rf_gate_bit(rf1), 4));    // lead, phase from list 4
    add_event(2 * p90_us, pulse);                                      // inversion pulse
    add_event(recovery_us, 0);                                         // recovery delay
    add_event(txe_us, enable + phase_control(rf_gate_bit(rf1), 1));    // lead, phase from list 1
    add_event(p90_us, pulse);                                          // 90-degree pulse
    add_event(first_half_us, 0 + phase_control(rf_gate_bit(rf1), 2));  // to the first refocusing
    add_event(txe_us, enable);                                         // pulse; its enable lead

    const int train = loop_begin(echoes);
    add_event(2 * p90_us, pulse);                              // refocusing pulse
    add_event(echo_delay_us, 0);                               // echo delay
    add_event(dead_us, 0 + phase_control(PHASE_RECEIVER, 3));  // dead time
    acquire(0);
    add_event(return_delay_us, 0 + phase_control(rf_gate_bit(rf1), 2));  // to the next lead
    add_event(txe_us, enable + loop_end(train));                         // lead of the next pulse

    add_event(10, 0 + phase_advance(1));  // step the four lists
    add_event(10, 0 + phase_advance(2));
    add_event(10, 0 + phase_advance(3));
    add_event(10, 0 + phase_advance(4));
    seq_end(50000, 0);
    return 0;
}
