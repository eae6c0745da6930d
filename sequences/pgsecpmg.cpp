// pgsecpmg: pulsed-gradient spin echo read out by a CPMG echo train, the two-dimensional D-T2
// experiment. The preparation is pgse's: a 90° pulse, a gradient pulse (ramp up, plateau, ramp
// down on logical axis X), a 180° pulse D4 after the 90° pulse (centre to centre) and a second
// gradient pulse of the same shape. The gradient echo that forms D4 after the 180° pulse is the
// first echo of the train; Echoes - 1 further 180° pulses follow, the first TAU after it and then
// 2 x TAU apart, each followed by an acquisition. Every data window is centred on its echo (the
// echo point LEAD + AQ / 2 into the acquisition event), so the echo top lies at the same point in
// every window; D5 shifts the first acquisition alone.
//   S = P180 / 2 + D1 + D3 + 2 GRT          centre of the 180° pulse to the end of its gradient
//   A = D4 - (P90 / 2 + P180 / 2 + D3 + D1 + 2 GRT)   end of the first gradient to the 180° lead
//   B = D4 + D5 - (S + DEAD + LEAD + AQ / 2)          end of the second gradient to the dead time
//   Z = TAU - (D5 + AQ / 2 + P180 / 2) - TXE          end of the first acquisition to the next lead
//   X = TAU - (AQ / 2 + P180 / 2 + DEAD + LEAD)       echo delay in the train
//   Y = TAU - (AQ / 2 + P180 / 2) - TXE               return delay in the train
// Phase lists: 1 = "0213" (90° pulse), 2 = "1122" (every 180° pulse, the gradient echo's one
// included), 3 = "0213" (receiver).
#include "seqlib/seqlib.h"

namespace {

Shape ramp_up, ramp_down;  // the ramp shapes GSH1 and GSH2

}  // namespace

int main(int argc, char *argv[])
{
    seq_init(argc, argv);

    int ns, ds, si, echoes;
    double p90_us, p180_us, rg_percent, sf_mhz, dead_us, rd_ms, rfa;
    double d1_us, d3_us, d4_us, d5_us, grt_us, g1, g2, tau_us;
    char filter[PAR_VALUE_SIZE], trigger[PAR_VALUE_SIZE], gsh1[PAR_VALUE_SIZE], gsh2[PAR_VALUE_SIZE];
    par_int("NS", &ns);
    par_units("NS", nullptr);
    par_int("DS", &ds);
    par_units("DS", nullptr);
    par_double("P90", &p90_us);
    par_units("P90", nullptr);
    par_double("P180", &p180_us);
    par_units("P180", nullptr);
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
    par_double("D1", &d1_us);
    par_units("D1", nullptr);
    par_double("D3", &d3_us);
    par_units("D3", nullptr);
    par_double("D4", &d4_us);
    par_units("D4", nullptr);
    par_double("D5", &d5_us);
    par_units("D5", nullptr);
    par_double("GRT", &grt_us);
    par_units("GRT", nullptr);
    par_double("G1", &g1);
    par_units("G1", nullptr);
    par_double("G2", &g2);
    par_units("G2", nullptr);
    par_string("Filter", filter, sizeof filter);
    par_units("Filter", nullptr);
    par_string("Trigger", trigger, sizeof trigger);
    par_units("Trigger", nullptr);
    par_string("GSH1", gsh1, sizeof gsh1);
    par_units("GSH1", nullptr);
    par_string("GSH2", gsh2, sizeof gsh2);
    par_units("GSH2", nullptr);
    par_double("TAU", &tau_us);
    par_units("TAU", nullptr);
    par_int("Echoes", &echoes);
    par_units("Echoes", nullptr);
    par_list_exit();

    set_frequency(sf_mhz);
    set_rf_amplitude(rfa);
    set_data_points(si);
    set_receiver_gain(rg_percent);
    set_phase_list(1, "0213");  // 90° pulse
    set_phase_list(2, "1122");  // 180° pulses
    set_phase_list(3, "0213");  // receiver
    read_filter(filter);
    set_trigger(trigger);
    set_dummy_scans(ds);

    load_shape(&ramp_up, gsh1);
    load_shape(&ramp_down, gsh2);
    const int g1_amplitude = par_truncated("G1", g1);
    const int g2_amplitude = par_truncated("G2", g2);
    GradientSpec g1_up, g1_down, g2_up, g2_down;
    make_gradient(&g1_up, &ramp_up, g1_amplitude);
    make_gradient(&g1_down, &ramp_down, g1_amplitude);
    make_gradient(&g2_up, &ramp_up, g2_amplitude);
    make_gradient(&g2_down, &ramp_down, g2_amplitude);

    const double txe_us = seq_config.tx_enable_time;
    const double aq_us = seq_acq.acq_time;
    const double lead_us = seq_acq.acq_lead_time;
    const double s_us = 0.5 * p180_us + d1_us + d3_us + 2 * grt_us;
    const double a_us = d4_us - (0.5 * p90_us + 0.5 * p180_us + d3_us + d1_us + 2 * grt_us);
    const double b_us = d4_us + d5_us - (s_us + dead_us + lead_us + 0.5 * aq_us);
    const double z_us = tau_us - (d5_us + 0.5 * aq_us + 0.5 * p180_us) - txe_us;
    const double x_us = tau_us - (0.5 * aq_us + 0.5 * p180_us + dead_us + lead_us);
    const double y_us = tau_us - (0.5 * aq_us + 0.5 * p180_us) - txe_us;
    if (txe_us > a_us || b_us < 0.2) seq_error_text(901, "D4 too short");
    if (z_us < 0.2 || x_us < 0.2 || y_us < 0.2) seq_error_text(902, "TAU too short");
    // The gradient echo is always acquired; a train of no echo would still take one.
    if (echoes < 1) seq_error_text(903, "Echoes less than 1");

    seq_begin(ns);
    const int rf1 = seq_config.rf_line[1];
    const uint32_t enable = tx_enable_bit(rf1);
    const uint32_t pulse = enable | rf_gate_bit(rf1);
    add_event(rd_ms * 1000, 0);                                      // relaxation delay
    add_event(txe_us, enable + phase_control(rf_gate_bit(rf1), 1));  // enable lead
    add_event(p90_us, pulse);                                        // 90° pulse
    add_event(d1_us, 0);
    gradient_pulse_x(&g1_up, grt_us);
    add_event(d3_us, 0);  // plateau
    gradient_pulse_x(&g1_down, grt_us);
    add_event(a_us - txe_us, 0);                                     // to the 180° pulse
    add_event(txe_us, enable + phase_control(rf_gate_bit(rf1), 2));  // enable lead
    add_event(p180_us, pulse);                                       // 180° pulse
    add_event(d1_us, 0);
    gradient_pulse_x(&g2_up, grt_us);
    add_event(d3_us, 0);  // plateau
    gradient_pulse_x(&g2_down, grt_us);
    add_event(b_us, 0);                                        // to the dead time
    add_event(dead_us, 0 + phase_control(PHASE_RECEIVER, 3));  // dead time
    acquire(0);                                                // the gradient echo
    add_event(z_us, 0 + phase_control(rf_gate_bit(rf1), 2));   // to the train
    add_event(txe_us, enable);                                 // lead of its first 180° pulse

    const int train = loop_begin(echoes - 1);
    add_event(p180_us, pulse);                                 // 180° pulse
    add_event(x_us, 0);                                        // echo delay
    add_event(dead_us, 0 + phase_control(PHASE_RECEIVER, 3));  // dead time
    acquire(0);
    add_event(y_us, 0 + phase_control(rf_gate_bit(rf1), 2));  // to the next lead
    add_event(txe_us, enable + loop_end(train));              // lead of the next 180° pulse

    add_event(10, 0 + phase_advance(1));
    add_event(10, 0 + phase_advance(2));
    add_event(10, 0 + phase_advance(3));
    seq_end(50000, 0);
    return 0;
}
