// Number and line reading over the text of a data file.
#include "data_reader.h"

#include "options.h"
#include "run_error.h"

namespace curvan {
namespace {

constexpr char kCtrlZ = 26;

bool IsSeparator(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

}  // namespace

DataReader::DataReader(std::string_view text) : text_(text)
{
    // Editors on the instrument PC may save text as UTF-8 with a byte-order mark.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
}

bool DataReader::AtEnd() const
{
    return at_ >= text_.size() || text_[at_] == kCtrlZ;
}

double DataReader::ReadNumber()
{
    if (at_ >= text_.size()) throw RunError("Invalid input");
    while (at_ < text_.size() && IsSeparator(text_[at_])) {
        if (text_[at_] == kCtrlZ) throw RunError("Invalid input");
        ++at_;
    }
    if (at_ >= text_.size()) return 0.0;
    // The number must fill its run of characters up to the next separator.
    const char *end_of_text = text_.data() + text_.size();
    double value = 0.0;
    const char *end = ReadDecimalReal(text_.data() + at_, end_of_text, value);
    if (!end || (end != end_of_text && !IsSeparator(*end))) throw RunError("Invalid input");
    at_ = static_cast<std::size_t>(end - text_.data());
    return value;
}

void DataReader::SkipLine()
{
    while (at_ < text_.size()) {
        const char c = text_[at_];
        if (c == kCtrlZ) return;
        ++at_;
        if (c == '\n') return;
        if (c == '\r') {
            if (at_ < text_.size() && text_[at_] == '\n') ++at_;
            return;
        }
    }
}

}  // namespace curvan
