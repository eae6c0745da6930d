// Reading and checking the sample file (sample_file.h): the lines are first gathered into
// sections of "key = value" entries, then each section is read by its table of keys.
#include "seqsim/sample_file.h"

#include "distribution.h"

#include "fileio/input_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

namespace seqsim {
namespace {

// The UTF-8 byte-order mark, which is allowed only at the very start of the text.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// value is the trimmed text after "=", and line is where it stood, for messages.
struct Entry {
    std::string value;
    int line = 0;
};

enum class SectionKind { Sample, Rf, Gradients, Component };

struct Section {
    SectionKind kind = SectionKind::Sample;
    std::string title;           // as the messages show it: "[rf]", "[component fast]"
    std::string component_name;  // components only
    int line = 0;
    // Keys are lower-cased on entry, so "P90_us" and "p90_us" in one section count as the same key
    // given twice.
    std::map<std::string, Entry> entries;  // key in lower case
};

// How a number key is checked. Limits are generous: they keep out what no sample can be and what
// would no longer be a finite number in the simulation, not what is merely unusual.
struct NumberRule {
    // A value must lie above low (or at low when low_inclusive is set) and at most at high.
    // nonzero refuses 0 even inside the range. A required key that is missing fails at the section
    // header.
    const char *key;
    const char *unit;  // in messages; "" for plain numbers
    double low;
    bool low_inclusive;
    double high;
    bool nonzero;
    bool required;
};

// No key of [sample] is required. Any key left out keeps the default that Sample gives it.
const NumberRule kSampleRules[] = {
    {"nucleus_gamma_hz_per_t", "Hz/T", -1e9, true, 1e9, true, false},
    {"noise", "", 0.0, true, 1e6, false, false},
    {"receiver_offset", "", -1e6, true, 1e6, false, false},
    {"larmor_mhz", "MHz", 0.0, false, 1e5, false, false},
    {"line_width_hz", "Hz", 0.0, true, 1e7, false, false},
    {"line_group_spacing_hz", "Hz", 0.0, true, 1e7, false, false},
    {"x_length_m", "m", 0.0, false, 100.0, false, false},
    {"y_length_m", "m", 0.0, false, 100.0, false, false},
    {"z_length_m", "m", 0.0, false, 100.0, false, false},
};
// Both [rf] keys are required and must lie above 0, since they divide the field per amplitude
// word.
const NumberRule kRfRules[] = {
    {"p90_us", "us", 0.0, false, 1e7, false, true},
    {"at_rfa", "", 0.0, false, 1e9, false, true},
};
const NumberRule kGradientRules[] = {
    {"x_t_per_m", "T/m", -1e3, true, 1e3, false, false},
    {"y_t_per_m", "T/m", -1e3, true, 1e3, false, false},
    {"z_t_per_m", "T/m", -1e3, true, 1e3, false, false},
};
// m0, t1_s and t2_s are required. T1 and T2 start at 1e-9 s, and each spread is capped at
// kMaxSpreadDecades.
const NumberRule kComponentRules[] = {
    {"m0", "", 0.0, true, 1e9, false, true},
    {"t1_s", "s", 1e-9, true, 1e6, false, true},
    {"t2_s", "s", 1e-9, true, 1e6, false, true},
    {"offset_hz", "Hz", -1e8, true, 1e8, false, false},
    {"diffusion_m2_per_s", "m2/s", 0.0, true, 1e-2, false, false},
    {"t2_spread_decades", "decades", 0.0, true, kMaxSpreadDecades, false, false},
    {"t1_spread_decades", "decades", 0.0, true, kMaxSpreadDecades, false, false},
    {"d_spread_decades", "decades", 0.0, true, kMaxSpreadDecades, false, false},
};

template <std::size_t N>
const NumberRule *find_rule(const NumberRule (&rules)[N], const std::string &key)
{
    for (const NumberRule &rule : rules)
        if (key == rule.key) return &rule;
    return nullptr;
}

// Whitespace is judged by std::isspace on unsigned bytes, so the CR of a CR LF line end is trimmed
// away too.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A number as it appears in messages: shortest form that reads back the same.
std::string number_text(double v)
{
    // to_chars without a precision gives the shortest text that reads back to the same double; 64
    // bytes hold any such text.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

// Text from the file, quoted for a message and cut when long; bytes that are not printable are
// shown as "?" so that a message stays one line.
std::string quoted(std::string_view text)
{
    std::string out = "\"";
    // At most 60 bytes are shown. Control bytes and 0x7f become "?", while bytes of 0x80 and above
    // are kept as they are.
    const std::size_t shown = std::min<std::size_t>(text.size(), 60);
    for (std::size_t i = 0; i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out += (c >= 0x20 && c != 0x7f) ? static_cast<char>(c) : '?';
    }
    if (shown < text.size()) out += "...";
    return out + "\"";
}

// Whether a decimal number that no double holds (from_chars says it is out of range) lies nearer
// to 0 than the smallest one rather than beyond the largest: the decimal exponent of its first
// significant digit is negative. Read from the text itself, whatever the locale.
bool nearer_to_zero_than_any_double(std::string_view text)
{
    // The sign is dropped, and the decimal exponent of the first nonzero digit is worked out. For
    // example, "0.000123e-400" has its point at 1 and its first digit at 5, giving -4 and then
    // -404, so it is near zero. "12.5e400" gives 1 + 400 = 401, so it is not.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    const std::size_t mark = std::min(text.find_first_of("eE"), text.size());
    const std::string_view mantissa = text.substr(0, mark);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) return true;  // all zeros: never out of range
    long long exponent =
        first < point ? static_cast<long long>(point - first) - 1 : -static_cast<long long>(first - point);
    if (mark < text.size()) {
        std::string_view digits = text.substr(mark + 1);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
        long long e = 0;
        for (std::size_t i = 0; i < digits.size() && std::isdigit(static_cast<unsigned char>(digits[i])); ++i)
            e = std::min(e * 10 + (digits[i] - '0'), 1'000'000'000'000LL);
        exponent += negative ? -e : e;
    }
    return exponent < 0;
}

// The stem is the text after the last "/" without its last extension. "/data/water.txt" gives
// "water", while ".sample" stays whole because its dot is at position 0.
std::string stem_of(const std::string &path)
{
    std::string name = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

class Reader {
public:
    Reader(const std::string &file_name, std::vector<std::string> *warnings)
        : file_(file_name), warnings_(warnings)
    {
    }

    Sample read(std::string_view text);

private:
    [[noreturn]] void fail(int line, const std::string &sentence) const
    {
        throw SampleFileError(file_ + ":" + std::to_string(line) + ": " + sentence);
    }
    void warn(int line, const std::string &sentence) const
    {
        if (warnings_ != nullptr)
            warnings_->push_back(file_ + ":" + std::to_string(line) + ": warning: " + sentence);
    }

    void gather(std::string_view text);
    void open_section(std::string_view header, int line);
    void add_entry(std::string_view line_text, int line);
    double number(const Section &section, const NumberRule &rule) const;
    template <std::size_t N>
    std::map<std::string, double> values(const Section &section, const NumberRule (&rules)[N],
                                         bool takes_name) const;
    const Section *find(SectionKind kind) const;

    std::string file_;
    std::vector<std::string> *warnings_;
    std::vector<Section> sections_;
    std::size_t components_ = 0;
    // This is a running total across components, checked against kMaxPhaseGraphs each time a
    // component is added.
    std::size_t phase_graphs_ = 0;  // quadrature nodes of the components read so far
    // This is the number of the file's last line, where the errors for missing sections are
    // reported.
    int last_line_ = 0;
};

void Reader::gather(std::string_view text)
{
    int line = 0;
    // The line == 0 test makes empty text count as one line, so last_line_ is 1. A final "\n" ends
    // the loop at the break, so it does not add an empty line.
    while (!text.empty() || line == 0) {
        ++line;
        const std::size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (raw.find('\0') != std::string_view::npos)
            fail(line, "the line holds a NUL byte; a sample file is text.");
        // A CR is allowed only as the last byte of a line, as in CR LF; trim then removes it.
        if (const std::size_t cr = raw.find('\r'); cr != std::string_view::npos && cr + 1 < raw.size())
            fail(line, "a carriage return (CR) stands inside the line; line ends of CR alone are not "
                       "supported: save the file with LF or CR LF line ends.");
        // By now the leading mark of the file has been removed, so a mark found here is a second
        // one.
        if (raw.substr(0, 3) == kByteOrderMark)
            fail(line, "the line starts with a byte-order mark; a file has at most one, at its very start.");
        // A "#" cuts the line wherever it stands, even inside a value. A ";" marks a comment only
        // as the first character after trimming.
        const std::size_t hash = raw.find('#');
        std::string_view content = trim(raw.substr(0, hash));
        if (!content.empty() && content.front() == ';') content = {};
        if (!content.empty()) {
            if (content.front() == '[')
                open_section(content, line);
            else
                add_entry(content, line);
        }
        if (text.empty()) break;
    }
    last_line_ = line;
}

void Reader::open_section(std::string_view header, int line)
{
    // The first "]" closes the header; anything after it other than whitespace fails.
    const std::size_t close = header.find(']');
    if (close == std::string_view::npos)
        fail(line, "the section header " + quoted(header) + " has no \"]\".");
    if (!trim(header.substr(close + 1)).empty())
        fail(line, "text follows the section header " + quoted(header.substr(0, close + 1)) + ".");
    const std::string_view inside = trim(header.substr(1, close - 1));

    Section section;
    section.line = line;
    // Only the first word is lower-cased here, so "[Component Fast]" is a component whose name
    // keeps its case, "Fast".
    const std::string word = lower(inside.substr(0, std::min(inside.size(), inside.find_first_of(" \t"))));
    if (word == "component") {
        const std::string_view name = trim(inside.substr(word.size()));
        if (name.empty()) fail(line, "[component] needs a name, as in [component fast].");
        section.kind = SectionKind::Component;
        section.component_name = std::string(name);
        section.title = "[component " + section.component_name + "]";
        // The count is raised before the duplicate check, so the limit is tested on every
        // component header, duplicates included.
        if (++components_ > kMaxComponents)
            fail(line, "a sample may have at most " + std::to_string(kMaxComponents) + " components, and " +
                           section.title + " is one more.");
        // Component names are compared without regard to case, so "Fast" and "fast" clash.
        for (const Section &other : sections_) {
            if (other.kind == SectionKind::Component &&
                lower(other.component_name) == lower(section.component_name))
                fail(line, "a component named " + quoted(name) + " appears a second time (first on line " +
                               std::to_string(other.line) + ").");
        }
    } else {
        // The whole header text is lower-cased and must match exactly, so "[ RF ]" is [rf] but
        // "[sample extra]" is unknown.
        const std::string name = lower(inside);
        if (name == "sample")
            section.kind = SectionKind::Sample;
        else if (name == "rf")
            section.kind = SectionKind::Rf;
        else if (name == "gradients")
            section.kind = SectionKind::Gradients;
        else
            fail(line, "unknown section " + quoted(inside) +
                           "; the sections are [sample], [rf], [gradients] and [component NAME].");
        section.title = "[" + name + "]";
        for (const Section &other : sections_) {
            if (other.kind == section.kind)
                fail(line, section.title + " appears a second time (first on line " +
                               std::to_string(other.line) + ").");
        }
    }
    sections_.push_back(std::move(section));
}

void Reader::add_entry(std::string_view content, int line)
{
    // The line is split at the first "=", so a value may itself contain "=".
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos)
        fail(line, quoted(content) + " is neither a [section] header nor a \"key = value\" line.");
    const std::string_view key_text = trim(content.substr(0, equals));
    const std::string_view value = trim(content.substr(equals + 1));
    if (key_text.empty()) fail(line, "the line has no key before \"=\".");
    // Keys before any header have no section to go into, so they fail.
    if (sections_.empty()) fail(line, quoted(key_text) + " lies before any [section] header.");
    Section &section = sections_.back();
    const std::string key = lower(key_text);
    if (value.empty()) fail(line, std::string(key_text) + " has no value.");
    const auto known = section.entries.find(key);
    if (known != section.entries.end())
        fail(line, std::string(key_text) + " is given a second time in " + section.title +
                       " (first on line " + std::to_string(known->second.line) + ").");
    section.entries.emplace(key, Entry{std::string(value), line});
}

// The section's numbers by key, every line checked in file order: an unknown key or a bad value
// is reported at its line before a missing key is reported at the section's header.
template <std::size_t N>
std::map<std::string, double> Reader::values(const Section &section, const NumberRule (&rules)[N],
                                             bool takes_name) const
{
    // The map orders entries by key, so they are sorted by line to report the first bad entry in
    // the file.
    std::vector<std::pair<int, std::string>> in_order;
    for (const auto &[key, entry] : section.entries) in_order.emplace_back(entry.line, key);
    std::sort(in_order.begin(), in_order.end());
    std::map<std::string, double> numbers;
    for (const auto &[line, key] : in_order) {
        // "name" is text, not a number; read() takes it from the entries directly.
        if (takes_name && key == "name") continue;
        const NumberRule *rule = find_rule(rules, key);
        if (rule == nullptr) {
            // This builds the list of known keys. For [rf] it gives "p90_us and at_rfa"; for
            // [sample] it gives "name, nucleus_gamma_hz_per_t, ..., y_length_m and z_length_m".
            std::string known = takes_name ? "name" : "";
            for (std::size_t i = 0; i < N; ++i) {
                if (!known.empty()) known += (i + 1 == N) ? " and " : ", ";
                known += rules[i].key;
            }
            fail(line, "unknown key " + quoted(key) + " in " + section.title + "; it takes " + known + ".");
        }
        numbers[key] = number(section, *rule);
    }
    // Missing required keys are checked only after every line has passed, so they are reported
    // last, at the header.
    for (const NumberRule &rule : rules) {
        if (rule.required && numbers.count(rule.key) == 0)
            fail(section.line, section.title + " has no " + rule.key + ".");
    }
    return numbers;
}

double Reader::number(const Section &section, const NumberRule &rule) const
{
    const Entry &entry = section.entries.at(rule.key);
    std::string_view text = entry.value;
    // from_chars takes no leading "+", so a single "+" is dropped. "+-5" and "++5" keep it and
    // fail as not a plain number.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    const std::string unit = *rule.unit ? std::string(" ") + rule.unit : "";
    // An out-of-range value is sorted into underflow or overflow from its own text, because
    // from_chars does not tell the two apart.
    if (result.ec == std::errc::result_out_of_range && nearer_to_zero_than_any_double(text))
        fail(entry.line, std::string(rule.key) + " is " + quoted(entry.value) +
                             ", nearer to 0 than any number seqsim holds (the smallest is about 5e-324); "
                             "write 0 for 0.");
    if (result.ec == std::errc::result_out_of_range)
        fail(entry.line,
             std::string(rule.key) + " is " + quoted(entry.value) + ", beyond any number seqsim holds.");
    // This catches both a value with no number at all and a number with trailing text, such as
    // "10us".
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        fail(entry.line, std::string(rule.key) + " takes a plain decimal number" +
                             (*rule.unit ? std::string(" (in ") + rule.unit + ")" : "") + ", not " +
                             quoted(entry.value) + ".");
    // from_chars reads "inf" and "nan", so they are refused here and not as bad text.
    if (!std::isfinite(value))
        fail(entry.line, std::string(rule.key) + " takes a finite number, not " + quoted(entry.value) + ".");
    if (rule.nonzero && value == 0.0) fail(entry.line, std::string(rule.key) + " must not be 0.");
    // For an exclusive low, the value must lie strictly above it: p90_us = 0 gives "must be above
    // 0 us; it is 0."
    const bool too_low = rule.low_inclusive ? value < rule.low : value <= rule.low;
    if (too_low)
        fail(entry.line, std::string(rule.key) + " must be " + (rule.low_inclusive ? "at least " : "above ") +
                             number_text(rule.low) + unit + "; it is " + number_text(value) + ".");
    if (value > rule.high)
        fail(entry.line, std::string(rule.key) + " must be at most " + number_text(rule.high) + unit +
                             "; it is " + number_text(value) + ".");
    return value;
}

const Section *Reader::find(SectionKind kind) const
{
    for (const Section &section : sections_)
        if (section.kind == kind) return &section;
    return nullptr;
}

Sample Reader::read(std::string_view text)
{
    gather(text);

    Sample sample;
    sample.name = stem_of(file_);
    // Sections are read in file order, and any error stops the read at the first one found.
    for (const Section &section : sections_) {
        switch (section.kind) {
        case SectionKind::Sample: {
            const auto v = values(section, kSampleRules, true);
            const auto name = section.entries.find("name");
            // An explicit name replaces the file stem and is used exactly as written.
            if (name != section.entries.end()) sample.name = name->second.value;
            if (v.count("nucleus_gamma_hz_per_t")) sample.gamma_hz_per_t = v.at("nucleus_gamma_hz_per_t");
            if (v.count("noise")) sample.noise = v.at("noise");
            if (v.count("receiver_offset")) sample.receiver_offset = v.at("receiver_offset");
            if (v.count("larmor_mhz")) sample.larmor_mhz = v.at("larmor_mhz");
            if (v.count("line_width_hz")) sample.line_width_hz = v.at("line_width_hz");
            if (v.count("line_group_spacing_hz")) sample.line_group_spacing_hz = v.at("line_group_spacing_hz");
            const char *lengths[kAxes] = {"x_length_m", "y_length_m", "z_length_m"};
            for (int axis = 0; axis < kAxes; ++axis)
                if (v.count(lengths[axis])) sample.length_m[axis] = v.at(lengths[axis]);
            break;
        }
        case SectionKind::Rf: {
            const auto v = values(section, kRfRules, false);
            // These two lookups find their keys, because values() fails whenever a required key is
            // missing.
            sample.p90_us = v.at("p90_us");
            sample.at_rfa = v.at("at_rfa");
            break;
        }
        case SectionKind::Gradients: {
            const auto v = values(section, kGradientRules, false);
            const char *keys[kAxes] = {"x_t_per_m", "y_t_per_m", "z_t_per_m"};
            for (int axis = 0; axis < kAxes; ++axis)
                if (v.count(keys[axis])) sample.gradient_t_per_m[axis] = v.at(keys[axis]);
            break;
        }
        case SectionKind::Component: {
            const auto v = values(section, kComponentRules, false);
            Component component;
            component.name = section.component_name;
            component.m0 = v.at("m0");
            component.t1_s = v.at("t1_s");
            component.t2_s = v.at("t2_s");
            if (v.count("offset_hz")) component.offset_hz = v.at("offset_hz");
            if (v.count("diffusion_m2_per_s")) component.diffusion_m2_per_s = v.at("diffusion_m2_per_s");
            if (v.count("t2_spread_decades")) component.t2_spread_decades = v.at("t2_spread_decades");
            if (v.count("t1_spread_decades")) component.t1_spread_decades = v.at("t1_spread_decades");
            if (v.count("d_spread_decades")) component.d_spread_decades = v.at("d_spread_decades");
            // A diffusion spread needs a positive median, and the message points to the line of
            // d_spread_decades.
            if (component.d_spread_decades > 0.0 && component.diffusion_m2_per_s == 0.0)
                fail(section.entries.at("d_spread_decades").line,
                     "d_spread_decades spreads diffusion_m2_per_s about its median, which " + section.title +
                         " does not give above 0.");
            phase_graphs_ += node_count(component);
            if (phase_graphs_ > kMaxPhaseGraphs)
                fail(section.line, "with " + section.title + " the distributions of the sample take " +
                                       std::to_string(phase_graphs_) + " quadrature nodes, more than the " +
                                       std::to_string(kMaxPhaseGraphs) +
                                       " phase graphs seqsim simulates; give narrower spreads or fewer "
                                       "components.");
            // With spreads, the bulk of each distribution: its median.
            const bool spread = component.t2_spread_decades > 0.0 || component.t1_spread_decades > 0.0;
            // For example, t1_s = 1 and t2_s = 2.5 give the warning. The component is still kept
            // as given.
            if (component.t2_s > 2.0 * component.t1_s)
                warn(section.entries.at("t2_s").line,
                     "component " + quoted(component.name) + " has a " + (spread ? "median " : "") + "T2 of " +
                         number_text(component.t2_s) + " s, longer than twice its " + (spread ? "median " : "") +
                         "T1 of " + number_text(component.t1_s) +
                         " s, which relaxation does not allow; it is simulated as given.");
            sample.components.push_back(std::move(component));
            break;
        }
        }
    }
    // Missing sections are reported at the last line only after all sections have been read, so
    // errors within sections come first.
    if (find(SectionKind::Rf) == nullptr)
        fail(last_line_, "the file has no [rf] section, which gives p90_us and at_rfa.");
    if (sample.components.empty())
        fail(last_line_, "the file has no [component NAME] section; a sample needs at least one component.");
    return sample;
}

}  // namespace

Sample parse_sample_text(std::string_view text, const std::string &file_name,
                         std::vector<std::string> *warnings)
{
    // One leading byte-order mark is removed, as read_file does for files, so both paths check the
    // same text.
    if (text.substr(0, 3) == kByteOrderMark) text.remove_prefix(3);
    return Reader(file_name, warnings).read(text);
}

Sample read_sample_file(const std::string &path, std::vector<std::string> *warnings)
{
    const FileText file = read_file(path.c_str(), kSampleFileMaxBytes);
    if (!file.opened)
        throw SampleFileError(path + ": cannot read the sample file: " +
                              (file.error == EINVAL ? "it is not a regular file" : std::strerror(file.error)) + ".");
    if (file.limit_reached)
        throw SampleFileError(path +
                              ": the file is larger than 1 MiB; a sample file is text of a few dozen lines.");
    if (!file.ok) throw SampleFileError(path + ": cannot read the sample file: a read error occurred.");
    // The file reader has skipped a byte-order mark already: a second one is refused.
    return Reader(path, warnings).read(file.text);
}

}  // namespace seqsim
