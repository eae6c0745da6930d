// Reading the two-dimensional data file.
#include "measurement.h"

#include <cstring>
#include <string_view>

#include "curvan/data_reader.h"
#include "curvan/data_text.h"
#include "curvan/options.h"
#include "curvan/run_error.h"

namespace relaxdist {
namespace {

// Any byte of value 32 or below separates fields, which covers space, tab and control characters.
// A run of them counts as one separator. For example, "  1\t2 " gives {"1", "2"} with no empty
// field. The views point into line.
std::vector<std::string_view> fields_of(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && static_cast<unsigned char>(line[i]) <= 32) ++i;
        const std::size_t start = i;
        while (i < line.size() && static_cast<unsigned char>(line[i]) > 32) ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// A blank line yields an empty vector, which the caller skips. A field that fails to parse throws
// with its 1-based field number and at most its first 40 characters.
std::vector<double> numbers_of_line(std::string_view line, std::size_t line_number)
{
    std::vector<double> numbers;
    const std::vector<std::string_view> fields = fields_of(line);
    for (std::size_t k = 0; k < fields.size(); ++k) {
        double v = 0.0;
        if (!curvan::ParseDecimalReal(fields[k], v))
            throw InputError("line " + std::to_string(line_number) + ", field " + std::to_string(k + 1) + ": \"" +
                             std::string(fields[k].substr(0, 40)) + "\" is not a number");
        numbers.push_back(v);
    }
    return numbers;
}

}  // namespace

Measurement parse_map_text(const std::string &text)
{
    std::string_view rest(text);
    // The UTF-8 byte order mark is dropped so that the first time on the first line parses as a
    // number.
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
    Measurement m;
    std::vector<std::vector<double>> rows;
    std::size_t line_number = 0;
    bool have_times = false;
    while (!rest.empty()) {
        // Either \r or \n ends a line. For "1 2\r\n3", line is "1 2", both break bytes are
        // removed, and rest becomes "3". A lone \r or \n counts as one break.
        const std::size_t end = rest.find_first_of("\r\n");
        const std::string_view line = rest.substr(0, end);
        // When there is no break, end is npos: line takes the rest of the text, and rest is
        // emptied.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
        if (rest.starts_with("\r\n")) rest.remove_prefix(2);
        else if (!rest.empty()) rest.remove_prefix(1);
        // Blank lines are counted as well, so reported line numbers match the file as it is laid
        // out.
        ++line_number;
        std::vector<double> numbers = numbers_of_line(line, line_number);
        if (numbers.empty()) continue;
        // The first line with any numbers holds the times. Every later line with numbers is a row.
        if (!have_times) {
            m.second = std::move(numbers);
            have_times = true;
            continue;
        }
        // A row needs its first-dimension value plus one amplitude per time. With 3 times, it must
        // hold 4 numbers. The message counts amplitudes, which is safe because numbers is not
        // empty here.
        if (numbers.size() != m.second.size() + 1)
            throw InputError("line " + std::to_string(line_number) + ": " + std::to_string(numbers.size() - 1) +
                             " amplitudes after the row's value, where the first line has " +
                             std::to_string(m.second.size()) + " times");
        rows.push_back(std::move(numbers));
    }
    // This is reached for an empty file or one of blank lines only. A times line with no rows gets
    // past here with zero rows and goes on to check_measurement.
    if (!have_times) throw InputError("no times: the file is empty");
    m.signal.resize(static_cast<Eigen::Index>(rows.size()), static_cast<Eigen::Index>(m.second.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Column 0 of each row goes to m.first. The rest fill that row of signal in the order of
        // the times.
        m.first.push_back(rows[i][0]);
        for (std::size_t j = 0; j < m.second.size(); ++j)
            m.signal(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) = rows[i][j + 1];
    }
    check_measurement(m);
    return m;
}

Measurement read_map_file(const std::string &path, curvan::TextPages *pages)
{
    std::string text;
    try {
        // The same files as a decay is read from (a regular file, or standard input for "-").
        curvan::DataText source = pages ? curvan::DataText(path, *pages) : curvan::DataText(path);
        std::string_view whole;
        // The loop drains the source. text copies the view that the last call to More left in
        // whole.
        while (source.More(whole)) {}
        text.assign(whole);
    } catch (const curvan::RunError &e) {
        // A reader failure becomes an InputError with the same message, so the caller handles it
        // like any other data fault.
        throw InputError(e.what());
    }
    // A file with a NUL byte is refused whole, before parsing reports it as some field that is not
    // a number.
    if (text.find('\0') != std::string::npos) throw InputError("the file holds a NUL byte: it is not text");
    return parse_map_text(text);
}

}  // namespace relaxdist
