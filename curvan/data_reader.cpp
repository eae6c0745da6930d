// Number and line reading over the text of a data file, whole or in pieces.
#include "curvan/data_reader.h"

#include "curvan/options.h"
#include "curvan/run_error.h"

namespace curvan {
namespace {

constexpr char kCtrlZ = 26;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsSeparator(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

}  // namespace

DataReader::DataReader(std::string_view text) : text_(text)
{
    SkipByteOrderMark();
}

DataReader::DataReader(Source &source) : source_(&source)
{
    SkipByteOrderMark();
}

bool DataReader::More()
{
    return source_ != nullptr && source_->More(text_);
}

void DataReader::SkipByteOrderMark()
{
    // Editors on the instrument PC may save text as UTF-8 with a byte-order mark.
    while (text_.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(text_) && More()) {}
    if (text_.starts_with(kByteOrderMark)) at_ = kByteOrderMark.size();
}

bool DataReader::AtEnd()
{
    if (at_ >= text_.size() && !More()) return true;
    return text_[at_] == kCtrlZ;
}

void DataReader::ReadToEndOfRun(std::size_t from)
{
    for (;;) {
        while (from < text_.size() && !IsSeparator(text_[from])) ++from;
        if (from < text_.size() || !More()) return;
    }
}

double DataReader::ReadNumber()
{
    if (at_ >= text_.size() && !More()) throw RunError("Invalid input");
    for (;;) {
        while (at_ < text_.size() && IsSeparator(text_[at_])) {
            if (text_[at_] == kCtrlZ) throw RunError("Invalid input");
            ++at_;
        }
        if (at_ < text_.size()) break;
        if (!More()) return 0.0;
    }
    // The number must fill its run of characters up to the next separator. A number that ends at a
    // separator within the text read so far is whole; otherwise the run may go on in text not yet
    // read, so it is read to its end and the number read again from the whole run.
    double value = 0.0;
    const char *end = ReadDecimalReal(text_.data() + at_, text_.data() + text_.size(), value);
    if (!end || end == text_.data() + text_.size() || !IsSeparator(*end)) {
        ReadToEndOfRun(at_);
        const char *end_of_text = text_.data() + text_.size();
        end = ReadDecimalReal(text_.data() + at_, end_of_text, value);
        if (!end || (end != end_of_text && !IsSeparator(*end))) throw RunError("Invalid input");
    }
    at_ = static_cast<std::size_t>(end - text_.data());
    return value;
}

void DataReader::SkipLine()
{
    for (;;) {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == kCtrlZ) return;
            ++at_;
            if (c == '\n') return;
            if (c == '\r') {
                if (at_ < text_.size() || More()) {
                    if (text_[at_] == '\n') ++at_;
                }
                return;
            }
        }
        if (!More()) return;
    }
}

}  // namespace curvan
