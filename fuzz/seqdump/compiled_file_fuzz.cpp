/* libFuzzer target: any bytes given to binfile's reader either load as a compiled program or are
 * refused with a FormatError. A program that loads runs three passes through the scan machine
 * under an observer that checks what it is told (passes one after another, events in time order
 * without gaps, phase sets only for the lines a phase opcode names, windows and playbacks inside
 * their events and the table memory), and seqdump writes every report of the pass that the last
 * byte picks (1 to 4, the --pass option). A run beyond the machine's event limit is a
 * RunLimitError; nothing else may happen. */
#include "binfile/errors.h"
#include "binfile/program.h"
#include "binfile/scan_machine.h"
#include "seqdump/json_report.h"
#include "seqdump/program_dump.h"
#include "seqdump/svg_diagram.h"
#include "seqdump/text_report.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "scan machine: %s\n", what);
        std::abort();
    }
}

class CheckingObserver : public binfile::ScanObserver {
public:
    void begin_pass(const binfile::PassStart &start) override
    {
        require(start.pass == pass_ + 1, "passes one after another");
        require(start.run_start_ticks == run_ticks_, "a pass starts where the last ended");
        pass_ = start.pass;
        next_start_ = 0;
    }

    void on_event(const binfile::ExecutedEvent &e) override
    {
        require(e.pass == pass_, "the event's pass");
        require(e.start_ticks == next_start_, "events follow one another without gap");
        require(e.ticks >= 1, "an event lasts at least one tick");
        next_start_ = e.end_ticks();
        const bool sets_phase = e.event.op.kind == binfile::OpKind::TransmitterPhase;
        require(sets_phase || e.phase_set_lines == 0, "a phase set only by a phase opcode");
        require((e.phase_set_lines & ~e.event.argument) == 0, "a phase set only on the lines named");
        for (int line = 1; line <= binfile::control::kMaxRfLine; ++line) {
            const binfile::RfLineState rf = e.rf_line(line);
            require(rf.phase >= -1 && rf.phase <= 3, "a phase of 0 to 3");
            require(rf.gated == e.event.lines.gate(line), "the line's gate");
        }
        event_ = &e.event;
        event_start_ = e.start_ticks;
    }

    void on_receiver_window(const binfile::ReceiverWindow &w) override
    {
        require(&w.event == event_ && w.start_ticks == event_start_ && w.end_ticks == next_start_,
                "the window is the acquisition event");
        require(w.phase >= -1 && w.phase <= 3, "a receiver phase of 0 to 3");
    }

    void on_gradient_playback(const binfile::GradientPlayback &g) override
    {
        require(&g.event == event_ && g.start_ticks == event_start_ && g.end_ticks() == next_start_,
                "the playback is its event");
        require(g.setup_start_ticks <= g.start_ticks, "the set-up comes before the playback");
        require(g.rows >= 1 && g.table_address >= 0 &&
                    static_cast<std::size_t>(g.table_address + 3 * g.rows) <= g.table.size(),
                "the rows lie in the table memory");
        for (int axis = 0; axis < 3; ++axis) (void)g.output(g.rows - 1, axis);
    }

    void on_shape_playback(const binfile::ShapePlayback &s) override
    {
        require(&s.event == event_, "the shaped pulse is its event");
        require(s.points >= 1 && s.table_address >= 0 &&
                    static_cast<std::size_t>(s.table_address + s.points) <= s.table.size(),
                "the points lie in the table memory");
        (void)s.sample_word(s.points - 1);
    }

    void end_pass(const binfile::PassEnd &end) override
    {
        require(end.pass == pass_ && end.ticks == next_start_, "the pass ends with its last event");
        run_ticks_ = end.run_end_ticks;
    }

private:
    int pass_ = 0;
    int64_t run_ticks_ = 0;
    int64_t next_start_ = 0;
    int64_t event_start_ = 0;
    const binfile::Event *event_ = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const binfile::Program program = binfile::load_program(std::span<const uint8_t>(data, size));
        CheckingObserver observer;
        binfile::ScanMachine machine(program, 200'000);
        try {
            machine.run(3, observer);
        } catch (const binfile::RunLimitError &) {
        }

        const int pass = size > 0 ? 1 + data[size - 1] % 4 : 1;
        const seqdump::ProgramDump dump = seqdump::dump_program({data, size}, "fuzz.bin", pass);
        std::ostringstream out;
        seqdump::print_header(out, dump);
        seqdump::print_events(out, dump);
        seqdump::print_scan(out, dump);
        seqdump::print_json(out, dump);
        seqdump::write_svg(out, dump);
    } catch (const binfile::Error &) {
    }
    return 0;
}
