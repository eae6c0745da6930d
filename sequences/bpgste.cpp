// bpgste: stimulated echo with bipolar gradient pairs for diffusion measurements. In each of the
// two gradient periods a 90° pulse is followed by a gradient pulse, a 180° pulse and a second
// gradient pulse; between the periods two 90° pulses store and recall the magnetisation; then the
// echo is acquired. Every scan first runs C1 pre-cycles with the same timing and the gradients
// played but no RF and no receiver.
#include "seqlib/seqlib.h"

namespace {

Shape ramp_up, ramp_down;  // the ramp shapes GSH1 and GSH2

struct Timing {
    double txe_us, p90_us, p180_us, d1_us, d3_us, d7_us, grt_us;
    double t1_us;  // from the end of a gradient pulse to the start of the next pulse's enable lead
    double t2_us;  // from the end of the second 90° pulse to the start of the third's enable lead
    double t3_us;  // from the end of the last gradient pulse to the dead time
};

struct Gradients {
    GradientSpec up[4], down[4];  // G1 to G4
};

// Delay D1, the gradient pair of amplitude k (ramp up, plateau D3, ramp down), then T1 less the
// enable lead.
void gradient_period_half(const Timing &t, const Gradients &g, int k, double after_us)
{
    add_event(t.d1_us, 0);
    gradient_pulse_x(&g.up[k], t.grt_us);
    add_event(t.d3_us, 0);
    gradient_pulse_x(&g.down[k], t.grt_us);
    add_event(after_us, 0);
}

/* One cycle, rows c1 to c32. The measured cycle gates RF and takes the pulses' phases from the
 * lists; a pre-cycle (measured false) keeps every control word 0 and sets no phase. */
void cycle(const Timing &t, const Gradients &g, bool measured)
{
    const int rf1 = seq_config.rf_line[1];
    const uint32_t gate = rf_gate_bit(rf1);
    const uint32_t enable = measured ? tx_enable_bit(rf1) : 0;
    const uint32_t pulse = measured ? (tx_enable_bit(rf1) | gate) : 0;
    // The enable lead of a pulse, its phase from list n in the measured cycle.
    const auto lead = [&](int list) {
        add_event(t.txe_us, measured ? enable + phase_control(gate, list) : 0);
    };

    add_event(t.d7_us - t.txe_us, 0);  // pre-delay
    lead(1);
    add_event(t.p90_us, pulse);  // first 90° pulse
    gradient_period_half(t, g, 0, t.t1_us - t.txe_us);
    lead(5);
    add_event(t.p180_us, pulse);  // first 180° pulse
    gradient_period_half(t, g, 1, t.t1_us - t.txe_us);
    lead(3);
    add_event(t.p90_us, pulse);        // second 90° pulse (store)
    add_event(t.t2_us - t.txe_us, 0);  // storage time
    lead(4);
    add_event(t.p90_us, pulse);  // third 90° pulse (recall)
    gradient_period_half(t, g, 2, t.t1_us - t.txe_us);
    lead(5);
    add_event(t.p180_us, pulse);             // second 180° pulse
    gradient_period_half(t, g, 3, t.t3_us);  // then to the dead time
}

}  // namespace

int main(int argc, char *argv[])
{
    seq_init(argc, argv);

    int ns, ds, si, c1, amplitude[4];
    double p90_us, p180_us, rg_percent, sf_mhz, dead_us, rd_ms, rfa;
    double d1_us, d2_us, d3_us, d4_us, d5_us, d7_us, grt_us;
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
    par_double("D7", &d7_us);
    par_units("D7", nullptr);
    par_double("GRT", &grt_us);
    par_units("GRT", nullptr);
    par_int("G1", &amplitude[0]);
    par_units("G1", nullptr);
    par_int("G2", &amplitude[1]);
    par_units("G2", nullptr);
    par_int("G3", &amplitude[2]);
    par_units("G3", nullptr);
    par_int("G4", &amplitude[3]);
    par_units("G4", nullptr);
    par_int("C1", &c1);
    par_units("C1", nullptr);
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
    set_phase_list(5, "1100");  // both 180° pulses
    read_filter(filter);
    set_trigger(trigger);

    load_shape(&ramp_up, gsh1);
    load_shape(&ramp_down, gsh2);
    Gradients g;
    for (int k = 0; k < 4; ++k) {
        make_gradient(&g.up[k], &ramp_up, amplitude[k]);
        make_gradient(&g.down[k], &ramp_down, amplitude[k]);
    }

    const double aq_us = seq_acq.acq_time;
    const double lead_us = seq_acq.acq_lead_time;
    const double g_us = d1_us + d3_us + 2 * grt_us;  // from the end of a pulse to the end of its gradient
    Timing t{};
    t.txe_us = seq_config.tx_enable_time;
    t.p90_us = p90_us;
    t.p180_us = p180_us;
    t.d1_us = d1_us;
    t.d3_us = d3_us;
    t.d7_us = d7_us;
    t.grt_us = grt_us;
    t.t1_us = 0.5 * d2_us - (0.5 * p90_us + g_us + 0.5 * p180_us);
    t.t2_us = d4_us - p90_us;
    t.t3_us = 0.5 * d2_us - (g_us + 0.5 * p180_us + dead_us + 0.5 * aq_us - d5_us) + lead_us;
    if (t.txe_us > d7_us) seq_error_text(901, "D7 too short");
    if (t.txe_us > t.t1_us) seq_error_text(902, "PostPulseTime too short");
    if (t.txe_us > t.t2_us) seq_error_text(903, "Inter90Time too short");

    seq_begin(ns);
    add_event(rd_ms * 1000, 0);  // relaxation delay

    // Pre-cycles: the timing of the measured cycle with the gradients alone.
    const int pre_cycles = loop_begin(c1);
    cycle(t, g, false);
    add_event(dead_us, 0);
    add_event(lead_us + aq_us, 0);  // in place of the acquisition
    for (int i = 0; i < 5; ++i) add_event(10, 0);
    add_event(50000, 0 + loop_end(pre_cycles));

    // The measured cycle.
    cycle(t, g, true);
    add_event(dead_us, 0 + phase_control(PHASE_RECEIVER, 2));  // dead time
    acquire(0);
    for (int list = 1; list <= 5; ++list) add_event(10, 0 + phase_advance(list));
    seq_end(50000, 0);
    return 0;
}
