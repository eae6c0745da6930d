/* The scan machine: runs the scan loop of a compiled program pass by pass, as the pulse
 * programmer does, and tells an observer every event it executes (scan_observer.h).
 *
 * A pass runs from the trigger point to the end of the first scan-loop end event. Counted loops
 * are expanded (nested ones too) and scan loops after the first run as loops; transmitter and
 * receiver phases are taken from their lists when their opcodes come and the lists step where the
 * program steps them; gradient tables and shaped pulses play row by row. Phase-list positions and
 * phase and gradient registers carry over from pass to pass; running N passes costs N passes.
 * Dummy scans are the host's affair: pass 1 is the first pass through the loop.
 */
#ifndef BINFILE_SCAN_MACHINE_H
#define BINFILE_SCAN_MACHINE_H

#include "binfile/compiled_file.h"
#include "binfile/event_table.h"
#include "binfile/header.h"
#include "binfile/loop_counter.h"
#include "binfile/program.h"
#include "binfile/scan_observer.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace binfile {

// Most events a machine executes, all its passes together, unless it is given another limit.
inline constexpr int64_t kMaxRunEvents = 1'000'000;

class ScanMachine {
public:
    // The file, table and header (or the program) must outlive the machine.
    ScanMachine(const CompiledFile &file, const EventTable &table, const Header &header,
                int64_t max_events = kMaxRunEvents);
    explicit ScanMachine(const Program &program, int64_t max_events = kMaxRunEvents);

    // Runs the next `passes` passes (the first call starts at pass 1). Throws FormatError when the
    // run leaves the scan loop or plays outside the table memory, RunLimitError when it would
    // execute more than max_events events in all (its message tells whether the first pass alone
    // is too long or the passes before the one asked for use the events up).
    void run(int passes, ScanObserver &observer);

    int passes_run() const { return pass_; }
    int64_t events_run() const { return executed_; }
    int64_t run_ticks() const { return run_ticks_; }  // all passes run so far
    const ScanRegisters &registers() const { return regs_; }

private:
    void run_pass(ScanObserver &observer);
    int list_value(int list) const;
    uint32_t apply_opcode(const Event &e);
    [[gnu::noinline]] uint32_t set_transmitter_phases(const Event &e);
    int64_t event_length(const Event &e) const;
    void report(ScanObserver &observer, const Event &e, std::size_t index, int64_t t, int64_t length,
                uint32_t phase_set);
    [[gnu::noinline]] void report_actions(ScanObserver &observer, const Event &e, int64_t t, int64_t length);
    void track_gradient_setup(const Event &e, int64_t t);
    std::size_t next_index(const Event &e, std::size_t index);

    const CompiledFile &file_;
    const EventTable &table_;
    const Header &header_;
    const int64_t max_events_;
    LoopCounter loops_;
    ScanRegisters regs_;
    std::array<int32_t, control::kMaxRfLine + 1> rf_amplitude_{};  // [line], from the header
    int pass_ = 0;
    int64_t executed_ = 0;
    int64_t first_pass_events_ = 0;
    int64_t run_ticks_ = 0;
    int64_t setup_start_ = -1;  // start of the gradient set-up events before a playback
    uint32_t setup_axes_ = 0;
};

}  // namespace binfile

#endif
