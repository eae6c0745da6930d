// The data set files that the data link serves (data_set.h).
#include "seqsim/data_set.h"

#include "brova/data_set_format.h"
#include "install/install_path.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace seqsim {
namespace {

// The installation root is checked first, so its own message is reported before any path is built.
// A path that does not fit the 4096-byte buffer is reported as too long. Both cases throw
// OutputError.
std::string data_path(const char *name)
{
    char check[4096];
    if (tessora_root_check(check, sizeof check) != 0)
        throw OutputError(std::string("cannot write the data set: ") + check);
    char path[4096];
    if (tessora_path(kDataSetFolder, name, path, sizeof path) != 0)
        throw OutputError(std::string("cannot write the data set: the path of ") + name + " is too long");
    return path;
}

uint32_t library_tuning_word(double mhz, double clock_hz)
{
    // For example, 25 MHz on a 100 MHz clock gives 0.25 x 4294967295 = 1073741823.75, truncated to
    // 1073741823.
    const double x = mhz * 1000000.0 / clock_hz * 4294967295.0;
    // The value goes through uint64_t because converting a double of 2^32 or more straight to
    // uint32_t is undefined. The narrowing then keeps the low 32 bits.
    return static_cast<uint32_t>(static_cast<uint64_t>(std::trunc(x)));
}

}  // namespace

// Makes one word of a value for a "name value" line. Each run of blanks or control characters
// between words becomes a single '_', and leading and trailing runs vanish, so "  a  b\t" gives
// "a_b". Text that is empty or blank gives "-".
std::string one_word(const std::string &text)
{
    std::string out;
    bool space = false;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isspace(u) || u < 0x20 || u == 0x7f) {
            space = !out.empty();
            continue;
        }
        if (space) out += '_';
        space = false;
        out += c;
    }
    return out.empty() ? "-" : out;
}

// Turns each control character except tab into \xNN, so "a\nb" becomes "a\x0ab" and a comment
// stays on its one '#' line. Bytes of 0x80 and above pass through unchanged.
std::string comment_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// The points' text in pieces of about kPieceBytes, each handed to `take`, which returns false to
// stop; false when it did.
template <typename Take>
bool data_points_pieces(std::span<const std::complex<double>> points, const std::vector<std::string> &comments,
                        Take take)
{
    // The comment lines go first, all in the first piece.
    constexpr std::size_t kPieceBytes = 64 * 1024;
    constexpr std::size_t kLineBytes = 64;  // two numbers of at most 24 characters, a space, a line break
    std::string piece;
    // A piece is handed on once it reaches kPieceBytes, so it can overrun by up to one line; the
    // extra reserve covers that.
    piece.reserve(kPieceBytes + kLineBytes);
    for (const std::string &line : comments) piece += "# " + comment_text(line) + "\n";
    for (const std::complex<double> &p : points) {
        append_data_set_number(piece, p.real());
        piece += ' ';
        append_data_set_number(piece, p.imag());
        piece += '\n';
        if (piece.size() >= kPieceBytes) {
            if (!take(piece)) return false;
            piece.clear();
        }
    }
    // An empty piece here means everything was already handed on, so take is not called again.
    // With no points and no comments, take is never called at all.
    return piece.empty() || take(piece);
}

}  // namespace

std::string data_points_text(std::span<const std::complex<double>> points,
                             const std::vector<std::string> &comments)
{
    std::string out;
    // This take always returns true, so every piece is appended and the text is whole.
    data_points_pieces(points, comments, [&](const std::string &piece) {
        out += piece;
        return true;
    });
    return out;
}

namespace {

// current.dat written piece by piece: the points' text is megabytes (about 40 bytes a point), all
// fresh memory were it held whole.
std::function<bool(std::FILE *)> data_points_writer(std::span<const std::complex<double>> points,
                                                    const std::vector<std::string> &comments)
{
    // The comments are captured by value, but the span still refers to the caller's points, which
    // must outlive every call of the writer. A short fwrite makes take return false, which stops
    // the writing and makes the writer return false.
    return [points, comments](std::FILE *file) {
        return data_points_pieces(points, comments, [file](const std::string &piece) {
            return std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
        });
    };
}

}  // namespace

std::string data_parameters_text(const DataSetDescription &description)
{
    // The header line comes first, then one "name value" line per parameter, then the parameter
    // comments.
    std::string out = "# Parameters of the data set simulated by seqsim: name, then value.\n";
    for (const auto &[name, value] : description.parameters) out += name + " " + one_word(value) + "\n";
    for (const std::string &line : description.parameter_comments) out += "# " + comment_text(line) + "\n";
    return out;
}

std::vector<OutputFile> data_set_files(std::span<const std::complex<double>> points,
                                       const DataSetDescription &description)
{
    std::vector<OutputFile> files(2);
    // The points file has no text of its own and is written by its writer. The parameters file is
    // plain text with no writer. data_path can throw before either entry is made.
    files[0] = {data_path(kDataSetFileNames[0]), "", data_points_writer(points, description.comments)};
    files[1] = {data_path(kDataSetFileNames[1]), data_parameters_text(description), {}};
    return files;
}

std::string data_folder()
{
    const std::string points = data_path(kDataSetFileNames[0]);
    // The folder is everything before the last '/'.
    return points.substr(0, points.rfind('/'));
}

// Finds the shortest decimal frequency, from 0 to 12 decimals, whose forward conversion gives back
// the same word; ceil is tried before floor. With clock 100e6 and word 1073741823, low_mhz is just
// under 25, and ceil at 0 decimals gives 25, which converts back to the word, so the result is
// "25".
std::string frequency_from_tuning_word(uint32_t word, double clock_hz)
{
    const double low_mhz = static_cast<double>(word) * clock_hz / 4294967295.0 / 1e6;
    for (int decimals = 0; decimals <= 12; ++decimals) {
        const double scale = std::pow(10.0, decimals);
        for (double candidate : {std::ceil(low_mhz * scale) / scale, std::floor(low_mhz * scale) / scale}) {
            if (library_tuning_word(candidate, clock_hz) != word) continue;
            char text[64];
            std::snprintf(text, sizeof text, "%.*f", decimals, candidate);
            return text;
        }
    }
    char text[64];
    // When no candidate converts back to the word, nine decimals of the estimate are used.
    std::snprintf(text, sizeof text, "%.9f", low_mhz);
    return text;
}

}  // namespace seqsim
