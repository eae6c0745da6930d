// Shared by the end-to-end tests of the sequence programs: a temporary installation with a gain
// table and filter files, a parameter file written from a name-value table, the program run as
// the host runs it, and its compiled file read back.
#ifndef SEQUENCES_TEST_SEQUENCE_FIXTURE_H
#define SEQUENCES_TEST_SEQUENCE_FIXTURE_H

#include "binfile/file_words.h"
#include "expected_events.h"
#include "sequence_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Gain codes 0, 100, ..., 1000 for 0 to 100 percent.
inline const char kTestGainTable[] = "0\n100\n200\n300\n400\n500\n600\n700\n800\n900\n1000\n";
// 100 kHz: dwell 10 us, lead 12.5 + 8 x 10 = 92.5 us.
inline const char kTestFilter100k[] = "CIC 50\nFilterControl 3\nDropPoints 8\nSW 100000\nOverhead 12.5\n";
// The fallback filter: dwell 1 us, lead 6 us.
inline const char kTestFilter1M[] = "SW 1000000\nOverhead 6\n";

class SequenceFixture : public ::testing::Test {
protected:
    explicit SequenceFixture(std::string program) : program_(std::move(program)) {}

    void SetUp() override
    {
        install.write_root_file("system/rg.tab", kTestGainTable);
        install.write_root_file("filters/100kHz", kTestFilter100k);
        install.write_root_file("filters/1MHz", kTestFilter1M);
    }

    // Writes <program>.par from params and runs the program on it; the compiled file is read back
    // (empty when none was written). An older .bin is removed first.
    RunResult run(const std::vector<std::string> &extra_args = {})
    {
        std::string text;
        for (const auto &[name, value] : params) text += name + " " + value + "\n";
        install.write_work_file(program_ + ".par", text);
        std::filesystem::remove(bin_path());
        std::vector<std::string> args = {program_ + ".par"};
        args.insert(args.end(), extra_args.begin(), extra_args.end());
        const RunResult result = install.run(program_, args);
        image = binfile::read_file_words(bin_path().string());
        return result;
    }

    // Listing mode on x.par.
    RunResult listing() { return install.run(program_, {"x.par", "get"}); }

    std::filesystem::path bin_path() const { return install.work() / (program_ + ".bin"); }

    void expect_events(const std::vector<ExpectedEvent> &table) const { ::expect_events(image, table); }

    // The frame events from the trigger point's neighbours to the data set-up (cells 256 to 270).
    static std::vector<ExpectedEvent> prologue()
    {
        return {{256, 2500000, 0, 66, 0}, {258, 400, 0, 81, 0},  {260, 5000000, 0, 44, 0},
                {262, 10000, 0, 178, 0},  {264, 100, 0, 1, 0},   {266, 250000, 0, 65, 0},
                {268, 5000, 0, 103, 0},   {270, 5000, 0, 104, 0}};
    }

    // The epilogue of a program that does not accumulate: four buffers transferred twice, the
    // jump back to cell `after_scans` and the last event, from cell `first`.
    static std::vector<ExpectedEvent> plain_epilogue(int first, int after_scans)
    {
        std::vector<ExpectedEvent> table;
        int cell = first;
        for (int32_t transfer_ticks : {2500000, 7500000}) {
            for (uint32_t buffer : {0u, 2072u, 4144u, 6216u}) {
                table.push_back({cell, 10000, 0, 103, buffer});
                table.push_back({cell + 2, transfer_ticks, 0, 131072, 0x4001});
                cell += 4;
            }
        }
        table.push_back({cell, 100000, 0, 28, static_cast<uint32_t>(after_scans)});
        table.push_back({cell + 2, 1000000, 0, 16384, 0});
        table.push_back({cell + 4, 0, 0, 0, 0});
        return table;
    }

    static std::vector<ExpectedEvent> join(std::vector<ExpectedEvent> a, const std::vector<ExpectedEvent> &b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    std::string program_;
    TempInstall install;
    std::map<std::string, std::string> params;
    binfile::FileWords image;
};

// The listing of a program whose parameters carry no units: "%-16s %10s" per parameter.
inline std::string listing_text(const std::vector<std::pair<std::string, std::string>> &names_and_types)
{
    std::string text;
    char line[64];
    for (const auto &[name, type] : names_and_types) {
        snprintf(line, sizeof line, "%-16s %10s\n", name.c_str(), type.c_str());
        text += line;
    }
    return text;
}

#endif
