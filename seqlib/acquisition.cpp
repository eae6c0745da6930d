// Data points, filter files, acquisition timing and the acquisition event.
#include "acquisition.h"

#include "channels.h"
#include "config.h"
#include "control_bits.h"
#include "errors.h"
#include "event_writer.h"
#include "filter_file.h"
#include "image.h"
#include "scan_structure.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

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

int int_value(const char *text)
{
    long n = strtol(text, nullptr, 10);
    if (n > 2147483647L) return 2147483647;
    if (n < -2147483647L - 1) return -2147483647 - 1;
    return static_cast<int>(n);
}

void set_words(const int (&words)[4], uint32_t value)
{
    for (int word : words) set_image_word(word, value);
}

}  // namespace

void acquisition_reset()
{
    seq_acq = AcquisitionState{};
    seq_acq.sw_hz = 1000000.0;
    seq_acq.overhead_us = 1.0;
    update_acq_timing();
}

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

void read_filter(const char *name)
{
    FilterFile file;
    if (filter_file_open(&file, name) || filter_file_open(&file, "1MHz")) {
        const char *key;
        const char *raw_value;
        while (filter_file_next(&file, &key, &raw_value)) {
            // The value ends at a carriage return (files written on the instrument PC).
            char value[FILTER_LINE_BYTES];
            const size_t length = strcspn(raw_value, "\r");
            memcpy(value, raw_value, length);
            value[length] = '\0';

            if (strcasecmp(key, "CIC") == 0) {
                // The register takes the low 32 bits of decimation - 1; the arithmetic is kept
                // wide enough that no value of the file overflows it.
                int64_t cic = int_value(value);
                if (seq_config.hardware_type == HARDWARE_SLOW_CLOCK) cic = 2 * cic / 5;
                set_words(kDecimationWords, static_cast<uint32_t>(cic - 1));
            } else if (strcasecmp(key, "FilterControl") == 0) {
                set_words(kFilterControlWords, static_cast<uint32_t>(int_value(value)));
            } else if (strcasecmp(key, "DropPoints") == 0) {
                seq_acq.drop_points = int_value(value);
                set_words(kDropPointWords, static_cast<uint32_t>(int64_t{seq_acq.drop_points} - 1));
            } else if (strcasecmp(key, "GroupDelay") == 0) {
                seq_acq.group_delay_us = strtod(value, nullptr);
            } else if (strcasecmp(key, "SW") == 0) {
                seq_acq.sw_hz = strtod(value, nullptr);
            } else if (strcasecmp(key, "Overhead") == 0) {
                seq_acq.overhead_us = strtod(value, nullptr);
            }
        }
        filter_file_close(&file);
    }
    update_acq_timing();
}

void set_sweep_width(double sw_hz)
{
    const double c = std::trunc(50000000.0 / sw_hz - 1);
    const uint32_t word =
        (c > -2147483648.0 && c < 2147483648.0) ? static_cast<uint32_t>(static_cast<int32_t>(c)) : 0;
    set_words(kDecimationWords, word);
    update_acq_timing();
}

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

    if (!record_acquisition(2 * cell + 3)) return;
    discard_pending();  // an opcode set before the acquisition is lost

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
