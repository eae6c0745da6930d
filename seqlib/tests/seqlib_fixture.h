// Test fixture for in-process tests of the library: a temporary installation, a parameter file,
// and seq_init run on it; the library is reset after each test.
#ifndef SEQLIB_TEST_FIXTURE_H
#define SEQLIB_TEST_FIXTURE_H

#include "binfile/file_words.h"
#include "event_writer.h"
#include "image.h"
#include "program_file.h"
#include "run_mode.h"
#include "seqlib/seqlib.h"
#include "sequence_run.h"
#include "table_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

class SeqlibTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("TESSORA_ROOT", install.root().c_str(), 1); }
    void TearDown() override
    {
        seq_reset_process();
        unsetenv("TESSORA_ROOT");
    }

    // Writes the configuration file (sectioned text).
    void config(const std::string &text) { install.write_root_file("system/system.cfg", text); }

    // seq_init in run mode on a parameter file x.par with these lines (mode word optional).
    void start(const std::string &param_lines = "", const char *mode = nullptr)
    {
        par_path = install.write_work_file("x.par", param_lines).string();
        std::vector<const char *> argv = {"test", par_path.c_str()};
        if (mode != nullptr) argv.push_back(mode);
        seq_init(static_cast<int>(argv.size()), argv.data());
    }

    // The live image as the reader sees its words.
    static binfile::FileWords live_image()
    {
        return binfile::FileWords(std::vector<uint32_t>(seq_image, seq_image + binfile::kImageWords));
    }
    static binfile::EventWords event(int cell) { return live_image().event(cell); }
    static uint32_t word(int index) { return seq_image[index]; }

    // Makes the three required settings with harmless values.
    static void required_settings()
    {
        set_frequency(20);
        set_rf_amplitude(500);
        set_receiver_gain(50);
    }

    std::string bin_path() const { return (install.work() / "x.bin").string(); }

    TempInstall install;
    std::string par_path;
};

#endif
