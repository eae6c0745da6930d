// Test fixture for the gradient sequence programs (pgse, stecpmg, pgste, bpgste): a temporary
// installation with a gain table and a filter of round numbers, a parameter file built from a
// table of values, and runs of a program as the host runs it.
#ifndef SEQUENCES_TESTS_GRADIENT_PROGRAM_TEST_H
#define SEQUENCES_TESTS_GRADIENT_PROGRAM_TEST_H

#include "binfile/file_words.h"
#include "expected_events.h"
#include "scan_record.h"
#include "sequence_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Ticks per microsecond on standard hardware.
constexpr double kTicksPerUs = 100.0;

class GradientProgramTest : public ::testing::Test {
protected:
    // The program under test and its parameters, in file order.
    GradientProgramTest(std::string program, std::vector<std::pair<std::string, std::string>> params)
        : program_(std::move(program)), params_(std::move(params))
    {
        install.write_root_file("system/rg.tab", "0\n100\n200\n300\n400\n500\n600\n700\n800\n900\n1000\n");
        // dwell 10 us, LEAD = Overhead = 30 us
        install.write_root_file("filters/test",
                                "CIC 50\nFilterControl 3\nDropPoints 0\nSW 100000\nOverhead 30\n");
        install.write_root_file("filters/1MHz", "SW 1000000\nOverhead 6\n");
    }

    void set(const std::string &name, const std::string &value)
    {
        for (auto &[n, v] : params_) {
            if (n == name) {
                v = value;
                return;
            }
        }
        params_.emplace_back(name, value);
    }

    // Writes <program>.par, runs the program on it and reads back the program file.
    RunResult run()
    {
        std::string text;
        for (const auto &[name, value] : params_) text += name + " " + value + "\n";
        install.write_work_file(program_ + ".par", text);
        const RunResult result = install.run(program_, {program_ + ".par"});
        image = binfile::read_file_words((install.work() / (program_ + ".bin")).string());
        return result;
    }

    // Runs and expects success; returns the recorded first pass of the scan loop.
    ScanRecord run_and_record()
    {
        const RunResult result = run();
        EXPECT_EQ(0, result.exit_code) << result.out;
        EXPECT_EQ("", result.out);
        if (result.exit_code != 0) throw std::runtime_error("run failed: " + result.out);
        ScanRecord record = record_scan(image);
        EXPECT_TRUE(record.complete) << "the scan never reached its scan-loop end";
        return record;
    }

    // Runs and expects the error: its two lines, its exit status (low 8 bits), and an older
    // program file left as it was.
    void expect_error(int code, const std::string &message)
    {
        install.write_work_file(program_ + ".bin", "older program");
        const RunResult result = run();
        EXPECT_EQ(code & 0xFF, result.exit_code) << message;
        EXPECT_EQ("Sequence Error " + std::to_string(code) + "\n" + message + "\n", result.out);
        EXPECT_EQ("older program", install.read_work_file(program_ + ".bin"));
    }

    // The listing: one "%-16s %10s" line per parameter, no units.
    void expect_listing(const std::vector<std::pair<std::string, std::string>> &names_and_types)
    {
        const RunResult result = install.run(program_, {"x.par", "get"});
        EXPECT_EQ(0, result.exit_code);
        EXPECT_EQ("EXIT\n", result.out);
        std::string expected;
        for (const auto &[name, type] : names_and_types) {
            char line[64];
            snprintf(line, sizeof line, "%-16s %10s\n", name.c_str(), type.c_str());
            expected += line;
        }
        EXPECT_EQ(expected, install.read_work_file("x.par"));
        EXPECT_EQ("", install.read_work_file("x.par.units"));
        EXPECT_TRUE(std::filesystem::exists(install.work() / "x.par.units"));
    }

    void expect_events(const std::vector<ExpectedEvent> &table) const { ::expect_events(image, table); }

    // Runs the example parameter file share/examples/<program>.par on the sample installation.
    RunResult run_sample()
    {
        install.use_sample_installation();
        const std::filesystem::path examples =
            std::filesystem::path(TESSORA_SAMPLE_ROOT).parent_path() / "examples";
        std::filesystem::copy_file(examples / (program_ + ".par"), install.work() / (program_ + ".par"),
                                   std::filesystem::copy_options::overwrite_existing);
        const RunResult result = install.run(program_, {program_ + ".par"});
        image = binfile::read_file_words((install.work() / (program_ + ".bin")).string());
        return result;
    }

    static double us(int64_t ticks) { return static_cast<double>(ticks) / kTicksPerUs; }
    static double us(double ticks) { return ticks / kTicksPerUs; }

    TempInstall install;
    binfile::FileWords image;

private:
    std::string program_;
    std::vector<std::pair<std::string, std::string>> params_;
};

#endif
