/* The acquisition: data points, the digital filter, the acquisition timing and event.
 *
 * A filter file (folder "filters" under the installation folder, one per filter name; "1MHz" is
 * the fallback) holds lines of a key, a blank and a value: "CIC" (decimation), "FilterControl",
 * "DropPoints", "GroupDelay" (microseconds), "SW" (spectral width, Hz), "Overhead"
 * (microseconds). From SW, SI and the filter follow, in microseconds:
 *     dwell = 1000000 / SW,  acq_time = dwell x SI,
 *     acq_lead_time = Overhead (x 2.5 on type 2) + dwell x DropPoints.
 * The acquisition event lasts acq_lead_time + acq_time with the receiver gate on. Sequence
 * programs read acq_time and acq_lead_time for their own timing.
 */
#ifndef SEQLIB_ACQUISITION_H
#define SEQLIB_ACQUISITION_H

#include <cstdint>

struct AcquisitionState {
    double sw_hz;           // spectral width, Hz (default 1000000)
    double overhead_us;     // filter overhead, microseconds (default 1.0)
    int drop_points;        // points dropped by the filter (default 0)
    double group_delay_us;  // filter group delay, microseconds (kept, not used)
    int data_points;        // SI, points per acquisition
    double dwell_us;        // 1000000 / SW
    double acq_time;        // dwell x SI, microseconds
    double acq_lead_time;   // overhead (x 2.5 on type 2) + dwell x drop points, microseconds
};

extern AcquisitionState seq_acq;

void acquisition_reset();

// SI: image words 19, 24, 89, 100; timing updated.
void set_data_points(int points);

// Reads the filter file of that name (or "1MHz" when it cannot be opened; a name that would
// leave the filters folder counts as one that cannot be opened); timing updated.
void read_filter(const char *name);

// Decimation words from a spectral width in Hz (SW itself stays); timing updated.
void set_sweep_width(double sw_hz);

// Recomputes dwell, acq_time and acq_lead_time.
void update_acq_timing();

/* Appends the acquisition event with the receiver gate added to control. A pending control is
 * lost. Errors: 4 (SI below 1), 5 (SW below 0.1 Hz or not finite), 6 (event shorter than the
 * points last), 11 (more than 31 acquisitions). */
void acquire(uint32_t control);
void acquire_event(uint32_t control, uint32_t argument);

#endif
