// stecpmg: gradient stimulated echo read out by a CPMG train. Three 90° pulses with a gradient
// pulse after the first and after the second prepare the magnetisation; a train of Echoes 180°
// pulses, 2 x TAU apart, then acquires an echo between each pair. The pulses carry the RF gate
// alone, and the enable leads of the 180° pulses carry no control bit.
#include "seqlib/seqlib.h"

namespace {

Shape ramp_up, ramp_down;  // the ramp shapes GSH1 and GSH2

}  // namespace

int main(int argc, char *argv[])
{
    seq_init(argc, argv);

    int ns, ds, si, echoes;
    double p90_us, p180_us, rg_percent, sf_mhz, dead_us, rd_ms, rfa, tau_us;
    double d2_us, d3_us, d5_us, d1_us, grt_us, g1, g2;
    char filter[PAR_VALUE_SIZE], gsh1[PAR_VALUE_SIZE], gsh2[PAR_VALUE_SIZE], trigger[PAR_VALUE_SIZE];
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
    par_string("Filter", filter, sizeof filter);
    par_units("Filter", nullptr);
    par_double("TAU", &tau_us);
    par_units("TAU", nullptr);
    par_int("Echoes", &echoes);
    par_units("Echoes", nullptr);
    par_double("D2", &d2_us);
    par_units("D2", nullptr);
    par_double("D3", &d3_us);
    par_units("D3", nullptr);
    par_double("D5", &d5_us);
    par_units("D5", nullptr);
    par_double("D1", &d1_us);
    par_units("D1", nullptr);
    par_double("GRT", &grt_us);
    par_units("GRT", nullptr);
    par_double("G1", &g1);
    par_units("G1", nullptr);
    par_double("G2", &g2);
    par_units("G2", nullptr);
    par_string("GSH1", gsh1, sizeof gsh1);
    par_units("GSH1", nullptr);
    par_string("GSH2", gsh2, sizeof gsh2);
    par_units("GSH2", nullptr);
    par_string("Trigger", trigger, sizeof trigger);
    par_units("Trigger", nullptr);
    par_list_exit();

    set_frequency(sf_mhz);
    set_rf_amplitude(rfa);
    set_data_points(si);
    set_receiver_gain(rg_percent);
    set_trigger(trigger);
    set_phase_list(1, "0213");  // third 90° pulse
    set_phase_list(2, "0213");  // receiver
    set_phase_list(3, "1122");  // 180° pulses
    set_phase_list(4, "0213");  // first 90° pulse
    set_phase_list(5, "2031");  // second 90° pulse
    read_filter(filter);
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
    const double h_us = 0.5 * aq_us + 0.5 * p180_us;
    // From the end of a 180° pulse to the acquisition.
    const double c_us = tau_us - (lead_us + h_us);
    if (dead_us > c_us) seq_error_text(901, "TAU too short");

    seq_begin(ns);
    const int rf1 = seq_config.rf_line[1];
    const uint32_t gate = rf_gate_bit(rf1);
    const uint32_t enable = tx_enable_bit(rf1);
    add_event(rd_ms * 1000, 0);                          // relaxation delay
    add_event(txe_us, enable + phase_control(gate, 4));  // enable lead
    add_event(p90_us, gate);                             // first 90° pulse
    add_event(d1_us, 0);
    gradient_pulse_x(&g1_up, grt_us);
    add_event(d2_us, 0);  // plateau
    gradient_pulse_x(&g1_down, grt_us);
    add_event(txe_us, enable + phase_control(gate, 5));  // enable lead
    add_event(p90_us, gate);                             // second 90° pulse
    add_event(d1_us, 0);
    gradient_pulse_x(&g2_up, grt_us);
    add_event(d3_us, 0);  // plateau
    gradient_pulse_x(&g2_down, grt_us);
    add_event(d5_us - d3_us, 0);                         // to the third pulse
    add_event(txe_us, enable + phase_control(gate, 1));  // enable lead
    add_event(p90_us, gate);                             // third 90° pulse
    // From the end of the third 90° pulse to the lead of the first 180° pulse.
    const double f_us = tau_us - (0.5 * p90_us + 0.5 * p180_us) - txe_us;
    add_event(f_us, 0);
    add_event(txe_us, 0 + phase_control(gate, 3));  // lead of the first 180° pulse
    const int train = loop_begin(echoes);
    add_event(p180_us, gate);                               // 180° pulse
    add_event(c_us, 0 + phase_control(PHASE_RECEIVER, 2));  // to the acquisition
    acquire(0);
    // After the acquisition, up to the lead of the next 180° pulse.
    const double e_us = (tau_us - h_us) - (1 + txe_us);
    add_event(e_us, 0);
    add_event(txe_us, 0 + phase_control(gate, 3));  // lead of the next 180° pulse
    add_event(1, 0 + loop_end(train));
    for (int list = 1; list <= 5; ++list) add_event(0.2, 0 + phase_advance(list));
    seq_end(50000, 0);
    return 0;
}
