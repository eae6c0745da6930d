// pgste: pulsed-field-gradient stimulated echo for diffusion measurements with long diffusion
// times. Three 90° pulses with an encoding gradient pulse after the first and a decoding gradient
// pulse after the third, and the acquisition of the stimulated echo. Every scan first runs C1
// pre-cycles with the same timing and the gradients played but no RF and no receiver, so that the
// gradient system is in the same state at every measured cycle.
#include "seqlib/seqlib.h"

namespace {

Shape ramp_up, ramp_down;  // the ramp shapes GSH1 and GSH2

}  // namespace

int main(int argc, char *argv[])
{
    seq_init(argc, argv);

    int ns, ds, si, g1, g2;
    double p90_us, rg_percent, sf_mhz, dead_us, rd_ms, rfa;
    double d1_us, d2_us, d3_us, d4_us, d5_us, c1, grt_us;
    char filter[PAR_VALUE_SIZE], trigger[PAR_VALUE_SIZE], gsh1[PAR_VALUE_SIZE], gsh2[PAR_VALUE_SIZE];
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
    par_int("SI", &si);
    par_units("SI", nullptr);
    par_string("Filter", filter, sizeof filter);
    par_units("Filter", nullptr);
    par_double("D1", &d1_us);
    par_units("D1", nullptr);
    par_double("D2", &d2_us);
    par_units("D2", nullptr);
    par_double("D3", &d3_us);
    par_units("D3", nullptr);
    par_double("D4", &d4_us);
    par_units("D4", nullptr);
    par_double("D5", &d5_us);
    par_units("D5", nullptr);
    par_double("C1", &c1);
    par_units("C1", nullptr);
    par_double("GRT", &grt_us);
    par_units("GRT", nullptr);
    par_int("G1", &g1);
    par_units("G1", nullptr);
    par_int("G2", &g2);
    par_units("G2", nullptr);
    par_string("Trigger", trigger, sizeof trigger);
    par_units("Trigger", nullptr);
    par_string("GSH1", gsh1, sizeof gsh1);
    par_units("GSH1", nullptr);
    par_string("GSH2", gsh2, sizeof gsh2);
    par_units("GSH2", nullptr);
    par_list_exit();

    set_dummy_scans(ds);
    set_frequency(sf_mhz);
    set_rf_amplitude(rfa);
    set_data_points(si);
    set_receiver_gain(rg_percent);
    set_phase_list(1, "0213");  // first 90° pulse
    set_phase_list(2, "0213");  // receiver
    set_phase_list(3, "2031");  // second 90° pulse
    set_phase_list(4, "0213");  // third 90° pulse
    read_filter(filter);
    set_trigger(trigger);

    load_shape(&ramp_up, gsh1);
    load_shape(&ramp_down, gsh2);
    GradientSpec g1_up, g1_down, g2_up, g2_down;
    make_gradient(&g1_up, &ramp_up, g1);
    make_gradient(&g1_down, &ramp_down, g1);
    make_gradient(&g2_up, &ramp_up, g2);
    make_gradient(&g2_down, &ramp_down, g2);

    const double txe_us = seq_config.tx_enable_time;
    const double aq_us = seq_acq.acq_time;
    const double lead_us = seq_acq.acq_lead_time;
    // From the end of the encoding gradient to the start of the second 90° pulse's enable lead.
    const double a_us = d2_us - (d1_us + d3_us + p90_us + 2 * grt_us);
    // From the centre of the third 90° pulse to the end of the decoding gradient.
    const double s_us = d1_us + d3_us + 0.5 * p90_us + 2 * grt_us;
    // From the end of the decoding gradient to the dead time.
    const double b_us = d2_us - (s_us + 0.5 * aq_us + dead_us - d5_us) + lead_us;
    if (txe_us > a_us) seq_error_text(901, "D2 too short");
    if (txe_us > d4_us) seq_error_text(902, "D4 too short");

    seq_begin(ns);
    const int rf1 = seq_config.rf_line[1];
    const uint32_t gate = rf_gate_bit(rf1);
    const uint32_t enable = tx_enable_bit(rf1);
    const uint32_t pulse = enable | gate;
    add_event(rd_ms * 1000, 0);  // relaxation delay

    // Pre-cycles: the timing of the measured cycle with the gradients alone.
    const int pre_cycles = loop_begin(par_truncated("C1", c1));
    add_event(txe_us, 0);
    add_event(p90_us, 0);
    add_event(d1_us, 0);
    gradient_pulse_x(&g1_up, grt_us);
    add_event(d3_us, 0);
    gradient_pulse_x(&g1_down, grt_us);
    add_event(a_us - txe_us, 0);
    add_event(txe_us, 0);
    add_event(p90_us, 0);
    add_event(d4_us - txe_us, 0);
    add_event(txe_us, 0);
    add_event(p90_us, 0);
    add_event(d1_us, 0);
    gradient_pulse_x(&g2_up, grt_us);
    add_event(d3_us, 0);
    gradient_pulse_x(&g2_down, grt_us);
    add_event(b_us, 0);
    add_event(dead_us, 0);
    add_event(aq_us, 0);  // in place of the acquisition
    add_event(1, 0 + loop_end(pre_cycles));

    // The measured cycle.
    add_event(txe_us, enable + phase_control(gate, 1));  // enable lead
    add_event(p90_us, pulse);                            // first 90° pulse
    add_event(d1_us, 0);
    gradient_pulse_x(&g1_up, grt_us);  // encoding gradient
    add_event(d3_us, 0);
    gradient_pulse_x(&g1_down, grt_us);
    add_event(a_us - txe_us, 0);
    add_event(txe_us, enable + phase_control(gate, 3));  // enable lead
    add_event(p90_us, pulse);                            // second 90° pulse
    add_event(d4_us - txe_us, 0);                        // storage time
    add_event(txe_us, enable + phase_control(gate, 4));  // enable lead
    add_event(p90_us, pulse);                            // third 90° pulse
    add_event(d1_us, 0);
    gradient_pulse_x(&g2_up, grt_us);  // decoding gradient
    add_event(d3_us, 0);
    gradient_pulse_x(&g2_down, grt_us);
    add_event(b_us, 0);                                        // to the dead time
    add_event(dead_us, 0 + phase_control(PHASE_RECEIVER, 2));  // dead time
    acquire(0);
    for (int list = 1; list <= 4; ++list) add_event(10, 0 + phase_advance(list));
    seq_end(50000, 0);
    return 0;
}
