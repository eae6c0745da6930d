/* Writing the header, event table and scan timeline of a compiled program as JSON. */
#include "seqdump/json_report.h"

#include "report/json_writer.h"

namespace seqdump {

using namespace binfile;

namespace {

using report::JsonWriter;

// Indexed by GradientAxis::axis, which is 0, 1 or 2 for X, Y, Z.
const char *const kAxisNames[] = {"X", "Y", "Z"};

// Writes `key` as an array of {name, word, raw, value} objects in the order the header decoded
// them; an empty vector gives an empty array.
void named_words(JsonWriter &j, std::string_view key, const std::vector<NamedWord> &words)
{
    j.key(key).begin_array();
    for (const NamedWord &w : words) {
        j.begin_object()
            .field("name", w.name)
            .field("word", w.word)
            .field("raw", w.raw)
            .field("value", w.value);
        j.end_object();
    }
    j.end_array();
}

// Writes the scalar settings first, then the named-word groups, then one object per phase list;
// the call order here is the key order in the output.
void header(JsonWriter &j, const ProgramDump &dump)
{
    const Header &h = dump.header;
    j.key("header").begin_object();
    j.field("hardware_type", h.hardware_type).field("clock_ticks_per_us", h.clock_ticks_per_us);
    j.field("transmitter_clock_hz", h.transmitter_clock_hz).field("receiver_clock_hz", h.receiver_clock_hz);
    j.field("scans", h.scans).field("dummy_scans", h.dummy_scans).field("data_points", h.data_points);
    j.field("dwell_us", h.dwell_us).field("spectral_width_hz", h.spectral_width_hz);
    j.field("acquisition_time_us", h.acquisition_time_us);
    named_words(j, "transmitter_frequencies_mhz", h.transmitter_frequencies);
    named_words(j, "receiver_frequencies_mhz", h.receiver_frequencies);
    named_words(j, "rf_amplitudes", h.rf_amplitudes);
    named_words(j, "gain_codes", h.gain_codes);
    named_words(j, "decimation_words", h.decimation_words);
    named_words(j, "drop_point_words", h.drop_point_words);
    named_words(j, "filter_control_words", h.filter_control_words);
    named_words(j, "loop_counts", h.loop_counts);
    named_words(j, "shims", h.shims);
    j.field("points_per_scan", h.points_per_scan).field("transfer_divider", h.transfer_divider);
    // Both the flag and the word are written; the flag is true for any non-zero word.
    j.field("accumulate", h.accumulate_word != 0).field("accumulate_word", h.accumulate_word);
    j.field("receiver_channel", h.receiver_channel).field("channel_mask", h.channel_mask);
    j.field("trigger_cell", h.trigger_cell).field("waits_for_trigger", h.waits_for_trigger);
    j.field("reference_cell", h.reference_cell).field("reference_value", h.reference_value);
    j.field("force_setting", h.force_setting).field("long_loops", h.long_loops);
    j.field("table_words", h.table_words);
    j.key("phase_lists").begin_array();
    for (const PhaseList &list : h.phase_lists) {
        // A list counts as used when its length taken from the event table is above zero.
        j.begin_object().field("list", list.list).field("length", list.length).field("used", list.length > 0);
        j.field("steps", list.steps).field("step_word", list.step_word).end_object();
    }
    j.end_array();
    j.end_object();
}

// Writes two arrays into the top object, events and then loops, each in table order.
void events(JsonWriter &j, const ProgramDump &dump)
{
    const EventTable &table = dump.table;
    j.key("events").begin_array();
    for (const Event &e : table.events) {
        j.begin_object().field("cell", e.cell).field("depth", e.depth);
        // duration_us is converted from total_ticks through the table's us(), while ticks is
        // written as stored. playback_rows appears only for events that have rows.
        j.field("duration_us", table.us(e.total_ticks())).field("ticks", e.ticks);
        if (e.playback_rows > 0) j.field("playback_rows", e.playback_rows);
        j.field("control", e.control);
        j.key("lines").begin_array();
        // One string for each name control_line_names returns for the event's lines.
        for (const std::string &line : control_line_names(e.lines)) j.value(line);
        j.end_array();
        j.field("opcode", e.opcode).field("opcode_name", e.op.name);
        // argument_is_signed accepts only gradient amplitudes, so only those are written signed
        // and every other argument stays unsigned.
        if (argument_is_signed(e.op.kind))
            j.field("argument", e.signed_argument());
        else
            j.field("argument", e.argument);
        j.end_object();
    }
    j.end_array();
    j.key("loops").begin_array();
    for (const Loop &loop : table.loops) {
        // Any kind other than Scan or Counted is reported as "epilogue".
        const char *kind = loop.kind == LoopKind::Scan      ? "scan"
                           : loop.kind == LoopKind::Counted ? "counted"
                                                            : "epilogue";
        j.begin_object().field("kind", kind).field("slot", loop.slot).field("opcode", loop.opcode);
        j.field("start_cell", loop.start_cell).field("end_cell", loop.end_cell).field("count", loop.count);
        j.field("count_word", loop.count_word).end_object();
    }
    j.end_array();
}

// Writes the loop passes attached to a record as a "loops" array of objects holding the loop's
// cells, the pass number and the count.
void loops(JsonWriter &j, const std::vector<LoopPass> &passes)
{
    j.key("loops").begin_array();
    for (const LoopPass &p : passes) {
        j.begin_object().field("start_cell", p.start_cell).field("end_cell", p.end_cell);
        j.field("pass", p.pass).field("count", p.count).end_object();
    }
    j.end_array();
}

// A negative phase means none was set and becomes null. The list is written in both cases under
// the key with "_list" appended, so "phase" also writes "phase_list".
void phase(JsonWriter &j, std::string_view key, int value, int list)
{
    if (value < 0)
        j.key(key).null();
    else
        j.field(key, value);
    j.field(std::string(key) + "_list", list);
}

// Writes the totals, then RF pulses, acquisitions, gradient pulses and executed steps, each with
// both microsecond and tick times so either can be compared.
void scan(JsonWriter &j, const ProgramDump &dump)
{
    const ScanTimeline &s = dump.scan;
    j.key("scan").begin_object();
    j.field("pass", s.pass).field("start_cell", s.start_cell).field("end_cell", s.end_cell);
    j.field("total_us", s.total_us).field("total_ticks", s.total_ticks);
    j.key("rf_pulses").begin_array();
    for (const RfPulse &p : s.rf_pulses) {
        j.begin_object()
            .field("line", p.line)
            .field("first_cell", p.first_cell)
            .field("last_cell", p.last_cell);
        j.field("start_us", p.start_us).field("centre_us", p.centre_us).field("end_us", p.end_us);
        j.field("duration_us", p.duration_us)
            .field("start_ticks", p.start_ticks)
            .field("end_ticks", p.end_ticks);
        phase(j, "phase", p.phase, p.phase_list);
        j.field("enable_lead_us", p.enable_lead_us).field("shaped", p.shaped);
        loops(j, p.loops);
        j.end_object();
    }
    j.end_array();
    j.key("acquisitions").begin_array();
    for (const Acquisition &a : s.acquisitions) {
        j.begin_object().field("cell", a.cell);
        j.field("start_us", a.start_us).field("centre_us", a.centre_us).field("end_us", a.end_us);
        j.field("duration_us", a.duration_us)
            .field("lead_us", a.lead_us)
            .field("data_start_us", a.data_start_us);
        j.field("start_ticks", a.start_ticks).field("end_ticks", a.end_ticks);
        phase(j, "receiver_phase", a.receiver_phase, a.receiver_list);
        j.field("channel", a.channel).field("accumulate", a.accumulate);
        loops(j, a.loops);
        j.end_object();
    }
    j.end_array();
    j.key("gradient_pulses").begin_array();
    for (const GradientPulse &g : s.gradient_pulses) {
        j.begin_object().field("cell", g.cell);
        j.field("start_us", g.start_us).field("end_us", g.end_us).field("duration_us", g.duration_us);
        j.field("start_ticks", g.start_ticks).field("end_ticks", g.end_ticks);
        j.field("playback_start_us", g.playback_start_us).field("playback_us", g.playback_us);
        j.field("table_address", g.table_address)
            .field("rows", g.rows)
            .field("ticks_per_row", g.ticks_per_row);
        j.key("axes").begin_array();
        for (const GradientAxis &ax : g.axes) {
            j.begin_object().field("axis", kAxisNames[ax.axis]).field("amplitude", ax.amplitude);
            // The line key appears only for axes switched by a gradient line; axes driven by
            // amplitude carry -1 and omit it.
            if (ax.line >= 0) j.field("line", ax.line);
            j.field("first_sample", ax.first_sample).field("last_sample", ax.last_sample);
            j.field("peak_sample", ax.peak_sample).field("end_value", ax.end_value).end_object();
        }
        j.end_array();
        loops(j, g.loops);
        j.end_object();
    }
    j.end_array();
    j.key("steps").begin_array();
    for (const RunStep &step : s.steps) {
        // A step stores an index into the event table, so its cell is looked up there. Its times
        // are converted with the timeline's own clock, not the table's.
        j.begin_object().field("cell", dump.table.events[step.event].cell);
        j.field("start_us", s.us(step.start_ticks)).field("duration_us", s.us(step.ticks));
        j.field("start_ticks", step.start_ticks).field("ticks", step.ticks).end_object();
    }
    j.end_array();
    j.end_object();
}

}  // namespace

// Builds one top-level object: file name and size, then header, events and scan, in that order.
// Each helper closes every object or array it opens, so the begin and end calls stay balanced.
void print_json(std::ostream &out, const ProgramDump &dump)
{
    JsonWriter j(out);
    j.begin_object();
    j.field("file", dump.name).field("size_bytes", static_cast<uint64_t>(dump.file.size_bytes));
    header(j, dump);
    events(j, dump);
    scan(j, dump);
    j.end_object();
    out << "\n";
}

}  // namespace seqdump
