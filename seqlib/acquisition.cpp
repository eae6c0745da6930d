// Data points, filter files, acquisition timing and the acquisition event.
#include "seqlib/acquisition.h"

#include "seqlib/channels.h"
#include "seqlib/config.h"
#include "seqlib/control_bits.h"
#include "seqlib/error_codes.h"
#include "event_writer.h"
#include "filterfile/filter_file.h"
#include "image.h"
#include "seqlib/scan_structure.h"

#include <cmath>

// Every setter that changes the SW, data points, drop points or overhead recomputes the derived
// dwell, acquisition time and lead time, so those fields always match their inputs.
AcquisitionState seq_acq;

namespace {

// The words that hold each setting, one for each of receivers 1 to 4.
const int kDataPointWords[] = {binfile::word::kDataPoints, binfile::word::kDataPoints2,
                               binfile::word::kDataPoints3, binfile::word::kDataPoints4};
const int kDecimationWords[] = {binfile::word::kDecimation1, binfile::word::kDecimation2,
                                binfile::word::kDecimation3, binfile::word::kDecimation4};
const int kFilterControlWords[] = {binfile::word::kFilterControl1, binfile::word::kFilterControl2,
                                   binfile::word::kFilterControl3, binfile::word::kFilterControl4};
const int kDropPointWords[] = {binfile::word::kDropPoints1, binfile::word::kDropPoints2,
                               binfile::word::kDropPoints3, binfile::word::kDropPoints4};

// Writes one value into the matching word of all four receivers, so each receiver gets the same
// setting.
void set_words(const int (&words)[4], uint32_t value)
{
    for (int word : words) set_image_word(word, value);
}

}  // namespace

// Resets to the filter defaults before deriving timing, so dwell and lead time are valid before
// any filter is read.
void acquisition_reset()
{
    seq_acq = AcquisitionState{};
    seq_acq.sw_hz = FILTER_DEFAULT_SW_HZ;
    seq_acq.overhead_us = FILTER_DEFAULT_OVERHEAD_US;
    update_acq_timing();
}

// With an SW of 100000 Hz, dwell is 10 us, and 1024 points give 10240 us. Slow-clock hardware
// multiplies the overhead by 2.5 before the drop points' dwells are added.
void update_acq_timing()
{
    const double overhead_factor = seq_config.hardware_type == HARDWARE_SLOW_CLOCK ? 2.5 : 1.0;
    seq_acq.dwell_us = 1000000.0 / seq_acq.sw_hz;
    seq_acq.acq_time = seq_acq.dwell_us * seq_acq.data_points;
    seq_acq.acq_lead_time = seq_acq.overhead_us * overhead_factor + seq_acq.dwell_us * seq_acq.drop_points;
}

void set_data_points(int points)
{
    seq_acq.data_points = points;
    set_words(kDataPointWords, static_cast<uint32_t>(points));
    update_acq_timing();
}

// Falls back to the "1MHz" filter when the named one cannot be read. If neither can be read, every
// word and value stays as it was, and only timing is recomputed.
void read_filter(const char *name)
{
    FilterValues filter;
    if (filter_file_read(name, &filter) || filter_file_read("1MHz", &filter)) {
        // A key the file lacks leaves its words and value as they were.
        if (filter.has_cic)
            set_words(kDecimationWords,
                      filter_decimation_word(filter.cic, seq_config.hardware_type == HARDWARE_SLOW_CLOCK));
        if (filter.has_filter_control)
            set_words(kFilterControlWords, filter_control_word(filter.filter_control));
        if (filter.has_drop_points) {
            seq_acq.drop_points = filter.drop_points;
            set_words(kDropPointWords, filter_drop_points_word(filter.drop_points));
        }
        if (filter.has_group_delay) seq_acq.group_delay_us = filter.group_delay_us;
        if (filter.has_sw) seq_acq.sw_hz = filter.sw_hz;
        if (filter.has_overhead) seq_acq.overhead_us = filter.overhead_us;
    }
    update_acq_timing();
}

// The decimation word is trunc(50e6 / SW - 1), so 100000 Hz gives 499. A result outside the 32-bit
// range, or NaN, gives 0. The stored SW is not changed, so the timing still uses the previous SW.
void set_sweep_width(double sw_hz)
{
    const double c = std::trunc(50000000.0 / sw_hz - 1);
    const uint32_t word =
        (c > -2147483648.0 && c < 2147483648.0) ? static_cast<uint32_t>(static_cast<int32_t>(c)) : 0;
    set_words(kDecimationWords, word);
    update_acq_timing();
}

// Four-channel hardware sets the acquire flag in one byte per enabled channel, so mask 0x5 sets it
// in bytes 0 and 2.
void acquire(uint32_t control)
{
    uint32_t argument = binfile::value::kAcquireChannel;
    if (seq_config.hardware_type == HARDWARE_FOUR_CHANNEL) {
        argument = 0;
        for (int ch = 0; ch < 4; ++ch) {
            if (seq_channels.channel_mask & (1 << ch))
                argument |= binfile::value::kAcquireChannel << (8 * ch);
        }
    }
    acquire_event(control, argument);
}

// The event lasts lead time plus acquisition time. Points are counted before a cell is claimed, so
// they count even when no cell is free.
void acquire_event(uint32_t control, uint32_t argument)
{
    if (seq_config.mix_amplitude > 0) control |= binfile::control::kMixerLine;
    const double duration_us = seq_acq.acq_lead_time + seq_acq.acq_time;
    count_acquisition_points(seq_acq.data_points);

    const int cell = claim_event_cell();
    if (cell < 0) return;
    // The acquisition event is cut, not rounded, to the tick; the range is checked after the
    // acquisition checks, which explain a wrong duration better.
    const double ticks = std::trunc(duration_us * seq_events.clock_mhz);
    const bool ticks_fit = ticks >= -2147483648.0 && ticks <= 2147483647.0;
    write_event(cell, control + binfile::control::kReceiverGate, binfile::op::kPlain,
                ticks_fit ? static_cast<int32_t>(ticks) : 0, argument);

    // The argument's word index is 2 * cell + kEventArgument. When recording fails, the checks and
    // the structure entry are skipped.
    if (!record_acquisition(2 * cell + binfile::kEventArgument)) return;
    discard_pending();  // an opcode set before the acquisition is lost

    // Only the first failing check is reported. The time check compares drop plus data points at
    // the SW with the event length: 1027 points at 100000 Hz need 10.27 ms.
    if (seq_acq.data_points < 1)
        seq_error(SEQ_ERR_NO_DATA_POINTS);
    else if (!(std::isfinite(seq_acq.sw_hz) && seq_acq.sw_hz >= 0.1))  // an infinite SW: dwell 0
        seq_error(SEQ_ERR_SW_NOT_DEFINED);
    else if ((static_cast<double>(seq_acq.drop_points) + seq_acq.data_points) / seq_acq.sw_hz >
             duration_us / 1000000.0)
        seq_error(SEQ_ERR_ACQ_TIME_TOO_SHORT);
    if (!ticks_fit) seq_error(SEQ_ERR_EVENT_TOO_LONG);

    append_structure_entry(STRUCTURE_ACQUISITION, 0);
}
